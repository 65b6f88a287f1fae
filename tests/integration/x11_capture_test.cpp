/*
 * Puts windows of known colour, place and owner on a live X display and checks what the capture
 * functions, the window lists and the visibility query say about them. Windows are made over the
 * fixture's connection and read back through the platform layer. The window manager acts in its
 * own time, so a state that depends on it is polled until it appears. Override-redirect windows
 * bypass it and sit exactly where they were asked to, which the exact pixel checks build on. One
 * test runs on a server of its own without Composite, and DISPLAY has to be switched before its
 * fixture connects.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "base/clock.h"
#include "capture/fullscreen_capture.h"
#include "capture/monitor_list.h"
#include "capture/rect_capture.h"
#include "capture/window_capture.h"
#include "capture/window_list.h"
#include "platform/x11/x11_connection.h"
#include "platform/x11/x11_root_copy.h"
#include "platform/x11/x11_screen.h"
#include "platform/x11/x11_shown_window.h"
#include "platform/x11/x11_window_pixels.h"
#include "platform/x11/x11_window_system.h"
#include "quiet_spawn.h"
#include "x11_fixture_windows.h"

namespace tarn::testing {
namespace {

using ::testing::HasSubstr;
using Pixel = std::array<uint8_t, 4>;

// Rows follow each other without padding, four bytes to a pixel. In a picture 66 wide, pixel (1,
// 1) starts at byte (66 + 1) * 4 = 268. Nothing checks the range, so x and y must lie inside the
// picture.
Pixel pixel_at(const std::vector<uint8_t>& rgba, uint32_t width, uint32_t x, uint32_t y) {
    const size_t at = (size_t{y} * width + x) * 4;
    return {rgba[at], rgba[at + 1], rgba[at + 2], rgba[at + 3]};
}

// How many pixels of the picture differ from `colour` (opaque).
size_t pixels_other_than(const std::vector<uint8_t>& rgba, Colour colour) {
    // An empty picture also gives 0, so a zero count proves something only together with a check
    // of the size. A pixel of the right colour that is not fully opaque counts as differing.
    size_t differing = 0;
    for (size_t i = 0; i < rgba.size(); i += 4) {
        if (rgba[i] != colour.r || rgba[i + 1] != colour.g || rgba[i + 2] != colour.b ||
            rgba[i + 3] != 255) {
            ++differing;
        }
    }
    return differing;
}

// The result points into the vector passed in, so it is good only while that vector lives
// unchanged; null means the window is not listed. Ids are compared as 32 bits, the width the list
// stores.
const platform::TopLevelWindow* find(const std::vector<platform::TopLevelWindow>& windows,
                                     ::Window id) {
    auto found = std::find_if(windows.begin(), windows.end(),
                              [&](const auto& w) { return w.id == static_cast<uint32_t>(id); });
    return found == windows.end() ? nullptr : &*found;
}

// The index in a list that runs from the topmost window down, so a smaller number is nearer the
// front. A window that is not listed gives -1, below every real index, so comparing two positions
// says something about stacking only when both windows are listed.
ptrdiff_t position(const std::vector<platform::TopLevelWindow>& windows, ::Window id) {
    const auto* entry = find(windows, id);
    return entry == nullptr ? -1 : entry - windows.data();
}

// Members are built in the order they are declared and afresh for each test. The context comes
// last because it is made from the screen, the window system and the clock, and its log callback
// writes into the lines declared before it.
class X11CaptureTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // A fatal failure here keeps the test body from running, so the bodies can use the display
        // without checking it again.
        ASSERT_NE(fixture.display(), nullptr);
        ASSERT_TRUE(fixture.wait_for_window_manager()) << "no EWMH window manager on the display";
    }

    FixtureWindows fixture;
    platform::x11::X11Screen screen;
    // Lists this process's windows too. The plain window system below leaves them out, and the
    // fixture's windows count as ours unless a test gives them another pid.
    platform::x11::X11WindowSystem own_windows{{}, {.include_own_process = true}};
    platform::x11::X11WindowSystem windows;
    base::SystemClock clock;
    // What the capture functions log, in order; tests read it to see which steps were taken.
    std::vector<std::string> lines;
    capture::CaptureContext context{screen, windows, clock,
                                    [this](const std::string& line) { lines.push_back(line); }};
};

TEST_F(X11CaptureTest, RectangleCopyReadsExactlyTheWindowsPixelsByEitherMethod) {
    const Colour colour{0x12, 0x34, 0x56};
    // With override_redirect the window manager adds no frame and does not move the window, so the
    // rectangle read below is exactly the window's own area.
    fixture.create({.title = "exact",
                    .colour = colour,
                    .x = 100,
                    .y = 200,
                    .width = 64,
                    .height = 48,
                    .override_redirect = true});
    const platform::ScreenRect rect{100, 200, 64, 48};

    auto copied = screen.copy_rect(rect);
    ASSERT_TRUE(copied) << copied.error();
    EXPECT_EQ(copied->width, 64u);
    EXPECT_EQ(copied->height, 48u);
    EXPECT_EQ(pixels_other_than(copied->rgba, colour), 0u);

    auto connection = platform::x11::Connection::open({});
    ASSERT_TRUE(connection) << connection.error();
    // The copy checked above serves as the reference, so each method is held to the same bytes,
    // not merely to the same colour.
    for (auto method :
         {platform::x11::CopyMethod::shared_memory, platform::x11::CopyMethod::get_image}) {
        auto by_method = platform::x11::copy_root_rect(connection->display(), rect, method);
        ASSERT_TRUE(by_method) << by_method.error();
        EXPECT_EQ(by_method->rgba, copied->rgba);
    }

    // One pixel more on each side shows the window's edge is where it should be.
    auto around = screen.copy_rect({99, 199, 66, 50});
    ASSERT_TRUE(around) << around.error();
    // The copy starts at (99, 199), so its pixel (1, 1) is screen point (100, 200), the window's
    // first. Pixel (65, 49) is (164, 248), one past the window's last point (163, 247) in both
    // directions.
    EXPECT_EQ(pixel_at(around->rgba, 66, 1, 1), (Pixel{0x12, 0x34, 0x56, 255}));
    EXPECT_NE(pixel_at(around->rgba, 66, 0, 0), (Pixel{0x12, 0x34, 0x56, 255}));
    EXPECT_NE(pixel_at(around->rgba, 66, 65, 49), (Pixel{0x12, 0x34, 0x56, 255}));
}

TEST_F(X11CaptureTest, CopiesOfChangingSizesThroughTheKeptSegmentReadEachRectangleExactly) {
    // The copies alternate between the two colours, so bytes left over from the copy before would
    // be counted as differing pixels.
    const Colour left{0x21, 0x43, 0x65};
    const Colour right{0x87, 0xA9, 0xCB};
    fixture.create({.title = "left",
                    .colour = left,
                    .x = 0,
                    .y = 0,
                    .width = 300,
                    .height = 200,
                    .override_redirect = true});
    fixture.create({.title = "right",
                    .colour = right,
                    .x = 300,
                    .y = 0,
                    .width = 300,
                    .height = 200,
                    .override_redirect = true});
    struct Case {
        platform::ScreenRect rect;
        Colour colour;
    };
    // Large, smaller (other stride, inside the grown segment), odd-sized, larger again.
    for (const Case& c :
         {Case{{0, 0, 300, 200}, left}, Case{{300, 0, 120, 80}, right}, Case{{7, 3, 33, 17}, left},
          Case{{301, 1, 299, 199}, right}, Case{{0, 0, 290, 190}, left}}) {
        auto copied = screen.copy_rect(c.rect);
        ASSERT_TRUE(copied) << copied.error();
        // Checked before the colours, because a picture that is too short could still have no
        // wrong pixel. The 33 x 17 case must give 2244 bytes.
        ASSERT_EQ(copied->rgba.size(), size_t{c.rect.width} * c.rect.height * 4);
        EXPECT_EQ(pixels_other_than(copied->rgba, c.colour), 0u)
            << c.rect.x << "," << c.rect.y << " " << c.rect.width << "x" << c.rect.height;
    }
}

TEST_F(X11CaptureTest, RectanglePastTheScreenEdgeFallsBackWithTransparentOutside) {
    const Colour colour{0xC0, 0x10, 0x70};
    fixture.create({.title = "corner",
                    .colour = colour,
                    .x = 1880,
                    .y = 1040,
                    .width = 40,
                    .height = 40,
                    .override_redirect = true});

    // The rectangle reaches to x = 1940 and y = 1100, 20 pixels past a 1920x1080 screen both ways.
    // The direct copy must refuse it as a whole, not return a clipped picture.
    auto refused = screen.copy_rect({1900, 1060, 40, 40});
    ASSERT_FALSE(refused);
    EXPECT_THAT(refused.error(), HasSubstr("lies outside the screen of 1920x1080"));

    // The same rectangle through the capture layer keeps its full 40 x 40 size. Only its top left
    // 20 x 20 pixels are on the screen: (19, 19) is screen point (1919, 1079), the last one, while
    // (20, 5) is past the right edge and (5, 20) below the bottom.
    auto captured = capture::capture_rect(context, {1900, 1060, 40, 40});
    ASSERT_TRUE(captured) << captured.error();
    EXPECT_EQ(pixel_at(captured->rgba, 40, 0, 0), (Pixel{0xC0, 0x10, 0x70, 255}));
    EXPECT_EQ(pixel_at(captured->rgba, 40, 19, 19), (Pixel{0xC0, 0x10, 0x70, 255}));
    EXPECT_EQ(pixel_at(captured->rgba, 40, 20, 5), (Pixel{0, 0, 0, 0}));
    EXPECT_EQ(pixel_at(captured->rgba, 40, 5, 20), (Pixel{0, 0, 0, 0}));
    // Fatal, because the next line reads the second entry.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_THAT(lines[1], HasSubstr("monitors_touched=1"));
}

TEST_F(X11CaptureTest, WindowListHasTitlesFrameGeometryAndStackingOrder) {
    const ::Window first = fixture.create({.title = "Tarn fixture \xE2\x80\x93 \xC3\xBCn\xC3\xAF",
                                           .colour = {200, 0, 0},
                                           .x = 300,
                                           .y = 300,
                                           .width = 320,
                                           .height = 200});
    const ::Window second = fixture.create({.title = "Caf\xE9 legacy",
                                            .colour = {0, 200, 0},
                                            .x = 500,
                                            .y = 350,
                                            .width = 300,
                                            .height = 180,
                                            .legacy_title = true});

    auto listed = own_windows.windows();
    ASSERT_TRUE(listed) << listed.error();
    const auto* a = find(*listed, first);
    const auto* b = find(*listed, second);
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->title, "Tarn fixture \xE2\x80\x93 \xC3\xBCn\xC3\xAF");
    // The title was given with the single Latin-1 byte E9; the list must hand it out as UTF-8,
    // where the same letter is the two bytes C3 A9.
    EXPECT_EQ(b->title, "Caf\xC3\xA9 legacy");
    EXPECT_FALSE(a->minimized);
    EXPECT_LT(position(*listed, second), position(*listed, first)) << "topmost first";

    // The frame the window manager put around the client is part of the window.
    const auto extents = fixture.longs(first, "_NET_FRAME_EXTENTS", XA_CARDINAL);
    // The four values are left, right, top and bottom, in that order. With 1, 1, 20 and 5, for
    // example, the listed window would be 322 x 225 and start 1 pixel left of the client area and
    // 20 above it.
    ASSERT_EQ(extents.size(), 4u);
    EXPECT_GT(extents[2], 0u) << "the window manager draws a title bar";
    const auto [client_x, client_y] = fixture.client_origin(first);
    EXPECT_EQ(a->x, client_x - static_cast<int>(extents[0]));
    EXPECT_EQ(a->y, client_y - static_cast<int>(extents[2]));
    EXPECT_EQ(a->width, 320u + extents[0] + extents[1]);
    EXPECT_EQ(a->height, 200u + extents[2] + extents[3]);

    fixture.activate(first);
    // Raising goes through the window manager, so the list is fetched anew on each try until the
    // order has turned round.
    EXPECT_TRUE(FixtureWindows::wait_until([&] {
        auto now = own_windows.windows();
        return now && position(*now, first) < position(*now, second);
    })) << "raising the first window puts it at the top of the list";

    auto picked = capture::list_windows(context);
    ASSERT_TRUE(picked) << picked.error();
    EXPECT_EQ(capture::windows_json(*picked).dump().find("Tarn fixture"), std::string::npos)
        << "our own process's windows are left out";
}

TEST_F(X11CaptureTest, OwnDockAndMinimizedWindowsAreMarkedOrLeftOut) {
    // The pid decides whose window it is taken for: 1 stands for another process here, while
    // nullopt leaves the window without an owner. A window of unknown owner must still be listed.
    const ::Window other =
        fixture.create({.title = "other process", .colour = {9, 9, 9}, .x = 50, .y = 50, .pid = 1});
    const ::Window untagged = fixture.create(
        {.title = "no pid", .colour = {9, 9, 9}, .x = 80, .y = 80, .pid = std::nullopt});
    const ::Window mine = fixture.create({.title = "mine", .colour = {9, 9, 9}, .x = 90, .y = 90});
    const ::Window dock = fixture.create({.title = "dock",
                                          .colour = {9, 9, 9},
                                          .x = 0,
                                          .y = 0,
                                          .window_type = "_NET_WM_WINDOW_TYPE_DOCK"});
    const ::Window hidden =
        fixture.create({.title = "hidden", .colour = {9, 9, 9}, .x = 120, .y = 120});
    // This only asks the window manager to iconify the window. The wait below is needed before
    // anything relies on the minimized state.
    XIconifyWindow(fixture.display(), hidden, DefaultScreen(fixture.display()));
    XSync(fixture.display(), False);
    ASSERT_TRUE(FixtureWindows::wait_until([&] {
        auto now = own_windows.windows();
        const auto* entry = now ? find(*now, hidden) : nullptr;
        return entry != nullptr && entry->minimized;
    })) << "an iconified window is listed as minimized";

    auto listed = windows.windows();
    ASSERT_TRUE(listed) << listed.error();
    EXPECT_NE(find(*listed, other), nullptr);
    EXPECT_NE(find(*listed, untagged), nullptr);
    EXPECT_EQ(find(*listed, mine), nullptr);
    EXPECT_EQ(find(*listed, dock), nullptr);

    auto with_own = own_windows.windows();
    ASSERT_TRUE(with_own) << with_own.error();
    EXPECT_NE(find(*with_own, mine), nullptr);
    // The dock is missing even from the list that includes our own windows, so it is its type that
    // keeps it out, not its owner.
    EXPECT_EQ(find(*with_own, dock), nullptr);

    // The window still exists and is listed, yet the capture must fail and name the reason, since
    // the wait above has confirmed that it is minimized.
    auto failed = own_windows.capture_window(static_cast<uint32_t>(hidden));
    ASSERT_FALSE(failed);
    EXPECT_THAT(failed.error(), HasSubstr("minimized"));
}

TEST_F(X11CaptureTest, WindowCaptureReturnsTheWindowWithItsFrame) {
    const Colour colour{0x20, 0x80, 0xE0};
    // Another process's pid is needed for the window to appear in the list that the context uses.
    const ::Window window = fixture.create({.title = "capture me",
                                            .colour = colour,
                                            .x = 700,
                                            .y = 400,
                                            .width = 260,
                                            .height = 170,
                                            .pid = 1});
    auto listed = windows.windows();
    ASSERT_TRUE(listed) << listed.error();
    const auto* entry = find(*listed, window);
    ASSERT_NE(entry, nullptr);

    auto captured = capture::capture_window_image(context, static_cast<uint32_t>(window));

    ASSERT_TRUE(captured) << captured.error();
    EXPECT_EQ(captured->width, entry->width);
    EXPECT_EQ(captured->height, entry->height);
    EXPECT_FALSE(captured->pages);
    // The picture starts at the frame's corner, so the client area lies inside it by the
    // difference of the two origins. A client at (701, 420) in a window listed at (700, 400) would
    // begin at picture pixel (1, 20).
    const auto [client_x, client_y] = fixture.client_origin(window);
    const auto left = static_cast<uint32_t>(client_x - entry->x);
    const auto top = static_cast<uint32_t>(client_y - entry->y);
    // The four corners and the middle of the 260 x 170 client area. A picture shifted by a single
    // pixel would bring frame or background into at least one corner.
    for (auto [x, y] : {std::pair{0u, 0u}, {259u, 0u}, {0u, 169u}, {259u, 169u}, {130u, 85u}}) {
        EXPECT_EQ(pixel_at(captured->rgba, captured->width, left + x, top + y),
                  (Pixel{0x20, 0x80, 0xE0, 255}));
    }
    EXPECT_THAT(lines.back(), HasSubstr("[capture/window/raw] id="));

    // The id now names nothing. The capture must come back with an error that says so, although
    // the same id worked a moment ago.
    fixture.destroy(window);
    auto gone = windows.capture_window(static_cast<uint32_t>(window));
    ASSERT_FALSE(gone);
    EXPECT_THAT(gone.error(), HasSubstr("does not exist"));
}

TEST_F(X11CaptureTest, WindowCaptureTakesTheWindowsOwnPixelsWhateverCoversIt) {
    const ::Window window = fixture.create({.title = "covered",
                                            .colour = {0x31, 0xC4, 0x5A},
                                            .x = 300,
                                            .y = 200,
                                            .width = 240,
                                            .height = 160,
                                            .pid = 1});
    auto listed = windows.windows();
    ASSERT_TRUE(listed) << listed.error();
    const auto* entry = find(*listed, window);
    ASSERT_NE(entry, nullptr);
    // The window as the screen shows it uncovered, frame and all: what every capture must give.
    Display* display = fixture.display();
    // Taken before the covers are made and from the listed rectangle, so it has the same size and
    // origin as the captures it is compared with.
    auto uncovered =
        platform::x11::copy_root_rect(display, {entry->x, entry->y, entry->width, entry->height});
    ASSERT_TRUE(uncovered) << uncovered.error();

    // Over the frame's corner and most of the window, and a second one over its middle.
    fixture.create({.title = "cover one",
                    .colour = {0xE0, 0x10, 0x10},
                    .x = entry->x - 20,
                    .y = entry->y - 20,
                    .width = 200,
                    .height = 120,
                    .override_redirect = true});
    fixture.create({.title = "cover two",
                    .colour = {0x10, 0x10, 0xE0},
                    .x = entry->x + 100,
                    .y = entry->y + 60,
                    .width = 300,
                    .height = 300,
                    .override_redirect = true});
    // The second round would show whether the first capture left the window changed or in a state
    // that cannot be captured again.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round == 0 ? "first capture" : "again, with the window put back");
        auto captured = windows.capture_window(static_cast<uint32_t>(window));
        ASSERT_TRUE(captured) << captured.error();
        ASSERT_EQ(captured->width, entry->width);
        ASSERT_EQ(captured->height, entry->height);
        EXPECT_TRUE(captured->rgba == uncovered->rgba) << "the picture differs from the window";
    }
    // The screen still shows the covers: the window went back to its place among the others.
    auto screen_now =
        platform::x11::copy_root_rect(display, {entry->x + 150, entry->y + 120, 1, 1});
    ASSERT_TRUE(screen_now);
    // At 120 rows down, the point is below the first cover, which ends at 100, and inside the
    // second, which spans 100 to 400 across and 60 to 360 down. It also lies within the captured
    // window, so a window left raised would show its own colour here.
    EXPECT_EQ(pixel_at(screen_now->rgba, 1, 0, 0), (Pixel{0x10, 0x10, 0xE0, 255}));
}

// A display of its own without the Composite extension, with a window manager, made the test's
// DISPLAY while it lives.
class DisplayWithoutComposite {
  public:
    DisplayWithoutComposite() {
        // Copied into a string at once, because setenv below may invalidate the pointer that
        // getenv returned.
        if (const char* outer = getenv("DISPLAY")) outer_ = outer;
        // Starts between 300 and 499, a range apart from the one the two-monitor display uses;
        // process 12345 begins at 445.
        int number = 300 + static_cast<int>(getpid() % 200);
        while (std::filesystem::exists("/tmp/.X11-unix/X" + std::to_string(number))) ++number;
        const std::string name = ":" + std::to_string(number);
        // No reset when the probe below disconnects: a connection made during one is refused.
        xvfb_ = spawn_quietly({"Xvfb", name, "-screen", "0", "1280x800x24", "-nolisten", "tcp",
                               "-noreset", "-extension", "Composite"});
        // Has to come before openbox starts, which is told of its display only through the
        // environment.
        setenv("DISPLAY", name.c_str(), 1);
        FixtureWindows::wait_until([&] {
            Display* probe = XOpenDisplay(name.c_str());
            if (probe) XCloseDisplay(probe);
            return probe != nullptr;
        });
        window_manager_ = spawn_quietly({"openbox"});
        // The window manager has finished starting once it has published the work area; a
        // window mapped before may wait long to be managed.
        Display* probe = XOpenDisplay(name.c_str());
        // Returning here still leaves a complete object, so the destructor runs and ends both
        // children.
        if (probe == nullptr) return;
        const Atom workarea = XInternAtom(probe, "_NET_WORKAREA", False);
        // While the property is missing, the call succeeds with a count of 0 and no data, so the
        // count is what tells that it has been published.
        FixtureWindows::wait_until([&] {
            Atom type = 0;
            int format = 0;
            unsigned long count = 0, after = 0;
            unsigned char* data = nullptr;
            XGetWindowProperty(probe, DefaultRootWindow(probe), workarea, 0, 4, False,
                               AnyPropertyType, &type, &format, &count, &after, &data);
            if (data != nullptr) XFree(data);
            return count > 0;
        });
        XCloseDisplay(probe);
    }
    ~DisplayWithoutComposite() {
        // The window manager is ended and reaped before the server it is connected to. Waiting for
        // each child leaves no zombie behind.
        for (pid_t child : {window_manager_, xvfb_}) {
            if (child <= 0) continue;
            kill(child, SIGTERM);
            waitpid(child, nullptr, 0);
        }
        if (outer_.empty()) {
            unsetenv("DISPLAY");
        } else {
            setenv("DISPLAY", outer_.c_str(), 1);
        }
    }

  private:
    std::string outer_;
    // -1 means not started, and the destructor passes over it.
    pid_t xvfb_ = -1;
    pid_t window_manager_ = -1;
};

TEST(X11WindowCaptureWithoutComposite, TheWindowIsRaisedForItsPictureAndTheActiveOneComesBack) {
    // Must be declared before the fixture: the fixture connects to the display named here, and
    // being destroyed first, it disconnects while the server still runs.
    DisplayWithoutComposite server;
    FixtureWindows fixture;
    ASSERT_NE(fixture.display(), nullptr);
    ASSERT_TRUE(fixture.wait_for_window_manager());
    {
        auto connection = platform::x11::Connection::open("");
        ASSERT_TRUE(connection);
        // Without this check the test could pass by way of Composite and say nothing about raising
        // the window.
        ASSERT_FALSE(platform::x11::composite_available(connection->display()));
    }
    const ::Window target = fixture.create({.title = "target",
                                            .colour = {0x31, 0xC4, 0x5A},
                                            .x = 100,
                                            .y = 100,
                                            .width = 240,
                                            .height = 160,
                                            .pid = 1});
    // Overlaps the target from (150, 130) on, so copying the screen as it stands would bring this
    // window's red into the target's picture.
    const ::Window front = fixture.create({.title = "in front",
                                           .colour = {0xE0, 0x10, 0x10},
                                           .x = 150,
                                           .y = 130,
                                           .width = 300,
                                           .height = 200,
                                           .pid = 1});
    fixture.activate(front);
    const auto active = [&] {
        const auto values = fixture.longs(fixture.root(), "_NET_ACTIVE_WINDOW", XA_WINDOW);
        // A missing property gives 0, which is no window's id, so the polls simply go on.
        return values.empty() ? 0ul : values.front();
    };
    // The starting state must be certain: only if this window was active before the capture does
    // its return at the end mean anything.
    ASSERT_TRUE(FixtureWindows::wait_until([&] { return active() == front; }));
    platform::x11::X11WindowSystem windows;
    auto captured = windows.capture_window(static_cast<uint32_t>(target));
    ASSERT_TRUE(captured) << captured.error();
    const auto [client_x, client_y] = fixture.client_origin(target);
    auto listed = windows.windows();
    ASSERT_TRUE(listed);
    const auto* entry = find(*listed, target);
    ASSERT_NE(entry, nullptr);
    ASSERT_EQ(captured->width, entry->width);
    ASSERT_EQ(captured->height, entry->height);
    // Every pixel of the window's own area is its colour, none of the window in front.
    size_t other = 0;
    for (uint32_t y = 0; y < 160; ++y) {
        for (uint32_t x = 0; x < 240; ++x) {
            // Each comparison adds 0 or 1. The offset from the listed frame to the client area
            // leaves out the title bar and borders, whose colours the test does not know.
            other += pixel_at(captured->rgba, captured->width, client_x - entry->x + x,
                              client_y - entry->y + y) != Pixel{0x31, 0xC4, 0x5A, 255};
        }
    }
    EXPECT_EQ(other, 0u);
    // Polled, since the window manager may hand the active state back only after the capture has
    // returned.
    EXPECT_TRUE(FixtureWindows::wait_until([&] { return active() == front; }))
        << "the window that was active is not active again";
}

TEST_F(X11CaptureTest, MonitorsCoverTheScreenAndFullscreenIsOneOpaquePicture) {
    auto monitors = capture::list_monitors(context);
    ASSERT_TRUE(monitors) << monitors.error();
    ASSERT_FALSE(monitors->empty());
    const auto& first = monitors->front();
    EXPECT_EQ(first.id, 0u);
    EXPECT_EQ(first.x, 0);
    EXPECT_EQ(first.y, 0);
    EXPECT_EQ(first.width, 1920u);
    EXPECT_EQ(first.height, 1080u);
    EXPECT_FALSE(first.name.empty());

    const Colour colour{0x44, 0x55, 0x66};
    fixture.create({.title = "marker",
                    .colour = colour,
                    .x = 10,
                    .y = 20,
                    .width = 30,
                    .height = 30,
                    .override_redirect = true});
    auto desktop = capture::capture_fullscreen(context);
    ASSERT_TRUE(desktop) << desktop.error();
    EXPECT_EQ(desktop->width, 1920u);
    EXPECT_EQ(desktop->height, 1080u);
    EXPECT_FALSE(desktop->pages);
    // The marker covers 10 to 39 across and 20 to 49 down, so (25, 35) is well inside it.
    EXPECT_EQ(pixel_at(desktop->rgba, 1920, 25, 35), (Pixel{0x44, 0x55, 0x66, 255}));
    // Starting at 3 and stepping by 4 visits just the alpha bytes. The fatal check stops at the
    // first bad one; otherwise a transparent picture could report over two million failures.
    for (size_t i = 3; i < desktop->rgba.size(); i += 4) ASSERT_EQ(desktop->rgba[i], 255);
}

TEST_F(X11CaptureTest, CursorPositionFollowsTheWarpedPointer) {
    for (auto [x, y] : {std::pair{321, 654}, {1919, 0}}) {
        // With no source window and the root as destination, the coordinates are absolute screen
        // points. The second one, (1919, 0), is the top right pixel, where being off by one would
        // show.
        XWarpPointer(fixture.display(), None, fixture.root(), 0, 0, 0, 0, x, y);
        // Waits until the server has handled the move, so the position asked for next cannot be
        // the old one.
        XSync(fixture.display(), False);
        auto cursor = screen.cursor_position();
        ASSERT_TRUE(cursor) << cursor.error();
        EXPECT_EQ(*cursor, (platform::ScreenPoint{x, y}));
    }
}

TEST_F(X11CaptureTest, CapturesRunOnSeveralThreadsAtOnce) {
    fixture.create({.title = "busy",
                    .colour = {1, 2, 3},
                    .x = 0,
                    .y = 0,
                    .width = 100,
                    .height = 100,
                    .override_redirect = true});
    // Counted atomically, because all four threads add to it while sharing the same screen and
    // window system objects. They run 10 rounds of three checks each, 120 in all.
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 10; ++i) {
                auto copied = screen.copy_rect({0, 0, 100, 100});
                if (!copied || pixels_other_than(copied->rgba, {1, 2, 3}) != 0) ++failures;
                if (!windows.windows()) ++failures;
                // A window that does not exist raises an X error on this thread's connection.
                if (windows.capture_window(0x1FFFFFFF)) ++failures;
            }
        });
    }
    // The threads use locals of this test by reference, so they must be finished before the count
    // is read and the test returns.
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(failures.load(), 0);
}

// One kept connection answers every poll as the server stands at that moment: a framed window
// shown, unmapped, shown again and destroyed, asked from two threads at once.
TEST_F(X11CaptureTest, AKeptConnectionFollowsAWindowLeavingAndComingBack) {
    // Made once and used through all four stages, so an answer remembered from an earlier stage
    // would fail a later one.
    platform::x11::X11ShownWindow shown;
    const ::Window window =
        fixture.create({.title = "comes and goes", .colour = {4, 5, 6}, .x = 60, .y = 60});
    const auto shown_from_two_threads = [&](bool expected) {
        // Each try starts its count again, and both threads must give the expected answer within
        // the same try. The join comes before the count is read, since the other thread writes to
        // it.
        return FixtureWindows::wait_until([&] {
            std::atomic<int> agreeing{0};
            std::thread other([&] { agreeing += shown.shown(window) == expected; });
            agreeing += shown.shown(window) == expected;
            other.join();
            return agreeing == 2;
        });
    };
    ASSERT_TRUE(shown_from_two_threads(true)) << "a mapped window is not shown";

    // The window is framed, so the window manager has to react to the unmapping too; the answer
    // may lag behind the XSync, and is therefore polled.
    XUnmapWindow(fixture.display(), window);
    XSync(fixture.display(), False);
    EXPECT_TRUE(shown_from_two_threads(false)) << "an unmapped window is still shown";

    // The window manager receives this as a request and maps the window itself, so XSync alone
    // does not mean that it is visible yet.
    XMapWindow(fixture.display(), window);
    XSync(fixture.display(), False);
    EXPECT_TRUE(shown_from_two_threads(true)) << "a window mapped again is not shown";

    // From here on the id belongs to no window, and the query must answer false for it just as it
    // did for the unmapped one.
    fixture.destroy(window);
    EXPECT_TRUE(shown_from_two_threads(false)) << "a destroyed window is still shown";
}

}  // namespace
}  // namespace tarn::testing

// The capture commands end to end: the X server and its window manager, the GTK host with the
// main window, and the desktop clipboard as another program reads it.
#include "app/capture_commands.h"

#include <X11/Xatom.h>
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <span>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "base/base64.h"
#include "base/clock.h"
#include "base/format.h"
#include "base/image_decode.h"
#include "base/json.h"
#include "capture/capture_context.h"
#include "host/gtk/gtk_clipboard.h"
#include "host/gtk/gtk_host.h"
#include "loop_pump.h"
#include "platform/x11/x11_screen.h"
#include "platform/x11/x11_window_pixels.h"
#include "platform/x11/x11_window_system.h"
#include "x11_background.h"
#include "x11_fixture_windows.h"

namespace tarn::testing {
namespace {

namespace fs = std::filesystem;
using platform::ScreenPoint;
using platform::ScreenRect;

// SetUp gives the main window this title and main_frame() finds the window by it, so both must
// keep using the same constant.
constexpr const char* kMainTitle = "Tarn Screenshot main";

// Neighbouring pixels differ in red across and in green down, so a picture shifted by one pixel
// or with its channels swapped cannot pass for the fixture. Fixtures are at most 256 pixels wide
// and high.
Rgb pattern_at(unsigned x, unsigned y) {
    // The casts keep the low eight bits, so column 256 would look like column 0 again; that is
    // where the size limit comes from. Blue ties both axes together: (200, 100) gives {200, 100,
    // 150}, and the far corner (255, 255) gives 510 / 2 = 255, which still fits a byte.
    return {static_cast<uint8_t>(x), static_cast<uint8_t>(y), static_cast<uint8_t>((x + y) / 2)};
}

// A fixture window and where its client area, which shows the pattern, is on screen.
struct PatternWindow {
    ::Window id = 0;
    // In root window coordinates and without the window manager's frame, so it can be compared
    // directly with desktop pictures.
    ScreenRect client;
};

// A decoded picture with four bytes per pixel, red first, rows following each other without
// padding; the helpers below index it as (y * width + x) * 4. A default one is 0 x 0 with no
// bytes.
struct Picture {
    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<uint8_t> rgba;
    // The reply's "pages", when it has them.
    std::optional<base::Json> pages;
};

// A decoding error is recorded as a non-fatal failure and returned as nullopt, so the caller still
// has to check the result before using it. "pages" stays empty here because it comes from the
// reply, not from the image; picture_of() fills it in.
std::optional<Picture> decode_picture(std::span<const uint8_t> bytes) {
    auto decoded = base::decode_image(bytes);
    if (!decoded) {
        ADD_FAILURE() << "cannot decode: " << decoded.error();
        return std::nullopt;
    }
    return Picture{decoded->image.width, decoded->image.height, std::move(decoded->image.rgba),
                   std::nullopt};
}

std::vector<uint8_t> bytes_of(const std::string& text) {
    return {text.begin(), text.end()};
}

// A file that is missing or cannot be opened gives an empty vector and no failure of its own; the
// format and decoding checks made on the bytes then report it.
std::vector<uint8_t> read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A refused command and a reply that does not parse each add a non-fatal failure with the error
// text and return nullopt. Tests therefore assert on the optional and need not look at the reply
// themselves.
std::optional<base::Json> json_of(const app::Reply& reply) {
    if (!reply) {
        ADD_FAILURE() << "the command failed: " << reply.error();
        return std::nullopt;
    }
    auto json = base::parse_json(*reply);
    if (!json) ADD_FAILURE() << json.error();
    return json ? std::optional(std::move(json).value()) : std::nullopt;
}

// The PNG of a capture reply, whose data is {"$tarnBytes": base64}.
std::optional<std::vector<uint8_t>> png_of(const app::Reply& reply) {
    auto json = json_of(reply);
    if (!json) return std::nullopt;
    auto png = base::base64::decode(json->at("data").at("$tarnBytes").get<std::string>());
    if (!png) ADD_FAILURE() << png.error();
    return png ? std::optional(std::move(png).value()) : std::nullopt;
}

// Goes through png_of() for the pixels and then parses the same reply again for its other fields.
// The returned size is the one decoded from the PNG; a reply that states another size fails the
// test but still yields the picture.
std::optional<Picture> picture_of(const app::Reply& reply) {
    auto png = png_of(reply);
    if (!png) return std::nullopt;
    auto picture = decode_picture(*png);
    if (!picture) return std::nullopt;
    // Dereferenced without a check because png_of() has just succeeded, which it does only after
    // json_of() parsed this very reply.
    const base::Json json = *json_of(reply);
    EXPECT_EQ(json.at("width").get<uint32_t>(), picture->width);
    EXPECT_EQ(json.at("height").get<uint32_t>(), picture->height);
    // Left unset when the reply has no such key, so a test can tell "no pages" from an empty list.
    if (json.contains("pages")) picture->pages = json["pages"];
    return picture;
}

// Pixels of `area` (screen coordinates) that differ from `window`'s pattern, in a picture whose
// top-left pixel shows the screen at `origin`. Pixels outside the picture count as different.
size_t mismatches(const Picture& picture, ScreenPoint origin, const PatternWindow& window,
                  const ScreenRect& area) {
    size_t differing = 0;
    // The sums are made in 64 bits so that an area near the limits of its coordinate type cannot
    // overflow, and so that the offsets below may go negative and be tested as such.
    for (int64_t y = area.y; y < int64_t{area.y} + area.height; ++y) {
        for (int64_t x = area.x; x < int64_t{area.x} + area.width; ++x) {
            const int64_t px = x - origin.x;
            const int64_t py = y - origin.y;
            // Tested before the index is built, because a negative offset converted to size_t
            // would become a huge one. With a picture of the right monitor, origin {960, 0},
            // screen column 1000 is picture column 40, while column 840 gives -120 and counts as
            // different.
            if (px < 0 || py < 0 || px >= picture.width || py >= picture.height) {
                ++differing;
                continue;
            }
            // For a picture 240 pixels wide, px 10 and py 2 give (2 * 240 + 10) * 4 = 1960, the
            // red byte of that pixel.
            const size_t at = (static_cast<size_t>(py) * picture.width + px) * 4;
            // Counted from the client's corner and not from `area`, so part of a window compares
            // correctly: for a client at x 840, an area starting at x 960 expects pattern column
            // 120 first.
            const Rgb want = pattern_at(static_cast<unsigned>(x - window.client.x),
                                        static_cast<unsigned>(y - window.client.y));
            // Alpha has to be fully opaque as well, so a capture that passes on an unset alpha
            // byte does not match.
            if (picture.rgba[at] != want[0] || picture.rgba[at + 1] != want[1] ||
                picture.rgba[at + 2] != want[2] || picture.rgba[at + 3] != 255) {
                ++differing;
            }
        }
    }
    return differing;
}

size_t mismatches(const Picture& picture, ScreenPoint origin, const PatternWindow& window) {
    // Takes the client area alone; the pixels of a window manager's frame are not known to the
    // test.
    return mismatches(picture, origin, window, window.client);
}

// Whether the width x height blocks at `a_at` in `a` and at `b_at` in `b` hold the same pixels.
bool same_block(const Picture& a, ScreenPoint a_at, const Picture& b, ScreenPoint b_at,
                uint32_t width, uint32_t height) {
    // A block reaching past either picture is a mismatch, not an error, and this check keeps the
    // row iterators inside the data. The corners must not be negative, since the sums are
    // unsigned.
    if (a_at.x + width > a.width || a_at.y + height > a.height || b_at.x + width > b.width ||
        b_at.y + height > b.height) {
        return false;
    }
    for (uint32_t y = 0; y < height; ++y) {
        // The start of row y of the block, each picture using its own width. In a desktop 1920
        // wide, the block at {960, 0} has its row 1 at (1920 + 960) * 4 = 11520.
        const auto a_row = a.rgba.begin() + ((size_t{a_at.y + y} * a.width + a_at.x) * 4);
        const auto b_row = b.rgba.begin() + ((size_t{b_at.y + y} * b.width + b_at.x) * 4);
        // Compared one row at a time because the pictures may differ in width, as a 960 wide stack
        // and a 1920 wide desktop do; their rows are then not equally far apart.
        if (!std::equal(a_row, a_row + width * 4, b_row)) return false;
    }
    return true;
}

// The greatest distance between two corresponding bytes, alpha included, for formats that do not
// keep pixels exactly. It looks at the common length only and gives 0 for an empty picture, so the
// caller has to compare the sizes separately.
int largest_difference(const Picture& a, const Picture& b) {
    int largest = 0;
    for (size_t i = 0; i < std::min(a.rgba.size(), b.rgba.size()); ++i) {
        largest = std::max(largest, std::abs(int{a.rgba[i]} - int{b.rgba[i]}));
    }
    return largest;
}

// The desktop as it is, except that copying a rectangle always fails, as where the native copy
// is unavailable: every capture then takes the per-monitor pictures of the window system.
class FailingCopyScreen final : public platform::Screen {
  public:
    // Keeps a reference, so the real screen must outlive this object; the test fixture declares it
    // first for that reason.
    explicit FailingCopyScreen(platform::Screen& real) : real_(real) {}

    Result<platform::RgbaImage> copy_rect(const ScreenRect&) override {
        return fail("copy refused by the test");
    }
    // Monitors and cursor still come from the real screen, so the fallback works with the same
    // layout and pointer as the native path and its pictures can be compared with native ones.
    Result<std::vector<platform::Monitor>> monitors() override { return real_.monitors(); }
    Result<ScreenPoint> cursor_position() override { return real_.cursor_position(); }

  private:
    platform::Screen& real_;
};

// Owns a fresh directory and removes it with its contents at the end of the scope. It cannot be
// copied, as two owners would both delete the same directory.
class TempDir {
  public:
    TempDir() {
        std::string pattern = (fs::temp_directory_path() / "tarn-capture-commands-XXXXXX").string();
        // mkdtemp() replaces the X characters in place, which is why it gets a writable string and
        // why the path is taken from that string afterwards. On failure path_ stays empty, which
        // the test checks before writing.
        if (mkdtemp(pattern.data()) != nullptr) path_ = pattern;
    }
    ~TempDir() {
        // The overload with an error code does not throw for a file it cannot remove, which would
        // end the program when it happens in a destructor.
        std::error_code ignored;
        if (!path_.empty()) fs::remove_all(path_, ignored);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const fs::path& path() const { return path_; }

  private:
    fs::path path_;
};

// Runs two sets of commands against one real display: native_ copies from the X server, fallback_
// gets a screen whose copies fail. They share the host, clipboard, clock, window system, log lines
// and save folders, so differing results point to the capture path. Members are built from top to
// bottom and refer to earlier ones, so their order matters.
class CaptureCommandsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // A failed ASSERT leaves SetUp at once and GoogleTest then skips the test body, so the
        // tests may rely on the display, the window manager and the mapped main window.
        ASSERT_NE(fixture_.display(), nullptr);
        ASSERT_TRUE(fixture_.wait_for_window_manager()) << "no EWMH window manager on the display";
        // Any page request gets the same magenta page. The pattern never contains that colour: red
        // 255 with green 0 occurs only at (255, 0), where blue is 127 and not 255. Wherever the
        // page covers a fixture, the comparison therefore sees it.
        host_.set_page_handler([](const std::string&) -> Result<host::SchemeResponse> {
            return host::SchemeResponse{
                200,
                "text/html",
                {},
                std::make_shared<const std::string>(
                    "<!doctype html><html><body style=\"background:#f0f\"></body></html>")};
        });
        // Away from where the fixtures go, so it never covers one unless a test wants it to.
        host::WindowSpec spec;
        spec.label = "main";
        spec.title = kMainTitle;
        spec.width = 300;
        spec.height = 200;
        spec.x = 1500;
        spec.y = 750;
        // Creating the window does not mean it is on screen yet; the server and the window manager
        // take their time, so the next step waits until the window list shows it.
        ASSERT_TRUE(host_.create(spec).ok());
        ASSERT_TRUE(pump_until_true([&] { return main_frame().has_value(); }))
            << "the main window was not mapped";
    }

    // Iterates the GTK loop without blocking in it, so that conditions on the X server's state
    // are polled even when no GTK event arrives.
    static bool pump_until_true(const std::function<bool()>& done,
                                std::chrono::milliseconds limit = std::chrono::seconds(10)) {
        // The condition is tested before the deadline, so it is asked at least once and a
        // condition that already holds returns without any delay.
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            // Stops as soon as nothing is pending, and after 100 rounds in any case, so that a
            // steady stream of events cannot keep the condition and the deadline from being looked
            // at.
            for (int i = 0; i < 100 && g_main_context_iteration(nullptr, FALSE); ++i) {
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return true;
    }

    // The main window as the window manager shows it, frame included; nothing while unmapped.
    std::optional<platform::TopLevelWindow> main_frame() {
        // Uses the window system that includes this process, since the main window belongs to the
        // test itself. A failed listing counts as "not shown", so a caller that polls simply tries
        // again.
        auto listed = own_windows_.windows();
        if (!listed) return std::nullopt;
        for (const auto& window : *listed) {
            if (window.title == kMainTitle && !window.minimized) return window;
        }
        return std::nullopt;
    }

    // A fixture window showing the pattern, already drawn on screen.
    PatternWindow pattern_window(FixtureWindowOptions options) {
        const ::Window id = fixture_.create(options);
        EXPECT_TRUE(set_background_pixels(fixture_.display(), id, options.width, options.height,
                                          pattern_at));
        // Asked from the server and not taken from the options, because a window manager may move
        // a framed window or shift its client by the frame's size.
        const auto [x, y] = fixture_.client_origin(id);
        PatternWindow window{id, {x, y, options.width, options.height}};
        // An expectation and not an assertion: GoogleTest's ASSERT macros cannot be used in a
        // function that returns a value. The window is returned even if it never appeared, and the
        // test is already marked as failed.
        EXPECT_TRUE(wait_until_shown(window, true)) << options.title << " was not drawn";
        return window;
    }

    // Until the whole pattern of `window` is on screen (or, with `shown` false, until part of it
    // is covered).
    bool wait_until_shown(const PatternWindow& window, bool shown) {
        // For `shown` true no pixel may differ; for false a single differing pixel is enough. A
        // failed copy counts as "not yet" in both cases, so it cannot pass for a covered window.
        return pump_until_true([&] {
            auto copied = screen_.copy_rect(window.client);
            if (!copied) return false;
            const Picture picture{copied->width, copied->height, std::move(copied->rgba), {}};
            return (mismatches(picture, {window.client.x, window.client.y}, window) == 0) == shown;
        });
    }

    // Copies straight from the screen without going through the commands, as the reference to
    // compare a capture with. After a failed copy the result is an empty picture, which equals no
    // real capture.
    Picture screen_copy(const ScreenRect& rect) {
        auto copied = screen_.copy_rect(rect);
        EXPECT_TRUE(copied) << copied.error();
        if (!copied) return {};
        return Picture{copied->width, copied->height, std::move(copied->rgba), std::nullopt};
    }

    // What another program gets when it pastes a picture.
    static std::optional<Picture> paste_png() {
        // The X clipboard holds no data itself: its owner, this process, has to answer xclip's
        // request from the event loop. The loop must therefore run while xclip does; a plain
        // blocking wait would leave both sides waiting.
        const ProcessResult pasted =
            run_pumping({"xclip", "-selection", "clipboard", "-t", "image/png", "-o"});
        if (!pasted.exited || pasted.exit_code != 0) {
            ADD_FAILURE() << "xclip could not read image/png from the clipboard";
            return std::nullopt;
        }
        return decode_picture(bytes_of(pasted.out));
    }

    void warp_pointer(ScreenPoint to) {
        // With no source window and the root as destination, the coordinates are absolute screen
        // positions. XSync waits until the server has handled the move, so a cursor query over
        // another connection already sees it.
        XWarpPointer(fixture_.display(), None, fixture_.root(), 0, 0, 0, 0, to.x, to.y);
        XSync(fixture_.display(), False);
    }

    // Searches for a part of a line, in what both contexts have logged since the test began or
    // since lines_ was last cleared.
    bool logged(const std::string& text) const {
        return std::any_of(lines_.begin(), lines_.end(), [&](const std::string& line) {
            return line.find(text) != std::string::npos;
        });
    }

    FixtureWindows fixture_;
    host::gtk::GtkHost host_{host::gtk::HostOptions{}};
    host::gtk::GtkClipboardService clipboard_{host_};
    platform::x11::X11Screen screen_;
    FailingCopyScreen failing_screen_{screen_};
    platform::x11::X11WindowSystem windows_;
    platform::x11::X11WindowSystem own_windows_{{}, {.include_own_process = true}};
    base::SystemClock clock_;
    base::ThreadSleeper sleeper_;
    // Both contexts append to it through their log callbacks, so it is declared before them and
    // outlives them.
    std::vector<std::string> lines_;
    capture::CaptureContext native_context_{
        screen_, windows_, clock_, [this](const std::string& line) { lines_.push_back(line); }};
    capture::CaptureContext fallback_context_{
        failing_screen_, windows_, clock_,
        [this](const std::string& line) { lines_.push_back(line); }};
    // Asked as the program asks it: the server's view of the main window and its frame.
    app::MainWindowOnScreen main_on_screen_ = [this] {
        // False when the host has no X window for "main", as well as when the server does not show
        // it.
        const auto window = host_.x11_window("main");
        return window && platform::x11::x11_shown_on_screen(fixture_.display(), *window);
    };
    // The folders "auto_save_image" may write into, as the settings would name them.
    std::vector<fs::path> save_folders_;
    // The folders are read through a function, so a test can fill save_folders_ after the commands
    // were built and the change still counts.
    app::CaptureCommands native_{{native_context_, host_, clipboard_, sleeper_, clock_, {},
                                  main_on_screen_, [this] { return save_folders_; }}};
    // Gets an empty function in place of main_on_screen_, so these commands cannot ask the server
    // about the main window; apart from that and the context they are built like native_.
    app::CaptureCommands fallback_{{fallback_context_, host_, clipboard_, sleeper_, clock_, {},
                                    {}, [this] { return save_folders_; }}};
};

TEST_F(CaptureCommandsTest, RegionWindowAndMonitorCapturesShowTheExactPixels) {
    // Override-redirect windows are left alone by the window manager: no frame, and exactly the
    // requested position. The fixed region captured below depends on that.
    const PatternWindow plain = pattern_window({.title = "region fixture",
                                                .colour = {},
                                                .x = 200,
                                                .y = 150,
                                                .width = 240,
                                                .height = 160,
                                                .override_redirect = true});
    // This one is managed and so gets a frame. The foreign process id makes it count as another
    // program's window; windows_ is built without the option that includes this process.
    const PatternWindow framed = pattern_window({.title = "Tarn window fixture",
                                                 .colour = {},
                                                 .x = 600,
                                                 .y = 200,
                                                 .width = 256,
                                                 .height = 180,
                                                 .pid = 1});

    auto region = picture_of(native_.capture_region({200, 150, 240, 160, false}));
    ASSERT_TRUE(region);
    EXPECT_EQ(region->width, 240u);
    EXPECT_EQ(region->height, 160u);
    EXPECT_FALSE(region->pages);
    EXPECT_EQ(mismatches(*region, {200, 150}, plain), 0u);

    // The window list finds the fixture of another program with the frame around its client.
    auto listed = json_of(native_.get_windows());
    ASSERT_TRUE(listed);
    auto entry = std::find_if(listed->begin(), listed->end(), [](const base::Json& window) {
        return window.at("title") == "Tarn window fixture";
    });
    ASSERT_NE(entry, listed->end()) << listed->dump();
    // The values come in the order left, right, top, bottom. With extents 4, 4, 24, 4 and the
    // client at (604, 224), the frame starts at (600, 200) and measures 264 x 208.
    const auto extents = fixture_.longs(framed.id, "_NET_FRAME_EXTENTS", XA_CARDINAL);
    ASSERT_EQ(extents.size(), 4u);
    const auto id = entry->at("id").get<uint32_t>();
    const auto frame_x = entry->at("x").get<int32_t>();
    const auto frame_y = entry->at("y").get<int32_t>();
    EXPECT_EQ(id, static_cast<uint32_t>(framed.id));
    EXPECT_EQ(frame_x, framed.client.x - static_cast<int32_t>(extents[0]));
    EXPECT_EQ(frame_y, framed.client.y - static_cast<int32_t>(extents[2]));
    EXPECT_EQ(entry->at("width").get<uint32_t>(), 256u + extents[0] + extents[1]);
    EXPECT_EQ(entry->at("height").get<uint32_t>(), 180u + extents[2] + extents[3]);

    auto window = picture_of(native_.capture_window(id));
    ASSERT_TRUE(window);
    EXPECT_EQ(window->width, entry->at("width").get<uint32_t>());
    EXPECT_EQ(window->height, entry->at("height").get<uint32_t>());
    EXPECT_FALSE(window->pages);
    // The picture begins at the frame's corner while the pattern begins at the client's, so the
    // frame's position is the origin here.
    EXPECT_EQ(mismatches(*window, {frame_x, frame_y}, framed), 0u);

    auto monitor = picture_of(native_.capture_monitor(0));
    ASSERT_TRUE(monitor);
    // The tests expect a display of 1920 x 1080, with one monitor unless a fixture splits it.
    EXPECT_EQ(monitor->width, 1920u);
    EXPECT_EQ(monitor->height, 1080u);
    EXPECT_FALSE(monitor->pages);
    EXPECT_EQ(mismatches(*monitor, {0, 0}, plain), 0u);
    EXPECT_EQ(mismatches(*monitor, {0, 0}, framed), 0u);
    EXPECT_TRUE(host_.is_visible("main")) << "window and monitor captures leave the window alone";

    fixture_.destroy(framed.id);
    // The window list is updated some time after the window is destroyed; without the wait the
    // capture could still find the old entry.
    ASSERT_TRUE(FixtureWindows::wait_until([&] { return !fixture_.listed(framed.id); }));
    auto gone = native_.capture_window(id);
    ASSERT_FALSE(gone);
    EXPECT_EQ(gone.error(), fmt::format("Window {} not found", id));
}

TEST_F(CaptureCommandsTest, CaptureScreenHidesTheMainWindowAndCopiesThePicture) {
    auto frame = main_frame();
    ASSERT_TRUE(frame);
    // Another program's window under the main window shows only while the main window is away.
    const PatternWindow behind = pattern_window({.title = "behind main",
                                                 .colour = {},
                                                 .x = frame->x + 40,
                                                 .y = frame->y + 60,
                                                 .width = 200,
                                                 .height = 100,
                                                 .pid = 1});
    // The new window may have come up on top, so the main window is raised again. Without that,
    // the capture would show the pattern even if nothing had been hidden.
    fixture_.activate(static_cast<::Window>(frame->id));
    ASSERT_TRUE(wait_until_shown(behind, false)) << "the main window did not come to the front";

    EXPECT_TRUE(main_on_screen_()) << "the server does not show the main window";
    auto desktop = picture_of(native_.capture_screen({"fullscreen", true, false}));
    ASSERT_TRUE(desktop);
    // Asked right after the capture, with no pumping in between, so the command itself must have
    // waited for the server and cannot have relied on the host's own view of the window.
    EXPECT_FALSE(main_on_screen_()) << "captured before the server took the main window away";
    EXPECT_EQ(desktop->width, 1920u);
    EXPECT_EQ(desktop->height, 1080u);
    EXPECT_FALSE(desktop->pages) << "one copy of the desktop has no pages";
    EXPECT_EQ(mismatches(*desktop, {0, 0}, behind), 0u) << "the main window is in the picture";
    EXPECT_FALSE(host_.is_visible("main"));

    auto pasted = paste_png();
    ASSERT_TRUE(pasted);
    EXPECT_EQ(pasted->width, desktop->width);
    EXPECT_EQ(pasted->height, desktop->height);
    EXPECT_TRUE(pasted->rgba == desktop->rgba) << "the clipboard holds another picture";

    // A picture the page sends takes the same way to the clipboard.
    const app::Reply region = native_.capture_region({behind.client.x, behind.client.y, 200, 100});
    auto region_png = png_of(region);
    ASSERT_TRUE(region_png);
    // Replaces the desktop picture of the earlier capture; the size of 200 x 100 checked below
    // shows that the new one has arrived.
    ASSERT_TRUE(native_.write_image_to_clipboard(*region_png));
    pasted = paste_png();
    ASSERT_TRUE(pasted);
    EXPECT_EQ(pasted->width, 200u);
    EXPECT_EQ(pasted->height, 100u);
    EXPECT_EQ(mismatches(*pasted, {behind.client.x, behind.client.y}, behind), 0u);

    // With restoreWindow the window is still out of the picture, and back afterwards.
    ASSERT_TRUE(host_.show("main"));
    ASSERT_TRUE(wait_until_shown(behind, false)) << "the main window did not come back";
    auto restored = picture_of(native_.capture_screen({"fullscreen", false, true}));
    ASSERT_TRUE(restored);
    EXPECT_EQ(mismatches(*restored, {0, 0}, behind), 0u) << "the main window is in the picture";
    // The host's view is already back when the command returns, but mapping on the server may take
    // longer, so the window list is polled in the next step.
    EXPECT_TRUE(host_.is_visible("main"));
    EXPECT_TRUE(pump_until_true([&] { return main_frame().has_value(); }))
        << "the main window is not on screen again";
}

TEST_F(CaptureCommandsTest, OneMonitorFallbackIsTheSamePictureWithoutPages) {
    const PatternWindow plain = pattern_window({.title = "fallback fixture",
                                                .colour = {},
                                                .x = 1700,
                                                .y = 100,
                                                .width = 220,
                                                .height = 120,
                                                .override_redirect = true});
    // This capture hides the main window and does not bring it back, so the second one finds the
    // same screen and the two can be compared byte by byte.
    auto native = picture_of(native_.capture_screen({"fullscreen", false, false}));
    auto fallback = picture_of(fallback_.capture_screen({"fullscreen", false, false}));
    ASSERT_TRUE(native && fallback);
    EXPECT_EQ(fallback->width, 1920u);
    EXPECT_EQ(fallback->height, 1080u);
    EXPECT_FALSE(fallback->pages);
    EXPECT_TRUE(fallback->rgba == native->rgba);
    EXPECT_EQ(mismatches(*fallback, {0, 0}, plain), 0u);
    // Equal pixels alone would not tell which path was taken; this log line shows that the
    // per-monitor one ran.
    EXPECT_TRUE(logged("[capture/fullscreen/raw] single_monitor_capture="));
}

TEST_F(CaptureCommandsTest, AutoSaveWritesFilesThatDecodeToTheCapture) {
    const PatternWindow source = pattern_window({.title = "saved fixture",
                                                 .colour = {},
                                                 .x = 100,
                                                 .y = 500,
                                                 .width = 256,
                                                 .height = 128,
                                                 .override_redirect = true});
    const app::Reply reply = native_.capture_region({100, 500, 256, 128});
    auto png = png_of(reply);
    auto captured = picture_of(reply);
    ASSERT_TRUE(png && captured);
    // Confirms the capture itself first, so that a difference found later comes from writing the
    // file.
    ASSERT_EQ(mismatches(*captured, {100, 500}, source), 0u);
    TempDir dir;
    ASSERT_FALSE(dir.path().empty());
    save_folders_ = {dir.path()};

    struct Case {
        const char* format;
        const char* extension;
        base::ImageFormat written;
        int tolerance;
    };
    // JPEG loses detail, so a byte may be off by up to 8; PNG and WebP have to return the exact
    // pixels. The format "jpeg" is saved with the extension "jpg", which is why the two are listed
    // separately.
    for (const Case& c : {Case{"png", "png", base::ImageFormat::png, 0},
                          Case{"jpeg", "jpg", base::ImageFormat::jpeg, 8},
                          Case{"webp", "webp", base::ImageFormat::webp, 0}}) {
        SCOPED_TRACE(c.format);
        app::AutoSaveImageArgs args;
        args.bytes = *png;
        args.dir = dir.path().string();
        args.file_stem = "capture";
        args.format = c.format;
        args.quality = 95;
        auto written = json_of(native_.auto_save_image(args));
        ASSERT_TRUE(written);
        const fs::path expected = dir.path() / fmt::format("capture.{}", c.extension);
        EXPECT_EQ(written->get<std::string>(), expected.string());

        const std::vector<uint8_t> bytes = read_file(expected);
        // Looks at the content and not at the file name, so PNG bytes saved under another
        // extension would be noticed.
        EXPECT_EQ(base::sniff_image_format(bytes), c.written);
        auto saved = decode_picture(bytes);
        ASSERT_TRUE(saved);
        EXPECT_EQ(saved->width, 256u);
        EXPECT_EQ(saved->height, 128u);
        EXPECT_LE(largest_difference(*saved, *captured), c.tolerance);
    }
}

// The 1920x1080 screen split into two monitors of 960x1080. The server lists monitors in the
// order they were made: right first here, so that the list order and the stacking order differ.
class TwoMonitorCaptureTest : public CaptureCommandsTest {
  protected:
    // Read from SetUp and not from a constructor, where a derived class's override would not be in
    // effect yet.
    virtual bool right_made_first() const { return true; }

    void SetUp() override {
        CaptureCommandsTest::SetUp();
        // A failed assertion in the base SetUp only returns from that function, so without this
        // check the split would go ahead on a broken fixture.
        if (HasFatalFailure()) return;
        // Set before the first command, so that TearDown also cleans up when only one of the
        // monitors could be made.
        split_ = true;
        // The numbers after the slashes are sizes in millimetres and the last argument is the
        // output. Giving the output to the first monitor replaces the automatic one the server
        // lists for it, so exactly two remain.
        const std::string right = "xrandr --setmonitor right 960/254x1080/286+960+0 ";
        const std::string left = "xrandr --setmonitor left 960/254x1080/286+0+0 ";
        if (right_made_first()) {
            ASSERT_EQ(run(right + "screen"), 0);
            ASSERT_EQ(run(left + "none"), 0);
        } else {
            ASSERT_EQ(run(left + "screen"), 0);
            ASSERT_EQ(run(right + "none"), 0);
        }
        ASSERT_TRUE(pump_until_true([&] {
            auto monitors = screen_.monitors();
            return monitors && monitors->size() == 2;
        })) << "the server did not take the two monitors";
        // Covers x 840 to 1079, which puts 120 columns of the pattern on each side of the border
        // at 960.
        across_ = pattern_window({.title = "across both monitors",
                                  .colour = {},
                                  .x = 840,
                                  .y = 300,
                                  .width = 240,
                                  .height = 160,
                                  .override_redirect = true});
    }

    void TearDown() override {
        // The monitors belong to the X server and outlive the test; left behind, they would break
        // tests that expect a single one. GoogleTest calls TearDown after a failed SetUp too.
        if (split_) {
            run("xrandr --delmonitor left");
            run("xrandr --delmonitor right");
        }
    }

    static int run(const std::string& command) {
        return std::system((command + " >/dev/null 2>&1").c_str());
    }

    bool split_ = false;
    PatternWindow across_;
};

TEST_F(TwoMonitorCaptureTest, MonitorListAndMonitorCapturesFollowTheSplit) {
    auto listed = json_of(native_.get_monitors());
    ASSERT_TRUE(listed);
    // Ids follow the server's list, so the right monitor, made first, has id 0 although it lies at
    // x 960.
    EXPECT_EQ(*listed, base::Json::parse(R"([
        {"height": 1080, "id": 0, "is_primary": false, "name": "right", "width": 960, "x": 960,
         "y": 0},
        {"height": 1080, "id": 1, "is_primary": false, "name": "left", "width": 960, "x": 0,
         "y": 0}])"));

    struct Case {
        uint64_t id;
        ScreenPoint origin;
    };
    for (const Case& c : {Case{0, {960, 0}}, Case{1, {0, 0}}}) {
        SCOPED_TRACE(c.id);
        auto monitor = picture_of(native_.capture_monitor(c.id));
        ASSERT_TRUE(monitor);
        EXPECT_EQ(monitor->width, 960u);
        EXPECT_EQ(monitor->height, 1080u);
        EXPECT_FALSE(monitor->pages);
        // The part of the fixture on this monitor.
        const ScreenRect part{std::max(c.origin.x, across_.client.x), across_.client.y, 120, 160};
        // For monitor 0 the part starts at max(960, 840) = 960, for monitor 1 at max(0, 840) =
        // 840, each 120 columns wide.
        EXPECT_EQ(mismatches(*monitor, c.origin, across_, part), 0u);
    }

    auto missing = native_.capture_monitor(2);
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error(), "Monitor 2 not found");
}

// Left listed first: the monitor whose right edge the cursor may sit on is tried first.
class LeftListedFirstTest : public TwoMonitorCaptureTest {
  protected:
    bool right_made_first() const override { return false; }
};

TEST_F(LeftListedFirstTest, CaptureScreenMonitorTakesTheMonitorUnderTheCursor) {
    auto monitors = screen_.monitors();
    // Makes sure the override took effect; with the right monitor in front, the case at the border
    // would prove little.
    ASSERT_TRUE(monitors && monitors->front().name == "left");
    struct Case {
        ScreenPoint cursor;
        int32_t monitor_x;
    };
    // The left monitor's right edge, x 960, belongs to the right monitor.
    for (const Case& c : {Case{{1500, 500}, 960}, Case{{959, 1079}, 0}, Case{{960, 0}, 960}}) {
        SCOPED_TRACE(fmt::format("cursor at ({}, {})", c.cursor.x, c.cursor.y));
        warp_pointer(c.cursor);
        auto picture = picture_of(native_.capture_screen({"monitor", false, false}));
        ASSERT_TRUE(picture);
        EXPECT_EQ(picture->width, 960u);
        EXPECT_EQ(picture->height, 1080u);
        EXPECT_FALSE(picture->pages);
        // Copied after the capture, when the main window has been hidden, so both pictures show
        // the same screen.
        const Picture monitor = screen_copy({c.monitor_x, 0, 960, 1080});
        EXPECT_TRUE(picture->rgba == monitor.rgba) << "not the monitor at x " << c.monitor_x;
    }
}

TEST_F(TwoMonitorCaptureTest, FallbackComposesTheSamePixelsAsTheNativeCopy) {
    // The first capture hides the main window, so the screen stays still from here on.
    auto desktop = picture_of(native_.capture_screen({"fullscreen", false, false}));
    ASSERT_TRUE(desktop);
    EXPECT_EQ(desktop->width, 1920u);
    EXPECT_EQ(desktop->height, 1080u);
    EXPECT_FALSE(desktop->pages) << "the native copy takes the whole desktop at once";

    // Stacked in the order primary, y, x: left first although the server lists right first.
    auto stacked = picture_of(fallback_.capture_screen({"fullscreen", false, false}));
    ASSERT_TRUE(stacked);
    ASSERT_EQ(stacked->width, 960u);
    ASSERT_EQ(stacked->height, 1080u + 48u + 1080u);
    ASSERT_TRUE(stacked->pages);
    // The second page starts below the first and the gap: 1080 + 48 = 1128. The full height is
    // therefore 2208.
    EXPECT_EQ(*stacked->pages, base::Json::parse(R"([
        {"x": 0, "y": 0, "width": 960, "height": 1080},
        {"x": 0, "y": 1128, "width": 960, "height": 1080}])"));
    EXPECT_TRUE(same_block(*stacked, {0, 0}, *desktop, {0, 0}, 960, 1080)) << "left page";
    EXPECT_TRUE(same_block(*stacked, {0, 1128}, *desktop, {960, 0}, 960, 1080)) << "right page";
    // The gap starts after 1080 full rows, at byte 1080 * 960 * 4 = 4147200, and is 48 * 960 * 4 =
    // 184320 bytes long.
    const auto gap_begin = stacked->rgba.begin() + size_t{1080} * 960 * 4;
    EXPECT_TRUE(std::all_of(gap_begin, gap_begin + size_t{48} * 960 * 4, [](uint8_t byte) {
        return byte == 255;
    })) << "the gap between the pages is opaque white";
    EXPECT_TRUE(logged("layout=stacked_pages"));

    // Puts the pointer well inside the right monitor, so both sets of commands choose the same one
    // in the last case.
    warp_pointer({1500, 500});
    // Each entry is one capture that can be run on either set of commands, so native and fallback
    // get identical arguments.
    const std::vector<std::pair<const char*, std::function<app::Reply(app::CaptureCommands&)>>>
        cases = {
            {"region across both monitors",
             [](auto& commands) {
                 // Spans x 800 to 1199: 160 columns come from the left monitor and 240 from the
                 // right, so the fallback has to join two pictures without a gap.
                 return commands.capture_region({800, 250, 400, 300});
             }},
            {"region inside the right monitor",
             [](auto& commands) {
                 return commands.capture_region({1000, 280, 300, 200});
             }},
            {"monitor 0", [](auto& commands) { return commands.capture_monitor(0); }},
            {"monitor 1", [](auto& commands) { return commands.capture_monitor(1); }},
            {"monitor under the cursor",
             [](auto& commands) {
                 return commands.capture_screen({"monitor", false, false});
             }},
        };
    for (const auto& [name, capture] : cases) {
        SCOPED_TRACE(name);
        // The captures above have logged lines of their own; clearing them ensures that the
        // fall-back line found below belongs to this case.
        lines_.clear();
        auto native = picture_of(capture(native_));
        auto fallback = picture_of(capture(fallback_));
        ASSERT_TRUE(native && fallback);
        EXPECT_TRUE(logged("[capture/windows/native] falling back")) << "no fall-back was taken";
        EXPECT_EQ(fallback->width, native->width);
        EXPECT_EQ(fallback->height, native->height);
        EXPECT_TRUE(fallback->rgba == native->rgba);
    }
}

}  // namespace
}  // namespace tarn::testing

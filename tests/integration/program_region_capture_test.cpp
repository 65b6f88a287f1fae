// A region capture as a user makes one with the real program on two monitors: the hotkey, a drag,
// the quick editor's Copy (its key or its button), and what reaches the clipboard and the library;
// and Escape at each step, which ends the selection without a trace.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "base/json.h"
#include "base/strict_png.h"
#include "program_probes.h"
#include "region_probes.h"
#include "x11_fixture_windows.h"
// Last: Xlib defines macros (Status, None) that clash with names of ours.
#include "two_monitor_display.h"

namespace tarn::testing {
namespace {

constexpr int kMonitorWidth = TwoMonitorDisplay::kWidth / 2;

struct ScreenRect {
    int x, y, width, height;
};

// The rectangle a drag from one point to the other spans, in screen pixels.
ScreenRect spanned(int from_x, int from_y, int to_x, int to_y) {
    return {std::min(from_x, to_x), std::min(from_y, to_y), std::abs(to_x - from_x),
            std::abs(to_y - from_y)};
}

std::string read_text(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// What the clipboard holds as a PNG, read strictly, or an error text.
Result<test::StrictPng> clipboard_png() {
    const std::string png =
        run_command("timeout 5 xclip -selection clipboard -t image/png -o 2>/dev/null");
    if (png.empty()) return fail("the clipboard holds no PNG");
    return test::read_png_strictly({reinterpret_cast<const uint8_t*>(png.data()), png.size()});
}

// The first pixel of `png` that is not `expected` of its screen point inside `rect`, or "".
std::string mismatch(const test::StrictPng& png, const ScreenRect& rect,
                     const std::function<std::array<uint8_t, 3>(int, int)>& expected) {
    const auto& image = png.image;
    if (image.width != static_cast<uint32_t>(rect.width) ||
        image.height != static_cast<uint32_t>(rect.height)) {
        return "size " + std::to_string(image.width) + " x " + std::to_string(image.height);
    }
    for (int y = 0; y < rect.height; ++y) {
        for (int x = 0; x < rect.width; ++x) {
            const uint8_t* p = &image.rgba[(static_cast<size_t>(y) * rect.width + x) * 4];
            const auto want = expected(rect.x + x, rect.y + y);
            if (p[0] != want[0] || p[1] != want[1] || p[2] != want[2] || p[3] != 255) {
                return "pixel (" + std::to_string(x) + ", " + std::to_string(y) + ") differs";
            }
        }
    }
    return "";
}

// The width and height of the library's newest entry.
std::optional<std::pair<double, double>> newest_entry_size(const Program& program) {
    auto manifest = base::parse_json(read_text(program.library_manifest()));
    if (!manifest || !(*manifest)["screenshots"].is_array() || (*manifest)["screenshots"].empty())
        return std::nullopt;
    const base::Json& entry = (*manifest)["screenshots"][0];
    return std::pair{entry.value("width", 0.0), entry.value("height", 0.0)};
}

// The boxes of solid white on a monitor, as runs of at least 40 white pixels: of the quick editor
// only its Save pill, which turns solid once the editor holds its picture and can copy, and the
// text form's fields. The desktop's pattern has no white run that long, dimmed or not.
struct WhiteBoxes {
    int left = 0;  // screen x of the leftmost run
    int top = -1, bottom = -1;
    int rows = 0;  // rows that hold a run
};

WhiteBoxes white_boxes(Display* display, int monitor_left) {
    WhiteBoxes found;
    XImage* image = XGetImage(display, DefaultRootWindow(display), monitor_left, 0, kMonitorWidth,
                              TwoMonitorDisplay::kHeight, AllPlanes, ZPixmap);
    if (!image) return found;
    int left = kMonitorWidth;
    for (int y = 0; y < image->height; ++y) {
        int run = 0;
        bool counted = false;
        for (int x = 0; x <= image->width; ++x) {
            if (x < image->width && (XGetPixel(image, x, y) & 0xFFFFFF) == 0xFFFFFF) {
                ++run;
                continue;
            }
            if (run >= 40) {
                left = std::min(left, x - run);
                if (found.top < 0) found.top = y;
                found.bottom = y;
                if (!counted) ++found.rows;
                counted = true;
            }
            run = 0;
        }
    }
    XDestroyImage(image);
    found.left = monitor_left + left;
    return found;
}

// The Save pill's left end and middle row on the screen, once the editor can copy.
std::optional<std::pair<int, int>> ready_save_pill(Display* display, int monitor_left) {
    const WhiteBoxes boxes = white_boxes(display, monitor_left);
    if (boxes.rows == 0) return std::nullopt;
    return std::pair{boxes.left, (boxes.top + boxes.bottom) / 2};
}

// The pill is 32 rows tall; the text form's fields add more.
constexpr int kPillRows = 32;

// The mapped windows stacked above every overlay, bottom to top: a dialog of an overlay must be
// among them to be seen.
std::vector<Window> above_overlays(Display* display) {
    std::vector<Window> above;
    Window root = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count))
        return above;
    const auto shown = overlays(display);
    for (unsigned i = 0; i < count; ++i) {
        if (std::any_of(shown.begin(), shown.end(),
                        [&](const auto& overlay) { return overlay.first == children[i]; })) {
            above.clear();
            continue;
        }
        XWindowAttributes a;
        if (XGetWindowAttributes(display, children[i], &a) && a.map_state == IsViewable &&
            a.width > 1 && a.height > 1) {
            above.push_back(children[i]);
        }
    }
    if (children) XFree(children);
    return above;
}

std::string window_name(Display* display, Window window) {
    XTextProperty text;
    std::string title;
    if (XGetWMName(display, window, &text) && text.value) {
        title.assign(reinterpret_cast<char*>(text.value), text.nitems);
        XFree(text.value);
    }
    return title;
}

// The most rows in one column of the screen's rectangle that are exactly `colour` without a
// break: what tells a panel from a one-line tooltip of the same colour.
int tallest_solid_column(Display* display, int x, int y, int width, int height,
                         unsigned long colour) {
    XImage* image =
        XGetImage(display, DefaultRootWindow(display), x, y, static_cast<unsigned>(width),
                  static_cast<unsigned>(height), AllPlanes, ZPixmap);
    if (!image) return 0;
    int tallest = 0;
    for (int column = 0; column < width; ++column) {
        int run = 0;
        for (int row = 0; row < height; ++row) {
            run = (XGetPixel(image, column, row) & 0xFFFFFF) == colour ? run + 1 : 0;
            tallest = std::max(tallest, run);
        }
    }
    XDestroyImage(image);
    return tallest;
}

Window keyboard_focus(Display* display) {
    Window focus = 0;
    int revert = 0;
    XGetInputFocus(display, &focus, &revert);
    return focus;
}

void click(Desktop& desktop, int x, int y) {
    desktop.move_pointer(x, y);
    XTestFakeButtonEvent(desktop.display(), Button1, True, CurrentTime);
    XTestFakeButtonEvent(desktop.display(), Button1, False, CurrentTime);
    XSync(desktop.display(), False);
}

class ProgramRegionCapture : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(screen_.ok()) << "no two-monitor display";
        desktop_.emplace();
        // In the tray from the start, so the frozen pictures hold the desktop alone.
        program_.write_settings(R"({"launchAtStartup": false, "minimizeToTray": true})");
        program_.start({"--startup"});
        ASSERT_TRUE(program_.hotkeys_active()) << program_.log();
    }
    void TearDown() override {
        program_.stop();
        EXPECT_EQ(program_.log_count("failed"), expected_failure_lines_) << program_.log();
    }

    // The hotkey as a user presses it, once; answers when both overlays are up and their pages
    // take gestures, else what held the keyboard focus at the press.
    ::testing::AssertionResult begin_selection() {
        const size_t ready = program_.log_count("phase=hover_active");
        // Keys reach no one, the hotkey's grab included, while no window holds the focus, as just
        // after the main window went to the tray and before the window manager gave the focus on.
        Window focus = 0;
        int revert = 0;
        wait_until([&] {
            XGetInputFocus(screen_.display(), &focus, &revert);
            return focus != 0;
        });
        desktop_->press_combination({XK_Control_L, XK_Shift_L, XK_a});
        if (wait_until([&] {
                return overlays(screen_.display()).size() == 2 &&
                       program_.log_count("phase=hover_active") > ready;
            })) {
            return ::testing::AssertionSuccess();
        }
        return ::testing::AssertionFailure()
               << "no selection; the focus was on window " << focus << " at the press\n"
               << program_.log();
    }

    // Every overlay gone and its picture files with it.
    void expect_selection_ended() {
        EXPECT_TRUE(wait_until([&] { return overlays(screen_.display()).empty(); }, 30000))
            << "the overlays stayed\n"
            << program_.log();
        EXPECT_TRUE(wait_until([&] { return capture_files(program_).empty(); }, 30000))
            << "picture files left behind";
    }

    TwoMonitorDisplay screen_;
    Program program_;
    std::optional<Desktop> desktop_;
    // Lines with "failed" that a test brings about on purpose.
    size_t expected_failure_lines_ = 0;
};

// Prints how long a step of a region capture took; the library's manifest is polled every 20 ms.
void figure(const char* drag, const char* step, std::chrono::steady_clock::time_point from,
            std::chrono::steady_clock::time_point to) {
    std::printf("[figure] region %s, %s: %lld ms\n", drag, step,
                static_cast<long long>(
                    std::chrono::duration_cast<std::chrono::milliseconds>(to - from).count()));
}

enum class Copy { kKey, kButton, kNone };

struct DragCase {
    const char* name;
    int from_x, from_y, to_x, to_y;
    // How the quick editor is told to copy; a drag across monitors gets no editor.
    Copy copy;
    // The editor's Copy keeps the main window in the background; a capture at the release opens
    // the picture in the main window.
    bool main_window_shown;
};

TEST_F(ProgramRegionCapture, ADragPutsExactlyItsRectangleOnTheClipboardAndInTheLibrary) {
    const DragCase cases[] = {
        {"on the left monitor, copied with Ctrl+C", 300, 200, 701, 457, Copy::kKey, false},
        {"on the right monitor, drawn backwards, copied with the button", 3500, 900, 2100, 150,
         Copy::kButton, false},
        {"across both monitors, captured at the release", 1700, 300, 2213, 641, Copy::kNone, true},
    };
    Display* display = screen_.display();
    const Atom clipboard = XInternAtom(display, "CLIPBOARD", False);
    size_t entries = 0;
    for (const DragCase& c : cases) {
        SCOPED_TRACE(c.name);
        const ScreenRect rect = spanned(c.from_x, c.from_y, c.to_x, c.to_y);
        // Something else on the clipboard first, so what is found there is this capture's.
        const Window placeholder = put_other_on_clipboard(display);
        ASSERT_NE(placeholder, 0u);

        ASSERT_TRUE(begin_selection());
        desktop_->drag(c.from_x, c.from_y, c.to_x, c.to_y);
        const auto released = std::chrono::steady_clock::now();
        auto copied_at = released;
        if (c.copy != Copy::kNone) {
            const int monitor_left = rect.x >= kMonitorWidth ? kMonitorWidth : 0;
            std::optional<std::pair<int, int>> pill;
            ASSERT_TRUE(wait_until([&] {
                return (pill = ready_save_pill(display, monitor_left)).has_value();
            })) << "no quick editor\n"
                << program_.log();
            EXPECT_EQ(XGetSelectionOwner(display, clipboard), placeholder)
                << "the clipboard changed before Copy";
            copied_at = std::chrono::steady_clock::now();
            figure(c.name, "release -> quick editor ready to copy", released, copied_at);
            if (c.copy == Copy::kKey) {
                desktop_->press_combination({XK_Control_L, XK_c});
            } else {
                // Copy sits just left of the pill: a 32-pixel round button, 7 pixels apart.
                click(*desktop_, pill->first - 7 - 16, pill->second);
            }
        }

        ASSERT_TRUE(wait_until(
            [&] { return XGetSelectionOwner(display, clipboard) != placeholder; }, 30000))
            << "nothing reached the clipboard\n"
            << program_.log();
        figure(c.name,
               c.copy == Copy::kNone ? "release -> clipboard owner changed"
                                     : "Copy -> clipboard owner changed",
               copied_at, std::chrono::steady_clock::now());
        expect_selection_ended();
        auto copied = clipboard_png();
        ASSERT_TRUE(copied) << copied.error();
        EXPECT_EQ(mismatch(*copied, rect, TwoMonitorDisplay::pattern), "");

        // The main page keeps the capture, with the region's size.
        ++entries;
        ASSERT_TRUE(wait_until([&] { return library_entries(program_) == entries; }))
            << program_.log();
        figure(c.name,
               c.copy == Copy::kNone ? "release -> in the library" : "Copy -> in the library",
               copied_at, std::chrono::steady_clock::now());
        EXPECT_EQ(newest_entry_size(program_),
                  (std::pair{double(rect.width), double(rect.height)}));
        if (c.main_window_shown) {
            Window main_window = 0;
            ASSERT_TRUE(wait_until(
                [&] { return (main_window = desktop_->find_mapped("Tarn Screenshot")) != 0; }));
            ASSERT_TRUE(desktop_->close_once_restored(main_window));
            ASSERT_TRUE(wait_until([&] { return desktop_->find_mapped("Tarn Screenshot") == 0; }));
        } else {
            EXPECT_EQ(desktop_->find_mapped("Tarn Screenshot"), 0u) << "the main window came up";
        }
    }
}

TEST_F(ProgramRegionCapture, ARegionAcrossMonitorsHoldsWhatWasFrozenNotWhatTheScreenShowsLater) {
    // A window over the seam, as a clock or a video would be, that changes once the screen froze.
    FixtureWindows windows;
    const ScreenRect shown{1800, 400, 240, 160};
    const ::Window clock = windows.create({.title = "changing",
                                           .colour = {0x12, 0x9A, 0x3C},
                                           .x = shown.x,
                                           .y = shown.y,
                                           .width = static_cast<unsigned>(shown.width),
                                           .height = static_cast<unsigned>(shown.height),
                                           .override_redirect = true});
    const auto frozen = [&](int x, int y) -> std::array<uint8_t, 3> {
        if (x >= shown.x && x < shown.x + shown.width && y >= shown.y &&
            y < shown.y + shown.height) {
            return {0x12, 0x9A, 0x3C};
        }
        return TwoMonitorDisplay::pattern(x, y);
    };
    Display* display = screen_.display();
    const Atom clipboard = XInternAtom(display, "CLIPBOARD", False);
    const Window placeholder = put_other_on_clipboard(display);
    ASSERT_NE(placeholder, 0u);

    ASSERT_TRUE(begin_selection());
    XSetWindowBackground(windows.display(), clock, 0xF0E010);
    XClearWindow(windows.display(), clock);
    XSync(windows.display(), False);
    const ScreenRect rect = spanned(1700, 300, 2213, 641);
    desktop_->drag(1700, 300, 2213, 641);

    ASSERT_TRUE(
        wait_until([&] { return XGetSelectionOwner(display, clipboard) != placeholder; }, 30000))
        << "nothing reached the clipboard\n"
        << program_.log();
    expect_selection_ended();
    auto copied = clipboard_png();
    ASSERT_TRUE(copied) << copied.error();
    EXPECT_EQ(mismatch(*copied, rect, frozen), "");
    ASSERT_TRUE(wait_until([&] { return library_entries(program_) == 1; })) << program_.log();
    EXPECT_EQ(first_entry_mismatch(
                  program_,
                  [&](unsigned x, unsigned y) {
                      return frozen(rect.x + static_cast<int>(x), rect.y + static_cast<int>(y));
                  },
                  rect.width, rect.height),
              "");
}

enum class Step { kBeforeDrag, kEditorOpen, kTextFormOpen };

TEST_F(ProgramRegionCapture, EscapeAtEachStepEndsTheSelectionAndKeepsNothing) {
    const std::pair<const char*, Step> steps[] = {
        {"before any drag", Step::kBeforeDrag},
        {"with the quick editor open", Step::kEditorOpen},
        {"with the quick editor's text form open", Step::kTextFormOpen},
    };
    Display* display = screen_.display();
    for (const auto& [name, step] : steps) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(begin_selection());
        if (step != Step::kBeforeDrag) {
            desktop_->drag(2400, 300, 2900, 600);
            ASSERT_TRUE(wait_until([&] {
                return ready_save_pill(display, kMonitorWidth).has_value();
            })) << "no quick editor\n"
                << program_.log();
        }
        if (step == Step::kTextFormOpen) {
            // The text tool's key, then a click in the region opens the form on its words.
            desktop_->press_combination({XK_t});
            click(*desktop_, 2450, 320);
            ASSERT_TRUE(wait_until([&] {
                return white_boxes(display, kMonitorWidth).rows > kPillRows;
            })) << "no text form\n"
                << program_.log();
            // The form takes the first Escape and closes by itself alone.
            desktop_->press_combination({XK_Escape});
            ASSERT_TRUE(wait_until([&] {
                return white_boxes(display, kMonitorWidth).rows <= kPillRows;
            })) << "the text form stayed";
            EXPECT_EQ(overlays(display).size(), 2u) << "the selection ended with the text form";
        }
        desktop_->press_combination({XK_Escape});
        expect_selection_ended();
        // A cancel brings the main window back; to the tray with it for the next round. Nothing
        // came into the library meanwhile.
        Window main_window = 0;
        ASSERT_TRUE(wait_until([&] {
            return (main_window = desktop_->find_mapped("Tarn Screenshot")) != 0;
        })) << "the main window stayed away\n"
            << program_.log();
        EXPECT_EQ(library_entries(program_), 0u);
        ASSERT_TRUE(desktop_->close_once_restored(main_window));
        ASSERT_TRUE(wait_until([&] { return desktop_->find_mapped("Tarn Screenshot") == 0; }));
    }
}

// The hotkey pressed again the moment the clipboard holds the copy, while the quick editor is
// still handing its picture over: the next selection starts once this one has ended.
TEST_F(ProgramRegionCapture, TheHotkeyRightAfterACopyStartsTheNextSelection) {
    Display* display = screen_.display();
    const Atom clipboard = XInternAtom(display, "CLIPBOARD", False);
    const Window placeholder = put_other_on_clipboard(display);
    ASSERT_NE(placeholder, 0u);

    ASSERT_TRUE(begin_selection());
    desktop_->drag(300, 200, 701, 457);
    ASSERT_TRUE(wait_until([&] { return ready_save_pill(display, 0).has_value(); }))
        << "no quick editor\n"
        << program_.log();
    const size_t ready = program_.log_count("phase=hover_active");
    desktop_->press_combination({XK_Control_L, XK_c});
    ASSERT_TRUE(
        wait_until([&] { return XGetSelectionOwner(display, clipboard) != placeholder; }, 30000))
        << "nothing reached the clipboard\n"
        << program_.log();
    desktop_->press_combination({XK_Control_L, XK_Shift_L, XK_a});

    ASSERT_TRUE(wait_until([&] { return library_entries(program_) == 1; })) << program_.log();
    EXPECT_TRUE(wait_until([&] {
        return overlays(display).size() == 2 && program_.log_count("phase=hover_active") > ready;
    })) << "the second selection did not start\n"
        << program_.log();
    EXPECT_EQ(program_.log_count("ignoring duplicate selector start"), 0u) << program_.log();
    desktop_->press_combination({XK_Escape});
    expect_selection_ended();
}

// The hotkey pressed again while a selection is open starts nothing, then or later: an Escape a
// moment after leaves no overlay behind, and none comes back by itself.
TEST_F(ProgramRegionCapture, TheHotkeyDuringASelectionIsIgnoredAndNothingReopensAfterEscape) {
    Display* display = screen_.display();
    for (bool editor_open : {false, true}) {
        SCOPED_TRACE(editor_open ? "with the quick editor open" : "before any drag");
        ASSERT_TRUE(begin_selection());
        if (editor_open) {
            desktop_->drag(2400, 300, 2900, 600);
            ASSERT_TRUE(wait_until([&] {
                return ready_save_pill(display, kMonitorWidth).has_value();
            })) << "no quick editor\n"
                << program_.log();
        }
        // The program has taken the second press, whatever it made of it.
        const auto answered = [&] {
            return program_.log_count("ignoring duplicate selector start") +
                   program_.log_count("this region start is taken if it ends");
        };
        const size_t before = answered();
        desktop_->press_combination({XK_Control_L, XK_Shift_L, XK_a});
        ASSERT_TRUE(wait_until([&] { return answered() > before; }, 30000)) << program_.log();
        desktop_->press_combination({XK_Escape});
        expect_selection_ended();
        // A start kept for later would bring the overlays back 300 ms after the end.
        EXPECT_FALSE(wait_until([&] { return !overlays(display).empty(); }, 2000))
            << "a selection opened by itself\n"
            << program_.log();
        EXPECT_EQ(program_.log_count("starting the region start that waited"), 0u);
        expect_selection_ended();
        Window main_window = 0;
        ASSERT_TRUE(wait_until([&] {
            return (main_window = desktop_->find_mapped("Tarn Screenshot")) != 0;
        })) << "the main window stayed away\n"
            << program_.log();
        ASSERT_TRUE(desktop_->close_once_restored(main_window));
        ASSERT_TRUE(wait_until([&] { return desktop_->find_mapped("Tarn Screenshot") == 0; }));
    }
}

// A captures folder that cannot be made stops the hotkey with a message box that says so; with
// the box still open, the next selection takes a drag and Escape.
TEST_F(ProgramRegionCapture, AFailedStartSaysWhyAndAnOpenMessageBoxLeavesTheNextSelectionWorking) {
    const fs::path captures = program_.root() / "run/tarn-screenshot-captures";
    fs::remove_all(captures);
    std::ofstream(captures) << "not a folder";
    desktop_->press_combination({XK_Control_L, XK_Shift_L, XK_a});
    Window box = 0;
    ASSERT_TRUE(wait_until([&] { return (box = desktop_->find_mapped("Region capture")) != 0; }))
        << program_.log();
    EXPECT_EQ(program_.log_count("failed to start region selection from shortcut: Failed to "
                                 "create overlay BMP directory tarn-screenshot-captures: "),
              1u)
        << program_.log();
    expected_failure_lines_ = program_.log_count("failed");

    fs::remove(captures);
    ASSERT_TRUE(begin_selection());
    // The box goes away with the main window, out of the selection's picture, and comes back
    // with it once the selection has ended.
    EXPECT_EQ(desktop_->find_mapped("Region capture"), 0u) << "the box is in the frozen picture";
    desktop_->drag(2400, 300, 2900, 600);
    EXPECT_TRUE(wait_until([&] {
        return ready_save_pill(screen_.display(), kMonitorWidth).has_value();
    })) << "the drag opened no quick editor\n"
        << program_.log();
    desktop_->press_combination({XK_Escape});
    expect_selection_ended();
    EXPECT_EQ(library_entries(program_), 0u);
    EXPECT_TRUE(wait_until([&] { return desktop_->find_mapped("Region capture") != 0; }))
        << "the box did not come back";
}

// The frame widened by its right edge's handle past the pixels the overlay handed over: the
// picture is read again from its file, and the clipboard then holds the wider region, exactly.
TEST_F(ProgramRegionCapture, AFrameWidenedInTheQuickEditorPutsTheWiderRegionOnTheClipboard) {
    Display* display = screen_.display();
    const Atom clipboard = XInternAtom(display, "CLIPBOARD", False);
    const Window placeholder = put_other_on_clipboard(display);
    ASSERT_NE(placeholder, 0u);

    ASSERT_TRUE(begin_selection());
    desktop_->drag(2400, 300, 2800, 600);
    ASSERT_TRUE(wait_until([&] { return ready_save_pill(display, kMonitorWidth).has_value(); }))
        << "no quick editor\n"
        << program_.log();
    // 400 x 300 becomes 440 x 300: the handle sits on the middle of the right edge.
    desktop_->drag(2800, 450, 2840, 450);
    const ScreenRect wider{2400, 300, 440, 300};
    std::string last = "nothing read";
    EXPECT_TRUE(wait_until([&] {
        if (XGetSelectionOwner(display, clipboard) == placeholder) return false;
        auto copied = clipboard_png();
        last = copied ? mismatch(*copied, wider, TwoMonitorDisplay::pattern) : copied.error();
        return last.empty();
    })) << "the clipboard does not hold the wider region: "
        << last << "\n"
        << program_.log();
    desktop_->press_combination({XK_Escape});
    expect_selection_ended();
    EXPECT_EQ(library_entries(program_), 0u);
}

// The program killed the moment the quick editor's Copy reaches the clipboard: after a restart
// the capture is in the library as a region capture named by its time, with the region's size.
TEST_F(ProgramRegionCapture, AKillRightAfterTheQuickEditorsCopyKeepsItsEntry) {
    Display* display = screen_.display();
    const Atom clipboard = XInternAtom(display, "CLIPBOARD", False);
    const Window placeholder = put_other_on_clipboard(display);
    ASSERT_NE(placeholder, 0u);

    ASSERT_TRUE(begin_selection());
    desktop_->drag(300, 200, 701, 457);
    ASSERT_TRUE(wait_until([&] { return ready_save_pill(display, 0).has_value(); }))
        << "no quick editor\n"
        << program_.log();
    desktop_->press_combination({XK_Control_L, XK_c});
    ASSERT_TRUE(
        wait_until([&] { return XGetSelectionOwner(display, clipboard) != placeholder; }, 30000, 1))
        << "nothing reached the clipboard\n"
        << program_.log();
    program_.send_signal(SIGKILL);
    ASSERT_TRUE(program_.wait_exit(10000));
    const size_t written = library_entries(program_);

    program_.start({"--startup"});
    ASSERT_TRUE(wait_until([&] { return library_entries(program_) >= 1; })) << program_.log();
    auto manifest = base::parse_json(read_text(program_.library_manifest()));
    ASSERT_TRUE(manifest);
    const base::Json& entries = (*manifest)["screenshots"];
    ASSERT_EQ(entries.size(), 1u) << manifest->dump();
    const base::Json& entry = entries[0];
    EXPECT_TRUE(entry.value("name", "").starts_with("Screenshot ")) << entry.dump();
    EXPECT_EQ(entry.value("captureMode", ""), "region") << entry.dump();
    EXPECT_EQ(entry.value("width", 0), 401);
    EXPECT_EQ(entry.value("height", 0), 257);
    std::printf("[figure] quick editor Copy killed after its clipboard offer: the entry %s\n",
                written ? "was written before the kill" : "came from the intake at the start");
}

// The overlay window on the monitor whose left edge is `monitor_left`.
Window overlay_at(Display* display, int monitor_left) {
    for (const auto& [window, geometry] : overlays(display)) {
        if (geometry.x == monitor_left) return window;
    }
    return 0;
}

// Save As... from the quick editor's save menu, and the dialog it opens: above the overlays, with
// the keyboard; on a cancel the keyboard goes back to the overlay, whose Escape ends the
// selection; typed text is what the dialog answers, and the file holds exactly the region, as
// the clipboard does. A failure box opens above the overlay the same way.
TEST_F(ProgramRegionCapture, SaveAsAndItsFailureBoxShowAboveTheOverlayAndGiveTheKeysBack) {
    Display* display = screen_.display();
    const Atom clipboard = XInternAtom(display, "CLIPBOARD", False);
    const ScreenRect rect = spanned(2400, 300, 2900, 600);
    // Opens the editor's save menu from its arrow and takes Save As...; answers the dialog.
    const auto open_save_as = [&]() -> Window {
        std::optional<std::pair<int, int>> pill;
        if (!wait_until(
                [&] { return (pill = ready_save_pill(display, kMonitorWidth)).has_value(); }))
            return 0;
        // The arrow half sits right of the 34-pixel main half; the menu drops below it, solid
        // in the editor's secondary colour, and its one item has the focus. The pill's tooltip,
        // shown below it the moment the pointer is on it, has that colour too but is a line of
        // text tall: a Return pressed while it alone shows can reach the page before the click.
        click(*desktop_, pill->first + 34 + 11, pill->second);
        if (!wait_until([&] {
                return tallest_solid_column(display, pill->first - 110, pill->second + 16, 180, 70,
                                            0x1B2232) >= 36;
            })) {
            ADD_FAILURE() << "the save menu did not open";
            return 0;
        }
        const Window focus_at_return = keyboard_focus(display);
        desktop_->press_combination({XK_Return});
        Window dialog = 0;
        wait_until([&] {
            for (Window w : above_overlays(display)) {
                if (window_name(display, w) == "Save Screenshot") dialog = w;
            }
            return dialog != 0;
        });
        if (dialog == 0) {
            ADD_FAILURE() << "Return went to window " << focus_at_return << "; the overlay here is "
                          << overlay_at(display, kMonitorWidth);
        }
        return dialog;
    };
    const auto expect_keyboard_on = [&](Window window, const char* what) {
        EXPECT_TRUE(wait_until([&] { return keyboard_focus(display) == window; }, 30000))
            << "the keyboard is not on " << what << " but on " << keyboard_focus(display);
    };

    // A dismissed dialog: the keyboard back on the overlay, whose Escape ends the selection.
    {
        SCOPED_TRACE("Save As dismissed");
        ASSERT_TRUE(begin_selection());
        desktop_->drag(rect.x, rect.y, rect.x + rect.width, rect.y + rect.height);
        const Window dialog = open_save_as();
        ASSERT_NE(dialog, 0u) << "no Save Screenshot dialog above the overlays\n" << program_.log();
        expect_keyboard_on(dialog, "the dialog");
        desktop_->press_combination({XK_Escape});
        ASSERT_TRUE(wait_until([&] { return above_overlays(display).empty(); }))
            << "the dialog stayed";
        EXPECT_EQ(overlays(display).size(), 2u) << "the selection ended with the dialog";
        expect_keyboard_on(overlay_at(display, kMonitorWidth), "the overlay");
        desktop_->press_combination({XK_Escape});
        expect_selection_ended();
        Window main_window = 0;
        ASSERT_TRUE(wait_until(
            [&] { return (main_window = desktop_->find_mapped("Tarn Screenshot")) != 0; }));
        ASSERT_TRUE(desktop_->close_once_restored(main_window));
        ASSERT_TRUE(wait_until([&] { return desktop_->find_mapped("Tarn Screenshot") == 0; }));
    }

    // A typed path: the file there holds exactly the region, and so does the clipboard.
    {
        SCOPED_TRACE("Save As to a typed path");
        const Window placeholder = put_other_on_clipboard(display);
        ASSERT_NE(placeholder, 0u);
        const fs::path target = program_.root() / "picked" / "typed.png";
        fs::create_directories(target.parent_path());
        ASSERT_TRUE(begin_selection());
        desktop_->drag(rect.x, rect.y, rect.x + rect.width, rect.y + rect.height);
        const Window dialog = open_save_as();
        ASSERT_NE(dialog, 0u) << "no Save Screenshot dialog above the overlays\n" << program_.log();
        expect_keyboard_on(dialog, "the dialog");
        desktop_->press_combination({XK_Control_L, XK_a});
        run_command("xdotool type --delay 20 '" + target.string() + "'");
        desktop_->press_combination({XK_Return});
        ASSERT_TRUE(wait_until([&] { return fs::exists(target); })) << program_.log();
        expect_selection_ended();
        Result<test::StrictPng> saved = fail("unread");
        ASSERT_TRUE(wait_until([&] {
            const std::string bytes = read_text(target);
            saved = test::read_png_strictly(
                {reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()});
            return saved.ok();
        })) << saved.error();
        EXPECT_EQ(mismatch(*saved, rect, TwoMonitorDisplay::pattern), "");
        ASSERT_TRUE(wait_until(
            [&] { return XGetSelectionOwner(display, clipboard) != placeholder; }, 30000))
            << "the saved capture did not reach the clipboard";
        auto copied = clipboard_png();
        ASSERT_TRUE(wait_until([&] { return (copied = clipboard_png()).ok(); }, 30000))
            << copied.error();
        EXPECT_EQ(mismatch(*copied, rect, TwoMonitorDisplay::pattern), "");
        ASSERT_TRUE(wait_until([&] { return library_entries(program_) == 1; })) << program_.log();
        Window main_window = 0;
        ASSERT_TRUE(wait_until(
            [&] { return (main_window = desktop_->find_mapped("Tarn Screenshot")) != 0; }));
        ASSERT_TRUE(desktop_->close_once_restored(main_window));
        ASSERT_TRUE(wait_until([&] { return desktop_->find_mapped("Tarn Screenshot") == 0; }));
    }

    // The proposed name taken as it is: the file lands in the Downloads folder, not in the folder
    // the program was started from.
    {
        SCOPED_TRACE("Save As with the proposed name");
        const fs::path downloads = program_.root() / "Downloads";
        ASSERT_TRUE(begin_selection());
        desktop_->drag(rect.x, rect.y, rect.x + rect.width, rect.y + rect.height);
        const Window dialog = open_save_as();
        ASSERT_NE(dialog, 0u) << "no Save Screenshot dialog above the overlays\n" << program_.log();
        expect_keyboard_on(dialog, "the dialog");
        desktop_->press_combination({XK_Return});
        std::vector<fs::path> saved;
        const auto saved_in_downloads = [&] {
            saved.clear();
            std::error_code none;
            for (const auto& entry : fs::directory_iterator(downloads, none)) {
                const std::string name = entry.path().filename().string();
                if (name.starts_with("tarnscreenshot_") && name.ends_with(".png"))
                    saved.push_back(entry.path());
            }
            return saved.size() == 1;
        };
        ASSERT_TRUE(wait_until(saved_in_downloads))
            << "no tarnscreenshot_….png in " << downloads << "; the program runs in "
            << fs::current_path() << "\n"
            << program_.log();
        expect_selection_ended();
        Result<test::StrictPng> read = fail("unread");
        ASSERT_TRUE(wait_until([&] {
            const std::string bytes = read_text(saved.front());
            read = test::read_png_strictly(
                {reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()});
            return read.ok();
        })) << read.error();
        EXPECT_EQ(mismatch(*read, rect, TwoMonitorDisplay::pattern), "");
        ASSERT_TRUE(wait_until([&] { return library_entries(program_) == 2; })) << program_.log();
        Window main_window = 0;
        ASSERT_TRUE(wait_until(
            [&] { return (main_window = desktop_->find_mapped("Tarn Screenshot")) != 0; }));
        ASSERT_TRUE(desktop_->close_once_restored(main_window));
        ASSERT_TRUE(wait_until([&] { return desktop_->find_mapped("Tarn Screenshot") == 0; }));
        fs::remove_all(downloads);
    }

    // Ctrl+S with a plain file where the Downloads folder would be: the failure box.
    {
        SCOPED_TRACE("the failure box");
        std::ofstream(program_.root() / "Downloads") << "not a folder";
        ASSERT_TRUE(begin_selection());
        desktop_->drag(rect.x, rect.y, rect.x + rect.width, rect.y + rect.height);
        ASSERT_TRUE(
            wait_until([&] { return ready_save_pill(display, kMonitorWidth).has_value(); }));
        desktop_->press_combination({XK_Control_L, XK_s});
        Window box = 0;
        ASSERT_TRUE(wait_until([&] {
            const auto above = above_overlays(display);
            box = above.empty() ? 0 : above.back();
            return box != 0;
        })) << "no failure box above the overlays\n"
            << program_.log();
        expect_keyboard_on(box, "the failure box");
        desktop_->press_combination({XK_Return});
        ASSERT_TRUE(wait_until([&] { return above_overlays(display).empty(); }))
            << "the box stayed";
        expect_keyboard_on(overlay_at(display, kMonitorWidth), "the overlay");
        desktop_->press_combination({XK_Escape});
        expect_selection_ended();
        EXPECT_EQ(library_entries(program_), 2u);
        expected_failure_lines_ = program_.log_count("failed");
    }
}

}  // namespace
}  // namespace tarn::testing

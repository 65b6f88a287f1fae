// A window capture as a user makes one with the real program: the window hotkey, the picker in
// the main window, a click on the target's card; and what reaches the library.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <csignal>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "platform/x11/x11_connection.h"
#include "platform/x11/x11_root_copy.h"
#include "platform/x11/x11_window_system.h"
#include "program_fixture.h"
#include "program_probes.h"
// Last: Xlib defines macros (Status, None) that clash with names of ours.
#include "x11_fixture_windows.h"

namespace tarn::testing {
namespace {

constexpr const char* kTitle = "Tarn Screenshot";
// A colour no part of the program's own pages shows.
constexpr Colour kTarget{0x2B, 0xD1, 0x7E};

// The target as the window list gives it: its frame's rectangle on the screen.
std::optional<platform::TopLevelWindow> listed(::Window window) {
    platform::x11::X11WindowSystem system;
    auto windows = system.windows();
    if (!windows) return std::nullopt;
    for (const auto& entry : *windows) {
        if (entry.id == static_cast<uint32_t>(window)) return entry;
    }
    return std::nullopt;
}

// The middle of the pixels of `colour` inside the rectangle of the screen, if there are any.
std::optional<std::pair<int, int>> middle_of_colour(Display* display, const std::array<int, 4>& r,
                                                    Colour colour) {
    XImage* image =
        XGetImage(display, DefaultRootWindow(display), r[0], r[1], static_cast<unsigned>(r[2]),
                  static_cast<unsigned>(r[3]), AllPlanes, ZPixmap);
    if (!image) return std::nullopt;
    const unsigned long want = (static_cast<unsigned long>(colour.r) << 16) |
                               (static_cast<unsigned long>(colour.g) << 8) | colour.b;
    int left = r[2], right = -1, top = r[3], bottom = -1;
    for (int y = 0; y < r[3]; ++y) {
        for (int x = 0; x < r[2]; ++x) {
            if ((XGetPixel(image, x, y) & 0xFFFFFF) != want) continue;
            left = std::min(left, x), right = std::max(right, x);
            top = std::min(top, y), bottom = std::max(bottom, y);
        }
    }
    XDestroyImage(image);
    // A preview of a few hundred pixels, not a stray pixel of a gradient.
    if (right - left < 40 || bottom - top < 20) return std::nullopt;
    return std::pair{r[0] + (left + right) / 2, r[1] + (top + bottom) / 2};
}

// Each manifest entry as "name|mode".
std::vector<std::string> named_entries(const Program& program) {
    std::ifstream file(program.library_manifest());
    const std::string text((std::istreambuf_iterator<char>(file)),
                           std::istreambuf_iterator<char>());
    auto manifest = base::parse_json(text);
    std::vector<std::string> entries;
    if (!manifest || !manifest->is_object() || !(*manifest)["screenshots"].is_array())
        return entries;
    for (const auto& item : (*manifest)["screenshots"]) {
        entries.push_back(item.value("name", "") + "|" + item.value("captureMode", ""));
    }
    return entries;
}

size_t intake_files(const Program& program) {
    std::error_code error;
    size_t count = 0;
    for (auto it =
             fs::directory_iterator(program.library_manifest().parent_path() / "intake", error);
         !error && it != fs::directory_iterator(); ++it) {
        ++count;
    }
    return count;
}

class ProgramWindowCapture : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(desktop_.display());
        ASSERT_TRUE(windows_.wait_for_window_manager());
    }
    void TearDown() override {
        program_.stop();
        EXPECT_EQ(program_.log_count("failed"), 0u) << program_.log();
    }

    bool shortcuts_active() {
        return program_.hotkeys_active();
    }

    Program program_;
    Desktop desktop_;
    FixtureWindows windows_;
};

TEST_F(ProgramWindowCapture, APickedWindowCoveredByTheMainWindowAndAnotherHasExactlyItsPixels) {
    program_.write_settings(R"({"launchAtStartup": false, "autoSave": false})");
    program_.start();
    Window main_window = 0;
    ASSERT_TRUE(wait_until([&] { return (main_window = desktop_.find_mapped(kTitle)) != 0; }));
    ASSERT_TRUE(shortcuts_active()) << program_.log();
    auto main_place = desktop_.screen_geometry(main_window);
    ASSERT_TRUE(main_place);
    const auto [mx, my, mw, mh] = *main_place;

    // First beside the main window, inactive, as it will be when picked: what the capture must
    // give, frame and all.
    const ::Window target = windows_.create({.title = "target",
                                             .colour = kTarget,
                                             .x = mx + mw + 20,
                                             .y = my,
                                             .width = 300,
                                             .height = 200,
                                             .pid = 1});
    windows_.activate(main_window);
    ASSERT_TRUE(wait_until([&] { return desktop_.active_window() == main_window; }));
    std::optional<platform::TopLevelWindow> entry;
    ASSERT_TRUE(wait_until([&] { return (entry = listed(target)).has_value(); }));
    std::optional<platform::RgbaImage> expected;
    {
        auto connection = platform::x11::Connection::open("");
        ASSERT_TRUE(connection);
        // The frame redraws itself as inactive once the focus has gone.
        ASSERT_TRUE(wait_until(
            [&] {
                auto now = platform::x11::copy_root_rect(
                    connection->display(), {entry->x, entry->y, entry->width, entry->height});
                const bool steady = now && expected && now->rgba == expected->rgba;
                if (now) expected = std::move(*now);
                return steady;
            },
            30000, 200));
    }

    // Then under the main window's corner, and under a window of another colour.
    XMoveWindow(windows_.display(), target, mx + mw - 150, my + mh - 100);
    XSync(windows_.display(), False);
    ASSERT_TRUE(wait_until([&] {
        auto now = listed(target);
        return now && now->x != entry->x;
    }));
    entry = listed(target);
    windows_.create({.title = "cover",
                     .colour = {0xE0, 0x20, 0x20},
                     .x = entry->x + 200,
                     .y = entry->y + 120,
                     .width = 200,
                     .height = 200,
                     .override_redirect = true});

    desktop_.press_combination({XK_Control_L, XK_Shift_L, XK_w});
    // The picker's preview of the target, inside the main window, which covers the target there.
    std::optional<std::pair<int, int>> card;
    ASSERT_TRUE(wait_until([&] {
        return (card = middle_of_colour(desktop_.display(), {mx, my, mw - 160, mh - 110}, kTarget))
            .has_value();
    })) << "no preview of the target\n"
        << program_.log();
    desktop_.move_pointer(card->first, card->second);
    XTestFakeButtonEvent(desktop_.display(), Button1, True, CurrentTime);
    XTestFakeButtonEvent(desktop_.display(), Button1, False, CurrentTime);
    XSync(desktop_.display(), False);

    ASSERT_TRUE(wait_until([&] { return library_entries(program_) == 1; })) << program_.log();
    EXPECT_EQ(first_entry_mismatch(
                  program_,
                  [&](unsigned x, unsigned y) {
                      const uint8_t* p = &expected->rgba[(size_t{y} * expected->width + x) * 4];
                      return std::array<uint8_t, 3>{p[0], p[1], p[2]};
                  },
                  expected->width, expected->height),
              "");
}

// The picked window is kept like every capture before the page has it: the program killed the
// moment its picture is offered on the clipboard has it in the library after a restart, with its
// name and mode. The picker's previews are no captures and leave nothing behind.
TEST_F(ProgramWindowCapture, AKillRightAfterThePickedWindowIsOfferedLosesNoCapture) {
    program_.write_settings(R"({"launchAtStartup": false, "autoSave": false})");
    program_.start();
    Window main_window = 0;
    ASSERT_TRUE(wait_until([&] { return (main_window = desktop_.find_mapped(kTitle)) != 0; }));
    ASSERT_TRUE(shortcuts_active()) << program_.log();
    auto main_place = desktop_.screen_geometry(main_window);
    ASSERT_TRUE(main_place);
    const auto [mx, my, mw, mh] = *main_place;
    windows_.create({.title = "target",
                     .colour = kTarget,
                     .x = mx + mw + 20,
                     .y = my,
                     .width = 300,
                     .height = 200,
                     .pid = 1});

    desktop_.press_combination({XK_Control_L, XK_Shift_L, XK_w});
    std::optional<std::pair<int, int>> card;
    ASSERT_TRUE(wait_until([&] {
        return (card = middle_of_colour(desktop_.display(), {mx, my, mw, mh}, kTarget)).has_value();
    })) << "no preview of the target\n"
        << program_.log();
    EXPECT_EQ(intake_files(program_), 0u) << "a preview was kept as a capture";
    // Someone else's text first: the picture on the clipboard is then the page's offer.
    ASSERT_NE(put_other_on_clipboard(desktop_.display()), 0u);
    desktop_.move_pointer(card->first, card->second);
    XTestFakeButtonEvent(desktop_.display(), Button1, True, CurrentTime);
    XTestFakeButtonEvent(desktop_.display(), Button1, False, CurrentTime);
    XSync(desktop_.display(), False);
    ASSERT_TRUE(wait_until([&] { return clipboard_holds_png(); }, 30000, 1)) << program_.log();
    program_.send_signal(SIGKILL);
    ASSERT_TRUE(program_.wait_exit(10000));

    program_.start();
    ASSERT_TRUE(wait_until([&] { return !named_entries(program_).empty(); }, 60000))
        << program_.log();
    const auto entries = named_entries(program_);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_TRUE(entries[0].starts_with("Screenshot ") && entries[0].ends_with("|window"))
        << entries[0];
    EXPECT_TRUE(wait_until([&] { return intake_files(program_) == 0; }, 30000))
        << intake_files(program_);
}

TEST_F(ProgramWindowCapture, TheWindowHotkeyBringsTheMainWindowOutOfTheTrayWithThePicker) {
    windows_.create(
        {.title = "something to pick", .colour = kTarget, .x = 100, .y = 100, .pid = 1});
    program_.write_settings(R"({"launchAtStartup": false, "minimizeToTray": true})");
    program_.start({"--startup"});
    ASSERT_TRUE(shortcuts_active()) << program_.log();
    ASSERT_EQ(desktop_.find_mapped(kTitle), 0u) << "the main window was not in the tray";
    // Keys reach no one, the hotkey's grab included, while no window holds the focus.
    ASSERT_TRUE(wait_until([&] {
        Window focus = 0;
        int revert = 0;
        XGetInputFocus(desktop_.display(), &focus, &revert);
        return focus != 0;
    }));
    desktop_.press_combination({XK_Control_L, XK_Shift_L, XK_w});
    Window main_window = 0;
    ASSERT_TRUE(wait_until([&] { return (main_window = desktop_.find_mapped(kTitle)) != 0; }))
        << "the picker opened in the hidden window\n"
        << program_.log();
    // The picker is what it shows: its preview of the window to pick. With no tray to show the
    // icon the window started minimized, so it may still be on its way out of the taskbar:
    // measured where it is now, each time.
    EXPECT_TRUE(wait_until([&] {
        const auto place = desktop_.screen_geometry(main_window);
        return place && middle_of_colour(desktop_.display(), *place, kTarget).has_value();
    })) << program_.log();
}

}  // namespace
}  // namespace tarn::testing

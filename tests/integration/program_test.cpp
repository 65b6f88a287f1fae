// The real program from the build, on the virtual display, driven from outside as a user would.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>

#include "app/app_config.h"
#include "app/command_line_info.h"
#include "app/tray_icon.h"
#include "base/json.h"
#include "program_fixture.h"
#include "program_probes.h"
#include "x11_background.h"
#include "x11_popups.h"

namespace tarn::testing {
namespace {

constexpr const char* kTitle = "Tarn Screenshot";

TEST(Program, MainWindowShowsThePage) {
    Program program;
    Desktop desktop;
    ASSERT_TRUE(desktop.display());
    program.start();
    Window window = 0;
    ASSERT_TRUE(wait_until([&] { return (window = desktop.find_mapped(kTitle)) != 0; }));
    // The page draws the title bar, the sidebar and the workspace: far more than a blank view.
    EXPECT_TRUE(wait_until([&] { return desktop.colour_count(window) > 20; }, 30000))
        << "colours seen: " << desktop.colour_count(window);

    // The window carries the application's mark as its icon, pixel for pixel.
    const base::RgbaImage mark = app::tray_icon_pixels();
    std::vector<unsigned long> expected{mark.width, mark.height};
    for (size_t i = 0; i < mark.rgba.size(); i += 4) {
        const uint8_t* p = &mark.rgba[i];
        expected.push_back(static_cast<unsigned long>(p[3]) << 24 | p[0] << 16 | p[1] << 8 | p[2]);
    }
    EXPECT_EQ(desktop.icons(window), expected);
}

// The web process loads the extension beside the program that gives its freed memory back:
// without it every ended overlay page leaves tens of megabytes behind there.
TEST(Program, TheWebProcessCarriesTheExtensionThatGivesMemoryBack) {
    Program program;
    Desktop desktop;
    ASSERT_TRUE(desktop.display());
    program.start();
    Window window = 0;
    ASSERT_TRUE(wait_until([&] { return (window = desktop.find_mapped(kTitle)) != 0; }));
    ASSERT_TRUE(wait_until([&] { return desktop.colour_count(window) > 20; }, 30000));
    // The web processes are children of the program proper, the launcher's child.
    const pid_t proper = program.program_proper();
    const auto loaded_in_a_child = [proper] {
        for (const auto& entry : fs::directory_iterator("/proc")) {
            std::ifstream stat(entry.path() / "stat");
            std::string line;
            std::getline(stat, line);
            const size_t close = line.rfind(')');
            int parent = 0;
            char state = 0;
            if (close == std::string::npos ||
                std::sscanf(line.c_str() + close + 1, " %c %d", &state, &parent) != 2 ||
                parent != proper)
                continue;
            std::ifstream maps(entry.path() / "maps");
            const std::string all((std::istreambuf_iterator<char>(maps)),
                                  std::istreambuf_iterator<char>());
            if (all.find("/web-extensions/libtarn-memory-extension.so") != std::string::npos)
                return true;
        }
        return false;
    };
    EXPECT_TRUE(wait_until(loaded_in_a_child, 30000));
}

// "--help" and "--version" are answered by the launch itself: nothing starts, and a running
// program hidden in the tray is not asked to show itself.
TEST(Program, HelpAndVersionAnswerWithoutStartingOrContactingTheProgram) {
    Program program;
    Desktop desktop;
    EXPECT_EQ(program.second_launch({"--help"}), 0);
    EXPECT_NE(
        program.log().find("  --capture=MODE  take a capture at once; MODE is one of\n"
                           "                  fullscreen, monitor, region, window, scrolling\n"),
        std::string::npos)
        << program.log();
    // It did not become the instance: no socket was made for a later launch to find.
    EXPECT_TRUE(fs::is_empty(program.root() / "run"));

    program.write_settings(R"({"minimizeToTray": true, "launchAtStartup": false})");
    program.start();
    Window window = 0;
    ASSERT_TRUE(wait_until([&] { return (window = desktop.find_mapped(kTitle)) != 0; }));
    desktop.request_close(window);
    ASSERT_TRUE(wait_until([&] { return desktop.find_mapped(kTitle) == 0; }, 30000));
    EXPECT_EQ(program.second_launch({"--version"}), 0);
    EXPECT_EQ(program.log_count("Tarn Screenshot " + std::string(app::kVersion) + "\n"), 1u)
        << program.log();
    EXPECT_FALSE(wait_until([&] { return desktop.find_mapped(kTitle) != 0; }, 1500))
        << "the running program was asked to show itself";
    // As a launch without them does.
    EXPECT_EQ(program.second_launch({}), 0);
    EXPECT_TRUE(wait_until([&] { return desktop.find_mapped(kTitle) != 0; }, 30000));
}

// An unknown capture mode is refused by the launch with the list of modes: nothing starts.
TEST(Program, AnUnknownCaptureModeIsRefusedWithTheModes) {
    Program program;
    EXPECT_EQ(program.second_launch({"--capture=bogus"}), 2);
    EXPECT_EQ(program.log(),
              "tarn-screenshot: unknown capture mode \"bogus\"; use one of fullscreen, monitor, "
              "region, window, scrolling\n");
    EXPECT_TRUE(fs::is_empty(program.root() / "run"));
}

// An argument the program does not take is refused with the usage before any instance is asked,
// so a running program is not handed a command line it would take as a plain launch.
TEST(Program, AnArgumentItDoesNotTakeIsRefusedWithTheUsage) {
    Program program;
    Desktop desktop;
    const std::string usage = app::usage_text("tarn-screenshot");
    const std::pair<std::string, std::string> cases[] = {
        {"--bogus", "tarn-screenshot: unknown option \"--bogus\"\n"},
        {"-v", "tarn-screenshot: unknown option \"-v\"\n"},
        {"--capture", "tarn-screenshot: --capture needs a mode, as --capture=MODE\n"},
        {"foo.png", "tarn-screenshot: unexpected argument \"foo.png\"\n"},
    };
    for (const auto& [arg, line] : cases) {
        const size_t before = program.log().size();
        EXPECT_EQ(program.second_launch({arg}), 2) << arg;
        EXPECT_EQ(program.log().substr(before), line + usage) << arg;
        EXPECT_TRUE(fs::is_empty(program.root() / "run")) << arg;
    }

    // With the program running none of them reaches it: the window stays hidden.
    program.write_settings(R"({"minimizeToTray": true, "launchAtStartup": false})");
    program.start();
    Window window = 0;
    ASSERT_TRUE(wait_until([&] { return (window = desktop.find_mapped(kTitle)) != 0; }));
    desktop.request_close(window);
    ASSERT_TRUE(wait_until([&] { return desktop.find_mapped(kTitle) == 0; }, 30000));
    for (const auto& [arg, line] : cases) EXPECT_EQ(program.second_launch({arg}), 2) << arg;
    EXPECT_FALSE(wait_until([&] { return desktop.find_mapped(kTitle) != 0; }, 1500))
        << "a refused launch was handed to the running program";
    EXPECT_TRUE(program.running());
}

// With no panel and no system tray (openbox alone), a window hidden to the tray could never be
// found again: closing minimizes it instead, and the program stays reachable.
TEST(Program, WhereNoTrayShowsTheIconClosingMinimizesTheWindow) {
    Program program;
    Desktop desktop;
    program.write_settings(R"({"minimizeToTray": true, "launchAtStartup": false})");
    program.start();
    Window window = 0;
    ASSERT_TRUE(wait_until([&] { return (window = desktop.find_mapped(kTitle)) != 0; }));
    desktop.request_close(window);
    EXPECT_TRUE(wait_until([&] { return desktop.wm_state(kTitle) == IconicState; }, 30000))
        << "the window was not minimized; its state is " << desktop.wm_state(kTitle).value_or(-1);
    EXPECT_TRUE(program.running());
    EXPECT_EQ(program.log_count("[dock] no tray shows the icon: minimizing the main window\n"), 1u)
        << program.log();

    // A second launch brings it back as from the tray.
    EXPECT_EQ(program.second_launch({}), 0);
    EXPECT_TRUE(wait_until([&] { return desktop.find_mapped(kTitle) != 0; }, 30000));
    EXPECT_EQ(desktop.wm_state(kTitle), NormalState);
}

TEST(Program, ClosingGoesToTheTrayOrQuitsByTheSetting) {
    Program program;
    Desktop desktop;
    program.write_settings(R"({"minimizeToTray": true, "launchAtStartup": false})");
    program.start();
    Window window = 0;
    ASSERT_TRUE(wait_until([&] { return (window = desktop.find_mapped(kTitle)) != 0; }));
    desktop.request_close(window);
    EXPECT_TRUE(wait_until([&] { return desktop.find_mapped(kTitle) == 0; }, 30000));
    EXPECT_TRUE(program.running()) << "the program must stay in the tray";

    // A second launch brings it back.
    EXPECT_EQ(program.second_launch({}), 0);
    ASSERT_TRUE(wait_until([&] { return (window = desktop.find_mapped(kTitle)) != 0; }, 30000));

    program.write_settings(R"({"minimizeToTray": false, "launchAtStartup": false})");
    desktop.request_close(window);
    EXPECT_EQ(program.wait_exit(30000), 0);
}

// A capture hides the main window for its picture; the window comes back where the user had put
// it, not wherever the window manager places a newly shown window.
TEST(Program, AfterACaptureTheMainWindowComesBackWhereItWas) {
    Program program;
    Desktop desktop;
    program.write_settings(R"({"launchAtStartup": false, "autoSave": false})");
    program.start();
    Window window = 0;
    ASSERT_TRUE(wait_until([&] { return (window = desktop.find_mapped(kTitle)) != 0; }));
    ASSERT_TRUE(program.hotkeys_active()) << program.log();
    const auto placed = desktop.screen_geometry(window);
    ASSERT_TRUE(placed);
    // Moved by the user, away from where the window manager put it.
    XMoveWindow(desktop.display(), window, (*placed)[0] + 150, (*placed)[1] + 90);
    XSync(desktop.display(), False);
    std::optional<std::array<int, 4>> before;
    ASSERT_TRUE(wait_until([&] {
        before = desktop.screen_geometry(window);
        return before && (*before)[0] != (*placed)[0] && (*before)[1] != (*placed)[1];
    }));

    desktop.press_combination({XK_Control_L, XK_Shift_L, XK_f});
    ASSERT_TRUE(wait_until([&] { return library_entries(program) >= 1; }, 30000)) << program.log();
    Window shown = 0;
    ASSERT_TRUE(wait_until([&] { return (shown = desktop.find_mapped(kTitle)) != 0; }, 30000))
        << "the main window did not come back";
    std::optional<std::array<int, 4>> after;
    EXPECT_TRUE(wait_until(
        [&] {
            after = desktop.screen_geometry(shown);
            return after == before;
        },
        30000))
        << "before " << (*before)[0] << "," << (*before)[1] << ", after "
        << (after ? (*after)[0] : -1) << "," << (after ? (*after)[1] : -1);
}

// Moved onto the quick editor's save options and pressed at once, as a hand does: the button's
// hover title must not come up over the menu that the press opened.
TEST(Program, NoHoverTitleLiesOverTheMenuAPressOpened) {
    Program program;
    Desktop desktop;
    program.write_settings(R"({"launchAtStartup": false})");
    program.start();
    ASSERT_TRUE(wait_until([&] { return desktop.find_mapped(kTitle) != 0; }));
    ASSERT_TRUE(program.hotkeys_active()) << program.log();
    desktop.press_combination({XK_Control_L, XK_Shift_L, XK_a});
    ASSERT_TRUE(wait_until([&] { return program.log_count("every overlay is ready") > 0; }))
        << program.log();
    desktop.drag(400, 300, 1000, 696);
    // The save options half of the toolbar under the region, drawn white once it can be pressed;
    // until the capture is ready it is dimmed, and a press on it does nothing, as a user sees.
    constexpr int kSaveOptionsX = 924, kSaveOptionsY = 775;
    const Window root = DefaultRootWindow(desktop.display());
    // The frozen screen shows the main window's white at that spot too, before the toolbar is
    // drawn over it: the close button beside it, drawn in its own opaque colour, tells that the
    // toolbar is there.
    constexpr int kCloseX = kSaveOptionsX + 26;
    std::optional<unsigned long> close_pixel, save_options_pixel;
    ASSERT_TRUE(wait_until([&] {
        close_pixel = desktop.pixel(root, kCloseX, kSaveOptionsY);
        save_options_pixel = desktop.pixel(root, kSaveOptionsX, kSaveOptionsY);
        return close_pixel == 0x2c3852UL && save_options_pixel == 0xffffffUL;
    })) << "no quick editor toolbar that can be pressed: close "
        << std::hex << close_pixel.value_or(0) << ", save options "
        << save_options_pixel.value_or(0);
    // Small ones only: the overlay covers the screen.
    const auto popups = [&] {
        return shown_popups(desktop.display(), DisplayWidth(desktop.display(), 0) / 2);
    };
    const size_t before = popups();
    // The menu, dark, below the button, by its lower left corner.
    const auto menu_open = [&] {
        return desktop.pixel(root, kSaveOptionsX - 124, kSaveOptionsY + 62) == 0x1b2232UL;
    };
    // Whether the engine learns the title before or after the press is a matter of moments:
    // a few tries.
    for (int attempt = 0; attempt < 3; ++attempt) {
        desktop.move_pointer(kSaveOptionsX, kSaveOptionsY);
        XTestFakeButtonEvent(desktop.display(), Button1, True, CurrentTime);
        XTestFakeButtonEvent(desktop.display(), Button1, False, CurrentTime);
        XSync(desktop.display(), False);
        desktop.move_pointer(kSaveOptionsX + 2, kSaveOptionsY + 2);
        ASSERT_TRUE(wait_until(menu_open, 30000)) << "the save menu did not open";
        // A title would come after the hover delay.
        EXPECT_FALSE(wait_until([&] { return popups() > before; }, 2000))
            << "a hover title over the menu at try " << attempt;
        desktop.press_combination({XK_Escape});
        ASSERT_TRUE(wait_until([&] { return !menu_open(); }, 30000));
        // Off the toolbar, where no title is.
        desktop.move_pointer(kSaveOptionsX, kSaveOptionsY - 200);
        ASSERT_TRUE(wait_until([&] { return popups() == before; }, 30000));
    }
    desktop.press_combination({XK_Escape});
}

TEST(Program, CapturesFromTheHotkeyAndASecondLaunchReachClipboardAndLibrary) {
    Program program;
    Desktop desktop;
    // Another client holds one of the defaults before the program starts.
    ASSERT_TRUE(desktop.grab_combination({XK_Control_L, XK_Shift_L, XK_m}));
    // A desktop of known pixels, which is all a full-screen capture sees.
    Display* display = desktop.display();
    const unsigned width = static_cast<unsigned>(DisplayWidth(display, DefaultScreen(display)));
    const unsigned height = static_cast<unsigned>(DisplayHeight(display, DefaultScreen(display)));
    const auto desktop_pixel = [](unsigned x, unsigned y) -> Rgb {
        return {static_cast<uint8_t>(x), static_cast<uint8_t>(y), static_cast<uint8_t>(x * 3 + y)};
    };
    ASSERT_TRUE(
        set_background_pixels(display, DefaultRootWindow(display), width, height, desktop_pixel));
    program.write_settings(R"({"launchAtStartup": false, "autoSave": false})");
    program.start();
    ASSERT_TRUE(wait_until([&] { return desktop.find_mapped(kTitle) != 0; }));
    ASSERT_TRUE(program.hotkeys_active()) << program.log();
    // The defaults are registered; the held one is reported and the others stand.
    const std::string log = program.log();
    const size_t summary_at = log.find("Active global shortcuts: ");
    const std::string summary = log.substr(summary_at, log.find('\n', summary_at) - summary_at);
    const std::string active = summary.substr(0, summary.find("Failed: "));
    for (const char* shortcut :
         {"ctrl+shift+f (fullscreen)", "ctrl+shift+a (region)", "ctrl+alt+a (region)",
          "ctrl+shift+w (window)", "ctrl+shift+s (scrolling)"}) {
        EXPECT_NE(active.find(shortcut), std::string::npos) << shortcut << " in " << summary;
    }
    EXPECT_EQ(active.find("ctrl+shift+m"), std::string::npos) << summary;
    EXPECT_NE(
        summary.find(
            "monitor (ctrl+shift+m): Key combination ctrl+shift+m is already grabbed by another "
            "application"),
        std::string::npos)
        << summary;

    // The line holds once printed: the hotkey pressed at once reaches clipboard and library.
    // The window manager on the test display holds Print itself; the second default works.
    constexpr const char* kCopied = "\u2713 [clipboard] copy successful";
    const auto pressed = std::chrono::steady_clock::now();
    desktop.press_combination({XK_Control_L, XK_Shift_L, XK_f});
    ASSERT_TRUE(wait_until([&] { return program.log_count(kCopied) >= 1; }, 30000, 1))
        << program.log();
    const auto copied = std::chrono::steady_clock::now();
    std::printf(
        "[figure] hotkey press -> picture on the clipboard: %lld ms (of which the hide wait is 160 "
        "ms)\n",
        static_cast<long long>(
            std::chrono::duration_cast<std::chrono::milliseconds>(copied - pressed).count()));
    EXPECT_TRUE(clipboard_holds_png());
    EXPECT_TRUE(wait_until([&] { return library_entries(program) >= 1; }, 30000))
        << "no library entry after the full-screen hotkey";
    EXPECT_EQ(first_entry_mismatch(program, desktop_pixel, width, height), "");

    // Num Lock on changes the key's modifier state; the hotkey still answers. It ignores a
    // press within 600 ms of the one it took, and a fast machine has the first capture in the
    // library by then: pressed again while the program says that is what it did.
    constexpr const char* kIgnored = "Ignored a repeated fullscreen shortcut";
    EXPECT_TRUE(wait_until(
        [&] {
            const size_t ignored = program.log_count(kIgnored);
            desktop.press_combination({XK_Num_Lock});
            desktop.press_combination({XK_Control_L, XK_Shift_L, XK_f});
            desktop.press_combination({XK_Num_Lock});
            return wait_until(
                       [&] {
                           return library_entries(program) >= 2 ||
                                  program.log_count(kIgnored) > ignored;
                       },
                       30000) &&
                   library_entries(program) >= 2;
        },
        30000, 0))
        << "no library entry after the hotkey with Num Lock on\n"
        << program.log();

    EXPECT_EQ(program.second_launch({"--capture=fullscreen"}), 0);
    EXPECT_TRUE(wait_until([&] { return library_entries(program) >= 3; }, 30000))
        << "no library entry after a second launch with --capture=fullscreen";
    const auto images = program.library_manifest().parent_path() / "images";
    size_t pngs = 0;
    for (const auto& entry : fs::directory_iterator(images))
        pngs += entry.path().extension() == ".png";
    EXPECT_GE(pngs, 3u);

    // After a restart the library still holds all three.
    program.stop();
    program.start();
    ASSERT_TRUE(wait_until([&] { return desktop.find_mapped(kTitle) != 0; }));
    std::this_thread::sleep_for(std::chrono::seconds(3));
    EXPECT_GE(library_entries(program), 3u);
}

TEST(Program, TerminationAndInterruptEndItAsQuitDoes) {
    Program program;
    Desktop desktop;
    program.write_settings(R"({"launchAtStartup": false, "autoSave": false})");
    size_t captures = 0;
    for (const int signal_number : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(strsignal(signal_number));
        program.start();
        ASSERT_TRUE(wait_until([&] {
            return program.log_count("Active global shortcuts: ") > captures;
        })) << program.log();
        desktop.press_combination({XK_Control_L, XK_Shift_L, XK_f});
        ++captures;
        ASSERT_TRUE(wait_until([&] { return library_entries(program) >= captures; }))
            << program.log();

        program.send_signal(signal_number);
        ASSERT_EQ(program.wait_exit(20000), 0) << program.log();
        std::ifstream file(program.diagnostics_counters());
        const std::string text((std::istreambuf_iterator<char>(file)),
                               std::istreambuf_iterator<char>());
        auto counters = base::parse_json(text);
        ASSERT_TRUE(counters) << text;
        const base::Json& runs = (*counters)["runs"];
        ASSERT_TRUE(runs.is_array() && runs.size() == captures) << text;
        EXPECT_EQ(runs.back()["cleanExit"], true) << text;
        EXPECT_EQ(library_entries(program), captures);
    }
}

TEST(Program, ACaptureJustBeforeTheEndIsInTheLibrary) {
    Desktop desktop;
    Display* display = desktop.display();
    ASSERT_TRUE(display);
    const unsigned width = static_cast<unsigned>(DisplayWidth(display, DefaultScreen(display)));
    const unsigned height = static_cast<unsigned>(DisplayHeight(display, DefaultScreen(display)));
    const auto desktop_pixel = [](unsigned x, unsigned y) -> Rgb {
        return {static_cast<uint8_t>(x * 5 + y), static_cast<uint8_t>(y), static_cast<uint8_t>(x)};
    };
    ASSERT_TRUE(
        set_background_pixels(display, DefaultRootWindow(display), width, height, desktop_pixel));
    constexpr const char* kCopied = "\u2713 [clipboard] copy successful";
    for (const int signal_number : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(strsignal(signal_number));
        Program program;
        program.write_settings(R"({"launchAtStartup": false, "autoSave": false})");
        program.start();
        ASSERT_TRUE(program.hotkeys_active()) << program.log();
        // A first capture in the library shows that the page listens and has read its library.
        // It comes from a second launch, as the hotkey ignores a quick repeat.
        ASSERT_EQ(program.second_launch({"--capture=fullscreen"}), 0);
        ASSERT_TRUE(wait_until([&] { return library_entries(program) >= 1; })) << program.log();

        // The window, hidden for the capture, comes back once the page has taken the picture
        // in; the end comes right then, well within the page's quiet time before it writes.
        desktop.press_combination({XK_Control_L, XK_Shift_L, XK_f});
        ASSERT_TRUE(wait_until([&] { return program.log_count(kCopied) >= 2; }, 30000, 1))
            << program.log();
        ASSERT_TRUE(wait_until([&] { return desktop.find_mapped(kTitle) != 0; }, 30000, 1))
            << program.log();
        program.send_signal(signal_number);
        ASSERT_EQ(program.wait_exit(20000), 0) << program.log();

        // A page that answered in time wrote it; one too slow for the answer limit (a busy
        // machine) left it in the intake, which the next start takes in with its name.
        const bool answered = program.log_count("[quit] the main page did not answer") == 0;
        if (answered) {
            EXPECT_EQ(library_entries(program), 2u) << program.log();
        } else {
            EXPECT_EQ(library_entries(program) + kept_in_intake(program), 2u);
        }
        program.start();
        EXPECT_TRUE(wait_until([&] { return library_entries(program) >= 2; }, 60000))
            << program.log();
        EXPECT_EQ(library_entries(program), 2u) << program.log();
        EXPECT_EQ(unnamed_entries(program), 0u);
        EXPECT_EQ(first_entry_mismatch(program, desktop_pixel, width, height), "");
        program.stop();
    }
}

// A second launch that was answered "taken" has its capture in the library, also when the end
// is asked for the moment the launch returns.
TEST(Program, ACaptureALaunchAskedForJustBeforeTheEndIsInTheLibrary) {
    Desktop desktop;
    Program program;
    program.write_settings(R"({"launchAtStartup": false, "autoSave": false})");
    program.start();
    ASSERT_TRUE(program.hotkeys_active()) << program.log();
    ASSERT_EQ(program.second_launch({"--capture=fullscreen"}), 0);
    ASSERT_TRUE(wait_until([&] { return library_entries(program) >= 1; })) << program.log();

    ASSERT_EQ(program.second_launch({"--capture=fullscreen"}), 0);
    program.send_signal(SIGTERM);
    ASSERT_EQ(program.wait_exit(20000), 0) << program.log();
    // A page too slow for the quit's answer limit (a busy machine) leaves the capture in the
    // intake, and the next start takes it in with its name.
    if (program.log_count("[quit] the main page did not answer") == 0) {
        EXPECT_EQ(library_entries(program), 2u) << program.log();
    } else {
        EXPECT_EQ(library_entries(program) + kept_in_intake(program), 2u) << program.log();
    }
    program.start();
    EXPECT_TRUE(wait_until([&] { return library_entries(program) >= 2; })) << program.log();
    EXPECT_EQ(library_entries(program), 2u) << program.log();
    EXPECT_EQ(unnamed_entries(program), 0u);
    program.stop();
}

}  // namespace
}  // namespace tarn::testing

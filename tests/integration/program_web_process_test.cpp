// The pages' web process killed under the real program, as an out-of-memory kill or an engine
// crash would: the pages come back, what the user captures meanwhile is kept, and quitting is not
// held by the page that died.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "base/json.h"
#include "program_fixture.h"
#include "program_probes.h"
#include "status_notifier_host.h"
#include "x11_background.h"

namespace tarn::testing {
namespace {

constexpr const char* kTitle = "Tarn Screenshot";
constexpr const char* kLost = "[webview] the pages' web process crashed";
constexpr const char* kCopied = "\u2713 [clipboard] copy successful";

// A file of /proc, or nothing once its process has gone: a read then fails with ESRCH, which the
// stream reports by throwing.
std::string proc_file(const fs::path& path) {
    try {
        std::ifstream file(path);
        return std::string((std::istreambuf_iterator<char>(file)),
                           std::istreambuf_iterator<char>());
    } catch (const std::exception&) {
        return {};
    }
}

// The WebKitWebProcess processes below `program`, found through /proc. The kernel keeps the first
// 15 characters of a process's name.
std::vector<pid_t> web_processes_of(pid_t program) {
    std::map<pid_t, pid_t> parent_of;
    std::map<pid_t, std::string> name_of;
    for (const auto& entry : fs::directory_iterator("/proc")) {
        const std::string id = entry.path().filename();
        if (id.empty() || id.find_first_not_of("0123456789") != std::string::npos) continue;
        const std::string stat = proc_file(entry.path() / "stat");
        // "pid (name) state ppid ...": the name may hold spaces and parentheses itself.
        const size_t open = stat.find('('), close = stat.rfind(')');
        if (open == std::string::npos || close == std::string::npos || close < open) continue;
        char state = 0;
        int parent = 0;
        if (std::sscanf(stat.c_str() + close + 1, " %c %d", &state, &parent) != 2) continue;
        if (state == 'Z') continue;  // killed already, waiting to be reaped
        const pid_t pid = std::stoi(id);
        parent_of[pid] = parent;
        name_of[pid] = stat.substr(open + 1, close - open - 1);
    }
    std::vector<pid_t> found;
    for (const auto& [pid, name] : name_of) {
        if (name != "WebKitWebProces") continue;
        for (pid_t up = parent_of[pid]; up > 1; up = parent_of.count(up) ? parent_of[up] : 0) {
            if (up == program) {
                found.push_back(pid);
                break;
            }
        }
    }
    return found;
}

// The errors map of the last run in the counters file, or null.
base::Json last_run(const Program& program) {
    std::ifstream file(program.diagnostics_counters());
    const std::string text((std::istreambuf_iterator<char>(file)),
                           std::istreambuf_iterator<char>());
    auto counters = base::parse_json(text);
    if (!counters || !(*counters)["runs"].is_array() || (*counters)["runs"].empty()) return nullptr;
    return (*counters)["runs"].back();
}

// Whether the web process has loaded the program's web-process extensions, which it does once
// it is connected to the program.
bool extensions_loaded(pid_t process) {
    const std::string text = proc_file("/proc/" + std::to_string(process) + "/maps");
    return text.find("/web-extensions/libtarn-") != std::string::npos;
}

// How many viewable windows of the display carry `title` as their name.
size_t mapped_windows_titled(Display* display, const std::string& title) {
    const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
    const Atom name = XInternAtom(display, "_NET_WM_NAME", False);
    size_t count = 0;
    std::vector<Window> pending{DefaultRootWindow(display)};
    while (!pending.empty()) {
        const Window window = pending.back();
        pending.pop_back();
        Atom type;
        int format;
        unsigned long length, after;
        unsigned char* data = nullptr;
        if (XGetWindowProperty(display, window, name, 0, 1024, False, utf8, &type, &format, &length,
                               &after, &data) == Success &&
            data) {
            XWindowAttributes attributes;
            if (std::string(reinterpret_cast<char*>(data), length) == title &&
                XGetWindowAttributes(display, window, &attributes) &&
                attributes.map_state == IsViewable) {
                ++count;
            }
            XFree(data);
        }
        Window root, parent, *children = nullptr;
        unsigned n = 0;
        if (XQueryTree(display, window, &root, &parent, &children, &n)) {
            pending.insert(pending.end(), children, children + n);
            if (children) XFree(children);
        }
    }
    return count;
}

// Kills the program's one web process; false when there is not exactly one.
bool kill_web_process(pid_t program, std::vector<pid_t>& killed) {
    killed = web_processes_of(program);
    if (killed.size() != 1) return false;
    return kill(killed[0], SIGKILL) == 0;
}

// Kills the program's web process `times` times, each as soon as its renewal has loaded the
// program's extensions: well within a second of its start on an idle machine, and never before
// the engine has finished launching it (a process that dies in the engine's launch handshake
// ends the whole program inside the engine, whatever the program does).
void kill_each_renewal(Program& program, pid_t pid, size_t times) {
    std::vector<pid_t> gone;
    for (size_t loss = 1; loss <= times; ++loss) {
        SCOPED_TRACE(loss);
        pid_t fresh = 0;
        ASSERT_TRUE(wait_until([&] {
            const auto now = web_processes_of(pid);
            if (now.size() != 1 || std::find(gone.begin(), gone.end(), now[0]) != gone.end())
                return false;
            fresh = now[0];
            return extensions_loaded(fresh);
        })) << program.log();
        std::vector<pid_t> killed;
        ASSERT_TRUE(kill_web_process(pid, killed));
        gone.push_back(killed[0]);
        ASSERT_TRUE(wait_until([&] { return program.log_count(kLost) == loss; })) << program.log();
    }
}

TEST(ProgramWebProcess, ACaptureAfterTheWebProcessDiedReachesLibraryAndClipboard) {
    Program program;
    Desktop desktop;
    Display* display = desktop.display();
    ASSERT_TRUE(display);
    const unsigned width = static_cast<unsigned>(DisplayWidth(display, DefaultScreen(display)));
    const unsigned height = static_cast<unsigned>(DisplayHeight(display, DefaultScreen(display)));
    program.write_settings(R"({"launchAtStartup": false, "autoSave": false})");
    const pid_t pid = program.start();
    ASSERT_TRUE(program.hotkeys_active()) << program.log();
    // A first capture in the library shows that the page listens and has read its library.
    ASSERT_EQ(program.second_launch({"--capture=fullscreen"}), 0);
    ASSERT_TRUE(wait_until([&] { return library_entries(program) >= 1; })) << program.log();

    // The desktop the later capture must show, unlike the first one's.
    const auto desktop_pixel = [](unsigned x, unsigned y) -> Rgb {
        return {static_cast<uint8_t>(y * 3), static_cast<uint8_t>(x + y), static_cast<uint8_t>(x)};
    };
    ASSERT_TRUE(
        set_background_pixels(display, DefaultRootWindow(display), width, height, desktop_pixel));
    std::vector<pid_t> killed;
    ASSERT_TRUE(kill_web_process(pid, killed)) << killed.size() << " web processes";
    // Asked for while the pages are gone or still loading again.
    ASSERT_TRUE(wait_until([&] { return program.log_count(kLost) == 1; })) << program.log();
    ASSERT_EQ(program.second_launch({"--capture=fullscreen"}), 0);

    ASSERT_TRUE(wait_until([&] { return library_entries(program) >= 2; })) << program.log();
    EXPECT_EQ(library_entries(program), 2u) << program.log();
    // Taken in from the intake by the reloaded page with its own name, never as "Recovered".
    EXPECT_EQ(unnamed_entries(program), 0u) << program.log();
    EXPECT_EQ(first_entry_mismatch(program, desktop_pixel, width, height), "");
    EXPECT_TRUE(wait_until([&] { return program.log_count(kCopied) >= 2; })) << program.log();
    EXPECT_TRUE(clipboard_holds_png());
    // The pages live in a new process, and the main window shows its page again.
    const auto now = web_processes_of(pid);
    ASSERT_EQ(now.size(), 1u);
    EXPECT_NE(now[0], killed[0]);
    Window window = 0;
    ASSERT_TRUE(wait_until([&] { return (window = desktop.find_mapped(kTitle)) != 0; }));
    EXPECT_TRUE(wait_until([&] { return desktop.colour_count(window) > 20; }))
        << "colours seen: " << desktop.colour_count(window);

    // The reloaded page answers the quit; the dead one is not waited for.
    program.send_signal(SIGTERM);
    ASSERT_EQ(program.wait_exit(20000), 0) << program.log();
    EXPECT_EQ(program.log_count("[quit] the main page did not answer"), 0u) << program.log();
    EXPECT_EQ(library_entries(program), 2u);
    const base::Json run = last_run(program);
    EXPECT_EQ(run["cleanExit"], true) << run.dump();
    EXPECT_EQ(run["errors"]["web_process_terminated"], 1) << run.dump();
}

// Every web process of the program killed 50 ms after it appears, for a while, with hotkey
// captures pressed meanwhile: the web engine may abort the program as a process dies in its launch
// handshake, and the launcher then starts it again. After the storm the program (or its restart)
// takes hotkey captures again, and every capture that reached the clipboard is in the library.
// TARN_STORM_SECONDS makes the longer runs.
TEST(ProgramWebProcess, AStormOfWebProcessKillsEndsWithTheProgramTakingCapturesAgain) {
    const char* seconds_text = std::getenv("TARN_STORM_SECONDS");
    const auto storm = std::chrono::seconds(seconds_text ? std::atoi(seconds_text) : 20);
    Program program;
    Desktop desktop;
    program.write_settings(R"({"launchAtStartup": false, "autoSave": false})");
    const pid_t pid = program.start();
    ASSERT_TRUE(program.hotkeys_active()) << program.log();
    ASSERT_TRUE(program.page_listening()) << program.log();

    using Clock = std::chrono::steady_clock;
    std::map<pid_t, Clock::time_point> seen;
    std::set<pid_t> killed;
    const auto storm_end = Clock::now() + storm;
    auto next_press = Clock::now();
    while (Clock::now() < storm_end) {
        const auto now = Clock::now();
        for (const pid_t web : web_processes_of(pid)) {
            const auto [at, fresh] = seen.emplace(web, now);
            if (!killed.contains(web) && now - at->second >= std::chrono::milliseconds(50)) {
                kill(web, SIGKILL);
                killed.insert(web);
            }
        }
        if (now >= next_press) {
            desktop.press_combination({XK_Control_L, XK_Shift_L, XK_f});
            next_press = now + std::chrono::milliseconds(1500);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    const auto ended = Clock::now();
    ASSERT_TRUE(program.running()) << program.log();
    const size_t restarts = program.log_count("[launcher] the program ended by signal");

    // Pressed until one reaches the clipboard: a restarted program takes keys once it has
    // grabbed them again.
    const size_t copied_in_storm = program.log_count(kCopied);
    ASSERT_TRUE(wait_until(
        [&] {
            desktop.press_combination({XK_Control_L, XK_Shift_L, XK_f});
            return wait_until([&] { return program.log_count(kCopied) > copied_in_storm; }, 1500);
        },
        120000, 0))
        << program.log();
    const double back_after = std::chrono::duration<double>(Clock::now() - ended).count();
    const size_t copied = program.log_count(kCopied);
    // A capture may also be kept before the engine's abort took its clipboard offer with it.
    EXPECT_TRUE(wait_until([&] { return library_entries(program) >= copied; })) << program.log();
    EXPECT_EQ(unnamed_entries(program), 0u) << program.log();
    std::printf(
        "[figure] storm of %lld s: %zu web processes killed, %zu restarts of the program, %zu "
        "captures on the clipboard; a capture taken again %.1f s after the storm\n",
        static_cast<long long>(storm.count()), killed.size(), restarts, copied, back_after);

    program.send_signal(SIGTERM);
    EXPECT_EQ(program.wait_exit(60000), std::optional<int>(0)) << program.log();
}

TEST(ProgramWebProcess, ASelectionWhoseWebProcessDiedEndsAndTheNextOneWorks) {
    constexpr const char* kOverlay = "Region Selection";
    Program program;
    Desktop desktop;
    ASSERT_TRUE(desktop.display());
    // Started in the tray: the main window shows only when something brings it back.
    program.write_settings(
        R"({"launchAtStartup": false, "minimizeToTray": true, "autoSave": false,)"
        R"( "windowsElementDetectionEnabled": false})");
    const pid_t pid = program.start({"--startup"});
    ASSERT_TRUE(program.hotkeys_active()) << program.log();

    desktop.press_combination({XK_Control_L, XK_Shift_L, XK_a});
    ASSERT_TRUE(wait_until([&] {
        return program.log_count("[selector/session 1] every overlay is ready") > 0;
    })) << program.log();
    ASSERT_NE(desktop.find_mapped(kOverlay), 0u);
    ASSERT_EQ(desktop.find_mapped(kTitle), 0u);

    // The overlay's page dies with the main page's: the selection ends and the main window
    // comes back, rather than a screen covered by a dead page.
    std::vector<pid_t> killed;
    ASSERT_TRUE(kill_web_process(pid, killed)) << killed.size() << " web processes";
    ASSERT_TRUE(wait_until([&] { return program.log_count(kLost) == 1; })) << program.log();
    EXPECT_TRUE(wait_until([&] { return desktop.find_mapped(kOverlay) == 0; })) << program.log();
    EXPECT_TRUE(wait_until([&] { return desktop.find_mapped(kTitle) != 0; })) << program.log();

    // The overlay's page is back for the next selection, which Escape ends as ever.
    const size_t ready_before = program.log_count("every overlay is ready");
    desktop.press_combination({XK_Control_L, XK_Shift_L, XK_a});
    ASSERT_TRUE(wait_until([&] {
        return program.log_count("every overlay is ready") > ready_before;
    })) << program.log();
    ASSERT_NE(desktop.find_mapped(kOverlay), 0u);
    desktop.press_combination({XK_Escape});
    EXPECT_TRUE(wait_until([&] { return desktop.find_mapped(kOverlay) == 0; })) << program.log();

    program.send_signal(SIGTERM);
    ASSERT_EQ(program.wait_exit(20000), 0) << program.log();
    EXPECT_EQ(program.log_count("[quit] the main page did not answer"), 0u) << program.log();
    EXPECT_EQ(last_run(program)["errors"]["web_process_terminated"], 1);
}

// A web process that keeps dying right after each renewal: the program paces its attempts,
// stops after a few in a row and says so once, and goes on capturing to the clipboard.
TEST(ProgramWebProcess, AWebProcessThatKeepsDyingIsGivenUpOnceAndCapturesGoOn) {
    constexpr const char* kBox = "Window stopped working";
    Program program;
    Desktop desktop;
    ASSERT_TRUE(desktop.display());
    program.write_settings(R"({"launchAtStartup": false, "autoSave": false})");
    const pid_t pid = program.start();
    ASSERT_TRUE(program.hotkeys_active()) << program.log();
    Window window = 0;
    ASSERT_TRUE(wait_until([&] { return (window = desktop.find_mapped(kTitle)) != 0; }));

    ASSERT_NO_FATAL_FAILURE(kill_each_renewal(program, pid, 5));

    Window box = 0;
    ASSERT_TRUE(wait_until([&] { return (box = desktop.find_mapped(kBox)) != 0; }))
        << program.log();
    EXPECT_EQ(program.log_count("[webview] the pages' web process ended 5 times in a row; the "
                                "pages stay closed"),
              1u)
        << program.log();
    ASSERT_TRUE(program.running());
    // No renewal comes any more.
    EXPECT_FALSE(wait_until([&] { return !web_processes_of(pid).empty(); }, 3000));

    // A hotkey's capture still reaches the clipboard, and no second box comes with it.
    const size_t copied = program.log_count(kCopied);
    desktop.press_combination({XK_Control_L, XK_Shift_L, XK_f});
    EXPECT_TRUE(wait_until([&] { return program.log_count(kCopied) > copied; })) << program.log();
    EXPECT_TRUE(clipboard_holds_png());
    EXPECT_EQ(mapped_windows_titled(desktop.display(), kBox), 1u);
    EXPECT_TRUE(program.running());

    program.send_signal(SIGTERM);
    ASSERT_EQ(program.wait_exit(20000), 0) << program.log();
    EXPECT_EQ(last_run(program)["errors"]["web_process_terminated"], 5);
}

// With the pages given up, the tray's quick capture and a second launch's full-screen capture
// still reach the clipboard and the library's intake, and the library takes them in at the next
// start; a capture that needs a page says why in a box rather than opening an overlay.
TEST(ProgramWebProcess, WithThePagesGivenUpTrayAndSecondLaunchCapturesGoOnAndTheRestSayWhy) {
    constexpr const char* kBox = "Window stopped working";
    StatusNotifierHost panel;
    ASSERT_TRUE(panel.error().empty()) << panel.error();
    Program program;
    Desktop desktop;
    Display* display = desktop.display();
    ASSERT_TRUE(display);
    const unsigned width = static_cast<unsigned>(DisplayWidth(display, DefaultScreen(display)));
    const unsigned height = static_cast<unsigned>(DisplayHeight(display, DefaultScreen(display)));
    program.write_settings(R"({"launchAtStartup": false, "autoSave": false})");
    const pid_t pid = program.start();
    const auto item = panel.wait_for_item(program.program_proper(), 60000);
    ASSERT_TRUE(item) << "the program's tray icon never registered\n" << program.log();
    ASSERT_TRUE(program.hotkeys_active()) << program.log();
    ASSERT_TRUE(wait_until([&] { return desktop.find_mapped(kTitle) != 0; }));

    ASSERT_NO_FATAL_FAILURE(kill_each_renewal(program, pid, 5));
    Window box = 0;
    ASSERT_TRUE(wait_until([&] { return (box = desktop.find_mapped(kBox)) != 0; }))
        << program.log();
    // Closed as a user would, so the captures show the desktop alone.
    desktop.request_close(box);
    ASSERT_TRUE(wait_until([&] { return desktop.find_mapped(kBox) == 0; })) << program.log();

    const struct {
        const char* how;
        std::function<void()> ask;
        uint8_t shade;
    } captures[] = {
        {"a second launch's full-screen capture",
         [&] { EXPECT_EQ(program.second_launch({"--capture=fullscreen"}), 0); }, 40},
        {"the tray's quick capture",
         [&] {
             std::string failure;
             EXPECT_TRUE(panel.click(*item, "Quick Capture", &failure)) << failure;
         },
         90},
    };
    for (const auto& capture : captures) {
        SCOPED_TRACE(capture.how);
        // A desktop of its own for each, so each clipboard picture is told from the one before.
        const uint8_t shade = capture.shade;
        const auto desktop_pixel = [shade](unsigned x, unsigned y) -> Rgb {
            return {static_cast<uint8_t>(x + shade), static_cast<uint8_t>(y * 2),
                    static_cast<uint8_t>(x ^ y ^ shade)};
        };
        ASSERT_TRUE(set_background_pixels(display, DefaultRootWindow(display), width, height,
                                          desktop_pixel));
        const size_t kept = kept_in_intake(program);
        const size_t copied = program.log_count(kCopied);
        capture.ask();
        ASSERT_TRUE(wait_until([&] {
            return kept_in_intake(program) > kept && program.log_count(kCopied) > copied;
        })) << program.log();
        EXPECT_EQ(kept_in_intake(program), kept + 1);
        EXPECT_EQ(clipboard_picture_mismatch(desktop_pixel, width, height), "");
    }

    const struct {
        const char* how;
        std::function<void()> ask;
        const char* title;
    } refused[] = {
        {"a second launch's region capture",
         [&] { EXPECT_EQ(program.second_launch({"--capture=region"}), 0); }, "Region capture"},
        {"a second launch's window capture",
         [&] { EXPECT_EQ(program.second_launch({"--capture=window"}), 0); }, "Window capture"},
        {"the region hotkey",
         [&] {
             desktop.press_combination({XK_Control_L, XK_Shift_L, XK_a});
         },
         "Region capture"},
        {"the tray's new screenshot",
         [&] {
             std::string failure;
             EXPECT_TRUE(panel.click(*item, "New Screenshot (Open)", &failure)) << failure;
         },
         "New screenshot"},
    };
    for (const auto& request : refused) {
        SCOPED_TRACE(request.how);
        request.ask();
        Window said = 0;
        ASSERT_TRUE(wait_until([&] { return (said = desktop.find_mapped(request.title)) != 0; }))
            << program.log();
        EXPECT_EQ(mapped_windows_titled(display, request.title), 1u);
        desktop.request_close(said);
        ASSERT_TRUE(wait_until([&] { return desktop.find_mapped(request.title) == 0; }));
    }
    // No overlay was opened over pages that stay closed, and the first box never came again.
    EXPECT_EQ(program.log_count("[selector/session"), 0u) << program.log();
    EXPECT_EQ(desktop.find_mapped("Region Selection"), 0u);
    EXPECT_EQ(program.log_count("[webview] the pages' web process ended 5 times"), 1u);
    EXPECT_EQ(mapped_windows_titled(display, kBox), 0u);
    EXPECT_EQ(kept_in_intake(program), 2u);
    ASSERT_TRUE(program.running());

    program.send_signal(SIGTERM);
    ASSERT_EQ(program.wait_exit(20000), 0) << program.log();
    // With working pages again, the library takes in what waited in the intake.
    program.start();
    EXPECT_TRUE(wait_until([&] { return library_entries(program) == 2; })) << program.log();
    EXPECT_TRUE(wait_until([&] { return kept_in_intake(program) == 0; })) << program.log();
    program.send_signal(SIGTERM);
    EXPECT_EQ(program.wait_exit(20000), 0) << program.log();
}

}  // namespace
}  // namespace tarn::testing

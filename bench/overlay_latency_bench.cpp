// Hotkey → every overlay mapped and showing its dimmed frozen picture, on one and on two
// 1920 × 1080 monitors, quiet and with every core busy, for the first selection after start and
// for the opt-in native selector, for this program and, measured the same way in the same run, a
// peer's region overlay (`flameshot gui`). Run under scripts/with-display (for the session bus);
// the bench makes its own two-monitor display.
//
// Figures per round, from the trigger (the hotkey pressed through XTest, or the peer's command
// started):
//   mapped   every monitor covered by a newly mapped window
//   shown    the screen inside each covering window shows the frozen desktop in its colour order
//            (without a compositor, a window not yet painted still shows the old pixels, which
//            here are the frozen picture, so this can precede the overlay's own paint)
//   painted  the overlay's own drawing is on screen: the desktop in its colour order, dimmed
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "program_probes.h"
// Last: Xlib defines macros (Status, None) that clash with names of ours.
#include "two_monitor_display.h"

namespace {

using namespace tarn::testing;
using Clock = std::chrono::steady_clock;

struct Round {
    double mapped = -1, shown = -1, painted = -1;
};

bool covered(Display* display, int left) {
    return window_covers(display, left, 0, 1920, 1080);
}

// 0: not the desktop's order; 1: the desktop as it is; 2: the desktop dimmed.
int showing(Display* display, int left) {
    XImage* row =
        XGetImage(display, DefaultRootWindow(display), left, 900, 1920, 1, AllPlanes, ZPixmap);
    if (!row) return 0;
    int exact = 0, samples = 0;
    long previous_red = -1, first_red = -1;
    bool ordered = true;
    for (int x = 40; x < 1920; x += 40, ++samples) {
        const unsigned long p = XGetPixel(row, x, 0) & 0xFFFFFF;
        const auto want = TwoMonitorDisplay::pattern(left + x, 900);
        const long red = long((p >> 16) & 0xFF);
        // The pattern's red grows along the row; a dim may round neighbours to one value.
        if (red < previous_red) ordered = false;
        if (first_red < 0) first_red = red;
        previous_red = red;
        if (red == want[0] && long((p >> 8) & 0xFF) == want[1] && long(p & 0xFF) == want[2])
            ++exact;
    }
    XDestroyImage(row);
    if (!ordered || previous_red <= first_red) return 0;
    return exact == samples ? 1 : (exact == 0 ? 2 : 0);
}

double since(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// The monitors' left edges: both, or the left one alone.
std::vector<int> lefts(int monitors) {
    return monitors == 2 ? std::vector<int>{0, 1920} : std::vector<int>{0};
}

Round measure(Display* display, const std::function<void()>& trigger, int monitors = 2) {
    Round round;
    const auto start = Clock::now();
    trigger();
    while (since(start) < 10000 && round.painted < 0) {
        bool all_covered = true, all_shown = true, all_dimmed = true;
        for (int left : lefts(monitors)) {
            all_covered = all_covered && covered(display, left);
            if (round.mapped < 0) continue;
            const int state = showing(display, left);
            all_shown = all_shown && state != 0;
            all_dimmed = all_dimmed && state == 2;
        }
        if (round.mapped < 0) {
            if (all_covered) round.mapped = since(start);
            continue;
        }
        if (round.shown < 0 && all_shown) round.shown = since(start);
        if (all_dimmed) round.painted = since(start);
    }
    return round;
}

void close_and_settle(Display* display, Desktop& desktop) {
    wait_until(
        [&] {
            desktop.press_combination({XK_Escape});
            return wait_until([&] { return !covered(display, 0) && !covered(display, 1920); },
                              1500);
        },
        20000);
    std::this_thread::sleep_for(std::chrono::milliseconds(700));
}

// The cancel brings the main window back; to the tray with it, as at the start.
void main_window_to_tray(Desktop& desktop) {
    Window main_window = 0;
    if (wait_until([&] { return (main_window = desktop.find_mapped("Tarn Screenshot")) != 0; },
                   5000)) {
        desktop.request_close(main_window);
        wait_until([&] { return desktop.find_mapped("Tarn Screenshot") == 0; }, 5000);
    }
}

// Every core kept busy while it lives, as a machine that compiles or renders meanwhile.
class Load {
  public:
    Load() {
        const long cores = std::max(1L, sysconf(_SC_NPROCESSORS_ONLN));
        for (long i = 0; i < cores; ++i) {
            const pid_t child = fork();
            if (child == 0) {
                volatile unsigned long spin = 0;
                for (;;) spin = spin + 1;
            }
            if (child > 0) children_.push_back(child);
        }
    }
    ~Load() {
        for (pid_t child : children_) kill(child, SIGKILL);
        for (pid_t child : children_) waitpid(child, nullptr, 0);
    }
    Load(const Load&) = delete;
    Load& operator=(const Load&) = delete;

  private:
    std::vector<pid_t> children_;
};

std::optional<double> median_of(std::vector<Round> rounds, double Round::*field) {
    std::vector<double> values;
    for (const Round& r : rounds)
        if (r.*field >= 0) values.push_back(r.*field);
    if (values.empty()) return std::nullopt;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

void row(const char* figure, std::optional<double> ours, std::optional<double> peer,
         const char* aim) {
    const auto text = [](std::optional<double> v) {
        if (!v) return std::string("-");
        char buffer[32];
        std::snprintf(buffer, sizeof buffer, "%.0f ms", *v);
        return std::string(buffer);
    };
    std::string ratio = "-";
    if (ours && peer && *peer > 0) {
        char buffer[32];
        std::snprintf(buffer, sizeof buffer, "%.2fx", *ours / *peer);
        ratio = buffer;
    }
    std::printf("  %-44s %10s %10s %8s   %s\n", figure, text(ours).c_str(), text(peer).c_str(),
                ratio.c_str(), aim);
    std::fflush(stdout);
}

void set_monitors(int count) {
    if (count == 2) {
        run_command("xrandr --setmonitor right 1920/508x1080/286+1920+0 none >/dev/null 2>&1");
    } else {
        run_command("xrandr --delmonitor right >/dev/null 2>&1");
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
}

}  // namespace

int main(int argc, char** argv) {
    // Windows come and go while they are looked at; a window gone meanwhile is no failure.
    XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    TwoMonitorDisplay screen;
    if (!screen.ok()) {
        std::fprintf(stderr, "no two-monitor display\n");
        return 1;
    }
    Display* display = screen.display();
    Desktop desktop;
    const bool peer = std::system("command -v flameshot >/dev/null 2>&1") == 0;
    std::printf(
        "\n  region hotkey -> the dimmed frozen picture on every monitor, 1920x1080 "
        "monitors, medians of %d rounds (load %s)\n",
        rounds, run_command("cut -d' ' -f1-3 /proc/loadavg").c_str());

    struct Set {
        std::vector<Round> quiet1, busy1, quiet2, first, native1, native2;
    } ours, theirs;

    const auto start_program = [&](Program& program, bool native) {
        program.write_settings(R"({"launchAtStartup": false, "minimizeToTray": true})");
        if (native) program.set_env("TARN_WINDOWS_NATIVE_SELECTOR", "1");
        program.start({"--startup"});
        return wait_until([&] { return program.log_count("Active global shortcuts: ") > 0; },
                          30000);
    };
    const auto hotkey = [&] { desktop.press_combination({XK_Control_L, XK_Shift_L, XK_a}); };
    const auto rounds_of = [&](std::vector<Round>& into, int monitors, bool busy, bool program) {
        for (int i = 0; i < rounds; ++i) {
            std::optional<Load> load;
            if (busy) load.emplace();
            into.push_back(measure(display, hotkey, monitors));
            load.reset();
            close_and_settle(display, desktop);
            if (program) main_window_to_tray(desktop);
        }
    };

    for (bool native : {false, true}) {
        Program program;
        if (!start_program(program, native)) {
            std::fprintf(stderr, "the program did not start\n%s", program.log().c_str());
            return 1;
        }
        // Settled as a program that has run a while, its pages up.
        std::this_thread::sleep_for(std::chrono::seconds(4));
        set_monitors(2);
        rounds_of(native ? ours.native2 : ours.quiet2, 2, false, true);
        set_monitors(1);
        rounds_of(native ? ours.native1 : ours.quiet1, 1, false, true);
        if (!native) rounds_of(ours.busy1, 1, true, true);
        if (getenv("TARN_BENCH_LOG")) std::fprintf(stderr, "%s", program.log().c_str());
    }
    // The first selection of a program just started, pressed as soon as its hotkeys are there.
    for (int i = 0; i < rounds; ++i) {
        Program program;
        if (!start_program(program, false)) break;
        ours.first.push_back(measure(display, hotkey, 1));
        close_and_settle(display, desktop);
    }

    if (peer) {
        // The peer's daemon runs first, as it would behind a hotkey.
        const auto start_peer = [&](std::string& env) {
            const std::string home = run_command("mktemp -d /tmp/tarn-peer-XXXXXX");
            env = "HOME=" + home.substr(0, home.size() - 1) + " ";
            return run_command(env + "flameshot >/dev/null 2>&1 & echo $!");
        };
        const auto peer_rounds = [&](std::vector<Round>& into, int monitors, bool busy,
                                     const std::string& env) {
            for (int i = 0; i < rounds; ++i) {
                std::optional<Load> load;
                if (busy) load.emplace();
                into.push_back(measure(
                    display, [&] { run_command(env + "flameshot gui >/dev/null 2>&1 &"); },
                    monitors));
                load.reset();
                close_and_settle(display, desktop);
            }
        };
        std::string env;
        const std::string daemon = start_peer(env);
        std::this_thread::sleep_for(std::chrono::seconds(3));
        set_monitors(2);
        peer_rounds(theirs.quiet2, 2, false, env);
        set_monitors(1);
        peer_rounds(theirs.quiet1, 1, false, env);
        peer_rounds(theirs.busy1, 1, true, env);
        run_command("kill " + daemon);
        for (int i = 0; i < rounds; ++i) {
            std::string first_env;
            const std::string first_daemon = start_peer(first_env);
            theirs.first.push_back(measure(
                display, [&] { run_command(first_env + "flameshot gui >/dev/null 2>&1 &"); }, 1));
            close_and_settle(display, desktop);
            run_command("kill " + first_daemon);
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
        }
    }

    const auto p = &Round::painted;
    row("region overlay, 1 monitor, quiet", median_of(ours.quiet1, p), median_of(theirs.quiet1, p),
        "<= 250 ms, <= 0.50x");
    row("region overlay, 1 monitor, every core busy", median_of(ours.busy1, p),
        median_of(theirs.busy1, p), "<= 0.50x");
    row("region overlay, 2 monitors", median_of(ours.quiet2, p), median_of(theirs.quiet2, p),
        "<= 300 ms");
    row("first region after start, 1 monitor", median_of(ours.first, p), median_of(theirs.first, p),
        "as any later one");
    row("native selector (opt-in), 1 monitor", median_of(ours.native1, p),
        median_of(ours.quiet1, p), "the mark (peer column: the overlay)");
    row("native selector (opt-in), 2 monitors", median_of(ours.native2, p),
        median_of(ours.quiet2, p), "the mark (peer column: the overlay)");
    row("  overlay window mapped, 1 monitor", median_of(ours.quiet1, &Round::mapped),
        median_of(theirs.quiet1, &Round::mapped), "");
    row("  overlay windows mapped, 2 monitors", median_of(ours.quiet2, &Round::mapped),
        median_of(theirs.quiet2, &Round::mapped), "");
    return 0;
}

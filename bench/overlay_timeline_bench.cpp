// A pixel timeline of the real screen through a region selection, sampled from outside the
// program: after the region hotkey, and after a drag's release opens the quick editor, the root
// window is read many times a second until well after the page has taken over from the window's
// own picture. Every frame should show the frozen desktop, dimmed, or (inside the selection) as it
// is; any other frame is counted, with how long such frames lasted and their colour. Quiet, and
// with the machine held at three times its cores in load. Run under scripts/with-display (for the
// session bus); the bench makes its own display, one 1920 × 1080 monitor of it used.
//
// Figures, medians over the sessions unless said:
//   hotkey -> dimmed frozen picture   the whole sampled screen dimmed
//   foreign frames                    frames that are neither form, in all sessions
//   longest foreign run               the longest time such frames stayed, in any session
//   sessions with a foreign frame     after the hotkey, and after the release
//   drag's release -> selection drawn the page shows the selection as it is, the rest dimmed
// Arguments: sessions (5), seconds watched after each step's sign (3 quiet, 5 busy).
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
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

constexpr int kWidth = 1920;
// Rows clear of the hint bar and the cancel button at the top, and of the editor's toolbar below
// the selection.
constexpr std::array<int, 4> kRows = {150, 450, 650, 1000};
constexpr int kStep = 4;
// The selection the drag makes, and how far from its edges the frame, its handles and its size
// label may draw.
constexpr int kLeft = 400, kTop = 300, kRight = 1200, kBottom = 800, kEdge = 14;
// The dim the overlay lays over its picture: this colour at this opacity. Two drawings of it may
// round apart by a step or two.
constexpr std::array<double, 3> kDim = {7, 9, 14};
constexpr double kDimAlpha = 0.52;
constexpr int kSlack = 3;

double since(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

bool near(unsigned long pixel, const std::array<double, 3>& want, int slack) {
    const int got[3] = {int((pixel >> 16) & 0xFF), int((pixel >> 8) & 0xFF), int(pixel & 0xFF)};
    for (int c = 0; c < 3; ++c)
        if (std::abs(got[c] - int(want[c] + 0.5)) > slack) return false;
    return true;
}

enum class Form { frozen, dimmed, foreign };

Form form_of(unsigned long pixel, int x, int y) {
    const auto p = TwoMonitorDisplay::pattern(x, y);
    const std::array<double, 3> frozen = {double(p[0]), double(p[1]), double(p[2])};
    std::array<double, 3> dimmed{};
    for (int c = 0; c < 3; ++c) dimmed[c] = frozen[c] * (1 - kDimAlpha) + kDim[c] * kDimAlpha;
    if (near(pixel, dimmed, kSlack)) return Form::dimmed;
    if (near(pixel, frozen, 0)) return Form::frozen;
    return Form::foreign;
}

struct Frame {
    double at = 0;
    int dimmed = 0, frozen = 0, foreign = 0;
    unsigned long a_foreign_pixel = 0;
    // Tells one drawing from another of the same form: the window's dim and the page's round apart.
    unsigned long long digest = 0;
};

bool in_selection(int x, int y) {
    return x > kLeft && x < kRight && y > kTop && y < kBottom;
}
bool by_selection_edge(int x, int y) {
    const bool by_x = std::abs(x - kLeft) <= kEdge || std::abs(x - kRight) <= kEdge;
    const bool by_y = std::abs(y - kTop) <= kEdge || std::abs(y - kBottom) <= kEdge;
    return (by_x && y >= kTop - kEdge && y <= kBottom + kEdge) ||
           (by_y && x >= kLeft - kEdge && x <= kRight + kEdge);
}

// One look at the sampled rows, each pixel the frozen desktop or its dimmed form (before the window
// maps, the desktop itself). With `selected`, the dimmed form outside the selection only: the
// drag's last moves may still be on their way into the selection.
Frame sample(Display* display, Clock::time_point start, bool selected) {
    Frame frame;
    frame.at = since(start);
    for (int y : kRows) {
        XImage* row =
            XGetImage(display, DefaultRootWindow(display), 0, y, kWidth, 1, AllPlanes, ZPixmap);
        if (!row) continue;
        for (int x = 2; x < kWidth; x += kStep) {
            if (selected && by_selection_edge(x, y)) continue;
            const unsigned long pixel = XGetPixel(row, x, 0) & 0xFFFFFF;
            frame.digest = frame.digest * 1099511628211ULL + pixel;
            Form form = form_of(pixel, x, y);
            // Outside the selection the frozen form is the desktop itself, never the overlay's.
            if (selected && form == Form::frozen && !in_selection(x, y)) form = Form::foreign;
            if (form == Form::dimmed) ++frame.dimmed;
            if (form == Form::frozen) ++frame.frozen;
            if (form == Form::foreign) {
                if (frame.foreign++ == 0) frame.a_foreign_pixel = pixel;
            }
        }
        XDestroyImage(row);
    }
    return frame;
}

struct Watch {
    std::optional<double> all_dimmed;  // the first frame dimmed throughout
    std::optional<double>
        selection_drawn;  // the first with the selection undimmed, the rest dimmed
    int frames = 0, foreign_frames = 0;
    double longest_foreign = 0;
    double first_foreign = -1;
    unsigned long foreign_colour = 0;
};

// Frames with a few foreign samples are the pointer's neighbourhood or text edges; a frame counts
// as foreign when more than this share of its samples is neither form.
constexpr double kForeignShare = 0.01;

// Samples inside the selection on the rows that cross it, less its edges.
constexpr int kFrozenInSelection = 2 * (kRight - kLeft - 2 * kEdge) / kStep - 4;

// Watches until `seconds` after the step's sign (the whole screen dimmed after the hotkey; the
// selection drawn by the page, its picture undimmed, after the release), or a guard's time without.
Watch watch(Display* display, Clock::time_point start, double seconds, bool selected) {
    constexpr double kGuard = 120000;
    Watch w;
    double run_start = -1;
    // TARN_BENCH_TIMELINE=1 prints each new drawing as it reaches the screen.
    const bool timeline = getenv("TARN_BENCH_TIMELINE") != nullptr;
    unsigned long long last_digest = 0;
    const auto until = [&] {
        const std::optional<double>& sign = selected ? w.selection_drawn : w.all_dimmed;
        return sign ? *sign + seconds * 1000 : kGuard;
    };
    while (since(start) < until()) {
        const Frame f = sample(display, start, selected);
        const int total = f.dimmed + f.frozen + f.foreign;
        if (total == 0) continue;
        if (timeline && f.digest != last_digest) {
            std::fprintf(stderr, "    %8.0f ms  %5d dimmed %5d frozen %5d foreign  #%06lx\n", f.at,
                         f.dimmed, f.frozen, f.foreign, f.a_foreign_pixel);
            last_digest = f.digest;
        }
        ++w.frames;
        if (!w.all_dimmed && !selected && f.dimmed == total) w.all_dimmed = f.at;
        if (!w.selection_drawn && selected && f.foreign == 0 && f.frozen >= kFrozenInSelection)
            w.selection_drawn = f.at;
        const bool foreign = f.foreign > total * kForeignShare;
        if (foreign) {
            ++w.foreign_frames;
            if (w.first_foreign < 0) {
                w.first_foreign = f.at;
                w.foreign_colour = f.a_foreign_pixel;
                // TARN_BENCH_SHOTS names a folder for the screen as the first foreign frame left
                // it.
                if (const char* folder = getenv("TARN_BENCH_SHOTS")) {
                    static int shot = 0;
                    run_command("import -window root " + std::string(folder) + "/foreign-" +
                                std::to_string(++shot) + ".png >/dev/null 2>&1");
                }
            }
            if (run_start < 0) run_start = f.at;
            w.longest_foreign = std::max(w.longest_foreign, f.at - run_start);
        } else {
            if (run_start >= 0) w.longest_foreign = std::max(w.longest_foreign, f.at - run_start);
            run_start = -1;
        }
    }
    return w;
}

bool covered(Display* display) {
    return window_covers(display, 0, 0, kWidth, 1080);
}

// 3 × the cores in busy processes while it lives.
class Load {
  public:
    Load() {
        const long cores = std::max(1L, sysconf(_SC_NPROCESSORS_ONLN));
        for (long i = 0; i < 3 * cores; ++i) {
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

struct Session {
    Watch after_hotkey, after_release;
};

std::string colour(unsigned long pixel) {
    char text[16];
    std::snprintf(text, sizeof text, "#%06lx", pixel & 0xFFFFFF);
    return text;
}

void report(const char* name, const std::vector<Session>& sessions) {
    std::vector<double> dimmed, drawn;
    int frames = 0, foreign = 0, hotkey_sessions = 0, release_sessions = 0, no_dim = 0;
    double longest = 0;
    std::string colours;
    for (const Session& s : sessions) {
        if (s.after_hotkey.all_dimmed)
            dimmed.push_back(*s.after_hotkey.all_dimmed);
        else
            ++no_dim;
        if (s.after_release.selection_drawn) drawn.push_back(*s.after_release.selection_drawn);
        for (const Watch* w : {&s.after_hotkey, &s.after_release}) {
            frames += w->frames;
            foreign += w->foreign_frames;
            longest = std::max(longest, w->longest_foreign);
            if (w->foreign_frames > 0) {
                char at[64];
                std::snprintf(at, sizeof at, " %s at %.0f ms%s", colour(w->foreign_colour).c_str(),
                              w->first_foreign, w == &s.after_release ? " after the release" : "");
                colours += at;
            }
        }
        hotkey_sessions += s.after_hotkey.foreign_frames > 0;
        release_sessions += s.after_release.foreign_frames > 0;
    }
    std::sort(dimmed.begin(), dimmed.end());
    std::printf("  %s\n", name);
    if (dimmed.empty()) {
        std::printf("    hotkey -> dimmed frozen picture        never\n");
    } else {
        std::printf("    hotkey -> dimmed frozen picture        %.0f ms median (%.0f-%.0f ms)%s\n",
                    dimmed[dimmed.size() / 2], dimmed.front(), dimmed.back(),
                    no_dim ? " - in some sessions never" : "");
    }
    std::sort(drawn.begin(), drawn.end());
    if (drawn.empty()) {
        std::printf("    drag's release -> selection drawn      never\n");
    } else {
        std::printf("    drag's release -> selection drawn      %.0f ms median (%.0f-%.0f ms)%s\n",
                    drawn[drawn.size() / 2], drawn.front(), drawn.back(),
                    drawn.size() < sessions.size() ? " - in some sessions never" : "");
    }
    std::printf("    foreign frames                         %d of %d sampled\n", foreign, frames);
    std::printf("    longest foreign run                    %.0f ms\n", longest);
    std::printf(
        "    sessions with a foreign frame          %d of %zu after the hotkey, %d of %zu "
        "after the release\n",
        hotkey_sessions, sessions.size(), release_sessions, sessions.size());
    if (!colours.empty()) std::printf("    first foreign frames:%s\n", colours.c_str());
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    const int sessions = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    const double quiet_seconds = argc > 2 ? std::atof(argv[2]) : 3;
    const double busy_seconds = argc > 3 ? std::atof(argv[3]) : 5;
    TwoMonitorDisplay screen;
    if (!screen.ok()) {
        std::fprintf(stderr, "no display of its own\n");
        return 1;
    }
    run_command("xrandr --delmonitor right >/dev/null 2>&1");
    Display* display = screen.display();
    Desktop desktop;
    Program program;
    program.write_settings(R"({"launchAtStartup": false, "minimizeToTray": true})");
    program.start({"--startup"});
    if (!wait_until([&] { return program.log_count("Active global shortcuts: ") > 0; }, 60000)) {
        std::fprintf(stderr, "the program did not start\n%s", program.log().c_str());
        return 1;
    }
    std::this_thread::sleep_for(std::chrono::seconds(4));
    std::printf(
        "\n  the screen through a region selection, sampled from outside the program "
        "(%zu rows every %d px, a frame every %s)\n",
        kRows.size(), kStep, "few ms");

    const auto run = [&](bool busy) {
        std::vector<Session> done;
        for (int i = 0; i < sessions; ++i) {
            std::optional<Load> load;
            if (busy) load.emplace();
            const double seconds = busy ? busy_seconds : quiet_seconds;
            Session s;
            desktop.move_pointer(kLeft, kTop);
            // Each session starts from the bare desktop. Under load the main window the last
            // cancel brought back can map after the wait for it below, and its frames would be
            // counted as the overlay's.
            int looks = 0;
            unsigned long seen = 0;
            const bool bare = wait_until(
                [&] {
                    if (Window shown = desktop.find_mapped("Tarn Screenshot"))
                        desktop.request_close(shown);
                    const Frame f = sample(display, Clock::now(), false);
                    if (looks++ == 0) seen = f.a_foreign_pixel;
                    return f.dimmed == 0 &&
                           f.foreign <= (f.dimmed + f.frozen + f.foreign) * kForeignShare;
                },
                20000);
            if (!bare || looks > 1)
                std::fprintf(stderr, "  session %d: the desktop was %s before the hotkey (%s)\n",
                             i + 1, bare ? "bare only later" : "never bare", colour(seen).c_str());
            const auto pressed = Clock::now();
            desktop.press_combination({XK_Control_L, XK_Shift_L, XK_a});
            s.after_hotkey = watch(display, pressed, seconds, false);
            const auto released = Clock::now();
            desktop.drag(kLeft, kTop, kRight, kBottom, 20);
            s.after_release = watch(display, released, seconds, true);
            load.reset();
            wait_until(
                [&] {
                    desktop.press_combination({XK_Escape});
                    return wait_until([&] { return !covered(display); }, 1500);
                },
                20000);
            std::this_thread::sleep_for(std::chrono::milliseconds(700));
            // The cancel brings the main window back; to the tray with it, as at the start.
            Window main_window = 0;
            if (wait_until(
                    [&] { return (main_window = desktop.find_mapped("Tarn Screenshot")) != 0; },
                    5000)) {
                desktop.request_close(main_window);
                wait_until([&] { return desktop.find_mapped("Tarn Screenshot") == 0; }, 5000);
            }
            done.push_back(s);
        }
        return done;
    };
    const auto quiet = run(false);
    report("quiet", quiet);
    const auto busy = run(true);
    char name[96];
    std::snprintf(name, sizeof name, "every core busy three times over (%ld busy processes)",
                  3 * std::max(1L, sysconf(_SC_NPROCESSORS_ONLN)));
    report(name, busy);
    if (getenv("TARN_BENCH_LOG")) std::fprintf(stderr, "%s", program.log().c_str());
    return 0;
}

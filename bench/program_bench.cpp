// The whole program beside a widely used peer on the same virtual display: start, second launch,
// hotkey to clipboard, the screen grab alone, the quick editor after a region drag, Ctrl+C in the
// editor, and memory 8 s after the start and after 5, 45 and 100 captures.
// Figures are medians of interleaved rounds. Run it through bench/program-figures, which gives it
// a display of its own; TARN_BENCH_PROGRAM names another build of the program to measure, and
// TARN_BENCH_ROUNDS and TARN_BENCH_CAPTURES change how much is measured; TARN_BENCH_DETAIL prints
// the PSS of each process (TARN_BENCH_SMAPS a folder for their mappings),
// TARN_BENCH_ONLY_MEMORY leaves out the timings but the region's, TARN_BENCH_ONLY_REGION=1
// measures only the quick editor after a drag (beside the peer's buttons after its own drag;
// TARN_BENCH_DRAG=WIDTHxHEIGHT the drag's size, 401x257 unless set; TARN_BENCH_FLICK=1 releases
// with no pause, TARN_BENCH_SHOTS names a folder for the settled screens), TARN_BENCH_ONLY_IDLE=1
// only the wake-ups while in the tray, and TARN_BENCH_ONLY_CPU=1 only the CPU per capture of all
// processes and the memory, at 20 and at TARN_BENCH_CAPTURES (200) entries.
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "base/json.h"
#include "clipboard_probe.h"
#include "platform/x11/x11_screen.h"
#include "process_cpu.h"
#include "program_fixture.h"
#include "status_notifier_host.h"
#include "synthetic_desktop.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using tarn::bench::ClipboardProbe;
using tarn::bench::cpu_seconds;
using tarn::bench::CpuSample;
using tarn::bench::process_tree;
using tarn::testing::Desktop;
using tarn::testing::StatusNotifierHost;
using tarn::testing::wait_until;

constexpr const char* kTitle = "Tarn Screenshot";

double ms_since(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

std::optional<double> median(std::vector<double> values) {
    if (values.empty()) return std::nullopt;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

int env_number(const char* name, int fallback) {
    const char* text = std::getenv(name);
    return text && *text ? std::max(0, std::atoi(text)) : fallback;
}

// A home of its own: settings, data, caches and the runtime folder all start empty.
class Home {
  public:
    Home() {
        char pattern[] = "/tmp/tarn-bench-XXXXXX";
        root_ = mkdtemp(pattern);
        for (const char* sub : {"config", "data", "cache", "run"})
            fs::create_directories(root_ / sub);
        fs::permissions(root_ / "run", fs::perms::owner_all);
    }
    ~Home() {
        // TARN_BENCH_KEEP_HOME=1 keeps the home and its log, to see why a round gave no figure.
        const char* keep = std::getenv("TARN_BENCH_KEEP_HOME");
        if (keep && std::string(keep) == "1") {
            std::fprintf(stderr, "home kept: %s\n", root_.c_str());
            return;
        }
        fs::remove_all(root_);
    }
    Home(const Home&) = delete;
    Home& operator=(const Home&) = delete;

    const fs::path& root() const { return root_; }
    fs::path log() const { return root_ / "program.log"; }

    void write(const fs::path& relative, const std::string& text) const {
        fs::create_directories((root_ / relative).parent_path());
        std::ofstream(root_ / relative) << text;
    }

    pid_t spawn(const std::vector<std::string>& args) const {
        const pid_t child = fork();
        if (child != 0) return child;
        const std::string log_path = log().string();
        if (FILE* out = std::fopen(log_path.c_str(), "a")) {
            dup2(fileno(out), STDOUT_FILENO);
            dup2(fileno(out), STDERR_FILENO);
        }
        setenv("HOME", root_.c_str(), 1);
        setenv("XDG_CONFIG_HOME", (root_ / "config").c_str(), 1);
        setenv("XDG_DATA_HOME", (root_ / "data").c_str(), 1);
        setenv("XDG_CACHE_HOME", (root_ / "cache").c_str(), 1);
        setenv("XDG_RUNTIME_DIR", (root_ / "run").c_str(), 1);
        std::vector<std::string> copy = args;
        std::vector<char*> argv;
        for (auto& arg : copy) argv.push_back(arg.data());
        argv.push_back(nullptr);
        execvp(argv[0], argv.data());
        _exit(127);
    }

    size_t log_count(const std::string& text) const {
        std::ifstream file(log());
        const std::string all((std::istreambuf_iterator<char>(file)),
                              std::istreambuf_iterator<char>());
        size_t count = 0;
        for (size_t at = all.find(text); at != std::string::npos; at = all.find(text, at + 1))
            ++count;
        return count;
    }

  private:
    fs::path root_;
};

void stop(pid_t pid) {
    if (pid <= 0) return;
    kill(pid, SIGTERM);
    const bool ended = wait_until([&] { return waitpid(pid, nullptr, WNOHANG) == pid; }, 8000, 10);
    if (!ended) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
}

// Milliseconds until the process ends, or nothing when it outlives the time.
std::optional<double> wait_exit(pid_t pid, Clock::time_point started, int timeout_ms) {
    std::optional<double> ended;
    wait_until(
        [&] {
            if (waitpid(pid, nullptr, WNOHANG) != pid) return false;
            ended = ms_since(started);
            return true;
        },
        timeout_ms, 1);
    if (!ended) stop(pid);
    return ended;
}

// CPU seconds of the bench's own reaped children: the peer's one-shot launches.
double children_cpu_seconds() {
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    const auto seconds = [](const timeval& t) { return double(t.tv_sec) + t.tv_usec / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// Proportional set size, in MiB, of the process and all its descendants (the web views). `own`,
// when given, receives their anonymous and shared memory alone: the libraries' pages, whose share
// changes whenever another program that maps them starts or ends, are left out of it.
double pss_mib(pid_t root, double* own = nullptr) {
    const std::vector<pid_t> tree = process_tree(root);
    double kib = 0;
    const bool detail = std::getenv("TARN_BENCH_DETAIL") != nullptr;
    for (pid_t pid : tree) {
        std::ifstream rollup("/proc/" + std::to_string(pid) + "/smaps_rollup");
        double pss = 0, anon = 0, file = 0, shmem = 0;
        for (std::string line; std::getline(rollup, line);) {
            const auto field = [&](const char* name, double& into) {
                if (line.rfind(name, 0) == 0) into = std::atof(line.c_str() + std::strlen(name));
            };
            field("Pss:", pss);
            field("Pss_Anon:", anon);
            field("Pss_File:", file);
            field("Pss_Shmem:", shmem);
        }
        kib += pss;
        if (own) *own += (anon + shmem) / 1024;
        if (const char* folder = std::getenv("TARN_BENCH_SMAPS")) {
            // Every mapping, to compare two moments: TARN_BENCH_SMAPS names the folder.
            static int taken = 0;
            std::ifstream smaps("/proc/" + std::to_string(pid) + "/smaps");
            std::ofstream(fs::path(folder) / (std::to_string(taken++) + "-" + std::to_string(pid)))
                << smaps.rdbuf();
        }
        if (detail) {
            std::ifstream comm("/proc/" + std::to_string(pid) + "/comm");
            std::string name;
            std::getline(comm, name);
            std::ifstream status("/proc/" + std::to_string(pid) + "/status");
            int threads = 0;
            for (std::string line; std::getline(status, line);)
                if (line.rfind("Threads:", 0) == 0) threads = std::atoi(line.c_str() + 8);
            std::printf(
                "      %-24s %8.1f MB  (anonymous %.1f, files %.1f, shared %.1f; %d threads)\n",
                name.c_str(), pss / 1024, anon / 1024, file / 1024, shmem / 1024, threads);
        }
    }
    return kib / 1024.0;
}

// One program as the user runs it: its resident part and its one-shot capture to the clipboard.
struct Subject {
    std::string name;
    std::vector<std::string> resident;
    std::vector<std::string> capture_to_clipboard;
    // A capture written into a folder: the program's automatic save, the peer's file (whose
    // path the bench adds).
    std::vector<std::string> capture_to_file;
    bool ours = false;
    std::string settings = R"({"launchAtStartup": false, "autoSave": false})";

    void prepare(const Home& home) const {
        if (ours) home.write("config/Tarn Screenshot/settings.json", settings);
    }
};

struct StartFigures {
    std::optional<double> tray;
    std::optional<double> hotkeys;
    std::optional<double> painted;
};

StartFigures measure_start(const Subject& subject, const Home& home, StatusNotifierHost& panel,
                           Desktop& desktop) {
    StartFigures figures;
    const size_t hotkey_lines = home.log_count("Active global shortcuts: ");
    const auto started = Clock::now();
    const pid_t pid = home.spawn(subject.resident);
    std::atomic<bool> tray_done{false};
    std::thread tray([&] {
        if (panel.wait_for_item(pid, 20000)) figures.tray = ms_since(started);
        tray_done = true;
    });
    if (subject.ours) {
        wait_until(
            [&] {
                if (!figures.hotkeys && home.log_count("Active global shortcuts: ") > hotkey_lines)
                    figures.hotkeys = ms_since(started);
                if (!figures.painted) {
                    const Window window = desktop.find_mapped(kTitle);
                    if (window && desktop.colour_count(window) > 20)
                        figures.painted = ms_since(started);
                }
                return figures.hotkeys && figures.painted;
            },
            20000, 5);
    }
    tray.join();
    // Settled before it ends, as a tray program runs.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    stop(pid);
    return figures;
}

struct Resident {
    Home home;
    pid_t pid = -1;
    // PSS of the process and its web views 8 s after it was started.
    std::optional<double> settled_pss;
};

// Starts the resident part and waits until it is ready to capture.
bool start_resident(const Subject& subject, Resident& resident, StatusNotifierHost& panel,
                    Desktop& desktop) {
    subject.prepare(resident.home);
    const auto started = Clock::now();
    resident.pid = resident.home.spawn(subject.resident);
    if (!panel.wait_for_item(resident.pid, 20000)) return false;
    if (subject.ours) {
        if (!wait_until([&] { return resident.home.log_count("Active global shortcuts: ") > 0; }))
            return false;
        wait_until([&] { return desktop.find_mapped(kTitle) != 0; });
    }
    std::this_thread::sleep_until(started + std::chrono::seconds(8));
    resident.settled_pss = pss_mib(resident.pid);
    return true;
}

size_t library_entries(const Home& home) {
    std::ifstream file(home.root() / "data/com.tarn.screenshot/library/manifest.json");
    const std::string text((std::istreambuf_iterator<char>(file)),
                           std::istreambuf_iterator<char>());
    auto manifest = tarn::base::parse_json(text);
    if (!manifest || !manifest->is_object() || !(*manifest)["screenshots"].is_array()) return 0;
    return (*manifest)["screenshots"].size();
}

struct LaunchFigures {
    std::optional<double> process;
    std::optional<double> clipboard;
};

// The program's page takes each capture in and copies it to the clipboard once more; that late copy
// must land before the next round clears the clipboard, or the round would time it.
void settle(const Subject& subject, const Resident& resident, size_t entries_before) {
    if (!subject.ours) return;
    wait_until([&] { return library_entries(resident.home) > entries_before; }, 20000);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
}

// The main window goes to the tray, as its close button does while minimize-to-tray is on.
void to_tray(const Subject& subject, Desktop& desktop) {
    if (!subject.ours) return;
    const Window window = desktop.find_mapped(kTitle);
    if (!window) return;
    const auto viewable = [&] {
        XWindowAttributes attributes;
        return XGetWindowAttributes(desktop.display(), window, &attributes) &&
               attributes.map_state == IsViewable;
    };
    wait_until(
        [&] {
            if (viewable()) desktop.request_close(window);
            return wait_until([&] { return !viewable(); }, 3000) && !wait_until(viewable, 300);
        },
        10000, 0);
}

// The frames a band of the screen showed after a drag's release, each kept only when it differs
// from the one before; the first is the band just before the release.
struct BandFrame {
    double at = 0;
    std::vector<uint8_t> rgba;
};

// When the band first held what it settled to and kept it: of the pixels that differ between the
// frame before the release and the last one, 95 % at their last values. So a program that lays
// its buttons out in steps, or grows them in, counts when they have all but finished; a caret's
// blink or a last fading step does not hold the figure back.
std::optional<double> settled_at(const std::vector<BandFrame>& frames) {
    if (frames.size() < 2) return std::nullopt;
    const auto& before = frames.front().rgba;
    const auto& last = frames.back().rgba;
    std::vector<size_t> changed;
    for (size_t i = 0; i + 3 < last.size(); i += 4)
        if (std::memcmp(&before[i], &last[i], 3) != 0) changed.push_back(i);
    if (changed.empty()) return std::nullopt;
    const auto near_last = [&](const BandFrame& frame) {
        size_t same = 0;
        for (size_t i : changed) same += std::memcmp(&frame.rgba[i], &last[i], 3) == 0;
        return same * 100 >= changed.size() * 95;
    };
    size_t first = frames.size() - 1;
    while (first > 1 && near_last(frames[first - 1])) --first;
    return frames[first].at;
}

// The size of the region drags: TARN_BENCH_DRAG=WIDTHxHEIGHT, 401x257 unless set.
std::pair<int, int> drag_size() {
    int drag_width = 401, drag_height = 257;
    if (const char* text = std::getenv("TARN_BENCH_DRAG"))
        if (std::sscanf(text, "%dx%d", &drag_width, &drag_height) != 2 || drag_width < 20 ||
            drag_height < 20 || drag_width > 1200 || drag_height > 600) {
            drag_width = 401;
            drag_height = 257;
        }
    return {drag_width, drag_height};
}

// A drag over the region's selection whose release is timed: the band around the selection, from
// above it to below the toolbar's place, is read as fast as the server gives it for `watch_ms`
// after the release. With TARN_BENCH_SHOTS naming a folder, the settled band is written there as
// `name`.ppm, to look at.
std::vector<BandFrame> frames_after_release(Desktop& desktop, const char* name,
                                            int watch_ms = 2000) {
    Display* display = desktop.display();
    const int width = DisplayWidth(display, 0);
    const auto [drag_width, drag_height] = drag_size();
    // From above the selection to below the toolbar's place under it.
    const tarn::platform::ScreenRect band{0, 200, static_cast<uint32_t>(width),
                                          static_cast<uint32_t>(drag_height) + 223};
    tarn::platform::x11::X11Screen screen;
    desktop.move_pointer(600, 300);
    XTestFakeButtonEvent(display, Button1, True, CurrentTime);
    XSync(display, False);
    // A person's drag: moves a frame apart, so every program sees a drag and not a jump.
    const bool flick = std::getenv("TARN_BENCH_FLICK") != nullptr;
    for (int i = 1; i <= 12; ++i) {
        desktop.move_pointer(600 + drag_width * i / 12, 300 + drag_height * i / 12);
        if (!flick) std::this_thread::sleep_for(std::chrono::milliseconds(16));
    }
    if (!flick) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    std::vector<BandFrame> frames;
    auto first = screen.copy_rect(band);
    if (!first) return {};
    frames.push_back({0, std::move(first->rgba)});
    XTestFakeButtonEvent(display, Button1, False, CurrentTime);
    XSync(display, False);
    const auto released = Clock::now();
    while (ms_since(released) < watch_ms) {
        auto shot = screen.copy_rect(band);
        const double at = ms_since(released);
        if (!shot) return {};
        if (shot->rgba != frames.back().rgba) frames.push_back({at, std::move(shot->rgba)});
    }
    if (const char* folder = std::getenv("TARN_BENCH_SHOTS")) {
        const std::string path = std::string(folder) + "/" + name + ".ppm";
        if (FILE* out = std::fopen(path.c_str(), "wb")) {
            std::fprintf(out, "P6 %u %u 255\n", band.width, band.height);
            for (size_t i = 0; i + 3 < frames.back().rgba.size(); i += 4)
                std::fwrite(&frames.back().rgba[i], 1, 3, out);
            std::fclose(out);
        }
    }
    return frames;
}

// Whether a band of the screen shows a run of at least 40 white pixels: the quick editor's Save
// pill, which turns solid once the editor holds its picture and can copy. The bench's desktop has
// none.
bool save_pill_shown(const std::vector<uint8_t>& rgba, uint32_t width) {
    const size_t rows = rgba.size() / 4 / width;
    for (size_t y = 0; y < rows; ++y) {
        const uint8_t* p = rgba.data() + y * width * 4;
        int run = 0;
        for (uint32_t x = 0; x < width; ++x, p += 4) {
            run = p[0] == 255 && p[1] == 255 && p[2] == 255 ? run + 1 : 0;
            if (run >= 40) return true;
        }
    }
    return false;
}

struct QuickEditorShown {
    // The Save pill solid: the editor can copy.
    std::optional<double> ready;
    // The band around the selection settled: the toolbar drawn in full.
    std::optional<double> toolbar;
};

// Region hotkey, a drag, and the times from the release until the screen shows the quick editor
// able to copy and its toolbar drawn; Escape ends the selection afterwards.
QuickEditorShown region_to_quick_editor(const Subject& subject, const Resident& resident,
                                        Desktop& desktop) {
    to_tray(subject, desktop);
    std::this_thread::sleep_for(std::chrono::milliseconds(700));
    tarn::platform::x11::X11Screen screen;
    const auto width = static_cast<uint32_t>(DisplayWidth(desktop.display(), 0));
    const auto height = static_cast<uint32_t>(DisplayHeight(desktop.display(), 0));
    const auto pill_on_screen = [&] {
        auto shot = screen.copy_rect({0, 0, width, height});
        return shot && save_pill_shown(shot->rgba, width);
    };
    const size_t ready = resident.home.log_count("phase=hover_active");
    // Keys reach no one, the hotkey's grab included, while no window holds the focus, as just
    // after the main window went to the tray and before the window manager gave the focus on.
    Window focus = 0;
    int revert = 0;
    wait_until([&] {
        XGetInputFocus(desktop.display(), &focus, &revert);
        return focus != 0;
    });
    desktop.press_combination({XK_Control_L, XK_Shift_L, XK_a});
    if (!wait_until([&] { return resident.home.log_count("phase=hover_active") > ready; }, 10000)) {
        std::fprintf(stderr, "round: the region hotkey started no selection\n");
        return {};
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const auto frames = frames_after_release(desktop, "ours");
    QuickEditorShown shown;
    for (const auto& frame : frames) {
        if (save_pill_shown(frame.rgba, width)) {
            shown.ready = frame.at;
            break;
        }
    }
    if (shown.ready)
        shown.toolbar = settled_at(frames);
    else
        std::fprintf(stderr, "round: no quick editor on screen after the drag\n");
    desktop.press_combination({XK_Escape});
    wait_until([&] { return !pill_on_screen(); }, 5000);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    return shown;
}

// When the band first changed after the release: the peer's buttons first showing, before they
// have grown to their full size.
std::optional<double> first_change_at(const std::vector<BandFrame>& frames) {
    if (frames.size() < 2) return std::nullopt;
    return frames[1].at;
}

struct PeerButtons {
    std::optional<double> first;
    std::optional<double> settled;
};

// The peer's region overlay from its command, a drag, and the times until its buttons first show
// and until they have settled; Escape ends it.
PeerButtons peer_release_to_buttons(Desktop& desktop, const Resident& resident) {
    Display* display = desktop.display();
    // The overlay is a window over the whole screen; a dim of the busy desktop is no sure sign of
    // it.
    const auto overlay_mapped = [&] {
        return tarn::testing::window_covers(display, 0, 0, DisplayWidth(display, 0),
                                            DisplayHeight(display, 0));
    };
    const pid_t gui = resident.home.spawn({"flameshot", "gui"});
    if (!wait_until(overlay_mapped, 10000)) {
        std::fprintf(stderr, "round: the peer's overlay did not show\n");
        stop(gui);
        return {};
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const auto frames = frames_after_release(desktop, "peer");
    const PeerButtons shown{first_change_at(frames), settled_at(frames)};
    desktop.press_combination({XK_Escape});
    wait_exit(gui, Clock::now(), 5000);
    wait_until([&] { return !overlay_mapped(); }, 5000);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    return shown;
}

// Ctrl+C in the editor, measured by its own bench on a program of its own: the median of the
// time until the clipboard has a new owner, from its "owner" line.
std::optional<double> editor_copy_owner() {
    const char* rounds = std::getenv("TARN_BENCH_ROUNDS");
    const std::string command = std::string("TARN_BENCH_ROUNDS=") + (rounds ? rounds : "5") + " " +
                                TARN_EDITOR_COPY_BENCH_PATH + " 2>/dev/null";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return std::nullopt;
    std::optional<double> owner;
    char line[512];
    while (std::fgets(line, sizeof line, pipe)) {
        double value = 0;
        if (std::sscanf(line, " owner median %lf ms", &value) == 1) owner = value;
    }
    pclose(pipe);
    return owner;
}

LaunchFigures capture_by_launch(const Subject& subject, const Resident& resident,
                                ClipboardProbe& probe, Desktop* desktop = nullptr) {
    // The main window waits in the tray, as a program that is launched again usually does.
    if (desktop) to_tray(subject, *desktop);
    const size_t entries_before = library_entries(resident.home);
    probe.clear();
    std::this_thread::sleep_for(std::chrono::milliseconds(700));
    LaunchFigures figures;
    const auto started = Clock::now();
    const pid_t launch = resident.home.spawn(subject.capture_to_clipboard);
    std::thread waiter([&] { figures.process = wait_exit(launch, started, 10000); });
    if (probe.wait_for_png(std::chrono::seconds(10))) figures.clipboard = ms_since(started);
    waiter.join();
    settle(subject, resident, entries_before);
    return figures;
}

std::optional<double> capture_by_hotkey(const Subject& subject, const Resident& resident,
                                        ClipboardProbe& probe, Desktop& desktop) {
    const size_t entries_before = library_entries(resident.home);
    probe.clear();
    // Past the program's repeat guard.
    std::this_thread::sleep_for(std::chrono::milliseconds(700));
    const auto started = Clock::now();
    desktop.press_combination({XK_Control_L, XK_Shift_L, XK_f});
    std::optional<double> copied;
    if (probe.wait_for_png(std::chrono::seconds(10))) copied = ms_since(started);
    settle(subject, resident, entries_before);
    return copied;
}

std::string text(std::optional<double> value, const char* unit = "ms") {
    if (!value) return "-";
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.0f %s", *value, unit);
    return buffer;
}

void row(const char* figure, std::optional<double> ours, std::optional<double> peer,
         const char* aim, const char* unit = "ms") {
    std::string ratio = "-";
    if (ours && peer && *peer > 0) {
        char buffer[32];
        std::snprintf(buffer, sizeof buffer, "%.2fx", *ours / *peer);
        ratio = buffer;
    }
    std::printf("  %-44s %10s %10s %8s   %s\n", figure, text(ours, unit).c_str(),
                text(peer, unit).c_str(), ratio.c_str(), aim);
    std::fflush(stdout);
}

std::optional<double> grab_alone() {
    tarn::platform::x11::X11Screen screen;
    std::vector<double> times;
    for (int i = 0; i < 40; ++i) {
        const auto started = Clock::now();
        auto copied = screen.copy_rect({0, 0, 1920, 1080});
        if (!copied) return std::nullopt;
        if (i >= 5) times.push_back(ms_since(started));  // the first ones fault the segment in
    }
    return median(times);
}

// The first complete picture file in `folder` (the program writes a hidden temporary first and
// renames it; the peer writes the name directly, so its file counts once its process has ended).
std::optional<fs::path> saved_file(const fs::path& folder) {
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(folder, error)) {
        const std::string name = entry.path().filename();
        if (!name.starts_with(".")) return entry.path();
    }
    return std::nullopt;
}

// Second launch -> the automatic save's file, with the main window in the tray as a program
// started at login keeps it. Answers the milliseconds, or nothing.
std::optional<double> save_by_launch(const Subject& subject, const Resident& resident,
                                     const fs::path& folder, Desktop& desktop) {
    fs::remove_all(folder);
    fs::create_directories(folder);
    if (subject.ours) {
        // The previous capture brought the main window back; to the tray with it.
        if (const Window main_window = desktop.find_mapped(kTitle)) {
            desktop.request_close(main_window);
            wait_until([&] { return desktop.find_mapped(kTitle) == 0; }, 5000);
        }
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(700));
    const auto started = Clock::now();
    std::vector<std::string> args = subject.capture_to_file;
    if (!subject.ours) args.push_back((folder / "shot.png").string());
    const pid_t launch = resident.home.spawn(args);
    std::optional<double> saved;
    if (subject.ours) {
        wait_until([&] { return saved_file(folder).has_value(); }, 10000, 1);
        if (saved_file(folder)) saved = ms_since(started);
        wait_exit(launch, started, 10000);
    } else {
        if (wait_exit(launch, started, 10000) && saved_file(folder)) saved = ms_since(started);
    }
    return saved;
}

// Second launch -> the automatic save's file, beside a one-shot screenshot program that writes
// a file. Measured on a resident of its own, with automatic saving on.
void save_rows(const Subject& ours, int rounds, StatusNotifierHost& panel, Desktop& desktop) {
    const bool scrot = std::system("command -v scrot >/dev/null 2>&1") == 0;
    Resident saving;
    const fs::path folder = saving.home.root() / "saved";
    Subject saver = ours;
    saver.settings = R"({"launchAtStartup": false, "autoSave": true, "imageFormat": "png", )"
                     R"("savePath": ")" +
                     folder.string() + R"("})";
    const Subject one_shot{"scrot", {}, {}, {"scrot", "--overwrite"}, false};
    if (!start_resident(saver, saving, panel, desktop)) {
        std::printf("  the program with automatic saving did not become ready\n");
        stop(saving.pid);
        return;
    }
    std::vector<double> saved_ours, saved_peer;
    for (int round = 0; round < rounds; ++round) {
        if (auto t = save_by_launch(saver, saving, folder, desktop)) saved_ours.push_back(*t);
        if (scrot) {
            if (auto t = save_by_launch(one_shot, saving, folder, desktop))
                saved_peer.push_back(*t);
        }
    }
    const std::string label = "second launch -> auto-saved file, " +
                              std::to_string(DisplayWidth(desktop.display(), 0)) + "x" +
                              std::to_string(DisplayHeight(desktop.display(), 0));
    row(label.c_str(), median(saved_ours), median(saved_peer),
        scrot ? "<= 1.20x scrot" : "<= 1.20x (scrot not installed)");
    stop(saving.pid);
}

// Region drags, interleaved with the peer's when it runs: the release -> quick editor shown ready,
// and the release -> toolbar drawn beside the peer's buttons.
void region_figures(const Subject& ours, const Resident& mine, const Resident* theirs, int rounds,
                    Desktop& desktop) {
    std::vector<double> ready, toolbar, buttons, buttons_settled;
    for (int round = 0; round < rounds; ++round) {
        const auto shown = region_to_quick_editor(ours, mine, desktop);
        if (shown.ready) ready.push_back(*shown.ready);
        if (shown.toolbar) toolbar.push_back(*shown.toolbar);
        if (theirs) {
            const auto peer = peer_release_to_buttons(desktop, *theirs);
            if (peer.first) buttons.push_back(*peer.first);
            if (peer.settled) buttons_settled.push_back(*peer.settled);
        }
    }
    const auto [drag_width, drag_height] = drag_size();
    std::printf("  region drags of %dx%d\n", drag_width, drag_height);
    row("region: release -> quick editor shown ready", median(ready), std::nullopt, "<= 150 ms");
    std::string each;
    for (double value : ready) each += " " + text(value);
    if (ready.size() < size_t(rounds))
        each += "   (" + std::to_string(size_t(rounds) - ready.size()) + " gave no figure)";
    std::printf("  %-44s%s\n", "  each round", each.c_str());
    row("region: release -> toolbar drawn (peer: buttons show)", median(toolbar),
        theirs ? median(buttons) : std::nullopt, "<= 1.20x the peer's");
    if (theirs)
        row("  the peer's buttons grown in full", std::nullopt, median(buttons_settled), "");
}

// The region's figures on residents of their own: the first selection after the start apart.
int region_rows(const Subject& ours, const Subject* peer, int rounds, StatusNotifierHost& panel,
                Desktop& desktop) {
    Resident mine, theirs;
    if (!start_resident(ours, mine, panel, desktop)) {
        std::printf("  the program did not become ready\n");
        stop(mine.pid);
        return 1;
    }
    const auto first = region_to_quick_editor(ours, mine, desktop);
    if (peer && !start_resident(*peer, theirs, panel, desktop)) {
        std::printf("  the peer did not become ready; its column stays empty\n");
        stop(theirs.pid);
        peer = nullptr;
    }
    row("region: release -> quick editor, first after start", first.ready, std::nullopt, "");
    row("region: release -> toolbar drawn, first after start", first.toolbar, std::nullopt, "");
    region_figures(ours, mine, peer ? &theirs : nullptr, rounds, desktop);
    stop(mine.pid);
    stop(theirs.pid);
    return 0;
}

// CPU per capture of all the processes (user and system time from /proc, the web views' and the
// peer's one-shot launches included), over the first 20 captures and over the last 20 of `most`,
// and the memory after 20 and after `most`, each beside the peer's. The program captures by its
// hotkey, the peer by `full -c`, interleaved, of a synthetic desktop; each window ends 3 s after
// its last capture, so the work that capture leaves behind (library write, thumbnail) is in it.
int cpu_rows(const Subject& ours, const Subject* peer, int most, StatusNotifierHost& panel,
             Desktop& desktop, ClipboardProbe& probe) {
    Resident mine, theirs;
    if (!start_resident(ours, mine, panel, desktop)) {
        std::printf("  the program did not become ready\n");
        stop(mine.pid);
        return 1;
    }
    if (peer && !start_resident(*peer, theirs, panel, desktop)) {
        std::printf("  the peer did not become ready; its column stays empty\n");
        stop(theirs.pid);
        peer = nullptr;
    }
    struct Mark {
        int captures;
        CpuSample ours;
        double peer = 0;
        double ours_pss = 0;
        std::optional<double> peer_pss;
    };
    const auto mark = [&](int captures) {
        wait_until([&] { return library_entries(mine.home) >= size_t(captures); }, 20000);
        std::this_thread::sleep_for(std::chrono::seconds(3));
        Mark m{captures, cpu_seconds(mine.pid), 0, 0, std::nullopt};
        if (peer) {
            m.peer = cpu_seconds(theirs.pid).total() + children_cpu_seconds();
            m.peer_pss = pss_mib(theirs.pid);
        }
        m.ours_pss = pss_mib(mine.pid);
        return m;
    };
    const int first = std::min(20, most);
    std::vector<int> targets{0, first};
    if (most - 20 > first) targets.push_back(most - 20);
    if (most > first) targets.push_back(most);
    std::vector<Mark> marks;
    int taken = 0;
    for (int target : targets) {
        for (; taken < target; ++taken) {
            capture_by_hotkey(ours, mine, probe, desktop);
            if (peer) capture_by_launch(*peer, theirs, probe);
        }
        marks.push_back(mark(target));
    }
    const auto window = [&](const Mark& from, const Mark& to) {
        const int n = to.captures - from.captures;
        const std::string span =
            "captures " + std::to_string(from.captures + 1) + "-" + std::to_string(to.captures);
        const auto per = [&](double seconds) { return std::optional(seconds * 1000 / n); };
        row(("CPU per capture, all processes, " + span).c_str(),
            per(to.ours.total() - from.ours.total()),
            peer ? per(to.peer - from.peer) : std::nullopt, "<= 1.00x the peer's");
        std::vector<std::string> names;
        for (const auto& [name, seconds] : to.ours.by_process)
            if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
        for (const auto& name : names)
            row(("  of it " + name).c_str(), per(to.ours.of(name) - from.ours.of(name)),
                std::nullopt, "");
    };
    for (size_t at = 1; at < marks.size(); ++at) {
        // The window from 20 to `most` - 20 is the long middle; only its ends are shown.
        if (marks[at - 1].captures == first && marks[at].captures == most - 20 &&
            at + 1 < marks.size())
            continue;
        window(marks[at - 1], marks[at]);
    }
    for (const Mark& m : marks) {
        if (m.captures == 0) continue;
        row(("memory (PSS) after " + std::to_string(m.captures) + " captures").c_str(), m.ours_pss,
            m.peer_pss, "", "MB");
    }
    if (marks.size() > 2) {
        const Mark& a = marks[1];
        const Mark& b = marks.back();
        row(("memory growth, " + std::to_string(a.captures) + " -> " + std::to_string(b.captures) +
             " captures")
                .c_str(),
            b.ours_pss - a.ours_pss, peer ? std::optional(*b.peer_pss - *a.peer_pss) : std::nullopt,
            "<= 50 MB", "MB");
    }
    stop(mine.pid);
    if (peer) stop(theirs.pid);
    return 0;
}

// Wake-ups a second of all the processes while the program waits in the tray (and the peer's
// daemon beside it), over TARN_BENCH_IDLE_SECONDS (30): each thread's voluntary context switches,
// the times it slept and was woken. The threads that wake are listed, to find their timers.
int idle_rows(const Subject& ours, const Subject* peer, StatusNotifierHost& panel,
              Desktop& desktop) {
    Resident mine, theirs;
    if (!start_resident(ours, mine, panel, desktop)) {
        std::printf("  the program did not become ready\n");
        stop(mine.pid);
        return 1;
    }
    to_tray(ours, desktop);
    if (peer && !start_resident(*peer, theirs, panel, desktop)) {
        std::printf("  the peer did not become ready; its column stays empty\n");
        stop(theirs.pid);
        peer = nullptr;
    }
    // Past the start's own work: the page's first thumbnails, the hotkeys' first check.
    std::this_thread::sleep_for(std::chrono::seconds(5));
    const int seconds = std::max(1, env_number("TARN_BENCH_IDLE_SECONDS", 30));
    const auto ours_before = tarn::bench::thread_wakeups(mine.pid);
    const auto peer_before = peer ? tarn::bench::thread_wakeups(theirs.pid)
                                  : std::vector<tarn::bench::ThreadWakeups>{};
    const double cpu_before = cpu_seconds(mine.pid).total();
    const double peer_cpu_before = peer ? cpu_seconds(theirs.pid).total() : 0;
    std::this_thread::sleep_for(std::chrono::seconds(seconds));
    const auto ours_after = tarn::bench::thread_wakeups(mine.pid);
    const auto peer_after = peer ? tarn::bench::thread_wakeups(theirs.pid)
                                 : std::vector<tarn::bench::ThreadWakeups>{};
    const double cpu_spent = cpu_seconds(mine.pid).total() - cpu_before;
    const double peer_cpu_spent = peer ? cpu_seconds(theirs.pid).total() - peer_cpu_before : 0;
    struct Woken {
        std::string name;
        long long count;
    };
    const auto woken = [](const std::vector<tarn::bench::ThreadWakeups>& before,
                          const std::vector<tarn::bench::ThreadWakeups>& after) {
        std::vector<Woken> list;
        for (const auto& thread : after) {
            long long start = 0;
            for (const auto& earlier : before)
                if (earlier.tid == thread.tid) start = earlier.wakeups;
            if (thread.wakeups > start) list.push_back({thread.name, thread.wakeups - start});
        }
        std::sort(list.begin(), list.end(),
                  [](const Woken& a, const Woken& b) { return a.count > b.count; });
        return list;
    };
    const auto total = [](const std::vector<Woken>& list) {
        long long sum = 0;
        for (const auto& thread : list) sum += thread.count;
        return sum;
    };
    const auto ours_woken = woken(ours_before, ours_after);
    const auto peer_woken = woken(peer_before, peer_after);
    char peer_rate[32] = "-";
    if (peer)
        std::snprintf(peer_rate, sizeof peer_rate, "%.2f", double(total(peer_woken)) / seconds);
    std::printf("  %-44s %10.2f %10s %8s   %s\n", "idle in the tray: wake-ups a second",
                double(total(ours_woken)) / seconds, peer_rate, "-",
                "0 (timers only while there is work)");
    row("idle in the tray: CPU a minute", cpu_spent * 60000 / seconds,
        peer ? std::optional(peer_cpu_spent * 60000 / seconds) : std::nullopt, "");
    for (const auto& thread : ours_woken)
        std::printf("    woken %-36s %6lld times in %d s\n", thread.name.c_str(), thread.count,
                    seconds);
    stop(mine.pid);
    if (peer) stop(theirs.pid);
    return 0;
}

}  // namespace

int main() {
    // Windows come and go while the desktop is walked; their errors are no failure here.
    XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    const char* program_env = std::getenv("TARN_BENCH_PROGRAM");
    const std::string program = program_env && *program_env ? program_env : TARN_PROGRAM_PATH;
    const int rounds = std::max(1, env_number("TARN_BENCH_ROUNDS", 5));
    const int most_captures = env_number("TARN_BENCH_CAPTURES", 100);
    // TARN_BENCH_PEER=0 leaves the peer out, for a quicker look at the program alone.
    const char* peer_env = std::getenv("TARN_BENCH_PEER");
    const bool peer_present = !(peer_env && std::string(peer_env) == "0") &&
                              std::system("command -v flameshot >/dev/null 2>&1") == 0;

    const Subject ours{"program",
                       {program},
                       {program, "--capture=fullscreen"},
                       {program, "--capture=fullscreen"},
                       true};
    const Subject peer{"peer", {"flameshot"}, {"flameshot", "full", "-c"}, {}, false};
    std::vector<const Subject*> subjects{&ours};
    if (peer_present) subjects.push_back(&peer);

    Desktop desktop;
    ClipboardProbe probe;
    StatusNotifierHost panel;
    if (!desktop.display() || !probe.ok() || !panel.error().empty()) {
        std::printf(
            "program_bench: needs a display and a session bus (run bench/program-figures)\n");
        return 1;
    }
    // What both encode, and we decode again for the editor and the thumbnail, and what a region
    // carries: a user's desktop. An empty screen costs next to nothing and hides what a real one
    // costs.
    {
        Display* display = desktop.display();
        const auto width = static_cast<unsigned>(DisplayWidth(display, DefaultScreen(display)));
        const auto height = static_cast<unsigned>(DisplayHeight(display, DefaultScreen(display)));
        if (!tarn::testing::set_background_pixels(
                display, DefaultRootWindow(display), width, height, [&](unsigned x, unsigned y) {
                    return tarn::bench::desktop_pixel(x, y, width, height);
                }))
            std::printf(
                "  the screen is not 8 bits per channel: the captures are of an empty one\n");
    }
    // Only the quick editor after a region drag, for a quicker look at it.
    if (std::getenv("TARN_BENCH_ONLY_REGION"))
        return region_rows(ours, peer_present ? &peer : nullptr, rounds, panel, desktop);
    // Only CPU per capture and memory, at 20 and at TARN_BENCH_CAPTURES (200 unless set) entries.
    if (std::getenv("TARN_BENCH_ONLY_CPU")) {
        std::printf("Program: %s\nPeer: %s\n\n", program.c_str(),
                    peer_present ? "flameshot (its daemon resident)" : "not installed");
        std::printf("  %-44s %10s %10s %8s   %s\n", "figure", "program", "peer", "ratio", "aim");
        return cpu_rows(ours, peer_present ? &peer : nullptr,
                        env_number("TARN_BENCH_CAPTURES", 200), panel, desktop, probe);
    }
    // Only the wake-ups while waiting in the tray.
    if (std::getenv("TARN_BENCH_ONLY_IDLE")) {
        std::printf("  %-44s %10s %10s %8s   %s\n", "figure", "program", "peer", "ratio", "aim");
        return idle_rows(ours, peer_present ? &peer : nullptr, panel, desktop);
    }
    // Only the automatic save, as on a display of another size.
    if (std::getenv("TARN_BENCH_ONLY_SAVE")) {
        save_rows(ours, rounds, panel, desktop);
        return 0;
    }
    std::printf(
        "Program: %s\nPeer: %s\nRounds: %d, interleaved; medians. Times from the launch or "
        "the key press.\n\n",
        program.c_str(), peer_present ? "flameshot (its daemon resident)" : "not installed",
        rounds);
    std::printf("  %-44s %10s %10s %8s   %s\n", "figure", "program", "peer", "ratio", "aim");

    // Start, on a fresh home and again on the same home.
    std::vector<double> tray[2], hotkeys, painted_fresh, painted_warm;
    const int start_rounds = std::getenv("TARN_BENCH_SKIP_START") ? 0 : rounds;
    for (int round = 0; round < start_rounds; ++round) {
        for (size_t s = 0; s < subjects.size(); ++s) {
            Home home;
            subjects[s]->prepare(home);
            const auto fresh = measure_start(*subjects[s], home, panel, desktop);
            if (fresh.tray) tray[s].push_back(*fresh.tray);
            if (fresh.hotkeys) hotkeys.push_back(*fresh.hotkeys);
            if (fresh.painted) painted_fresh.push_back(*fresh.painted);
            if (subjects[s]->ours) {
                const auto warm = measure_start(*subjects[s], home, panel, desktop);
                if (warm.painted) painted_warm.push_back(*warm.painted);
            }
        }
    }
    row("start: tray ready", median(tray[0]), median(tray[1]), "<= 500 ms");
    row("start: hotkeys ready", median(hotkeys), std::nullopt, "<= 500 ms (the peer grabs none)");
    row("start: main page painted, fresh home", median(painted_fresh), std::nullopt,
        "<= 1000 ms (the peer has no main page)");
    row("start: main page painted, warm", median(painted_warm), std::nullopt, "");

    // Before the other residents: a second instance of the program could not take the hotkeys.
    if (std::getenv("TARN_BENCH_SKIP_SAVE") == nullptr) save_rows(ours, rounds, panel, desktop);

    // Second launch and hotkey, with the resident parts running side by side.
    std::vector<std::unique_ptr<Resident>> residents;
    for (const Subject* subject : subjects) {
        residents.push_back(std::make_unique<Resident>());
        if (!start_resident(*subject, *residents.back(), panel, desktop)) {
            std::printf("  %s did not become ready\n", subject->name.c_str());
            if (subject->ours) return 1;
            // The program's figures still count; the peer's column stays empty.
            stop(residents.back()->pid);
            residents.pop_back();
        }
    }
    while (subjects.size() > residents.size()) subjects.pop_back();
    std::vector<double> launch_process[2], launch_clipboard[2], hotkey;
    const bool only_memory = std::getenv("TARN_BENCH_ONLY_MEMORY") != nullptr;
    for (int round = 0; round < (only_memory ? 0 : rounds); ++round) {
        for (size_t s = 0; s < subjects.size(); ++s) {
            const auto figures = capture_by_launch(*subjects[s], *residents[s], probe, &desktop);
            if (figures.process) launch_process[s].push_back(*figures.process);
            if (figures.clipboard) launch_clipboard[s].push_back(*figures.clipboard);
        }
        if (auto pressed = capture_by_hotkey(ours, *residents[0], probe, desktop))
            hotkey.push_back(*pressed);
    }
    const auto ours_launch = median(launch_clipboard[0]);
    const auto peer_launch = median(launch_clipboard[1]);
    row("second launch: launching process lives", median(launch_process[0]),
        median(launch_process[1]), "<= 30 ms");
    row("second launch, window in the tray: -> clipboard", ours_launch, peer_launch,
        "<= 0.50x the peer's `full -c`");
    row("hotkey -> clipboard", median(hotkey), std::nullopt,
        "<= 200 ms (the peer has no hotkey of its own)");
    if (!only_memory)
        row("1920x1080 screen grab alone", grab_alone(), std::nullopt, "single-digit ms");

    // Memory, with the same resident parts: hotkey captures for the program, `full -c` for the
    // peer.
    std::printf("\n  memory (PSS of the process and its web views)\n");
    row("8 s after the start", residents[0]->settled_pss,
        peer_present ? residents[1]->settled_pss : std::nullopt, "<= 160 MB", "MB");
    int taken = 0;
    std::optional<double> after_5, after_45, own_5, own_45;
    for (int target : {5, 45, 100}) {
        if (target > most_captures) break;
        for (; taken < target; ++taken) {
            capture_by_hotkey(ours, *residents[0], probe, desktop);
            if (residents.size() > 1) capture_by_launch(peer, *residents[1], probe);
        }
        wait_until([&] { return library_entries(residents[0]->home) >= size_t(target); });
        std::this_thread::sleep_for(std::chrono::seconds(3));
        double own = 0;
        const double ours_pss = pss_mib(residents[0]->pid, &own);
        if (target == 5) {
            after_5 = ours_pss;
            own_5 = own;
        }
        if (target == 45) {
            after_45 = ours_pss;
            own_45 = own;
        }
        const std::string label = "after " + std::to_string(target) + " captures";
        row(label.c_str(), ours_pss,
            peer_present ? std::optional(pss_mib(residents[1]->pid)) : std::nullopt,
            target == 100 ? "<= 300 MB" : "", "MB");
        if (target == 45 && after_5) {
            std::printf("  %-44s %7.2f MB %10s %8s   %s\n", "growth per capture, captures 6 to 45",
                        (*after_45 - *after_5) / 40, "-", "-", "<= 0.3 MB (a thumbnail)");
            std::printf("  %-44s %7.2f MB %10s %8s   %s\n", "  of it the processes' own memory",
                        (own - *own_5) / 40, "-", "-", "(anonymous and shared, no libraries)");
        }
        // Past the engine's warming up (its compiled code, heaps and caches), what each capture
        // keeps for good.
        if (target == 100 && own_45) {
            std::printf("  %-44s %7.2f MB %10s %8s   %s\n",
                        "own memory per capture, captures 46 to 100", (own - *own_45) / 55, "-",
                        "-", "(what each capture keeps)");
        }
    }

    // After the memory figures: the overlays' pages are no capture's.
    std::printf("\n");
    region_figures(ours, *residents[0], residents.size() > 1 ? residents[1].get() : nullptr,
                   rounds, desktop);
    std::this_thread::sleep_for(std::chrono::seconds(3));
    row(("memory after " + std::to_string(rounds) + " region sessions too").c_str(),
        pss_mib(residents[0]->pid), std::nullopt, "", "MB");
    for (auto& resident : residents) stop(resident->pid);
    residents.clear();

    // Last: it sets a busy desktop picture of its own.
    if (!only_memory)
        row("editor: Ctrl+C of an annotated 1920x1080 capture -> owner", editor_copy_owner(),
            std::nullopt, "<= 150 ms on a quiet machine");
    return 0;
}

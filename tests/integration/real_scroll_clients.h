#pragma once

// Real clients for the scrolling capture's tests and benchmark: a terminal (xterm) with a
// bitmap font and a GTK list of its own, each started as a child process.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/linux/spawned_helper.h"
#include "platform/x11/x11_window_lookup.h"

namespace tarn::testing {

using namespace std::chrono_literals;

// The terminal's layout: 6 x 13 cells after an inner border of 2, 80 columns by 40 rows.
constexpr uint32_t kCellWidth = 6, kCellRows = 13, kBorder = 2, kColumns = 80, kRows = 40;

inline bool wait_until(const std::function<bool()>& done, std::chrono::milliseconds limit = 30s) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(20ms);
    }
    return true;
}

// The managed window of the given process, once it is shown.
inline std::optional<uint32_t> window_of_process(platform::x11::X11WindowLookup& windows,
                                                 pid_t pid) {
    std::optional<uint32_t> found;
    wait_until([&] {
        auto stacking = windows.stacking_top_down();
        if (!stacking) return false;
        for (uint32_t window : *stacking) {
            auto facts = windows.facts(window);
            if (facts && facts->process_id == static_cast<uint32_t>(pid) && facts->visible) {
                found = window;
                return true;
            }
        }
        return false;
    });
    return found;
}

inline std::string numbered_line(uint32_t n) {
    return "line number " + std::to_string(n);
}

inline void write_numbered_log(const std::filesystem::path& path, uint32_t lines) {
    std::ofstream file(path);
    for (uint32_t n = 1; n <= lines; ++n) file << numbered_line(n) << "\n";
}

// The child process id of ours with this name, the newest, read from /proc.
inline std::optional<pid_t> child_named(const std::string& name) {
    std::optional<pid_t> newest;
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        const std::string pid_text = entry.path().filename();
        if (pid_text.find_first_not_of("0123456789") != std::string::npos) continue;
        std::ifstream stat(entry.path() / "stat");
        std::string pid, command, state;
        pid_t parent = 0;
        if (!(stat >> pid >> command >> state >> parent)) continue;
        if (parent == getpid() && command == "(" + name + ")") {
            const pid_t child = std::stoi(pid);
            if (!newest || child > *newest) newest = child;
        }
    }
    return newest;
}

struct Terminal {
    explicit Terminal(std::vector<std::string> args)
        : process("/usr/bin/xterm", [&] {
              std::vector<std::string> all{
                  "-fn",          "6x13", "-b",   std::to_string(kBorder),       "-geometry",
                  "80x40+120+80", "+sb",  "-xrm", "XTerm*scrollTtyOutput: false"};
              all.insert(all.end(), args.begin(), args.end());
              return all;
          }()) {}

    // Its window, once shown; nothing when it did not start.
    std::optional<uint32_t> start(platform::x11::X11WindowLookup& windows) {
        if (!process.start().ok()) return std::nullopt;
        const auto pid = child_named("xterm");
        if (!pid) return std::nullopt;
        return window_of_process(windows, *pid);
    }

    platform::linux_desktop::SpawnedHelper process;
};

// The GTK list, with commands over its standard input.
struct List {
    explicit List(uint32_t rows, uint32_t height)
        : process(TARN_LIST_FIXTURE_PATH,
                  {"--rows", std::to_string(rows), "--x", "100", "--y", "60", "--width", "420",
                   "--height", std::to_string(height)}) {}

    bool start() {
        if (!process.start().ok()) return false;
        auto line = process.read_line(std::chrono::steady_clock::now() + 30s);
        if (!line.ok() || !line->has_value() || (*line)->rfind("ready ", 0) != 0) return false;
        unsigned long id = 0;
        unsigned height = 0;
        if (std::sscanf((*line)->c_str(), "ready %lu %u", &id, &height) != 2) return false;
        window = static_cast<uint32_t>(id);
        row_height = height;
        return true;
    }

    // Scrolls the list so that `row` stands at the top, and waits until it is drawn.
    bool show_row_at_top(uint32_t row) {
        if (!process.write_line("top " + std::to_string(row)).ok()) return false;
        const std::string answer = "top " + std::to_string(row);
        for (;;) {
            auto line = process.read_line(std::chrono::steady_clock::now() + 10s);
            if (!line.ok() || !line->has_value()) return false;
            if (**line == answer) return true;
        }
    }

    platform::linux_desktop::SpawnedHelper process;
    uint32_t window = 0;
    uint32_t row_height = 0;
};

}  // namespace tarn::testing

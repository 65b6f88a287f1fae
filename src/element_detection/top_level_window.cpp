/*
 * Finds the window a user means at a screen point, passing over shell windows and those ignored by
 * title or class. top_level_window_at_point tries three sources in turn: the window the hit test
 * returns, that window's root, and then the stacking order from the top. read_window_info turns
 * the facts of a window id into a WindowInfo for each of them, and passed_over applies the same
 * test everywhere. Debug lines are written along the way and do not affect the choice.
 */
#include "element_detection/top_level_window.h"

#include <array>
#include <string_view>
#include <vector>

#include "base/format.h"

namespace tarn::element_detection {
namespace {

// Limits only the debug output; the search itself goes on as far as it needs to.
constexpr size_t kDescriptionLinesShown = 8;

constexpr std::array<std::string_view, 16> kIgnoredClasses = {
    "Progman",
    "WorkerW",
    "Shell_TrayWnd",
    "SysListView32",
    "CtrlNotifySink",
    "SHELLDLL_DefView",
    "MSTaskListWClass",
    "Shell_SecondaryTrayWnd",
    "Intermediate D3D Window",
    "TarnNativeRegionSelector",
    "Windows.UI.Core.CoreWindow",
    "ApplicationFrameTitleBarWindow",
    "ApplicationFrameInputSinkWindow",
    "Windows.UI.Composition.DesktopWindowContentBridge",
    "Windows.UI.Input.InputSite.WindowClass",
    "IslandWindow",
};

bool contains(const std::string& text, std::string_view part) {
    return text.find(part) != std::string::npos;
}

std::string handle_text(uint32_t window) {
    return fmt::format("HWND(0x{:x})", window);
}

// A target must be neither ignored by its texts nor part of the shell. Our other windows count
// like anyone's: the frozen picture shows them, so a click on them means them.
bool passed_over(const WindowInfo& info) {
    // Either reason is enough: a shell window is passed over even when neither its title nor its
    // class is on a list.
    return info.shell || is_ignored_window(info.title, info.class_name);
}

std::string candidate_line(const char* which, const WindowInfo& info) {
    return fmt::format(
        "[snap/windows] raw {} candidate: pid={} class='{}' title='{}' rect=({}, {}) {}x{} "
        "ignored={}",
        which, info.process_id, info.class_name, info.title, info.left, info.top, info.width(),
        info.height(), passed_over(info));
}

}  // namespace

// Class names in the list must match exactly, while most title texts may appear anywhere.
// FolderView and Program Manager must be the whole title, so a document called "FolderView notes"
// remains a target.
bool is_ignored_window(const std::string& title, const std::string& class_name) {
    if (contains(title, "Region Selection")) return true;
    for (std::string_view ignored : kIgnoredClasses) {
        if (class_name == ignored) return true;
    }
    if (contains(class_name, "ShellHandwritingCanvas")) return true;
    if (contains(title, "Shell Handwriting Canvas") || contains(title, "Click to Do") ||
        contains(title, "Windows Input Experience")) {
        return true;
    }
    return title == "FolderView" || title == "Program Manager";
}

std::optional<WindowInfo> read_window_info(platform::WindowLookup& lookup, uint32_t window) {
    // Zero stands for no window here, which lets the caller pass on a hit test without a result
    // unchecked.
    if (window == 0) return std::nullopt;
    auto facts = lookup.facts(window);
    if (!facts) return std::nullopt;
    WindowInfo info;
    info.title = std::move(facts->title);
    info.class_name = std::move(facts->class_name);
    // Both ids start out the same; a caller that reached this window through another one replaces
    // hit_window.
    info.hit_window = window;
    info.target_window = window;
    info.left = facts->rect.x;
    info.top = facts->rect.y;
    // The sum is formed in 64 bits and then narrowed. WindowInfo::width() subtracts in 64 bits and
    // narrows to 32 unsigned bits, so it gives back the original width even if the edge wrapped.
    info.right = static_cast<int32_t>(int64_t{facts->rect.x} + facts->rect.width);
    info.bottom = static_cast<int32_t>(int64_t{facts->rect.y} + facts->rect.height);
    info.process_id = facts->process_id;
    info.shell = facts->shell;
    return info;
}

std::string describe_window(platform::WindowLookup& lookup, uint32_t window) {
    // A window whose facts cannot be read still gets a line, with pid 0 and empty texts.
    auto facts = lookup.facts(window);
    return fmt::format("hwnd={} pid={} class='{}' title='{}'", handle_text(window),
                       facts ? facts->process_id : 0, facts ? facts->class_name : "",
                       facts ? facts->title : "");
}

Result<WindowInfo> top_level_window_at_point(platform::WindowLookup& lookup, int32_t x, int32_t y,
                                             const SnapDebug& debug) {
    // A failed hit test counts as no hit: the enumeration still decides.
    auto hit_test = lookup.window_at(x, y);
    // Two levels are unwrapped: the lookup may fail, or succeed without finding a window. Both
    // become 0.
    const uint32_t hit = hit_test && *hit_test ? **hit_test : 0;
    if (debug.on()) {
        debug.write(
            hit ? fmt::format("[snap/windows] raw WindowFromPoint at ({}, {}) -> {}", x, y,
                              describe_window(lookup, hit))
                : fmt::format("[snap/windows] WindowFromPoint returned invalid at ({}, {})", x, y));
    }

    if (auto exact = read_window_info(lookup, hit)) {
        // Set before any return, so the caller can tell a window seen at the point from one found
        // by enumeration.
        exact->from_hit_test = true;
        if (debug.on()) debug.write(candidate_line("exact", *exact));
        if (!passed_over(*exact)) return std::move(*exact);
    }
    if (hit) {
        // When the root cannot be read the hit window stands in for it; it is then judged a second
        // time with the same test and the search moves on to the stacking order.
        const uint32_t root = lookup.root_of(hit).value_or(hit);
        if (auto top = read_window_info(lookup, root)) {
            // read_window_info put the root's id here. The hit id is restored, while target_window
            // keeps the root that the title and rectangle belong to.
            top->hit_window = hit;
            top->from_hit_test = true;
            if (debug.on()) debug.write(candidate_line("root", *top));
            if (!passed_over(*top)) return std::move(*top);
        }
    }

    // Topmost first; every visible window holding the point is described, found or not.
    std::vector<std::string> lines;
    std::optional<WindowInfo> found;
    auto stacking = lookup.stacking_top_down();
    // A failed listing is treated as an empty one, so it ends in the ordinary "not found" failure
    // below.
    for (uint32_t window : stacking ? *stacking : std::vector<uint32_t>{}) {
        auto facts = lookup.facts(window);
        if (!facts || !facts->visible) continue;
        const int64_t right = int64_t{facts->rect.x} + facts->rect.width;
        const int64_t bottom = int64_t{facts->rect.y} + facts->rect.height;
        // Right and bottom edges are outside: a window at x = 0 with width 100 holds 99 but not
        // 100.
        if (x < facts->rect.x || x >= right || y < facts->rect.y || y >= bottom) continue;
        auto info = read_window_info(lookup, window);
        // The facts are read a second time here, and a window that has gone in between is skipped.
        if (!info) continue;
        lines.push_back(fmt::format(
            "candidate hwnd={} pid={} class='{}' title='{}' rect=({}, {}) {}x{} ignored={}",
            handle_text(window), info->process_id, info->class_name, info->title, info->left,
            info->top, info->width(), info->height(), passed_over(*info)));
        // Windows without a known process are refused only in this search; the two hit test steps
        // accept them.
        if (info->process_id == 0 || passed_over(*info)) continue;
        found = std::move(info);
        // The list runs from the top, so the first match is the one in front, and the lines cover
        // it and the matches above it.
        break;
    }
    for (size_t i = 0; i < lines.size() && i < kDescriptionLinesShown; ++i) {
        if (debug.on()) debug.write("[snap/windows] " + lines[i]);
    }
    if (found) return std::move(*found);
    return fail(
        fmt::format("No non-overlay top-level window found under cursor at ({}, {})", x, y));
}

}  // namespace tarn::element_detection

/*
 * Answers which window lies under a point, as JSON. get_window_at_point first asks
 * top_level_window_at_point; only if that fails does it list the capturable windows, filter them
 * with windows_at_point and take the first that remains. Both ways give the same six keys, so
 * callers need not know which one answered. Progress lines go to err_line on either path, so it
 * must hold a callable function.
 */
#include "element_detection/window_at_point.h"

#include "base/format.h"
#include "base/utf8.h"
#include "element_detection/top_level_window.h"

namespace tarn::element_detection {
namespace {

constexpr const char* kNothingHere =
    "No window found at this position. You may have clicked on the desktop or outside all "
    "windows.";

// Sums wrap as 32-bit signed numbers do.
bool holds(const capture::CapturableWindow& window, int32_t x, int32_t y) {
    // Adding as unsigned makes the wrap well defined: x = -100 with width 300 gives 200. An edge
    // past the largest signed value turns negative, and the window then holds no point with a
    // positive x.
    const auto right = static_cast<int32_t>(static_cast<uint32_t>(window.x) + window.width);
    const auto bottom = static_cast<int32_t>(static_cast<uint32_t>(window.y) + window.height);
    return x >= window.x && x < right && y >= window.y && y < bottom;
}

}  // namespace

bool is_ignored_window_title(const std::string& title) {
    // Trimming first lets the prefix and whole-title tests below work despite surrounding blanks,
    // and makes a title of blanks only count as empty.
    const std::string trimmed = base::trim_unicode_whitespace(title);
    return trimmed.empty() || trimmed.find("Region Selection") != std::string::npos ||
           trimmed.find("Tarn Screenshot") != std::string::npos ||
           trimmed.rfind("Desktop @ QRect", 0) == 0 || trimmed == "Plasma" ||
           trimmed.find("plasmashell") != std::string::npos;
}

std::vector<capture::CapturableWindow> windows_at_point(
    const std::vector<capture::CapturableWindow>& entries, int32_t x, int32_t y) {
    std::vector<capture::CapturableWindow> kept;
    for (const auto& entry : entries) {
        // Entries are kept in the order of the list, on which the caller relies when it takes the
        // first one.
        if (holds(entry, x, y) && !is_ignored_window_title(entry.title)) kept.push_back(entry);
    }
    return kept;
}

base::Json window_at_point_json(const capture::CapturableWindow& window) {
    return base::Json{{"height", window.height}, {"id", window.id}, {"title", window.title},
                      {"width", window.width},   {"x", window.x},   {"y", window.y}};
}

Result<base::Json> get_window_at_point(const WindowAtPointDeps& deps, int32_t x, int32_t y) {
    auto found = top_level_window_at_point(deps.lookup, x, y, deps.debug);

    if (found) {
        deps.err_line(
            fmt::format("[snap/windows] get_window_at_point -> pid={} class='{}' title='{}' "
                        "rect=({}, {}) {}x{}",
                        found->process_id, found->class_name, found->title, found->left, found->top,
                        found->width(), found->height()));
        // The id is that of the window the title and rectangle describe, which may be the root of
        // the window that was hit.
        return base::Json{{"height", found->height()}, {"id", found->target_window},
                          {"title", found->title},     {"width", found->width()},
                          {"x", found->left},          {"y", found->top}};
    }

    deps.err_line(fmt::format(
        "[snap/windows] get_window_at_point falling back to the window manager's window list: {}",
        found.error()));
    deps.err_line("The fall-back method takes the first listed window that holds the point");
    auto first_list = capture::list_windows(deps.capture);
    // A failure of this first listing ends the call, although its entries are only written out.
    if (!first_list) return std::move(first_list).take_error();
    deps.err_line(fmt::format("Found {} windows total", first_list->size()));
    for (const auto& window : *first_list) {
        deps.err_line(fmt::format("  Window: '{}' at ({}, {}) size {}x{}", window.title, window.x,
                                  window.y, window.width, window.height));
    }
    // A fresh listing decides; the first only feeds the lines above.
    auto second_list = capture::list_windows(deps.capture);
    if (!second_list) return std::move(second_list).take_error();
    // The filter runs on the second listing, so the number of windows kept may not fit the total
    // logged above if windows opened or closed in between.
    const auto kept = windows_at_point(*second_list, x, y);
    deps.err_line(fmt::format("After filtering, {} windows remain", kept.size()));
    if (kept.empty()) {
        deps.err_line(fmt::format("Point ({}, {}) is not inside any window", x, y));
        return fail(kNothingHere);
    }
    // The first entry wins when several windows hold the point; nothing here compares their
    // stacking or size.
    const auto& window = kept.front();
    deps.err_line(fmt::format("  Point ({}, {}) is inside window '{}'", x, y, window.title));
    deps.err_line(
        fmt::format("Found window via fallback: {} at ({}, {})", window.title, window.x, window.y));
    return window_at_point_json(window);
}

}  // namespace tarn::element_detection

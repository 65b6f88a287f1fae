#include "overlay/selection_session.h"

#include <algorithm>
#include <chrono>

#include "base/format.h"
#include "base/json.h"
#include "overlay/overlay_screenshot.h"
#include "overlay/session_end.h"

namespace tarn::overlay {
namespace {

constexpr std::chrono::milliseconds kAfterStaleOverlays{90};

host::WindowSpec overlay_window_spec(const std::string& label, const OverlayMetadata& place) {
    host::WindowSpec spec;
    spec.label = label;
    spec.page = "index.html";
    spec.title = "Region Selection";
    // Placed on its monitor from the start, in physical pixels.
    spec.x = place.x;
    spec.y = place.y;
    spec.width = static_cast<int>(std::min<uint32_t>(place.width, INT32_MAX));
    spec.height = static_cast<int>(std::min<uint32_t>(place.height, INT32_MAX));
    spec.transparent = true;
    spec.always_on_top = true;
    spec.skip_taskbar = true;
    spec.resizable = false;
    // A frame would keep the overlay from lying exactly on its monitor.
    spec.decorations = false;
    spec.visible = true;
    spec.focus = true;
    return spec;
}

ScreenBox bounding_box(const std::vector<platform::Monitor>& monitors) {
    ScreenBox box{monitors.front().x, monitors.front().y, 0, 0};
    box.right =
        static_cast<int32_t>(static_cast<uint32_t>(monitors.front().x) + monitors.front().width);
    box.bottom =
        static_cast<int32_t>(static_cast<uint32_t>(monitors.front().y) + monitors.front().height);
    for (const auto& monitor : monitors) {
        box.left = std::min(box.left, monitor.x);
        box.top = std::min(box.top, monitor.y);
        box.right = std::max(
            box.right, static_cast<int32_t>(static_cast<uint32_t>(monitor.x) + monitor.width));
        box.bottom = std::max(
            box.bottom, static_cast<int32_t>(static_cast<uint32_t>(monitor.y) + monitor.height));
    }
    return box;
}

}  // namespace

Result<bool> selector_session_active(SelectionState& state) {
    auto session = state.session.lock();
    if (!session) return fail(lock_error_text());
    return (*session)->has_value();
}

bool overlays_active(SelectionState& state) {
    auto metadata = state.metadata.lock();
    return metadata && !(*metadata)->empty();
}

std::optional<std::string> read_selector_mode(SelectionState& state) {
    auto mode = state.mode.lock();
    if (!mode) return std::nullopt;
    return **mode;
}

Result<std::string> get_overlay_mode(SelectionState& state) {
    auto mode = state.mode.lock();
    if (!mode) return fail(lock_error_text());
    return (*mode)->value_or("region");
}

size_t destroy_stale_overlay_windows(host::Windows& windows, const LogLine& err_line) {
    size_t found = 0;
    for (const std::string& label : windows.labels()) {
        if (!is_overlay_window_label(label)) continue;
        ++found;
        (void)windows.hide(label);
        if (auto destroyed = windows.destroy(label); !destroyed) {
            err_line(fmt::format("[overlay/cleanup] failed to destroy stale overlay window {}: {}",
                                 label, destroyed.error()));
        }
    }
    return found;
}

std::map<std::string, OverlayMetadata> plan_overlay_windows(
    const std::vector<platform::Monitor>& monitors) {
    std::map<std::string, OverlayMetadata> plan;
    for (size_t i = 0; i < monitors.size(); ++i) {
        const auto& monitor = monitors[i];
        plan[overlay_label(i)] = {monitor.width, monitor.height, monitor.x, monitor.y};
    }
    return plan;
}

void emit_overlay_screenshot_ready(host::Windows& windows, host::Events& events, uint64_t session,
                                   const LogLine& err_line) {
    const std::string payload = base::Json{{"sessionId", session}}.dump();
    for (const std::string& label : windows.labels()) {
        if (!is_overlay_window_label(label)) continue;
        // Sent once per overlay; every page hears each one.
        if (auto sent = events.emit_json("overlay-screenshot-ready", payload); !sent) {
            err_line(fmt::format("[overlay/event] failed to emit {} to {}: {}",
                                 "overlay-screenshot-ready", label, sent.error()));
        }
    }
}

Status open_region_overlay(const SessionDeps& deps, bool scrolling) {
    SelectionState& state = deps.state;
    const std::string mode = scrolling ? "scrolling" : "region";
    deps.err_line(fmt::format("[selector/start] open_region_overlay requested mode={}", mode));

    auto active = selector_session_active(state);
    if (!active) return std::move(active).take_error();
    if (*active) {
        deps.err_line(
            "[selector/start] ignoring duplicate selector start while a session is already active");
        return {};
    }
    if (!scrolling && !deps.write_overlay_bmps) {
        return fail("Region selection is not available in this build yet");
    }

    const size_t stale = destroy_stale_overlay_windows(deps.windows, deps.err_line);
    const uint64_t session_number = ++state.session_counter;
    state.hover_detection_paused = false;
    if (stale > 0) deps.sleeper.sleep_for(kAfterStaleOverlays);
    deps.err_line(fmt::format("[selector/session {}] phase={} {}", session_number, "starting",
                              "mode=" + mode));

    {
        auto stored = state.mode.lock();
        if (!stored) return fail(lock_error_text());
        **stored = mode;
    }

    auto monitors = deps.screen.monitors();
    if (!monitors) return fail(fmt::format("Failed to get monitors: {}", monitors.error()));
    if (monitors->empty()) return fail("No monitors found");
    deps.err_line("=== Monitor Layout ===");
    for (size_t i = 0; i < monitors->size(); ++i) {
        const auto& monitor = (*monitors)[i];
        deps.err_line(fmt::format("Monitor {}: \"{}\" at ({}, {}) size {}x{} {}", i, monitor.name,
                                  monitor.x, monitor.y, monitor.width, monitor.height,
                                  monitor.is_primary ? "[PRIMARY]" : ""));
    }
    deps.err_line("Creating per-monitor overlay windows...");
    deps.err_line("===================");
    const ScreenBox box = bounding_box(*monitors);

    {
        auto screenshot = state.screenshot.lock();
        if (!screenshot) return fail(lock_error_text());
        (*screenshot)->reset();
    }
    clear_overlay_bmp_cache(state);
    const auto plan = plan_overlay_windows(*monitors);
    {
        auto metadata = state.metadata.lock();
        if (!metadata) return fail(lock_error_text());
        **metadata = plan;
    }
    {
        auto session = state.session.lock();
        if (!session) return fail(lock_error_text());
        SelectorSession record;
        record.mode = mode;
        record.phase = "windows_created";
        for (const auto& [label, place] : plan) record.expected_labels.insert(label);
        record.session_number = session_number;
        **session = std::move(record);
    }

    if (scrolling) {
        if (auto captured =
                capture_session_screenshot(state, deps.screen, session_number, box, deps.err_line);
            !captured) {
            // No overlay exists yet that could end the session, so it ends here; a new start can
            // then succeed.
            (void)end_selector_session(state, deps.windows, deps.err_line);
            return captured;
        }
    } else if (auto written = deps.write_overlay_bmps(session_number, plan); !written) {
        (void)end_selector_session(state, deps.windows, deps.err_line);
        return written;
    }

    for (size_t j = 0; j < plan.size(); ++j) {
        const std::string label = overlay_label(j);
        const auto place = plan.find(label);
        if (place == plan.end()) {
            deps.err_line(fmt::format("[overlay] missing overlay state for {}", label));
            continue;
        }
        const OverlayMetadata& m = place->second;
        deps.err_line(fmt::format("Overlay {} => position({}, {}) size({}x{})", label, m.x, m.y,
                                  m.width, m.height));
        if (auto created = deps.windows.create(overlay_window_spec(label, m)); !created) {
            return fail(
                fmt::format("Failed to create overlay window {}: {}", label, created.error()));
        }
        if (auto shown = deps.windows.show(label); !shown) {
            return fail(fmt::format("Failed to show overlay window {}: {}", label, shown.error()));
        }
    }
    if (deps.windows.exists("overlay")) {
        if (auto focused = deps.windows.set_focus("overlay"); !focused) {
            return fail(fmt::format("Failed to focus overlay window: {}", focused.error()));
        }
    }
    emit_overlay_screenshot_ready(deps.windows, deps.events, session_number, deps.err_line);
    return {};
}

Status start_scrolling_selection(const SessionDeps& deps) {
    deps.err_line("[selector/start] command requested scrolling selection");
    if (deps.prepare_main_window) deps.prepare_main_window();
    return open_region_overlay(deps, true);
}

}  // namespace tarn::overlay

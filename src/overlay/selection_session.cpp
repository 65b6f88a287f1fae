// The start of a selection session: the reservation, the monitors, the frozen pictures, the
// overlays shown over them and the picture files.
#include "overlay/selection_session.h"

#include <chrono>

#include "base/format.h"
#include "base/json.h"
#include "overlay/overlay_pictures.h"
#include "overlay/overlay_screenshot.h"
#include "overlay/overlay_show.h"
#include "overlay/session_end.h"
#include "overlay/waiting_start.h"

namespace tarn::overlay {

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

namespace {

constexpr std::chrono::milliseconds kAfterStaleOverlays{90};

// Reserves the session in the same hold of its lock as the duplicate check, so of two starts at
// once only one goes on. Answers the new session's number, or nothing for a duplicate.
Result<std::optional<uint64_t>> reserve_session(SelectionState& state, const std::string& mode) {
    auto session = state.session.lock();
    if (!session) return fail(lock_error_text());
    if ((*session)->has_value()) return std::optional<uint64_t>();
    SelectorSession record;
    record.mode = mode;
    record.phase = "starting";
    const uint64_t number = ++state.session_counter;
    record.session_number = number;
    **session = std::move(record);
    return std::optional<uint64_t>(number);
}

// Everything after the reservation; a failure here is cleaned up by the caller.
Status run_session_start(const SessionDeps& deps, const std::string& mode,
                         uint64_t session_number) {
    SelectionState& state = deps.state;
    const bool scrolling = mode == "scrolling";
    const size_t stale = hide_stale_overlay_windows(deps.windows, deps.err_line);
    state.hover_detection_paused = false;
    state.pages_ask_on_hover = false;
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
        // Ended meanwhile (the overlays' close, a hand-over): nothing more to start.
        if (!(*session)->has_value() || (**session)->session_number != session_number) return {};
        SelectorSession& record = ***session;
        record.phase = "windows_created";
        for (const auto& [label, place] : plan) record.expected_labels.insert(label);
    }

    std::vector<OverlayPicture> crops;
    if (scrolling) {
        if (auto captured =
                capture_session_screenshot(state, deps.screen, session_number, box, deps.err_line);
            !captured) {
            return captured;
        }
        auto cropped = crop_overlay_pictures(state, plan);
        if (!cropped) return std::move(cropped).take_error();
        crops = std::move(*cropped);
    }
    if (auto shown = show_overlays(deps, session_number, plan, crops); !shown) return shown;
    if (state.session_counter.load() != session_number) return {};
    if (!scrolling) {
        // Written while the overlays are already up, from the very pixels they show.
        auto folder = deps.captures_folder
                          ? deps.captures_folder()
                          : Result<std::filesystem::path>(fail("no captures folder"));
        if (!folder) {
            return fail(fmt::format("Failed to create overlay BMP directory {}: {}",
                                    "tarn-screenshot-captures", folder.error()));
        }
        auto pictures = read_overlay_pictures(deps, plan);
        if (!pictures) return std::move(pictures).take_error();
        if (auto written = write_overlay_bmps(state, session_number, *pictures, *folder);
            !written) {
            return written;
        }
    }
    emit_overlay_screenshot_ready(deps.windows, deps.events, session_number, deps.err_line);
    return {};
}

Status start_with_main_window(const SessionDeps& deps, bool scrolling) {
    // A start during a session is turned away (or waits for its end, which starts again): that
    // session's frozen picture holds the main window, and the overlay has taken its focus, so
    // getting it ready for a capture now would hide it from under the picture that shows it.
    const Result<bool> running = selector_session_active(deps.state);
    if (!(running && *running) && deps.prepare_main_window) deps.prepare_main_window();
    Status started = open_region_overlay(deps, scrolling);
    // With the main window hidden and no overlay, the program would look gone.
    if (!started && deps.show_main_window) deps.show_main_window();
    return started;
}

}  // namespace

Status open_region_overlay(const SessionDeps& deps, bool scrolling) {
    const std::string mode = scrolling ? "scrolling" : "region";
    deps.err_line(fmt::format("[selector/start] open_region_overlay requested mode={}", mode));
    auto reserved = reserve_session(deps.state, mode);
    if (!reserved) return std::move(reserved).take_error();
    if (!*reserved) {
        // Only the next capture pressed as a Copy hands this one over waits for it.
        if (!scrolling && keep_waiting_start(deps.state, std::chrono::steady_clock::now())) {
            deps.err_line(
                "[selector/start] a session is still active; this region start is taken if it "
                "ends within the next moments");
            return {};
        }
        deps.err_line(
            "[selector/start] ignoring duplicate selector start while a session is already "
            "active");
        return {};
    }
    const uint64_t session_number = **reserved;
    Status started = run_session_start(deps, mode, session_number);
    if (!started && deps.state.session_counter.load() != session_number) {
        // Ended while it started (an Escape as the overlays came up): what failed is the rest of
        // a start no one waits for, and the end has cleaned up already. A failure told now would
        // be an error box over a cancel, and its clean-up could end a session begun since.
        deps.err_line(fmt::format("[selector/session {}] ended while starting: {}", session_number,
                                  started.error()));
        return {};
    }
    if (!started) {
        // A failed start ends its own session: no overlay, picture file or record stays, and
        // the next start can succeed.
        (void)end_selector_session(deps.state, deps.windows, deps.surfaces, deps.err_line);
    }
    return started;
}

Status start_region_selection(const SessionDeps& deps) {
    // The request itself is logged where it is routed, for the native selector as well.
    return start_with_main_window(deps, false);
}

Status start_scrolling_selection(const SessionDeps& deps) {
    deps.err_line("[selector/start] command requested scrolling selection");
    return start_with_main_window(deps, true);
}

}  // namespace tarn::overlay

#include "overlay/selection_session.h"

#include <algorithm>
#include <chrono>

#include "base/format.h"
#include "base/json.h"
#include "overlay/overlay_pictures.h"
#include "overlay/overlay_screenshot.h"
#include "overlay/session_end.h"
#include "overlay/waiting_start.h"

namespace tarn::overlay {
namespace {

constexpr std::chrono::milliseconds kAfterStaleOverlays{90};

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

size_t hide_stale_overlay_windows(host::Windows& windows, const LogLine& err_line) {
    size_t found = 0;
    for (const std::string& label : windows.labels()) {
        if (!is_overlay_window_label(label) || !windows.is_visible(label)) continue;
        ++found;
        if (auto hidden = windows.hide(label); !hidden) {
            err_line(fmt::format("[overlay/cleanup] failed to hide stale overlay window {}: {}",
                                 label, hidden.error()));
        }
    }
    return found;
}

host::WindowSpec overlay_window_spec(const std::string& label) {
    host::WindowSpec spec;
    spec.label = label;
    spec.page = "index.html";
    spec.title = "Region Selection";
    spec.x = 0;
    spec.y = 0;
    spec.width = 1;
    spec.height = 1;
    spec.transparent = true;
    spec.backdrop_tint = kOverlayDim;
    spec.always_on_top = true;
    spec.skip_taskbar = true;
    spec.resizable = false;
    spec.decorations = false;
    spec.unmanaged = true;
    spec.visible = false;
    spec.focus = true;
    return spec;
}

void prepare_overlay_windows(const SessionDeps& deps) {
    auto monitors = deps.screen.monitors();
    if (!monitors) return;
    for (size_t i = 0; i < monitors->size(); ++i) {
        const std::string label = overlay_label(i);
        if (deps.windows.exists(label)) continue;
        if (auto created = deps.windows.create(overlay_window_spec(label)); !created) {
            deps.err_line(fmt::format("[overlay] failed to prepare overlay window {}: {}", label,
                                      created.error()));
        }
    }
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

namespace {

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

// A page loaded while its session started (one renewed just before) can report ready before its
// window shows, and the show holds the window's input until the page reports: it never would
// again, and every press and drag on that overlay would be lost.
void release_input_of_pages_ready(const SessionDeps& deps, uint64_t session_number,
                                  const std::vector<std::string>& shown) {
    std::vector<std::string> ready;
    {
        auto session = deps.state.session.lock();
        if (!session || !(*session)->has_value() || (**session)->session_number != session_number)
            return;
        for (const std::string& label : shown) {
            if ((**session)->ready_labels.count(label)) ready.push_back(label);
        }
    }
    for (const std::string& label : ready) {
        if (auto released = deps.surfaces.release_held_input(label); !released) {
            deps.err_line(fmt::format("[selector/session {}] input held for {} is lost: {}",
                                      session_number, label, released.error()));
        }
    }
}

// Places each planned overlay over its frozen picture (in region mode the screen copied by the
// display itself, so nothing has to be sent before the windows can show it; in scrolling mode its
// part of the session's capture), then shows them all, the first focused before the others show.
// Nothing more once the session has ended meanwhile.
Status show_overlays(const SessionDeps& deps, uint64_t session_number, const OverlayPlan& plan,
                     const std::vector<OverlayPicture>& crops) {
    std::vector<std::string> placed;
    for (size_t j = 0; j < plan.size(); ++j) {
        const std::string label = overlay_label(j);
        const auto place = plan.find(label);
        if (place == plan.end()) {
            deps.err_line(fmt::format("[overlay] missing overlay state for {}", label));
            continue;
        }
        if (deps.state.session_counter.load() != session_number) return {};
        const OverlayMetadata& m = place->second;
        if (m.width == 0 || m.height == 0) return fail("Invalid region size");
        deps.err_line(fmt::format("Overlay {} => position({}, {}) size({}x{})", label, m.x, m.y,
                                  m.width, m.height));
        if (!deps.windows.exists(label)) {
            if (auto created = deps.windows.create(overlay_window_spec(label)); !created) {
                return fail(
                    fmt::format("Failed to create overlay window {}: {}", label, created.error()));
            }
        }
        Status configured = deps.surfaces.place(label, m.x, m.y, m.width, m.height);
        if (configured && crops.empty()) {
            configured = deps.surfaces.freeze_backdrop(label, m.x, m.y, m.width, m.height);
        } else if (configured) {
            const auto crop =
                std::find_if(crops.begin(), crops.end(),
                             [&](const OverlayPicture& p) { return p.label == label; });
            configured =
                deps.surfaces.set_backdrop(label, crop == crops.end() ? nullptr : crop->picture);
        }
        if (!configured) {
            return fail(fmt::format("Failed to configure overlay window {}: {}", label,
                                    configured.error()));
        }
        placed.push_back(label);
    }
    // Shown once every picture is frozen, so no overlay is in another's picture. The first takes
    // the keyboard before the next one shows: a press on a later overlay takes it for that one,
    // and a focus given after it would send the user's keys to an overlay they did not touch.
    for (const std::string& label : placed) {
        if (auto shown = deps.windows.show(label); !shown) {
            return fail(fmt::format("Failed to show overlay window {}: {}", label, shown.error()));
        }
        if (label != "overlay") continue;
        if (auto focused = deps.windows.set_focus(label); !focused) {
            return fail(fmt::format("Failed to focus overlay window: {}", focused.error()));
        }
    }
    release_input_of_pages_ready(deps, session_number, placed);
    return {};
}

// The pictures the overlays show, as pixels, for the picture files.
Result<std::vector<OverlayPicture>> read_overlay_pictures(const SessionDeps& deps,
                                                          const OverlayPlan& plan) {
    std::vector<OverlayPicture> pictures;
    for (const auto& [label, place] : plan) {
        auto picture = deps.surfaces.read_backdrop(label);
        if (!picture) return std::move(picture).take_error();
        pictures.push_back({label, place, std::make_shared<base::RgbaImage>(std::move(*picture))});
    }
    return pictures;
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

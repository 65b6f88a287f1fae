/*
 * Joins the overlay sessions, hover detection and the native selector to the host and capture
 * units, and supplies the bodies of the pages' selection commands. A region start first passes the
 * capture gate and then goes by region_routes_, either to the native selector or to an overlay
 * session. The close command, the hand-over of a region and the loss of the web process end a
 * session through end_session, which also gives a waiting start its turn. The callbacks keep
 * references to this object and to the units passed in, so these must outlive them.
 */
#include "wiring/selection_wiring.h"

#include <chrono>

#include "app/app_commands.h"
#include "app/app_config.h"
#include "app/captures_without_pages.h"
#include "app/main_window.h"
#include "app/settings_file.h"
#include "app/tray_menu.h"
#include "base/format.h"
#include "capture/temp_capture.h"
#include "element_detection/native_selector.h"
#include "overlay/overlay_pictures.h"
#include "overlay/overlay_region_pixels.h"
#include "overlay/overlay_screenshot.h"
#include "overlay/session_end.h"
#include "overlay/waiting_start.h"
#include "platform/x11/x11_selector_window.h"
#include "wiring/replies.h"

namespace tarn::wiring {

// Members are built in the order the header declares them, so native_selector exists before
// region_routes_ takes it. The lambdas that capture this read session_deps_ when they are called,
// not when they are built.
SelectionWiring::SelectionWiring(overlay::SelectionState& state, HostWiring& host,
                                 CaptureWiring& capture, ElementDetectionWiring& detection,
                                 host::TaskRuntime& runtime, TellRegionFailure tell_region_failure)
    : hover_detection(
          {state, host.host, host.host, [&capture] { return capture.screen.cursor_position(); },
           [&detection](int32_t x, int32_t y) {
               return element_detection::get_elements_at_point(detection.hover_elements_deps, x, y);
           },
           capture.sleeper, app::write_stderr_line}),
      native_selector({[&capture, &detection](const std::atomic<bool>& stop) {
                           // The selector's dependencies are put together anew for each run. The
                           // stop flag belongs to the caller and is const here, so a run can watch
                           // it but not set it.
                           return element_detection::run_native_selector(
                               {capture.screen,
                                [](const platform::SelectorWindowSpec& spec) {
                                    return platform::x11::open_x11_selector_window(spec);
                                },
                                detection.selector_candidates, capture.clock,
                                app::write_stderr_line},
                               stop);
                       },
                       host.host, host.main_page_events,
                       [](std::span<const uint8_t> png) {
                           return capture::write_temp_capture("native-selector", png);
                       },
                       capture.clock, app::write_stderr_line, std::move(tell_region_failure),
                       [&capture](capture::CaptureDataPayload& payload) {
                           capture.commands.keep_in_intake(payload, "region");
                       }}),
      state_(state),
      host_(host),
      capture_(capture),
      runtime_(runtime),
      session_deps_{state,
                    host.host,
                    host.host,
                    host.main_page_events,
                    capture.screen,
                    capture.sleeper,
                    app::write_stderr_line,
                    [&host, &capture] {
                        app::prepare_main_window_for_capture(host.host, capture.sleeper,
                                                             capture.main_window_on_screen);
                    },
                    [&host] { app::show_main_window(host.host); },
                    [] { return capture::private_temp_folder(capture::kTempCapturesFolderName); }},
      region_routes_{native_selector,
                     [this]() -> Status {
                         // Overlays whose pages stay closed would cover the screen with nothing.
                         if (host_.main_page_events.given_up()) {
                             // Asked at each start and not once, since given_up can turn true
                             // while the program runs: WebProcessWiring gives the main page up
                             // after repeated losses.
                             return fail(app::kCaptureNeedsPages);
                         }
                         return overlay::start_region_selection(session_deps_);
                     },
                     overlay::native_selector_switch_from_environment, app::write_stderr_line},
      region_to_app_deps_{
          [&state] { return overlay::claim_session_publish(state); },
          [&state, &host] { return overlay::read_frozen_monitor_pictures(state, host.host); },
          [this] { return end_session(); },
          [&capture](capture::RawCapture picture, bool copy_to_cb) {
              return capture.commands.region_png_of(std::move(picture), copy_to_cb);
          },
          [&capture](const app::RegionArgs& a) { return capture.commands.capture_region_png(a); },
          // Held for the main page like every other capture, so one taken while it loads is kept.
          host.main_page_events, host.host, capture.sleeper, app::write_stderr_line} {
    // Installed in the body, when all members exist, because the handler uses session_deps_ and
    // the host may call it from here on.
    host.host.set_unmanaged_escape_handler([this](const std::string& label) {
        return overlay::cancel_before_page_ready(session_deps_, label);
    });
}

// The page command and the waiting start in end_session both come through here, so neither gets
// past the capture gate.
app::Reply SelectionWiring::start_region_selection() {
    // A start that is turned away is answered with "null", not with an error, so the caller sees
    // no failure.
    if (host_.capture_gate.turns_away("region", "selection start")) return std::string("null");
    // This overload takes the routes. Calling the one that takes session_deps_ here would skip
    // both the native selector and the check for pages that stay closed.
    return null_or_error(overlay::start_region_selection(region_routes_));
}

// Ends the session, then lets a start that waited for the end go ahead. The result tells of the
// ending alone. Code that called overlay::end_selector_session directly would not give the waiting
// start its turn.
Status SelectionWiring::end_session() {
    // Kept and returned last, so that a failed ending does not hold back the waiting start.
    Status ended =
        overlay::end_selector_session(state_, host_.host, host_.host, app::write_stderr_line);
    overlay::begin_waiting_start(
        state_, std::chrono::steady_clock::now(),
        [this](std::chrono::milliseconds delay, std::function<void()> fn) {
            // Off the main loop, as the region key's own start runs.
            host_.host.run_on_main_after(delay, [this, fn = std::move(fn)] { runtime_.spawn(fn); });
        },
        [this]() -> Status {
            // Only success or failure is passed on and the reply's text is dropped. A start the
            // gate turns away replies "null" and therefore counts as a success here.
            app::Reply started = start_region_selection();
            if (!started) return std::move(started).take_error();
            return {};
        },
        app::write_stderr_line);
    return ended;
}

// Runs on the main loop, posted there by WebProcessWiring. If no overlays are active it returns at
// once and leaves the main window as it is.
void SelectionWiring::end_after_web_process_loss() {
    if (!overlay::overlays_active(state_)) return;
    // A failure is written out and goes no further, so the main window is shown even when the
    // session could not be ended properly.
    if (auto ended = end_session(); !ended) {
        app::write_stderr_line(
            fmt::format("[overlay/cleanup] failed to end the session: {}", ended.error()));
    }
    app::show_main_window(host_.host);
}

// Replies are JSON text: "null" where there is nothing to return, a dumped value where there is.
// Failures travel as the error of the reply, not as JSON.
void SelectionWiring::add_to(app::CommandBodies& bodies) {
    bodies.start_region_selection = [this] { return start_region_selection(); };
    bodies.capture_region_to_app = [this](const app::RegionArgs& a) {
        return app::capture_region_to_app(region_to_app_deps_, a);
    };
    bodies.start_scrolling_selection = [this]() -> app::Reply {
        if (host_.capture_gate.turns_away("scrolling", "selection start")) {
            return std::string("null");
        }
        return null_or_error(overlay::start_scrolling_selection(session_deps_));
    };
    // Opens the overlays directly with session_deps_; the capture gate and the choice in
    // region_routes_ apply to start_region_selection, not to this command.
    bodies.open_region_overlay = [this](bool window_click_mode) {
        return null_or_error(overlay::open_region_overlay(session_deps_, window_click_mode));
    };
    bodies.get_overlay_mode = [this]() -> app::Reply {
        auto mode = overlay::get_overlay_mode(state_);
        if (!mode) return std::move(mode).take_error();
        return base::Json(*mode).dump();
    };
    // The label comes from the calling window and not from an argument the page fills in, so an
    // overlay is answered for itself.
    bodies.get_overlay_screenshot = [this](const app::CallingWindow& window) {
        return json_or_error(overlay::get_overlay_screenshot(state_, window.label));
    };
    bodies.get_overlay_region_pixels = [this](const app::OverlayPixelsArgs& a) {
        return json_or_error(overlay::get_overlay_region_pixels(state_, host_.host, a.window.label,
                                                                {a.x, a.y, a.width, a.height}));
    };
    bodies.get_overlay_window_info = [this](const app::CallingWindow& window) {
        return json_or_error(overlay::get_overlay_window_info(state_, window.label));
    };
    // The setting is passed as a function, so it is read while the command runs and a change made
    // after start-up counts.
    bodies.overlay_window_ready = [this](const app::CallingWindow& window) {
        // Hover detection belongs to region sessions, which come with element detection.
        return null_or_error(overlay::overlay_window_ready(
            state_, window.label, host_.host, [] { return app::element_detection_enabled(); },
            hover_detection, app::write_stderr_line));
    };
    // The page names the session it drew for, so a late message from an earlier session can be
    // told from one of the current session.
    bodies.overlay_picture_drawn = [this](const app::CallingWindow& window, uint64_t session) {
        return null_or_error(
            overlay::overlay_picture_drawn(state_, window.label, session, host_.host));
    };
    // Closing is given end_session as a function, so a start that waits for this session gets its
    // turn after a close as well.
    bodies.close_overlay_windows = [this](std::optional<uint64_t> session, std::optional<bool>) {
        return null_or_error(overlay::close_selector_session(
            state_, session, [this] { return end_session(); }, app::write_stderr_line));
    };
    bodies.set_overlay_copy_handing_over = [this](std::optional<uint64_t> session,
                                                  bool handing_over) {
        return null_or_error(overlay::set_overlay_copy_handing_over(state_, session, handing_over));
    };
    // The reply is "null" in every case; the error output is where trouble is written.
    bodies.set_overlay_hover_detection_paused = [this](bool paused) -> app::Reply {
        overlay::set_overlay_hover_detection_paused(state_, host_.host, paused,
                                                    app::write_stderr_line);
        return std::string("null");
    };
    // Runs at every load of the main page, but the overlays are prepared once: the first call's
    // exchange returns false and queues the work, while a reload gets true and skips it.
    bodies.main_page_listening = [this](const app::CallingWindow& window) -> app::Reply {
        // Events for the main page are held until it listens. A call from an overlay page would
        // report listeners that the main page may not have yet.
        if (window.label != app::kMainWindow.label) {
            return fail("Only the main window's page takes captures");
        }
        // The outcome is kept until the end, so a failure here does not stop the overlays from
        // being prepared.
        auto listening = host_.main_page_events.page_listening();
        // Said on every load: a page that is painted may not yet take input, and this tells when
        // it does.
        app::write_stderr_line("[main page] listening");
        // Once the main page is up, not before: their pages would compete with its first load,
        // and the tray and hotkeys would wait for them. A selection before then makes its own.
        if (!overlays_prepared_.exchange(true)) {
            // Ready and hidden before the first selection, which then only places and shows them.
            host_.host.run_on_main([this] { overlay::prepare_overlay_windows(session_deps_); });
        }
        return null_or_error(std::move(listening));
    };
}

}  // namespace tarn::wiring

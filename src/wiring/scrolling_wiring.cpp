#include "wiring/scrolling_wiring.h"

#include <optional>
#include <span>

#include "app/tray_menu.h"
#include "base/format.h"
#include "capture/temp_capture.h"
#include "platform/x11/x11_escape_watch.h"
#include "platform/x11/x11_input.h"
#include "platform/x11/x11_window_lookup.h"
#include "scrolling/scrolling_capture_command.h"

namespace tarn::wiring {

ScrollingWiring::ScrollingWiring(CaptureWiring& capture)
    : log([] { return capture::private_temp_folder("tarn-scroll-debug"); }),
      runner(platform::x11::X11EscapeWatch::start),
      capture_(capture) {}

void ScrollingWiring::add_to(app::CommandBodies& bodies) {
    bodies.scrolling_capture = [this](const app::ScrollingCaptureArgs& a) -> app::Reply {
        platform::x11::X11WindowLookup windows;
        std::optional<platform::ScreenPoint> click;
        if (a.click_x && a.click_y) click = platform::ScreenPoint{*a.click_x, *a.click_y};
        // Kept as the page names it: by the scrolled window's title and the time.
        const auto keep = [this, title = a.title.value_or("")](
                              std::span<const uint8_t> png, uint32_t width,
                              uint32_t height) -> std::optional<capture::IntakeRecord> {
            capture::IntakeDetails details;
            details.capture_mode = "scrolling";
            details.window_title = title;
            auto kept = capture_.intake.keep(png, width, height, std::move(details));
            if (kept) return std::move(kept).value();
            app::write_stderr_line(
                fmt::format("[capture/intake] the capture is not kept before the page takes it: {}",
                            kept.error()));
            return std::nullopt;
        };
        auto payload = runner.run(
            {a.x, a.y, a.width, a.height, a.window_id, click},
            {platform::x11::X11Input::open, capture_.screen, capture_.sleeper, log, &windows},
            keep);
        // The run has ended, with a picture or without: the pick that led to it is over.
        pick.settled();
        if (!payload) return std::move(payload).take_error();
        return scrolling::scrolling_capture_json(*payload).dump();
    };
}

void ScrollingWiring::follow_picks(app::CommandBodies& bodies) {
    // The overlays' close says whether a scrolling run follows it: one that does leaves the
    // capture open across the window lookup; a close saying none follows after all is the page
    // giving up before the run, when the pick had kept every other session out.
    bodies.close_overlay_windows = [this, close = std::move(bodies.close_overlay_windows)](
                                       std::optional<uint64_t> session,
                                       std::optional<bool> run_follows) -> app::Reply {
        if (run_follows && *run_follows) pick.picked();
        auto closed = close ? close(session, run_follows) : app::Reply(fail("no overlays"));
        if (run_follows && (!*run_follows || !closed)) pick.settled();
        return closed;
    };
    // A page loaded again has lost any hand-over it was running.
    bodies.main_page_listening = [this, listening = std::move(bodies.main_page_listening)](
                                     const app::CallingWindow& window) -> app::Reply {
        auto listened = listening ? listening(window) : app::Reply(fail("no main page"));
        if (listened) pick.settled();
        return listened;
    };
}

}  // namespace tarn::wiring

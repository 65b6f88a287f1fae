#include "wiring/scrolling_wiring.h"

#include <optional>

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
        auto payload = runner.run(
            {a.x, a.y, a.width, a.height, a.window_id, click},
            {platform::x11::X11Input::open, capture_.screen, capture_.sleeper, log, &windows});
        if (!payload) return std::move(payload).take_error();
        return scrolling::scrolling_capture_json(*payload).dump();
    };
}

}  // namespace tarn::wiring

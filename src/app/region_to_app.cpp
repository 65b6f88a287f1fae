#include "app/region_to_app.h"

#include <chrono>

#include "app/main_window.h"
#include "base/format.h"

namespace tarn::app {

Reply capture_region_to_app(const RegionToAppDeps& deps, const RegionArgs& args) {
    if (args.width == 0 || args.height == 0) return fail("Invalid region size");
    auto claimed = deps.claim_session_publish();
    if (!claimed) return std::move(claimed).take_error();
    if (!*claimed) return reply_null();
    if (auto ended = deps.end_selector_session(); !ended) {
        deps.err_line(fmt::format(
            "[capture/region-to-app] failed to close overlay windows before capture: {}",
            ended.error()));
    }
    // The closed overlays must be off the screen before it is captured.
    deps.sleeper.sleep_for(std::chrono::milliseconds(220));
    auto payload = deps.capture_region_png(args);
    if (!payload) return payload;
    if (auto sent = deps.events.emit_json("native-screenshot-captured", *payload); !sent) {
        return fail(fmt::format("Failed to publish captured region: {}", sent.error()));
    }
    show_main_window(deps.windows);
    return reply_null();
}

}  // namespace tarn::app

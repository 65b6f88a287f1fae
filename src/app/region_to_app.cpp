#include "app/region_to_app.h"

#include <chrono>

#include "app/main_window.h"
#include "base/format.h"

namespace tarn::app {

namespace {

// Everything after the session's end: the region's data form, sent to the pages.
Status publish_region(const RegionToAppDeps& deps, const RegionArgs& args,
                      Result<std::vector<capture::FrozenMonitor>> frozen) {
    Reply payload = fail("no capture");
    if (frozen) {
        // What the user selected on, not what the screen shows by now.
        auto composed =
            capture::compose_frozen_region(*frozen, {args.x, args.y, args.width, args.height});
        if (!composed) return std::move(composed).take_error();
        payload = deps.region_png_of(std::move(*composed), args.copy_to_cb);
    } else {
        deps.err_line(
            fmt::format("[capture/region-to-app] no frozen pictures, capturing the screen: {}",
                        frozen.error()));
        // The closed overlays must be off the screen before it is captured.
        deps.sleeper.sleep_for(std::chrono::milliseconds(220));
        payload = deps.capture_region_png(args);
    }
    if (!payload) return std::move(payload).take_error();
    if (auto sent = deps.events.emit_json("native-screenshot-captured", *payload); !sent) {
        return fail(fmt::format("Failed to publish captured region: {}", sent.error()));
    }
    return {};
}

}  // namespace

Reply capture_region_to_app(const RegionToAppDeps& deps, const RegionArgs& args) {
    if (args.width == 0 || args.height == 0) return fail("Invalid region size");
    auto claimed = deps.claim_session_publish();
    if (!claimed) return std::move(claimed).take_error();
    if (!*claimed) return reply_null();
    // Read before the session's end lets them go.
    auto frozen = deps.frozen_pictures();
    if (auto ended = deps.end_selector_session(); !ended) {
        deps.err_line(fmt::format(
            "[capture/region-to-app] failed to close overlay windows before capture: {}",
            ended.error()));
    }
    Status published = publish_region(deps, args, std::move(frozen));
    // The overlays are gone whatever came of it: without the main window the program would look
    // gone as well.
    show_main_window(deps.windows);
    if (!published) return std::move(published).take_error();
    return reply_null();
}

}  // namespace tarn::app

// Where the overlays go: one per monitor, and the box around them all.
#include "overlay/selection_session.h"

#include <algorithm>

#include "overlay/overlay_pictures.h"

namespace tarn::overlay {

// Needs at least one monitor, as front() of an empty vector is undefined. The unsigned sums let a
// negative origin work: -1920 plus width 1920 wraps to 0. With a second monitor at 0, 2560 wide,
// the box runs from -1920 to 2560.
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

// Labels follow the position in the list, without gaps from 0; show_overlays relies on that when
// it looks up overlay_label(j) for each j below the plan's size.
std::map<std::string, OverlayMetadata> plan_overlay_windows(
    const std::vector<platform::Monitor>& monitors) {
    std::map<std::string, OverlayMetadata> plan;
    for (size_t i = 0; i < monitors.size(); ++i) {
        const auto& monitor = monitors[i];
        plan[overlay_label(i)] = {monitor.width, monitor.height, monitor.x, monitor.y};
    }
    return plan;
}

}  // namespace tarn::overlay

// The pictures a region session's overlays show, read back as pixels.
#include "overlay/overlay_show.h"

namespace tarn::overlay {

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

}  // namespace tarn::overlay

// The overlay windows' settings, and making them ahead of the first session.
#include "overlay/selection_session.h"

#include "base/format.h"
#include "overlay/overlay_pictures.h"

namespace tarn::overlay {

host::WindowSpec overlay_window_spec(const std::string& label) {
    host::WindowSpec spec;
    spec.label = label;
    spec.page = "index.html";
    spec.title = "Region Selection";
    spec.x = 0;
    spec.y = 0;
    // A placeholder of one pixel: the real place is known only when a session plans its overlays
    // from the monitors.
    spec.width = 1;
    spec.height = 1;
    spec.transparent = true;
    // The alpha of 133 out of 255 gives the 0.52 of the dim.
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
    // Without a monitor list nothing is made or logged.
    if (!monitors) return;
    for (size_t i = 0; i < monitors->size(); ++i) {
        const std::string label = overlay_label(i);
        // Labels follow the monitor's index, so two monitors need "overlay" and "overlay-1"; a
        // repeated call makes just the windows still absent.
        if (deps.windows.exists(label)) continue;
        if (auto created = deps.windows.create(overlay_window_spec(label)); !created) {
            deps.err_line(fmt::format("[overlay] failed to prepare overlay window {}: {}", label,
                                      created.error()));
        }
    }
}

}  // namespace tarn::overlay

// Showing a session's overlays over their frozen pictures.
#include "overlay/overlay_show.h"

#include <algorithm>

#include "base/format.h"

namespace tarn::overlay {
namespace {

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

}  // namespace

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

}  // namespace tarn::overlay

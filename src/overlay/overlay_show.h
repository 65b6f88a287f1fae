// The parts of a session's start that show its overlays and read their pictures back.
#pragma once

#include <cstdint>
#include <vector>

#include "base/result.h"
#include "overlay/overlay_pictures.h"
#include "overlay/selection_session.h"

namespace tarn::overlay {

// Places each planned overlay over its frozen picture (in region mode the screen copied by the
// display itself, so nothing has to be sent before the windows can show it; in scrolling mode its
// part of the session's capture), then shows them all, the first focused before the others show.
// Nothing more once the session has ended meanwhile.
Status show_overlays(const SessionDeps& deps, uint64_t session_number, const OverlayPlan& plan,
                     const std::vector<OverlayPicture>& crops);

// The pictures the overlays show, as pixels, for the picture files.
Result<std::vector<OverlayPicture>> read_overlay_pictures(const SessionDeps& deps,
                                                          const OverlayPlan& plan);

}  // namespace tarn::overlay

/*
 * Hands out the capture settings with every field at its default.
 */
#include "scrolling/scroll_config.h"

namespace tarn::scrolling {

ScrollCaptureConfig scrolling_capture_config() {
    return ScrollCaptureConfig{};
}

}  // namespace tarn::scrolling

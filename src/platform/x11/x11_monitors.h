#pragma once

#include <vector>

#include "base/result.h"
#include "platform/screen.h"

struct _XDisplay;

namespace tarn::platform::x11 {

// The active XRandR monitors in the server's order; the root window as one monitor when XRandR
// reports none.
Result<std::vector<Monitor>> list_x11_monitors(_XDisplay* display);

}  // namespace tarn::platform::x11

#pragma once

#include "base/result.h"

namespace tarn::platform {

// The operating system's registration that starts the program when the user logs in. Error
// texts name the failing step; callers add their own frame.
class LoginItems {
  public:
    virtual ~LoginItems() = default;
    virtual Result<bool> is_enabled() = 0;
    virtual Status enable() = 0;
    virtual Status disable() = 0;
};

}  // namespace tarn::platform

#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/result.h"

namespace tarn::platform {

// An element's extents as its application reports them, in screen pixels; they can be empty,
// negative or plainly wrong.
struct AccessibleExtents {
    int32_t x = 0;
    int32_t y = 0;
    int32_t width = 0;
    int32_t height = 0;
};

// One element of an application's accessibility tree. Every call may cross to the application
// and fail; an element is used only on the thread that obtained it.
class AccessibleElement {
  public:
    virtual ~AccessibleElement() = default;

    virtual std::optional<AccessibleExtents> extents() = 0;
    virtual std::optional<std::string> name() = 0;
    // The role's name as the accessibility bus spells it ("push button", "text" …).
    virtual std::optional<std::string> role() = 0;
    virtual std::unique_ptr<AccessibleElement> parent() = 0;
    // The child of this element at the screen point, if any: one level down.
    virtual std::unique_ptr<AccessibleElement> child_at_point(int32_t x, int32_t y) = 0;
    // Nothing when the count cannot be read.
    virtual std::optional<size_t> child_count() = 0;
    virtual std::unique_ptr<AccessibleElement> child(size_t index) = 0;
};

// The accessibility bus as one thread sees it.
class Accessibility {
  public:
    virtual ~Accessibility() = default;

    // The top-level accessible windows (frames, dialogs …) of the application that runs as the
    // process; empty when it has none on the bus.
    virtual Result<std::vector<std::unique_ptr<AccessibleElement>>> windows_of_process(
        uint32_t process_id) = 0;
};

}  // namespace tarn::platform

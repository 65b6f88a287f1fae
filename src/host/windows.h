#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/result.h"

namespace tarn::host {

struct WindowSpec {
    std::string label;
    std::string page = "index.html";
    std::string title;
    int width = 800;
    int height = 600;
    std::optional<int> x;
    std::optional<int> y;
    bool visible = true;
    bool decorations = true;
    bool resizable = true;
    bool always_on_top = false;
    bool skip_taskbar = false;
    bool transparent = false;
    // A transparent window's own picture is shown with this colour laid over it, 8-bit RGBA,
    // straight alpha; alpha 0 shows the picture as it is. What reads the picture back gets it
    // without the colour.
    struct Tint {
        uint8_t red = 0, green = 0, blue = 0, alpha = 0;
    };
    Tint backdrop_tint;
    bool focus = true;
    // Out of the window manager's hands: exactly where it is placed, covering panels, above every
    // managed window and on every workspace, with no frame, taskbar entry, close or minimise.
    bool unmanaged = false;
};

// Windows and their web views, addressed by label. Every call runs on the main thread; the
// implementation carries calls from other threads there.
class Windows {
  public:
    virtual ~Windows() = default;
    virtual Status create(const WindowSpec& spec) = 0;
    virtual bool exists(const std::string& label) = 0;
    virtual std::vector<std::string> labels() = 0;
    virtual Status show(const std::string& label) = 0;
    virtual Status hide(const std::string& label) = 0;
    virtual Status unminimize(const std::string& label) = 0;
    virtual Status minimize(const std::string& label) = 0;
    virtual Status set_focus(const std::string& label) = 0;
    virtual Status toggle_maximize(const std::string& label) = 0;
    // Begins moving the window with the pointer while the press on its page that asked for it is
    // still held; after that press has been released it does nothing.
    virtual Status start_dragging(const std::string& label) = 0;
    virtual bool is_maximized(const std::string& label) = 0;
    virtual Status close(const std::string& label) = 0;
    virtual Status destroy(const std::string& label) = 0;
    virtual bool is_visible(const std::string& label) = 0;
    virtual bool is_minimized(const std::string& label) = 0;
    virtual bool is_focused(const std::string& label) = 0;
    // While set, pointer input and hit tests pass through the window to what lies beneath.
    virtual Status set_ignore_cursor_events(const std::string& label, bool ignore) = 0;
};

}  // namespace tarn::host

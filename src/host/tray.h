#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "base/result.h"

namespace tarn::host {

// One line of the tray menu: a choosable entry, or a separator when `id` is empty.
struct TrayMenuEntry {
    std::string id;
    std::string label;

    bool is_separator() const { return id.empty(); }
};

struct TraySpec {
    std::string tooltip;
    // A 32 x 32 RGBA PNG.
    std::vector<uint8_t> icon_png;
    std::vector<TrayMenuEntry> menu;
    // The entry that a secondary activate (a middle or plain click on hosts that only report
    // it through the menu) chooses; empty for none.
    std::string activate_entry;
    // Both run on the main thread.
    std::function<void(const std::string& id)> on_menu;
    // A left click on the icon, on tray hosts that report one.
    std::function<void()> on_activate;
};

// The icon in the notification area, created once and kept until the process ends.
class Tray {
  public:
    virtual ~Tray() = default;
    // Call on the main thread. A second call fails.
    virtual Status create(TraySpec spec) = 0;
};

}  // namespace tarn::host

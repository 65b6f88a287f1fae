#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "host/tray.h"

typedef struct _AppIndicator AppIndicator;
typedef struct _GtkWidget GtkWidget;

namespace tarn::host::gtk {

// The tray icon through the indicator library, which StatusNotifierTray uses while no watcher is
// on the bus; the library then falls back to a classic status icon by itself. Indicator hosts
// report no plain left click, so `on_activate` is never called here; clicks reach
// `activate_entry` through the menu.
class GtkTray final : public Tray {
  public:
    GtkTray() = default;
    ~GtkTray() override;
    GtkTray(const GtkTray&) = delete;
    GtkTray& operator=(const GtkTray&) = delete;

    Status create(TraySpec spec) override;

    // A hidden indicator stays registered but tray hosts leave it out.
    void set_shown(bool shown);

    // Whether a classic system tray runs on the default display, into which the indicator's
    // own fall-back, a status icon, is embedded.
    static bool classic_tray_present();

    // Where the icon was written; empty before create().
    const std::filesystem::path& icon_path() const { return icon_path_; }

  private:
    TraySpec spec_;
    AppIndicator* indicator_ = nullptr;
    GtkWidget* menu_ = nullptr;
    std::filesystem::path icon_path_;
};

}  // namespace tarn::host::gtk

#pragma once

#include "host/tray.h"

typedef struct _GtkWidget GtkWidget;

namespace tarn::host::gtk {

// The tray's entries as a GtkMenu, every choosable item calling `spec.on_menu` with its id.
// `spec` must outlive the menu. The caller owns the returned (sunk) reference.
struct GtkTrayMenu {
    GtkWidget* menu = nullptr;
    // The item of `spec.activate_entry`, or nullptr.
    GtkWidget* activate_item = nullptr;
};
GtkTrayMenu build_gtk_tray_menu(const TraySpec& spec);

}  // namespace tarn::host::gtk

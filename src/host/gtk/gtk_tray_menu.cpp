/*
 * Turns the tray's entries into GTK menu items, in order, each choosable one carrying its id and a
 * pointer to the spec, through which a click finds the handler.
 */
#include "host/gtk/gtk_tray_menu.h"

#include <gtk/gtk.h>

namespace tarn::host::gtk {
namespace {

// What a menu item's signal needs; freed with the item.
struct Entry {
    const TraySpec* spec;
    std::string id;
};

void on_item_activate(GtkMenuItem*, gpointer data) {
    const auto* entry = static_cast<const Entry*>(data);
    // Looked up at click time; without a handler the click does nothing.
    if (entry->spec->on_menu) entry->spec->on_menu(entry->id);
}

void free_entry(gpointer data, GClosure*) {
    delete static_cast<Entry*>(data);
}

}  // namespace

GtkTrayMenu build_gtk_tray_menu(const TraySpec& spec) {
    GtkTrayMenu built;
    built.menu = gtk_menu_new();
    // Turns the new widget's floating reference into one the caller must release.
    g_object_ref_sink(built.menu);
    for (const TrayMenuEntry& entry : spec.menu) {
        GtkWidget* item = entry.is_separator() ? gtk_separator_menu_item_new()
                                               : gtk_menu_item_new_with_label(entry.label.c_str());
        if (!entry.is_separator()) {
            // The signal connection owns the Entry and frees it through free_entry.
            g_signal_connect_data(item, "activate", G_CALLBACK(on_item_activate),
                                  new Entry{&spec, entry.id}, free_entry, GConnectFlags{});
            // Borrowed from the menu; with duplicate ids the last item wins.
            if (entry.id == spec.activate_entry) built.activate_item = item;
        }
        gtk_menu_shell_append(GTK_MENU_SHELL(built.menu), item);
    }
    gtk_widget_show_all(built.menu);
    return built;
}

}  // namespace tarn::host::gtk

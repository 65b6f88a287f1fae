#include "host/gtk/clipboard_hand_over.h"

#include <gtk/gtk.h>

#include <cstdio>

namespace tarn::host::gtk {
namespace {

struct Store {
    GtkWidget* widget = nullptr;
    bool timed_out = false;
};

// GTK waits in a loop of its own until the manager's SelectionNotify reaches the clipboard's
// widget, or for ten seconds. Delivering that notice ourselves ends the wait at our bound; a late
// answer of the manager then finds no store waiting and is dropped by GTK.
gboolean end_store(gpointer data) {
    auto* store = static_cast<Store*>(data);
    store->timed_out = true;
    GdkEvent* notice = gdk_event_new(GDK_SELECTION_NOTIFY);
    notice->selection.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(store->widget)));
    notice->selection.send_event = TRUE;
    notice->selection.selection = gdk_atom_intern_static_string("CLIPBOARD_MANAGER");
    notice->selection.target = gdk_atom_intern_static_string("SAVE_TARGETS");
    notice->selection.property = GDK_NONE;
    gboolean handled = FALSE;
    g_signal_emit_by_name(store->widget, "selection-notify-event", notice, &handled);
    gdk_event_free(notice);
    return G_SOURCE_REMOVE;
}

}  // namespace

HandOver hand_over_clipboard(std::chrono::milliseconds bound) {
    GdkDisplay* display = gdk_display_get_default();
    if (!display || !gdk_display_supports_clipboard_persistence(display)) {
        return HandOver::nothing_to_hand;
    }
    GtkClipboard* clipboard = gtk_clipboard_get_for_display(display, GDK_SELECTION_CLIPBOARD);
    // The widget through which GTK owns the selections of the display; without it (another GTK)
    // the store keeps GTK's own limit.
    Store store;
    store.widget =
        static_cast<GtkWidget*>(g_object_get_data(G_OBJECT(display), "gtk-clipboard-widget"));
    guint timer = 0;
    if (store.widget && GTK_IS_WIDGET(store.widget) && gtk_widget_get_window(store.widget)) {
        timer = g_timeout_add(static_cast<guint>(bound.count()), end_store, &store);
    }
    gtk_clipboard_store(clipboard);
    if (timer && !store.timed_out) g_source_remove(timer);
    if (store.timed_out) {
        std::fprintf(stderr,
                     "[clipboard] the clipboard manager did not take the clipboard within %lld "
                     "ms; given up\n",
                     static_cast<long long>(bound.count()));
        return HandOver::given_up;
    }
    return HandOver::handed_over;
}

}  // namespace tarn::host::gtk

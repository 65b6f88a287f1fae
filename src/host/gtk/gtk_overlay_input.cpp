// Input of the windows the window manager does not manage: focus taken on a press, Escape, and
// pointer input held until the page can take it.

#include <utility>

#include "base/format.h"
#include "host/gtk/gtk_host_state.h"

namespace tarn::host::gtk {

void drop_held_input(GtkHost::View* view) {
    for (GdkEvent* event : view->held_input) gdk_event_free(event);
    view->held_input.clear();
}

// The window manager gives no focus to a window it does not manage: a press takes it.
gboolean GtkHostCallbacks::on_unmanaged_press(GtkWidget*, GdkEvent* event, gpointer data) {
    auto* view = static_cast<GtkHost::View*>(data);
    focus_unmanaged(view);
    return hold_input(view, event);
}

// Kept for the page while it cannot take them yet; of the moves only the latest between
// two presses or releases counts.
gboolean GtkHostCallbacks::hold_input(GtkHost::View* view, GdkEvent* event) {
    if (!view->holding_input) return FALSE;
    if (event->type == GDK_MOTION_NOTIFY && !view->held_input.empty() &&
        view->held_input.back()->type == GDK_MOTION_NOTIFY) {
        gdk_event_free(view->held_input.back());
        view->held_input.pop_back();
    }
    // A bounded hold: a page that never comes keeps only the first of a flood.
    if (view->held_input.size() < 256) view->held_input.push_back(gdk_event_copy(event));
    return TRUE;
}

gboolean GtkHostCallbacks::on_unmanaged_input(GtkWidget*, GdkEvent* event, gpointer data) {
    return hold_input(static_cast<GtkHost::View*>(data), event);
}

// Runs before the window hands the key to its page.
gboolean GtkHostCallbacks::on_unmanaged_key(GtkWidget*, GdkEventKey* event, gpointer data) {
    auto* view = static_cast<GtkHost::View*>(data);
    if (event->keyval != GDK_KEY_Escape || !view->host->escape_handler_) return FALSE;
    return view->host->escape_handler_(view->label) ? TRUE : FALSE;
}

void GtkHostCallbacks::focus_unmanaged(GtkHost::View* view) {
    GdkWindow* window = gtk_widget_get_window(view->window);
    if (!window || !gtk_widget_get_mapped(view->window)) return;
    gtk_widget_grab_focus(GTK_WIDGET(view->web_view));
    GdkDisplay* display = gdk_window_get_display(window);
    gdk_x11_display_error_trap_push(display);
    XSetInputFocus(GDK_DISPLAY_XDISPLAY(display), GDK_WINDOW_XID(window), RevertToParent,
                   CurrentTime);
    gdk_display_flush(display);
    gdk_x11_display_error_trap_pop_ignored(display);
}

Status GtkHost::release_held_input(const std::string& label) {
    if (!is_main_thread()) {
        Status result = loop_stopped_error();
        run_on_main_and_wait([&] { result = release_held_input(label); });
        return result;
    }
    View* view = find(label);
    if (!view) return fail(fmt::format("window not found: {}", label));
    view->holding_input = false;
    std::vector<GdkEvent*> held = std::move(view->held_input);
    view->held_input.clear();
    for (GdkEvent* event : held) {
        gtk_widget_event(GTK_WIDGET(view->web_view), event);
        gdk_event_free(event);
    }
    return {};
}

}  // namespace tarn::host::gtk

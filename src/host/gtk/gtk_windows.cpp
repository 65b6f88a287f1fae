// The windows: making them, their commands and their state.

#include <algorithm>
#include <cmath>
#include <utility>

#include "base/format.h"
#include "host/gtk/backdrop_pixmaps.h"
#include "host/gtk/bridge_script.h"
#include "host/gtk/gtk_host_state.h"

namespace tarn::host::gtk {

namespace {
Error no_window(const std::string& label) {
    return fail(fmt::format("window not found: {}", label));
}

// The shown windows that belong to `parent` (its message boxes, its file dialogs).
std::vector<GtkWindow*> dialogs_of(GtkWidget* parent) {
    std::vector<GtkWindow*> found;
    GList* toplevels = gtk_window_list_toplevels();
    for (GList* item = toplevels; item; item = item->next) {
        auto* window = GTK_WINDOW(item->data);
        if (gtk_window_get_transient_for(window) == GTK_WINDOW(parent) &&
            gtk_widget_get_visible(GTK_WIDGET(window))) {
            found.push_back(window);
        }
    }
    g_list_free(toplevels);
    return found;
}

bool still_there(GtkWindow* window) {
    GList* toplevels = gtk_window_list_toplevels();
    const bool there = g_list_find(toplevels, window) != nullptr;
    g_list_free(toplevels);
    return there;
}

// A dialog stands above the window it belongs to, and a modal one holds its keyboard: raised
// after its parent, the one that had the focus last.
void raise_dialogs(GtkHost::View* view) {
    std::vector<GtkWindow*> dialogs = dialogs_of(view->window);
    std::stable_partition(dialogs.begin(), dialogs.end(),
                          [](GtkWindow* dialog) { return !gtk_window_get_modal(dialog); });
    for (GtkWindow* dialog : dialogs) gtk_window_present(dialog);
}
}  // namespace

gboolean GtkHostCallbacks::on_delete(GtkWidget*, GdkEvent*, gpointer data) {
    auto* view = static_cast<GtkHost::View*>(data);
    GtkHost* host = view->host;
    if (host->close_handler_ && host->close_handler_(view->label)) return TRUE;
    return FALSE;
}

void GtkHostCallbacks::on_destroy(GtkWidget* window, gpointer data) {
    static_cast<GtkHost*>(data)->forget(window);
}

gboolean GtkHostCallbacks::on_state(GtkWidget*, GdkEventWindowState* event, gpointer data) {
    auto* view = static_cast<GtkHost::View*>(data);
    view->minimized = (event->new_window_state & GDK_WINDOW_STATE_ICONIFIED) != 0;
    view->maximized = (event->new_window_state & GDK_WINDOW_STATE_MAXIMIZED) != 0;
    return FALSE;
}

Status GtkHost::create(const WindowSpec& spec) {
    if (!is_main_thread()) {
        Status result = loop_stopped_error();
        run_on_main_and_wait([&] { result = create(spec); });
        return result;
    }
    if (find(spec.label))
        return fail(fmt::format("a window with label {} already exists", spec.label));
    auto view = std::make_unique<View>();
    view->host = this;
    view->label = spec.label;
    view->page = spec.page;
    view->transparent = spec.transparent;
    view->backdrop_tint = spec.backdrop_tint;
    view->unmanaged = spec.unmanaged;

    view->content = webkit_user_content_manager_new();
    WebKitUserScript* script = webkit_user_script_new(
        bridge_script(spec.label, options_.channel_scheme + "://localhost").c_str(),
        WEBKIT_USER_CONTENT_INJECT_TOP_FRAME, WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr,
        nullptr);
    webkit_user_content_manager_add_script(view->content, script);
    webkit_user_script_unref(script);
    if (!options_.extra_user_script.empty()) {
        WebKitUserScript* extra = webkit_user_script_new(
            options_.extra_user_script.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
            WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
        webkit_user_content_manager_add_script(view->content, extra);
        webkit_user_script_unref(extra);
    }
    if (spec.transparent) {
        // See-through from the page's first paint on: the pages' own style gives the document a
        // colour until their script has run, which would cover the window's picture meanwhile.
        WebKitUserStyleSheet* clear = webkit_user_style_sheet_new(
            "html, body { background: transparent !important; }",
            WEBKIT_USER_CONTENT_INJECT_TOP_FRAME, WEBKIT_USER_STYLE_LEVEL_USER, nullptr, nullptr);
        webkit_user_content_manager_add_style_sheet(view->content, clear);
        webkit_user_style_sheet_unref(clear);
    }
    webkit_user_content_manager_register_script_message_handler_with_reply(
        view->content, kMessageHandler, nullptr);
    g_signal_connect(view->content, "script-message-with-reply-received::tarn",
                     G_CALLBACK(GtkHostCallbacks::on_message_with_reply), view.get());

    view->window = gtk_window_new(spec.unmanaged ? GTK_WINDOW_POPUP : GTK_WINDOW_TOPLEVEL);
    GtkWindow* window = GTK_WINDOW(view->window);
    gtk_window_set_title(window, spec.title.c_str());
    gtk_window_set_default_size(window, spec.width, spec.height);
    gtk_window_set_resizable(window, spec.resizable);
    gtk_window_set_decorated(window, spec.decorations);
    gtk_window_set_keep_above(window, spec.always_on_top);
    gtk_window_set_skip_taskbar_hint(window, spec.skip_taskbar);
    gtk_window_set_accept_focus(window, spec.focus);
    if (spec.unmanaged) {
        // A group of its own: a message box open over the main window is modal within the
        // default group only, and must not leave a selection deaf to drags and Escape.
        GtkWindowGroup* group = gtk_window_group_new();
        gtk_window_group_add_window(group, window);
        g_object_unref(group);  // the window holds it
        // Hints for whoever reads them; no window manager acts on an override-redirect window.
        gtk_window_stick(window);
        gtk_window_set_skip_pager_hint(window, TRUE);
        gtk_window_set_deletable(window, FALSE);
        gtk_window_resize(window, std::max(spec.width, 1), std::max(spec.height, 1));
    }
    if (spec.x && spec.y) gtk_window_move(window, *spec.x, *spec.y);
    if (spec.transparent) {
        // The page is see-through over the window's own picture, not over other windows: the
        // default visual, whose pixmaps the picture is kept in.
        gtk_widget_set_app_paintable(view->window, TRUE);
        view->layers = gtk_overlay_new();
        view->backdrop = gtk_drawing_area_new();
        g_signal_connect(view->backdrop, "draw", G_CALLBACK(GtkHostCallbacks::on_draw_backdrop),
                         view.get());
        gtk_container_add(GTK_CONTAINER(view->layers), view->backdrop);
        gtk_container_add(GTK_CONTAINER(view->window), view->layers);
        gtk_widget_show(view->backdrop);
        gtk_widget_show(view->layers);
    }
    add_web_view(view.get());
    g_signal_connect(view->window, "delete-event", G_CALLBACK(GtkHostCallbacks::on_delete),
                     view.get());
    g_signal_connect(view->window, "destroy", G_CALLBACK(GtkHostCallbacks::on_destroy), this);
    g_signal_connect(view->window, "window-state-event", G_CALLBACK(GtkHostCallbacks::on_state),
                     view.get());
    if (spec.unmanaged) {
        g_signal_connect(view->window, "key-press-event",
                         G_CALLBACK(GtkHostCallbacks::on_unmanaged_key), view.get());
    }
    if (spec.visible) {
        gtk_widget_show(view->window);
    } else {
        // Its X window and web view exist before the first show, which then only maps it.
        gtk_widget_realize(view->window);
    }

    views_[spec.label] = std::move(view);
    return {};
}

void GtkHost::forget(GtkWidget* window) {
    for (auto it = views_.begin(); it != views_.end(); ++it) {
        if (it->second->window == window) {
            drop_held_input(it->second.get());
            G_GNUC_BEGIN_IGNORE_DEPRECATIONS
            if (it->second->key_snooper) gtk_key_snooper_remove(it->second->key_snooper);
            G_GNUC_END_IGNORE_DEPRECATIONS
            GtkHostCallbacks::drop_kept_key_press(it->second.get());
            // The engine may keep the content manager a while longer, and a message of the gone
            // page must not reach a view that is freed.
            g_signal_handlers_disconnect_by_data(it->second->content, it->second.get());
            g_object_unref(it->second->content);
            drop_backdrop(it->second.get());
            views_.erase(it);
            break;
        }
    }
    // Overlay windows kept ready for a selection do not keep the program running on their own.
    if (std::all_of(views_.begin(), views_.end(),
                    [](const auto& entry) { return entry.second->unmanaged; })) {
        if (all_windows_gone_handler_) {
            all_windows_gone_handler_();
        } else {
            quit();
        }
    }
}

bool GtkHost::exists(const std::string& label) {
    if (!is_main_thread()) {
        bool result = false;
        run_on_main_and_wait([&] { result = exists(label); });
        return result;
    }
    return find(label) != nullptr;
}

GtkWidget* GtkHost::native_window(const std::string& label) {
    View* view = find(label);
    return view ? view->window : nullptr;
}

std::optional<unsigned long> GtkHost::x11_window(const std::string& label) {
    if (!is_main_thread()) {
        std::optional<unsigned long> result;
        run_on_main_and_wait([&] { result = x11_window(label); });
        return result;
    }
    View* view = find(label);
    if (!view) return std::nullopt;
    GdkWindow* window = gtk_widget_get_window(view->window);
    if (window == nullptr || !GDK_IS_X11_WINDOW(window)) return std::nullopt;
    return static_cast<unsigned long>(gdk_x11_window_get_xid(window));
}

std::vector<std::string> GtkHost::labels() {
    if (!is_main_thread()) {
        std::vector<std::string> result;
        run_on_main_and_wait([&] { result = labels(); });
        return result;
    }
    std::vector<std::string> out;
    for (const auto& [label, view] : views_) out.push_back(label);
    return out;
}

Status GtkHost::show(const std::string& label) {
    if (!is_main_thread()) {
        Status result = loop_stopped_error();
        run_on_main_and_wait([&] { result = show(label); });
        return result;
    }
    View* view = find(label);
    if (!view) return no_window(label);
    if (view->unmanaged && !gtk_widget_get_visible(view->window)) {
        drop_held_input(view);
        view->holding_input = true;
    }
    if (view->hidden_at && !gtk_widget_get_visible(view->window)) {
        gtk_window_move(GTK_WINDOW(view->window), view->hidden_at->first, view->hidden_at->second);
    }
    view->hidden_at.reset();
    const bool was_hidden = !gtk_widget_get_visible(view->window);
    if (view->transparent && !gtk_widget_get_visible(view->window)) {
        view->page_waits_for_next_frame = true;
    }
    gtk_widget_show(view->window);
    if (was_hidden && !view->hidden_dialogs.empty()) {
        // Back as they were: above the window, the one that had the keyboard focused.
        std::vector<GtkWindow*> dialogs;
        dialogs.swap(view->hidden_dialogs);
        GtkWindow* focus = std::exchange(view->hidden_dialog_focus, nullptr);
        for (GtkWindow* dialog : dialogs) {
            if (still_there(dialog)) gtk_widget_show(GTK_WIDGET(dialog));
        }
        if (focus && still_there(focus)) gtk_window_present(focus);
    }
    if (view->unmanaged) {
        // Mapped above every managed window; raised again in case it was mapped already.
        gdk_window_raise(gtk_widget_get_window(view->window));
        gdk_display_flush(gtk_widget_get_display(view->window));
    }
    return {};
}

Status GtkHost::hide(const std::string& label) {
    if (!is_main_thread()) {
        Status result = loop_stopped_error();
        run_on_main_and_wait([&] { result = hide(label); });
        return result;
    }
    View* view = find(label);
    if (!view) return no_window(label);
    drop_held_input(view);
    view->holding_input = false;
    if (!view->unmanaged && !view->maximized && gtk_widget_get_visible(view->window)) {
        int x = 0;
        int y = 0;
        gtk_window_get_position(GTK_WINDOW(view->window), &x, &y);
        view->hidden_at = std::pair{x, y};
    }
    if (!view->unmanaged && gtk_widget_get_visible(view->window)) {
        // Its dialogs go with it: the window manager leaves them up on their own, where a
        // capture would take them, and shows the window above them when it comes back.
        view->hidden_dialogs = dialogs_of(view->window);
        view->hidden_dialog_focus = nullptr;
        for (GtkWindow* dialog : view->hidden_dialogs) {
            if (gtk_window_is_active(dialog)) view->hidden_dialog_focus = dialog;
            gtk_widget_hide(GTK_WIDGET(dialog));
        }
    }
    gtk_widget_hide(view->window);
    // The unmap must reach the X server before a caller captures the screen.
    gdk_display_flush(gtk_widget_get_display(view->window));
    return {};
}

Status GtkHost::unminimize(const std::string& label) {
    if (!is_main_thread()) {
        Status result = loop_stopped_error();
        run_on_main_and_wait([&] { result = unminimize(label); });
        return result;
    }
    View* view = find(label);
    if (!view) return no_window(label);
    gtk_window_deiconify(GTK_WINDOW(view->window));
    return {};
}

Status GtkHost::minimize(const std::string& label) {
    if (!is_main_thread()) {
        Status result = loop_stopped_error();
        run_on_main_and_wait([&] { result = minimize(label); });
        return result;
    }
    View* view = find(label);
    if (!view) return no_window(label);
    gtk_window_iconify(GTK_WINDOW(view->window));
    return {};
}

Status GtkHost::set_focus(const std::string& label) {
    if (!is_main_thread()) {
        Status result = loop_stopped_error();
        run_on_main_and_wait([&] { result = set_focus(label); });
        return result;
    }
    View* view = find(label);
    if (!view) return no_window(label);
    if (view->unmanaged) {
        GtkHostCallbacks::focus_unmanaged(view);
        return {};
    }
    gtk_widget_grab_focus(GTK_WIDGET(view->web_view));
    gtk_window_present(GTK_WINDOW(view->window));
    raise_dialogs(view);
    return {};
}

Status GtkHost::toggle_maximize(const std::string& label) {
    if (!is_main_thread()) {
        Status result = loop_stopped_error();
        run_on_main_and_wait([&] { result = toggle_maximize(label); });
        return result;
    }
    View* view = find(label);
    if (!view) return no_window(label);
    if (view->maximized) {
        gtk_window_unmaximize(GTK_WINDOW(view->window));
    } else {
        gtk_window_maximize(GTK_WINDOW(view->window));
    }
    return {};
}

Status GtkHost::start_dragging(const std::string& label) {
    if (!is_main_thread()) {
        Status result = loop_stopped_error();
        run_on_main_and_wait([&] { result = start_dragging(label); });
        return result;
    }
    View* view = find(label);
    if (!view) return no_window(label);
    // The page asks on its press, but the button may be up again by the time the request comes (a
    // tap, a quick click), or the press may be the first of a double click, whose second press
    // the page answers by toggling the size. A move begun from either would follow the pointer
    // until the next click, or swallow the double click. So, as toolkits' own title bars do, the
    // move begins only once the pointer, still held, has gone past the drag threshold, from
    // where the press was.
    GdkWindow* window = gtk_widget_get_window(view->window);
    if (!view->last_press || view->last_press->repeated || !window) return {};
    const guint button = view->last_press->button;
    GdkDisplay* display = gdk_window_get_display(window);
    GdkDevice* pointer = gdk_seat_get_pointer(gdk_display_get_default_seat(display));
    GdkModifierType held = static_cast<GdkModifierType>(0);
    // Asks the display server, which knows of a release not yet read from it.
    gdk_device_get_state(pointer, window, nullptr, &held);
    const guint button_mask =
        button >= 1 && button <= 5 ? static_cast<guint>(GDK_BUTTON1_MASK) << (button - 1) : 0;
    if ((held & button_mask) == 0) return {};
    view->last_press->move_asked = true;
    // The pointer may have gone past the threshold already while the request was on its way.
    gint x = 0;
    gint y = 0;
    gdk_device_get_position(pointer, nullptr, &x, &y);
    GtkHostCallbacks::begin_asked_move(view, x, y, view->last_press->time);
    return {};
}

bool GtkHostCallbacks::begin_asked_move(GtkHost::View* view, double x_root, double y_root,
                                        guint32 time) {
    if (!view->last_press || !view->last_press->move_asked || view->last_press->repeated) {
        return false;
    }
    const GtkHost::View::Press press = *view->last_press;
    gint threshold = 8;
    g_object_get(gtk_widget_get_settings(view->window), "gtk-dnd-drag-threshold", &threshold,
                 nullptr);
    if (std::abs(x_root - press.x_root) <= threshold &&
        std::abs(y_root - press.y_root) <= threshold) {
        return false;
    }
    view->last_press->move_asked = false;
    gtk_window_begin_move_drag(GTK_WINDOW(view->window), static_cast<gint>(press.button),
                               static_cast<gint>(press.x_root), static_cast<gint>(press.y_root),
                               std::max(time, press.time));
    return true;
}

Status GtkHost::close(const std::string& label) {
    if (!is_main_thread()) {
        Status result = loop_stopped_error();
        run_on_main_and_wait([&] { result = close(label); });
        return result;
    }
    View* view = find(label);
    if (!view) return no_window(label);
    // Goes through the same path as the frame's close button, so close-to-tray applies.
    gtk_window_close(GTK_WINDOW(view->window));
    return {};
}

Status GtkHost::destroy(const std::string& label) {
    if (!is_main_thread()) {
        Status result = loop_stopped_error();
        run_on_main_and_wait([&] { result = destroy(label); });
        return result;
    }
    View* view = find(label);
    if (!view) return no_window(label);
    gtk_widget_destroy(view->window);
    return {};
}

bool GtkHost::is_visible(const std::string& label) {
    if (!is_main_thread()) {
        bool result = false;
        run_on_main_and_wait([&] { result = is_visible(label); });
        return result;
    }
    View* view = find(label);
    return view && gtk_widget_get_visible(view->window);
}

bool GtkHost::is_minimized(const std::string& label) {
    if (!is_main_thread()) {
        bool result = false;
        run_on_main_and_wait([&] { result = is_minimized(label); });
        return result;
    }
    View* view = find(label);
    return view && view->minimized;
}

bool GtkHost::is_focused(const std::string& label) {
    if (!is_main_thread()) {
        bool result = false;
        run_on_main_and_wait([&] { result = is_focused(label); });
        return result;
    }
    View* view = find(label);
    return view && gtk_window_is_active(GTK_WINDOW(view->window));
}

Status GtkHost::set_ignore_cursor_events(const std::string& label, bool ignore) {
    if (!is_main_thread()) {
        Status result = loop_stopped_error();
        run_on_main_and_wait([&] { result = set_ignore_cursor_events(label, ignore); });
        return result;
    }
    View* view = find(label);
    if (!view) return no_window(label);
    // An empty input shape lets every pointer event and hit test through; none restores it.
    cairo_region_t* nothing = ignore ? cairo_region_create() : nullptr;
    gtk_widget_input_shape_combine_region(view->window, nothing);
    if (nothing) cairo_region_destroy(nothing);
    // Hit tests made right after ask the server, which must already know the new shape.
    if (GdkWindow* window = gtk_widget_get_window(view->window)) {
        gdk_display_flush(gdk_window_get_display(window));
    }
    return {};
}

bool GtkHost::is_maximized(const std::string& label) {
    if (!is_main_thread()) {
        bool result = false;
        run_on_main_and_wait([&] { result = is_maximized(label); });
        return result;
    }
    View* view = find(label);
    return view && view->maximized;
}

}  // namespace tarn::host::gtk

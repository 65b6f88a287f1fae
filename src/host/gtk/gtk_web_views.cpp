// The web view of a window: its settings, the shared web process it joins, and what it may do.

#include <algorithm>
#include <cmath>
#include <optional>

#include "host/gtk/gtk_host_state.h"

namespace tarn::host::gtk {

gboolean GtkHostCallbacks::on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                                            WebKitPolicyDecisionType type, gpointer data) {
    auto* host = static_cast<GtkHost*>(data);
    switch (type) {
        case WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION: {
            auto* nav = WEBKIT_NAVIGATION_POLICY_DECISION(decision);
            WebKitNavigationAction* action =
                webkit_navigation_policy_decision_get_navigation_action(nav);
            WebKitURIRequest* request = webkit_navigation_action_get_request(action);
            const std::string uri = webkit_uri_request_get_uri(request);
            const std::string origin = host->page_origin();
            const bool own = uri == origin || uri.rfind(origin + "/", 0) == 0;
            if (!own) {
                webkit_policy_decision_ignore(decision);
                return TRUE;
            }
            return FALSE;
        }
        case WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION:
            webkit_policy_decision_ignore(decision);
            return TRUE;
        case WEBKIT_POLICY_DECISION_TYPE_RESPONSE: {
            auto* response = WEBKIT_RESPONSE_POLICY_DECISION(decision);
            // A response the view cannot show would become a download.
            if (!webkit_response_policy_decision_is_mime_type_supported(response)) {
                webkit_policy_decision_ignore(decision);
                return TRUE;
            }
            return FALSE;
        }
        default:
            return FALSE;
    }
}

GtkWidget* GtkHostCallbacks::on_create(WebKitWebView*, WebKitNavigationAction*, gpointer) {
    return nullptr;
}

// A press opens menus and panels, and the engine may still be about to show the pressed
// control's hover title, which would then lie over them: no hover title until the pointer
// has left the pressed spot.
gboolean GtkHostCallbacks::on_press_pause_titles(GtkWidget*, GdkEventButton* event, gpointer data) {
    auto* view = static_cast<GtkHost::View*>(data);
    view->titles_paused_at = std::pair{event->x_root, event->y_root};
    return FALSE;
}

gboolean GtkHostCallbacks::on_press_keep(GtkWidget* widget, GdkEventButton* event, gpointer data) {
    auto* view = static_cast<GtkHost::View*>(data);
    if (event->type == GDK_BUTTON_PRESS) {
        // Whether this press makes a double click with the last one is told here, from the
        // desktop's own limits, and not only by GDK's marked press that follows: on a busy
        // machine the page's move request for the first click can arrive between the two, and
        // a move begun from the second press would swallow the double click.
        gint double_click_ms = 400;
        gint double_click_distance = 5;
        g_object_get(gtk_widget_get_settings(widget), "gtk-double-click-time", &double_click_ms,
                     "gtk-double-click-distance", &double_click_distance, nullptr);
        const std::optional<GtkHost::View::Press> previous = view->last_press;
        const bool repeated =
            previous && previous->button == event->button &&
            event->time - previous->time <= static_cast<guint32>(std::max(double_click_ms, 0)) &&
            std::abs(event->x_root - previous->x_root) <= double_click_distance &&
            std::abs(event->y_root - previous->y_root) <= double_click_distance;
        view->last_press = GtkHost::View::Press{event->button, event->time, event->x_root,
                                                event->y_root, repeated};
    } else if (view->last_press) {
        // GDK follows the plain press of a double or triple click with one that says so.
        view->last_press->repeated = true;
    }
    return FALSE;
}

gboolean GtkHostCallbacks::on_motion_resume_titles(GtkWidget*, GdkEventMotion* event,
                                                   gpointer data) {
    auto* view = static_cast<GtkHost::View*>(data);
    constexpr double kSpot = 16;
    if (view->titles_paused_at &&
        (std::abs(event->x_root - view->titles_paused_at->first) > kSpot ||
         std::abs(event->y_root - view->titles_paused_at->second) > kSpot)) {
        view->titles_paused_at.reset();
    }
    return FALSE;
}

gboolean GtkHostCallbacks::on_motion_move_window(GtkWidget*, GdkEventMotion* event, gpointer data) {
    auto* view = static_cast<GtkHost::View*>(data);
    if (!view->last_press || !view->last_press->move_asked) return FALSE;
    const guint button = view->last_press->button;
    const guint mask =
        button >= 1 && button <= 5 ? static_cast<guint>(GDK_BUTTON1_MASK) << (button - 1) : 0;
    if ((event->state & mask) == 0) {
        view->last_press->move_asked = false;  // released: the press was a click
        return FALSE;
    }
    begin_asked_move(view, event->x_root, event->y_root, event->time);
    return FALSE;
}

gboolean GtkHostCallbacks::on_key_press_seen(GtkWidget*, GdkEventKey* event, gpointer data) {
    static_cast<GtkHost::View*>(data)->last_key_press =
        std::pair{event->time, event->hardware_keycode};
    return FALSE;
}

gint GtkHostCallbacks::keep_dropped_key_press(GtkWidget*, GdkEventKey* event, gpointer data) {
    auto* view = static_cast<GtkHost::View*>(data);
    // The server sends no key press to an unmapped window: one for the hidden window that the
    // view took already is WebKit handing it back, which GTK would drop unseen.
    GdkWindow* window = gtk_widget_get_window(view->window);
    if (event->type != GDK_KEY_PRESS || !window || event->window != window ||
        gdk_window_is_viewable(window) || !view->last_key_press ||
        *view->last_key_press != std::pair{event->time, event->hardware_keycode}) {
        return FALSE;
    }
    drop_kept_key_press(view);
    view->dropped_key_press = gdk_event_copy(reinterpret_cast<GdkEvent*>(event));
    return FALSE;
}

gboolean GtkHostCallbacks::on_map_hand_dropped_key_press(GtkWidget*, GdkEvent*, gpointer data) {
    auto* view = static_cast<GtkHost::View*>(data);
    GdkEvent* event = view->dropped_key_press;
    if (!event) return FALSE;
    view->dropped_key_press = nullptr;
    gtk_main_do_event(event);
    gdk_event_free(event);
    return FALSE;
}

void GtkHostCallbacks::drop_kept_key_press(GtkHost::View* view) {
    if (view->dropped_key_press) gdk_event_free(view->dropped_key_press);
    view->dropped_key_press = nullptr;
}

gboolean GtkHostCallbacks::on_leave_resume_titles(GtkWidget*, GdkEvent*, gpointer data) {
    static_cast<GtkHost::View*>(data)->titles_paused_at.reset();
    return FALSE;
}

gboolean GtkHostCallbacks::on_query_tooltip(GtkWidget* web_view, gint, gint, gboolean, GtkTooltip*,
                                            gpointer data) {
    if (!static_cast<GtkHost::View*>(data)->titles_paused_at) return FALSE;
    g_signal_stop_emission_by_name(web_view, "query-tooltip");
    return FALSE;
}

// The engine's own menu offers to open, reload or inspect what our pages are not: it stays
// only in text fields, for cut, copy and paste.
gboolean GtkHostCallbacks::on_context_menu(WebKitWebView*, WebKitContextMenu*, GdkEvent*,
                                           WebKitHitTestResult* hit, gpointer) {
    return webkit_hit_test_result_context_is_editable(hit) ? FALSE : TRUE;
}

void GtkHostCallbacks::on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
    auto* view = static_cast<GtkHost::View*>(data);
    if (event == WEBKIT_LOAD_STARTED && view->host->load_handler_) {
        view->host->load_handler_(view->label);
    }
}

gboolean GtkHostCallbacks::on_script_dialog(WebKitWebView*, WebKitScriptDialog* dialog,
                                            gpointer data) {
    auto* view = static_cast<GtkHost::View*>(data);
    Dialogs* dialogs = view->host->script_dialogs_;
    const WebKitScriptDialogType type = webkit_script_dialog_get_dialog_type(dialog);
    if (!dialogs || (type != WEBKIT_SCRIPT_DIALOG_ALERT && type != WEBKIT_SCRIPT_DIALOG_CONFIRM)) {
        return FALSE;
    }
    MessageDialogOptions options;
    options.title = "Tarn Screenshot";
    options.message = webkit_script_dialog_get_message(dialog);
    options.parent = view->label;
    // The page waits until the dialog is closed; the main loop keeps running meanwhile.
    webkit_script_dialog_ref(dialog);
    if (type == WEBKIT_SCRIPT_DIALOG_ALERT) {
        dialogs->message(options, [dialog] {
            webkit_script_dialog_close(dialog);
            webkit_script_dialog_unref(dialog);
        });
    } else {
        dialogs->ask(options, [dialog](bool confirmed) {
            webkit_script_dialog_confirm_set_confirmed(dialog, confirmed);
            webkit_script_dialog_close(dialog);
            webkit_script_dialog_unref(dialog);
        });
    }
    return TRUE;
}

// Without the compositor the web view copies its page into the window's frame as it is,
// see-through pixels included, which would wipe out the picture beneath; and a part of the page
// that turns see-through again keeps its old pixels. So the page draws the picture itself, opaque,
// as soon as it has it. Until then its drawing goes into a layer of its own, laid over the
// window's picture. The view's own handler ends the signal, so it is called from here.
gboolean GtkHostCallbacks::on_draw_page_over(GtkWidget* web_view, cairo_t* cr, gpointer data) {
    auto* view = static_cast<GtkHost::View*>(data);
    if (view->page_waits_for_next_frame) {
        // The page's first paint after a show waits for its web process to draw at the window's
        // size: the picture goes on screen without that wait, and the page in the next frame.
        view->page_waits_for_next_frame = false;
        gtk_widget_queue_draw(web_view);
        return TRUE;
    }
    if (view->page_covers_window) return FALSE;
    cairo_push_group(cr);
    GTK_WIDGET_GET_CLASS(web_view)->draw(web_view, cr);
    cairo_pop_group_to_source(cr);
    cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
    cairo_paint(cr);
    return TRUE;
}

void GtkHost::add_web_view(View* view) {
    // The settings go in at construction: a view that shares a running web process has its
    // page there at once, and turning its compositing off afterwards crashes that process.
    WebKitSettings* settings = webkit_settings_new();
    webkit_settings_set_enable_developer_extras(settings, g_getenv("TARN_DEVTOOLS") != nullptr);
    webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
    // Our pages are a tool's interface and a 2-D canvas, which the web process draws well
    // without the GPU compositor; its buffers cost the web process more than half its memory.
    // Transparent ones too: each frame of the compositor would redraw the whole screen.
    webkit_settings_set_hardware_acceleration_policy(settings,
                                                     WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
    // All our windows share one web process, which saves a process's memory per window; each
    // keeps its own content manager, as the bridge script names its window. A renewed page
    // takes another window's: its own old view is gone. A process that ended is shared by none:
    // the first view made after it starts a new one.
    view->process_gone = false;
    WebKitWebView* related = nullptr;
    for (const auto& [label, other] : views_) {
        if (other.get() != view && other->web_view && !other->process_gone) {
            related = other->web_view;
            break;
        }
    }
    view->web_view = WEBKIT_WEB_VIEW(
        related ? g_object_new(WEBKIT_TYPE_WEB_VIEW, "related-view", related, "settings", settings,
                               "user-content-manager", view->content, nullptr)
                : g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context_, "settings", settings,
                               "user-content-manager", view->content, nullptr));
    g_object_unref(settings);
    g_signal_connect(view->web_view, "decide-policy",
                     G_CALLBACK(GtkHostCallbacks::on_decide_policy), this);
    g_signal_connect(view->web_view, "create", G_CALLBACK(GtkHostCallbacks::on_create), this);
    g_signal_connect(view->web_view, "context-menu", G_CALLBACK(GtkHostCallbacks::on_context_menu),
                     nullptr);
    g_signal_connect(view->web_view, "button-press-event",
                     G_CALLBACK(GtkHostCallbacks::on_press_pause_titles), view);
    g_signal_connect(view->web_view, "button-press-event",
                     G_CALLBACK(GtkHostCallbacks::on_press_keep), view);
    g_signal_connect(view->web_view, "motion-notify-event",
                     G_CALLBACK(GtkHostCallbacks::on_motion_resume_titles), view);
    g_signal_connect(view->web_view, "motion-notify-event",
                     G_CALLBACK(GtkHostCallbacks::on_motion_move_window), view);
    g_signal_connect(view->web_view, "key-press-event",
                     G_CALLBACK(GtkHostCallbacks::on_key_press_seen), view);
    if (!view->key_snooper) {  // once per window: a renewed page gets a new view only
        g_signal_connect(view->window, "map-event",
                         G_CALLBACK(GtkHostCallbacks::on_map_hand_dropped_key_press), view);
        // Sees key presses before GTK drops those for a hidden window; no signal does.
        G_GNUC_BEGIN_IGNORE_DEPRECATIONS
        view->key_snooper = gtk_key_snooper_install(GtkHostCallbacks::keep_dropped_key_press, view);
        G_GNUC_END_IGNORE_DEPRECATIONS
    }
    g_signal_connect(view->web_view, "leave-notify-event",
                     G_CALLBACK(GtkHostCallbacks::on_leave_resume_titles), view);
    g_signal_connect(view->web_view, "query-tooltip",
                     G_CALLBACK(GtkHostCallbacks::on_query_tooltip), view);
    g_signal_connect(view->web_view, "script-dialog",
                     G_CALLBACK(GtkHostCallbacks::on_script_dialog), view);
    g_signal_connect(view->web_view, "load-changed", G_CALLBACK(GtkHostCallbacks::on_load_changed),
                     view);
    g_signal_connect(view->web_view, "web-process-terminated",
                     G_CALLBACK(GtkHostCallbacks::on_web_process_terminated), view);
    if (view->unmanaged) {
        g_signal_connect(view->web_view, "button-press-event",
                         G_CALLBACK(GtkHostCallbacks::on_unmanaged_press), view);
        for (const char* signal : {"button-release-event", "motion-notify-event", "scroll-event"}) {
            g_signal_connect(view->web_view, signal,
                             G_CALLBACK(GtkHostCallbacks::on_unmanaged_input), view);
        }
    }
    // Files dropped on the window must not navigate the view away from our page.
    gtk_drag_dest_unset(GTK_WIDGET(view->web_view));
    if (view->transparent) {
        GdkRGBA clear{0, 0, 0, 0};
        webkit_web_view_set_background_color(view->web_view, &clear);
        g_signal_connect(view->web_view, "draw", G_CALLBACK(GtkHostCallbacks::on_draw_page_over),
                         view);
    }
    if (view->layers) {
        gtk_overlay_add_overlay(GTK_OVERLAY(view->layers), GTK_WIDGET(view->web_view));
    } else {
        gtk_container_add(GTK_CONTAINER(view->window), GTK_WIDGET(view->web_view));
    }
    // The page is the window's content: it takes the keyboard whenever the window has it,
    // so the page's keys work without a click into it first.
    gtk_widget_grab_focus(GTK_WIDGET(view->web_view));
    const std::string url = page_origin() + "/" + view->page;
    webkit_web_view_load_uri(view->web_view, url.c_str());
    gtk_widget_show(GTK_WIDGET(view->web_view));
}

}  // namespace tarn::host::gtk

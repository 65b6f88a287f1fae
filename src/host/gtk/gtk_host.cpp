#include "host/gtk/gtk_host.h"

#include <cairo-xlib.h>
#include <gdk/gdkx.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>
// Xlib spells its own result type with a macro that would hide ours.
#undef Status

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <optional>
#include <utility>

#include "base/format.h"
#include "host/gtk/backdrop_pixmaps.h"
#include "host/gtk/bridge_script.h"

namespace tarn::host::gtk {

struct GtkHost::View {
    GtkHost* host = nullptr;
    std::string label;
    GtkWidget* window = nullptr;
    WebKitWebView* web_view = nullptr;
    WebKitUserContentManager* content = nullptr;
    std::string page;
    bool transparent = false;
    bool unmanaged = false;
    // Transparent windows hold their page above a picture of their own.
    GtkWidget* layers = nullptr;
    GtkWidget* backdrop = nullptr;
    cairo_surface_t* backdrop_surface = nullptr;
    unsigned long backdrop_pixmap = 0;
    uint32_t backdrop_width = 0;
    uint32_t backdrop_height = 0;
    WindowSpec::Tint backdrop_tint;
    bool minimized = false;
    bool maximized = false;
    // The web process of this view has ended: its page is gone until the view is made anew.
    bool process_gone = false;
    // Pointer input that came before the page could take it, oldest first.
    bool holding_input = false;
    std::vector<GdkEvent*> held_input;
    // Where a hidden managed window stood, to be shown there again: the window manager would
    // otherwise place it anew.
    std::optional<std::pair<int, int>> hidden_at;
    // Where the last press was, while hover titles wait for the pointer to leave that spot.
    std::optional<std::pair<double, double>> titles_paused_at;
};

namespace {

void drop_held_input(GtkHost::View* view) {
    for (GdkEvent* event : view->held_input) gdk_event_free(event);
    view->held_input.clear();
}

}  // namespace

namespace {

constexpr const char* kMessageHandler = "tarn";

// What a window call from another thread answers once the main loop has stopped.
Error loop_stopped_error() {
    return fail("the main loop has stopped");
}

struct SchemeContext {
    GtkHost* host;
    SchemeHandler* handler;
};

void finish_with(WebKitURISchemeRequest* request, const Result<SchemeResponse>& result) {
    SchemeResponse response;
    if (result) {
        response = *result;
    } else {
        response.status = 404;
        response.content_type = "text/plain";
        response.body = std::make_shared<const std::string>(result.error());
    }
    if (!response.body) response.body = std::make_shared<const std::string>();
    // The bytes stay owned by the shared body until WebKit has read them.
    auto* keep = new std::shared_ptr<const std::string>(response.body);
    GBytes* bytes = g_bytes_new_with_free_func(
        response.body->data(), response.body->size(),
        [](gpointer p) { delete static_cast<std::shared_ptr<const std::string>*>(p); }, keep);
    GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
    WebKitURISchemeResponse* reply =
        webkit_uri_scheme_response_new(stream, static_cast<gint64>(response.body->size()));
    webkit_uri_scheme_response_set_status(reply, static_cast<guint>(response.status), nullptr);
    if (!response.content_type.empty()) {
        webkit_uri_scheme_response_set_content_type(reply, response.content_type.c_str());
    }
    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    for (const auto& [name, value] : response.headers) {
        soup_message_headers_append(headers, name.c_str(), value.c_str());
    }
    webkit_uri_scheme_response_set_http_headers(reply, headers);
    webkit_uri_scheme_request_finish_with_response(request, reply);
    g_object_unref(reply);
    g_object_unref(stream);
    g_bytes_unref(bytes);
}

void on_scheme_request(WebKitURISchemeRequest* request, gpointer data) {
    auto* context = static_cast<SchemeContext*>(data);
    const char* uri = webkit_uri_scheme_request_get_uri(request);
    if (!*context->handler) {
        finish_with(request, fail("no handler for this scheme"));
        return;
    }
    finish_with(request, (*context->handler)(uri ? uri : ""));
}

std::string escape_json_text(const std::string& text) {
    return base::Json(text).dump();
}

}  // namespace

struct GtkHostCallbacks {
    static gboolean on_message_with_reply(WebKitUserContentManager*, JSCValue* value,
                                          WebKitScriptMessageReply* reply, gpointer data) {
        auto* view = static_cast<GtkHost::View*>(data);
        std::string text;
        if (jsc_value_is_string(value)) {
            gchar* raw = jsc_value_to_string(value);
            text = raw;
            g_free(raw);
        }
        webkit_script_message_reply_ref(reply);
        JSCContext* context = jsc_value_get_context(value);
        g_object_ref(context);
        view->host->on_message(view, text, reply, context);
        return TRUE;
    }

    static gboolean on_delete(GtkWidget*, GdkEvent*, gpointer data) {
        auto* view = static_cast<GtkHost::View*>(data);
        GtkHost* host = view->host;
        if (host->close_handler_ && host->close_handler_(view->label)) return TRUE;
        return FALSE;
    }

    static gboolean on_draw_backdrop(GtkWidget*, cairo_t* cr, gpointer data) {
        auto* view = static_cast<GtkHost::View*>(data);
        if (!view->backdrop_surface) return FALSE;
        // A copy inside the display server: the picture went there once, before the show.
        cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
        cairo_set_source_surface(cr, view->backdrop_surface, 0, 0);
        cairo_paint(cr);
        // Laid over in the same frame, so the picture is never on screen without it.
        const WindowSpec::Tint& tint = view->backdrop_tint;
        if (tint.alpha > 0) {
            cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
            cairo_set_source_rgba(cr, tint.red / 255.0, tint.green / 255.0, tint.blue / 255.0,
                                  tint.alpha / 255.0);
            cairo_paint(cr);
        }
        return FALSE;
    }

    // The window manager gives no focus to a window it does not manage: a press takes it.
    static gboolean on_unmanaged_press(GtkWidget*, GdkEvent* event, gpointer data) {
        auto* view = static_cast<GtkHost::View*>(data);
        focus_unmanaged(view);
        return hold_input(view, event);
    }

    // Kept for the page while it cannot take them yet; of the moves only the latest between
    // two presses or releases counts.
    static gboolean hold_input(GtkHost::View* view, GdkEvent* event) {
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
    static gboolean on_unmanaged_input(GtkWidget*, GdkEvent* event, gpointer data) {
        return hold_input(static_cast<GtkHost::View*>(data), event);
    }

    // Runs before the window hands the key to its page.
    static gboolean on_unmanaged_key(GtkWidget*, GdkEventKey* event, gpointer data) {
        auto* view = static_cast<GtkHost::View*>(data);
        if (event->keyval != GDK_KEY_Escape || !view->host->escape_handler_) return FALSE;
        return view->host->escape_handler_(view->label) ? TRUE : FALSE;
    }

    static void focus_unmanaged(GtkHost::View* view) {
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

    static void on_destroy(GtkWidget* window, gpointer data) {
        static_cast<GtkHost*>(data)->forget(window);
    }

    static gboolean on_state(GtkWidget*, GdkEventWindowState* event, gpointer data) {
        auto* view = static_cast<GtkHost::View*>(data);
        view->minimized = (event->new_window_state & GDK_WINDOW_STATE_ICONIFIED) != 0;
        view->maximized = (event->new_window_state & GDK_WINDOW_STATE_MAXIMIZED) != 0;
        return FALSE;
    }

    static gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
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

    static GtkWidget* on_create(WebKitWebView*, WebKitNavigationAction*, gpointer) {
        return nullptr;
    }

    // A press opens menus and panels, and the engine may still be about to show the pressed
    // control's hover title, which would then lie over them: no hover title until the pointer
    // has left the pressed spot.
    static gboolean on_press_pause_titles(GtkWidget*, GdkEventButton* event, gpointer data) {
        auto* view = static_cast<GtkHost::View*>(data);
        view->titles_paused_at = std::pair{event->x_root, event->y_root};
        return FALSE;
    }
    static gboolean on_motion_resume_titles(GtkWidget*, GdkEventMotion* event, gpointer data) {
        auto* view = static_cast<GtkHost::View*>(data);
        constexpr double kSpot = 16;
        if (view->titles_paused_at &&
            (std::abs(event->x_root - view->titles_paused_at->first) > kSpot ||
             std::abs(event->y_root - view->titles_paused_at->second) > kSpot)) {
            view->titles_paused_at.reset();
        }
        return FALSE;
    }
    static gboolean on_leave_resume_titles(GtkWidget*, GdkEvent*, gpointer data) {
        static_cast<GtkHost::View*>(data)->titles_paused_at.reset();
        return FALSE;
    }
    static gboolean on_query_tooltip(GtkWidget* web_view, gint, gint, gboolean, GtkTooltip*,
                                     gpointer data) {
        if (!static_cast<GtkHost::View*>(data)->titles_paused_at) return FALSE;
        g_signal_stop_emission_by_name(web_view, "query-tooltip");
        return FALSE;
    }

    // The engine's own menu offers to open, reload or inspect what our pages are not: it stays
    // only in text fields, for cut, copy and paste.
    static gboolean on_context_menu(WebKitWebView*, WebKitContextMenu*, GdkEvent*,
                                    WebKitHitTestResult* hit, gpointer) {
        return webkit_hit_test_result_context_is_editable(hit) ? FALSE : TRUE;
    }

    static void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
        auto* view = static_cast<GtkHost::View*>(data);
        if (event == WEBKIT_LOAD_STARTED && view->host->load_handler_) {
            view->host->load_handler_(view->label);
        }
    }

    static void on_web_process_terminated(WebKitWebView*, WebKitWebProcessTerminationReason reason,
                                          gpointer data) {
        auto* view = static_cast<GtkHost::View*>(data);
        if (view->process_gone) return;  // told already through another view of that process
        switch (reason) {
            case WEBKIT_WEB_PROCESS_CRASHED:
                view->host->on_web_process_gone("crashed");
                break;
            case WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT:
                view->host->on_web_process_gone("exceeded its memory limit");
                break;
            default:
                view->host->on_web_process_gone("was ended");
                break;
        }
    }

    static gboolean on_script_dialog(WebKitWebView*, WebKitScriptDialog* dialog, gpointer data) {
        auto* view = static_cast<GtkHost::View*>(data);
        Dialogs* dialogs = view->host->script_dialogs_;
        const WebKitScriptDialogType type = webkit_script_dialog_get_dialog_type(dialog);
        if (!dialogs ||
            (type != WEBKIT_SCRIPT_DIALOG_ALERT && type != WEBKIT_SCRIPT_DIALOG_CONFIRM)) {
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
};

GtkHost::GtkHost(HostOptions options)
    : options_(std::move(options)), pixmaps_(std::make_unique<BackdropPixmaps>()) {
    main_thread_id_ = g_thread_self();
    // The web process paints its layers on the CPU unless the user chose otherwise: our pages
    // are a tool's controls and a 2-D canvas, and painting them through the GL of a machine
    // without a GPU (a software rasteriser) held each new view, such as the quick editor
    // appearing over a selection, for hundreds of milliseconds. Set before the web process
    // starts, which takes it over.
    g_setenv("WEBKIT_SKIA_ENABLE_CPU_RENDERING", "1", FALSE);
    if (GdkDisplay* display = gdk_display_get_default())
        display_name_ = gdk_display_get_name(display);
    WebKitWebsiteDataManager* data = nullptr;
    if (!options_.data_directory.empty()) {
        const std::string cache = options_.data_directory + "/cache";
        data =
            webkit_website_data_manager_new("base-data-directory", options_.data_directory.c_str(),
                                            "base-cache-directory", cache.c_str(), nullptr);
        context_ = webkit_web_context_new_with_website_data_manager(data);
        g_object_unref(data);
    } else {
        // Not WebKit's default folder, which other programs of the user may share.
        context_ = webkit_web_context_new_ephemeral();
    }
    // Our pages are the only documents: no back-forward cache, and the smallest memory cache,
    // so the decoded pictures of captures no longer shown are not kept.
    webkit_web_context_set_cache_model(context_, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
    WebKitSecurityManager* security = webkit_web_context_get_security_manager(context_);
    for (const std::string* scheme :
         {&options_.page_scheme, &options_.asset_scheme, &options_.channel_scheme}) {
        webkit_security_manager_register_uri_scheme_as_secure(security, scheme->c_str());
        webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme->c_str());
    }
    const std::pair<const std::string*, SchemeHandler*> schemes[] = {
        {&options_.page_scheme, &page_handler_},
        {&options_.asset_scheme, &asset_handler_},
        {&options_.channel_scheme, &channel_handler_},
    };
    for (const auto& [scheme, handler] : schemes) {
        webkit_web_context_register_uri_scheme(
            context_, scheme->c_str(), on_scheme_request, new SchemeContext{this, handler},
            [](gpointer p) { delete static_cast<SchemeContext*>(p); });
    }
}

GtkHost::~GtkHost() {
    // What it would tell may be gone already; the views end with the host anyway.
    web_process_gone_handler_ = nullptr;
    for (auto& [label, view] : views_) {
        if (view->window) {
            g_signal_handlers_disconnect_by_data(view->window, this);
            gtk_widget_destroy(view->window);
        }
    }
    views_.clear();
    if (context_) g_object_unref(context_);
}

Status GtkHost::set_default_window_icon(const base::RgbaImage& icon) {
    if (auto valid = base::check_view(base::view_of(icon)); !valid) {
        return fail(fmt::format("cannot set the window icon: {}", valid.error()));
    }
    // A copy: the pixbuf and GTK hold references to it for as long as they need it.
    GBytes* bytes = g_bytes_new(icon.rgba.data(), icon.rgba.size());
    GdkPixbuf* pixbuf =
        gdk_pixbuf_new_from_bytes(bytes, GDK_COLORSPACE_RGB, TRUE, 8, static_cast<int>(icon.width),
                                  static_cast<int>(icon.height), static_cast<int>(icon.width * 4));
    g_bytes_unref(bytes);
    gtk_window_set_default_icon(pixbuf);
    g_object_unref(pixbuf);
    return {};
}

std::string GtkHost::page_origin() const {
    return options_.page_scheme + "://localhost";
}

GtkHost::View* GtkHost::find(const std::string& label) {
    auto it = views_.find(label);
    return it == views_.end() ? nullptr : it->second.get();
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
        bridge_script(spec.label).c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
        WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(view->content, script);
    webkit_user_script_unref(script);
    if (!options_.extra_user_script.empty()) {
        WebKitUserScript* extra = webkit_user_script_new(
            options_.extra_user_script.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
            WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
        webkit_user_content_manager_add_script(view->content, extra);
        webkit_user_script_unref(extra);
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
    } else if (spec.unmanaged) {
        // Its X window and web view exist before the first show, which then only maps it.
        gtk_widget_realize(view->window);
    }

    views_[spec.label] = std::move(view);
    return {};
}

void GtkHost::add_web_view(View* view) {
    // The settings go in at construction: a view that shares a running web process has its
    // page there at once, and turning its compositing off afterwards crashes that process.
    WebKitSettings* settings = webkit_settings_new();
    webkit_settings_set_enable_developer_extras(settings, g_getenv("TARN_DEVTOOLS") != nullptr);
    webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
    // Our pages are a tool's interface and a 2-D canvas, which the web process draws well
    // without the GPU compositor; its buffers cost the web process more than half its memory.
    if (!view->transparent) {
        webkit_settings_set_hardware_acceleration_policy(settings,
                                                         WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
    }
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
    g_signal_connect(view->web_view, "motion-notify-event",
                     G_CALLBACK(GtkHostCallbacks::on_motion_resume_titles), view);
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

Status GtkHost::place(const std::string& label, int32_t x, int32_t y, uint32_t width,
                      uint32_t height) {
    if (!is_main_thread()) {
        Status result = loop_stopped_error();
        run_on_main_and_wait([&] { result = place(label, x, y, width, height); });
        return result;
    }
    View* view = find(label);
    if (!view) return fail(fmt::format("window not found: {}", label));
    const int scale = std::max(gtk_widget_get_scale_factor(view->window), 1);
    const auto logical = [scale](uint32_t pixels) {
        return static_cast<int>(std::clamp<int64_t>(int64_t{pixels} / scale, 1, INT32_MAX));
    };
    gtk_window_move(GTK_WINDOW(view->window), x / scale, y / scale);
    gtk_window_resize(GTK_WINDOW(view->window), logical(width), logical(height));
    // A window out of the window manager's hands is placed at once: through GTK alone the move
    // waits for its next resize pass, and the window would first show at its old place.
    GdkWindow* native = gtk_widget_get_window(view->window);
    if (view->unmanaged && native) {
        gdk_window_move_resize(native, x / scale, y / scale, logical(width), logical(height));
    }
    return {};
}

Status GtkHost::install_backdrop(const std::string& label, unsigned long pixmap, uint32_t width,
                                 uint32_t height) {
    View* view = find(label);
    if (!view || !view->backdrop) {
        if (pixmap) pixmaps_->release(pixmap);
        return fail(fmt::format("window {} holds no picture of its own", label));
    }
    if (view->backdrop_surface) cairo_surface_destroy(view->backdrop_surface);
    if (view->backdrop_pixmap) pixmaps_->release(view->backdrop_pixmap);
    view->backdrop_surface = nullptr;
    view->backdrop_pixmap = pixmap;
    view->backdrop_width = width;
    view->backdrop_height = height;
    if (pixmap) {
        GdkScreen* screen = gtk_widget_get_screen(view->window);
        view->backdrop_surface =
            cairo_xlib_surface_create(GDK_DISPLAY_XDISPLAY(gdk_screen_get_display(screen)), pixmap,
                                      GDK_VISUAL_XVISUAL(gdk_screen_get_system_visual(screen)),
                                      static_cast<int>(width), static_cast<int>(height));
    }
    gtk_widget_queue_draw(view->backdrop);
    return {};
}

Status GtkHost::set_backdrop(const std::string& label,
                             std::shared_ptr<const base::RgbaImage> picture) {
    unsigned long pixmap = 0;
    if (picture) {
        // Uploaded on the calling thread; the main loop only puts it in place.
        auto uploaded = pixmaps_->upload(display_name_, *picture);
        if (!uploaded) return std::move(uploaded).take_error();
        pixmap = *uploaded;
    }
    Status result = loop_stopped_error();
    const uint32_t width = picture ? picture->width : 0, height = picture ? picture->height : 0;
    if (!run_on_main_and_wait([&] {
            result = install_backdrop(label, pixmap, width, height);
            pixmap = 0;
        })) {
        if (pixmap) pixmaps_->release(pixmap);
    }
    return result;
}

Status GtkHost::freeze_backdrop(const std::string& label, int32_t x, int32_t y, uint32_t width,
                                uint32_t height) {
    auto copied = pixmaps_->copy_screen(display_name_, x, y, width, height);
    if (!copied) return std::move(copied).take_error();
    unsigned long pixmap = *copied;
    Status result = loop_stopped_error();
    if (!run_on_main_and_wait([&] {
            result = install_backdrop(label, pixmap, width, height);
            pixmap = 0;
        })) {
        if (pixmap) pixmaps_->release(pixmap);
    }
    return result;
}

Result<base::RgbaImage> GtkHost::read_backdrop(const std::string& label) {
    unsigned long pixmap = 0;
    uint32_t width = 0, height = 0;
    if (!run_on_main_and_wait([&] {
            if (View* view = find(label)) {
                pixmap = view->backdrop_pixmap;
                width = view->backdrop_width;
                height = view->backdrop_height;
            }
        })) {
        return loop_stopped_error();
    }
    if (!pixmap) return fail(fmt::format("window {} shows no picture", label));
    // The pixmap stays while the session runs: only the session's end replaces it.
    return pixmaps_->read(pixmap, 0, 0, width, height);
}

Result<base::RgbaImage> GtkHost::read_backdrop_part(const std::string& label, uint32_t x,
                                                    uint32_t y, uint32_t width, uint32_t height) {
    unsigned long pixmap = 0;
    uint32_t picture_width = 0, picture_height = 0;
    if (!run_on_main_and_wait([&] {
            if (View* view = find(label)) {
                pixmap = view->backdrop_pixmap;
                picture_width = view->backdrop_width;
                picture_height = view->backdrop_height;
            }
        })) {
        return loop_stopped_error();
    }
    if (!pixmap) return fail(fmt::format("window {} shows no picture", label));
    if (width == 0 || height == 0 || uint64_t{x} + width > picture_width ||
        uint64_t{y} + height > picture_height) {
        return fail(fmt::format("the rectangle lies outside the picture of window {}", label));
    }
    return pixmaps_->read(pixmap, x, y, width, height);
}

Status GtkHost::renew_page(const std::string& label) {
    if (!is_main_thread()) {
        Status result = loop_stopped_error();
        run_on_main_and_wait([&] { result = renew_page(label); });
        return result;
    }
    View* view = find(label);
    if (!view) return fail(fmt::format("window not found: {}", label));
    // Input held for the old page is no input for the new one.
    drop_held_input(view);
    gtk_widget_destroy(GTK_WIDGET(view->web_view));
    add_web_view(view);
    return {};
}

void GtkHost::on_web_process_gone(const std::string& reason) {
    // Every view shares the one process, so every page went with it.
    for (auto& [label, view] : views_) view->process_gone = true;
    if (web_process_gone_handler_) web_process_gone_handler_(reason);
    // Not inside the signal: the view that reports it cannot be destroyed there.
    run_on_main([this] { recover_views(); });
}

void GtkHost::recover_views() {
    for (auto& [label, view] : views_) {
        // Renewed meanwhile, by a session's end for instance.
        if (!view->process_gone) continue;
        drop_held_input(view.get());
        gtk_widget_destroy(GTK_WIDGET(view->web_view));
        view->web_view = nullptr;
        add_web_view(view.get());
    }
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

void GtkHost::forget(GtkWidget* window) {
    for (auto it = views_.begin(); it != views_.end(); ++it) {
        if (it->second->window == window) {
            drop_held_input(it->second.get());
            g_object_unref(it->second->content);
            if (it->second->backdrop_surface) cairo_surface_destroy(it->second->backdrop_surface);
            if (it->second->backdrop_pixmap) pixmaps_->release(it->second->backdrop_pixmap);
            views_.erase(it);
            break;
        }
    }
    // Overlay windows kept ready for a selection do not keep the program running on their own.
    if (std::all_of(views_.begin(), views_.end(),
                    [](const auto& entry) { return entry.second->unmanaged; })) {
        quit();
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

namespace {
Error no_window(const std::string& label) {
    return fail(fmt::format("window not found: {}", label));
}
}  // namespace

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
    gtk_widget_show(view->window);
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
    GdkDisplay* display = gdk_display_get_default();
    GdkSeat* seat = gdk_display_get_default_seat(display);
    GdkDevice* pointer = gdk_seat_get_pointer(seat);
    gint x = 0;
    gint y = 0;
    gdk_device_get_position(pointer, nullptr, &x, &y);
    gtk_window_begin_move_drag(GTK_WINDOW(view->window), 1, x, y, GDK_CURRENT_TIME);
    return {};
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

Status GtkHost::emit_json(const std::string& event, std::string payload_json) {
    deliver({}, event, payload_json);
    return {};
}

Status GtkHost::emit_json_to(const std::string& label, const std::string& event,
                             std::string payload_json) {
    deliver(label, event, payload_json);
    return {};
}

void GtkHost::deliver(const std::string& only_label, const std::string& event,
                      const std::string& payload_json) {
    const std::string script =
        fmt::format("window.__TARN_DISPATCH__ && window.__TARN_DISPATCH__({}, {});",
                    escape_json_text(event), escape_json_text(payload_json));
    run_on_main([this, only_label, script] {
        for (const auto& [label, view] : views_) {
            if (!only_label.empty() && label != only_label) continue;
            // No page hears it until the view is made anew.
            if (view->process_gone) continue;
            webkit_web_view_evaluate_javascript(view->web_view, script.c_str(),
                                                static_cast<gssize>(script.size()), nullptr,
                                                nullptr, nullptr, nullptr, nullptr);
        }
    });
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

bool GtkHost::is_main_thread() const {
    return g_thread_self() == main_thread_id_;
}

void GtkHost::run_on_main(std::function<void()> fn) {
    auto* task = new std::function<void()>(std::move(fn));
    // Always queued: g_main_context_invoke would run fn at once on whichever thread can
    // acquire the context, which is not necessarily the main thread.
    g_idle_add_full(
        G_PRIORITY_DEFAULT,
        [](gpointer p) -> gboolean {
            (*static_cast<std::function<void()>*>(p))();
            return G_SOURCE_REMOVE;
        },
        task, [](gpointer p) { delete static_cast<std::function<void()>*>(p); });
}

bool GtkHost::run_on_main_and_wait(std::function<void()> fn) {
    if (is_main_thread()) {
        fn();
        return true;
    }
    auto done = std::make_shared<bool>(false);
    uint64_t stops = 0;
    {
        std::lock_guard lock(wait_mutex_);
        if (loop_stopped_) return false;
        stops = loop_stops_;
    }
    run_on_main([this, fn = std::move(fn), done, stops] {
        {
            // The waiter gave up when the loop stopped; what fn refers to may be gone.
            std::lock_guard lock(wait_mutex_);
            if (loop_stops_ != stops) return;
        }
        fn();
        std::lock_guard lock(wait_mutex_);
        *done = true;
        wait_done_.notify_all();
    });
    std::unique_lock lock(wait_mutex_);
    wait_done_.wait(lock, [&] { return *done || loop_stops_ != stops; });
    return *done;
}

void GtkHost::run_on_main_after(std::chrono::milliseconds delay, std::function<void()> fn) {
    uint64_t stops = 0;
    {
        std::lock_guard lock(wait_mutex_);
        stops = loop_stops_;
    }
    auto* task = new std::function<void()>([this, fn = std::move(fn), stops] {
        {
            std::lock_guard lock(wait_mutex_);
            if (loop_stops_ != stops) return;
        }
        fn();
    });
    g_timeout_add_full(
        G_PRIORITY_DEFAULT, static_cast<guint>(std::max<int64_t>(0, delay.count())),
        [](gpointer p) -> gboolean {
            (*static_cast<std::function<void()>*>(p))();
            return G_SOURCE_REMOVE;
        },
        task, [](gpointer p) { delete static_cast<std::function<void()>*>(p); });
}

void GtkHost::on_message(View* view, const std::string& text, void* reply_handle,
                         void* js_context) {
    auto* reply = static_cast<WebKitScriptMessageReply*>(reply_handle);
    auto* context = static_cast<JSCContext*>(js_context);
    const std::string uri =
        webkit_web_view_get_uri(view->web_view) ? webkit_web_view_get_uri(view->web_view) : "";
    const std::string origin = page_origin();

    PageCall call;
    call.window_label = view->label;
    call.from_own_origin = uri.rfind(origin + "/", 0) == 0;
    // The reply must reach WebKit on the main thread, exactly once.
    auto answer = [this, reply, context](Result<std::string> result) {
        std::string envelope = result ? "{\"ok\":" + *result + "}"
                                      : "{\"error\":" + escape_json_text(result.error()) + "}";
        run_on_main([reply, context, envelope = std::move(envelope)] {
            JSCValue* value = jsc_value_new_string(context, envelope.c_str());
            webkit_script_message_reply_return_value(reply, value);
            g_object_unref(value);
            g_object_unref(context);
            webkit_script_message_reply_unref(reply);
        });
    };

    auto parsed = base::parse_json(text);
    if (!parsed || !parsed->is_object() || !parsed->contains("command") ||
        !(*parsed)["command"].is_string()) {
        answer(fail("malformed command message"));
        return;
    }
    call.command = (*parsed)["command"].get<std::string>();
    call.args = parsed->contains("args") ? (*parsed)["args"] : base::Json::object();
    call.reply = std::move(answer);
    if (!call_handler_) {
        call.reply(fail(fmt::format("Command {} not found", call.command)));
        return;
    }
    call_handler_(std::move(call));
}

void GtkHost::run() {
    {
        std::lock_guard lock(wait_mutex_);
        loop_stopped_ = false;
    }
    auto* loop = g_main_loop_new(nullptr, FALSE);
    loop_ = loop;
    g_main_loop_run(loop);
    loop_ = nullptr;
    g_main_loop_unref(loop);
    {
        std::lock_guard lock(wait_mutex_);
        loop_stopped_ = true;
        ++loop_stops_;
    }
    wait_done_.notify_all();
}

void GtkHost::quit() {
    if (loop_) g_main_loop_quit(static_cast<GMainLoop*>(loop_));
}

}  // namespace tarn::host::gtk

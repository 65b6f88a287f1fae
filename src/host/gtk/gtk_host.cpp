#include "host/gtk/gtk_host.h"

#include <filesystem>
#include <string>
#include <utility>

#include "base/format.h"
#include "host/gtk/backdrop_pixmaps.h"
#include "host/gtk/gtk_host_state.h"

namespace tarn::host::gtk {
namespace {

// A render node is what a GPU's driver offers; with none, GL on this machine is software.
bool has_gpu_render_node() {
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/dev/dri", error)) {
        if (entry.path().filename().string().rfind("renderD", 0) == 0) return true;
    }
    return false;
}

}  // namespace

GtkHost::GtkHost(HostOptions options)
    : options_(std::move(options)), pixmaps_(std::make_unique<BackdropPixmaps>()) {
    main_thread_id_ = g_thread_self();
    // Without a GPU, WebKit paints its layers through a software GL, which held each new view
    // (the quick editor over a selection, say) for hundreds of milliseconds; painting on the CPU
    // is much faster there. A GPU keeps WebKit's own choice, and so does the user's setting. Set
    // before the web process starts, which takes it over.
    if (!has_gpu_render_node()) g_setenv("WEBKIT_SKIA_ENABLE_CPU_RENDERING", "1", FALSE);
    // WebKit's monitor of the system's free memory wakes the program every one to five seconds
    // for as long as it runs, in the tray too. Our pages hand their memory back themselves once
    // a capture is no longer shown, and each web process still watches its own use.
    g_setenv("WEBKIT_DISABLE_MEMORY_PRESSURE_MONITOR", "1", FALSE);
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
    if (!options_.web_extensions_directory.empty()) {
        webkit_web_context_set_web_extensions_directory(context_,
                                                        options_.web_extensions_directory.c_str());
    }
    WebKitSecurityManager* security = webkit_web_context_get_security_manager(context_);
    for (const std::string* scheme :
         {&options_.page_scheme, &options_.asset_scheme, &options_.channel_scheme}) {
        webkit_security_manager_register_uri_scheme_as_secure(security, scheme->c_str());
        webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme->c_str());
    }
    const std::pair<const std::string*, SchemeHandler*> schemes[] = {
        {&options_.page_scheme, &page_handler_},
        {&options_.asset_scheme, &asset_handler_},
    };
    for (const auto& [scheme, handler] : schemes) {
        webkit_web_context_register_uri_scheme(
            context_, scheme->c_str(), on_scheme_request, new SchemeContext{this, handler},
            [](gpointer p) { delete static_cast<SchemeContext*>(p); });
    }
    webkit_web_context_register_uri_scheme(context_, options_.channel_scheme.c_str(),
                                           GtkHostCallbacks::on_channel_request, this, nullptr);
}

GtkHost::~GtkHost() {
    // What it would tell may be gone already; the views end with the host anyway.
    web_process_gone_handler_ = nullptr;
    for (auto& [label, view] : views_) {
        G_GNUC_BEGIN_IGNORE_DEPRECATIONS
        if (view->key_snooper) gtk_key_snooper_remove(view->key_snooper);
        G_GNUC_END_IGNORE_DEPRECATIONS
        GtkHostCallbacks::drop_kept_key_press(view.get());
        if (view->window) {
            g_signal_handlers_disconnect_by_data(view->window, this);
            gtk_widget_destroy(view->window);
        }
    }
    views_.clear();
    if (memory_timer_) g_source_remove(memory_timer_);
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

}  // namespace tarn::host::gtk

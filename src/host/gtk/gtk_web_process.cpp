// The shared web process ending, and every view given a new one.

#include "host/gtk/gtk_host_state.h"

namespace tarn::host::gtk {

void GtkHostCallbacks::on_web_process_terminated(WebKitWebView*,
                                                 WebKitWebProcessTerminationReason reason,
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

void GtkHost::on_web_process_gone(const std::string& reason) {
    // Every view shares the one process, so every page went with it.
    for (auto& [label, view] : views_) {
        view->process_gone = true;
        // A gone page draws nothing: the window shows its own picture again.
        if (view->page_covers_window) {
            view->page_covers_window = false;
            gtk_widget_queue_draw(view->window);
        }
    }
    if (web_process_gone_handler_) {
        web_process_gone_handler_(reason);
        return;
    }
    // Not inside the signal: the view that reports it cannot be destroyed there.
    run_on_main([this] { renew_gone_views(); });
}

void GtkHost::renew_gone_views() {
    for (auto& [label, view] : views_) {
        // Renewed meanwhile, by a session's end for instance.
        if (!view->process_gone) continue;
        drop_held_input(view.get());
        gtk_widget_destroy(GTK_WIDGET(view->web_view));
        view->web_view = nullptr;
        add_web_view(view.get());
    }
}

}  // namespace tarn::host::gtk

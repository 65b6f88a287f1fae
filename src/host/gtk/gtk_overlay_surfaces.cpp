// Overlay windows placed in pixels, their pictures of their own, and their pages renewed.

#include <algorithm>
#include <utility>

#include "base/format.h"
#include "host/gtk/backdrop_pixmaps.h"
#include "host/gtk/gtk_host_state.h"
#include "host/gtk/memory_message.h"

namespace tarn::host::gtk {

gboolean GtkHostCallbacks::on_draw_backdrop(GtkWidget*, cairo_t* cr, gpointer data) {
    auto* view = static_cast<GtkHost::View*>(data);
    // Beneath an opaque page it would only cost the frame its time.
    if (!view->backdrop_surface || view->page_covers_window) return FALSE;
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

void GtkHost::drop_backdrop(View* view) {
    if (view->backdrop_surface) cairo_surface_destroy(view->backdrop_surface);
    view->backdrop_surface = nullptr;
    if (!view->backdrop_pixmap) return;
    // The window paints the picture over GDK's connection and the picture is freed over another.
    // The server keeps no order between two connections: a paint still in GDK's buffer or in the
    // server's queue would meet a freed picture, and GDK ends the program on that error.
    XSync(GDK_DISPLAY_XDISPLAY(gtk_widget_get_display(view->window)), False);
    pixmaps_->release(view->backdrop_pixmap);
    view->backdrop_pixmap = 0;
}

Status GtkHost::install_backdrop(const std::string& label, unsigned long pixmap, uint32_t width,
                                 uint32_t height) {
    View* view = find(label);
    if (!view || !view->backdrop) {
        if (pixmap) pixmaps_->release(pixmap);
        return fail(fmt::format("window {} holds no picture of its own", label));
    }
    drop_backdrop(view);
    // Until the page has drawn this picture too.
    view->page_covers_window = false;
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

Result<GtkHost::HeldBackdrop> GtkHost::held_backdrop(const std::string& label) {
    HeldBackdrop held;
    if (!run_on_main_and_wait([&] {
            if (View* view = find(label)) {
                held = {view->backdrop_pixmap, view->backdrop_width, view->backdrop_height};
            }
        })) {
        return loop_stopped_error();
    }
    if (!held.pixmap) return fail(fmt::format("window {} shows no picture", label));
    // The pixmap stays while the session runs: only the session's end replaces it.
    return held;
}

Result<base::RgbaImage> GtkHost::read_backdrop(const std::string& label) {
    auto held = held_backdrop(label);
    if (!held) return std::move(held).take_error();
    return pixmaps_->read(held->pixmap, 0, 0, held->width, held->height);
}

Result<base::RgbaImage> GtkHost::read_backdrop_part(const std::string& label, uint32_t x,
                                                    uint32_t y, uint32_t width, uint32_t height) {
    auto held = held_backdrop(label);
    if (!held) return std::move(held).take_error();
    if (width == 0 || height == 0 || uint64_t{x} + width > held->width ||
        uint64_t{y} + height > held->height) {
        return fail(fmt::format("the rectangle lies outside the picture of window {}", label));
    }
    return pixmaps_->read(held->pixmap, x, y, width, height);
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
    view->page_covers_window = false;
    gtk_widget_destroy(GTK_WIDGET(view->web_view));
    add_web_view(view);
    give_memory_back_soon();
    return {};
}

void GtkHost::give_memory_back_soon() {
    if (!is_main_thread()) {
        run_on_main([this] { give_memory_back_soon(); });
        return;
    }
    if (memory_timer_) g_source_remove(memory_timer_);
    // The old page's document goes once the web process has closed it and collected its objects.
    memory_timer_ = g_timeout_add_seconds(
        2,
        [](gpointer data) -> gboolean {
            auto* host = static_cast<GtkHost*>(data);
            host->memory_timer_ = 0;
            webkit_web_context_send_message_to_all_extensions(
                host->context_, webkit_user_message_new(kGiveMemoryBack, nullptr));
            return G_SOURCE_REMOVE;
        },
        this);
}

Status GtkHost::page_covers_window(const std::string& label) {
    if (!is_main_thread()) {
        Status result = loop_stopped_error();
        run_on_main_and_wait([&] { result = page_covers_window(label); });
        return result;
    }
    View* view = find(label);
    if (!view || !view->backdrop) {
        return fail(fmt::format("window {} holds no picture of its own", label));
    }
    view->page_covers_window = true;
    gtk_widget_queue_draw(view->window);
    return {};
}

}  // namespace tarn::host::gtk

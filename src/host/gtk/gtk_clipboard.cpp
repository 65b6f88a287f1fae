#include "host/gtk/gtk_clipboard.h"

#include <gtk/gtk.h>

#include <algorithm>
#include <array>
#include <climits>

namespace tarn::host::gtk {

namespace {

constexpr std::array<uint8_t, 8> kPngSignature = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};

GtkClipboard* desktop_clipboard() {
    GdkDisplay* display = gdk_display_get_default();
    return display ? gtk_clipboard_get_for_display(display, GDK_SELECTION_CLIPBOARD) : nullptr;
}

void give_png(GtkClipboard*, GtkSelectionData* selection, guint, gpointer owner_data) {
    auto* bytes = static_cast<GBytes*>(owner_data);
    gsize size = 0;
    const auto* data = static_cast<const guchar*>(g_bytes_get_data(bytes, &size));
    gtk_selection_data_set(selection, gdk_atom_intern_static_string("image/png"), 8, data,
                           static_cast<gint>(size));
}

void drop_png(GtkClipboard*, gpointer owner_data) {
    g_bytes_unref(static_cast<GBytes*>(owner_data));
}

}  // namespace

Status GtkClipboardService::write_text(const std::string& text) {
    // gtk_clipboard_set_text takes a gint length.
    if (text.size() > static_cast<size_t>(INT_MAX)) {
        return fail("Failed to write text to clipboard: the text is too large");
    }
    // Rejects embedded NULs too, which a reader would cut the text at.
    if (!g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr)) {
        return fail("Failed to write text to clipboard: the text is not valid UTF-8");
    }
    Status result = fail("Failed to write text to clipboard: the program is quitting");
    main_thread_.run_on_main_and_wait([&] {
        result = {};
        GtkClipboard* clipboard = desktop_clipboard();
        if (!clipboard) {
            result = fail("Failed to write text to clipboard: no display");
            return;
        }
        gtk_clipboard_set_text(clipboard, text.data(), static_cast<gint>(text.size()));
    });
    return result;
}

Status GtkClipboardService::write_png(std::span<const uint8_t> png) {
    if (png.size() < kPngSignature.size() ||
        !std::equal(kPngSignature.begin(), kPngSignature.end(), png.begin())) {
        return fail("Failed to write image to clipboard: not a PNG picture");
    }
    if (png.size() > static_cast<size_t>(INT_MAX)) {
        return fail("Failed to write image to clipboard: the picture is too large");
    }
    Status result = fail("Failed to write image to clipboard: the program is quitting");
    main_thread_.run_on_main_and_wait([&] {
        result = {};
        GtkClipboard* clipboard = desktop_clipboard();
        if (!clipboard) {
            result = fail("Failed to write image to clipboard: no display");
            return;
        }
        // The caller's span is borrowed; the clipboard keeps its own copy until another owner
        // takes over, when drop_png releases it.
        GBytes* bytes = g_bytes_new(png.data(), png.size());
        static const GtkTargetEntry targets[] = {{const_cast<gchar*>("image/png"), 0, 0}};
        if (!gtk_clipboard_set_with_data(clipboard, targets, G_N_ELEMENTS(targets), give_png,
                                         drop_png, bytes)) {
            // GTK ignores the callbacks when it could not take the selection.
            g_bytes_unref(bytes);
            result = fail("Failed to write image to clipboard: could not take the clipboard");
            return;
        }
        // Kept for the hand-over at quit; a copy itself never waits for a clipboard manager.
        gtk_clipboard_set_can_store(clipboard, targets, G_N_ELEMENTS(targets));
    });
    return result;
}

}  // namespace tarn::host::gtk

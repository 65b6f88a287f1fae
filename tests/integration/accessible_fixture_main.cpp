// A GTK window with known controls for the accessibility tests and benchmarks: three buttons and
// a text area at fixed places, and optionally a grid of many small buttons. Prints
// "ready <window id>" once the window is shown, and ends when its standard input closes.
//   tarn-accessible-fixture [--widgets N] [--x X --y Y]
#include <gdk/gdkx.h>
#include <gtk/gtk.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "accessible_fixture_layout.h"

namespace {

using namespace tarn::testing;

gboolean on_stdin(GIOChannel*, GIOCondition, gpointer) {
    gtk_main_quit();
    return G_SOURCE_REMOVE;
}

gboolean announce(gpointer window) {
    std::printf("ready %lu\n", static_cast<unsigned long>(
                                   GDK_WINDOW_XID(gtk_widget_get_window(GTK_WIDGET(window)))));
    std::fflush(stdout);
    return G_SOURCE_REMOVE;
}

gboolean on_mapped(GtkWidget* window, GdkEvent*, gpointer) {
    // After the first frame, so the controls have their places.
    g_timeout_add(0, announce, window);
    return FALSE;
}

}  // namespace

int main(int argc, char** argv) {
    gtk_init(&argc, &argv);
    int widgets = 0;
    int x = 40;
    int y = 40;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--widgets") == 0) widgets = std::atoi(argv[i + 1]);
        if (std::strcmp(argv[i], "--x") == 0) x = std::atoi(argv[i + 1]);
        if (std::strcmp(argv[i], "--y") == 0) y = std::atoi(argv[i + 1]);
    }
    const FixtureLayout layout = fixture_layout(widgets);

    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(window), kFixtureTitle);
    gtk_window_set_default_size(GTK_WINDOW(window), layout.width, layout.height);
    gtk_window_set_resizable(GTK_WINDOW(window), FALSE);
    gtk_window_move(GTK_WINDOW(window), x, y);
    GtkWidget* fixed = gtk_fixed_new();
    gtk_container_add(GTK_CONTAINER(window), fixed);
    for (const auto& control : layout.controls) {
        GtkWidget* widget = nullptr;
        if (control.text_area) {
            GtkWidget* view = gtk_text_view_new();
            gtk_text_buffer_set_text(gtk_text_view_get_buffer(GTK_TEXT_VIEW(view)),
                                     "Some text to snap to.", -1);
            widget = view;
        } else {
            widget = gtk_button_new_with_label(control.label);
        }
        gtk_widget_set_size_request(widget, control.width, control.height);
        gtk_fixed_put(GTK_FIXED(fixed), widget, control.x, control.y);
    }
    for (int i = 0; i < widgets; ++i) {
        GtkWidget* button = gtk_button_new();
        gtk_widget_set_size_request(button, kGridCell, kGridCell);
        gtk_fixed_put(GTK_FIXED(fixed), button, grid_x(i), grid_y(i));
    }
    g_signal_connect(window, "map-event", G_CALLBACK(on_mapped), nullptr);
    g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
    GIOChannel* input = g_io_channel_unix_new(0);
    g_io_add_watch(input, static_cast<GIOCondition>(G_IO_HUP | G_IO_IN | G_IO_ERR), on_stdin,
                   nullptr);
    // No focus ring and no fades: a hotkey's own key presses would otherwise draw a ring just as
    // the screen is taken, and a button the pointer just left would still be fading; either way
    // the window would not look as it did a moment before.
    GtkCssProvider* style = gtk_css_provider_new();
    gtk_css_provider_load_from_data(style, "* { outline-style: none; transition: none; }", -1,
                                    nullptr);
    gtk_style_context_add_provider_for_screen(gdk_screen_get_default(), GTK_STYLE_PROVIDER(style),
                                              GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    g_object_unref(style);
    gtk_widget_show_all(window);
    gtk_main();
    return 0;
}

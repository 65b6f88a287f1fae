// A GTK window holding a long list, for the scrolling capture's tests and benchmark: a tree view
// with a column header and the given number of rows, "Item number 1" onwards, which differ only
// in their number. Prints "ready <window id> <row height>" once the window is shown. Reads
// commands from its standard input, one a line, and ends when it closes:
//   "where": prints "at V of M", the list's scroll offset in pixels and its largest.
//   "top N": scrolls the list so that row N (from 0) stands at the top of the view, then prints
//            "top N" once the scroll has ended and that is drawn.
//   tarn-list-fixture [--rows N] [--x X --y Y] [--width W --height H]
#include <gdk/gdkx.h>
#include <gtk/gtk.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

GtkWidget* g_view = nullptr;
int g_pending_top = -1;
double g_pending_value = 0;

GtkAdjustment* vertical_adjustment() {
    return gtk_scrollable_get_vadjustment(GTK_SCROLLABLE(g_view));
}

// The list scrolls to a row with an animation over several frames: the row stands at the top,
// drawn, only after the paint of the frame where the scroll reached its end.
void on_after_paint(GdkFrameClock* clock, gpointer) {
    if (g_pending_top < 0) return;
    if (std::abs(gtk_adjustment_get_value(vertical_adjustment()) - g_pending_value) > 0.5) return;
    std::printf("top %d\n", g_pending_top);
    std::fflush(stdout);
    g_pending_top = -1;
    g_signal_handlers_disconnect_by_func(clock, reinterpret_cast<gpointer>(on_after_paint),
                                         nullptr);
}

void scroll_to_top_row(int row) {
    GdkRectangle area;
    GtkTreePath* path = gtk_tree_path_new_from_indices(row, -1);
    gtk_tree_view_get_background_area(GTK_TREE_VIEW(g_view), path, nullptr, &area);
    gtk_tree_path_free(path);
    int tree_x = 0, tree_y = 0;
    gtk_tree_view_convert_bin_window_to_tree_coords(GTK_TREE_VIEW(g_view), area.x, area.y, &tree_x,
                                                    &tree_y);
    GtkAdjustment* adjustment = vertical_adjustment();
    const double largest =
        gtk_adjustment_get_upper(adjustment) - gtk_adjustment_get_page_size(adjustment);
    g_pending_value = std::clamp(static_cast<double>(tree_y),
                                 gtk_adjustment_get_lower(adjustment), std::max(largest, 0.0));
    gtk_tree_view_scroll_to_point(GTK_TREE_VIEW(g_view), -1, tree_y);
    if (g_pending_top < 0) {
        GdkFrameClock* clock = gtk_widget_get_frame_clock(g_view);
        g_signal_connect(clock, "after-paint", G_CALLBACK(on_after_paint), nullptr);
    }
    g_pending_top = row;
    gtk_widget_queue_draw(g_view);
}

gboolean on_stdin(GIOChannel* channel, GIOCondition condition, gpointer) {
    if (condition & (G_IO_HUP | G_IO_ERR)) {
        gtk_main_quit();
        return G_SOURCE_REMOVE;
    }
    gchar* line = nullptr;
    gsize length = 0;
    const GIOStatus status = g_io_channel_read_line(channel, &line, &length, nullptr, nullptr);
    if (status == G_IO_STATUS_EOF || status == G_IO_STATUS_ERROR) {
        g_free(line);
        gtk_main_quit();
        return G_SOURCE_REMOVE;
    }
    if (line != nullptr && std::strncmp(line, "top ", 4) == 0)
        scroll_to_top_row(std::atoi(line + 4));
    if (line != nullptr && std::strncmp(line, "where", 5) == 0) {
        GtkAdjustment* adjustment = vertical_adjustment();
        std::printf(
            "at %.0f of %.0f\n", gtk_adjustment_get_value(adjustment),
            gtk_adjustment_get_upper(adjustment) - gtk_adjustment_get_page_size(adjustment));
        std::fflush(stdout);
    }
    g_free(line);
    return G_SOURCE_CONTINUE;
}

gboolean announce(gpointer) {
    GdkRectangle area;
    GtkTreePath* path = gtk_tree_path_new_from_indices(0, -1);
    gtk_tree_view_get_background_area(GTK_TREE_VIEW(g_view), path, nullptr, &area);
    gtk_tree_path_free(path);
    std::printf("ready %lu %d\n",
                static_cast<unsigned long>(
                    GDK_WINDOW_XID(gtk_widget_get_window(gtk_widget_get_toplevel(g_view)))),
                area.height);
    std::fflush(stdout);
    return G_SOURCE_REMOVE;
}

gboolean on_mapped(GtkWidget*, GdkEvent*, gpointer) {
    // After the first frame, so the rows have their sizes.
    g_timeout_add(200, announce, nullptr);
    return FALSE;
}

}  // namespace

int main(int argc, char** argv) {
    gtk_init(&argc, &argv);
    int rows = 3000;
    int x = 40, y = 40, width = 480, height = 600;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--rows") == 0) rows = std::atoi(argv[i + 1]);
        if (std::strcmp(argv[i], "--x") == 0) x = std::atoi(argv[i + 1]);
        if (std::strcmp(argv[i], "--y") == 0) y = std::atoi(argv[i + 1]);
        if (std::strcmp(argv[i], "--width") == 0) width = std::atoi(argv[i + 1]);
        if (std::strcmp(argv[i], "--height") == 0) height = std::atoi(argv[i + 1]);
    }

    GtkListStore* store = gtk_list_store_new(1, G_TYPE_STRING);
    for (int i = 1; i <= rows; ++i) {
        const std::string text = "Item number " + std::to_string(i);
        gtk_list_store_insert_with_values(store, nullptr, -1, 0, text.c_str(), -1);
    }
    g_view = gtk_tree_view_new_with_model(GTK_TREE_MODEL(store));
    g_object_unref(store);
    gtk_tree_view_insert_column_with_attributes(GTK_TREE_VIEW(g_view), -1, "Items",
                                                gtk_cell_renderer_text_new(), "text", 0, nullptr);
    gtk_tree_view_set_fixed_height_mode(GTK_TREE_VIEW(g_view), FALSE);

    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(window), "Long list");
    gtk_window_set_default_size(GTK_WINDOW(window), width, height);
    gtk_window_move(GTK_WINDOW(window), x, y);
    GtkWidget* scrolled = gtk_scrolled_window_new(nullptr, nullptr);
    gtk_container_add(GTK_CONTAINER(scrolled), g_view);
    gtk_container_add(GTK_CONTAINER(window), scrolled);
    g_signal_connect(window, "map-event", G_CALLBACK(on_mapped), nullptr);
    g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
    GIOChannel* input = g_io_channel_unix_new(0);
    g_io_add_watch(input, static_cast<GIOCondition>(G_IO_HUP | G_IO_IN | G_IO_ERR), on_stdin,
                   nullptr);
    // No focus ring and no fades: each frame shows the list at rest.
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

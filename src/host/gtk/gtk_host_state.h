#pragma once

// What the parts of the GTK host share: a window's view, the signal handlers they connect, and
// small helpers. Only the host's own files include it.

#include "host/gtk/gtk_host.h"

// Xlib spells its own result type with a macro that would hide ours.
#include <cairo-xlib.h>
#include <gdk/gdkx.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>
#undef Status

#include <optional>
#include <string>
#include <utility>
#include <vector>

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
    // The next frame of a transparent window shows its picture without its page.
    bool page_waits_for_next_frame = false;
    // The page draws the picture itself, opaque: the window paints the page alone.
    bool page_covers_window = false;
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
    // The window's own dialogs that its hide took off the screen with it, in stacking order, and
    // which of them had the keyboard: the show brings them back above it.
    std::vector<GtkWindow*> hidden_dialogs;
    GtkWindow* hidden_dialog_focus = nullptr;
    // Where the last press was, while hover titles wait for the pointer to leave that spot.
    std::optional<std::pair<double, double>> titles_paused_at;
    // The page's last button press, which a move of the window begins from.
    struct Press {
        guint button = 0;
        guint32 time = 0;
        double x_root = 0;
        double y_root = 0;
        // The second or third press of a double or triple click.
        bool repeated = false;
        // The page asked to move the window from this press: the move begins once the pointer,
        // still held, has gone past the desktop's drag threshold.
        bool move_asked = false;
    };
    std::optional<Press> last_press;
    // WebKit hands a key press the page left alone back to the window, and forwards the next
    // press the view gets without sending it to the page: the handed back one is that press. One
    // handed back while the window is hidden GTK drops, and the page would lose the first key
    // press after the window came up; it is kept here and handed to the window when it maps.
    std::optional<std::pair<guint32, guint16>> last_key_press;  // time, hardware key code
    GdkEvent* dropped_key_press = nullptr;
    guint key_snooper = 0;
};

constexpr const char* kMessageHandler = "tarn";

// What a window call from another thread answers once the main loop has stopped.
inline Error loop_stopped_error() {
    return fail("the main loop has stopped");
}

struct SchemeContext {
    GtkHost* host;
    SchemeHandler* handler;
};

// Answers a request for one of our schemes through its handler (gtk_schemes.cpp).
void on_scheme_request(WebKitURISchemeRequest* request, gpointer data);

// Frees the pointer input held for a view's page (gtk_overlay_input.cpp).
void drop_held_input(GtkHost::View* view);

// The signal handlers of windows and web views; each is defined beside what it serves.
struct GtkHostCallbacks {
    // gtk_page_bridge.cpp
    static gboolean on_message_with_reply(WebKitUserContentManager*, JSCValue* value,
                                          WebKitScriptMessageReply* reply, gpointer data);

    // gtk_windows.cpp
    static gboolean on_delete(GtkWidget*, GdkEvent*, gpointer data);
    static void on_destroy(GtkWidget* window, gpointer data);
    static gboolean on_state(GtkWidget*, GdkEventWindowState* event, gpointer data);

    // gtk_overlay_surfaces.cpp
    static gboolean on_draw_backdrop(GtkWidget*, cairo_t* cr, gpointer data);

    // gtk_overlay_input.cpp
    static gboolean on_unmanaged_press(GtkWidget*, GdkEvent* event, gpointer data);
    static gboolean hold_input(GtkHost::View* view, GdkEvent* event);
    static gboolean on_unmanaged_input(GtkWidget*, GdkEvent* event, gpointer data);
    static gboolean on_unmanaged_key(GtkWidget*, GdkEventKey* event, gpointer data);
    static void focus_unmanaged(GtkHost::View* view);

    // gtk_web_views.cpp
    static gboolean on_draw_page_over(GtkWidget* web_view, cairo_t* cr, gpointer data);
    static gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                                     WebKitPolicyDecisionType type, gpointer data);
    static GtkWidget* on_create(WebKitWebView*, WebKitNavigationAction*, gpointer);
    static gboolean on_press_pause_titles(GtkWidget*, GdkEventButton* event, gpointer data);
    static gboolean on_press_keep(GtkWidget*, GdkEventButton* event, gpointer data);
    static gboolean on_motion_resume_titles(GtkWidget*, GdkEventMotion* event, gpointer data);
    static gboolean on_motion_move_window(GtkWidget*, GdkEventMotion* event, gpointer data);
    // Begins the move the page asked for once the held pointer at (x_root, y_root) has left the
    // press's spot; answers whether it began.
    static bool begin_asked_move(GtkHost::View* view, double x_root, double y_root, guint32 time);
    static gboolean on_key_press_seen(GtkWidget*, GdkEventKey* event, gpointer data);
    static gint keep_dropped_key_press(GtkWidget*, GdkEventKey* event, gpointer data);
    static gboolean on_map_hand_dropped_key_press(GtkWidget*, GdkEvent*, gpointer data);
    static void drop_kept_key_press(GtkHost::View* view);
    static gboolean on_leave_resume_titles(GtkWidget*, GdkEvent*, gpointer data);
    static gboolean on_query_tooltip(GtkWidget* web_view, gint, gint, gboolean, GtkTooltip*,
                                     gpointer data);
    static gboolean on_context_menu(WebKitWebView*, WebKitContextMenu*, GdkEvent*,
                                    WebKitHitTestResult* hit, gpointer);
    static void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer data);
    static gboolean on_script_dialog(WebKitWebView*, WebKitScriptDialog* dialog, gpointer data);

    // gtk_schemes.cpp
    static void on_channel_request(WebKitURISchemeRequest* request, gpointer data);

    // gtk_web_process.cpp
    static void on_web_process_terminated(WebKitWebView*, WebKitWebProcessTerminationReason reason,
                                          gpointer data);
};

}  // namespace tarn::host::gtk

#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "base/rgba_image.h"
#include "host/dialogs.h"
#include "host/events.h"
#include "host/main_thread.h"
#include "host/overlay_surfaces.h"
#include "host/page_message_limits.h"
#include "host/web_host.h"
#include "host/windows.h"

typedef struct _GtkWidget GtkWidget;
typedef struct _WebKitWebView WebKitWebView;
typedef struct _WebKitWebContext WebKitWebContext;
typedef struct _WebKitUserContentManager WebKitUserContentManager;

namespace tarn::host::gtk {

class BackdropPixmaps;

struct HostOptions {
    std::string page_scheme = "tarn";
    std::string asset_scheme = "asset";
    std::string channel_scheme = "ipc";
    // Where the web views keep local storage between runs; without one they keep nothing.
    std::string data_directory;
    // The folder of the web process's extension that gives freed memory back; none loads
    // without it.
    std::string web_extensions_directory;
    // Runs after the bridge in every web view; tests use it to drive the real pages.
    std::string extra_user_script;
    // Each page message is held to these by its length before it is read; none: any length.
    std::optional<PageMessageLimits> message_limits;
};

// Windows holding WebKitGTK web views, our URI schemes, page calls and back-end events.
class GtkHost final : public Windows, public OverlaySurfaces, public Events, public MainThread {
  public:
    explicit GtkHost(HostOptions options);
    ~GtkHost() override;

    void set_call_handler(CallHandler handler) { call_handler_ = std::move(handler); }
    // Has the web process give the memory its allocator holds free back to the system once the
    // pages have been quiet for a moment: each capture taken in and each ended page leave
    // megabytes freed there. Each call restarts the wait. Safe from any thread.
    void give_memory_back_soon();
    void set_page_handler(SchemeHandler handler) { page_handler_ = std::move(handler); }
    void set_asset_handler(SchemeHandler handler) { asset_handler_ = std::move(handler); }
    void set_channel_handler(ChannelHandler handler) { channel_handler_ = std::move(handler); }
    // alert() and confirm() of the pages are shown as the desktop's own message boxes.
    void set_script_dialogs(Dialogs* dialogs) { script_dialogs_ = dialogs; }
    void set_close_request_handler(CloseRequestHandler handler) {
        close_handler_ = std::move(handler);
    }
    void set_load_start_handler(LoadStartHandler handler) { load_handler_ = std::move(handler); }
    // Called when the last window that keeps the program running is destroyed; none: quit().
    void set_all_windows_gone_handler(std::function<void()> handler) {
        all_windows_gone_handler_ = std::move(handler);
    }
    void set_unmanaged_escape_handler(UnmanagedEscapeHandler handler) {
        escape_handler_ = std::move(handler);
    }
    // With a handler set, the views whose process ended stay without a page until the handler
    // (or whoever it asks) calls renew_gone_views; without one, they are renewed at once.
    void set_web_process_gone_handler(WebProcessGoneHandler handler) {
        web_process_gone_handler_ = std::move(handler);
    }
    // Gives every view whose web process ended a new one, with its page loaded anew; on the
    // main thread, not inside the signal that told of the loss.
    void renew_gone_views();

    // The icon of every window of the process that sets none, dialogs included; on the main
    // thread. Fails on a picture whose buffer does not match its size.
    Status set_default_window_icon(const base::RgbaImage& icon);

    // Runs the GTK main loop until quit(). When it returns, waits for the loop are given up.
    void run();
    void quit();

    // Windows
    Status create(const WindowSpec& spec) override;
    bool exists(const std::string& label) override;
    std::vector<std::string> labels() override;
    Status show(const std::string& label) override;
    Status hide(const std::string& label) override;
    Status unminimize(const std::string& label) override;
    Status minimize(const std::string& label) override;
    Status set_focus(const std::string& label) override;
    Status toggle_maximize(const std::string& label) override;
    Status close(const std::string& label) override;
    Status destroy(const std::string& label) override;
    bool is_visible(const std::string& label) override;
    bool is_minimized(const std::string& label) override;
    bool is_focused(const std::string& label) override;
    Status set_ignore_cursor_events(const std::string& label, bool ignore) override;
    Status start_dragging(const std::string& label) override;
    bool is_maximized(const std::string& label) override;
    // OverlaySurfaces
    Status place(const std::string& label, int32_t x, int32_t y, uint32_t width,
                 uint32_t height) override;
    Status set_backdrop(const std::string& label,
                        std::shared_ptr<const base::RgbaImage> picture) override;
    Status freeze_backdrop(const std::string& label, int32_t x, int32_t y, uint32_t width,
                           uint32_t height) override;
    Result<base::RgbaImage> read_backdrop(const std::string& label) override;
    Result<base::RgbaImage> read_backdrop_part(const std::string& label, uint32_t x, uint32_t y,
                                               uint32_t width, uint32_t height) override;
    Status renew_page(const std::string& label) override;
    Status release_held_input(const std::string& label) override;
    Status page_covers_window(const std::string& label) override;

    // The GtkWindow of a label, or nullptr; for dialogs that belong to a window.
    GtkWidget* native_window(const std::string& label);
    // The X window of a label's window once it has one; from any thread.
    std::optional<unsigned long> x11_window(const std::string& label);

    // Events
    Status emit_json(const std::string& event, std::string payload_json) override;
    Status emit_json_to(const std::string& label, const std::string& event,
                        std::string payload_json) override;
    using Events::emit;
    using Events::emit_to;

    // MainThread
    bool is_main_thread() const override;
    void run_on_main(std::function<void()> fn) override;
    bool run_on_main_and_wait(std::function<void()> fn) override;
    void run_on_main_after(std::chrono::milliseconds delay, std::function<void()> fn) override;

    // The page's origin, e.g. "tarn://localhost".
    std::string page_origin() const;

    struct View;

  private:
    View* find(const std::string& label);
    void add_web_view(View* view);
    // A window's picture as the main loop holds it, for reading on the calling thread.
    struct HeldBackdrop {
        unsigned long pixmap = 0;
        uint32_t width = 0, height = 0;
    };
    Result<HeldBackdrop> held_backdrop(const std::string& label);
    // Frees a window's picture once every paint of it has reached the display server.
    void drop_backdrop(View* view);
    // Puts the pixmap (or none) in as the window's picture; on the main thread.
    Status install_backdrop(const std::string& label, unsigned long pixmap, uint32_t width,
                            uint32_t height);
    void deliver(const std::string& only_label, const std::string& event,
                 const std::string& payload_json);
    // A page's message as the engine handed it over: its text and its length in the page's
    // characters, or why it was refused unread.
    struct PageMessage {
        std::string text;
        size_t length = 0;
        std::optional<std::string> refused;
    };
    void on_message(View* view, PageMessage message, void* reply, void* js_context);
    void forget(GtkWidget* window);
    void on_web_process_gone(const std::string& reason);

    HostOptions options_;
    std::string display_name_;
    std::unique_ptr<BackdropPixmaps> pixmaps_;
    WebKitWebContext* context_ = nullptr;
    unsigned int memory_timer_ = 0;  // the pending give_memory_back_soon, a GLib source id
    std::map<std::string, std::unique_ptr<View>> views_;
    CallHandler call_handler_;
    SchemeHandler page_handler_;
    SchemeHandler asset_handler_;
    ChannelHandler channel_handler_;
    CloseRequestHandler close_handler_;
    std::function<void()> all_windows_gone_handler_;
    LoadStartHandler load_handler_;
    UnmanagedEscapeHandler escape_handler_;
    WebProcessGoneHandler web_process_gone_handler_;
    Dialogs* script_dialogs_ = nullptr;
    void* main_thread_id_ = nullptr;
    void* loop_ = nullptr;
    // Waits for the main loop from other threads; each stop of the loop gives up those pending.
    std::mutex wait_mutex_;
    std::condition_variable wait_done_;
    bool loop_stopped_ = false;
    uint64_t loop_stops_ = 0;

    friend struct GtkHostCallbacks;
};

}  // namespace tarn::host::gtk

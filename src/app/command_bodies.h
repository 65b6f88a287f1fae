#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "base/command_reply.h"
#include "base/json.h"
#include "base/result.h"
#include "diagnostics/event_kind.h"

namespace tarn::app {

using base::Reply;
using base::reply_json;
using base::reply_null;

// The window whose page made the call; always taken from the host, never from the page.
struct CallingWindow {
    std::string label;
};

// A rectangle of the calling overlay's own picture, in its pixels.
struct OverlayPixelsArgs {
    CallingWindow window;
    int32_t x = 0;
    int32_t y = 0;
    uint32_t width = 0;
    uint32_t height = 0;
};

struct CaptureScreenArgs {
    std::string mode;
    bool copy_to_cb = false;
    bool restore_window = false;
};

struct RegionArgs {
    int32_t x = 0;
    int32_t y = 0;
    uint32_t width = 0;
    uint32_t height = 0;
    bool copy_to_cb = false;
};

struct AutoSaveImageArgs {
    std::optional<std::string> source_path;
    std::optional<std::vector<uint8_t>> bytes;
    std::string dir;
    std::string file_stem;
    std::string format;
    uint8_t quality = 0;
};

struct ScrollingCaptureArgs {
    int32_t x = 0;
    int32_t y = 0;
    uint32_t width = 0;
    uint32_t height = 0;
    std::optional<uint32_t> window_id;
    // Where the user clicked the window, when the page says.
    std::optional<int32_t> click_x;
    std::optional<int32_t> click_y;
    // The target window's title, which names the capture's entry.
    std::optional<std::string> title;
};

// The quick editor's hand-off to the main page: the clean picture as PNG, the region's size in
// CSS pixels and the annotations drawn on it, image-local in that unit.
struct HandedCaptureArgs {
    std::vector<uint8_t> png;
    uint32_t width = 0;
    uint32_t height = 0;
    base::Json annotations;
};

// The editor's rendering to encode for a file: its bytes, the format word and the quality.
struct EncodeExportArgs {
    std::vector<uint8_t> bytes;
    std::string format;
    uint8_t quality = 100;
};

struct ScreenPoint {
    int32_t x = 0;
    int32_t y = 0;
};

// The bodies the router hands decoded calls to. main.cpp fills in what the build provides; a body
// left empty answers that its command is not available yet.
struct CommandBodies {
    std::function<Reply()> quit_app;
    std::function<Reply()> get_windows;
    std::function<Reply()> get_app_info;
    std::function<Reply()> get_monitors;
    std::function<Reply()> get_settings;
    std::function<Reply(const base::Json& settings)> save_settings;
    std::function<Reply()> set_aside_damaged_settings;
    std::function<Reply(const CaptureScreenArgs&)> capture_screen;
    std::function<Reply(const RegionArgs&)> capture_region;
    // A preview (the window picker's) is no capture and stays out of the library's intake.
    std::function<Reply(uint32_t window_id, bool preview)> capture_window;
    std::function<Reply(uint64_t monitor_id)> capture_monitor;
    std::function<Reply(const AutoSaveImageArgs&)> auto_save_image;
    std::function<Reply()> get_overlay_mode;
    std::function<Reply(const ScrollingCaptureArgs&)> scrolling_capture;
    // Answers later, when the user closes the folder picker; the main loop keeps running.
    std::function<void(std::function<void(Reply)> resolve)> select_save_folder;
    std::function<Reply(bool window_click_mode)> open_region_overlay;
    std::function<Reply(const ScreenPoint&)> get_window_at_point;
    std::function<Reply(const CallingWindow&)> overlay_window_ready;
    std::function<Reply(const CallingWindow&, uint64_t session)> overlay_picture_drawn;
    std::function<Reply(const RegionArgs&)> capture_region_to_app;
    // The session the caller means, when it knows: a close for an ended one leaves a newer alone.
    // `run_follows`, when said: whether a scrolling run of the picked window comes next.
    std::function<Reply(std::optional<uint64_t>, std::optional<bool> run_follows)>
        close_overlay_windows;
    // `hover`: asked for where the pointer rests, which must keep up with it; else for a click.
    std::function<Reply(const ScreenPoint&, bool hover)> get_elements_at_point;
    std::function<Reply(const CallingWindow&)> get_overlay_screenshot;
    std::function<Reply(const OverlayPixelsArgs&)> get_overlay_region_pixels;
    std::function<Reply()> start_region_selection;
    std::function<Reply(diagnostics::EventKind)> record_diagnostic_event;
    std::function<Reply()> get_support_diagnostics;
    std::function<Reply(const CallingWindow&)> get_overlay_window_info;
    std::function<Reply(const std::vector<uint8_t>& data)> write_image_to_clipboard;
    // Keeps the quick editor's hand-off in the library's intake before its clipboard offer;
    // answers the intake record.
    std::function<Reply(const HandedCaptureArgs&)> keep_handed_capture;
    // The editor's encodings that the web view lacks; answers the file's bytes.
    std::function<Reply(const EncodeExportArgs&)> encode_export_image;
    std::function<Reply()> start_scrolling_selection;
    std::function<Reply()> register_global_shortcuts;
    std::function<Reply()> take_initial_capture_mode;
    std::function<Reply(const ScreenPoint&)> get_scroll_window_at_point;
    std::function<Reply()> close_main_window_to_background;
    // Whether a tray host shows the icon.
    std::function<Reply()> get_tray_status;
    std::function<Reply(const ScreenPoint& start)> start_macos_region_drag_tracking;
    std::function<Reply(bool paused)> set_overlay_hover_detection_paused;
    // The quick editor's Copy of the session `session` names (the open one when none) has begun
    // handing its picture over, or has failed.
    std::function<Reply(std::optional<uint64_t> session, bool handing_over)>
        set_overlay_copy_handing_over;
    // While the main page records a shortcut, the global ones let its keys through. A pause is a
    // lease: it ends by itself unless renewed, so a page that goes away cannot keep it.
    std::function<Reply(bool paused)> set_global_shortcuts_paused;
    // The configured shortcuts that the latest registration pass could not bind, and why.
    std::function<Reply()> get_global_shortcut_failures;
    // The calling page has attached its capture listeners.
    std::function<Reply(const CallingWindow&)> main_page_listening;
    // The calling page has written out what it holds before the program ends.
    std::function<Reply(const CallingWindow&)> main_page_ready_to_quit;
};

}  // namespace tarn::app

#pragma once

#include <atomic>
#include <filesystem>
#include <functional>
#include <vector>

#include "app/capture_gate.h"
#include "app/command_bodies.h"
#include "app/main_window.h"
#include "app/settings_file.h"
#include "base/clock.h"
#include "capture/capture_context.h"
#include "capture/capture_intake.h"
#include "capture/capture_payload.h"
#include "capture/raw_capture.h"
#include "host/clipboard.h"
#include "host/windows.h"

namespace tarn::app {

// The bodies of the page commands that take a screenshot and answer it.
class CaptureCommands {
  public:
    struct Deps {
        const capture::CaptureContext& capture;
        host::Windows& windows;
        host::Clipboard& clipboard;
        base::Sleeper& sleeper;
        base::Clock& clock;
        // Folders whose files "auto_save_image" may read by path.
        std::vector<std::filesystem::path> source_roots;
        // Whether the server still shows the main window; none: the fixed wait alone.
        MainWindowOnScreen main_window_on_screen = {};
        // Folders "auto_save_image" may write into, asked at every call as the settings change.
        std::function<std::vector<std::filesystem::path>()> save_folders;
        // The automatic-save settings, read at each capture; none: the page saves.
        std::function<AutoSaveSettings()> auto_save_settings = {};
        // Where each capture is kept before the clipboard or a page sees it; none: not kept.
        capture::CaptureIntake* intake = nullptr;
        // Turns a capture away while a selection is open; none: every capture goes on.
        const CaptureGate* gate = nullptr;
    };

    explicit CaptureCommands(Deps deps) : deps_(std::move(deps)) {}

    Reply capture_screen(const CaptureScreenArgs& args);
    Reply capture_region(const RegionArgs& args);
    // Shared by the region commands and the native region selector.
    Reply capture_region_png(const RegionArgs& args);
    // A region's picture, however it was taken, as those answer it: PNG first, clipboard second.
    Reply region_png_of(capture::RawCapture picture, bool copy_to_cb);
    // What a window's picture is for: a capture, kept in the intake like every other, or the
    // window picker's preview of it, which is not.
    enum class WindowPicture { capture, preview };
    Reply capture_window(uint32_t window_id, WindowPicture use = WindowPicture::capture);
    Reply capture_monitor(uint64_t monitor_id);
    Reply get_monitors();
    Reply get_windows();
    Reply auto_save_image(const AutoSaveImageArgs& args);
    Reply write_image_to_clipboard(const std::vector<uint8_t>& data);
    // The file's bytes as a byte envelope; safe on any thread.
    Reply encode_export_image(const EncodeExportArgs& args);
    // The quick editor's hand-off, kept as a region capture with its annotations; answers the
    // intake record. Refused: a size of 0, bytes that are no PNG, annotations that are no list
    // of objects.
    Reply keep_handed_capture(const HandedCaptureArgs& args);

    // Wires every body above into the router's table.
    void add_to(CommandBodies& bodies);

    // Keeps the capture in the library's intake and notes it in the payload; a failure is told
    // and the capture goes on as before, to the clipboard and the page.
    void keep_in_intake(capture::CaptureDataPayload& payload, std::string_view capture_mode);

    // Whether the last screen capture took the main window off the screen: the main page brings
    // it back, and once the pages are given up, whoever stands in for them. Safe on any thread.
    bool main_window_put_away() const { return main_window_put_away_; }

  private:
    Deps deps_;
    std::atomic<bool> main_window_put_away_{false};
};

}  // namespace tarn::app

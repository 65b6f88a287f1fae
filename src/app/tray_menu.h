#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/command_bodies.h"
#include "host/events.h"
#include "host/task_runtime.h"
#include "host/tray.h"
#include "host/windows.h"

namespace tarn::app {

inline constexpr const char* kTrayTooltip = "Tarn Screenshot";

using TrayLogLine = std::function<void(const std::string& line)>;

void write_stdout_line(const std::string& line);
void write_stderr_line(const std::string& line);

// What the tray's handlers act on. Copied into each quick-capture task, so everything referred
// to must live until the process ends.
struct TrayDeps {
    host::Windows& windows;
    host::Events& events;
    host::TaskRuntime& tasks;
    // The hotkey refresh pass: its summary text or its error.
    std::function<Result<std::string>()> refresh_global_shortcuts;
    // The body of "capture_screen".
    std::function<Reply(const CaptureScreenArgs&)> capture_screen;
    // Asks the event loop to end with exit code 0.
    std::function<void()> quit;
    // Ends a running scrolling capture; false when none runs. While one runs, any menu choice
    // cancels it and does nothing else.
    std::function<bool()> cancel_scrolling_capture;
    TrayLogLine out_line = write_stdout_line;
    TrayLogLine err_line = write_stderr_line;
};

// The menu, top to bottom.
std::vector<host::TrayMenuEntry> tray_menu_entries();

// A menu choice, by the entry's id; on the main thread.
void on_tray_menu_event(const TrayDeps& deps, const std::string& id);

// A left click released on the icon; on the main thread.
void on_tray_icon_event(const TrayDeps& deps);

// Refreshes the hotkeys, captures the monitor under the cursor into the clipboard and hands the
// result to the pages. Runs on the task runtime.
void tray_quick_capture(const TrayDeps& deps);

// The tray as the setup step creates it, with both handlers bound to `deps`.
host::TraySpec tray_spec(const TrayDeps& deps, std::vector<uint8_t> icon_png);

// The tray's handlers for an icon that goes up before the program behind it is built: a choice
// made before `attach` is kept (the latest one) and carried out by `attach`. Main thread only;
// lives until the process ends.
class TrayHandlers {
  public:
    host::TraySpec spec(std::vector<uint8_t> icon_png);
    void attach(const TrayDeps& deps);

  private:
    void menu(const std::string& id);
    void activate();

    std::optional<TrayDeps> deps_;
    std::optional<std::string> pending_menu_;
    bool pending_activate_ = false;
};

}  // namespace tarn::app

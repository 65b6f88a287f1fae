/*
 * Describes the tray's menu and carries out what is chosen in it. A choice comes in as an entry's
 * id and is acted on at once, except for the quick capture, which goes to the task runtime and
 * sends its result to the pages as an event. TrayHandlers puts the same handlers behind an icon
 * that exists before their dependencies do: it holds back early input until attach supplies them.
 */
#include "app/tray_menu.h"

#include <cstdio>
#include <utility>

#include "app/app_config.h"
#include "app/main_window.h"
#include "base/format.h"

namespace tarn::app {
namespace {

// These ids tie the entries to the branches of on_tray_menu_event; an id without a branch there
// does nothing.
constexpr const char* kShow = "show";
constexpr const char* kQuickCapture = "quick_capture";
constexpr const char* kCapture = "capture";
constexpr const char* kCheckForUpdates = "check_for_updates";
constexpr const char* kQuit = "quit";

bool main_window_exists(host::Windows& windows) {
    return windows.exists(std::string(kMainWindowLabel));
}

}  // namespace

void write_stdout_line(const std::string& line) {
    std::fprintf(stdout, "%s\n", line.c_str());
    // Standard output is usually buffered in blocks when it goes to a file or a pipe, so without
    // the flush a line could sit unseen. Standard error needs none.
    std::fflush(stdout);
}

void write_stderr_line(const std::string& line) {
    std::fprintf(stderr, "%s\n", line.c_str());
}

std::vector<host::TrayMenuEntry> tray_menu_entries() {
    return {
        {kShow, "Show"},
        {kQuickCapture, "Quick Capture"},
        {kCapture, "New Screenshot (Open)"},
        {kCheckForUpdates, "Check for Updates\u2026"},
        {"", ""},
        {kQuit, "Quit"},
    };
}

void on_tray_menu_event(const TrayDeps& deps, const std::string& id) {
    // Asked before the id is looked at, so even "quit" only cancels a running capture and has to
    // be chosen again to quit.
    if (deps.cancel_scrolling_capture && deps.cancel_scrolling_capture()) {
        deps.out_line("[capture/scrolling] cancelled from the tray menu");
        return;
    }
    if (id == kShow) {
        show_main_window(deps.windows);
    } else if (id == kQuit) {
        deps.quit();
    } else if (id == kCapture) {
        show_main_window(deps.windows);
        // No page listens for it; a failed emit changes nothing the user sees.
        if (main_window_exists(deps.windows)) (void)deps.events.emit_json("tray-capture", "null");
    } else if (id == kQuickCapture) {
        // The task may start after this call has returned, so it holds its own copy of deps
        // instead of a reference to the caller's.
        deps.tasks.spawn([deps] { tray_quick_capture(deps); });
    } else if (id == kCheckForUpdates) {
        show_main_window(deps.windows);
        // With no main window to take the event, the request is dropped without a message.
        if (!main_window_exists(deps.windows)) return;
        if (auto sent = deps.events.emit_json("check-for-updates", "null"); !sent) {
            deps.err_line(
                fmt::format("Failed to dispatch update check from tray: {}", sent.error()));
        }
    }
}

void on_tray_icon_event(const TrayDeps& deps) {
    show_main_window(deps.windows);
}

void tray_quick_capture(const TrayDeps& deps) {
    // A failed refresh is only logged; the capture does not depend on it and goes ahead.
    if (auto refreshed = deps.refresh_global_shortcuts(); refreshed) {
        deps.out_line(fmt::format("[shortcuts/tray] refreshed bindings before quick capture: {}",
                                  *refreshed));
    } else {
        deps.err_line(fmt::format(
            "[shortcuts/tray] binding refresh failed before quick capture: {}", refreshed.error()));
    }

    // The capture body brings the window back itself when the capture fails.
    auto captured = deps.capture_screen(
        CaptureScreenArgs{.mode = "monitor", .copy_to_cb = true, .restore_window = false});
    if (!captured) {
        deps.err_line(fmt::format("Tray quick capture failed: {}", captured.error()));
        return;
    }
    // On success the main page restores the window when it takes the result.
    if (auto sent = deps.events.emit_json("native-screenshot-captured", std::move(*captured));
        !sent) {
        deps.err_line(fmt::format("Tray quick capture result delivery failed: {}", sent.error()));
        // The page that would have restored the window did not get the result, and the capture was
        // told not to restore it, so it is done here.
        show_main_window(deps.windows);
    }
}

host::TraySpec tray_spec(const TrayDeps& deps, std::vector<uint8_t> icon_png) {
    // Both callbacks hold copies of deps, so the spec may outlive the object passed in, though not
    // what its references point to.
    return host::TraySpec{
        .tooltip = kTrayTooltip,
        .icon_png = std::move(icon_png),
        .menu = tray_menu_entries(),
        .activate_entry = kShow,
        .on_menu = [deps](const std::string& id) { on_tray_menu_event(deps, id); },
        .on_activate = [deps] { on_tray_icon_event(deps); },
    };
}

host::TraySpec TrayHandlers::spec(std::vector<uint8_t> icon_png) {
    // Both callbacks hold this object's address, so it must neither move nor be destroyed while
    // the tray can still call them.
    return host::TraySpec{
        .tooltip = kTrayTooltip,
        .icon_png = std::move(icon_png),
        .menu = tray_menu_entries(),
        .activate_entry = kShow,
        .on_menu = [this](const std::string& id) { menu(id); },
        .on_activate = [this] { activate(); },
    };
}

void TrayHandlers::attach(const TrayDeps& deps) {
    // Built in place because TrayDeps has reference members and cannot be assigned. It comes
    // before the held-back input, which needs it.
    deps_.emplace(deps);
    // The slot is emptied before the handler runs, so a second attach would not repeat the choice.
    // A held-back menu choice runs before a held-back click, whichever came first.
    if (pending_menu_) on_tray_menu_event(*deps_, *std::exchange(pending_menu_, std::nullopt));
    if (std::exchange(pending_activate_, false)) on_tray_icon_event(*deps_);
}

void TrayHandlers::menu(const std::string& id) {
    if (deps_) {
        on_tray_menu_event(*deps_, id);
    } else {
        pending_menu_ = id;
    }
}

void TrayHandlers::activate() {
    if (deps_) {
        on_tray_icon_event(*deps_);
    } else {
        // A flag and not a count: several early clicks show the window once.
        pending_activate_ = true;
    }
}

}  // namespace tarn::app

#pragma once

#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "app/launch_args.h"
#include "base/json.h"
#include "base/result.h"

namespace tarn::app {

// Shortcut texts per capture mode, in the order fullscreen, monitor, region, window, scrolling;
// every list holds at least one trimmed, lower-case text.
struct CaptureHotkeys {
    std::vector<std::string> fullscreen;
    std::vector<std::string> monitor;
    std::vector<std::string> region;
    std::vector<std::string> window;
    std::vector<std::string> scrolling;

    bool operator==(const CaptureHotkeys&) const = default;
};

CaptureHotkeys default_capture_hotkeys();

// "$XDG_CONFIG_HOME/Tarn Screenshot/settings.json" (or ~/.config/...); nothing is created.
Result<std::filesystem::path> settings_path();

// Each reader reads the file again at every call and falls back to the key's default for a
// missing, mistyped or unreadable value; none of them fails.
bool minimize_to_tray_enabled();
bool launch_at_startup_enabled();
bool element_detection_enabled();
CaptureHotkeys load_capture_hotkeys();
// "savePath" as written; empty when it is missing or not a text.
std::string configured_save_path();

// The same readers over an explicit file, for callers that know it.
bool minimize_to_tray_enabled(const std::filesystem::path& file);
bool launch_at_startup_enabled(const std::filesystem::path& file);
bool element_detection_enabled(const std::filesystem::path& file);
CaptureHotkeys load_capture_hotkeys(const std::filesystem::path& file);
std::string configured_save_path(const std::filesystem::path& file);

std::vector<std::string> hotkey_list_or_default(const base::Json* value,
                                                const std::vector<std::string>& defaults);

}  // namespace tarn::app

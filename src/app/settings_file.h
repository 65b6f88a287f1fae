#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "app/launch_args.h"
#include "base/json.h"
#include "base/result.h"

namespace tarn::app {

// Settings are a few hundred bytes; anything far larger is not ours to parse.
inline constexpr size_t kMaxSettingsBytes = 4 << 20;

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

// The automatic save as the main page reads it: "autoSave" (false), "savePath" (""),
// "imageFormat" ("jpg", "webp", anything else "png") and "imageQuality" (100, whole
// percent 1..100).
struct AutoSaveSettings {
    bool enabled = false;
    std::string folder;
    std::string format = "png";
    uint8_t quality = 100;

    // Saving on, into a folder.
    bool active() const { return enabled && !folder.empty(); }
};

// "$XDG_CONFIG_HOME/Tarn Screenshot/settings.json" (or ~/.config/...); nothing is created.
Result<std::filesystem::path> settings_path();

// The settings document in `file`, as "get_settings" answers it and every reader below reads it:
// an empty object when there is no file (or none we can see); an error, in the page's words,
// for a file too large to be ours, one that is not UTF-8 or one that is not JSON.
Result<base::Json> read_settings_document(const std::filesystem::path& file);

// Each reader reads the file again at every call and falls back to the key's default for a
// missing, mistyped or unreadable value; none of them fails.
bool minimize_to_tray_enabled();
bool launch_at_startup_enabled();
bool element_detection_enabled();
CaptureHotkeys load_capture_hotkeys();
// "savePath" as written; empty when it is missing or not a text.
std::string configured_save_path();
AutoSaveSettings load_auto_save_settings();

// The same readers over an explicit file, for callers that know it.
bool minimize_to_tray_enabled(const std::filesystem::path& file);
bool launch_at_startup_enabled(const std::filesystem::path& file);
bool element_detection_enabled(const std::filesystem::path& file);
CaptureHotkeys load_capture_hotkeys(const std::filesystem::path& file);
std::string configured_save_path(const std::filesystem::path& file);
AutoSaveSettings load_auto_save_settings(const std::filesystem::path& file);

std::vector<std::string> hotkey_list_or_default(const base::Json* value,
                                                const std::vector<std::string>& defaults);

}  // namespace tarn::app

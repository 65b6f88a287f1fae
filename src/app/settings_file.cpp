/*
 * Finds the settings file, parses it and picks single values out of it. The readers go through
 * read_document, which drops the error that read_settings_document reports, and then check each
 * value's type before using it, so a bad key costs only that key its value. The overloads without
 * an argument look the path up first and hand it to the overload that takes a file. Nothing is
 * cached and nothing is written.
 */
#include "app/settings_file.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "base/atomic_file.h"
#include "base/format.h"
#include "base/utf8.h"

namespace tarn::app {
namespace {

// The readers fall back to their defaults for a file the page could not read either.
std::optional<base::Json> read_document(const std::filesystem::path& file) {
    auto document = read_settings_document(file);
    // An empty optional stands for a file that failed to read or parse; a file that is absent
    // arrives as an empty object instead. Callers treat both alike, since neither holds the key
    // they look for.
    if (!document) return std::nullopt;
    return std::move(document).value();
}

bool flag_or_true(const std::filesystem::path& file, const char* key) {
    auto document = read_document(file);
    // JSON that parses but is an array, a number or a text has no keys, so it is turned down
    // before the lookup.
    if (!document || !document->is_object()) return true;
    auto it = document->find(key);
    if (it == document->end() || !it->is_boolean()) return true;
    return it->get<bool>();
}

// Runs a reader on the settings path, or gives the fallback when no path can be worked out. The
// fallback's type is whatever the reader returns, so the two cannot differ.
template <class Fn>
auto with_path(Fn&& fn, decltype(fn(std::filesystem::path())) fallback) {
    auto path = settings_path();
    if (!path) return fallback;
    return fn(*path);
}

}  // namespace

CaptureHotkeys default_capture_hotkeys() {
    return CaptureHotkeys{{"printscreen", "ctrl+shift+f"},
                          {"ctrl+shift+m"},
                          {"ctrl+shift+a", "ctrl+alt+a"},
                          {"alt+printscreen", "ctrl+shift+w"},
                          {"ctrl+shift+s"}};
}

Result<std::filesystem::path> settings_path() {
    std::filesystem::path config;
    // An empty or relative value counts as unset and HOME is tried next, under the same rule;
    // otherwise the settings would depend on the working directory.
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg == '/') {
        config = xdg;
    } else if (const char* home = std::getenv("HOME"); home && *home == '/') {
        config = std::filesystem::path(home) / ".config";
    } else {
        return fail("Failed to get config directory");
    }
    return config / "Tarn Screenshot" / "settings.json";
}

Result<base::Json> read_settings_document(const std::filesystem::path& file) {
    // No file yet (or none we can see): the page starts from its defaults.
    std::error_code error;
    // The overload with an error code does not throw. A folder that may not be searched ends in
    // the same empty object as an absent file, while a file that is found but cannot be read goes
    // on to fail in read_file.
    const auto status = std::filesystem::status(file, error);
    if (error || status.type() == std::filesystem::file_type::not_found) {
        return base::Json::object();
    }
    auto text = base::read_file(file, kMaxSettingsBytes);
    if (!text) return fail(fmt::format("Failed to read settings: {}", text.error()));
    // Checked ahead of the parser so that bad bytes are reported as a read failure and not as a
    // JSON one.
    if (!base::is_valid_utf8(*text)) {
        return fail("Failed to read settings: stream did not contain valid UTF-8");
    }
    auto parsed = base::parse_json(*text);
    if (!parsed) return fail(fmt::format("Failed to parse settings: {}", parsed.error()));
    return std::move(parsed).value();
}

bool minimize_to_tray_enabled(const std::filesystem::path& file) {
    return flag_or_true(file, "minimizeToTray");
}

bool launch_at_startup_enabled(const std::filesystem::path& file) {
    return flag_or_true(file, "launchAtStartup");
}

// Off unless the file holds a literal true, unlike the two flags above, which are on unless it
// holds a literal false.
bool element_detection_enabled(const std::filesystem::path& file) {
    auto document = read_document(file);
    if (!document || !document->is_object()) return false;
    auto it = document->find("windowsElementDetectionEnabled");
    return it != document->end() && it->is_boolean() && it->get<bool>();
}

std::vector<std::string> hotkey_list_or_default(const base::Json* value,
                                                const std::vector<std::string>& defaults) {
    std::vector<std::string> texts;
    if (value && value->is_array()) {
        for (const auto& element : *value) {
            if (!element.is_string()) continue;
            // " Ctrl+Shift+F " becomes "ctrl+shift+f", and a text of blanks alone is dropped.
            // Order and duplicates are kept.
            std::string text =
                base::to_lower(base::trim_unicode_whitespace(element.get<std::string>()));
            if (!text.empty()) texts.push_back(std::move(text));
        }
    }
    // The defaults step in only when nothing usable is left: ["", 5] gives the defaults, while
    // ["F9", 5] gives just "f9", with no default added.
    return texts.empty() ? defaults : texts;
}

std::string configured_save_path(const std::filesystem::path& file) {
    auto document = read_document(file);
    if (!document || !document->is_object()) return {};
    auto it = document->find("savePath");
    return it != document->end() && it->is_string() ? it->get<std::string>() : std::string();
}

CaptureHotkeys load_capture_hotkeys(const std::filesystem::path& file) {
    CaptureHotkeys hotkeys = default_capture_hotkeys();
    auto document = read_document(file);
    if (!document || !document->is_object()) return hotkeys;
    auto it = document->find("captureHotkeys");
    if (it == document->end()) return hotkeys;
    const base::Json& lists = *it;
    // Paired by index with kCaptureModes, so both must keep the same order and length; a swap
    // would give one mode the shortcuts of another.
    std::vector<std::string>* fields[] = {&hotkeys.fullscreen, &hotkeys.monitor, &hotkeys.region,
                                          &hotkeys.window, &hotkeys.scrolling};
    for (size_t i = 0; i < kCaptureModes.size(); ++i) {
        // Stays null when "captureHotkeys" is not an object or lacks this mode, and the mode then
        // keeps the defaults already in its field. The other modes are not affected.
        const base::Json* value = nullptr;
        if (lists.is_object()) {
            auto found = lists.find(kCaptureModes[i]);
            if (found != lists.end()) value = &*found;
        }
        *fields[i] = hotkey_list_or_default(value, *fields[i]);
    }
    return hotkeys;
}

bool minimize_to_tray_enabled() {
    // The fallback repeats what the reader gives for an absent file, so having no path and having
    // no file look the same to the caller. The other wrappers below keep to this as well.
    return with_path([](const auto& p) { return minimize_to_tray_enabled(p); }, true);
}
bool launch_at_startup_enabled() {
    return with_path([](const auto& p) { return launch_at_startup_enabled(p); }, true);
}
AutoSaveSettings load_auto_save_settings(const std::filesystem::path& file) {
    AutoSaveSettings settings;
    auto document = read_document(file);
    if (!document || !document->is_object()) return settings;
    const base::Json& d = *document;
    if (auto it = d.find("autoSave"); it != d.end() && it->is_boolean()) {
        settings.enabled = it->get<bool>();
    }
    if (auto it = d.find("savePath"); it != d.end() && it->is_string()) {
        settings.folder = it->get<std::string>();
    }
    if (auto it = d.find("imageFormat"); it != d.end() && it->is_string()) {
        const std::string format = it->get<std::string>();
        // The match is exact: "jpeg" or "JPG" leaves the format at "png".
        if (format == "jpg" || format == "webp") settings.format = format;
    }
    if (auto it = d.find("imageQuality"); it != d.end() && it->is_number()) {
        const double quality = it->get<double>();
        // Rounded like the page does it, halves up; NaN cannot come out of JSON.
        if (std::isfinite(quality)) {
            // Clamping comes before the cast because a double outside the range of uint8_t must
            // not be converted. 0 gives 1, 84.5 gives 85 and 250 gives 100; the added half cannot
            // lift 100 to 101, as floor takes it off again.
            settings.quality =
                static_cast<uint8_t>(std::floor(std::clamp(quality, 1.0, 100.0) + 0.5));
        }
    }
    return settings;
}

AutoSaveSettings load_auto_save_settings() {
    return with_path([](const auto& p) { return load_auto_save_settings(p); }, AutoSaveSettings{});
}

bool element_detection_enabled() {
    return with_path([](const auto& p) { return element_detection_enabled(p); }, false);
}
CaptureHotkeys load_capture_hotkeys() {
    return with_path([](const auto& p) { return load_capture_hotkeys(p); },
                     default_capture_hotkeys());
}
std::string configured_save_path() {
    return with_path([](const auto& p) { return configured_save_path(p); }, std::string());
}

}  // namespace tarn::app

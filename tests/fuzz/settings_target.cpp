// The settings file as the program reads it at start, and as get_settings hands it to the page.
#include <stdlib.h>

#include <filesystem>
#include <fstream>

#include "app/settings_file.h"
#include "base/json.h"
#include "fuzz_target.h"

namespace tarn::fuzz {
namespace {

// A scratch folder for the loop's one settings file, removed when the program ends.
struct ScratchFolder {
    ScratchFolder() {
        char pattern[] = "/tmp/tarn-fuzz-settings-XXXXXX";
        require(::mkdtemp(pattern) != nullptr, "a scratch folder");
        path = pattern;
    }
    ~ScratchFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
    std::filesystem::path path;
};

const std::filesystem::path& settings_file() {
    static const ScratchFolder folder;
    static const std::filesystem::path file = folder.path / "settings.json";
    return file;
}

void run(const std::string& input) {
    const auto& file = settings_file();
    std::ofstream(file, std::ios::binary | std::ios::trunc) << input;
    (void)app::minimize_to_tray_enabled(file);
    (void)app::launch_at_startup_enabled(file);
    (void)app::element_detection_enabled(file);
    const app::CaptureHotkeys hotkeys = app::load_capture_hotkeys(file);
    (void)hotkeys;
    (void)app::load_auto_save_settings(file);
    // The document every reader and get_settings read: an answer the page can take, or the
    // page's error.
    auto document = app::read_settings_document(file);
    if (document) {
        require(base::parse_json(document->dump()).ok(), "the document is valid JSON");
    } else {
        require(document.error().starts_with("Failed to read settings: ") ||
                    document.error().starts_with("Failed to parse settings: "),
                "settings errors have their form");
    }
    // The page's copy: parsed, then written back out as the reply.
    auto parsed = base::parse_json(input);
    if (!parsed) {
        require(parsed.error().starts_with("Invalid JSON: "), "errors have their form");
        return;
    }
    const base::Json copy = *parsed;
    require(base::parse_json(copy.dump()).ok(), "the reply is valid JSON");
}

std::vector<std::string> seeds() {
    return {
        "{}",
        R"({"minimizeToTray":false,"launchAtStartup":true,"windowsElementDetectionEnabled":true})",
        R"({"captureHotkeys":{"region":["  Ctrl+Shift+Q ","",5],"monitor":[],"window":["hyper+x"],)"
        R"("scrolling":"ctrl+shift+s","fullscreen":["printscreen"]}})",
        R"({"saveDir":"/home/u/Pictures","format":"webp","quality":90,"x":[1,2.5e300,null,true]})",
    };
}

}  // namespace

FuzzTarget settings_target() {
    return {"settings", seeds(), true, run};
}

}  // namespace tarn::fuzz

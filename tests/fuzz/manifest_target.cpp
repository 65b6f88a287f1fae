// The update feed as the updater reads it, and the update it keeps between check and install.
#include "base/json.h"
#include "fuzz_target.h"
#include "host/updater/manifest.h"

namespace tarn::fuzz {
namespace {

namespace updater = host::updater;

void run(const std::string& input) {
    auto manifest = updater::parse_manifest(input);
    if (!manifest) {
        require(manifest.error().starts_with("invalid update feed: "), "errors have their form");
        return;
    }
    // The first seed offers 0.1.38 for this very platform, one step above the 0.1.37 given here,
    // and the second has 0.1.36 with no platforms. Changing either argument changes which seeds
    // get past the next line.
    auto update = updater::select_update(*manifest, "0.1.37", "linux-x86_64");
    // There are two ways to stop: the outer result may be an error, and a good result may still
    // hold no update.
    if (!update || !*update) return;
    // Going through text and the parser, not just the JSON value in memory, also tests how strings
    // are escaped.
    auto kept = base::parse_json(updater::update_to_json(**update).dump());
    require(kept.ok(), "a kept update is valid JSON");
    auto restored = updater::update_from_json(*kept);
    require(restored.ok(), "a kept update reads back");
    require(
        restored->version == (*update)->version && restored->package.url == (*update)->package.url,
        "a kept update reads back unchanged");
}

std::vector<std::string> seeds() {
    return {
        R"({"version":"0.1.38","notes":"Faster","pub_date":"2025-03-01T10:00:00Z","platforms":{)"
        R"("linux-x86_64":{"url":"https://dl.example.com/tarn-0.1.38","signature":"c2ln"},)"
        R"("windows-x86_64":{"url":"https://dl.example.com/t.msi","signature":"d2lu"}}})",
        R"({"version":"0.1.36","notes":null,"platforms":{}})",
        R"({"version":"1.0.0-rc.1+build.5","platforms":{"linux-x86_64":{"url":"http://127.0.0.1:8/p","signature":""}}})",
    };
}

}  // namespace

FuzzTarget manifest_target() {
    return {"manifest", seeds(), true, run};
}

}  // namespace tarn::fuzz

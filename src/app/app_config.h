#pragma once

#include <string>
#include <string_view>

namespace tarn::app {

// The application's identity, fixed at build time.
inline constexpr std::string_view kProductName = "TarnScreenshot";
inline constexpr std::string_view kVersion = "0.1.37";
inline constexpr std::string_view kIdentifier = "com.tarn.screenshot";
inline constexpr std::string_view kDescription =
    "Tarn Screenshot - Cross-platform screenshot & annotation tool";
inline constexpr std::string_view kPackageName = "tarn-screenshot";

struct SemanticVersion {
    int major = 0;
    int minor = 0;
    int patch = 0;
};
inline constexpr SemanticVersion kSemanticVersion{0, 1, 37};

// The one window that exists from the start.
struct WindowEntry {
    std::string_view label;
    std::string_view page;
    std::string_view title;
    int width;
    int height;
    bool resizable;
    bool visible;
    bool decorations;
    bool zoom_hotkeys;
};
// Made hidden: the setup step shows it, or keeps it in the tray for a start at login. Shown at once
// and hidden again, it was framed on screen for a moment, where a capture could hold it.
inline constexpr WindowEntry kMainWindow{"main", "index.html", "Tarn Screenshot", 1200, 800,
                                         true, false, true, false};
inline constexpr std::string_view kMainWindowLabel = kMainWindow.label;

// Where pages, pictures and the byte channel are served from inside the web views.
struct SchemeNames {
    std::string_view pages = "tarn";
    std::string_view assets = "asset";
    std::string_view channel = "ipc";
};
inline constexpr SchemeNames kSchemes{};

// Origin the pages load from; fixes the origin of their local storage.
std::string page_origin(const SchemeNames& schemes = kSchemes);

// The content security policy sent with every HTML response.
std::string content_security_policy(const SchemeNames& schemes = kSchemes);

// The updater's feed and key. Both are configuration: the environment can point a build at
// another feed and key (a staging server, a test), otherwise the built-in defaults hold.
struct UpdaterConfig {
    std::string endpoint;
    // Base64 of a minisign public-key file (comment line, then the key line).
    std::string public_key;
};

inline constexpr std::string_view kDefaultUpdaterEndpoint =
    "https://download.tarnscreenshot.com/native/stable/latest/latest.json";
inline constexpr std::string_view kDefaultUpdaterPublicKey =
    "dW50cnVzdGVkIGNvbW1lbnQ6IG1pbmlzaWduIHB1YmxpYyBrZXkgNDI2OEI0MUUzMDM3RUM4OApSV1NJN0Rjd0hyUm9R"
    "cnc1L2lWTTkwTlpKT1lDVGxVS3JMVW96NDJZL0JJYU9tbno4VGFzcmwyMgo=";
inline constexpr std::string_view kUpdaterEndpointVariable = "TARN_UPDATER_ENDPOINT";
inline constexpr std::string_view kUpdaterPublicKeyVariable = "TARN_UPDATER_PUBKEY";

// The updater configuration in force: the environment's value for each setting, else its default.
UpdaterConfig updater_config();

}  // namespace tarn::app

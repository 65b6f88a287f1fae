#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "base/result.h"
#include "host/updater/http_client.h"
#include "host/updater/manifest.h"

namespace tarn::host::updater {

inline constexpr uint64_t kDefaultMaxPackageBytes = uint64_t{512} << 20;
inline constexpr size_t kMaxFeedBytes = size_t{1} << 20;

struct UpdaterSettings {
    std::string endpoint;
    // Base64 of a minisign public-key file.
    std::string public_key;
    std::string current_version;
    // The installed program that an update replaces.
    std::filesystem::path program;
    std::string platform = std::string(current_platform());
    uint64_t max_package_bytes = kDefaultMaxPackageBytes;
    // A package download ends with an error once it has taken this long, or when fewer than
    // `download_least_bytes` arrive in a `download_rate_window`: the install, and a quit
    // waiting for its worker, must not hang on a server that trickles.
    std::chrono::milliseconds download_deadline{std::chrono::minutes(20)};
    uint64_t download_least_bytes = 16 * 1024;
    std::chrono::milliseconds download_rate_window{std::chrono::seconds(30)};
};

// What an installation reports while it downloads.
class InstallProgress {
  public:
    virtual ~InstallProgress() = default;
    virtual void started(std::optional<uint64_t> content_length) = 0;
    virtual void received(uint64_t chunk_length) = 0;
    virtual void finished() = 0;
};

// Checks the feed and installs updates. Safe to use from several threads at once.
class Updater {
  public:
    Updater(UpdaterSettings settings, HttpClient& http);

    // The feed's update, or none when it offers nothing newer than the installed version.
    Result<std::optional<Update>> check(std::chrono::milliseconds timeout) const;

    // Checks that the signature names this platform and the update's version, newer than the
    // installed one; downloads the package beside the program, verifies its signature against
    // the configured key and only then renames it over the program. On any failure the program is
    // untouched and the download is removed.
    Status download_and_install(const Update& update, InstallProgress& progress) const;

    const std::filesystem::path& program() const { return settings_.program; }

  private:
    UpdaterSettings settings_;
    HttpClient& http_;
};

}  // namespace tarn::host::updater

#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "base/json.h"
#include "base/result.h"

namespace tarn::host::updater {

// The feed's key for packages built for this machine ("linux-x86_64", "linux-aarch64", ...).
std::string_view current_platform();

struct PlatformPackage {
    std::string url;
    // Base64 of the package's minisign signature file.
    std::string signature;
};

// The update feed: {version, notes, pub_date, platforms: {<platform>: {url, signature}}}.
struct Manifest {
    std::string version;
    std::optional<std::string> notes;
    std::optional<std::string> pub_date;
    std::map<std::string, PlatformPackage, std::less<>> platforms;
};

Result<Manifest> parse_manifest(std::string_view json_text);

// An update the feed offers over the installed version.
struct Update {
    std::string version;
    std::string current_version;
    std::optional<std::string> date;
    std::optional<std::string> body;
    PlatformPackage package;
};

// The feed's update for `platform`, or none when the feed's version is not newer than
// `installed_version`. A newer release without a package for this platform is an error, so a
// broken release shows up rather than passing as "up to date".
Result<std::optional<Update>> select_update(const Manifest& manifest,
                                            std::string_view installed_version,
                                            std::string_view platform);

// The form an update is kept in between a check and its installation.
base::Json update_to_json(const Update& update);
Result<Update> update_from_json(const base::Json& json);

}  // namespace tarn::host::updater

#pragma once

#include <compare>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"

namespace tarn::host::updater {

// A semantic version: major.minor.patch, an optional pre-release and build metadata.
struct Version {
    uint64_t major = 0;
    uint64_t minor = 0;
    uint64_t patch = 0;
    // Dot-separated identifiers after "-"; empty for a release.
    std::vector<std::string> prerelease;
};

// Strict semantic-version text; a leading "v" is accepted, as feeds often write tags that way.
// Build metadata ("+...") is checked and dropped: it never affects precedence.
Result<Version> parse_version(std::string_view text);

// Semantic-version precedence: numeric fields, then a release above its pre-releases, then the
// pre-release identifiers one by one (numeric below alphanumeric, shorter list below longer).
std::strong_ordering compare_versions(const Version& a, const Version& b);

}  // namespace tarn::host::updater

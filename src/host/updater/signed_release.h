#pragma once

#include <string>
#include <string_view>

#include "base/result.h"

// What a package's signature says it is. The fields live in the signature's trusted comment,
// which the global signature covers, so only the key's holder can write them; the comment stays
// minisign's tab-separated "name:value" fields, so other minisign tools still verify and show it.
namespace tarn::host::updater {

struct SignedRelease {
    std::string version;
    std::string platform;
};

// `comment` (a trusted comment, possibly empty) with "version:" and "platform:" fields appended.
std::string with_release_fields(std::string_view comment, const SignedRelease& release);

// The release a trusted comment names; refuses one without both fields, with either field twice,
// or with a version that is not a semantic version.
Result<SignedRelease> parse_signed_release(std::string_view trusted_comment);

// Refuses a package signed for another platform, for a version not newer than the running one,
// or for another version than the feed announced for this update.
Status check_signed_release(const SignedRelease& release, std::string_view platform,
                            std::string_view announced_version, std::string_view running_version);

}  // namespace tarn::host::updater

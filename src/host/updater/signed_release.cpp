/*
 * Writes, reads and judges the tab-separated version and platform fields in a signature's trusted
 * comment. with_release_fields appends the two fields, and parse_signed_release finds them again
 * by splitting at tabs and matching prefixes. check_signed_release then compares the result with
 * the platform, the running version and the feed's version, and the first mismatch decides the
 * error. No signature is verified here, so the caller has to verify the comment before relying on
 * its fields.
 */
#include "host/updater/signed_release.h"

#include <optional>

#include "base/format.h"
#include "host/updater/version.h"

namespace tarn::host::updater {
namespace {

constexpr char kFieldSeparator = '\t';
constexpr std::string_view kVersionField = "version:";
constexpr std::string_view kPlatformField = "platform:";

// Keeps the one value of `field`; a second one would leave it open which is meant.
Status take_field(std::string_view text, std::string_view field,
                  std::optional<std::string>& value) {
    // A field with another prefix counts as success, so unrelated parts of the comment are passed
    // over.
    if (!text.starts_with(field)) return {};
    if (value) {
        return fail(fmt::format("the update signature names its {} twice",
                                field.substr(0, field.size() - 1)));
    }
    value = std::string(text.substr(field.size()));
    return {};
}

}  // namespace

// The comment "stable" with version 1.2.0 and platform linux becomes "stable", tab,
// "version:1.2.0", tab, "platform:linux". The values must hold no tab, because the reader splits
// there.
std::string with_release_fields(std::string_view comment, const SignedRelease& release) {
    std::string text(comment);
    if (!text.empty()) text += kFieldSeparator;
    return text + fmt::format("{}{}{}{}{}", kVersionField, release.version, kFieldSeparator,
                              kPlatformField, release.platform);
}

Result<SignedRelease> parse_signed_release(std::string_view trusted_comment) {
    std::optional<std::string> version;
    std::optional<std::string> platform;
    while (true) {
        const size_t end = trusted_comment.find(kFieldSeparator);
        // For the last field `end` is npos and substr takes the rest. An empty comment thus gives
        // one empty field and ends in the missing-fields error below.
        const std::string_view field = trusted_comment.substr(0, end);
        if (auto taken = take_field(field, kVersionField, version); !taken) {
            return std::move(taken).take_error();
        }
        if (auto taken = take_field(field, kPlatformField, platform); !taken) {
            return std::move(taken).take_error();
        }
        if (end == std::string_view::npos) break;
        trusted_comment.remove_prefix(end + 1);
    }
    if (!version || !platform || platform->empty()) {
        return fail(
            "the update signature does not name the version and platform it was made for "
            "(signed by an older release tool?)");
    }
    if (auto valid = parse_version(*version); !valid) {
        return fail(
            fmt::format("the update signature names an invalid version: {}", valid.error()));
    }
    return SignedRelease{*version, *platform};
}

Status check_signed_release(const SignedRelease& release, std::string_view platform,
                            std::string_view announced_version, std::string_view running_version) {
    if (release.platform != platform) {
        return fail(fmt::format("the update package is signed for platform {}, not {}",
                                release.platform, platform));
    }
    auto signed_version = parse_version(release.version);
    if (!signed_version) return std::move(signed_version).take_error();
    auto running = parse_version(running_version);
    if (!running) return std::move(running).take_error();
    // Equality is refused too: with 1.4.0 running, a package signed for 1.4.0 or 1.3.9 fails and
    // 1.4.1 passes.
    if (compare_versions(*signed_version, *running) <= 0) {
        return fail(fmt::format(
            "the update package is signed for version {}, which is not newer than the running "
            "version {}",
            release.version, running_version));
    }
    auto announced = parse_version(announced_version);
    if (!announced) return std::move(announced).take_error();
    if (compare_versions(*signed_version, *announced) != 0) {
        return fail(
            fmt::format("the update package is signed for version {}, not {} as the feed "
                        "announced",
                        release.version, announced_version));
    }
    return {};
}

}  // namespace tarn::host::updater

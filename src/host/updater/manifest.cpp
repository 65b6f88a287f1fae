/*
 * Turns the update feed's JSON into a Manifest, picks from it the package for one platform, and
 * converts the chosen Update to and from JSON. parse_manifest checks the shape of the whole feed;
 * select_update then compares versions and checks the address of the one package it returns.
 * Faults in the feed's shape or version get a common prefix from feed_error.
 */
#include "host/updater/manifest.h"

#include "base/format.h"
#include "host/updater/url_policy.h"
#include "host/updater/version.h"

namespace tarn::host::updater {
namespace {

Error feed_error(std::string_view why) {
    return fail(fmt::format("invalid update feed: {}", why));
}

// A text field, absent or null giving none; any other type is an error.
Result<std::optional<std::string>> optional_text(const base::Json& object, const char* key) {
    const auto it = object.find(key);
    if (it == object.end() || it->is_null()) return std::optional<std::string>();
    if (!it->is_string()) return feed_error(fmt::format("`{}` is not text", key));
    return std::optional<std::string>(it->get<std::string>());
}

// `where` goes straight in front of "needs", so it is empty or ends in a space: "platform
// linux-x86_64 needs the text `url`". Absent, null, non-text and empty values all fail alike.
Result<std::string> required_text(const base::Json& object, const char* key,
                                  std::string_view where) {
    const auto it = object.find(key);
    if (it == object.end() || !it->is_string() || it->get<std::string>().empty()) {
        return feed_error(fmt::format("{}needs the text `{}`", where, key));
    }
    return it->get<std::string>();
}

}  // namespace

// Chosen at compile time from the target processor, so a 32-bit build on a 64-bit machine names
// the 32-bit package.
std::string_view current_platform() {
#if defined(__x86_64__)
    return "linux-x86_64";
#elif defined(__aarch64__)
    return "linux-aarch64";
#elif defined(__i386__)
    return "linux-i686";
#elif defined(__arm__)
    return "linux-armv7";
#else
    return "linux-unknown";
#endif
}

Result<Manifest> parse_manifest(std::string_view json_text) {
    auto parsed = base::parse_json(json_text);
    if (!parsed) return feed_error(parsed.error());
    const base::Json& json = *parsed;
    if (!json.is_object()) return feed_error("not a JSON object");

    Manifest manifest;
    auto version = required_text(json, "version", "");
    if (!version) return std::move(version).take_error();
    manifest.version = *version;
    auto notes = optional_text(json, "notes");
    if (!notes) return std::move(notes).take_error();
    manifest.notes = *notes;
    auto date = optional_text(json, "pub_date");
    if (!date) return std::move(date).take_error();
    manifest.pub_date = *date;

    const auto platforms = json.find("platforms");
    if (platforms == json.end() || !platforms->is_object()) {
        return feed_error("`platforms` is not an object");
    }
    // Every entry is checked, not just this machine's, so one malformed platform rejects the whole
    // feed.
    for (const auto& [name, entry] : platforms->items()) {
        const std::string where = fmt::format("platform {} ", name);
        if (!entry.is_object()) return feed_error(where + "is not an object");
        auto url = required_text(entry, "url", where);
        if (!url) return std::move(url).take_error();
        auto signature = required_text(entry, "signature", where);
        if (!signature) return std::move(signature).take_error();
        manifest.platforms.emplace(name, PlatformPackage{*url, *signature});
    }
    return manifest;
}

Result<std::optional<Update>> select_update(const Manifest& manifest,
                                            std::string_view installed_version,
                                            std::string_view platform) {
    auto offered = parse_version(manifest.version);
    if (!offered) return feed_error(offered.error());
    auto installed = parse_version(installed_version);
    // The installed version does not come from the feed, so its error passes on without the feed
    // prefix.
    if (!installed) return std::move(installed).take_error();
    // Comes before the package lookup, so a feed that is not newer gives none even when it lacks
    // this platform. With 1.2.0 both offered and installed there is no update.
    if (compare_versions(*offered, *installed) <= 0) return std::optional<Update>();

    const auto package = manifest.platforms.find(platform);
    if (package == manifest.platforms.end()) {
        return fail(fmt::format("the update feed has no package for {}", platform));
    }
    // Only the chosen package's address is checked, so a refused one under another platform does
    // not stop this update.
    if (auto allowed = check_update_url(package->second.url); !allowed) {
        return std::move(allowed).take_error();
    }
    return std::optional<Update>(Update{manifest.version, std::string(installed_version),
                                        manifest.pub_date, manifest.notes, package->second});
}

base::Json update_to_json(const Update& update) {
    // A missing text is written as null, so the key is present either way.
    auto optional = [](const std::optional<std::string>& text) {
        return text ? base::Json(*text) : base::Json(nullptr);
    };
    return base::Json{{"version", update.version},     {"currentVersion", update.current_version},
                      {"date", optional(update.date)}, {"body", optional(update.body)},
                      {"url", update.package.url},     {"signature", update.package.signature}};
}

// Reads back what update_to_json writes. The two versions, the url and the signature must be text;
// `date` and `body` become none when absent, null or of another type.
Result<Update> update_from_json(const base::Json& json) {
    auto text = [&](const char* key) -> std::optional<std::string> {
        const auto it = json.is_object() ? json.find(key) : json.end();
        if (!json.is_object() || it == json.end() || !it->is_string()) return std::nullopt;
        return it->get<std::string>();
    };
    auto version = text("version");
    auto current = text("currentVersion");
    auto url = text("url");
    auto signature = text("signature");
    if (!version || !current || !url || !signature) return fail("not an update");
    return Update{*version, *current, text("date"), text("body"), {*url, *signature}};
}

}  // namespace tarn::host::updater

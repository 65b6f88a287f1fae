/*
 * Parses semantic-version text into a Version and orders two of them. The parser works from the
 * end of the text inwards: build metadata is cut off first, then the pre-release, and what is left
 * must be three numbers. The comparison relies on the parser having refused leading zeros, because
 * numeric pre-release identifiers stay text and are compared by length.
 */
#include "host/updater/version.h"

#include <algorithm>
#include <charconv>

#include "base/format.h"

namespace tarn::host::updater {
namespace {

bool is_digits(std::string_view text) {
    return !text.empty() &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool is_identifier(std::string_view text) {
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
               c == '-';
    });
}

// Numbers carry no leading zeros, so "01" and "1" never both name one version.
bool is_number(std::string_view text) {
    return is_digits(text) && (text.size() == 1 || text.front() != '0');
}

// Empty parts are kept: "" gives one empty part and "1..2" gives three, so the callers' checks
// catch stray dots. The views point into `text`, which must outlive them.
std::vector<std::string_view> split_dots(std::string_view text) {
    std::vector<std::string_view> parts;
    size_t start = 0;
    while (true) {
        const size_t dot = text.find('.', start);
        parts.push_back(text.substr(start, dot == std::string_view::npos ? dot : dot - start));
        if (dot == std::string_view::npos) return parts;
        start = dot + 1;
    }
}

// Numeric identifiers without leading zeros compare by length first, so any size works.
std::strong_ordering compare_numeric(std::string_view a, std::string_view b) {
    // "9" sorts below "10" because it is shorter; at equal length the order of the digits is the
    // order of the numbers.
    if (a.size() != b.size()) return a.size() <=> b.size();
    return a.compare(b) <=> 0;
}

// Two numbers compare by value, a number sorts below a word, and two words compare by character
// code, so "RC" comes before "beta".
std::strong_ordering compare_identifier(std::string_view a, std::string_view b) {
    const bool a_numeric = is_digits(a);
    const bool b_numeric = is_digits(b);
    if (a_numeric && b_numeric) return compare_numeric(a, b);
    if (a_numeric != b_numeric)
        return a_numeric ? std::strong_ordering::less : std::strong_ordering::greater;
    return a.compare(b) <=> 0;
}

}  // namespace

Result<Version> parse_version(std::string_view text) {
    // `text` shrinks as parts are cut off; error messages quote the whole input.
    const std::string original(text);
    auto invalid = [&](std::string_view why) {
        return fail(fmt::format("invalid version \"{}\": {}", original, why));
    };
    if (!text.empty() && text.front() == 'v') text.remove_prefix(1);

    // Metadata goes first because it may hold a dash: in "1.2.3+a-b" the "-b" must not be taken
    // for a pre-release.
    if (const size_t plus = text.find('+'); plus != std::string_view::npos) {
        for (auto part : split_dots(text.substr(plus + 1))) {
            if (!is_identifier(part)) return invalid("malformed build metadata");
        }
        text = text.substr(0, plus);
    }
    Version version;
    // Only the first dash separates, so "1.0.0-rc-1" has the single identifier "rc-1".
    if (const size_t dash = text.find('-'); dash != std::string_view::npos) {
        for (auto part : split_dots(text.substr(dash + 1))) {
            if (!is_identifier(part)) return invalid("malformed pre-release");
            // "1.0.0-01" is refused, while "1.0.0-0a" passes because "0a" is not a number.
            if (is_digits(part) && !is_number(part)) return invalid("leading zero in pre-release");
            version.prerelease.emplace_back(part);
        }
        text = text.substr(0, dash);
    }
    const auto core = split_dots(text);
    if (core.size() != 3) return invalid("expected major.minor.patch");
    uint64_t* fields[] = {&version.major, &version.minor, &version.patch};
    for (size_t i = 0; i < 3; ++i) {
        if (!is_number(core[i])) return invalid("expected major.minor.patch");
        const auto [end, error] =
            std::from_chars(core[i].data(), core[i].data() + core[i].size(), *fields[i]);
        // The part is known to be all digits, so what fails here is overflow: 18446744073709551615
        // is the largest value that fits.
        if (error != std::errc() || end != core[i].data() + core[i].size()) {
            return invalid("number out of range");
        }
    }
    return version;
}

std::strong_ordering compare_versions(const Version& a, const Version& b) {
    if (auto order = a.major <=> b.major; order != 0) return order;
    if (auto order = a.minor <=> b.minor; order != 0) return order;
    if (auto order = a.patch <=> b.patch; order != 0) return order;
    // With equal numbers, the side without a pre-release wins: 1.0.0 is above 1.0.0-rc.
    if (a.prerelease.empty() != b.prerelease.empty()) {
        return a.prerelease.empty() ? std::strong_ordering::greater : std::strong_ordering::less;
    }
    const size_t common = std::min(a.prerelease.size(), b.prerelease.size());
    for (size_t i = 0; i < common; ++i) {
        if (auto order = compare_identifier(a.prerelease[i], b.prerelease[i]); order != 0) {
            return order;
        }
    }
    // Every shared identifier was equal, so the longer list wins: "alpha.1" is above "alpha". Two
    // releases have empty lists and compare equal.
    return a.prerelease.size() <=> b.prerelease.size();
}

}  // namespace tarn::host::updater

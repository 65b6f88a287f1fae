/*
 * Turns scores and candidate lists into text for the debug record. Scores go through to_chars
 * without a precision, which gives the shortest digits that read back as the same double, whatever
 * the locale. The list formatter hands each score it writes to the score formatter, so both show a
 * number alike.
 */
#include "scrolling/scroll_debug_format.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "base/format.h"

namespace tarn::scrolling {
namespace {

constexpr size_t kCandidatesWritten = 8;
constexpr double kExponentBelow = 1e-4;

}  // namespace

std::string format_debug_score(double value) {
    if (std::isnan(value)) return "NaN";
    if (std::isinf(value)) return value > 0 ? "inf" : "-inf";

    char buffer[64];
    const double magnitude = std::fabs(value);
    // Zero is kept out of this branch and ends up as "0.0" below. The magnitude decides, so
    // -0.00002 becomes "-2e-5".
    if (magnitude != 0.0 && magnitude < kExponentBelow) {
        // to_chars writes "1.5e-05"; the record wants the exponent without padding: "1.5e-5".
        const auto written =
            std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
        const std::string text(buffer, written.ptr);
        const size_t e = text.find('e');
        std::string exponent = text.substr(e + 1);
        const bool negative = !exponent.empty() && exponent.front() == '-';
        if (!exponent.empty() && (exponent.front() == '-' || exponent.front() == '+')) {
            exponent.erase(0, 1);
        }
        // For "05" the first non-zero digit is at 1, which leaves "5". The cap at the last digit
        // keeps one when all of them are zeros, since npos is larger than any size.
        const size_t digits = std::min(exponent.find_first_not_of('0'), exponent.size() - 1);
        return text.substr(0, e) + (negative ? "e-" : "e") + exponent.substr(digits);
    }

    const auto written =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
    std::string text(buffer, written.ptr);
    // Fixed form writes a whole number without a point: 1 comes out as "1" and becomes "1.0".
    if (text.find('.') == std::string::npos) text += ".0";
    return text;
}

std::string format_debug_candidates(const std::vector<OverlapCandidate>& candidates) {
    std::string text = "[";
    const size_t count = std::min(candidates.size(), kCandidatesWritten);
    for (size_t i = 0; i < count; ++i) {
        if (i > 0) text += ", ";
        text +=
            fmt::format("({}, {})", candidates[i].overlap, format_debug_score(candidates[i].score));
    }
    text += "]";
    return text;
}

}  // namespace tarn::scrolling

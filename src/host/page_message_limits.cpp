/*
 * Decides by length alone whether a page message is refused, and reads the called command from the
 * message's first characters without parsing JSON. The optional name from command_at_start is the
 * form limit_for and refusal take; without one the ordinary limit holds.
 */
#include "host/page_message_limits.h"

#include <utility>

#include "base/format.h"

namespace tarn::host {

PageMessageLimits::PageMessageLimits(size_t ordinary,
                                     std::map<std::string, size_t, std::less<>> per_command)
    : ordinary_(ordinary), per_command_(std::move(per_command)) {}

size_t PageMessageLimits::limit_for(std::optional<std::string_view> command) const {
    if (!command) return ordinary_;
    const auto it = per_command_.find(*command);
    return it == per_command_.end() ? ordinary_ : it->second;
}

std::optional<std::string> PageMessageLimits::refusal(std::optional<std::string_view> command,
                                                      size_t length) const {
    const size_t limit = limit_for(command);
    // A message of exactly the limit passes: with a limit of 100, 100 characters are taken and 101
    // refused.
    if (length <= limit) return std::nullopt;
    if (!command) {
        return fmt::format("A page message of {} characters is refused: a call takes at most {}",
                           length, limit);
    }
    return fmt::format("Command {} refused: its message of {} characters is over the {} it takes",
                       *command, length, limit);
}

std::optional<std::string_view> command_at_start(std::string_view message_start) {
    static constexpr std::string_view kOpening = R"({"command":")";
    if (!message_start.starts_with(kOpening)) return std::nullopt;
    const std::string_view rest = message_start.substr(kOpening.size());
    const size_t end = rest.find('"');
    // The closing quote must be within the given start. The opening takes 12 of the 160
    // characters, so a name of up to 147 can be read; a longer one counts as no command.
    if (end == 0 || end == std::string_view::npos) return std::nullopt;
    const std::string_view name = rest.substr(0, end);
    for (const char c : name) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                           (c >= '0' && c <= '9') || c == '.' || c == '_' || c == '-';
        if (!plain) return std::nullopt;
    }
    // A view into message_start, valid only as long as that text.
    return name;
}

}  // namespace tarn::host

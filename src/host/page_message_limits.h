#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace tarn::host {

// How long a page's message may be, by the command it calls. A message over its command's limit
// is refused by its length alone, before it is copied out of the web engine or parsed: the parse
// of tens of megabytes holds the main loop for a second. Lengths count the message's characters as
// the page's script does (UTF-16 code units); its UTF-8 text is never shorter.
class PageMessageLimits {
  public:
    // Every command takes `ordinary` characters at most, each one of `per_command` its own limit.
    PageMessageLimits(size_t ordinary, std::map<std::string, size_t, std::less<>> per_command);

    // A message whose command cannot be read is held to the ordinary limit.
    size_t limit_for(std::optional<std::string_view> command) const;
    size_t ordinary() const { return ordinary_; }

    // The error text that refuses a message of `length` characters calling `command`, or nothing
    // when it is within the limit.
    std::optional<std::string> refusal(std::optional<std::string_view> command,
                                       size_t length) const;

  private:
    size_t ordinary_;
    std::map<std::string, size_t, std::less<>> per_command_;
};

// How many characters of a message's start command_at_start needs.
inline constexpr size_t kMessageStartChars = 160;

// The command a message names at its start, as the pages' bridge writes every message:
// {"command":"<name>",... Nothing when the start reads any other way, or the name holds anything
// but letters, digits and "._-".
std::optional<std::string_view> command_at_start(std::string_view message_start);

}  // namespace tarn::host

#pragma once

#include <chrono>
#include <optional>
#include <string>

#include "base/result.h"

namespace tarn::platform {

// A helper program that answers one text line with others, over its standard input and output.
class HelperProcess {
  public:
    virtual ~HelperProcess() = default;

    // Starts the program, ending the one running before, if any.
    virtual Status start() = 0;
    // One line; the line break is added.
    virtual Status write_line(const std::string& line) = 0;
    // The next line without its break; nothing when none came by `until` (a time already past
    // still takes what has arrived); a failure once the program has ended or closed its output.
    virtual Result<std::optional<std::string>> read_line(
        std::chrono::steady_clock::time_point until) = 0;
};

}  // namespace tarn::platform

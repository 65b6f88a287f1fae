#pragma once

#include <functional>
#include <string>

namespace tarn::shortcuts {

// Writes one diagnostic line (without its line break).
using LineWriter = std::function<void(const std::string& line)>;

// One whole line per call, so lines of concurrent threads do not interleave.
void write_stdout_line(const std::string& line);
void write_stderr_line(const std::string& line);

// Where the hotkey code writes its standard-output and standard-error lines.
struct Output {
    LineWriter out = write_stdout_line;
    LineWriter err = write_stderr_line;
};

}  // namespace tarn::shortcuts

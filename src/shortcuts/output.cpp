/*
 * Writes diagnostic lines to the process's standard streams, flushing after each one.
 */
#include "shortcuts/output.h"

#include <cstdio>

namespace tarn::shortcuts {
namespace {

void write_line(std::FILE* stream, const std::string& line) {
    // The line break is joined on first so that text and break go out in a single write.
    const std::string text = line + '\n';
    std::fwrite(text.data(), 1, text.size(), stream);
    std::fflush(stream);
}

}  // namespace

void write_stdout_line(const std::string& line) {
    write_line(stdout, line);
}

void write_stderr_line(const std::string& line) {
    write_line(stderr, line);
}

}  // namespace tarn::shortcuts

// The accessibility helper: answers the program's element searches over the accessibility bus.
// libatspi keeps process-wide state bound to the default main context, and its calls wait on
// other applications, so it runs here rather than in the program.
#include <chrono>
#include <cstdio>
#include <iostream>
#include <string>

#include "element_detection/accessibility_helper.h"
#include "platform/atspi/atspi_accessibility.h"

namespace {

// One bus call; a search makes a few dozen.
constexpr std::chrono::milliseconds kCallTimeout{250};

}  // namespace

int main() {
    using namespace tarn;
    auto accessibility = platform::atspi::AtspiAccessibility::connect(kCallTimeout);
    element_detection::HelperIo io;
    io.read_line = []() -> std::optional<std::string> {
        std::string line;
        if (!std::getline(std::cin, line)) return std::nullopt;
        return line;
    };
    io.write_line = [](const std::string& line) {
        std::fwrite(line.data(), 1, line.size(), stdout);
        std::fputc('\n', stdout);
        std::fflush(stdout);
    };
    io.now_ns = [] {
        return std::chrono::duration_cast<std::chrono::nanoseconds>(
                   std::chrono::steady_clock::now().time_since_epoch())
            .count();
    };
    io.debug_line = [](const std::string& line) { std::fprintf(stderr, "%s\n", line.c_str()); };
    if (!accessibility) {
        // Every request learns why.
        struct Unreachable final : platform::Accessibility {
            std::string why;
            Result<std::vector<std::unique_ptr<platform::AccessibleElement>>> windows_of_process(
                uint32_t) override {
                return fail(why);
            }
        } unreachable;
        unreachable.why = accessibility.error();
        element_detection::serve_accessibility_requests(unreachable, io);
        return 0;
    }
    element_detection::serve_accessibility_requests(**accessibility, io);
    return 0;
}

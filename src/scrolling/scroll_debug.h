#pragma once

#include <filesystem>
#include <functional>
#include <string>

#include "base/result.h"
#include "scrolling/scroll_log.h"

namespace tarn::scrolling {

// Present in the environment (any value, empty too): debug output on. Looked up at each call.
inline constexpr const char* kScrollDebugVariable = "TARN_SCROLL_DEBUG";

bool scroll_debug_enabled();

// The real log: lines to standard error; the debug log "scroll-debug.log" and the debug images
// in the private debug folder "tarn-scroll-debug". Every failure of the debug output is one
// warning line and nothing more.
class StderrScrollLog final : public ScrollLog {
  public:
    // `debug_folder` resolves the folder at each use; an error text when it cannot be had.
    explicit StderrScrollLog(std::function<Result<std::filesystem::path>()> debug_folder);

    void line(const std::string& text) override;
    bool debug_enabled() const override;
    void debug_line(const std::string& text) override;
    void debug_record(const std::string& text) override;
    void debug_image(const std::string& name, const Frame& image) override;

  private:
    std::function<Result<std::filesystem::path>()> debug_folder_;
};

}  // namespace tarn::scrolling

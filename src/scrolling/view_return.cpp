#include "scrolling/view_return.h"

#include <algorithm>

#include "base/format.h"
#include "scrolling/row_signatures.h"
#include "scrolling/stitching.h"

namespace tarn::scrolling {
namespace {

// Passes tried before the view is taken to be lost: a long scrollback takes many.
constexpr uint32_t kMostReturnPasses = 400;

// The comparisons made on the way back are no frames of the picture: what they find is said
// only under the debug switch.
class QuietLog final : public ScrollLog {
  public:
    explicit QuietLog(ScrollLog& log) : log_(log) {}
    void line(const std::string& text) override { log_.debug_line(text); }
    bool debug_enabled() const override { return log_.debug_enabled(); }
    void debug_line(const std::string& text) override { log_.debug_line(text); }
    void debug_record(const std::string&) override {}
    void debug_image(const std::string&, const Frame&) override {}

  private:
    ScrollLog& log_;
};

// How far `lower`'s content stands below `upper`'s: the rows `upper` shows at `lower`'s top.
std::optional<uint32_t> rows_below(const Frame& upper, const Frame& lower, ScrollLog& log) {
    if (same_pixels(upper, lower)) return 0;
    const FrameAnalysis analysis =
        analyse_frame_pair(upper, lower, std::nullopt, std::nullopt, log);
    if (!analysis.comparable || !analysis.search.found) return std::nullopt;
    const uint32_t rows = lower.height - analysis.bands.top - analysis.bands.bottom;
    return rows - analysis.search.overlap;
}

}  // namespace

Result<std::optional<Frame>> return_to_view(ScrollInput& input, const Frame& before, Frame jumped,
                                            const RetakeFrame& retake, uint32_t frame_number,
                                            base::Sleeper& sleeper, ScrollLog& log) {
    QuietLog quiet(log);
    Frame at = std::move(jumped);
    // One step at a time until a step is measured; then as many as move the view about half of
    // itself, so that it cannot pass the rows it looks for without showing some of them.
    uint32_t steps = 1;
    for (uint32_t pass = 0; pass < kMostReturnPasses; ++pass) {
        if (auto pointed = input.point_at_target(); !pointed)
            return std::move(pointed).take_error();
        if (auto sent = input.steps_up(steps); !sent) return std::move(sent).take_error();
        auto settled = settle_scroll_frame(at, retake, frame_number, sleeper, quiet);
        if (!settled) return std::move(settled).take_error();
        if (same_pixels(*settled, at)) {
            log.debug_line(
                fmt::format("The view went back {} passes without showing the rows "
                            "it left",
                            pass));
            return std::optional<Frame>{};
        }
        if (rows_below(before, *settled, quiet)) return std::optional<Frame>{std::move(*settled)};
        if (auto moved = rows_below(*settled, at, quiet); moved && *moved > 0) {
            const uint32_t per_step = std::max(*moved / steps, 1u);
            steps = std::max(settled->height / 2 / per_step, 1u);
        }
        at = std::move(settled).value();
    }
    return std::optional<Frame>{};
}

}  // namespace tarn::scrolling

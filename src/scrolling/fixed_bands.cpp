#include "scrolling/fixed_bands.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "scrolling/still_strip.h"

namespace tarn::scrolling {
namespace {

// A live element in a fixed bar (a clock, a badge, a spinner) changes a small box of it; rows
// that differ only there still belong to the bar. Wider or taller changes are content.
constexpr uint32_t kLiveBoxWidthDivisor = 4;
constexpr uint32_t kLiveBoxHeightDivisor = 8;
constexpr uint32_t kMostLiveBoxRows = 64;
// A fixed bar's edge drawn over the content (a translucent shadow) or a status line whose text
// was replaced stands right beside moving rows: so many rows of it at most.
constexpr uint32_t kMostEdgeRows = 32;

struct Span {
    uint32_t first = 0;
    uint32_t end = 0;
};

class RowComparer {
  public:
    RowComparer(const Frame& previous, const Frame& current)
        : previous_(previous), current_(current), stride_(size_t{current.width} * 4) {}

    // The columns between the first and the last pixel that differ; nothing for equal rows.
    std::optional<Span> differing(uint32_t y) const {
        const uint8_t* a = previous_.rgba.data() + y * stride_;
        const uint8_t* b = current_.rgba.data() + y * stride_;
        if (std::memcmp(a, b, stride_) == 0) return std::nullopt;
        const uint32_t w = current_.width;
        uint32_t first = 0;
        while (first < w && std::memcmp(a + size_t{first} * 4, b + size_t{first} * 4, 4) == 0) {
            ++first;
        }
        uint32_t end = w;
        while (end > first &&
               std::memcmp(a + size_t{end - 1} * 4, b + size_t{end - 1} * 4, 4) == 0) {
            --end;
        }
        return Span{first, end};
    }

    // How rows moved between the frames: each row y of one frame stands again at y + distance
    // in the other.
    struct Move {
        bool from_current = true;
        int64_t distance = 0;
    };

    // Whether the given rows, which differ between the frames in the columns of `box`, are rows
    // that moved: all of them stand again, exactly in those columns, the same distance away in
    // the other frame. A list whose lines differ only in a number changes in a narrow box too,
    // but its rows are found again a few lines up; a clock's new face is nowhere in the frame
    // before. Only the box's columns count: something that stands still over the moving rows
    // beside it (a scrolling indicator) is no part of what moved.
    std::optional<Move> moved(const std::vector<uint32_t>& rows, Span box) const {
        if (rows.empty()) return std::nullopt;
        for (const bool from_current : {true, false}) {
            if (auto distance = found_again(from_current, rows, box))
                return Move{from_current, *distance};
        }
        return std::nullopt;
    }

    // Whether row y of both frames is one colour from end to end: such a row tells nothing of
    // where it came from.
    bool flat(uint32_t y) const { return one_colour(previous_, y) && one_colour(current_, y); }

    // Whether a row that changed between the frames could have moved: either frame's row, if it
    // is not one colour, stands elsewhere in the other frame. A status line whose text was
    // replaced (a pager's prompt) is nowhere else in either.
    bool could_have_moved(uint32_t y) const {
        for (const bool from_current : {true, false}) {
            const Frame& from = from_current ? current_ : previous_;
            const Frame& in = from_current ? previous_ : current_;
            if (one_colour(from, y)) continue;
            const std::string_view wanted = row(from, y);
            for (uint32_t other = 0; other < current_.height; ++other) {
                if (other != y && row(in, other) == wanted) return true;
            }
        }
        return one_colour(current_, y) && one_colour(previous_, y);
    }

    enum class Elsewhere { one_colour, found, nowhere };

    // Whether row y of one frame (the current one, or the previous) stands at another row of the
    // other frame, its `columns` leftmost columns compared; a row of one colour tells nothing.
    Elsewhere stands_elsewhere(uint32_t y, uint32_t columns, bool from_current) const {
        const Frame& from = from_current ? current_ : previous_;
        const Frame& in = from_current ? previous_ : current_;
        const std::string_view wanted = row(from, y).substr(0, size_t{columns} * 4);
        bool flat = true;
        for (size_t x = 4; x < wanted.size() && flat; x += 4) {
            flat = wanted.compare(x, 4, wanted.substr(0, 4)) == 0;
        }
        if (flat) return Elsewhere::one_colour;
        for (uint32_t other = 0; other < current_.height; ++other) {
            if (other != y && row(in, other).substr(0, size_t{columns} * 4) == wanted) {
                return Elsewhere::found;
            }
        }
        return Elsewhere::nowhere;
    }

    // Whether row y (its columns in `box`, or all of it) stands again where the move puts it.
    bool moved_with(const Move& move, uint32_t y, std::optional<Span> box = std::nullopt) const {
        const int64_t there = int64_t{y} + move.distance;
        if (there < 0 || there >= current_.height) return false;
        const Frame& from = move.from_current ? current_ : previous_;
        const Frame& in = move.from_current ? previous_ : current_;
        return part(row(in, static_cast<uint32_t>(there)), box) == part(row(from, y), box);
    }

  private:
    std::string_view row(const Frame& frame, uint32_t y) const {
        return {reinterpret_cast<const char*>(frame.rgba.data()) + y * stride_, stride_};
    }

    static std::string_view part(std::string_view row, std::optional<Span> box) {
        if (!box) return row;
        return row.substr(size_t{box->first} * 4, size_t{box->end - box->first} * 4);
    }

    bool one_colour(const Frame& frame, uint32_t y) const {
        const std::string_view r = row(frame, y);
        for (size_t x = 4; x < r.size(); x += 4) {
            if (r.compare(x, 4, r.substr(0, 4)) != 0) return false;
        }
        return true;
    }

    // The distance (not 0) at which every row of one frame in `rows` stands again in the other.
    std::optional<int64_t> found_again(bool from_current, const std::vector<uint32_t>& rows,
                                       Span box) const {
        const Frame& from = from_current ? current_ : previous_;
        const Frame& in = from_current ? previous_ : current_;
        const std::string_view first = part(row(from, rows.front()), box);
        for (uint32_t y = 0; y < current_.height; ++y) {
            if (y == rows.front() || part(row(in, y), box) != first) continue;
            const Move move{from_current, int64_t{y} - rows.front()};
            if (std::all_of(rows.begin(), rows.end(),
                            [&](uint32_t r) { return moved_with(move, r, box); })) {
                return move.distance;
            }
        }
        return std::nullopt;
    }

    const Frame& previous_;
    const Frame& current_;
    size_t stride_;
};

// Rows of the band that grows from one edge, row after row (`row(i)` is the i-th from that
// edge, up to `most` rows): rows that are the same, and at most one box of change inside it
// that is followed by rows that are the same again: a small one, or rows that cannot have
// moved. Rows of the box that moved are
// content, not a live element: the band ends before them.
uint32_t band_rows(const RowComparer& rows, uint32_t most, uint32_t width, uint32_t height,
                   bool from_top, const auto& row) {
    const uint32_t box_width = std::max(width / kLiveBoxWidthDivisor, 1u);
    const uint32_t box_rows =
        std::min(kMostLiveBoxRows, std::max(height / kLiveBoxHeightDivisor, 1u));
    uint32_t band = 0;
    std::optional<Span> box;
    uint32_t box_start = 0;
    // The changed rows, as indices from the edge.
    std::vector<uint32_t> changed_rows;
    // Where rows that moved begin, when they ended the band.
    std::optional<uint32_t> moving_from;
    for (uint32_t i = 0; i < most; ++i) {
        const std::optional<Span> changed = rows.differing(row(i));
        if (!changed) {
            band = i + 1;
            continue;
        }
        if (!box) {
            box = changed;
            box_start = i;
        } else {
            box->first = std::min(box->first, changed->first);
            box->end = std::max(box->end, changed->end);
        }
        // A wide change is content, unless the row could not have moved: a bar whose text
        // was replaced.
        if (box->end - box->first > box_width && rows.could_have_moved(row(i))) {
            moving_from = i;
            break;
        }
        if (i - box_start + 1 > box_rows) break;
        changed_rows.push_back(i);
    }
    // A few changed rows right beside the moving ones (a shadow over the content's edge, a
    // status line whose text was replaced) are the bar's when some of them cannot have come
    // there by the scroll, and none of the others can be told to have. Content that scrolls
    // brings every row at the top from further down in the previous frame, and keeps every row
    // at the bottom of the previous frame further up in the current one: a row of the current
    // frame at the top, or of the previous frame at the bottom, that stands nowhere in the other
    // was drawn over the content.
    if (moving_from && *moving_from - box_start <= kMostEdgeRows && !changed_rows.empty()) {
        // A scroll bar or indicator at the right edge is left out: it is drawn over every row.
        const uint32_t compared = width > kStillStripReach * 6 ? width - kStillStripReach : width;
        bool drawn_over = false;
        bool scrolled = false;
        for (uint32_t i : changed_rows) {
            switch (rows.stands_elsewhere(row(i), compared, from_top)) {
                case RowComparer::Elsewhere::nowhere:
                    drawn_over = true;
                    break;
                case RowComparer::Elsewhere::found:
                    scrolled = true;
                    break;
                case RowComparer::Elsewhere::one_colour:
                    break;
            }
        }
        if (drawn_over && !scrolled) return *moving_from;
    }
    if (box && box_start < band) {
        std::vector<uint32_t> in_band;
        for (uint32_t i : changed_rows) {
            if (i < band) in_band.push_back(row(i));
        }
        if (auto move = rows.moved(in_band, *box)) {
            // The rows alike in both frames just before the box moved with it when they stand
            // again where the move puts them (rows of a line that the next line shares); a
            // blank row could be either and stays with the band.
            uint32_t start = box_start;
            while (start > 0 && !rows.flat(row(start - 1)) &&
                   rows.moved_with(*move, row(start - 1))) {
                --start;
            }
            return start;
        }
    }
    return band;
}

}  // namespace

FixedBands detect_fixed_bands(const Frame& previous, const Frame& current) {
    FixedBands bands;
    if (previous.width != current.width || previous.height != current.height) return bands;
    const uint32_t w = current.width;
    const uint32_t h = current.height;
    const RowComparer rows(previous, current);
    bands.top = band_rows(rows, h, w, h, true, [](uint32_t i) { return i; });
    bands.bottom =
        band_rows(rows, h - bands.top, w, h, false, [h](uint32_t i) { return h - 1 - i; });
    return bands;
}

}  // namespace tarn::scrolling

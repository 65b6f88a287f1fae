/*
 * Turns the rows of a frame into hashes, so that rows can be compared without going back to their
 * pixels. moving_columns picks the columns that differ between two frames; row_signatures spreads
 * the given columns over the cells of a row, runs one CellReader per cell and folds the cell
 * hashes into a row hash. Signatures of two frames are comparable when both were built from the
 * same columns, because the layout of the pieces enters the hash.
 */
#include "scrolling/row_signatures.h"

#include <algorithm>
#include <cstring>

namespace tarn::scrolling {
namespace {

constexpr uint32_t kMostCellsPerRow = 16;
// Rows compared when looking for columns that stood still.
constexpr uint32_t kSampledRows = 64;
constexpr uint64_t kMultiplier = 0x9E3779B97F4A7C15ull;

uint64_t load64(const uint8_t* bytes) {
    uint64_t value;
    std::memcpy(&value, bytes, sizeof value);
    return value;
}

// Xor, multiplication by an odd constant and rotation can each be undone, so for a fixed value two
// different lanes never meet. The rotation brings the high bits, which the product mixes best,
// down to where the next multiplication spreads them again.
uint64_t mix(uint64_t lane, uint64_t value) {
    const uint64_t x = (lane ^ value) * kMultiplier;
    return (x << 31) | (x >> 33);
}

// Pixels of one cell: a hash of their bytes and whether all are the same. A single differing
// word never cancels out: each step is a bijection of the lane.
struct CellReader {
    uint64_t hash = 0x243F6A8885A308D3ull;
    uint64_t lanes[4] = {0x13198A2E03707344ull, 0xA4093822299F31D0ull, 0x082EFA98EC4E6C89ull,
                         0x452821E638D01377ull};
    // The cell's first pixel, held twice, so that one 64-bit word checks two pixels at once.
    uint64_t pattern = 0;
    // Collects every bit that departs from the pattern; it stays 0 as long as all pixels read
    // equal the first one.
    uint64_t differs = 0;
    bool started = false;

    void read(const uint8_t* bytes, size_t length) {
        // The pattern is set once per cell, not per piece: two pieces that are each of one colour,
        // but not the same one, do not make a flat cell.
        if (!started && length >= 4) {
            uint32_t pixel;
            std::memcpy(&pixel, bytes, 4);
            pattern = (uint64_t{pixel} << 32) | pixel;
            started = true;
        }
        size_t i = 0;
        // Each lane takes its own 8 bytes, so the four do not wait for each other. A piece of 13
        // pixels is 52 bytes: one round of 32, two words of 8 and a last pixel of 4.
        for (; i + 32 <= length; i += 32) {
            const uint64_t a = load64(bytes + i), b = load64(bytes + i + 8),
                           c = load64(bytes + i + 16), d = load64(bytes + i + 24);
            differs |= (a ^ pattern) | (b ^ pattern) | (c ^ pattern) | (d ^ pattern);
            lanes[0] = mix(lanes[0], a);
            lanes[1] = mix(lanes[1], b);
            lanes[2] = mix(lanes[2], c);
            lanes[3] = mix(lanes[3], d);
        }
        for (; i + 8 <= length; i += 8) {
            const uint64_t a = load64(bytes + i);
            differs |= a ^ pattern;
            hash = mix(hash, a);
        }
        for (; i + 4 <= length; i += 4) {
            uint32_t pixel;
            std::memcpy(&pixel, bytes + i, 4);
            differs |= (uint64_t{pixel} ^ pattern) & 0xFFFFFFFFull;
            // Bit 40 lies above the pixel's 32 bits and sets a lone pixel apart from a word whose
            // upper half is zero.
            hash = mix(hash, uint64_t{pixel} | (uint64_t{1} << 40));
        }
        // Where one span ends and the next begins is part of what was read.
        hash = mix(hash, length);
    }

    uint64_t finish() const {
        uint64_t h = hash;
        for (uint64_t lane : lanes) h = mix(h, lane);
        return h;
    }
};

}  // namespace

std::vector<ColumnSpan> moving_columns(const Frame& previous, const Frame& current,
                                       uint32_t first_row, uint32_t end_row) {
    const uint32_t w = current.width;
    std::vector<ColumnSpan> spans;
    if (w == 0) return spans;
    end_row = std::min({end_row, current.height, previous.height});
    std::vector<uint8_t> changed(w, 0);
    // With different widths or an empty range no column gets marked, and the result falls back to
    // the whole width.
    if (previous.width == w && end_row > first_row) {
        const uint32_t rows = end_row - first_row;
        // 500 rows give a step of 500 / 64 = 7, so 72 rows are compared. A column that changed
        // only in the skipped rows counts as still.
        const uint32_t step = std::max(rows / kSampledRows, 1u);
        const size_t stride = size_t{w} * 4;
        for (uint32_t y = first_row; y < end_row; y += step) {
            const uint8_t* a = previous.rgba.data() + y * stride;
            const uint8_t* b = current.rgba.data() + y * stride;
            for (uint32_t x = 0; x < w; ++x) {
                if (std::memcmp(a + size_t{x} * 4, b + size_t{x} * 4, 4) != 0) changed[x] = 1;
            }
        }
    }
    for (uint32_t x = 0; x < w;) {
        if (!changed[x]) {
            ++x;
            continue;
        }
        uint32_t end = x;
        while (end < w && changed[end]) ++end;
        spans.push_back({x, end});
        x = end;
    }
    if (spans.empty()) spans.push_back({0, w});
    return spans;
}

RowSignatures row_signatures(const Frame& frame, const std::vector<ColumnSpan>& columns,
                             uint32_t first_row, uint32_t end_row) {
    RowSignatures signatures;
    end_row = std::min(end_row, frame.height);
    // Callers can tell this empty answer by rows being 0.
    if (end_row <= first_row) return signatures;
    uint64_t total = 0;
    for (const ColumnSpan& span : columns) total += span.end - span.first;
    if (total == 0) return signatures;

    // Each cell as the pieces of spans it covers, in bytes from the row's start.
    struct Piece {
        size_t offset;
        size_t length;
    };
    // With fewer than 16 columns each cell gets exactly one, so no cell is left without pixels.
    const uint32_t cells = static_cast<uint32_t>(std::min<uint64_t>(kMostCellsPerRow, total));
    std::vector<std::vector<Piece>> layout(cells);
    uint64_t seen = 0;
    uint32_t cell = 0;
    for (const ColumnSpan& span : columns) {
        for (uint32_t x = span.first; x < span.end;) {
            // Cell c holds the columns [c * total / cells, (c + 1) * total / cells).
            while ((uint64_t{cell} + 1) * total / cells <= seen) ++cell;
            // For 100 columns in 16 cells, cell 0 ends at 6, cell 1 at 12 and cell 15 at 100; the
            // rounding never loses a column.
            const uint64_t cell_end = (uint64_t{cell} + 1) * total / cells;
            // The piece ends with the span or the cell, whichever comes first. A wide span is thus
            // split over several cells, and a cell may gather pieces of several spans.
            const auto take =
                static_cast<uint32_t>(std::min<uint64_t>(span.end - x, cell_end - seen));
            layout[cell].push_back({size_t{x} * 4, size_t{take} * 4});
            x += take;
            seen += take;
        }
    }

    signatures.rows = end_row - first_row;
    signatures.cells_per_row = cells;
    signatures.cell_hash.resize(size_t{signatures.rows} * cells);
    signatures.cell_flat.resize(size_t{signatures.rows} * cells);
    signatures.row_hash.resize(signatures.rows);
    signatures.row_textured_cells.resize(signatures.rows);
    const size_t stride = size_t{frame.width} * 4;
    for (uint32_t r = 0; r < signatures.rows; ++r) {
        // The layout is applied as it stands, so the spans must lie within this frame's width.
        const uint8_t* row = frame.rgba.data() + (size_t{first_row} + r) * stride;
        uint64_t row_hash = 0x3C6EF372FE94F82Bull;
        uint32_t textured = 0;
        for (uint32_t c = 0; c < cells; ++c) {
            CellReader reader;
            for (const Piece& piece : layout[c]) reader.read(row + piece.offset, piece.length);
            const uint64_t hash = reader.finish();
            const bool flat = reader.differs == 0;
            signatures.cell_hash[size_t{r} * cells + c] = hash;
            signatures.cell_flat[size_t{r} * cells + c] = flat ? 1 : 0;
            textured += flat ? 0 : 1;
            row_hash = mix(row_hash, hash);
        }
        signatures.row_hash[r] = row_hash;
        signatures.row_textured_cells[r] = textured;
    }
    return signatures;
}

bool same_pixels(const Frame& a, const Frame& b) {
    // The buffers are compared byte for byte, so a difference in alpha alone counts too.
    return a.width == b.width && a.height == b.height && a.rgba == b.rgba;
}

}  // namespace tarn::scrolling

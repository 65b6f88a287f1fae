#pragma once

#include <cstdint>
#include <vector>

#include "scrolling/scroll_config.h"

namespace tarn::scrolling {

// Columns [first, end) of a frame.
struct ColumnSpan {
    uint32_t first = 0;
    uint32_t end = 0;

    friend bool operator==(const ColumnSpan&, const ColumnSpan&) = default;
};

// The columns that changed between two frames of the same size over the rows [first_row,
// end_row), left to right. A column that stood still (a border, a fixed scroll bar, a blank
// margin) says nothing about where the content went. All columns when none changed.
std::vector<ColumnSpan> moving_columns(const Frame& previous, const Frame& current,
                                       uint32_t first_row, uint32_t end_row);

// The rows [first_row, end_row) of a frame, each cut into up to 16 cells of the given columns;
// every cell is a hash of its pixels and a mark for cells whose pixels are all alike.
struct RowSignatures {
    uint32_t rows = 0;
    uint32_t cells_per_row = 0;
    std::vector<uint64_t> cell_hash;           // rows x cells_per_row
    std::vector<uint8_t> cell_flat;            // 1 where every pixel of the cell is the same
    std::vector<uint64_t> row_hash;            // of all the row's cells
    std::vector<uint32_t> row_textured_cells;  // cells that are not flat

    const uint64_t* cells(uint32_t row) const {
        return cell_hash.data() + size_t{row} * cells_per_row;
    }
    const uint8_t* flats(uint32_t row) const {
        return cell_flat.data() + size_t{row} * cells_per_row;
    }
};

RowSignatures row_signatures(const Frame& frame, const std::vector<ColumnSpan>& columns,
                             uint32_t first_row, uint32_t end_row);

// True when both frames have the same size and every pixel is the same.
bool same_pixels(const Frame& a, const Frame& b);

}  // namespace tarn::scrolling

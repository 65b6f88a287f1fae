/*
 * Turns an RGBA picture into a 24-bit BMP stream, and makes and recognises the file names such
 * pictures go under. write_bmp checks the view, takes its sizes from bmp_layout and sends the
 * header and rows through one BufferedSink, so the caller's sink sees full blocks and, last,
 * whatever remains. Nothing is sent before the size checks pass, but a sink that fails later has
 * already received part of the file. is_overlay_bmp_name tests for the pattern overlay_bmp_name
 * builds, so the two must change together.
 */
#include "overlay/overlay_bmp.h"

#include <algorithm>
#include <array>
#include <limits>
#include <vector>

#include "base/format.h"

namespace tarn::overlay {
namespace {

// A 14-byte file header and a 40-byte info header. write_bmp also stores this sum as the offset of
// the first pixel, so the fields it writes must add up to it.
constexpr uint64_t kHeaderBytes = 54;
constexpr size_t kWriteBuffer = 8192;

// Collects small writes and hands the sink 8192 bytes at a time.
class BufferedSink {
  public:
    // Keeps only a reference to the sink, which must outlive this object. Destruction does not
    // flush, so the owner has to call flush() last or lose the tail.
    explicit BufferedSink(const capture::ByteSink& sink) : sink_(sink) {
        buffer_.reserve(kWriteBuffer);
    }
    // Splits the input at the buffer's edge: with 8190 bytes held, a 4-byte value adds 2, sends
    // the full 8192 and keeps the other 2. The buffer is never full on entry, so each pass makes
    // progress.
    bool put(std::span<const uint8_t> bytes) {
        while (!bytes.empty()) {
            const size_t room = kWriteBuffer - buffer_.size();
            const size_t n = std::min(room, bytes.size());
            buffer_.insert(buffer_.end(), bytes.begin(), bytes.begin() + static_cast<ptrdiff_t>(n));
            bytes = bytes.subspan(n);
            if (buffer_.size() == kWriteBuffer && !flush()) return false;
        }
        return true;
    }
    // Shifts put the low byte first whatever the machine's own byte order, as BMP fields require.
    bool u16(uint16_t value) {
        const std::array<uint8_t, 2> bytes{static_cast<uint8_t>(value),
                                           static_cast<uint8_t>(value >> 8)};
        return put(bytes);
    }
    bool u32(uint32_t value) {
        const std::array<uint8_t, 4> bytes{
            static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8),
            static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 24)};
        return put(bytes);
    }
    // The buffer is emptied even when the sink fails, so those bytes cannot be sent again;
    // write_bmp gives up at the first false.
    bool flush() {
        if (buffer_.empty()) return true;
        const bool ok = sink_(buffer_);
        buffer_.clear();
        return ok;
    }

  private:
    const capture::ByteSink& sink_;
    std::vector<uint8_t> buffer_;
};

}  // namespace

Result<BmpLayout> bmp_layout(uint32_t width, uint32_t height) {
    constexpr uint64_t kFieldMax = std::numeric_limits<uint32_t>::max();
    BmpLayout layout;
    // Adding 3 and clearing the two low bits rounds up to a multiple of 4: width 5 needs 15 bytes,
    // 18 becomes 16, which leaves one byte of padding.
    layout.stride = (uint64_t{width} * 3 + 3) & ~uint64_t{3};
    layout.pixel_bytes = layout.stride * height;  // at most about 2^66 / 2^32: no 64-bit overflow
    if (layout.pixel_bytes > kFieldMax) return fail("BMP pixel data is too large");
    layout.file_bytes = kHeaderBytes + layout.pixel_bytes;
    // Needed besides the check above: 4294967292 pixel bytes fit the field, but 54 more do not.
    if (layout.file_bytes > kFieldMax) return fail("BMP file is too large");
    return layout;
}

Status write_bmp(const base::RgbaView& picture, const capture::ByteSink& sink) {
    if (auto valid = base::check_view(picture); !valid) return valid;
    auto layout = bmp_layout(picture.width, picture.height);
    if (!layout) return std::move(layout).take_error();
    BufferedSink out(sink);
    // The chain fixes the field order and stops at the first failed write. The height goes out as
    // a positive number, which in a BMP means bottom row first, so the loop below has to start at
    // the last row.
    const bool header = out.put(std::array<uint8_t, 2>{'B', 'M'}) &&
                        out.u32(static_cast<uint32_t>(layout->file_bytes)) && out.u16(0) &&
                        out.u16(0) && out.u32(static_cast<uint32_t>(kHeaderBytes)) && out.u32(40) &&
                        out.u32(picture.width) && out.u32(picture.height) && out.u16(1) &&
                        out.u16(24) && out.u32(0) &&
                        out.u32(static_cast<uint32_t>(layout->pixel_bytes)) && out.u32(2835) &&
                        out.u32(2835) && out.u32(0) && out.u32(0);
    if (!header) return fail("Failed to write overlay BMP");
    // Sized to the stride, while the pixel loop fills only width * 3 bytes; the rest stays zero as
    // padding.
    std::vector<uint8_t> row(static_cast<size_t>(layout->stride));
    const size_t source_stride = size_t{picture.width} * 4;
    for (uint32_t r = 0; r < picture.height; ++r) {
        std::fill(row.begin(), row.end(), uint8_t{0});
        const uint8_t* from = picture.rgba.data() + size_t{picture.height - 1 - r} * source_stride;
        for (uint32_t x = 0; x < picture.width; ++x) {
            row[size_t{x} * 3] = from[size_t{x} * 4 + 2];
            row[size_t{x} * 3 + 1] = from[size_t{x} * 4 + 1];
            row[size_t{x} * 3 + 2] = from[size_t{x} * 4];
        }
        if (!out.put(row)) return fail("Failed to write overlay BMP");
    }
    if (!out.flush()) return fail("Failed to write overlay BMP");
    return {};
}

// A multi-byte character gives one "_" through its lead byte: "é-1" becomes "_-1". Slashes and
// dots are replaced too, so a label cannot add a folder to the file name.
std::string sanitize_overlay_label(const std::string& label) {
    std::string out;
    for (const char c : label) {
        const auto byte = static_cast<unsigned char>(c);
        // A character, not a byte: the continuation bytes of UTF-8 add nothing.
        if ((byte & 0xC0) == 0x80) continue;
        const bool kept =
            (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-';
        out.push_back(kept ? c : '_');
    }
    return out;
}

std::string overlay_bmp_name(uint64_t session, const std::string& label) {
    return fmt::format("overlay-{}-{}.bmp", session, sanitize_overlay_label(label));
}

bool is_overlay_bmp_name(const std::string& name) {
    constexpr std::string_view prefix = "overlay-", suffix = ".bmp";
    // The length test keeps the prefix and suffix from overlapping and the subtraction below from
    // wrapping.
    if (name.size() <= prefix.size() + suffix.size() || !name.starts_with(prefix) ||
        !name.ends_with(suffix))
        return false;
    const std::string_view middle(name.data() + prefix.size(),
                                  name.size() - prefix.size() - suffix.size());
    // The first dash ends the session number, since digits hold none; later dashes belong to the
    // label. "overlay-7-overlay-2.bmp" gives "7" and "overlay-2".
    const size_t dash = middle.find('-');
    if (dash == 0 || dash == std::string_view::npos || dash + 1 == middle.size()) return false;
    const auto is_digit = [](char c) { return c >= '0' && c <= '9'; };
    const auto label_char = [&](char c) {
        return is_digit(c) || c == '-' || c == '_' || (c >= 'A' && c <= 'Z') ||
               (c >= 'a' && c <= 'z');
    };
    return std::all_of(middle.begin(), middle.begin() + static_cast<ptrdiff_t>(dash), is_digit) &&
           std::all_of(middle.begin() + static_cast<ptrdiff_t>(dash) + 1, middle.end(), label_char);
}

}  // namespace tarn::overlay

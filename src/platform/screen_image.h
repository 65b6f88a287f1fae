#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace tarn::platform {

// A picture as the platform hands it over: RGBA, 8 bits per channel, rows top to bottom, each row
// exactly width * 4 bytes.
struct RgbaImage {
    std::vector<uint8_t> rgba;
    uint32_t width = 0;
    uint32_t height = 0;
};

// Far beyond any real desktop (16384 x 16384), yet small enough that a buffer of this many
// pixels can still be allocated.
inline constexpr uint64_t kMaxImagePixels = uint64_t{1} << 28;

// The byte length of a width x height RGBA buffer, or nothing when it is empty or beyond
// kMaxImagePixels. Checked before anything is allocated.
inline std::optional<size_t> rgba_byte_size(uint64_t width, uint64_t height) {
    if (width == 0 || height == 0) return std::nullopt;
    if (width > kMaxImagePixels || height > kMaxImagePixels / width) return std::nullopt;
    return static_cast<size_t>(width * height * 4);
}

}  // namespace tarn::platform

#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"

// RFC 4648 standard alphabet with padding; no line breaks or whitespace.
namespace tarn::base::base64 {

std::string encode(std::span<const uint8_t> bytes);

// Strict: rejects characters outside the alphabet, lengths that are not a multiple of four,
// misplaced padding and non-zero padding bits, so every accepted text has exactly one decoding.
Result<std::vector<uint8_t>> decode(std::string_view text);

}  // namespace tarn::base::base64

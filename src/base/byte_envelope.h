#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "base/json.h"
#include "base/result.h"

namespace tarn::base {

// How byte arrays cross between back end and pages: {"$tarnBytes": "<base64>"}. A JSON array of
// numbers costs seconds per MiB in the web view; base64 text a few tens of milliseconds.
inline constexpr std::string_view kBytesEnvelopeKey = "$tarnBytes";

// True for an object holding exactly the envelope key with a text value.
bool is_bytes_envelope(const Json& value);

// The bytes of an envelope; the error is base64's own text.
Result<std::vector<uint8_t>> open_bytes_envelope(const Json& envelope);

Json bytes_envelope(std::span<const uint8_t> bytes);

}  // namespace tarn::base

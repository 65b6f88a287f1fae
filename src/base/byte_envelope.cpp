/*
 * Wraps bytes as base64 text in a one-key JSON object and unwraps them.
 */
#include "base/byte_envelope.h"

#include "base/base64.h"

namespace tarn::base {

bool is_bytes_envelope(const Json& value) {
    if (!value.is_object() || value.size() != 1) return false;
    auto it = value.find(kBytesEnvelopeKey);
    return it != value.end() && it->is_string();
}

// Call only after is_bytes_envelope has answered true: the find result is used unchecked.
Result<std::vector<uint8_t>> open_bytes_envelope(const Json& envelope) {
    return base64::decode(envelope.find(kBytesEnvelopeKey)->get_ref<const std::string&>());
}

Json bytes_envelope(std::span<const uint8_t> bytes) {
    return Json{{kBytesEnvelopeKey, base64::encode(bytes)}};
}

}  // namespace tarn::base

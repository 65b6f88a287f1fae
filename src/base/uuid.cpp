/*
 * Builds a random identifier as text: sixteen random bytes are fetched, six of their bits are
 * overwritten with the version and variant marks, and the result is written as hex with dashes.
 */
#include "base/uuid.h"

#include <sys/random.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace tarn::base {
namespace {

void fill_random(std::array<uint8_t, 16>& bytes) {
    size_t filled = 0;
    while (filled < bytes.size()) {
        // The call may deliver fewer bytes than asked, so each round resumes behind those already
        // filled.
        const ssize_t n = getrandom(bytes.data() + filled, bytes.size() - filled, 0);
        if (n < 0) {
            if (errno == EINTR) continue;
            // Ids must be unguessable; handing out predictable ones would be worse than stopping.
            std::fputs("uuid_v4: getrandom failed\n", stderr);
            std::abort();
        }
        filled += static_cast<size_t>(n);
    }
}

}  // namespace

std::string uuid_v4() {
    std::array<uint8_t, 16> bytes;
    fill_random(bytes);
    // For example 0xA7 becomes 0x47 here, and 0xFF becomes 0xBF below.
    bytes[6] = (bytes[6] & 0x0F) | 0x40;  // version 4
    bytes[8] = (bytes[8] & 0x3F) | 0x80;  // RFC 4122 variant

    constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    out.reserve(36);
    for (size_t i = 0; i < bytes.size(); ++i) {
        // 32 digits and these four dashes make the 36 characters reserved.
        if (i == 4 || i == 6 || i == 8 || i == 10) out += '-';
        out += kHex[bytes[i] >> 4];
        out += kHex[bytes[i] & 0x0F];
    }
    return out;
}

}  // namespace tarn::base

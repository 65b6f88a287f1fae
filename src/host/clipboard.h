#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "base/result.h"

namespace tarn::host {

class Clipboard {
public:
    virtual ~Clipboard() = default;
    virtual Status write_text(const std::string& text) = 0;
    // Offers already-encoded PNG bytes as image/png.
    virtual Status write_png(std::span<const uint8_t> png) = 0;
};

}  // namespace tarn::host

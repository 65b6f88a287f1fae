#pragma once

#include <cstdint>
#include <optional>

#include "base/result.h"

namespace tarn::host::updater {

// Keeps a package download within the size limit and to the length the server announced, so a
// download cut short is refused even before its signature is checked.
class DownloadLimits {
  public:
    explicit DownloadLimits(uint64_t max_bytes) : max_bytes_(max_bytes) {}

    Status start(std::optional<uint64_t> content_length);
    Status add(uint64_t chunk_bytes);
    Status finish() const;

    uint64_t received() const { return received_; }

  private:
    uint64_t max_bytes_;
    std::optional<uint64_t> expected_;
    uint64_t received_ = 0;
};

}  // namespace tarn::host::updater

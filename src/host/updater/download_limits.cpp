/*
 * Counts the bytes of one download against a fixed maximum and, when known, the announced length:
 * start() first, add() for each chunk, then finish().
 */
#include "host/updater/download_limits.h"

#include "base/format.h"

namespace tarn::host::updater {

Status DownloadLimits::start(std::optional<uint64_t> content_length) {
    if (content_length && *content_length > max_bytes_) {
        return fail(
            fmt::format("the update package is larger than the limit of {} bytes", max_bytes_));
    }
    expected_ = content_length;
    received_ = 0;
    return {};
}

Status DownloadLimits::add(uint64_t chunk_bytes) {
    // The chunk is counted before the checks: with a limit of 100, 60 and then 40 bytes pass, and
    // one more byte fails.
    received_ += chunk_bytes;
    if (received_ > max_bytes_) {
        return fail(
            fmt::format("the update package is larger than the limit of {} bytes", max_bytes_));
    }
    if (expected_ && received_ > *expected_) {
        return fail(
            fmt::format("the update package is longer than the announced {} bytes", *expected_));
    }
    return {};
}

Status DownloadLimits::finish() const {
    // Without an announced length a short body cannot be told from a whole one, so this passes.
    if (expected_ && received_ != *expected_) {
        return fail(fmt::format("the update download was cut short: {} of {} bytes", received_,
                                *expected_));
    }
    return {};
}

}  // namespace tarn::host::updater

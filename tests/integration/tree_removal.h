#pragma once

#include <chrono>
#include <filesystem>
#include <system_error>
#include <thread>

namespace tarn::testing {

// Removes a folder the program's web engine used. Its helper processes end a moment after the
// program and may still write there: removal is tried again until nothing new appears, for up to
// half a minute, and never throws.
inline void remove_tree_when_free(const std::filesystem::path& folder) {
    std::error_code error;
    for (int tries = 0; tries < 600; ++tries) {
        std::filesystem::remove_all(folder, error);
        if (!error) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

}  // namespace tarn::testing

#pragma once

#include <chrono>
#include <filesystem>
#include <optional>

#include "base/result.h"
#include "diagnostics/counters_record.h"

namespace tarn::diagnostics {

// counters.json inside the diagnostics folder of the app's local data folder.
class CountersFile {
  public:
    struct Loaded {
        Record record;
        // Where a file that could not be kept was moved to.
        std::optional<std::filesystem::path> set_aside;
    };

    explicit CountersFile(std::filesystem::path folder);

    const std::filesystem::path& path() const { return path_; }

    // Creates the folder and reads the record; no file yet is an empty record. A file that cannot
    // be read or kept is first renamed to "counters.json.corrupt-<UTC time>" so that no later
    // write destroys it. Fails when the folder cannot be created or a bad file cannot be moved
    // away: nothing may be written to this file then.
    Result<Loaded> load(std::chrono::system_clock::time_point now) const;

    // Replaces the file atomically; a text over the size cap is refused and the file left alone.
    Status write(const Record& record) const;

  private:
    Result<std::filesystem::path> set_aside(std::chrono::system_clock::time_point now) const;

    std::filesystem::path folder_;
    std::filesystem::path path_;
};

}  // namespace tarn::diagnostics

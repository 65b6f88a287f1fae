/*
 * Loads and saves the counters record as one JSON file. Loading separates three cases: no file
 * gives an empty record, a good file gives its record, and a bad one is renamed out of the way
 * before an empty record is returned. Call load before write, since it creates the folder and
 * moves a bad file away before it could be replaced.
 */
#include "diagnostics/counters_file.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>

#include <cerrno>
#include <system_error>
#include <utility>

#include "base/atomic_file.h"
#include "base/format.h"
#include "diagnostics/counters_reader.h"

namespace tarn::diagnostics {
namespace {

namespace fs = std::filesystem;
using std::chrono::system_clock;

// Enough for any burst of bad files within one second; past it something else is wrong.
constexpr int kMaxSetAsideNames = 100;

// Gives a stamp such as 20240305T070809Z. Its fixed width makes names sort by time, and it has no
// colons or spaces.
std::string utc_stamp(system_clock::time_point now) {
    const auto day = std::chrono::floor<std::chrono::days>(now);
    const std::chrono::year_month_day date{day};
    const std::chrono::hh_mm_ss time{std::chrono::floor<std::chrono::seconds>(now - day)};
    return fmt::format("{:04}{:02}{:02}T{:02}{:02}{:02}Z", static_cast<int>(date.year()),
                       static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                       time.hours().count(), time.minutes().count(), time.seconds().count());
}

}  // namespace

// The path is built from folder_, not from the moved-from parameter; this relies on folder_ being
// declared first.
CountersFile::CountersFile(fs::path folder)
    : folder_(std::move(folder)), path_(folder_ / "counters.json") {}

Result<CountersFile::Loaded> CountersFile::load(system_clock::time_point now) const {
    std::error_code error;
    fs::create_directories(folder_, error);
    if (error) {
        return fail(fmt::format("Failed to create {}: {}", folder_.string(), error.message()));
    }

    struct stat info;
    // Only ENOENT counts as no file. lstat looks at the name itself, so a link whose target is
    // gone still counts as present.
    if (::lstat(path_.c_str(), &info) != 0 && errno == ENOENT) return Loaded{};

    auto text = base::read_file(path_, kMaxCountersBytes);
    // A read failure and a parse failure end in the same result, so both lead to setting the file
    // aside.
    Result<Record> record =
        text ? parse_counters(*text) : Result<Record>(std::move(text).take_error());
    if (record) {
        if (auto valid = validate_counters(*record); !valid) record = std::move(valid).take_error();
    }
    if (record) return Loaded{std::move(record).value(), std::nullopt};

    auto moved = set_aside(now);
    if (!moved) return std::move(moved).take_error();
    return Loaded{Record{}, std::move(moved).value()};
}

Result<fs::path> CountersFile::set_aside(system_clock::time_point now) const {
    const std::string base_name =
        fmt::format("{}.corrupt-{}", path_.filename().string(), utc_stamp(now));
    for (int n = 1; n <= kMaxSetAsideNames; ++n) {
        // The first try has no number; later ones end in -2, -3 and so on up to the limit.
        const fs::path target = folder_ / (n == 1 ? base_name : fmt::format("{}-{}", base_name, n));
        // Never over an earlier set-aside file.
        if (::renameat2(AT_FDCWD, path_.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0) {
            return target;
        }
        // Only a taken name is worth another try; any other error would recur with the next name.
        if (errno != EEXIST) {
            return fail(fmt::format("Failed to set aside {}: {}", path_.string(),
                                    std::generic_category().message(errno)));
        }
    }
    return fail(fmt::format("Failed to set aside {}: no free name", path_.string()));
}

Status CountersFile::write(const Record& record) const {
    const std::string text = encode_counters(record);
    // Uses the same limit as load, so a file written here is never too large to be read back.
    if (text.size() > kMaxCountersBytes) {
        return fail(fmt::format("Failed to write {}: {} bytes is over the {}-byte limit",
                                path_.string(), text.size(), kMaxCountersBytes));
    }
    return base::write_file_atomically(path_, text);
}

}  // namespace tarn::diagnostics

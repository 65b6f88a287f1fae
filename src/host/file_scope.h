#pragma once

#include <cstddef>
#include <filesystem>
#include <mutex>
#include <string_view>
#include <vector>

#include "base/result.h"

namespace tarn::host {

// The folders the pages' file access is about. A folder that could not be found is left empty.
struct KnownFolders {
    std::filesystem::path downloads;
    std::filesystem::path pictures;
    std::filesystem::path desktop;
    std::filesystem::path temp_captures;   // "tarn-screenshot-captures" in the per-user temp folder
    std::filesystem::path app_local_data;  // $XDG_DATA_HOME/com.tarn.screenshot
    std::filesystem::path home;
};

// The folders (and single files) that the file-access service may touch. Paths are made canonical
// before they are compared, so neither ".." nor a symbolic link leads out of a root.
class FileScope {
  public:
    // Roots are absolute folders; an empty or relative one is ignored. A root may not exist yet.
    // A root that is `home` or holds it is ignored too: a user folder that was never made reads
    // as the home folder itself, and must not open all of it (~/.ssh and the rest).
    explicit FileScope(std::vector<std::filesystem::path> roots, std::filesystem::path home = {});

    // The canonical form of an absolute `path` when it lies inside (or is) a root or is an
    // allowed file; otherwise "forbidden path: {path}". The path need not exist, but the part
    // that does not exist may not contain "..", and a dangling symbolic link is refused. A path
    // with a NUL character is refused as check_no_nul says, one beyond the system's limits as
    // check_path_limits says; neither touches the disk.
    Result<std::filesystem::path> check(const std::filesystem::path& path) const;

    // Whether a canonical path (as check answered it) is a root or holds one, a root not made
    // yet included: removing or moving it would take a folder of the scope away, and an entry
    // moved into its place would become one.
    bool holds_root(const std::filesystem::path& canonical) const;

    // Admits one exact file for the rest of the run (a file the user picked in the save dialog).
    void allow_file(const std::filesystem::path& path);

    // The folders of the files allow_file admitted: where the user chose to save.
    std::vector<std::filesystem::path> allowed_file_folders() const;

  private:
    // The roots that hold neither the home folder nor are it, canonical as of now.
    std::vector<std::filesystem::path> live_roots() const;

    std::vector<std::filesystem::path> roots_;
    std::filesystem::path home_;
    mutable std::mutex allowed_files_mutex_;
    std::vector<std::filesystem::path> allowed_files_;  // canonical
};

// Downloads, Pictures, Desktop, the captures folder, the application data folder and
// ~/TarnScreenshot; none of them may be or hold the home folder.
FileScope default_file_scope(const KnownFolders& folders);

// The longest path and the longest part of a path the system takes, in bytes (PATH_MAX less the
// closing NUL, and NAME_MAX).
inline constexpr size_t kMaxPathBytes = 4095;
inline constexpr size_t kMaxNameBytes = 255;

// A path text longer than the system takes, or with a part longer than a name may be, names no
// file: "path {path} is {n} bytes long, more than the 4095 the system allows" or "path {path} has
// a part of {n} bytes, more than the 255 the system allows", the path cut short after 64 bytes.
// Answered from the text alone, before anything looks at the disk.
Status check_path_limits(std::string_view path);

// A path text from a page with a NUL character would be cut short there by every system call,
// naming another file: "path {path} must not contain a NUL character", the NUL shown as "\0".
Status check_no_nul(std::string_view path);

}  // namespace tarn::host

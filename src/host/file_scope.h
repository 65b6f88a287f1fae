#pragma once

#include <filesystem>
#include <mutex>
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
    explicit FileScope(std::vector<std::filesystem::path> roots);

    // The canonical form of an absolute `path` when it lies inside (or is) a root or is an
    // allowed file; otherwise "forbidden path: {path}". The path need not exist, but the part
    // that does not exist may not contain "..", and a dangling symbolic link is refused.
    Result<std::filesystem::path> check(const std::filesystem::path& path) const;

    // Admits one exact file for the rest of the run (a file the user picked in the save dialog).
    void allow_file(const std::filesystem::path& path);

  private:
    std::vector<std::filesystem::path> roots_;
    mutable std::mutex allowed_files_mutex_;
    std::vector<std::filesystem::path> allowed_files_;  // canonical
};

// Downloads, Pictures, Desktop, the captures folder, the application data folder and
// ~/TarnScreenshot.
FileScope default_file_scope(const KnownFolders& folders);

}  // namespace tarn::host

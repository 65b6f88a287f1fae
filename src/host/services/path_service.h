#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "base/json.h"
#include "base/result.h"
#include "host/file_scope.h"

namespace tarn::host::services {

// The folder of a base directory name the pages use: "AppLocalData", "Download", "Picture",
// "Desktop", "Temp" (the per-user temp folder that holds the captures folder) or "Home".
Result<std::filesystem::path> base_directory(const KnownFolders& folders, std::string_view name);

// A page's path: `path` as given when no base directory is named, else `path` below the base
// directory's folder, where it must be relative and free of "..". A NUL character is refused
// (check_no_nul), and so is a text beyond the system's limits (check_path_limits). The result is
// not yet checked against any scope.
Result<std::filesystem::path> resolve_page_path(const KnownFolders& folders, std::string_view path,
                                                const std::optional<std::string>& base_dir);

// The path service's commands. Pure text work on paths; nothing touches the disk.
class PathService {
  public:
    explicit PathService(KnownFolders folders);

    // {directory: base directory name, path?: relative text} -> absolute path text
    Result<base::Json> resolve_directory(const base::Json& args) const;
    // {paths: [text, ...]} -> the parts joined with "/" and normalised; "." when empty
    Result<base::Json> join(const base::Json& args) const;

  private:
    KnownFolders folders_;
};

}  // namespace tarn::host::services

#pragma once

#include <filesystem>

#include "base/result.h"

namespace tarn::platform::linux_desktop {

struct UserFolders {
    std::filesystem::path home;
    std::filesystem::path config_home;  // $XDG_CONFIG_HOME or ~/.config
    std::filesystem::path data_home;    // $XDG_DATA_HOME or ~/.local/share
    std::filesystem::path downloads;
    std::filesystem::path pictures;
    std::filesystem::path desktop;
};

// The user's folders by the XDG rules; a user folder that is not configured falls back to its
// usual name in the home folder.
UserFolders user_folders();

// The per-user temporary folder: $XDG_RUNTIME_DIR, else a private folder of the user's in /tmp
// (created with mode 0700; refused when it exists with another owner or wider access).
Result<std::filesystem::path> user_temp_folder();

// A folder inside the per-user temporary folder, created with mode 0700 and owner checked.
Result<std::filesystem::path> private_temp_subfolder(const std::string& name);

// Makes `folder` a folder only its user can enter: missing parents are created as usual, the
// folder itself with mode 0700; an existing one of this user is narrowed to 0700. Fails on
// something else in its place or a folder of another owner.
Status ensure_private_folder(const std::filesystem::path& folder);

}  // namespace tarn::platform::linux_desktop

#pragma once

#include <filesystem>

#include "base/result.h"

namespace tarn::base {

// Where the per-user folder for the instance socket and temporary captures may be.
struct RuntimeFolderPlaces {
    std::filesystem::path runtime_dir;  // $XDG_RUNTIME_DIR when it is absolute, else empty
    std::filesystem::path shared_tmp;   // "/tmp"
    std::filesystem::path cache_home;   // $XDG_CACHE_HOME when absolute, else $HOME/.cache
    unsigned uid = 0;
};

RuntimeFolderPlaces runtime_folder_places_from_environment();

// The per-user folder: `runtime_dir` when set; else "tarn-screenshot-{uid}" in `shared_tmp`, made
// private to this user; else, when that name is taken by another user or is a link (anyone may
// make it there first), the same name in `cache_home`, made private. Two launches of one user
// always come to the same folder, and no other user's folder is ever used.
Result<std::filesystem::path> user_runtime_folder(const RuntimeFolderPlaces& places);
Result<std::filesystem::path> user_runtime_folder();

// Makes `folder` (its parent must exist) with mode 0700 when missing. Refused unless it is a real
// folder, not a symbolic link, owned by `uid`; group and other permissions are removed.
Status make_private_folder(const std::filesystem::path& folder, unsigned uid);

}  // namespace tarn::base

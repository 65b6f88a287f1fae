/*
 * Resolves the user's folders from environment variables and GLib, and prepares private folders on
 * disk. user_folders only builds paths, without checking that they exist. private_temp_subfolder
 * joins a name to the runtime folder and hands the result to ensure_private_folder, which creates
 * or checks it and reports failures with the path.
 */
#include "platform/linux/xdg_folders.h"

#include <glib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "base/format.h"
#include "base/runtime_folder.h"

namespace tarn::platform::linux_desktop {
namespace {

// An unset, empty or relative value counts as not configured: with HOME=/home/u,
// XDG_CONFIG_HOME=conf gives /home/u/.config.
std::filesystem::path env_folder(const char* name, const std::filesystem::path& fallback) {
    const char* value = std::getenv(name);
    if (value && *value == '/') return value;
    return fallback;
}

std::filesystem::path special(GUserDirectory which, const std::filesystem::path& fallback) {
    const char* dir = g_get_user_special_dir(which);
    if (dir && *dir == '/') return dir;
    return fallback;
}

}  // namespace

UserFolders user_folders() {
    UserFolders folders;
    const char* home = std::getenv("HOME");
    // Resolved first, since the fallbacks below are built on it.
    folders.home = (home && *home == '/') ? std::filesystem::path(home)
                                          : std::filesystem::path(g_get_home_dir());
    folders.config_home = env_folder("XDG_CONFIG_HOME", folders.home / ".config");
    folders.data_home = env_folder("XDG_DATA_HOME", folders.home / ".local/share");
    folders.downloads = special(G_USER_DIRECTORY_DOWNLOAD, folders.home / "Downloads");
    folders.pictures = special(G_USER_DIRECTORY_PICTURES, folders.home / "Pictures");
    folders.desktop = special(G_USER_DIRECTORY_DESKTOP, folders.home / "Desktop");
    return folders;
}

Result<std::filesystem::path> user_temp_folder() {
    return base::user_runtime_folder();
}

Result<std::filesystem::path> private_temp_subfolder(const std::string& name) {
    auto base = user_temp_folder();
    if (!base) return base;
    // `name` has to be relative: joining an absolute path would discard the base.
    const auto folder = *base / name;
    if (auto ready = ensure_private_folder(folder); !ready) return std::move(ready).take_error();
    return folder;
}

Status ensure_private_folder(const std::filesystem::path& folder) {
    if (folder.has_parent_path()) {
        std::error_code error;
        std::filesystem::create_directories(folder.parent_path(), error);
        if (error) {
            return fail(fmt::format("Failed to create {}: {}", folder.parent_path().string(),
                                    error.message()));
        }
    }
    // Passing the mode to mkdir means a new folder starts closed to others. EEXIST is no failure
    // yet; the checks below judge what is already there.
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
        return fail(fmt::format("Failed to create {}: {}", folder.string(), std::strerror(errno)));
    }
    struct stat info {};
    // lstat does not follow a symbolic link, so a link in the folder's place fails the directory
    // test.
    if (::lstat(folder.c_str(), &info) != 0) {
        return fail(fmt::format("Failed to inspect {}: {}", folder.string(), std::strerror(errno)));
    }
    if (!S_ISDIR(info.st_mode) || info.st_uid != ::getuid()) {
        return fail(fmt::format("{} is not a folder of this user", folder.string()));
    }
    // 0755 & 077 is 055, so such a folder is narrowed; 0700 gives 0 and skips the chmod.
    if ((info.st_mode & 077) != 0 && ::chmod(folder.c_str(), 0700) != 0) {
        return fail(fmt::format("{} is open to other users", folder.string()));
    }
    return {};
}

}  // namespace tarn::platform::linux_desktop

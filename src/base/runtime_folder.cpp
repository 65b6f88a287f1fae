/*
 * Settles on one folder for a user's runtime files. The environment is first read into a
 * RuntimeFolderPlaces, so the choice itself takes its candidates from its argument alone. A set
 * runtime directory is returned as it stands; otherwise the shared and then the cache candidate go
 * through make_private_folder, and the first to pass is the answer. When both fail, the error
 * joins the two causes.
 */
#include "base/runtime_folder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <system_error>

#include "base/format.h"

namespace tarn::base {
namespace {

namespace fs = std::filesystem;

std::string describe(int err) {
    return std::generic_category().message(err);
}

// Unset, empty and relative values all give an empty path, which the callers read as "not set".
fs::path absolute_variable(const char* name) {
    const char* value = std::getenv(name);
    return value && value[0] == '/' ? fs::path(value) : fs::path();
}

}  // namespace

RuntimeFolderPlaces runtime_folder_places_from_environment() {
    RuntimeFolderPlaces places;
    places.runtime_dir = absolute_variable("XDG_RUNTIME_DIR");
    places.shared_tmp = "/tmp";
    places.cache_home = absolute_variable("XDG_CACHE_HOME");
    if (places.cache_home.empty()) {
        if (const fs::path home = absolute_variable("HOME"); !home.empty()) {
            places.cache_home = home / ".cache";
        }
    }
    // The effective id, because that is the owner mkdir gives a new folder and the one compared
    // later.
    places.uid = ::geteuid();
    return places;
}

Status make_private_folder(const fs::path& folder, unsigned uid) {
    // An existing name is no error yet: it may be our folder from an earlier launch, and the
    // checks below tell.
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
        return fail(fmt::format("{}: {}", folder.string(), describe(errno)));
    }
    // Opened without following a link, then checked and tightened through the same descriptor,
    // so what is checked is what is used.
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        const int err = errno;
        // A link in the last place can be reported as either code, a plain file as ENOTDIR.
        if (err == ELOOP || err == ENOTDIR) {
            return fail(fmt::format("{} is not a folder", folder.string()));
        }
        return fail(fmt::format("{}: {}", folder.string(), describe(err)));
    }
    struct stat info {};
    // Stays a success unless a branch sets an error; there is no early return, so the descriptor
    // is closed on each path. A mode of 0755 leaves 055 under the mask and is tightened, 0700
    // leaves 0 and needs no call.
    Status result;
    if (::fstat(fd, &info) != 0) {
        result = fail(fmt::format("{}: {}", folder.string(), describe(errno)));
    } else if (info.st_uid != uid) {
        result = fail(fmt::format("{} belongs to another user", folder.string()));
    } else if ((info.st_mode & 077) != 0 && ::fchmod(fd, 0700) != 0) {
        result = fail(fmt::format("{}: {}", folder.string(), describe(errno)));
    }
    ::close(fd);
    return result;
}

Result<fs::path> user_runtime_folder(const RuntimeFolderPlaces& places) {
    if (!places.runtime_dir.empty()) return places.runtime_dir;
    const std::string name = fmt::format("tarn-screenshot-{}", places.uid);
    const fs::path shared = places.shared_tmp / name;
    auto in_shared = make_private_folder(shared, places.uid);
    if (in_shared) return shared;
    if (places.cache_home.empty()) return std::move(in_shared).take_error();
    std::error_code error;
    // make_private_folder creates a single level, so the parent has to exist first.
    fs::create_directories(places.cache_home, error);
    if (error) {
        return fail(fmt::format("{}; and {}: {}", in_shared.error(), places.cache_home.string(),
                                error.message()));
    }
    const fs::path own = places.cache_home / name;
    if (auto in_own = make_private_folder(own, places.uid); !in_own) {
        return fail(fmt::format("{}; and {}", in_shared.error(), in_own.error()));
    }
    return own;
}

Result<fs::path> user_runtime_folder() {
    return user_runtime_folder(runtime_folder_places_from_environment());
}

}  // namespace tarn::base

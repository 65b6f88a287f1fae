#include "host/file_scope.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <optional>
#include <string>
#include <system_error>
#include <utility>

#include "base/format.h"

namespace tarn::host {
namespace {

namespace fs = std::filesystem;

// A handle on a folder, closed when it goes.
class FolderHandle {
  public:
    explicit FolderHandle(int fd = -1) : fd_(fd) {}
    FolderHandle(const FolderHandle&) = delete;
    FolderHandle& operator=(const FolderHandle&) = delete;
    ~FolderHandle() { reset(-1); }
    void reset(int fd) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = fd;
    }
    int get() const { return fd_; }
    bool ok() const { return fd_ >= 0; }

  private:
    int fd_;
};

int open_folder_at(int parent, const char* name) {
    return ::openat(parent, name, O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

// The parts of a path's text between its slashes, empty ones left out.
std::vector<std::string_view> parts_of(std::string_view text) {
    std::vector<std::string_view> parts;
    size_t at = 0;
    while (at < text.size()) {
        const size_t slash = std::min(text.find('/', at), text.size());
        if (slash > at) parts.push_back(text.substr(at, slash - at));
        at = slash + 1;
    }
    return parts;
}

// The canonical form of an absolute path that need not exist: the longest prefix that exists is
// resolved as the OS would (symbolic links, "." and ".."), the rest is appended without "." and
// empty components. Empty when the rest holds "..", when it starts with a dangling symbolic link,
// when a part follows an entry that is not a folder, or when an entry cannot be looked at for
// another reason than being missing. Each part is looked up from a handle on the folder reached
// so far, so the work grows with the path's length, not with its square.
std::optional<fs::path> canonical_form(const fs::path& path) {
    if (!path.is_absolute()) return std::nullopt;
    const std::string_view text = path.native();
    const std::vector<std::string_view> parts = parts_of(text);
    // Kept as text: appending to a path object parses it again each time.
    std::string resolved;
    const auto append = [&](std::string_view name) {
        resolved += '/';
        resolved += name;
    };
    FolderHandle folder(::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!folder.ok()) return std::nullopt;
    bool is_folder = true;
    for (size_t i = 0; i < parts.size(); ++i) {
        if (!is_folder) return std::nullopt;  // as the OS answers: not a directory
        const std::string name(parts[i]);
        if (name == ".") continue;
        if (name == "..") {
            // The folder reached is canonical: its ".." is its parent.
            resolved.erase(std::min(resolved.rfind('/'), resolved.size()));
            folder.reset(open_folder_at(folder.get(), ".."));
            if (!folder.ok()) return std::nullopt;
            continue;
        }
        struct stat entry {};
        if (::fstatat(folder.get(), name.c_str(), &entry, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno != ENOENT) return std::nullopt;
            // Missing from here on: nothing left to resolve, so no ".." may follow.
            for (size_t rest = i; rest < parts.size(); ++rest) {
                if (parts[rest] == "..") return std::nullopt;
                if (parts[rest] != ".") append(parts[rest]);
            }
            return fs::path(std::move(resolved));
        }
        if (S_ISLNK(entry.st_mode)) {
            // A link is resolved whole; one that leads nowhere (or in a loop) is refused, as a
            // later write or mkdir would follow it.
            const std::string link = resolved + "/" + name;
            char* target = ::realpath(link.c_str(), nullptr);
            if (target == nullptr) return std::nullopt;
            resolved = std::string_view(target) == "/" ? "" : target;
            std::free(target);
            struct stat followed {};
            if (::stat(link.c_str(), &followed) != 0) return std::nullopt;
            is_folder = S_ISDIR(followed.st_mode);
            if (is_folder) {
                folder.reset(::open(link.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
                if (!folder.ok()) return std::nullopt;
            }
            continue;
        }
        append(name);
        is_folder = S_ISDIR(entry.st_mode);
        if (is_folder) {
            folder.reset(open_folder_at(folder.get(), name.c_str()));
            if (!folder.ok()) return std::nullopt;
        }
    }
    // "file/" names a folder that is not there.
    if (!is_folder && text.ends_with('/')) return std::nullopt;
    return fs::path(resolved.empty() ? std::string("/") : std::move(resolved));
}

// Both canonical. Whole components: "/home/u/Downloads2" is not inside "/home/u/Downloads".
bool is_within(const fs::path& path, const fs::path& root) {
    auto p = path.begin();
    for (auto r = root.begin(); r != root.end(); ++r, ++p) {
        if (p == path.end() || *p != *r) return false;
    }
    return true;
}

}  // namespace

FileScope::FileScope(std::vector<fs::path> roots, fs::path home) : home_(std::move(home)) {
    for (fs::path& root : roots) {
        if (root.is_absolute()) roots_.push_back(std::move(root));
    }
}

std::vector<fs::path> FileScope::live_roots() const {
    // Resolved on every call: several roots (the captures folder, the library's folder,
    // ~/TarnScreenshot) come into being while the application runs, and any may become a link.
    std::optional<fs::path> home;
    if (home_.is_absolute()) home = canonical_form(home_).value_or(home_.lexically_normal());
    std::vector<fs::path> live;
    for (const fs::path& root : roots_) {
        std::optional<fs::path> canonical = canonical_form(root);
        if (!canonical || (home && is_within(*home, *canonical))) continue;
        live.push_back(std::move(*canonical));
    }
    return live;
}

Result<fs::path> FileScope::check(const fs::path& path) const {
    if (auto clean = check_no_nul(path.native()); !clean) return std::move(clean).take_error();
    if (auto fits = check_path_limits(path.native()); !fits) return std::move(fits).take_error();
    const auto forbidden = [&] { return fail(fmt::format("forbidden path: {}", path.string())); };
    const std::optional<fs::path> resolved = canonical_form(path);
    if (!resolved) return forbidden();

    for (const fs::path& root : live_roots()) {
        if (is_within(*resolved, root)) return *resolved;
    }
    std::lock_guard lock(allowed_files_mutex_);
    if (std::find(allowed_files_.begin(), allowed_files_.end(), *resolved) !=
        allowed_files_.end()) {
        return *resolved;
    }
    return forbidden();
}

bool FileScope::holds_root(const fs::path& canonical) const {
    const std::vector<fs::path> roots = live_roots();
    if (std::any_of(roots.begin(), roots.end(),
                    [&](const fs::path& root) { return is_within(root, canonical); })) {
        return true;
    }
    // A root not made yet counts too: whatever took its place would become part of the scope.
    return std::any_of(roots_.begin(), roots_.end(), [&](const fs::path& root) {
        if (!root.is_absolute()) return false;
        fs::path plain = root.lexically_normal();
        if (plain.filename().empty()) plain = plain.parent_path();
        return is_within(plain, canonical);
    });
}

void FileScope::allow_file(const fs::path& path) {
    // A file whose folder cannot be resolved now could not be written anyway.
    std::optional<fs::path> resolved = canonical_form(path);
    if (!resolved) return;
    std::lock_guard lock(allowed_files_mutex_);
    allowed_files_.push_back(std::move(*resolved));
}

std::vector<fs::path> FileScope::allowed_file_folders() const {
    std::lock_guard lock(allowed_files_mutex_);
    std::vector<fs::path> folders;
    for (const auto& file : allowed_files_) folders.push_back(file.parent_path());
    return folders;
}

FileScope default_file_scope(const KnownFolders& folders) {
    std::vector<fs::path> roots = {folders.downloads, folders.pictures, folders.desktop,
                                   folders.temp_captures, folders.app_local_data};
    if (!folders.home.empty()) roots.push_back(folders.home / "TarnScreenshot");
    return FileScope(std::move(roots), folders.home);
}

Status check_no_nul(std::string_view path) {
    if (path.find('\0') == std::string_view::npos) return {};
    std::string shown;
    for (const char c : path) {
        if (c == '\0') {
            shown += "\\0";
        } else {
            shown.push_back(c);
        }
    }
    return fail(fmt::format("path {} must not contain a NUL character", shown));
}

static_assert(kMaxPathBytes == PATH_MAX - 1 && kMaxNameBytes == NAME_MAX);

Status check_path_limits(std::string_view path) {
    // Shown cut short: the text may be megabytes long. The cut stays between characters.
    const auto shown = [&] {
        constexpr size_t kShown = 64;
        if (path.size() <= kShown) return std::string(path);
        size_t cut = kShown;
        while (cut > 0 && (static_cast<unsigned char>(path[cut]) & 0xC0) == 0x80) --cut;
        return std::string(path.substr(0, cut)) + "\u2026";
    };
    if (path.size() > kMaxPathBytes) {
        return fail(fmt::format("path {} is {} bytes long, more than the {} the system allows",
                                shown(), path.size(), kMaxPathBytes));
    }
    for (const std::string_view part : parts_of(path)) {
        if (part.size() > kMaxNameBytes) {
            return fail(
                fmt::format("path {} has a part of {} bytes, more than the {} the system allows",
                            shown(), part.size(), kMaxNameBytes));
        }
    }
    return {};
}

}  // namespace tarn::host

#include "host/file_scope.h"

#include <algorithm>
#include <optional>
#include <string>
#include <system_error>
#include <utility>

#include "base/format.h"

namespace tarn::host {
namespace {

namespace fs = std::filesystem;

// The canonical form of an absolute path that need not exist: the longest prefix that exists is
// resolved by the OS (symbolic links, "." and ".."), the rest is appended without "." and empty
// components. Empty when the rest holds "..", when it starts with a dangling symbolic link, or
// when the prefix cannot be resolved for another reason than a missing entry.
std::optional<fs::path> canonical_form(const fs::path& path) {
    if (!path.is_absolute()) return std::nullopt;
    const std::vector<fs::path> parts(path.begin(), path.end());
    for (size_t keep = parts.size(); keep > 0; --keep) {
        fs::path prefix;
        for (size_t i = 0; i < keep; ++i) prefix /= parts[i];
        std::error_code ec;
        fs::path resolved = fs::canonical(prefix, ec);
        if (ec) {
            if (ec != std::errc::no_such_file_or_directory) return std::nullopt;
            continue;
        }
        if (keep < parts.size()) {
            // The first missing component may still be an entry: a link to nowhere, which a
            // later write or mkdir would follow.
            const fs::file_status first = fs::symlink_status(resolved / parts[keep], ec);
            if (!ec && fs::exists(first)) return std::nullopt;
        }
        for (size_t i = keep; i < parts.size(); ++i) {
            if (parts[i] == "..") return std::nullopt;
            if (parts[i].empty() || parts[i] == ".") continue;
            resolved /= parts[i];
        }
        return resolved;
    }
    return std::nullopt;  // not reached: "/" always resolves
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

}  // namespace tarn::host

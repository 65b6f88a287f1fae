/*
 * Builds paths from the base directory names and texts that pages send. resolve_page_path checks a
 * text and places it below the folder base_directory finds; the resolve_directory command is a
 * thin wrapper around it. The join command needs no folder and works on its parts alone.
 */
#include "host/services/path_service.h"

#include <utility>

#include "base/format.h"
#include "host/services/service_args.h"

namespace tarn::host::services {

namespace fs = std::filesystem;

Result<fs::path> base_directory(const KnownFolders& folders, std::string_view name) {
    fs::path folder;
    if (name == "AppLocalData") {
        folder = folders.app_local_data;
    } else if (name == "Download") {
        folder = folders.downloads;
    } else if (name == "Picture") {
        folder = folders.pictures;
    } else if (name == "Desktop") {
        folder = folders.desktop;
    } else if (name == "Temp") {
        // A captures folder /tmp/u/captures gives /tmp/u. If it is not known, its parent is empty
        // too and is caught below.
        folder = folders.temp_captures.parent_path();
    } else if (name == "Home") {
        folder = folders.home;
    } else {
        return fail(fmt::format("unknown base directory: {}", name));
    }
    // An empty folder must not pass, as a path joined to it would be relative to the working
    // directory.
    if (folder.empty()) return fail(fmt::format("the {} folder is not known", name));
    return folder;
}

Result<fs::path> resolve_page_path(const KnownFolders& folders, std::string_view path,
                                   const std::optional<std::string>& base_dir) {
    if (auto clean = check_no_nul(path); !clean) return std::move(clean).take_error();
    if (auto fits = check_path_limits(path); !fits) return std::move(fits).take_error();
    if (!base_dir) return fs::path(path);
    auto folder = base_directory(folders, *base_dir);
    if (!folder) return std::move(folder).take_error();
    const fs::path relative(path);
    // Joining an absolute path would drop the folder: /home/u with /etc gives /etc.
    if (relative.is_absolute()) {
        return fail(
            fmt::format("path {} must be relative to the base directory {}", path, *base_dir));
    }
    // Whole components are compared, so "a/../b" is refused while "a..b" is an ordinary name.
    for (const fs::path& part : relative) {
        if (part == "..") return fail(fmt::format("path {} must not contain \"..\"", path));
    }
    // Joining an empty path would leave a slash at the end, /home/u/ for /home/u.
    if (relative.empty()) return std::move(folder).value();
    return *folder / relative;
}

PathService::PathService(KnownFolders folders) : folders_(std::move(folders)) {}

Result<base::Json> PathService::resolve_directory(const base::Json& args) const {
    const ServiceArgs reader("resolve_directory", args);
    auto directory = reader.text("directory");
    if (!directory) return std::move(directory).take_error();
    auto path = reader.optional_text("path");
    if (!path) return std::move(path).take_error();
    // An absent `path` becomes an empty text, which answers the folder itself.
    auto resolved = resolve_page_path(folders_, path->value_or(""), *directory);
    if (!resolved) return std::move(resolved).take_error();
    return base::Json(resolved->string());
}

Result<base::Json> PathService::join(const base::Json& args) const {
    auto paths = ServiceArgs("join", args).texts("paths");
    if (!paths) return std::move(paths).take_error();
    std::string joined;
    for (const std::string& part : *paths) {
        if (auto clean = check_no_nul(part); !clean) return std::move(clean).take_error();
        // Empty parts add no slash: "a", "", "b" give "a/b", and an empty first part does not make
        // the result absolute.
        if (part.empty()) continue;
        if (!joined.empty()) joined += '/';
        joined += part;
    }
    // The limits are tested on the joined text, since parts that fit singly can be too long
    // together.
    if (auto fits = check_path_limits(joined); !fits) return std::move(fits).take_error();
    // Here ".." is allowed and worked out in the text: "a" and "../b" give "b".
    const std::string normal = fs::path(joined).lexically_normal().string();
    return base::Json(normal.empty() ? std::string(".") : normal);
}

}  // namespace tarn::host::services

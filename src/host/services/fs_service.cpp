/*
 * Carries out whole-file commands from JSON arguments. Apart from rename, a command first gets a
 * Target, which pairs the path as the page named it with the canonical path the scope admitted:
 * the work is done on the second and errors name the first. Rename resolves its two paths through
 * entry_target instead, so that a link is moved and not followed. The writes meet in write_to,
 * which replaces the file atomically. Only the texts in pieces_ change from one call to the next.
 */
#include "host/services/fs_service.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <optional>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "base/atomic_file.h"
#include "base/format.h"
#include "host/services/path_service.h"

namespace tarn::host::services {
namespace {

namespace fs = std::filesystem;
using base::Json;

// Callers pass the requested path, so the page reads back the name it used and not the canonical
// one.
Error failure(std::string_view what, const fs::path& path, std::string_view cause) {
    return fail(fmt::format("failed to {} path: {} with error: {}", what, path.string(), cause));
}

Error failure(std::string_view what, const fs::path& path, std::error_code ec) {
    return failure(what, path, ec.message());
}

// base::read_file and write_file_atomically frame their errors as "{verb} {path}: {cause}".
std::string cause_of(const std::string& error, std::string_view verb, const fs::path& path) {
    // Taking the frame off keeps the path from showing twice once failure() adds its own. With the
    // verb "Failed to read" and the path /a/b, "Failed to read /a/b: denied" becomes "denied"; a
    // text without that prefix comes back whole.
    const std::string prefix = fmt::format("{} {}: ", verb, path.string());
    return error.starts_with(prefix) ? error.substr(prefix.size()) : error;
}

// Whether the canonical `path` is `folder` or lies inside it, the folder taken as canonical too.
bool lies_within(const fs::path& path, const fs::path& folder) {
    // An empty folder has no components to compare, so without this it could count as holding
    // every path.
    if (folder.empty()) return false;
    std::error_code ec;
    const fs::path root = fs::weakly_canonical(folder, ec);
    if (ec) return false;
    // Whole components are compared, not characters: /data/app holds /data/app/x but not
    // /data/apple. The path lies within when the folder's components run out first or both end
    // together.
    auto [root_end, path_at] = std::mismatch(root.begin(), root.end(), path.begin(), path.end());
    return root_end == root.end();
}

}  // namespace

FsService::FsService(KnownFolders folders, const FileScope& scope)
    : folders_(std::move(folders)), scope_(scope) {}

// The scope check sees the path with its base directory already applied, so naming a base
// directory admits nothing by itself. With "a.png" and "Download", `requested` is a.png in the
// downloads folder and `canonical` is what the scope made of it. The options in the result still
// point into the caller's JSON, so a Target must not outlive `args`.
Result<FsService::Target> FsService::target(const ServiceArgs& args) const {
    auto path = args.text("path");
    if (!path) return std::move(path).take_error();
    auto options = args.options();
    if (!options) return std::move(options).take_error();
    auto base_dir = options->optional_text("baseDir");
    if (!base_dir) return std::move(base_dir).take_error();
    auto requested = resolve_page_path(folders_, *path, *base_dir);
    if (!requested) return std::move(requested).take_error();
    auto canonical = scope_.check(*requested);
    if (!canonical) return std::move(canonical).take_error();
    return Target{std::move(requested).value(), std::move(canonical).value(),
                  std::move(options).value()};
}

Result<Json> FsService::exists(const Json& args) const {
    auto t = target(ServiceArgs("exists", args));
    if (!t) return std::move(t).take_error();
    std::error_code ec;
    // A missing entry answers false and leaves ec clear; ec is set when the question cannot be
    // answered, for instance below a folder that may not be searched.
    const bool found = fs::exists(t->canonical, ec);
    if (ec) return failure("check existence of", t->requested, ec);
    return Json(found);
}

Result<Json> FsService::mkdir(const Json& args) const {
    auto t = target(ServiceArgs("mkdir", args));
    if (!t) return std::move(t).take_error();
    auto recursive = t->options.optional_flag("recursive");
    if (!recursive) return std::move(recursive).take_error();
    std::error_code ec;
    if (*recursive) {
        fs::create_directories(t->canonical, ec);
    } else if (!fs::create_directory(t->canonical, ec) && !ec) {
        // create_directory answers false without an error when the folder is already there.
        // Without `recursive` that has to fail, so the error is made here; create_directories
        // above accepts it.
        ec = std::make_error_code(std::errc::file_exists);
    }
    if (ec) return failure("create directory at", t->requested, ec);
    return Json();
}

Result<Json> FsService::read_dir(const Json& args) const {
    auto t = target(ServiceArgs("read_dir", args));
    if (!t) return std::move(t).take_error();
    std::error_code ec;
    fs::directory_iterator it(t->canonical, ec);
    std::vector<std::pair<std::string, fs::file_status>> entries;
    // A failed open leaves ec set and skips the loop, and a failed step ends it. Both are reported
    // below, so a partial list is never answered.
    for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
        std::error_code status_ec;
        // The separate error code keeps one unreadable entry from ending the listing: it stays in
        // the list with all three flags false.
        const fs::file_status status = it->symlink_status(status_ec);
        entries.emplace_back(it->path().filename().string(), status);
    }
    if (ec) return failure("read directory at", t->requested, ec);
    // The iterator promises no order. Names compare by their bytes, so "B.png" comes before
    // "a.png".
    std::sort(entries.begin(), entries.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    Json out = Json::array();
    for (const auto& [name, status] : entries) {
        out.push_back({{"name", name},
                       {"isDirectory", fs::is_directory(status)},
                       {"isFile", fs::is_regular_file(status)},
                       {"isSymlink", fs::is_symlink(status)}});
    }
    return out;
}

Result<Json> FsService::read_file(const Json& args) const {
    auto bytes = read_bytes(args);
    if (!bytes) return std::move(bytes).take_error();
    return bytes_json(*bytes);
}

Result<std::string> FsService::read_bytes(const Json& args) const {
    // Argument errors name read_file here too, whether the page asked for JSON or for the plain
    // bytes.
    auto t = target(ServiceArgs("read_file", args));
    if (!t) return std::move(t).take_error();
    auto bytes = base::read_file(t->canonical, kMaxReadBytes);
    if (!bytes) {
        return failure("read file at", t->requested,
                       cause_of(bytes.error(), "Failed to read", t->canonical));
    }
    return bytes;
}

Result<Json> FsService::stat(const Json& args) const {
    auto t = target(ServiceArgs("stat", args));
    if (!t) return std::move(t).take_error();
    struct stat st {};
    // The leading `::` is needed, as the member function of the same name would be found first.
    if (::stat(t->canonical.c_str(), &st) != 0) {
        return failure("get metadata of", t->requested,
                       std::error_code(errno, std::generic_category()));
    }
    // The seconds are widened before they are multiplied, and what is finer than a millisecond is
    // dropped: 1700000000 s and 123456789 ns give 1700000000123.
    const int64_t mtime_ms = int64_t{st.st_mtim.tv_sec} * 1000 + st.st_mtim.tv_nsec / 1'000'000;
    return Json{{"size", static_cast<uint64_t>(st.st_size)},
                {"isFile", S_ISREG(st.st_mode)},
                {"isDirectory", S_ISDIR(st.st_mode)},
                {"isSymlink", S_ISLNK(st.st_mode)},
                {"mtime", mtime_ms}};
}

Result<FsService::Target> FsService::write_target(const ServiceArgs& args) const {
    auto t = target(args);
    if (!t) return std::move(t).take_error();
    // Either option would change what a write does, so asking for one is an error and not a plain
    // replace. An option that is absent or false passes.
    for (const char* unsupported : {"append", "createNew"}) {
        auto set = t->options.optional_flag(unsupported);
        if (!set) return std::move(set).take_error();
        if (*set)
            return failure("write file at", t->requested,
                           fmt::format("the option {} is not supported", unsupported));
    }
    return t;
}

Result<Json> FsService::write_file(const Json& args) const {
    const ServiceArgs reader("write_file", args);
    auto t = write_target(reader);
    if (!t) return std::move(t).take_error();
    // The data is decoded after the target is admitted, so a refused path costs no decoding.
    auto data = reader.bytes("data");
    if (!data) return std::move(data).take_error();
    return write_to(*t,
                    std::string_view(reinterpret_cast<const char*>(data->data()), data->size()));
}

Result<Json> FsService::write_bytes(const Json& args, std::string_view bytes) const {
    auto t = write_target(ServiceArgs("write_file", args));
    if (!t) return std::move(t).take_error();
    return write_to(*t, bytes);
}

Result<Json> FsService::write_file_pieces(const Json& args) const {
    auto t = write_target(ServiceArgs("write_file_pieces", args));
    if (!t) return std::move(t).take_error();
    // A missing list is passed on as null, for pieces_ to refuse. The static object gives `pieces`
    // something lasting to refer to, and binding by reference spares a copy of the page's list.
    static const Json kNone;
    const Json& pieces = args.is_object() && args.contains("pieces") ? args.at("pieces") : kNone;
    // Refused pieces and a failed write answer apart: the page sends its text whole after the
    // one, and the other is the file's own error.
    std::optional<Result<Json>> wrote;
    // Kept texts are filed under the canonical path, so two spellings of one file share them.
    auto written =
        pieces_.write(t->canonical.string(), pieces, [&](std::span<const std::string_view> parts) {
            // `wrote` holds the complete answer for the page, while the Status tells pieces_
            // whether it may change what it keeps.
            wrote = write_to(*t, parts);
            if (!*wrote) return Status(fail(wrote->error()));
            return Status{};
        });
    // Set once the writer has run; its outcome is then the answer, whether the write worked or
    // not.
    if (wrote) return std::move(*wrote);
    // Refused before anything was written.
    return fail(
        fmt::format("invalid args `pieces` for command `write_file_pieces`: {}", written.error()));
}

base::NewFile FsService::new_file_mode(const fs::path& canonical) const {
    // The library and the capture files are the program's own; everything else a page writes
    // (Download, Save As, the quick editor's Save) is a picture made for the user.
    if (lies_within(canonical, folders_.app_local_data) ||
        lies_within(canonical, folders_.temp_captures)) {
        return base::NewFile::owner_only;
    }
    return base::NewFile::umask_mode;
}

Result<Json> FsService::write_to(const Target& target, std::string_view bytes) const {
    // One text is passed as a list of one part, so single and pieced writes share the same mode
    // choice and error wording.
    return write_to(target, std::span(&bytes, 1));
}

Result<Json> FsService::write_to(const Target& target,
                                 std::span<const std::string_view> parts) const {
    const auto* t = &target;
    auto written = base::write_file_atomically(t->canonical, parts, new_file_mode(t->canonical));
    if (!written) {
        return failure("write file at", t->requested,
                       cause_of(written.error(), "Failed to write", t->canonical));
    }
    return Json();
}

Result<Json> FsService::remove(const Json& args) const {
    auto t = target(ServiceArgs("remove", args));
    if (!t) return std::move(t).take_error();
    auto recursive = t->options.optional_flag("recursive");
    if (!recursive) return std::move(recursive).take_error();
    // remove_all would take a scope root along with the rest, so this is tested before the first
    // deletion.
    if (*recursive && scope_.holds_root(t->canonical)) {
        return failure("remove", t->requested,
                       "a folder of the file-access scope cannot be removed with everything in it");
    }
    std::error_code ec;
    // remove_all answers a count, which on failure is the largest value of its type. `removed` is
    // then true although the call failed, so ec must be looked at in either case.
    const bool removed =
        *recursive ? fs::remove_all(t->canonical, ec) > 0 : fs::remove(t->canonical, ec);
    // Neither call counts a missing entry as an error; for the page it is one.
    if (!removed && !ec) ec = std::make_error_code(std::errc::no_such_file_or_directory);
    if (ec) return failure("remove", t->requested, ec);
    return Json();
}

Result<fs::path> FsService::entry_target(const fs::path& requested) const {
    const fs::path name = requested.filename();
    // Such a name stands for a folder by position and not for an entry in it. Without this test
    // "/pics/.." would have its parent /pics admitted and then step out of it, since the name is
    // appended after the check.
    if (name.empty() || name == "." || name == "..") {
        return fail(fmt::format("forbidden path: {}", requested.string()));
    }
    // Only the folder is made canonical. For /pics/link.png the scope checks /pics, and link.png
    // is put back unresolved, so a link stays a link. On refusal the error is worded anew to show
    // the whole path, not just the folder.
    auto folder = scope_.check(requested.parent_path());
    if (!folder) return fail(fmt::format("forbidden path: {}", requested.string()));
    return *folder / name;
}

Result<Json> FsService::rename(const Json& args) const {
    const ServiceArgs reader("rename", args);
    auto options = reader.options();
    if (!options) return std::move(options).take_error();
    auto base_dir = options->optional_text("baseDir");
    if (!base_dir) return std::move(base_dir).take_error();
    fs::path requested[2];
    fs::path entries[2];
    const char* keys[2] = {"path", "newPath"};
    // Both paths are resolved and admitted before anything moves, so a bad `newPath` leaves the
    // first entry where it was.
    for (int i = 0; i < 2; ++i) {
        auto path = reader.text(keys[i]);
        if (!path) return std::move(path).take_error();
        auto resolved = resolve_page_path(folders_, *path, *base_dir);
        if (!resolved) return std::move(resolved).take_error();
        requested[i] = std::move(resolved).value();
        auto entry = entry_target(requested[i]);
        if (!entry) return std::move(entry).take_error();
        entries[i] = std::move(entry).value();
    }
    // A scope folder moved away, or an entry put in the place of one, would change the scope.
    for (int i = 0; i < 2; ++i) {
        if (scope_.holds_root(entries[i])) {
            return failure("rename", requested[i],
                           "a folder of the file-access scope cannot be moved");
        }
    }
    // Never over an existing entry: what is moved aside must not cost another file.
    if (::renameat2(AT_FDCWD, entries[0].c_str(), AT_FDCWD, entries[1].c_str(), RENAME_NOREPLACE) !=
        0) {
        // A taken new name arrives here as EEXIST: the kernel tests and moves in one step, which
        // leaves no gap for another program to create the file in between. A move to another file
        // system fails as well, since nothing is copied. The error shows the old path in each
        // case.
        return failure("rename", requested[0], std::error_code(errno, std::generic_category()));
    }
    return Json();
}

}  // namespace tarn::host::services

#pragma once

#include <cstddef>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>

#include "base/atomic_file.h"
#include "base/json.h"
#include "base/result.h"
#include "host/file_scope.h"
#include "host/services/file_pieces.h"
#include "host/services/service_args.h"

namespace tarn::host::services {

// The file-access service's whole-file commands. Each takes {path, options?: {baseDir, ...}}:
// an absolute path, or a relative one below a base directory (see resolve_page_path). Every path
// passes FileScope::check, and the command then works on the canonical path the check returned.
class FsService {
  public:
    // Files larger than this are refused before anything is allocated.
    static constexpr size_t kMaxReadBytes = size_t{512} << 20;

    FsService(KnownFolders folders, const FileScope& scope);

    // -> bool
    Result<base::Json> exists(const base::Json& args) const;
    // options.recursive: make missing parents too, and accept a folder that exists
    Result<base::Json> mkdir(const base::Json& args) const;
    // -> [{name, isDirectory, isFile, isSymlink}] sorted by name; links are not followed
    Result<base::Json> read_dir(const base::Json& args) const;
    // -> {"$tarnBytes": base64}
    Result<base::Json> read_file(const base::Json& args) const;
    // read_file's bytes as they are, for a channel that carries bytes without JSON
    Result<std::string> read_bytes(const base::Json& args) const;
    // -> {size, isFile, isDirectory, isSymlink, mtime (ms since the epoch)}; links are followed
    Result<base::Json> stat(const base::Json& args) const;
    // {path, data: bytes, options?}; replaces the file atomically. A new file in the application
    // data or captures folder is the user's alone (0600); elsewhere it gets what the umask gives.
    Result<base::Json> write_file(const base::Json& args) const;
    // write_file with the bytes given beside the arguments {path, options?} rather than in them
    Result<base::Json> write_bytes(const base::Json& args, std::string_view bytes) const;
    // {path, pieces, options?}: write_file of the text FilePieces assembles from `pieces`, the
    // texts kept from this file's previous such write standing in for the pieces sent by key
    Result<base::Json> write_file_pieces(const base::Json& args) const;
    // options.recursive: remove a folder with everything in it, unless it is or holds a root of
    // the scope
    Result<base::Json> remove(const base::Json& args) const;
    // {path, newPath, options?}: moves the entry itself (a link is not followed) to a name that
    // is free; both paths share the base directory
    Result<base::Json> rename(const base::Json& args) const;

  private:
    struct Target {
        std::filesystem::path requested;  // as the page named it, base directory applied
        std::filesystem::path canonical;  // admitted by the scope
        ServiceArgs options;
    };
    Result<Target> target(const ServiceArgs& args) const;
    // A target for write_file: its options are ones the write supports.
    Result<Target> write_target(const ServiceArgs& args) const;
    Result<base::Json> write_to(const Target& target, std::string_view bytes) const;
    Result<base::Json> write_to(const Target& target,
                                std::span<const std::string_view> parts) const;
    base::NewFile new_file_mode(const std::filesystem::path& canonical) const;
    // The entry a path names, not what it links to: its folder passes the scope check.
    Result<std::filesystem::path> entry_target(const std::filesystem::path& requested) const;

    KnownFolders folders_;
    const FileScope& scope_;
    mutable FilePieces pieces_;
};

}  // namespace tarn::host::services

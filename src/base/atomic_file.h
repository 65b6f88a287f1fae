#pragma once

#include <cstddef>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>

#include "base/result.h"

namespace tarn::base {

// The mode of a file that does not exist yet. The program's own files are for the user alone
// (0600). A file made for the user to use, such as a saved picture, gets the mode the user's
// umask gives, as any other program's new file would: a file manager's share, a web folder or a
// second account then reads it exactly where the user allows that.
enum class NewFile { owner_only, umask_mode };

// Replaces `path` with `bytes` so readers see either the old file or the whole new one, also
// across a crash: writes an exclusive temporary next to it, fsyncs, renames over the target and
// fsyncs the folder. A new file gets the mode `new_file` says; an existing one keeps its mode. On
// failure the temporary is removed and the error reads "Failed to write {path}: {cause}".
Status write_file_atomically(const std::filesystem::path& path, std::string_view bytes,
                             NewFile new_file = NewFile::owner_only);
// The same with the file's bytes given as parts, written one after the other.
Status write_file_atomically(const std::filesystem::path& path,
                             std::span<const std::string_view> parts,
                             NewFile new_file = NewFile::owner_only);

// Writes a new file at `path` the same way, but never over an existing one: answers false,
// writing nothing, when the name is taken. `mode` is applied exactly (the umask is not).
Result<bool> create_file_atomically(const std::filesystem::path& path, std::string_view bytes,
                                    unsigned mode);
// The same with the mode `new_file` says.
Result<bool> create_file_atomically(const std::filesystem::path& path, std::string_view bytes,
                                    NewFile new_file);

// Reads a whole file, refusing (before allocating) one larger than `max_bytes`, including one that
// grows past the limit while being read, and refusing at once anything but a regular file (a FIFO,
// a device, a folder), without waiting on it. Errors read "Failed to read {path}: {cause}".
Result<std::string> read_file(const std::filesystem::path& path, size_t max_bytes);

}  // namespace tarn::base

#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "base/result.h"

namespace tarn::capture {

inline constexpr std::string_view kTempCapturesFolderName = "tarn-screenshot-captures";

// The per-user temporary folder: $XDG_RUNTIME_DIR when it is an absolute path, else
// /tmp/tarn-screenshot-{uid} made private to this user, else (another user took that name) the
// same name in the user's cache folder (base::user_runtime_folder).
Result<std::filesystem::path> user_temp_folder();

// Makes `folder` (its parent must exist) with mode 0700 when missing. Refused unless it is a real
// folder, not a symbolic link, owned by this user; group and other permissions are removed.
Status ensure_private_folder(const std::filesystem::path& folder);

// The folder `name` inside user_temp_folder(), made private as above: "tarn-screenshot-captures"
// for captures and overlay bitmaps, "tarn-scroll-debug" for scrolling debug output.
Result<std::filesystem::path> private_temp_folder(std::string_view name);

// Creates `folder`/`name` exclusively (never through an existing file or link) with mode 0600 and
// writes `bytes`. `name` must be one path component. A failed write leaves no file behind, and
// no reader ever sees the file partly written.
Result<std::filesystem::path> write_private_file(const std::filesystem::path& folder,
                                                 std::string_view name,
                                                 std::span<const uint8_t> bytes);

// Takes the next piece of a file's bytes; false once writing has failed.
using ByteSink = std::function<bool(std::span<const uint8_t>)>;

// The hidden name a file `name` is written under until it is whole.
std::string partial_file_name(std::string_view name);

// As write_private_file, with the bytes handed to the sink piece by piece by `produce`; its
// failure, or a failed write, leaves no file behind. The file appears under its name only whole.
Result<std::filesystem::path> write_private_file_streamed(
    const std::filesystem::path& folder, std::string_view name,
    const std::function<Status(const ByteSink&)>& produce);

// Writes PNG bytes as "{prefix}-{uuid v4}.png" in the temporary captures folder and answers the
// full path. Failures: "Failed to create capture temp dir: {}", "Failed to write temp capture: {}".
Result<std::string> write_temp_capture(std::string_view prefix, std::span<const uint8_t> png);

// Whether `name` is one of the capture files write_temp_capture makes ("{prefix}-{uuid}.png"), an
// encode the editor left ("export-{uuid}.{ext}"), or either under its hidden name mid-write.
bool is_temp_capture_name(std::string_view name);

// Removes what an earlier run left in `folder` (the folder is in memory, and every file kept there
// takes from it) that is proven not to be the only copy of a capture: files under their hidden
// name mid-write, the editor's scratch encodes ("export-…", read back and removed by the page
// that asked for them), and captures ("native-selector-…", "scroll-…") whose very bytes are a
// picture of `library_images`. Any other capture stays for the page to take in. A link is
// removed itself, never followed. Answers how many went.
size_t remove_leftover_temp_captures(const std::filesystem::path& folder,
                                     const std::filesystem::path& library_images);

}  // namespace tarn::capture

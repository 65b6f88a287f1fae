#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "base/result.h"

namespace tarn::capture {

// The arguments of "auto_save_image", borrowed for the call.
struct AutoSaveRequest {
    std::optional<std::string_view> source_path;
    std::optional<std::span<const uint8_t>> bytes;
    std::string_view dir;
    std::string_view file_stem;
    std::string_view format;
    uint8_t quality = 0;
};

// Writes the picture of a non-empty `source_path` (else of `bytes`) as "{file_stem}.{ext}" in
// `dir`, replacing a file of that name atomically, and answers the file's path.
// format "jpg"/"jpeg": JPEG (.jpg), alpha dropped, quality clamped to 1..100; "webp": lossless
// WebP; anything else (compared exactly): PNG, adaptive filter, the source's colour type.
// `dir` must be absolute and `file_stem` one path component; `source_path` must lie inside one of
// `source_roots` (the temporary captures folder and the library folder) after it is made
// canonical. `dir` must also be one of `save_folders` (the save folder the settings name, the
// capture folder, a folder the save dialog answered), compared after both are made canonical, so
// a page cannot make folders or write pictures anywhere else. Errors are the texts the page
// reports; nothing is written on failure.
Result<std::string> auto_save_image(const AutoSaveRequest& request,
                                    std::span<const std::filesystem::path> source_roots,
                                    std::span<const std::filesystem::path> save_folders);

}  // namespace tarn::capture

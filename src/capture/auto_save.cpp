/*
 * Saves a picture under a free name in a folder, as PNG, JPEG or WebP. There are two ways in:
 * auto_save_image takes a file path or encoded bytes, decodes them and encodes them anew, while
 * auto_save_capture starts from a capture already in memory and can write its finished PNG
 * directly. Both check the folder and the stem before touching the disk, and both end in
 * write_save_file, which makes the folder and picks the name. Failures travel back as message
 * text, wrapped with the step that failed.
 */
#include "capture/auto_save.h"

#include <algorithm>
#include <ctime>
#include <iterator>
#include <string>
#include <system_error>
#include <vector>

#include "base/atomic_file.h"
#include "base/format.h"
#include "base/image_decode.h"
#include "base/jpeg_codec.h"
#include "base/png_codec.h"
#include "base/utf8.h"
#include "base/webp_codec.h"
#include "capture/capture_payload.h"

namespace tarn::capture {
namespace {

// Bounds the search for a free name: once "shot-1000.png" is taken too, the save fails instead of
// looping on.
constexpr int kMaxNameAttempts = 1000;

namespace fs = std::filesystem;

// Matches the decoder's pixel limit: no usable picture file is larger.
constexpr size_t kMaxSourceFileBytes = size_t{512} << 20;

enum class SaveEncoding { png, jpeg, webp };

struct SaveFormat {
    SaveEncoding encoding;
    std::string_view extension;
};

// The match is exact and case-sensitive: "jpeg" gives the extension "jpg", while "JPG" or an
// unknown word falls back to PNG. The extension views refer to literals, so they stay valid after
// the return.
SaveFormat save_format_for(std::string_view format) {
    if (format == "jpg" || format == "jpeg") return {SaveEncoding::jpeg, "jpg"};
    if (format == "webp") return {SaveEncoding::webp, "webp"};
    return {SaveEncoding::png, "png"};
}

// 0 becomes 1 and 255 becomes 100.
int jpeg_quality(uint8_t quality) {
    return std::clamp<int>(quality, 1, 100);
}

// System calls stop at the first NUL, so a name holding one would refer to a different, shorter
// path than the text that was checked.
bool contains_nul(std::string_view text) {
    return text.find('\0') != std::string_view::npos;
}

// A page-supplied stem names one file in the folder, never a path.
Status check_file_stem(std::string_view stem) {
    const auto invalid = [](std::string_view why) {
        return fail(fmt::format("Invalid file name: {}", why));
    };
    if (stem.empty()) return invalid("it is empty");
    if (contains_nul(stem)) return invalid("it contains a NUL character");
    if (stem.find_first_of("/\\") != std::string_view::npos) {
        return invalid("it must not contain a path separator");
    }
    // Just these two whole names are refused; a stem such as "v1.2" passes.
    if (stem == "." || stem == "..") return invalid("it must not be \".\" or \"..\"");
    if (!base::is_valid_utf8(stem)) return invalid("it is not valid UTF-8");
    return {};
}

Status check_save_dir(std::string_view dir) {
    if (contains_nul(dir)) return fail("Invalid save directory: it contains a NUL character");
    // A relative folder would depend on the working directory of the process.
    if (!fs::path(dir).is_absolute()) {
        return fail(fmt::format("Invalid save directory: {} is not an absolute path", dir));
    }
    return {};
}

// The folder as it will be once made: a link or ".." in it leads where it points.
fs::path canonical_folder(const fs::path& folder) {
    // The weak form resolves the part that exists and tidies the rest, so a folder not made yet
    // can be compared too. An error gives an empty path, which check_save_folder takes as no
    // match.
    std::error_code error;
    fs::path canonical = fs::weakly_canonical(folder, error);
    if (error) return {};
    // "/a/b/" and "/a/b" are one folder.
    return canonical.has_filename() ? canonical : canonical.parent_path();
}

// Asks for the same folder, not one inside it: with "/home/u/Pics" set, "/home/u/Pics/2024" is
// refused. An empty list refuses everything.
Status check_save_folder(std::string_view dir, std::span<const fs::path> save_folders) {
    const fs::path wanted = canonical_folder(dir);
    for (const auto& folder : save_folders) {
        if (folder.empty() || !folder.is_absolute()) continue;
        // Without the empty test, two folders that both failed to resolve would compare as equal.
        if (!wanted.empty() && canonical_folder(folder) == wanted) return {};
    }
    return fail(
        fmt::format("Invalid save directory: {} is not the save folder set in the settings", dir));
}

// Compares element by element, not as text, so "/data/caps2/x.png" is not inside "/data/caps". The
// root itself counts as inside. Both paths must already be canonical, since ".." is not
// interpreted here, and the root must not be empty, because the loop would then accept any path.
bool is_within(const fs::path& path, const fs::path& root) {
    auto p = path.begin();
    for (auto r = root.begin(); r != root.end(); ++r, ++p) {
        // A trailing separator shows up as an empty last element.
        if (r->empty() && std::next(r) == root.end()) return true;
        if (p == path.end() || *p != *r) return false;
    }
    return true;
}

// The page names a file the back end wrote; anything else is refused before it is opened.
Result<fs::path> check_source_path(std::string_view source,
                                   std::span<const fs::path> source_roots) {
    if (contains_nul(source)) return fail("the path contains a NUL character");
    const fs::path path(source);
    if (!path.is_absolute()) return fail(fmt::format("{} is not an absolute path", source));
    std::error_code error;
    // Needs an existing file and resolves links, so a link inside a root is judged by where it
    // points. This resolved path is also what is returned, so the caller opens the path that was
    // compared.
    const fs::path canonical = fs::canonical(path, error);
    if (error) return fail(fmt::format("{}: {}", source, error.message()));
    for (const auto& root : source_roots) {
        if (root.empty() || !root.is_absolute()) continue;
        const fs::path canonical_root = fs::weakly_canonical(root, error);
        // A root that cannot be resolved is passed over, and the remaining ones still get their
        // turn.
        if (!error && is_within(canonical, canonical_root)) return canonical;
    }
    return fail(fmt::format("{} is outside the capture and library folders", source));
}

Result<base::DecodedImage> read_source_file(std::string_view source,
                                            std::span<const fs::path> source_roots) {
    auto path = check_source_path(source, source_roots);
    if (!path) return std::move(path).take_error();
    auto bytes = base::read_file(*path, kMaxSourceFileBytes);
    if (!bytes) return std::move(bytes).take_error();
    // The span borrows from `bytes`, which has to stay alive until decoding is done.
    return base::decode_image({reinterpret_cast<const uint8_t*>(bytes->data()), bytes->size()});
}

// `quality` matters only for JPEG, as WebP is written lossless, and `has_alpha` only for PNG.
Result<std::vector<uint8_t>> encode(base::RgbaView view, bool has_alpha, SaveEncoding encoding,
                                    uint8_t quality) {
    switch (encoding) {
        case SaveEncoding::jpeg: {
            auto jpeg = base::encode_jpeg(view, jpeg_quality(quality));
            if (!jpeg) return fail(fmt::format("Failed to encode JPEG: {}", jpeg.error()));
            return jpeg;
        }
        case SaveEncoding::webp: {
            auto webp = base::encode_webp_lossless(view);
            if (!webp) return fail(fmt::format("Failed to encode image: {}", webp.error()));
            return webp;
        }
        case SaveEncoding::png:
            break;
    }
    // A source without alpha is written as RGB, so an opaque picture does not gain an alpha
    // channel by being saved.
    const base::PngOptions options{base::PngFilter::adaptive,
                                   has_alpha ? base::PngColor::rgba : base::PngColor::rgb};
    auto png = base::encode_png(view, options);
    if (!png) return fail(fmt::format("Failed to encode image: {}", png.error()));
    return png;
}

// Creates the folder and writes the file under the stem's first free name, crash-safe.
Result<std::string> write_save_file(std::string_view dir, std::string_view file_stem,
                                    std::string_view extension, std::span<const uint8_t> bytes) {
    const fs::path folder(dir);
    std::error_code error;
    // A folder that already exists is no error, so it does no harm that auto_save_image has made
    // it before; auto_save_capture relies on this call.
    fs::create_directories(folder, error);
    if (error) return fail(fmt::format("Failed to create save directory: {}", error.message()));
    const std::string_view contents(reinterpret_cast<const char*>(bytes.data()), bytes.size());

    // Two captures within one second get the same stem from the page; the later one takes the
    // next free name instead of replacing the earlier picture.
    fs::path path;
    for (int attempt = 1;; ++attempt) {
        if (attempt > kMaxNameAttempts) {
            return fail(
                fmt::format("Failed to write file: no free name for {} in {}", file_stem, dir));
        }
        // For "shot" the names tried are "shot.png", "shot-2.png", "shot-3.png" and so on.
        const std::string name = attempt == 1
                                     ? fmt::format("{}.{}", file_stem, extension)
                                     : fmt::format("{}-{}.{}", file_stem, attempt, extension);
        path = folder / name;
        auto created = base::create_file_atomically(path, contents, base::NewFile::umask_mode);
        if (!created) return fail(fmt::format("Failed to write file: {}", created.error()));
        // False means the name was taken, so the next one is tried; real errors have returned
        // above. The creation itself decides, as a separate look beforehand could be outdated by
        // another save.
        if (*created) break;
    }
    return path_text(path);
}

Status check_destination(std::string_view dir, std::string_view file_stem) {
    // Tested first so that a blank setting is reported as missing, not as a relative path.
    // Trimming serves this test only; the folder is used as given.
    if (base::trim_unicode_whitespace(dir).empty()) return fail("No save directory configured");
    if (auto checked = check_save_dir(dir); !checked) return checked;
    return check_file_stem(file_stem);
}

}  // namespace

// All checks on folder and stem come before the source is read, so a refused destination costs no
// decoding. A non-empty source path wins over bytes when both are given, and an empty one counts
// as absent. A source path that fails is an error, with no fallback to the bytes.
Result<std::string> auto_save_image(const AutoSaveRequest& request,
                                    std::span<const fs::path> source_roots,
                                    std::span<const fs::path> save_folders) {
    if (base::trim_unicode_whitespace(request.dir).empty()) {
        return fail("No save directory configured");
    }
    if (auto dir = check_save_dir(request.dir); !dir) return std::move(dir).take_error();
    if (auto dir = check_save_folder(request.dir, save_folders); !dir) {
        return std::move(dir).take_error();
    }
    if (auto stem = check_file_stem(request.file_stem); !stem) return std::move(stem).take_error();

    std::optional<Result<base::DecodedImage>> picture;
    if (request.source_path && !request.source_path->empty()) {
        picture = read_source_file(*request.source_path, source_roots);
        if (!*picture) {
            return fail(fmt::format("Failed to read capture file: {}", picture->error()));
        }
    } else if (request.bytes) {
        picture = base::decode_image(*request.bytes);
        if (!*picture) {
            return fail(fmt::format("Failed to decode capture bytes: {}", picture->error()));
        }
    } else {
        return fail("No image source provided");
    }

    const SaveFormat format = save_format_for(request.format);
    // The folder first, as the command has always done, then the encoding.
    std::error_code error;
    fs::create_directories(fs::path(request.dir), error);
    if (error) return fail(fmt::format("Failed to create save directory: {}", error.message()));
    // The first star opens the optional, the second the Result; both are known to hold a value
    // here. The view passed to encode borrows these pixels, so `picture` must live until it
    // returns.
    const base::DecodedImage& decoded = **picture;
    auto bytes =
        encode(base::view_of(decoded.image), decoded.has_alpha, format.encoding, request.quality);
    if (!bytes) return std::move(bytes).take_error();
    return write_save_file(request.dir, request.file_stem, format.extension, *bytes);
}

// `dir` is checked for form only, not against a list of save folders as in auto_save_image. For
// PNG, `quality` has no effect.
Result<std::string> auto_save_capture(const HeldCapture& capture, std::string_view dir,
                                      std::string_view file_stem, std::string_view format,
                                      uint8_t quality) {
    if (auto destination = check_destination(dir, file_stem); !destination) {
        return std::move(destination).take_error();
    }
    const SaveFormat chosen = save_format_for(format);
    if (chosen.encoding == SaveEncoding::png) {
        // The capture already carries its encoded PNG, so those bytes are written unchanged.
        return write_save_file(dir, file_stem, chosen.extension, capture.png);
    }
    // The alpha argument has no effect here, since PNG was dealt with above.
    auto bytes = encode(capture.pixels, true, chosen.encoding, quality);
    if (!bytes) return std::move(bytes).take_error();
    return write_save_file(dir, file_stem, chosen.extension, *bytes);
}

// Gives local time, so the same stem can come up again within one second or when clocks are set
// back; write_save_file then adds a number.
std::string capture_file_stem(int64_t seconds_since_epoch) {
    const time_t at = static_cast<time_t>(seconds_since_epoch);
    std::tm local{};
    localtime_r(&at, &local);
    // tm_year counts from 1900 and tm_mon from 0, so 124 and 0 print as 2024-01.
    return fmt::format("tarnscreenshot_{:04}-{:02}-{:02}_{:02}-{:02}-{:02}", local.tm_year + 1900,
                       local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
}

}  // namespace tarn::capture

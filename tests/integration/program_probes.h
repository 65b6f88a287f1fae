#pragma once

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "base/json.h"
#include "program_fixture.h"

namespace tarn::testing {

// What the real program left behind, read from outside as a user's tools would.

inline std::string run_command(const std::string& command) {
    std::string out;
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    if (!pipe) return out;
    char buffer[65536];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe.get())) > 0) out.append(buffer, n);
    return out;
}

inline size_t library_entries(const Program& program) {
    std::ifstream file(program.library_manifest());
    if (!file) return 0;
    std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    auto manifest = base::parse_json(text);
    if (!manifest) return 0;
    const base::Json& value = *manifest;
    const base::Json* list = &value;
    if (value.is_object()) {
        for (const char* key : {"screenshots", "entries", "items"}) {
            if (value.contains(key)) list = &value[key];
        }
    }
    return list->is_array() ? list->size() : 0;
}

using ExpectedPixel = std::function<std::array<uint8_t, 3>(unsigned x, unsigned y)>;

// The picture in the file, read back as an image viewer would; the answer names the first pixel
// that differs from `expected`, or what could not be read, or is empty.
inline std::string picture_file_mismatch(const fs::path& path, const ExpectedPixel& expected,
                                         unsigned width, unsigned height) {
    GError* error = nullptr;
    GdkPixbuf* picture = gdk_pixbuf_new_from_file(path.c_str(), &error);
    if (!picture) {
        std::string why = error ? error->message : "unknown error";
        if (error) g_error_free(error);
        return path.string() + " does not read: " + why;
    }
    std::string mismatch;
    const int channels = gdk_pixbuf_get_n_channels(picture);
    if (gdk_pixbuf_get_width(picture) != static_cast<int>(width) ||
        gdk_pixbuf_get_height(picture) != static_cast<int>(height) ||
        gdk_pixbuf_get_bits_per_sample(picture) != 8 || channels < 3) {
        mismatch = "unexpected picture format";
    }
    const guchar* pixels = gdk_pixbuf_read_pixels(picture);
    const int stride = gdk_pixbuf_get_rowstride(picture);
    for (unsigned y = 0; mismatch.empty() && y < height; ++y) {
        for (unsigned x = 0; mismatch.empty() && x < width; ++x) {
            const guchar* p = pixels + static_cast<size_t>(y) * stride + x * channels;
            const auto want = expected(x, y);
            const bool opaque = channels < 4 || p[3] == 255;
            if (p[0] != want[0] || p[1] != want[1] || p[2] != want[2] || !opaque) {
                mismatch = "pixel (" + std::to_string(x) + ", " + std::to_string(y) + ") differs";
            }
        }
    }
    g_object_unref(picture);
    return mismatch;
}

// The picture of the library's first entry, checked as `picture_file_mismatch` checks a file.
inline std::string first_entry_mismatch(const Program& program, const ExpectedPixel& expected,
                                        unsigned width, unsigned height) {
    std::ifstream file(program.library_manifest());
    const std::string text((std::istreambuf_iterator<char>(file)),
                           std::istreambuf_iterator<char>());
    auto manifest = base::parse_json(text);
    if (!manifest || !(*manifest)["screenshots"].is_array() || (*manifest)["screenshots"].empty())
        return "no entry in the manifest: " + text;
    const base::Json& entry = (*manifest)["screenshots"][0];
    if (!entry["imageRelativePath"].is_string()) return "no picture path in " + entry.dump();
    // Relative to the application's data folder.
    const auto path = program.library_manifest().parent_path().parent_path() /
                      entry["imageRelativePath"].get<std::string>();
    return picture_file_mismatch(path, expected, width, height);
}

// Captures kept in the library's intake whose entries the manifest does not hold.
inline size_t kept_in_intake(const Program& program) {
    std::ifstream file(program.library_manifest());
    std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    auto manifest = base::parse_json(text);
    std::set<std::string> listed;
    if (manifest && manifest->is_object() && (*manifest)["screenshots"].is_array()) {
        for (const auto& entry : (*manifest)["screenshots"]) listed.insert(entry.value("id", ""));
    }
    size_t kept = 0;
    std::error_code error;
    for (const auto& item :
         fs::directory_iterator(program.library_manifest().parent_path() / "intake", error)) {
        const auto name = item.path().filename();
        if (name.extension() == ".json" && !listed.contains(name.stem().string())) ++kept;
    }
    return kept;
}

// Entries that lost the name their capture had: the ones the library only found as pictures.
inline size_t unnamed_entries(const Program& program) {
    std::ifstream file(program.library_manifest());
    std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    auto manifest = base::parse_json(text);
    size_t unnamed = 0;
    if (manifest && manifest->is_object() && (*manifest)["screenshots"].is_array()) {
        for (const auto& entry : (*manifest)["screenshots"]) {
            unnamed += entry.value("name", "").starts_with("Recovered ");
        }
    }
    return unnamed;
}

// Puts "other" on the clipboard and answers its owner then, so that a later change of owner
// is the program's own doing. xclip returns before its background child takes the clipboard:
// until "other" reads back, the owner may still be the program's. 0 when it never came.
inline Window put_other_on_clipboard(Display* display) {
    run_command("printf other | xclip -selection clipboard -i >/dev/null 2>&1");
    const bool taken = wait_until(
        [] {
            return run_command("timeout 5 xclip -selection clipboard -o 2>/dev/null") == "other";
        },
        30000);
    return taken ? XGetSelectionOwner(display, XInternAtom(display, "CLIPBOARD", False)) : 0;
}

inline bool clipboard_holds_png() {
    const std::string png =
        run_command("timeout 5 xclip -selection clipboard -t image/png -o 2>/dev/null");
    return png.size() > 8 && png.compare(1, 3, "PNG") == 0;
}

// The clipboard's PNG, taken as another program would, checked as `picture_file_mismatch`
// checks a file.
inline std::string clipboard_picture_mismatch(const ExpectedPixel& expected, unsigned width,
                                              unsigned height) {
    char pattern[] = "/tmp/tarn-clipboard-XXXXXX";
    const int fd = mkstemp(pattern);
    if (fd < 0) return "no temporary file";
    close(fd);
    run_command(std::string("timeout 5 xclip -selection clipboard -t image/png -o > ") + pattern +
                " 2>/dev/null");
    auto mismatch = picture_file_mismatch(pattern, expected, width, height);
    fs::remove(pattern);
    return mismatch;
}

}  // namespace tarn::testing

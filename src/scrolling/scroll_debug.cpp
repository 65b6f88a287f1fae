/*
 * Writes the log of a scrolling capture to stderr and, when the debug variable is set, adds
 * records and PNG frames to a folder. The debug methods check the switch first, so the folder
 * callback is not called while debugging is off. Their failures become warning lines through line
 * and are not passed on, so a full disk costs the debug output but not the capture.
 */
#include "scrolling/scroll_debug.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "base/format.h"
#include "base/png_codec.h"

namespace tarn::scrolling {
namespace {

constexpr const char* kDebugLogName = "scroll-debug.log";

// Writes all of `bytes`; the errno text of the first failure otherwise.
Status write_all(int fd, std::string_view bytes) {
    // write may accept fewer bytes than asked; the part taken is dropped from the view and the
    // rest is sent again.
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            // A signal arrived before any byte was written, which is no failure.
            if (errno == EINTR) continue;
            return fail(std::strerror(errno));
        }
        bytes.remove_prefix(static_cast<size_t>(written));
    }
    return {};
}

// Opens `path` without following a link in its last component, so nothing planted under that
// name redirects the write.
Result<int> open_for_writing(const std::filesystem::path& path, int flags) {
    // The mode applies only when the file is created and limits it to its owner. The caller owns
    // the descriptor and has to close it.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC | flags, 0600);
    if (fd < 0) return fail(std::strerror(errno));
    return fd;
}

}  // namespace

bool scroll_debug_enabled() {
    // Being set is enough, even to an empty value. The variable is read on each call, so nothing
    // is cached.
    return std::getenv(kScrollDebugVariable) != nullptr;
}

StderrScrollLog::StderrScrollLog(std::function<Result<std::filesystem::path>()> debug_folder)
    : debug_folder_(std::move(debug_folder)) {}

void StderrScrollLog::line(const std::string& text) {
    // One write per line, so lines of other threads do not cut into it.
    const std::string with_break = text + "\n";
    std::fwrite(with_break.data(), 1, with_break.size(), stderr);
    std::fflush(stderr);
}

bool StderrScrollLog::debug_enabled() const {
    return scroll_debug_enabled();
}

void StderrScrollLog::debug_line(const std::string& text) {
    if (scroll_debug_enabled()) line(text);
}

void StderrScrollLog::debug_record(const std::string& text) {
    if (!scroll_debug_enabled()) return;
    auto folder = debug_folder_();
    if (!folder) {
        line(fmt::format("Warning: couldn't create scroll debug dir: {}", folder.error()));
        return;
    }
    // Appending keeps the records of earlier captures and puts each write at the file's current
    // end.
    auto fd = open_for_writing(*folder / kDebugLogName, O_APPEND);
    if (!fd) {
        line(fmt::format("Warning: couldn't open scroll debug log: {}", fd.error()));
        return;
    }
    if (auto written = write_all(*fd, text + "\n"); !written) {
        line(fmt::format("Warning: couldn't append scroll debug log: {}", written.error()));
    }
    ::close(*fd);
}

void StderrScrollLog::debug_image(const std::string& name, const Frame& image) {
    if (!scroll_debug_enabled()) return;
    auto folder = debug_folder_();
    if (!folder) {
        line(fmt::format("Warning: couldn't create scroll debug dir: {}", folder.error()));
        return;
    }
    const std::filesystem::path path = *folder / (name + ".png");
    // Encoded first, so a picture that cannot be encoded leaves any older file in place.
    auto png = base::encode_png(base::view_of(image));
    if (!png) {
        line(fmt::format("Warning: couldn't save scroll debug frame {}: {}", name, png.error()));
        return;
    }
    // Truncating matters when the older picture was longer: its tail would otherwise remain behind
    // the new one.
    auto fd = open_for_writing(path, O_TRUNC);
    if (!fd) {
        line(fmt::format("Warning: couldn't save scroll debug frame {}: {}", name, fd.error()));
        return;
    }
    const std::string_view bytes(reinterpret_cast<const char*>(png->data()), png->size());
    auto written = write_all(*fd, bytes);
    // close can report a write error that surfaced late, so its result counts as well. It runs
    // after a failed write too, which frees the descriptor, and the earlier error is the one kept.
    const bool closed = ::close(*fd) == 0;
    if (written && !closed) written = fail(std::strerror(errno));
    if (!written) {
        line(
            fmt::format("Warning: couldn't save scroll debug frame {}: {}", name, written.error()));
        return;
    }
    line(fmt::format("Saved scroll debug frame to {}", path.string()));
}

}  // namespace tarn::scrolling

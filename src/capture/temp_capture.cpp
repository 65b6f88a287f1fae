/*
 * Keeps captures as files in a folder of the user's own and later clears out what was left there.
 * Writing goes through a hidden partial file that gets its real name only when complete, and never
 * replaces an existing file. Clean-up recognises files purely by name, so the names built for
 * writing and the patterns tested at clean-up must change together. Whole captures other than
 * exports are deleted only when the picture library holds the same bytes.
 */
#include "capture/temp_capture.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <optional>
#include <system_error>
#include <utility>

#include "base/format.h"
#include "base/runtime_folder.h"
#include "base/utf8.h"
#include "base/uuid.h"

namespace tarn::capture {
namespace {

namespace fs = std::filesystem;

std::string describe(int err) {
    return std::generic_category().message(err);
}

// Owns one file descriptor. Copying is ruled out because two owners would close the same number
// twice; a negative number stands for a failed open and is not closed.
class Descriptor {
  public:
    explicit Descriptor(int fd) : fd_(fd) {}
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    ~Descriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    int get() const { return fd_; }
    // Closes early to report the result, which the destructor cannot do. The member becomes -1
    // first, so the destructor does not close a number that may since have been reused.
    int close() { return ::close(std::exchange(fd_, -1)); }

  private:
    int fd_;
};

// A write may take fewer bytes than offered: if 60 of 100 are taken, the next round offers the
// other 40. An interrupted call is repeated; after any other error errno is left for the caller.
bool write_all(int fd, std::span<const uint8_t> bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        bytes = bytes.subspan(static_cast<size_t>(n));
    }
    return true;
}

bool is_one_component(std::string_view name) {
    // The explicit length 3 keeps the null byte in the searched set, where a plain literal would
    // end at it. Such a name would otherwise be cut short when passed on as a C string.
    return !name.empty() && name != "." && name != ".." &&
           name.find_first_of(std::string_view("/\\\0", 3)) == std::string_view::npos;
}

}  // namespace

Result<fs::path> user_temp_folder() {
    return base::user_runtime_folder();
}

Status ensure_private_folder(const fs::path& folder) {
    return base::make_private_folder(folder, ::geteuid());
}

Result<fs::path> private_temp_folder(std::string_view name) {
    if (!is_one_component(name)) return fail("invalid folder name");
    auto base = user_temp_folder();
    if (!base) return base;
    // The page is told this path as text; a path it cannot spell would name no file.
    if (!base::is_valid_utf8(base->native())) {
        return fail("the temporary folder's path is not valid UTF-8");
    }
    fs::path folder = *base / name;
    if (auto made = ensure_private_folder(folder); !made) return std::move(made).take_error();
    return folder;
}

// "a.png" becomes ".a.png.part". is_temp_capture_name undoes exactly this form.
std::string partial_file_name(std::string_view name) {
    return "." + std::string(name) + ".part";
}

Result<fs::path> write_private_file_streamed(
    const fs::path& folder, std::string_view name,
    const std::function<Status(const ByteSink&)>& produce) {
    if (!is_one_component(name)) return fail("file name must be one path component");
    // The later steps name files relative to this descriptor, so they stay in the same folder even
    // if its path is renamed or replaced meanwhile. A link as the last component is refused.
    Descriptor dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (dir.get() < 0) return fail(fmt::format("{}: {}", folder.string(), describe(errno)));
    const std::string file_name(name);
    const fs::path path = folder / file_name;
    struct stat existing {};
    // Spares the work of producing bytes for a name already taken. Links are not followed, so a
    // dangling one counts as taken too; the rename below covers names that appear later.
    if (::fstatat(dir.get(), file_name.c_str(), &existing, AT_SYMLINK_NOFOLLOW) == 0) {
        return fail(fmt::format("{}: {}", path.string(), describe(EEXIST)));
    }
    // Written under a hidden name and renamed once whole, so a reader never finds a part.
    const std::string part_name = partial_file_name(file_name);
    ::unlinkat(dir.get(), part_name.c_str(), 0);  // left by a run that ended mid-write
    // O_EXCL makes this fail if the partial name exists again, so the bytes always go into a newly
    // created file.
    Descriptor file(::openat(dir.get(), part_name.c_str(),
                             O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (file.get() < 0) return fail(fmt::format("{}: {}", path.string(), describe(errno)));
    int write_error = 0;
    // The first error sticks and later pieces are refused. A producer that ignores the answer can
    // neither leave a gap in the file nor make a failed write pass for success.
    const ByteSink sink = [&](std::span<const uint8_t> bytes) {
        if (write_error != 0) return false;
        if (write_all(file.get(), bytes)) return true;
        write_error = errno;
        return false;
    };
    // The umask can take bits away from the mode given at creation; this sets it exactly. On
    // failure `produce` is not called at all.
    if (::fchmod(file.get(), 0600) != 0) write_error = errno;
    Status produced = write_error == 0 ? produce(sink) : Status{};
    // Closed before the rename because some file systems report a failed write only at close.
    if (produced && write_error == 0 && file.close() != 0) write_error = errno;
    // Never over a file that appeared meanwhile.
    if (produced && write_error == 0 &&
        ::renameat2(dir.get(), part_name.c_str(), dir.get(), file_name.c_str(), RENAME_NOREPLACE) !=
            0) {
        write_error = errno;
    }
    // Whatever went wrong, the partial file goes. The producer's own error is reported ahead of a
    // write error.
    if (!produced || write_error != 0) {
        ::unlinkat(dir.get(), part_name.c_str(), 0);
        if (!produced) return std::move(produced).take_error();
        return fail(fmt::format("{}: {}", path.string(), describe(write_error)));
    }
    return path;
}

Result<fs::path> write_private_file(const fs::path& folder, std::string_view name,
                                    std::span<const uint8_t> bytes) {
    // The sink's answer may be dropped, as the streamed writer remembers the error and returns it.
    return write_private_file_streamed(folder, name, [bytes](const ByteSink& sink) -> Status {
        (void)sink(bytes);
        return {};
    });
}

Result<std::string> write_temp_capture(std::string_view prefix, std::span<const uint8_t> png) {
    auto folder = private_temp_folder(kTempCapturesFolderName);
    if (!folder) return fail(fmt::format("Failed to create capture temp dir: {}", folder.error()));
    if (!is_one_component(prefix)) {
        return fail("Failed to write temp capture: the name prefix must be one path component");
    }
    // The prefix "scroll" gives "scroll-", a UUID and ".png", which is_whole_capture_name accepts.
    // A file whose prefix is not in that table is left alone by clean-up.
    auto path = write_private_file(*folder, fmt::format("{}-{}.png", prefix, base::uuid_v4()), png);
    if (!path) return fail(fmt::format("Failed to write temp capture: {}", path.error()));
    return path->string();
}

namespace {

// Tests the shape alone: groups of 8, 4, 4, 4 and 12 lower-case hex digits with hyphens between.
// Upper-case digits are refused.
bool is_uuid(std::string_view text) {
    if (text.size() != 36) return false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
        if (dash ? c != '-' : !((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    }
    return true;
}

bool is_whole_capture_name(std::string_view name) {
    struct Kind {
        std::string_view prefix;
        std::initializer_list<std::string_view> extensions;
    };
    static const Kind kinds[] = {{"native-selector-", {".png"}},
                                 {"scroll-", {".png"}},
                                 {"export-", {".png", ".jpg", ".webp"}}};
    for (const auto& kind : kinds) {
        if (!name.starts_with(kind.prefix)) continue;
        const std::string_view rest = name.substr(kind.prefix.size());
        for (const auto extension : kind.extensions) {
            // The exact length rules out additions: a "scroll-" picture has 7 + 36 + 4 = 47
            // characters, so a copy with " (1)" in its name does not match.
            if (rest.size() == 36 + extension.size() && rest.ends_with(extension) &&
                is_uuid(rest.substr(0, 36))) {
                return true;
            }
        }
    }
    return false;
}

}  // namespace

bool is_temp_capture_name(std::string_view name) {
    if (is_whole_capture_name(name)) return true;
    // "." + name + ".part"
    if (name.size() > 6 && name.starts_with('.') && name.ends_with(".part")) {
        // The 6 characters are the leading dot and ".part"; what lies between must itself be a
        // whole capture name.
        return is_whole_capture_name(name.substr(1, name.size() - 6));
    }
    return false;
}

namespace {

// Says true only after both files were read to the end, as the answer leads to a deletion. A file
// that cannot be opened counts as different.
bool same_bytes(const fs::path& a, const fs::path& b) {
    std::ifstream first(a, std::ios::binary);
    std::ifstream second(b, std::ios::binary);
    if (!first || !second) return false;
    std::array<char, 65536> left{};
    std::array<char, 65536> right{};
    while (true) {
        first.read(left.data(), left.size());
        second.read(right.data(), right.size());
        const std::streamsize got = first.gcount();
        if (got != second.gcount()) return false;
        // A count of 0 can also follow a read error, so both streams must really be at their end.
        if (got == 0) return first.eof() && second.eof();
        if (!std::equal(left.data(), left.data() + got, right.data())) return false;
    }
}

// The library's pictures by size, so a leftover is compared only with those of its own size.
std::multimap<uintmax_t, fs::path> pictures_by_size(const fs::path& images) {
    std::multimap<uintmax_t, fs::path> pictures;
    // With an error code, a folder that cannot be opened yields no pictures instead of an
    // exception, and so proves no leftover expendable.
    std::error_code error;
    for (const auto& item : fs::directory_iterator(images, error)) {
        std::error_code ignored;
        // is_regular_file follows links, hence the separate test for them.
        if (!item.is_regular_file(ignored) || item.is_symlink(ignored)) continue;
        const uintmax_t size = item.file_size(ignored);
        if (!ignored) pictures.emplace(size, item.path());
    }
    return pictures;
}

}  // namespace

// Returns how many entries were removed. Partial files match by name even while they are being
// written, so this must not run beside a writer in the same folder.
size_t remove_leftover_temp_captures(const fs::path& folder, const fs::path& library_images) {
    size_t removed = 0;
    std::error_code error;
    std::optional<std::multimap<uintmax_t, fs::path>> pictures;
    for (const auto& item : fs::directory_iterator(folder, error)) {
        const std::string name = item.path().filename().string();
        if (!is_temp_capture_name(name)) continue;
        std::error_code ignored;
        const bool proven = [&] {
            // Partial files and exports need no twin in the library; for them the name is enough.
            if (!is_whole_capture_name(name) || name.starts_with("export-")) return true;
            // We never write through links: one here is no capture of ours.
            if (item.is_symlink(ignored)) return true;
            if (!item.is_regular_file(ignored)) return false;
            const uintmax_t size = item.file_size(ignored);
            if (ignored) return false;
            // Read once, at the first leftover that needs comparing, so a folder without any costs
            // no walk through the library.
            if (!pictures) pictures = pictures_by_size(library_images);
            const auto [from, to] = pictures->equal_range(size);
            return std::any_of(from, to, [&](const auto& picture) {
                return same_bytes(item.path(), picture.second);
            });
        }();
        // A link is removed itself, never what it points at.
        if (proven && fs::remove(item.path(), ignored)) ++removed;
    }
    // Entries that were already gone or could not be deleted are not counted.
    return removed;
}

}  // namespace tarn::capture

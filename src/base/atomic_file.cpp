#include "base/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>
#include <utility>

#include "base/format.h"
#include "base/uuid.h"

namespace tarn::base {
namespace {

namespace fs = std::filesystem;

std::string describe(int err) {
    return std::generic_category().message(err);
}

class FileDescriptor {
  public:
    explicit FileDescriptor(int fd = -1) : fd_(fd) {}
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    ~FileDescriptor() {
        if (fd_ >= 0) ::close(fd_);
    }

    int get() const { return fd_; }
    bool valid() const { return fd_ >= 0; }

    // Closes now so the caller sees close's error (some filesystems report write errors there).
    int close() { return ::close(std::exchange(fd_, -1)); }

  private:
    int fd_;
};

// Removes the temporary file unless the rename has taken it over.
class TemporaryFile {
  public:
    TemporaryFile(fs::path path, int fd) : path_(std::move(path)), fd_(fd) {}
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;
    ~TemporaryFile() {
        if (fd_.valid()) fd_.close();
        if (!committed_) ::unlink(path_.c_str());
    }

    const fs::path& path() const { return path_; }
    FileDescriptor& fd() { return fd_; }
    void commit() { committed_ = true; }

  private:
    fs::path path_;
    FileDescriptor fd_;
    bool committed_ = false;
};

bool write_all(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        bytes.remove_prefix(static_cast<size_t>(n));
    }
    return true;
}

ssize_t read_some(int fd, char* buffer, size_t size) {
    ssize_t n;
    do {
        n = ::read(fd, buffer, size);
    } while (n < 0 && errno == EINTR);
    return n;
}

}  // namespace

namespace {

enum class Commit { replace, no_replace };

// Writes `parts`, one after the other, to an exclusive temporary beside `path`, fsyncs it and
// moves it into place: over the target, or only where no file has that name yet (answers false
// then).
Result<bool> write_via_temporary(const fs::path& path, std::span<const std::string_view> parts,
                                 mode_t mode, bool keep_mode, Commit commit) {
    const auto failed = [&](int err) {
        return fail(fmt::format("Failed to write {}: {}", path.string(), describe(err)));
    };
    if (!path.has_filename()) return failed(EISDIR);
    const fs::path folder = path.has_parent_path() ? path.parent_path() : fs::path(".");

    // Same folder, so the rename stays on one filesystem and is atomic. A random name plus
    // O_EXCL means we never write through a file or link someone else put there. The name is of
    // fixed length, not derived from the target's, so any target name that fits also fits here.
    int fd = -1;
    fs::path temp_path;
    for (int attempt = 0; fd < 0; ++attempt) {
        temp_path = folder / fmt::format(".{}.tmp", uuid_v4());
        fd = ::open(temp_path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd < 0 && (errno != EEXIST || attempt == 3)) return failed(errno);
    }
    TemporaryFile temp(temp_path, fd);

    // The umask may have narrowed the mode at creation.
    if (keep_mode && ::fchmod(temp.fd().get(), mode) != 0) return failed(errno);
    for (std::string_view part : parts)
        if (!write_all(temp.fd().get(), part)) return failed(errno);
    if (::fsync(temp.fd().get()) != 0) return failed(errno);
    if (temp.fd().close() != 0) return failed(errno);
    if (commit == Commit::replace) {
        if (::rename(temp.path().c_str(), path.c_str()) != 0) return failed(errno);
        temp.commit();
    } else {
        // link() never replaces: it fails when the name is taken, so two writers cannot collide.
        if (::link(temp.path().c_str(), path.c_str()) != 0) {
            if (errno == EEXIST) return false;
            return failed(errno);
        }
    }

    // Makes the rename itself durable.
    FileDescriptor dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!dir.valid()) return failed(errno);
    if (::fsync(dir.get()) != 0) return failed(errno);
    return true;
}

}  // namespace

namespace {

// The mode to create a new file with, and whether to apply it exactly: 0666 without that leaves
// the narrowing to the kernel, which applies the umask (or the folder's default ACL) at creation.
std::pair<mode_t, bool> creation_mode(NewFile new_file) {
    if (new_file == NewFile::umask_mode) return {0666, false};
    return {0600, true};
}

}  // namespace

Status write_file_atomically(const fs::path& path, std::span<const std::string_view> parts,
                             NewFile new_file) {
    auto [mode, keep_mode] = creation_mode(new_file);
    if (struct stat st; ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
        mode = st.st_mode & 07777;
        keep_mode = true;
    }
    auto written = write_via_temporary(path, parts, mode, keep_mode, Commit::replace);
    if (!written) return std::move(written).take_error();
    return {};
}

Status write_file_atomically(const fs::path& path, std::string_view bytes, NewFile new_file) {
    return write_file_atomically(path, std::span(&bytes, 1), new_file);
}

Result<bool> create_file_atomically(const fs::path& path, std::string_view bytes, unsigned mode) {
    return write_via_temporary(path, std::span(&bytes, 1), static_cast<mode_t>(mode), true,
                               Commit::no_replace);
}

Result<bool> create_file_atomically(const fs::path& path, std::string_view bytes,
                                    NewFile new_file) {
    const auto [mode, keep_mode] = creation_mode(new_file);
    return write_via_temporary(path, std::span(&bytes, 1), mode, keep_mode, Commit::no_replace);
}

Result<std::string> read_file(const fs::path& path, size_t max_bytes) {
    const auto failed = [&](int err) {
        return fail(fmt::format("Failed to read {}: {}", path.string(), describe(err)));
    };
    const auto too_large = [&] {
        return fail(fmt::format("Failed to read {}: file is larger than {} bytes", path.string(),
                                max_bytes));
    };

    // Opened without blocking, so a FIFO or a device in the file's place is refused by the fstat
    // below rather than waited on for ever.
    FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (!fd.valid()) return failed(errno);
    struct stat st;
    if (::fstat(fd.get(), &st) != 0) return failed(errno);
    if (S_ISDIR(st.st_mode)) return failed(EISDIR);
    if (!S_ISREG(st.st_mode)) {
        return fail(fmt::format("Failed to read {}: not a regular file", path.string()));
    }
    if (static_cast<uintmax_t>(st.st_size) > max_bytes) return too_large();

    // st_size is only a hint (zero for many special files; the file may change while we read).
    std::string out(static_cast<size_t>(st.st_size), '\0');
    size_t filled = 0;
    for (;;) {
        if (filled < out.size()) {
            const ssize_t n = read_some(fd.get(), out.data() + filled, out.size() - filled);
            if (n < 0) return failed(errno);
            if (n == 0) break;
            filled += static_cast<size_t>(n);
            continue;
        }
        // Buffer full: probe with a small chunk before growing, as the file usually ends here.
        char chunk[4096];
        const ssize_t n = read_some(fd.get(), chunk, sizeof chunk);
        if (n < 0) return failed(errno);
        if (n == 0) break;
        if (static_cast<size_t>(n) > max_bytes - filled) return too_large();
        out.resize(filled);
        out.append(chunk, static_cast<size_t>(n));
        filled += static_cast<size_t>(n);
    }
    out.resize(filled);
    return out;
}

}  // namespace tarn::base

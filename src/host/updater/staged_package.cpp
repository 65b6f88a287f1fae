/*
 * Builds a new program file beside the installed one and swaps it in with a rename. A
 * StagedPackage owns a locked temporary file: write() appends to it, verify() reads it back
 * through the same descriptor, and install() syncs, marks it executable and renames it. Callers
 * must finish writing, then verify, then install, as install() does not look for an earlier
 * verify(). A package destroyed before installing deletes its file; remove_stale_packages() clears
 * those a killed run left.
 */
#include "host/updater/staged_package.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <functional>
#include <utility>
#include <vector>

#include "base/format.h"

namespace tarn::host::updater {
namespace {

constexpr size_t kReadChunk = 1 << 20;
// Linux adds this to the target of /proc/self/exe once the running file has been unlinked.
constexpr std::string_view kDeletedSuffix = " (deleted)";

// Must be called before anything else that can change errno.
std::string errno_text() {
    return std::strerror(errno);
}

Status sync_folder(const std::filesystem::path& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return fail(fmt::format("cannot open {}: {}", folder.string(), errno_text()));
    const int synced = ::fsync(fd);
    // Saved before close(), which may overwrite errno.
    const std::string cause = errno_text();
    ::close(fd);
    if (synced != 0) return fail(fmt::format("cannot sync {}: {}", folder.string(), cause));
    return {};
}

}  // namespace

Result<std::filesystem::path> running_program() {
    std::error_code error;
    auto path = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) return fail(fmt::format("cannot find the running program: {}", error.message()));
    // This is also the state after a successful install(), whose rename unlinks the running file,
    // so the call fails until the program restarts.
    if (path.string().ends_with(kDeletedSuffix)) {
        return fail("the running program's file has been replaced or removed");
    }
    return path;
}

size_t remove_stale_packages(const std::filesystem::path& program) {
    std::error_code error;
    // Links are resolved as in create_beside(), so both look in the same folder for the same name.
    const auto target = std::filesystem::canonical(program, error);
    if (error) return 0;
    const std::string prefix = "." + target.filename().string() + ".update-";
    const auto is_staged_name = [&](const std::string& name) {
        // Six characters stand where mkostemp replaced the X's. For a program named "tarn" the
        // prefix ".tarn.update-" has 13 characters, so a staged name has exactly 19. The length
        // test comes first and keeps the iterator below in range.
        if (!name.starts_with(prefix) || name.size() != prefix.size() + 6) return false;
        return std::all_of(name.begin() + static_cast<long>(prefix.size()), name.end(),
                           [](char c) { return std::isalnum(static_cast<unsigned char>(c)); });
    };
    size_t removed = 0;
    std::filesystem::directory_iterator entries(target.parent_path(), error);
    for (; !error && entries != std::filesystem::directory_iterator(); entries.increment(error)) {
        const std::string name = entries->path().filename().string();
        if (!is_staged_name(name) || !entries->is_regular_file(error)) continue;
        // is_regular_file follows links, so O_NOFOLLOW is what keeps a link with a matching name
        // out.
        const int fd = ::open(entries->path().c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) continue;
        // A download under way holds its lock; a file nobody holds was left by a killed run.
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::unlink(entries->path().c_str()) == 0) {
            ++removed;
        }
        ::close(fd);
    }
    return removed;
}

Result<StagedPackage> StagedPackage::create_beside(const std::filesystem::path& program) {
    std::error_code error;
    // The rename must replace the file itself, not a link that points at it.
    const auto target = std::filesystem::canonical(program, error);
    if (error) {
        return fail(fmt::format("cannot find the installed program {}: {}", program.string(),
                                error.message()));
    }
    std::string pattern =
        (target.parent_path() / ("." + target.filename().string() + ".update-XXXXXX")).string();
    // Creates the file with a unique name and writes that name into `pattern`. Being in the
    // program's folder lets the rename work, as it cannot cross filesystems. O_CLOEXEC keeps the
    // descriptor, and the lock tied to it, from programs started meanwhile.
    const int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (fd < 0) {
        return fail(
            fmt::format("cannot write the update beside {}: {}", target.string(), errno_text()));
    }
    // Held while the file is ours: remove_stale_packages leaves a locked file alone.
    (void)::flock(fd, LOCK_EX | LOCK_NB);
    return StagedPackage(fd, pattern, target);
}

StagedPackage::StagedPackage(int fd, std::filesystem::path temporary, std::filesystem::path program)
    : fd_(fd), temporary_(std::move(temporary)), program_(std::move(program)) {}

// The source is left with fd_ -1 and installed_ true, so its destructor neither closes the
// descriptor nor deletes the file that now belongs to this object.
StagedPackage::StagedPackage(StagedPackage&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)),
      temporary_(std::move(other.temporary_)),
      program_(std::move(other.program_)),
      written_(other.written_),
      installed_(std::exchange(other.installed_, true)) {}

StagedPackage::~StagedPackage() {
    // Closing also releases the lock.
    if (fd_ >= 0) ::close(fd_);
    if (!installed_) ::unlink(temporary_.c_str());
}

// write() may take part of the data: if 60 of 100 bytes go in, the loop goes on with the other 40.
// written_ counts what went in, even when a later round fails.
Status StagedPackage::write(std::span<const uint8_t> bytes) {
    while (!bytes.empty()) {
        const ssize_t count = ::write(fd_, bytes.data(), bytes.size());
        if (count < 0 && errno == EINTR) continue;
        if (count < 0) {
            return fail(fmt::format("cannot write {}: {}", temporary_.string(), errno_text()));
        }
        written_ += static_cast<uint64_t>(count);
        bytes = bytes.subspan(static_cast<size_t>(count));
    }
    return {};
}

// pread() takes its own offset, so the write position does not move. Reading goes on until
// written_ bytes are covered; a count of 0 before that means the file got shorter. The buffer is
// reused, so `consume` must not keep the span.
Status StagedPackage::read_back(
    const std::function<Status(std::span<const uint8_t>)>& consume) const {
    std::vector<uint8_t> buffer(kReadChunk);
    uint64_t offset = 0;
    while (offset < written_) {
        const ssize_t count =
            ::pread(fd_, buffer.data(), buffer.size(), static_cast<off_t>(offset));
        if (count < 0 && errno == EINTR) continue;
        if (count <= 0) {
            return fail(fmt::format("cannot read back {}: {}", temporary_.string(),
                                    count == 0 ? "file shrank" : errno_text()));
        }
        if (auto taken = consume({buffer.data(), static_cast<size_t>(count)}); !taken) return taken;
        offset += static_cast<uint64_t>(count);
    }
    return {};
}

// Judges what the file holds now, not the bytes once passed to write(). The digest form is hashed
// piece by piece, so memory use does not grow with the package.
Status StagedPackage::verify(const minisign::PublicKey& key,
                             const minisign::Signature& signature) const {
    if (signature.covers == minisign::SignedData::digest) {
        minisign::FileDigest digest;
        auto hashed = read_back([&](std::span<const uint8_t> bytes) -> Status {
            digest.update(bytes);
            return {};
        });
        if (!hashed) return hashed;
        return minisign::verify_digest(key, signature, digest.finish());
    }
    // The older form signs the file itself, which needs it whole in memory.
    std::vector<uint8_t> file;
    file.reserve(written_);
    auto read = read_back([&](std::span<const uint8_t> bytes) -> Status {
        file.insert(file.end(), bytes.begin(), bytes.end());
        return {};
    });
    if (!read) return read;
    return minisign::verify(key, signature, file);
}

Status StagedPackage::install() {
    // The data must reach the disk before the rename, or a crash could leave the program's name on
    // an incomplete file.
    if (::fsync(fd_) != 0) {
        return fail(fmt::format("cannot sync {}: {}", temporary_.string(), errno_text()));
    }
    // mkostemp creates the file readable and writable by its owner only, which could not be run.
    if (::fchmod(fd_, 0755) != 0) {
        return fail(
            fmt::format("cannot make {} executable: {}", temporary_.string(), errno_text()));
    }
    // The rename swaps the name in one step: until it succeeds the old program is untouched, and a
    // process running it keeps the old file.
    if (::rename(temporary_.c_str(), program_.c_str()) != 0) {
        return fail(fmt::format("cannot replace {}: {}", program_.string(), errno_text()));
    }
    // Set only after the rename, so that an earlier failure still has the destructor delete the
    // temporary file.
    installed_ = true;
    // The new program is in place; a failed folder sync only weakens durability across a crash.
    (void)sync_folder(program_.parent_path());
    return {};
}

}  // namespace tarn::host::updater

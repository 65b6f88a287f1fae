#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <span>

#include "base/result.h"
#include "host/updater/minisign.h"

namespace tarn::host::updater {

// The program this process runs, from /proc/self/exe. Read it at start-up: once the file has
// been replaced the link names a deleted file.
Result<std::filesystem::path> running_program();

// Removes the temporary files that downloads beside `program` left when the program was killed
// before it could remove them (".{name}.update-XXXXXX"); a download under way holds a lock on
// its file and keeps it. Answers how many went.
size_t remove_stale_packages(const std::filesystem::path& program);

// A downloaded program, held in a temporary file in the installed program's own folder so that
// installing it is one atomic rename on the same file system. Unless installed, the temporary is
// removed when this object ends.
class StagedPackage {
  public:
    static Result<StagedPackage> create_beside(const std::filesystem::path& program);

    StagedPackage(StagedPackage&& other) noexcept;
    StagedPackage& operator=(StagedPackage&&) = delete;
    ~StagedPackage();

    Status write(std::span<const uint8_t> bytes);
    // Checks the signature against the bytes as they are on disk, which are what gets installed.
    Status verify(const minisign::PublicKey& key, const minisign::Signature& signature) const;
    // Makes the file executable (0755) and renames it over the program.
    Status install();

    const std::filesystem::path& path() const { return temporary_; }

  private:
    StagedPackage(int fd, std::filesystem::path temporary, std::filesystem::path program);
    Status read_back(const std::function<Status(std::span<const uint8_t>)>& consume) const;

    int fd_ = -1;
    std::filesystem::path temporary_;
    std::filesystem::path program_;
    uint64_t written_ = 0;
    bool installed_ = false;
};

}  // namespace tarn::host::updater

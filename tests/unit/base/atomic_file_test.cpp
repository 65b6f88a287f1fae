/*
 * Exercises whole-file writes that either replace the target completely or leave it alone, and
 * size-capped reads, against a real folder on disk. The fixture gives each test a fresh folder and
 * removes it afterwards, so tests share no files. Write tests look at the returned status, then at
 * the resulting bytes or the folder listing, where a forgotten temporary would appear as an extra
 * name. Read tests check the returned bytes or the error text, which carries the path as it was
 * passed in.
 */
#include "base/atomic_file.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace tarn::base {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::StartsWith;

class AtomicFileTest : public testing::Test {
  protected:
    // mkdtemp overwrites the six X characters in place, so the pattern has to be a mutable string,
    // and dir_ is taken from it only after the call.
    void SetUp() override {
        std::string pattern = (fs::path(testing::TempDir()) / "tarn_atomic_XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
    }
    void TearDown() override {
        // ReadOnlyFolderKeepsOldContent takes write permission away from the folder. Without
        // giving it back, remove_all could not delete the entries inside.
        fs::permissions(dir_, fs::perms::owner_all, fs::perm_options::add);
        fs::remove_all(dir_);
    }

    // A file that cannot be opened yields an empty string, so an empty result alone does not prove
    // that the file exists.
    static std::string contents(const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
    static void put(const fs::path& path, std::string_view bytes) {
        // The stream is a temporary: it is flushed and closed at the end of this statement, so the
        // bytes are on file before the caller goes on.
        std::ofstream(path, std::ios::binary) << bytes;
    }
    static mode_t mode_of(const fs::path& path) {
        struct stat st {};
        EXPECT_EQ(::stat(path.c_str(), &st), 0);
        // The mask drops the file type bits and keeps the permissions together with setuid, setgid
        // and sticky.
        return st.st_mode & 07777;
    }
    // Names in the folder, so a leftover temporary shows up.
    std::vector<std::string> entries() const {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(dir_)) names.push_back(e.path().filename());
        // Directory iteration has no defined order, while ElementsAre compares position by
        // position.
        std::sort(names.begin(), names.end());
        return names;
    }

    fs::path dir_;
};

TEST_F(AtomicFileTest, CreatesPrivateFileWithExactBytes) {
    // The explicit length keeps the bytes after the embedded NUL: 6 + 1 + 4 + 1 + 1 = 13.
    const std::string bytes("binary\0data\n\xFF", 13);
    ASSERT_TRUE(write_file_atomically(dir_ / "settings.json", bytes).ok());
    EXPECT_EQ(contents(dir_ / "settings.json"), bytes);
    EXPECT_EQ(mode_of(dir_ / "settings.json"), 0600u);
    EXPECT_THAT(entries(), ElementsAre("settings.json"));
}

TEST_F(AtomicFileTest, ReplacesExistingFileAndKeepsItsModeDespiteUmask) {
    const fs::path target = dir_ / "shot.png";
    put(target, "old content that is longer than the new one");
    ASSERT_EQ(::chmod(target.c_str(), 0644), 0);
    // Under this umask a plainly created 0644 file would end up as 0644 & ~077 = 0600, so the mode
    // check below fails unless the old mode is set explicitly. The umask belongs to the whole
    // process and is restored before the first assertion can leave the test.
    const mode_t old_umask = ::umask(077);

    const auto status = write_file_atomically(target, "new");
    ::umask(old_umask);

    ASSERT_TRUE(status.ok()) << status.error();
    EXPECT_EQ(contents(target), "new");
    EXPECT_EQ(mode_of(target), 0644u);
    EXPECT_THAT(entries(), ElementsAre("shot.png"));
}

TEST_F(AtomicFileTest, WritesEmptyAndLargeContent) {
    std::string large(5 << 20, '\0');
    // i * 7 repeats every 256 bytes, so on its own all 4096-byte blocks would be equal. Adding i /
    // 4096 makes block 0 start with 0 and block 1 with 1, so a swapped or repeated neighbouring
    // block is noticed.
    for (size_t i = 0; i < large.size(); ++i) large[i] = static_cast<char>(i * 7 + i / 4096);
    // Both rounds use the same name, so the large content also replaces an existing empty file.
    for (const std::string& bytes : {std::string(), large}) {
        ASSERT_TRUE(write_file_atomically(dir_ / "out", bytes).ok());
        EXPECT_EQ(contents(dir_ / "out"), bytes);
    }
}

TEST_F(AtomicFileTest, FailsInMissingFolderWithoutCreatingAnything) {
    const fs::path target = dir_ / "missing" / "out.json";
    const auto status = write_file_atomically(target, "x");
    ASSERT_FALSE(status.ok());
    EXPECT_EQ(status.error(), "Failed to write " + target.string() + ": No such file or directory");
    EXPECT_TRUE(entries().empty());
}

// Rename fails after the temporary has been written: the target survives and nothing is left.
TEST_F(AtomicFileTest, FailureAfterTemporaryIsWrittenLeavesTargetAndNoTemporary) {
    // A regular file cannot be renamed over a directory, which makes the last step fail although
    // the folder itself is writable.
    const fs::path target = dir_ / "busy";
    fs::create_directory(target);
    put(target / "keep", "kept");

    const auto status = write_file_atomically(target, "x");
    ASSERT_FALSE(status.ok());
    EXPECT_THAT(status.error(), StartsWith("Failed to write " + target.string() + ": "));
    EXPECT_EQ(contents(target / "keep"), "kept");
    EXPECT_THAT(entries(), ElementsAre("busy"));
}

TEST_F(AtomicFileTest, ReadOnlyFolderKeepsOldContent) {
    if (::geteuid() == 0) GTEST_SKIP() << "root ignores folder permissions";
    const fs::path target = dir_ / "config.json";
    put(target, "old");
    // Read and execute still allow listing the folder and opening config.json, but no new entry
    // can be created in it.
    fs::permissions(dir_, fs::perms::owner_read | fs::perms::owner_exec);

    const auto status = write_file_atomically(target, "new");
    ASSERT_FALSE(status.ok());
    EXPECT_EQ(status.error(), "Failed to write " + target.string() + ": Permission denied");
    EXPECT_EQ(contents(target), "old");
    EXPECT_THAT(entries(), ElementsAre("config.json"));
}

// A target name of the longest length the filesystem takes is written; one byte more is refused
// with the system's own reason and leaves nothing behind.
TEST_F(AtomicFileTest, WritesNamesUpToTheFilesystemLimit) {
    const long name_max = ::pathconf(dir_.c_str(), _PC_NAME_MAX);
    // pathconf returns -1 when it has no limit to report. That must stop here, because the
    // subtraction below would turn it into an enormous size_t.
    ASSERT_GT(name_max, 5);
    // With a limit of 255 this is 251 times 'n' plus the 4 bytes of ".png".
    const std::string longest = std::string(static_cast<size_t>(name_max) - 4, 'n') + ".png";
    // The first round creates the file and the second replaces it. A temporary named by appending
    // to the target name would already exceed the limit here.
    for (const auto& [name, bytes] : {std::pair{longest, "new"}, std::pair{longest, "newer"}}) {
        const auto status = write_file_atomically(dir_ / name, bytes);
        ASSERT_TRUE(status.ok()) << status.error();
        EXPECT_EQ(contents(dir_ / name), bytes);
        EXPECT_THAT(entries(), ElementsAre(longest));
    }
    // Swapping the first letter keeps the length at the limit while giving a new name, which sorts
    // after the 'n' name in the last check.
    ASSERT_TRUE(create_file_atomically(dir_ / ("x" + longest.substr(1)), "c", 0600).value());

    const fs::path too_long = dir_ / ("o" + longest);
    const auto status = write_file_atomically(too_long, "x");
    ASSERT_FALSE(status.ok());
    EXPECT_EQ(status.error(), "Failed to write " + too_long.string() + ": File name too long");
    EXPECT_THAT(entries(), ElementsAre(longest, "x" + longest.substr(1)));
}

TEST_F(AtomicFileTest, ReadFileReturnsBytesUpToTheLimit) {
    // Seven digits, a NUL and two more digits make 10 bytes; the length must be given or the
    // string would end at the NUL.
    const std::string bytes(
        "0123456\0"
        "89",
        10);
    put(dir_ / "f", bytes);

    const auto at_limit = read_file(dir_ / "f", 10);
    ASSERT_TRUE(at_limit.ok()) << at_limit.error();
    EXPECT_EQ(*at_limit, bytes);

    // The limit is inclusive: 10 bytes pass with a limit of 10 and fail with 9. The message names
    // the limit, not the file's size.
    const auto over = read_file(dir_ / "f", 9);
    ASSERT_FALSE(over.ok());
    EXPECT_EQ(over.error(),
              "Failed to read " + (dir_ / "f").string() + ": file is larger than 9 bytes");
}

// A sparse file claims a size far beyond memory; it must be refused without trying to allocate.
TEST_F(AtomicFileTest, ReadFileRefusesHugeFileBeforeAllocating) {
    const fs::path huge = dir_ / "huge";
    put(huge, "");
    // This is 1 TiB; the shift needs the 64-bit type because it would overflow an int.
    fs::resize_file(huge, uintmax_t{1} << 40);
    const auto result = read_file(huge, 1 << 20);
    ASSERT_FALSE(result.ok());
    EXPECT_THAT(result.error(), HasSubstr("file is larger than 1048576 bytes"));
}

// Files under /proc report size zero; the limit must hold for what is actually read.
TEST_F(AtomicFileTest, ReadFileDoesNotTrustReportedSize) {
    const auto whole = read_file("/proc/self/status", 1 << 20);
    ASSERT_TRUE(whole.ok()) << whole.error();
    EXPECT_THAT(*whole, HasSubstr("Name:"));

    // The reported size of zero is below the limit of 16, so only counting the bytes as they
    // arrive can produce this refusal.
    const auto capped = read_file("/proc/self/status", 16);
    ASSERT_FALSE(capped.ok());
    EXPECT_THAT(capped.error(), HasSubstr("file is larger than 16 bytes"));
}

TEST_F(AtomicFileTest, ReadFileReportsMissingFileAndFolder) {
    const auto missing = read_file(dir_ / "nope", 100);
    ASSERT_FALSE(missing.ok());
    EXPECT_EQ(missing.error(),
              "Failed to read " + (dir_ / "nope").string() + ": No such file or directory");

    // A folder gets the system's own reason, unlike the FIFO and devices in the next test, which
    // get "not a regular file".
    const auto folder = read_file(dir_, 100);
    ASSERT_FALSE(folder.ok());
    EXPECT_EQ(folder.error(), "Failed to read " + dir_.string() + ": Is a directory");
}

// A FIFO would block an ordinary open for ever and a device never ends: each is refused at once, as
// a link to it is.
TEST_F(AtomicFileTest, ReadFileRefusesWhatIsNotARegularFileWithoutWaiting) {
    const fs::path fifo = dir_ / "fifo";
    // Nothing ever opens the writing end, so a blocking open for reading would hang the test
    // instead of failing it.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    fs::create_symlink("/dev/zero", dir_ / "zero");
    fs::create_symlink("/dev/null", dir_ / "null");
    fs::create_symlink(fifo, dir_ / "to-fifo");
    for (const char* name : {"fifo", "zero", "null", "to-fifo"}) {
        const auto result = read_file(dir_ / name, 1 << 20);
        ASSERT_FALSE(result.ok()) << name;
        // For a link the message names the link itself, not what it points to.
        EXPECT_EQ(result.error(),
                  "Failed to read " + (dir_ / name).string() + ": not a regular file");
    }
}

}  // namespace
}  // namespace tarn::base

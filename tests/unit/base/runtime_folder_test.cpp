/*
 * Checks which folder user_runtime_folder picks from a set of candidate places. The runtime
 * directory wins if it is set, then comes a per-user folder in the shared tmp, then one under the
 * user's cache. Each test builds these places below a fresh temporary root, so the real system
 * folders are not written to. The checks cover the path returned, the mode and owner of the
 * folders, and what must stay untouched.
 */
#include "base/runtime_folder.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

namespace tarn::base {
namespace {

namespace fs = std::filesystem;

// lstat looks at the name itself and not at what a link points to. The mask drops the file type
// and keeps the permission bits along with setuid, setgid and sticky.
mode_t mode_of(const fs::path& path) {
    struct stat st {};
    EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
    return st.st_mode & 07777;
}

uid_t owner_of(const fs::path& path) {
    struct stat st {};
    EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
    return st.st_uid;
}

class RuntimeFolderTest : public testing::Test {
  protected:
    void SetUp() override {
        // mkdtemp replaces the X characters in place, so it needs a writable string, and root_
        // takes the text only afterwards.
        std::string pattern = (fs::path(testing::TempDir()) / "tarn_runtime_XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        root_ = pattern;
        fs::create_directories(root_ / "tmp");
        places_.shared_tmp = root_ / "tmp";
        // Not created here, so falling back to it also means making the missing parents.
        places_.cache_home = root_ / "home" / ".cache";
        places_.uid = ::geteuid();
    }
    void TearDown() override { fs::remove_all(root_); }

    // The uid in the name keeps users apart: uid 1000 gets "tarn-screenshot-1000".
    fs::path shared() const {
        return places_.shared_tmp / ("tarn-screenshot-" + std::to_string(places_.uid));
    }
    fs::path own() const {
        return places_.cache_home / ("tarn-screenshot-" + std::to_string(places_.uid));
    }

    fs::path root_;
    RuntimeFolderPlaces places_;
};

TEST_F(RuntimeFolderTest, TheRuntimeFolderWhenThereIsOne) {
    places_.runtime_dir = "/run/user/1000";
    EXPECT_EQ(user_runtime_folder(places_).value(), fs::path("/run/user/1000"));
    EXPECT_FALSE(fs::exists(shared()));
}

TEST_F(RuntimeFolderTest, AFolderOfOursInTheSharedTmpIsMadeOrTightened) {
    ASSERT_EQ(user_runtime_folder(places_).value(), shared());
    EXPECT_EQ(mode_of(shared()), 0700u);
    // Opens up the folder the first call made; the second call has to accept it as its own and set
    // it back to 0700.
    ASSERT_EQ(::chmod(shared().c_str(), 0777), 0);
    ASSERT_EQ(user_runtime_folder(places_).value(), shared());
    EXPECT_EQ(mode_of(shared()), 0700u);
    EXPECT_FALSE(fs::exists(own()));
}

// Another user made the name first, or put a link there: both launches of this user go to a
// private folder of their own instead, the same one each time, and the taken one is left alone.
TEST_F(RuntimeFolderTest, ANameTakenInTheSharedTmpLeadsToAPrivateFolderOfOurOwn) {
    const fs::path elsewhere = root_ / "elsewhere";
    fs::create_directories(elsewhere);
    fs::create_directory_symlink(elsewhere, shared());
    // The first round has to create the private folder, the second has to accept the one it finds.
    for (int launch = 0; launch < 2; ++launch) {
        auto folder = user_runtime_folder(places_);
        ASSERT_TRUE(folder.ok()) << folder.error();
        EXPECT_EQ(*folder, own());
    }
    EXPECT_EQ(mode_of(own()), 0700u);
    // Had the link been followed, something could have been made in its target.
    EXPECT_TRUE(fs::is_empty(elsewhere));

    // The link half above has been checked by now, so an ordinary user skips only the rest.
    if (::geteuid() != 0) GTEST_SKIP() << "only root can give a folder to another user";
    fs::remove(shared());
    fs::create_directory(shared());
    ASSERT_EQ(::chmod(shared().c_str(), 0777), 0);
    // The test runs as root here, so 4242 is certainly another user. The owner and the 0777 mode
    // must both survive the call.
    ASSERT_EQ(::chown(shared().c_str(), 4242, 4242), 0);
    EXPECT_EQ(user_runtime_folder(places_).value(), own());
    EXPECT_EQ(owner_of(shared()), 4242u);
    EXPECT_EQ(mode_of(shared()), 0777u);
}

TEST_F(RuntimeFolderTest, NoFolderAtAllIsAnErrorThatSaysWhy) {
    const fs::path elsewhere = root_ / "elsewhere";
    fs::create_directories(elsewhere);
    fs::create_directory_symlink(elsewhere, shared());
    // Without a cache folder there is no fallback left, so the reason the shared name was refused
    // becomes the error.
    places_.cache_home.clear();
    auto folder = user_runtime_folder(places_);
    ASSERT_FALSE(folder.ok());
    EXPECT_EQ(folder.error(), shared().string() + " is not a folder");
}

}  // namespace
}  // namespace tarn::base

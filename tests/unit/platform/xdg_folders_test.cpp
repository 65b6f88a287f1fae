/*
 * Checks that ensure_private_folder leaves a folder that only its user can enter, creating it if
 * needed, and refuses a path held by something else. Each case prepares a state in a fresh
 * temporary folder, makes the call and then reads the mode back from the file system.
 */
#include "platform/linux/xdg_folders.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <functional>

#include "host/temp_folder.h"

namespace tarn::platform::linux_desktop {
namespace {

namespace fs = std::filesystem;

// Keeps the permission bits with setuid, setgid and sticky, and drops the file type. A failed stat
// gives 0, which matches none of the expected modes. Links are followed.
mode_t mode_of(const fs::path& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
}

TEST(PrivateFolderTest, LeavesTheFolderOpenToItsUserAloneAndKeepsWhatItHolds) {
    struct Case {
        const char* name;
        std::function<void(const fs::path&)> before;
    };
    const Case cases[] = {
        {"missing with its parents", [](const fs::path&) {}},
        {"open to everyone, holding a file",
         [](const fs::path& folder) {
             fs::create_directories(folder);
             ::chmod(folder.c_str(), 0777);
             std::ofstream(folder / "kept") << "kept";
         }},
        {"private already",
         [](const fs::path& folder) {
             fs::create_directories(folder);
             ::chmod(folder.c_str(), 0700);
         }},
    };
    for (const auto& c : cases) {
        host::testing::TempFolder temp;
        const fs::path folder = temp.path() / "data/app/webview";
        c.before(folder);
        ASSERT_TRUE(ensure_private_folder(folder)) << c.name;
        EXPECT_TRUE(fs::is_directory(folder)) << c.name;
        EXPECT_EQ(mode_of(folder), 0700u) << c.name;
        // Only the case that was open to everyone puts this file there; the others skip the check.
        if (fs::exists(folder / "kept")) {
            std::ifstream file(folder / "kept");
            std::string text;
            file >> text;
            EXPECT_EQ(text, "kept") << c.name;
        }
    }
}

TEST(PrivateFolderTest, RefusesAFileOrALinkInItsPlace) {
    host::testing::TempFolder temp;
    std::ofstream(temp.path() / "file") << "x";
    fs::create_directory(temp.path() / "elsewhere", temp.path());
    ::chmod((temp.path() / "elsewhere").c_str(), 0755);
    // The target is a real folder, so a check that followed the link would accept it.
    fs::create_directory_symlink(temp.path() / "elsewhere", temp.path() / "link");
    for (const char* name : {"file", "link"}) {
        const auto made = ensure_private_folder(temp.path() / name);
        ASSERT_FALSE(made) << name;
        EXPECT_NE(made.error().find("is not a folder of this user"), std::string::npos)
            << made.error();
    }
    // The link's target is left as it was.
    EXPECT_EQ(mode_of(temp.path() / "elsewhere"), 0755u);
}

}  // namespace
}  // namespace tarn::platform::linux_desktop

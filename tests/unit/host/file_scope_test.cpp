#include "host/file_scope.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "temp_folder.h"

namespace tarn::host {
namespace {

namespace fs = std::filesystem;

class FileScopeTest : public ::testing::Test {
  protected:
    FileScopeTest() : scope_({tmp_.mkdir("Downloads"), tmp_.path() / "TarnScreenshot"}) {
        tmp_.mkdir("Downloads2");
        tmp_.mkdir("Documents");
    }

    // Expects `path` refused with the text that names it as given.
    void expect_forbidden(const fs::path& path) {
        const auto result = scope_.check(path);
        ASSERT_FALSE(result.ok()) << path;
        EXPECT_EQ(result.error(), "forbidden path: " + path.string());
    }

    testing::TempFolder tmp_;
    FileScope scope_;
};

TEST_F(FileScopeTest, AdmitsFilesInsideARootAndTheRootItself) {
    const fs::path file = tmp_.put("Downloads/shots/a.png", "png");
    const auto result = scope_.check(file);
    ASSERT_TRUE(result.ok()) << result.error();
    EXPECT_EQ(*result, file);
    EXPECT_TRUE(scope_.check(tmp_.path() / "Downloads").ok());
    EXPECT_TRUE(scope_.check(tmp_.path() / "Downloads/").ok());
}

TEST_F(FileScopeTest, ReturnsTheCanonicalPath) {
    const fs::path file = tmp_.put("Downloads/a.png", "png");
    const auto result = scope_.check(tmp_.path() / "Downloads/./shots/../a.png");
    // "shots" does not exist, so its ".." cannot be resolved: refused.
    EXPECT_FALSE(result.ok());
    tmp_.mkdir("Downloads/shots");
    const auto resolved = scope_.check(tmp_.path() / "Downloads/./shots/../a.png");
    ASSERT_TRUE(resolved.ok()) << resolved.error();
    EXPECT_EQ(*resolved, file);
}

TEST_F(FileScopeTest, ComparesWholeComponents) {
    expect_forbidden(tmp_.put("Downloads2/a.png", "png"));
    expect_forbidden(tmp_.path() / "Downloads2");
    expect_forbidden(tmp_.path() / "Download");
}

TEST_F(FileScopeTest, RefusesDotDotEscapes) {
    tmp_.put("Documents/secret.txt", "secret");
    expect_forbidden(tmp_.path() / "Downloads/../Documents/secret.txt");
    expect_forbidden(tmp_.path() / "Downloads/missing/../../Documents/secret.txt");
    expect_forbidden(tmp_.path() / "Downloads/missing/../a.png");
    expect_forbidden(tmp_.path() / "Downloads/..");
}

TEST_F(FileScopeTest, RefusesSymlinksLeadingOut) {
    const fs::path secret = tmp_.put("Documents/secret.txt", "secret");
    fs::create_symlink(secret, tmp_.path() / "Downloads/link.txt");
    fs::create_directory_symlink(tmp_.path() / "Documents", tmp_.path() / "Downloads/docs");
    expect_forbidden(tmp_.path() / "Downloads/link.txt");
    expect_forbidden(tmp_.path() / "Downloads/docs/secret.txt");
    // A file that would be created through the linked folder.
    expect_forbidden(tmp_.path() / "Downloads/docs/new.txt");
}

TEST_F(FileScopeTest, RefusesDanglingSymlinks) {
    fs::create_symlink(tmp_.path() / "Documents/not-yet.txt", tmp_.path() / "Downloads/dangling");
    expect_forbidden(tmp_.path() / "Downloads/dangling");
    expect_forbidden(tmp_.path() / "Downloads/dangling/below");
}

TEST_F(FileScopeTest, AdmitsSymlinksThatStayInside) {
    const fs::path file = tmp_.put("Downloads/real.png", "png");
    fs::create_symlink(file, tmp_.path() / "Downloads/alias.png");
    const auto result = scope_.check(tmp_.path() / "Downloads/alias.png");
    ASSERT_TRUE(result.ok()) << result.error();
    EXPECT_EQ(*result, file);
}

TEST_F(FileScopeTest, AdmitsFilesThatDoNotExistYet) {
    const auto result = scope_.check(tmp_.path() / "Downloads/new/folder/shot.png");
    ASSERT_TRUE(result.ok()) << result.error();
    EXPECT_EQ(*result, tmp_.path() / "Downloads/new/folder/shot.png");
}

TEST_F(FileScopeTest, AdmitsPathsBelowARootThatDoesNotExistYet) {
    EXPECT_TRUE(scope_.check(tmp_.path() / "TarnScreenshot/shot.png").ok());
    // Once it exists it is still the same root.
    tmp_.mkdir("TarnScreenshot");
    EXPECT_TRUE(scope_.check(tmp_.path() / "TarnScreenshot/shot.png").ok());
    expect_forbidden(tmp_.path() / "TarnScreenshotX/shot.png");
}

TEST_F(FileScopeTest, FollowsARootThatIsASymlink) {
    const fs::path real = tmp_.mkdir("real-pictures");
    fs::create_directory_symlink(real, tmp_.path() / "Pictures");
    const FileScope scope({tmp_.path() / "Pictures"});
    const fs::path file = tmp_.put("real-pictures/a.png", "png");
    EXPECT_TRUE(scope.check(tmp_.path() / "Pictures/a.png").ok());
    EXPECT_TRUE(scope.check(file).ok());
}

TEST_F(FileScopeTest, RefusesRelativePaths) {
    expect_forbidden("Downloads/a.png");
    expect_forbidden("");
}

TEST_F(FileScopeTest, AllowFileAdmitsExactlyThatFile) {
    const fs::path picked = tmp_.path() / "Documents/export.png";
    expect_forbidden(picked);
    scope_.allow_file(picked);
    const auto result = scope_.check(picked);
    ASSERT_TRUE(result.ok()) << result.error();
    EXPECT_EQ(*result, picked);
    // Also once the file exists.
    tmp_.put("Documents/export.png", "png");
    EXPECT_TRUE(scope_.check(picked).ok());
    expect_forbidden(tmp_.path() / "Documents/export.png.bak");
    expect_forbidden(tmp_.path() / "Documents/other.png");
    expect_forbidden(tmp_.path() / "Documents");
    expect_forbidden(picked / "below");
}

TEST(DefaultFileScopeTest, CoversTheKnownFoldersAndTarnScreenshotInHome) {
    testing::TempFolder tmp;
    const KnownFolders folders{
        .downloads = tmp.path() / "home/Downloads",
        .pictures = tmp.path() / "home/Pictures",
        .desktop = tmp.path() / "home/Desktop",
        .temp_captures = tmp.path() / "run/tarn-screenshot-captures",
        .app_local_data = tmp.path() / "home/.local/share/com.tarn.screenshot",
        .home = tmp.path() / "home",
    };
    const FileScope scope = default_file_scope(folders);
    for (const char* admitted : {"home/Downloads/a.png", "home/Pictures/a.png",
                                 "home/Desktop/a.png", "run/tarn-screenshot-captures/capture-1.png",
                                 "home/.local/share/com.tarn.screenshot/library/manifest.json",
                                 "home/TarnScreenshot/a.png"}) {
        EXPECT_TRUE(scope.check(tmp.path() / admitted).ok()) << admitted;
    }
    for (const char* refused : {"home/Documents/a.txt", "home/a.png", "run/other.png",
                                "home/.local/share/other/x", "home"}) {
        EXPECT_FALSE(scope.check(tmp.path() / refused).ok()) << refused;
    }
}

TEST(DefaultFileScopeTest, AFolderNotFoundAdmitsNothing) {
    const FileScope scope = default_file_scope(KnownFolders{});
    EXPECT_FALSE(scope.check("/").ok());
    EXPECT_FALSE(scope.check("/tmp/a.png").ok());
}

}  // namespace
}  // namespace tarn::host

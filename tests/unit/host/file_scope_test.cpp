/*
 * Tests the rule that decides which file paths may be touched: a path must resolve, links and dots
 * included, to a place inside one of the scope's roots or to a file admitted by name. The fixture
 * builds a scope over a temporary folder, and the tests lay out real files and links before
 * calling check(), which returns either the resolved path or an error that names the path as
 * given. The later tests look at default_file_scope, which derives its roots from the user's known
 * folders. Missing files matter as much as existing ones, because a path is also checked before a
 * file is created.
 */
#include "host/file_scope.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "temp_folder.h"

namespace tarn::host {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

class FileScopeTest : public ::testing::Test {
  protected:
    // The second root is deliberately not created, for the test of roots that appear later. The
    // folders made in the body are neighbours outside both roots.
    FileScopeTest() : scope_({tmp_.mkdir("Downloads"), tmp_.path() / "TarnScreenshot"}) {
        tmp_.mkdir("Downloads2");
        tmp_.mkdir("Documents");
    }

    // Expects `path` refused with the text that names it as given.
    void expect_forbidden(const fs::path& path) {
        const auto result = scope_.check(path);
        // A failed ASSERT leaves only this helper, so the calling test goes on with its next line.
        ASSERT_FALSE(result.ok()) << path;
        EXPECT_EQ(result.error(), "forbidden path: " + path.string());
    }

    // Must stay above `scope_`, whose construction uses it.
    testing::TempFolder tmp_;
    FileScope scope_;
};

TEST_F(FileScopeTest, AdmitsFilesInsideARootAndTheRootItself) {
    const fs::path file = tmp_.put("Downloads/shots/a.png", "png");
    const auto result = scope_.check(file);
    ASSERT_TRUE(result.ok()) << result.error();
    // The resolved path is returned, which here equals the one given.
    EXPECT_EQ(*result, file);
    EXPECT_TRUE(scope_.check(tmp_.path() / "Downloads").ok());
    // A trailing slash on a root changes nothing.
    EXPECT_TRUE(scope_.check(tmp_.path() / "Downloads/").ok());
}

TEST_F(FileScopeTest, ReturnsTheCanonicalPath) {
    const fs::path file = tmp_.put("Downloads/a.png", "png");
    const auto result = scope_.check(tmp_.path() / "Downloads/./shots/../a.png");
    // "shots" does not exist, so its ".." cannot be resolved: refused.
    EXPECT_FALSE(result.ok());
    tmp_.mkdir("Downloads/shots");
    // The same text as before is accepted now that "shots" is a real folder whose parent can be
    // found.
    const auto resolved = scope_.check(tmp_.path() / "Downloads/./shots/../a.png");
    ASSERT_TRUE(resolved.ok()) << resolved.error();
    EXPECT_EQ(*resolved, file);
}

TEST_F(FileScopeTest, ComparesWholeComponents) {
    // "Downloads2" begins with the text of the root "Downloads", so comparing plain strings would
    // let it in. "Download" below is the opposite case, a shorter name.
    expect_forbidden(tmp_.put("Downloads2/a.png", "png"));
    expect_forbidden(tmp_.path() / "Downloads2");
    expect_forbidden(tmp_.path() / "Download");
}

TEST_F(FileScopeTest, RefusesDotDotEscapes) {
    tmp_.put("Documents/secret.txt", "secret");
    expect_forbidden(tmp_.path() / "Downloads/../Documents/secret.txt");
    expect_forbidden(tmp_.path() / "Downloads/missing/../../Documents/secret.txt");
    // Cancelling "missing/.." as text would give Downloads/a.png, inside the root; it is refused
    // because a folder that does not exist has no parent to step to.
    expect_forbidden(tmp_.path() / "Downloads/missing/../a.png");
    // This is the parent of the root, one step too far up.
    expect_forbidden(tmp_.path() / "Downloads/..");
}

TEST_F(FileScopeTest, RefusesSymlinksLeadingOut) {
    const fs::path secret = tmp_.put("Documents/secret.txt", "secret");
    fs::create_symlink(secret, tmp_.path() / "Downloads/link.txt");
    fs::create_directory_symlink(tmp_.path() / "Documents", tmp_.path() / "Downloads/docs");
    expect_forbidden(tmp_.path() / "Downloads/link.txt");
    // Here the link is in the middle of the path, so it is not enough to examine the last part.
    expect_forbidden(tmp_.path() / "Downloads/docs/secret.txt");
    // A file that would be created through the linked folder.
    expect_forbidden(tmp_.path() / "Downloads/docs/new.txt");
}

TEST_F(FileScopeTest, RefusesDanglingSymlinks) {
    // The target is missing, but writing through the link would create it in Documents. A dangling
    // link must therefore not be taken for an ordinary file that does not exist yet.
    fs::create_symlink(tmp_.path() / "Documents/not-yet.txt", tmp_.path() / "Downloads/dangling");
    expect_forbidden(tmp_.path() / "Downloads/dangling");
    expect_forbidden(tmp_.path() / "Downloads/dangling/below");
}

TEST_F(FileScopeTest, AdmitsSymlinksThatStayInside) {
    const fs::path file = tmp_.put("Downloads/real.png", "png");
    fs::create_symlink(file, tmp_.path() / "Downloads/alias.png");
    const auto result = scope_.check(tmp_.path() / "Downloads/alias.png");
    ASSERT_TRUE(result.ok()) << result.error();
    // The caller gets the link's target and not the alias, so it works on the file that was
    // judged.
    EXPECT_EQ(*result, file);
}

TEST_F(FileScopeTest, AdmitsFilesThatDoNotExistYet) {
    // Neither "new" nor "folder" exists; missing parts are kept as written behind the part that
    // does.
    const auto result = scope_.check(tmp_.path() / "Downloads/new/folder/shot.png");
    ASSERT_TRUE(result.ok()) << result.error();
    EXPECT_EQ(*result, tmp_.path() / "Downloads/new/folder/shot.png");
}

TEST_F(FileScopeTest, AdmitsPathsBelowARootThatDoesNotExistYet) {
    EXPECT_TRUE(scope_.check(tmp_.path() / "TarnScreenshot/shot.png").ok());
    // Once it exists it is still the same root.
    tmp_.mkdir("TarnScreenshot");
    // Creating the folder after the scope was built must not change the answer, since the
    // application may make it on first use.
    EXPECT_TRUE(scope_.check(tmp_.path() / "TarnScreenshot/shot.png").ok());
    expect_forbidden(tmp_.path() / "TarnScreenshotX/shot.png");
}

TEST_F(FileScopeTest, FollowsARootThatIsASymlink) {
    const fs::path real = tmp_.mkdir("real-pictures");
    fs::create_directory_symlink(real, tmp_.path() / "Pictures");
    const FileScope scope({tmp_.path() / "Pictures"});
    const fs::path file = tmp_.put("real-pictures/a.png", "png");
    // The root was given as a link, so both the path through the link and the real path count as
    // inside it.
    EXPECT_TRUE(scope.check(tmp_.path() / "Pictures/a.png").ok());
    EXPECT_TRUE(scope.check(file).ok());
}

TEST_F(FileScopeTest, RefusesRelativePaths) {
    expect_forbidden("Downloads/a.png");
    // An empty path is relative too, and must not resolve to the working folder.
    expect_forbidden("");
}

TEST_F(FileScopeTest, AllowFileAdmitsExactlyThatFile) {
    const fs::path picked = tmp_.path() / "Documents/export.png";
    // Refused first, which shows that the admission below comes from allow_file alone.
    expect_forbidden(picked);
    scope_.allow_file(picked);
    const auto result = scope_.check(picked);
    ASSERT_TRUE(result.ok()) << result.error();
    EXPECT_EQ(*result, picked);
    // Also once the file exists.
    tmp_.put("Documents/export.png", "png");
    EXPECT_TRUE(scope_.check(picked).ok());
    // The grant covers one path: not a longer name, a neighbour, the folder around it, or anything
    // below it.
    expect_forbidden(tmp_.path() / "Documents/export.png.bak");
    expect_forbidden(tmp_.path() / "Documents/other.png");
    expect_forbidden(tmp_.path() / "Documents");
    expect_forbidden(picked / "below");
}

TEST_F(FileScopeTest, RefusesAPartAfterAFile) {
    tmp_.put("Downloads/a.png", "png");
    // As text, "a.png/../a.png" shortens to the file itself, but nothing can follow a regular file
    // in a path, so every one of these is refused.
    for (const char* tail : {"a.png/", "a.png/.", "a.png/..", "a.png/x", "a.png/../a.png"}) {
        expect_forbidden(tmp_.path() / "Downloads" / tail);
    }
}

TEST_F(FileScopeTest, ResolvesEveryPartOfADeepTree) {
    // 400 folders deep, with a link half-way down that leads back up inside the root.
    std::string deep = "Downloads";
    // Gives 200 folders named "d", one named "m" and 199 more named "d". The single "m" marks the
    // middle so that the path can be cut there.
    for (int i = 0; i < 400; ++i) deep += i == 200 ? "/m" : "/d";
    const fs::path bottom = tmp_.put(deep + "/shot.png", "png");
    const fs::path middle = tmp_.path() / deep.substr(0, deep.find("/m"));
    // "back" lies beside "m" and points to it, so both names lead to the same lower half.
    fs::create_directory_symlink(middle / "m", middle / "back");
    // Skips the two characters of "/m" and keeps the 199 folders below it.
    const std::string below_middle = deep.substr(deep.find("/m") + 2);
    const auto through_link =
        scope_.check(middle.string() + "/back" + below_middle + "/./shot.png");
    ASSERT_TRUE(through_link.ok()) << through_link.error();
    EXPECT_EQ(*through_link, bottom);
    // From the bottom folder this goes up one, down one, up two and down two, which ends in the
    // same folder and finds the same file.
    const auto up_and_down =
        scope_.check(bottom.parent_path().string() + "/../d/../../d/d/shot.png");
    ASSERT_TRUE(up_and_down.ok()) << up_and_down.error();
    EXPECT_EQ(*up_and_down, bottom);
    // After hundreds of real parts, the missing ones are still kept as written.
    const auto missing = scope_.check(bottom.parent_path() / "new/shot.png");
    ASSERT_TRUE(missing.ok()) << missing.error();
    EXPECT_EQ(*missing, bottom.parent_path() / "new/shot.png");
}

TEST_F(FileScopeTest, RefusesPathsBeyondTheSystemsLimitsFromTheirTextAlone) {
    // The first part below the root is a link to itself: a look at the disk would answer
    // "forbidden path", so the limit's text shows that the path was judged before any look.
    fs::create_symlink("loop", tmp_.path() / "Downloads/loop");
    const std::string loop = (tmp_.path() / "Downloads/loop").string();
    // Long paths are cut to their first 64 bytes and an ellipsis in the message.
    const auto shown = [](const std::string& path) { return path.substr(0, 64) + "\u2026"; };
    std::string many_parts = loop;
    // Adds 200,000 bytes, so the total length is what gets reported, not the number of parts.
    for (int i = 0; i < 100'000; ++i) many_parts += "/a";
    // The slash brings the total to exactly 4096, one byte over the limit.
    const std::string too_long = loop + "/" + std::string(4095 - loop.size(), 'n');
    // The whole path is short, so only the limit on a single part can refuse it.
    const std::string long_name = loop + "/" + std::string(256, 'n') + "/a.png";
    const struct {
        std::string path;
        std::string error;
    } cases[] = {
        {many_parts, "path " + shown(many_parts) + " is " + std::to_string(many_parts.size()) +
                         " bytes long, more than the 4095 the system allows"},
        {too_long, "path " + shown(too_long) + " is 4096 bytes long, more than the 4095 the " +
                       "system allows"},
        {long_name, "path " + shown(long_name) +
                        " has a part of 256 bytes, more than the 255 the system allows"},
    };
    for (const auto& c : cases) {
        const auto result = scope_.check(c.path);
        ASSERT_FALSE(result.ok()) << c.path.size();
        EXPECT_EQ(result.error(), c.error);
    }

    // At the limits a path is judged on what the disk holds: here an ordinary missing file.
    const std::string downloads = (tmp_.path() / "Downloads").string();
    std::string longest = downloads;
    while (longest.size() + 2 <= 4095) longest += "/a";
    // The loop stops at 4094 or 4095 bytes, depending on the length of the temporary folder's
    // path. One more letter fills the gap where needed, lengthening the last part and adding no
    // new one.
    longest.resize(4095, 'a');
    for (const std::string& path :
         {longest, downloads + "/" + std::string(255, 'n') + "/" + std::string(255, 'm')}) {
        const auto result = scope_.check(path);
        ASSERT_TRUE(result.ok()) << result.error();
        EXPECT_EQ(result->string(), path);
    }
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
    // Each of these lies next to or above an admitted folder. Home itself stays closed although
    // the TarnScreenshot folder within it is a root.
    for (const char* refused : {"home/Documents/a.txt", "home/a.png", "run/other.png",
                                "home/.local/share/other/x", "home"}) {
        EXPECT_FALSE(scope.check(tmp.path() / refused).ok()) << refused;
    }
}

TEST_F(FileScopeTest, RefusesANulCharacterInsteadOfCuttingThePathThere) {
    tmp_.put("Downloads/a.png", "png");
    tmp_.put("Documents/secret.txt", "secret");
    const std::string downloads = (tmp_.path() / "Downloads").string();
    // Cut at the NUL, the first path would name an existing picture and the second the root
    // itself, and both would be admitted.
    for (const std::string& tail : {"/a.png\0.txt"s, "\0/../Documents/secret.txt"s}) {
        const auto result = scope_.check(downloads + tail);
        ASSERT_FALSE(result.ok()) << *result;
        std::string shown = tail;
        // The message writes the NUL as a backslash and a zero, so the expected text is built the
        // same way.
        shown.replace(shown.find('\0'), 1, "\\0");
        EXPECT_EQ(result.error(),
                  "path " + downloads + shown + " must not contain a NUL character");
    }
}

// A user folder that user-dirs sets to the home folder (one never made), or one that holds home.
TEST(DefaultFileScopeTest, AUserFolderThatIsOrHoldsHomeOpensNothingOfHome) {
    testing::TempFolder tmp;
    const fs::path home = tmp.mkdir("home");
    tmp.put("home/.ssh/id_rsa", "key");
    fs::create_directory_symlink(home, tmp.path() / "home-link");
    struct Case {
        const char* name;
        // Picks which of the user folders the case replaces with `value`; the others keep their
        // usual places below home.
        fs::path KnownFolders::*folder;
        fs::path value;
        fs::path home;  // as $HOME names it
    };
    // The trailing slash, the link and the file system root show that home is recognised by what a
    // path resolves to, not by its spelling.
    const Case cases[] = {
        {"Pictures is home", &KnownFolders::pictures, home, home},
        {"Downloads is home", &KnownFolders::downloads, home, home},
        {"Desktop is home", &KnownFolders::desktop, home / "", home},
        {"Pictures is home through a link", &KnownFolders::pictures, home,
         tmp.path() / "home-link"},
        {"Downloads holds home", &KnownFolders::downloads, tmp.path(), home},
        {"Desktop is the file system root", &KnownFolders::desktop, "/", home},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KnownFolders folders{
            .downloads = home / "Downloads",
            .pictures = home / "Pictures",
            .desktop = home / "Desktop",
            .temp_captures = tmp.path() / "run/tarn-screenshot-captures",
            .app_local_data = home / ".local/share/com.tarn.screenshot",
            .home = c.home,
        };
        // Done before the scope is built, because the roots are derived from the folders at that
        // moment.
        folders.*c.folder = c.value;
        const FileScope scope = default_file_scope(folders);
        // The key is also tried through the link to home. The file beside the captures folder
        // shows that a folder holding home is dropped as a whole and does not open its other
        // contents.
        for (const fs::path& refused :
             {home / ".ssh/id_rsa", home / ".ssh", home, home / "notes.txt",
              tmp.path() / "home-link/.ssh/id_rsa", tmp.path() / "run/other.png"}) {
            const auto result = scope.check(refused);
            ASSERT_FALSE(result.ok()) << refused << " admitted as " << *result;
            EXPECT_EQ(result.error(), "forbidden path: " + refused.string());
        }
        // The folders the features use keep working, and so do the user folders that are real.
        std::vector<fs::path> admitted = {
            home / ".local/share/com.tarn.screenshot/library/manifest.json",
            tmp.path() / "run/tarn-screenshot-captures/capture-1.png",
            home / "TarnScreenshot/a.png"};
        for (const auto field :
             {&KnownFolders::downloads, &KnownFolders::pictures, &KnownFolders::desktop}) {
            // The replaced folder is left out, since it no longer opens anything.
            if (field != c.folder) admitted.push_back(folders.*field / "a.png");
        }
        for (const fs::path& path : admitted) EXPECT_TRUE(scope.check(path).ok()) << path;
    }
}

TEST(DefaultFileScopeTest, AFolderNotFoundAdmitsNothing) {
    // Every folder path is empty here. An empty root must match nothing; taken as a prefix, it
    // would match every path.
    const FileScope scope = default_file_scope(KnownFolders{});
    EXPECT_FALSE(scope.check("/").ok());
    EXPECT_FALSE(scope.check("/tmp/a.png").ok());
}

}  // namespace
}  // namespace tarn::host

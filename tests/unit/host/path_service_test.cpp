/*
 * Checks how the path service turns JSON arguments into paths, using a fixed set of folders so
 * that no result depends on the machine. Both commands run through tables of arguments and
 * expected results. resolve_directory puts a relative path under a named folder and is strict
 * about what it accepts, while join only combines and normalises the pieces it is given. Errors
 * are compared as whole strings, so a change of wording has to be made here too.
 */
#include "host/services/path_service.h"

#include <gtest/gtest.h>

#include <string>

namespace tarn::host::services {
namespace {

using base::Json;
using namespace std::string_literals;

KnownFolders folders() {
    return KnownFolders{
        .downloads = "/home/u/Downloads",
        .pictures = "/home/u/Pictures",
        .desktop = "/home/u/Desktop",
        .temp_captures = "/run/user/1000/tarn-screenshot-captures",
        .app_local_data = "/home/u/.local/share/com.tarn.screenshot",
        .home = "/home/u",
    };
}

// One row of the table below. Rows that expect a path leave out the last field, and rows that
// expect an error set it to false.
struct ResolveCase {
    Json args;
    std::string expected;  // the path, or the error text
    bool ok = true;
};

TEST(PathServiceTest, ResolveDirectory) {
    // Names are case-sensitive, and a null or empty path gives the folder itself. Temp resolves to
    // /run/user/1000, the parent of temp_captures, so the caller names the captures folder in its
    // path. A ".." is refused even where the result would remain under the base:
    // "TarnScreenshot/../.ssh" is still inside Home. The NUL row needs the s suffix, or the string
    // would end at "a.png"; the error shows the NUL as a backslash and a zero.
    const ResolveCase cases[] = {
        {{{"directory", "AppLocalData"}}, "/home/u/.local/share/com.tarn.screenshot"},
        {{{"directory", "AppLocalData"}, {"path", "library/manifest.json"}},
         "/home/u/.local/share/com.tarn.screenshot/library/manifest.json"},
        {{{"directory", "Download"}, {"path", "a.png"}}, "/home/u/Downloads/a.png"},
        {{{"directory", "Picture"}, {"path", nullptr}}, "/home/u/Pictures"},
        {{{"directory", "Desktop"}, {"path", ""}}, "/home/u/Desktop"},
        {{{"directory", "Temp"}, {"path", "tarn-screenshot-captures/c.png"}},
         "/run/user/1000/tarn-screenshot-captures/c.png"},
        {{{"directory", "Home"}, {"path", "TarnScreenshot"}}, "/home/u/TarnScreenshot"},
        {{{"directory", "Documents"}}, "unknown base directory: Documents", false},
        {{{"directory", "download"}}, "unknown base directory: download", false},
        {{{"directory", "Home"}, {"path", "/etc/passwd"}},
         "path /etc/passwd must be relative to the base directory Home",
         false},
        {{{"directory", "Home"}, {"path", "TarnScreenshot/../.ssh/id_ed25519"}},
         "path TarnScreenshot/../.ssh/id_ed25519 must not contain \"..\"",
         false},
        {{{"directory", "Download"}, {"path", "a.png\0.txt"s}},
         "path a.png\\0.txt must not contain a NUL character",
         false},
        {{{"path", "a"}},
         "invalid args `directory` for command `resolve_directory`: missing required key "
         "directory",
         false},
        {{{"directory", 15}},
         "invalid args `directory` for command `resolve_directory`: invalid type: number, "
         "expected a string",
         false},
    };
    const PathService service(folders());
    for (const auto& c : cases) {
        const auto result = service.resolve_directory(c.args);
        // Stops on the wrong outcome, because the checks below read either the value or the error
        // depending on it.
        ASSERT_EQ(result.ok(), c.ok) << c.args.dump() << (result.ok() ? "" : result.error());
        if (c.ok) {
            EXPECT_EQ(*result, Json(c.expected)) << c.args.dump();
        } else {
            EXPECT_EQ(result.error(), c.expected) << c.args.dump();
        }
    }
}

// An empty folder field means the folder was not found. The service reports that by name rather
// than returning an empty path.
TEST(PathServiceTest, AFolderThatWasNotFoundIsAnError) {
    KnownFolders none = folders();
    none.desktop.clear();
    const auto result = PathService(none).resolve_directory({{"directory", "Desktop"}});
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error(), "the Desktop folder is not known");
}

// Unlike resolve_directory, join accepts ".." and works it out by text: "a", "", "./b" and
// "c/../d" give "a/b/d", since the empty piece and "." vanish and ".." cancels "c". A leading ".."
// has nothing to cancel and stays. A later piece that starts with a slash is still appended, not
// taken as a new root. A slash at the very end is kept, and no pieces at all give ".".
TEST(PathServiceTest, Join) {
    const std::pair<Json, std::string> cases[] = {
        {Json::array({"/home/u/.local/share/com.tarn.screenshot", "library", "manifest.json"}),
         "/home/u/.local/share/com.tarn.screenshot/library/manifest.json"},
        {Json::array({"/home/u/", "/Pictures/", "a.png"}), "/home/u/Pictures/a.png"},
        {Json::array({"a", "", "./b", "c/../d"}), "a/b/d"},
        {Json::array({"a", ".."}), "."},
        {Json::array({"..", "a"}), "../a"},
        {Json::array({"/", "a"}), "/a"},
        {Json::array({"a", "b/"}), "a/b/"},
        {Json::array(), "."},
    };
    const PathService service(folders());
    for (const auto& [paths, expected] : cases) {
        const auto result = service.join({{"paths", paths}});
        ASSERT_TRUE(result.ok()) << paths.dump() << result.error();
        EXPECT_EQ(*result, Json(expected)) << paths.dump();
    }
    // One piece of the wrong type fails the whole call; nothing is converted or skipped.
    const auto bad = service.join({{"paths", Json::array({"a", 1})}});
    ASSERT_FALSE(bad.ok());
    EXPECT_EQ(bad.error(),
              "invalid args `paths` for command `join`: invalid type: number, expected a string");
    // The error names the piece that holds the NUL, not the joined path.
    const auto nul = service.join({{"paths", Json::array({"/home/u", "a\0/b"s})}});
    ASSERT_FALSE(nul.ok()) << *nul;
    EXPECT_EQ(nul.error(), "path a\\0/b must not contain a NUL character");
}

}  // namespace
}  // namespace tarn::host::services

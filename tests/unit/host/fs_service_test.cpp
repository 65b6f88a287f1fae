/*
 * Runs FsService's file commands against a real temporary folder tree and checks the JSON answer
 * or the exact error text, then often the disk itself. The fixture builds the tree, derives the
 * known folders from it, the file scope from those, and the service from both. Most tests pass a
 * command name and a JSON argument object through `call`, by way of `expect_value` or
 * `expect_error`. The tree holds entries inside the scope, entries outside it and a link leading
 * from one to the other, so a refusal can be told from a missing file. Tests that need other
 * folders build their own service.
 */
#include "host/services/fs_service.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "base/base64.h"
#include "temp_folder.h"

namespace tarn::host::services {
namespace {

namespace fs = std::filesystem;
using base::Json;
using namespace std::string_literals;

// Builds the JSON form in which the service returns file bytes and also accepts them as `data`: an
// object with one key holding base64 text. The view keeps its length, so NUL bytes in `text` are
// encoded like the rest.
Json bytes_of(std::string_view text) {
    const std::vector<uint8_t> raw(text.begin(), text.end());
    return Json{{"$tarnBytes", base::base64::encode(raw)}};
}

// Reads straight from disk, so a check with it does not depend on the service's own `read_file`. A
// file that cannot be opened gives an empty string, which means a comparison with non-empty text
// also proves that the file is there.
std::string contents(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Each test gets a new instance and so a new tree; a test may delete or overwrite entries without
// affecting the next one.
class FsServiceTest : public ::testing::Test {
  protected:
    FsServiceTest()
        : folders_(testing::user_folders_in(tmp_)),
          scope_(default_file_scope(folders_)),
          fs_(folders_, scope_) {
        tmp_.put("home/Downloads/a.txt", "alpha");
        // The explicit length is needed because the bytes begin with a NUL; built from the bare
        // literal, the string would be empty.
        tmp_.put("home/Downloads/sub/b.bin", std::string("\0\1\2", 3));
        // Documents is not part of the default scope. This file is the target that the refusal
        // tests try to reach directly, with "..", and through the `docs` link.
        tmp_.put("home/Documents/secret.txt", "secret");
        tmp_.put("home/.local/share/com.tarn.screenshot/library/manifest.json", "{\"v\":1}");
        // Lies directly in the folder that the base directory Temp names, but beside the captures
        // folder and not in it, so it is out of scope.
        tmp_.put("run/other.png", "png");
        // The target is relative, so it resolves within Downloads to a.txt and the link stays
        // inside the scope.
        fs::create_symlink("a.txt", downloads() / "link");
        // The link itself lies in Downloads but leads to Documents. A check of the path's text
        // alone would let docs/secret.txt through; only resolving the link shows that it leaves
        // the scope.
        fs::create_directory_symlink(tmp_.path() / "home/Documents", downloads() / "docs");
    }

    fs::path downloads() const { return folders_.downloads; }
    // Joins without normalizing, so a name such as "sub/.." or "../Documents/x" reaches the
    // service exactly as written.
    std::string in_downloads(std::string_view name) const { return (downloads() / name).string(); }

    // Maps a command name to its method, which lets tests loop over commands and keep them in
    // tables. A new command needs a line here; an unknown name records a test failure and also
    // returns an error, since ADD_FAILURE does not leave the function.
    Result<Json> call(std::string_view command, const Json& args) const {
        if (command == "exists") return fs_.exists(args);
        if (command == "mkdir") return fs_.mkdir(args);
        if (command == "read_dir") return fs_.read_dir(args);
        if (command == "read_file") return fs_.read_file(args);
        if (command == "stat") return fs_.stat(args);
        if (command == "write_file") return fs_.write_file(args);
        if (command == "remove") return fs_.remove(args);
        if (command == "rename") return fs_.rename(args);
        if (command == "write_file_pieces") return fs_.write_file_pieces(args);
        ADD_FAILURE() << "no command " << command;
        return fail("no command");
    }

    // Runs one command and expects `expected` back.
    void expect_value(std::string_view command, const Json& args, const Json& expected) const {
        const auto result = call(command, args);
        // ASSERT stops here because a failed result has no value to compare. It leaves only this
        // helper, so the calling test goes on with its next line.
        ASSERT_TRUE(result.ok()) << command << " " << args.dump() << ": " << result.error();
        EXPECT_EQ(*result, expected) << command << " " << args.dump();
    }
    // Compares the whole error text, so any change to the wording of a message must be made in
    // these tests too.
    void expect_error(std::string_view command, const Json& args,
                      const std::string& expected) const {
        const auto result = call(command, args);
        ASSERT_FALSE(result.ok()) << command << " " << args.dump() << " gave " << result->dump();
        EXPECT_EQ(result.error(), expected) << command << " " << args.dump();
    }

    // The order of these four members matters. They are initialized as declared, each from the
    // ones before it, and destroyed in reverse, so the service goes before the scope and the
    // temporary folder goes last.
    host::testing::TempFolder tmp_;
    KnownFolders folders_;
    FileScope scope_;
    FsService fs_;
};

TEST_F(FsServiceTest, AnswersOverTheTree) {
    struct Case {
        const char* command;
        Json args;
        Json expected;
    };
    // Covers absolute paths and paths relative to a base directory, and shows that null `options`
    // count as none. The `read_dir` arrays are compared in order, so entries must come sorted by
    // name. Links are listed as links, with isFile and isDirectory both false, even when they lead
    // out of the scope as `docs` does.
    const Case cases[] = {
        {"exists", {{"path", in_downloads("a.txt")}}, true},
        {"exists", {{"path", in_downloads("sub")}}, true},
        {"exists", {{"path", in_downloads("missing.txt")}}, false},
        {"exists", {{"path", "a.txt"}, {"options", {{"baseDir", "Download"}}}}, true},
        {"exists", {{"path", "sub/b.bin"}, {"options", {{"baseDir", "Download"}}}}, true},
        {"exists", {{"path", in_downloads("a.txt")}, {"options", nullptr}}, true},
        {"read_file", {{"path", in_downloads("a.txt")}}, bytes_of("alpha")},
        {"read_file", {{"path", in_downloads("link")}}, bytes_of("alpha")},
        {"read_file", {{"path", in_downloads("sub/b.bin")}}, bytes_of(std::string("\0\1\2", 3))},
        {"read_file",
         {{"path", "library/manifest.json"}, {"options", {{"baseDir", "AppLocalData"}}}},
         bytes_of("{\"v\":1}")},
        {"read_dir",
         {{"path", downloads().string()}},
         Json::array({
             {{"name", "a.txt"}, {"isDirectory", false}, {"isFile", true}, {"isSymlink", false}},
             {{"name", "docs"}, {"isDirectory", false}, {"isFile", false}, {"isSymlink", true}},
             {{"name", "link"}, {"isDirectory", false}, {"isFile", false}, {"isSymlink", true}},
             {{"name", "sub"}, {"isDirectory", true}, {"isFile", false}, {"isSymlink", false}},
         })},
        {"read_dir",
         {{"path", "sub"}, {"options", {{"baseDir", "Download"}}}},
         Json::array({{{"name", "b.bin"},
                       {"isDirectory", false},
                       {"isFile", true},
                       {"isSymlink", false}}})},
    };
    for (const Case& c : cases) expect_value(c.command, c.args, c.expected);
}

// A refusal must be the same for each command, `exists` included: answering true or false there
// would reveal what lies outside the scope.
TEST_F(FsServiceTest, RefusesPathsOutsideTheScope) {
    const fs::path home = tmp_.path() / "home";
    // Begins with the Downloads folder as text but resolves to Documents. The error repeats the
    // path as it was given, with the ".." still in it.
    const std::string escape = in_downloads("../Documents/secret.txt");
    const std::string through_link = in_downloads("docs/secret.txt");
    const std::string documents = (home / "Documents/secret.txt").string();
    const std::string other_temp = (tmp_.path() / "run/other.png").string();
    for (const char* command : {"exists", "read_file", "stat", "read_dir", "remove", "mkdir"}) {
        for (const std::string& path : {escape, through_link, documents, other_temp}) {
            expect_error(command, {{"path", path}}, "forbidden path: " + path);
        }
        // Without a base directory a relative path is not looked up anywhere. It is refused,
        // although a file called a.txt exists in Downloads.
        expect_error(command, {{"path", "a.txt"}}, "forbidden path: a.txt");
    }
    // `write_file` stands outside the loop because it needs `data` as well as a path.
    expect_error("write_file", {{"path", through_link}, {"data", Json::array({1})}},
                 "forbidden path: " + through_link);
    expect_error("write_file", {{"path", escape}, {"data", Json::array({1})}},
                 "forbidden path: " + escape);
    // Nothing was touched.
    EXPECT_EQ(contents(home / "Documents/secret.txt"), "secret");
    EXPECT_TRUE(fs::exists(tmp_.path() / "run/other.png"));
    // The base directory folder of Temp is not in the scope, only the captures folder in it.
    expect_error("read_file", {{"path", "other.png"}, {"options", {{"baseDir", "Temp"}}}},
                 "forbidden path: " + other_temp);
    // Home can be named as a base directory without being in the scope itself. The error shows the
    // joined absolute path, not the relative one from the arguments.
    expect_error("read_file",
                 {{"path", "Documents/secret.txt"}, {"options", {{"baseDir", "Home"}}}},
                 "forbidden path: " + documents);
}

// These checks concern the form of a path given with a base directory and have messages of their
// own, apart from "forbidden path". An absolute path may contain ".." and is judged by where it
// leads.
TEST_F(FsServiceTest, RefusesBadRelativePaths) {
    expect_error("read_file",
                 {{"path", "../../Documents/secret.txt"}, {"options", {{"baseDir", "Download"}}}},
                 "path ../../Documents/secret.txt must not contain \"..\"");
    // Joining an absolute path to a folder with std::filesystem drops the folder, so without this
    // check the base directory would have no effect.
    expect_error("read_file", {{"path", "/etc/passwd"}, {"options", {{"baseDir", "Download"}}}},
                 "path /etc/passwd must be relative to the base directory Download");
    expect_error("read_file", {{"path", "a.txt"}, {"options", {{"baseDir", "Documents"}}}},
                 "unknown base directory: Documents");
}

// An argument error names the argument and the command before the cause. Each case has one wrong
// argument, so the text shows which check answered.
TEST_F(FsServiceTest, FramesArgumentErrors) {
    expect_error("read_file", Json::object(),
                 "invalid args `path` for command `read_file`: missing required key path");
    expect_error("exists", {{"path", 3}},
                 "invalid args `path` for command `exists`: invalid type: number, expected a "
                 "string");
    // The path alone would be refused as forbidden, since it is relative and has no base
    // directory. Expecting the `options` error fixes the order: arguments are parsed before the
    // scope is asked.
    expect_error("exists", {{"path", "a.txt"}, {"options", "Download"}},
                 "invalid args `options` for command `exists`: invalid type: string, expected a "
                 "map");
    expect_error("mkdir", {{"path", in_downloads("x")}, {"options", {{"recursive", "yes"}}}},
                 "invalid args `options` for command `mkdir`: field `recursive`: invalid type: "
                 "string, expected a boolean");
    // 256 is the first number too large for a byte. It must be refused, because a plain cast to
    // eight bits would turn it into 0 and write a wrong byte.
    expect_error("write_file", {{"path", in_downloads("x")}, {"data", Json::array({1, 256})}},
                 "invalid args `data` for command `write_file`: invalid value: 256, expected a "
                 "byte 0..255");
    expect_error("write_file", {{"path", in_downloads("x")}, {"data", Json::array({-1})}},
                 "invalid args `data` for command `write_file`: invalid value: -1, expected a "
                 "byte 0..255");
    // Both characters belong to the base64 alphabet; only the length is wrong, as encoded text
    // comes in groups of four.
    expect_error("write_file", {{"path", in_downloads("x")}, {"data", {{"$tarnBytes", "AB"}}}},
                 "invalid args `data` for command `write_file`: Invalid base64: length 2 is not "
                 "a multiple of 4");
    expect_error("write_file", {{"path", in_downloads("x")}, {"data", "text"}},
                 "invalid args `data` for command `write_file`: invalid type: string, expected a "
                 "sequence of bytes");
    // The `mkdir` case and the `write_file` cases share the name x, so this one check shows that
    // none of them made anything before refusing.
    EXPECT_FALSE(fs::exists(downloads() / "x"));
}

// The paths here are within the scope, so the failure comes from the file system and the message
// ends with the system's text for it.
TEST_F(FsServiceTest, ReportsFailuresWithThePathAndCause) {
    const std::string missing = in_downloads("missing.txt");
    expect_error(
        "read_file", {{"path", missing}},
        "failed to read file at path: " + missing + " with error: No such file or directory");
    expect_error(
        "read_file", {{"path", in_downloads("sub")}},
        "failed to read file at path: " + in_downloads("sub") + " with error: Is a directory");
    expect_error(
        "stat", {{"path", missing}},
        "failed to get metadata of path: " + missing + " with error: No such file or directory");
    expect_error("read_dir", {{"path", in_downloads("a.txt")}},
                 "failed to read directory at path: " + in_downloads("a.txt") +
                     " with error: Not a directory");
    // Removing something that is not there is an error here, unlike std::filesystem::remove, which
    // just returns false.
    expect_error("remove", {{"path", missing}},
                 "failed to remove path: " + missing + " with error: No such file or directory");
    // `write_file` does not create missing parent folders. Empty `data` is valid, so the missing
    // folder is the only cause of the failure.
    expect_error("write_file",
                 {{"path", in_downloads("no/such/folder.png")}, {"data", Json::array()}},
                 "failed to write file at path: " + in_downloads("no/such/folder.png") +
                     " with error: No such file or directory");
}

// Uses each of the 256 byte values, so a NUL, a line ending or a byte above 127 that was changed
// on the way would show. The bytes go in once as an array of numbers and once as base64.
TEST_F(FsServiceTest, WriteThenReadGivesTheSameBytes) {
    std::string all_bytes;
    Json numbers = Json::array();
    for (int i = 0; i < 256; ++i) {
        all_bytes.push_back(static_cast<char>(i));
        numbers.push_back(i);
    }
    const std::string as_numbers = in_downloads("numbers.bin");
    expect_value("write_file", {{"path", as_numbers}, {"data", numbers}}, nullptr);
    expect_value("read_file", {{"path", as_numbers}}, bytes_of(all_bytes));
    EXPECT_EQ(contents(as_numbers), all_bytes);

    const Json relative = {{"path", "library/shot.png"},
                           {"options", {{"baseDir", "AppLocalData"}}}};
    Json write = relative;
    write["data"] = bytes_of(all_bytes);
    expect_value("write_file", write, nullptr);
    expect_value("read_file", relative, bytes_of(all_bytes));
    EXPECT_EQ(contents(folders_.app_local_data / "library/shot.png"), all_bytes);

    // Replacing leaves no temporary beside the file.
    write["data"] = bytes_of("short");
    // Five bytes replace 256, so anything left over from the longer content would show in the read
    // that follows.
    expect_value("write_file", write, nullptr);
    expect_value("read_file", relative, bytes_of("short"));
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folders_.app_local_data / "library")) {
        names.push_back(e.path().filename());
    }
    // directory_iterator gives entries in no fixed order, so the names are sorted before the
    // comparison.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"manifest.json", "shot.png"}));

    // Empty files too.
    expect_value("write_file", {{"path", in_downloads("empty")}, {"data", Json::array()}}, nullptr);
    expect_value("read_file", {{"path", in_downloads("empty")}}, bytes_of(""));
}

// A piece with `key` and `text` is written and its text kept under the key; a later piece with the
// key alone stands for that text. A piece with only `text` is written but cannot be referred to
// again.
TEST_F(FsServiceTest, WritesAFileFromPiecesKeptBetweenWrites) {
    const fs::path manifest = folders_.app_local_data / "library/manifest.json";
    Json write = {{"path", "library/manifest.json"}, {"options", {{"baseDir", "AppLocalData"}}}};
    write["pieces"] =
        Json::array({{{"text", "["}}, {{"key", "a"}, {"text", "A"}}, {{"text", "]"}}});
    expect_value("write_file_pieces", write, nullptr);
    EXPECT_EQ(contents(manifest), "[A]");
    // Only B is new here. The piece with key "a" has no text, so the A kept from the first write
    // fills it in, and the parts join to "[B,A]".
    write["pieces"] = Json::array({{{"text", "["}},
                                   {{"key", "b"}, {"text", "B"}},
                                   {{"text", ","}},
                                   {{"key", "a"}},
                                   {{"text", "]"}}});
    expect_value("write_file_pieces", write, nullptr);
    EXPECT_EQ(contents(manifest), "[B,A]");
    // A piece it does not keep: the file stays as it was.
    write["pieces"] = Json::array({{{"key", "c"}}});
    expect_error("write_file_pieces", write,
                 "invalid args `pieces` for command `write_file_pieces`: the piece c is not kept; "
                 "send its text");
    EXPECT_EQ(contents(manifest), "[B,A]");
    // A write that fails answers as the file's own write would, and what was kept before it
    // still stands in for its keys.
    fs::remove(manifest);
    // A folder in the manifest's place makes the write fail for a reason that lies outside the
    // pieces.
    fs::create_directories(manifest / "in-the-way");
    // The same target written through `write_file`. Its error is used as the expected text, so the
    // two commands must report this failure alike.
    Json whole = write;
    whole.erase("pieces");
    whole["data"] = Json::array({1});
    write["pieces"] = Json::array({{{"key", "d"}, {"text", "D"}}});
    expect_error("write_file_pieces", write, call("write_file", whole).error());
    fs::remove_all(manifest);
    // Key a was kept by the first write and b by the second. Both must have survived the refused
    // write with c and the failed one with d, which gives "AB".
    write["pieces"] = Json::array({{{"key", "a"}}, {{"key", "b"}}});
    expect_value("write_file_pieces", write, nullptr);
    EXPECT_EQ(contents(manifest), "AB");
    // The same scope as every write.
    expect_error("write_file_pieces",
                 {{"path", (tmp_.path() / "home/Documents/x").string()},
                  {"pieces", Json::array({{{"text", "x"}}})}},
                 call("write_file", {{"path", (tmp_.path() / "home/Documents/x").string()},
                                     {"data", Json::array({1})}})
                     .error());
}

// A picture written for the user (Download, Save As, the quick editor's Save) gets the mode the
// umask gives; the library and the capture files stay the user's alone; a file that exists keeps
// its mode.
TEST_F(FsServiceTest, NewFilesForTheUserGetTheUmaskModeAndTheProgramsOwnStayPrivate) {
    // This folder is not part of the default scope. `allow_file` adds the one file after the
    // service was built, so the service has to see later changes to `scope_`.
    const fs::path chosen = tmp_.mkdir("elsewhere") / "chosen.png";
    scope_.allow_file(chosen);
    const fs::path kept = tmp_.put("home/Downloads/kept.png", "old");
    // Set explicitly because the mode the file was created with depends on the umask of the test
    // run. 0640 differs from both 0644 and 0600, so a mode that was replaced by either would be
    // noticed.
    ASSERT_EQ(::chmod(kept.c_str(), 0640), 0);
    // Expected modes under each umask. A new file for the user starts from 0666: without the bits
    // of 022 that is 0644, without those of 077 it is 0600. The program's own files are 0600 under
    // both.
    struct Case {
        fs::path path;
        mode_t under_022;
        mode_t under_077;
    };
    const std::vector<Case> cases = {
        {downloads() / "download.png", 0644, 0600},
        {chosen, 0644, 0600},
        {folders_.app_local_data / "library/images/shot.png", 0600, 0600},
        {folders_.temp_captures / "capture.png", 0600, 0600},
        {kept, 0640, 0640},
    };
    // The mask drops the file type bits of st_mode and keeps the permission, set-id and sticky
    // bits. EXPECT is used because ASSERT cannot appear in a function that returns a value.
    const auto mode_of = [](const fs::path& path) {
        struct stat st {};
        EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
        return st.st_mode & 07777;
    };
    // `write_file` makes no parent folders, so the images folder has to exist before the loop.
    fs::create_directories(folders_.app_local_data / "library/images");
    for (const mode_t umask : {mode_t{022}, mode_t{077}}) {
        for (const Case& c : cases) {
            // Without this, the second round would find the file of the first and keep its mode
            // instead of creating a new one. `kept` must stay, as it is the case of an existing
            // file.
            if (c.path != kept) fs::remove(c.path);
            // The umask belongs to the whole process, so it is changed only around the call and
            // put back before the ASSERT below could leave the test. The `::` is needed because
            // the loop variable hides the function's name.
            const mode_t old_umask = ::umask(umask);
            const auto written =
                call("write_file", {{"path", c.path.string()}, {"data", bytes_of("picture")}});
            ::umask(old_umask);
            ASSERT_TRUE(written.ok()) << c.path << ": " << written.error();
            EXPECT_EQ(contents(c.path), "picture");
            EXPECT_EQ(mode_of(c.path), umask == 022 ? c.under_022 : c.under_077)
                << c.path << " under umask " << std::oct << umask;
        }
    }
}

// Moving a finished temporary file onto the link's own path would replace the link with a regular
// file. The link has to be resolved first, so that a.txt receives the content and the link stays.
TEST_F(FsServiceTest, WriteThroughAnInsideLinkReplacesItsTarget) {
    expect_value("write_file", {{"path", in_downloads("link")}, {"data", bytes_of("beta")}},
                 nullptr);
    EXPECT_TRUE(fs::is_symlink(downloads() / "link"));
    EXPECT_EQ(contents(downloads() / "a.txt"), "beta");
}

// Ignoring `append` would replace the content the caller wanted to add to, so the option is
// refused and the file left as it was.
TEST_F(FsServiceTest, RefusesOptionsItCannotHonour) {
    const std::string path = in_downloads("a.txt");
    expect_error("write_file",
                 {{"path", path}, {"data", bytes_of("more")}, {"options", {{"append", true}}}},
                 "failed to write file at path: " + path +
                     " with error: the option append is not supported");
    EXPECT_EQ(contents(downloads() / "a.txt"), "alpha");
}

TEST_F(FsServiceTest, Stat) {
    const fs::path file = downloads() / "a.txt";
    // The first entry is the access time, the second the modification time. `mtime` is in whole
    // milliseconds: 1700000000 s and 123456789 ns give 1700000000123, with the remaining 456789 ns
    // dropped.
    const timespec times[2] = {{1700000000, 0}, {1700000000, 123456789}};
    ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
    expect_value("stat", {{"path", file.string()}},
                 {{"size", 5},
                  {"isFile", true},
                  {"isDirectory", false},
                  {"isSymlink", false},
                  {"mtime", 1700000000123}});
    // Called directly because a folder's size and modification time are not known in advance; only
    // the fields that are certain get checked.
    const auto folder = fs_.stat({{"path", "sub"}, {"options", {{"baseDir", "Download"}}}});
    ASSERT_TRUE(folder.ok()) << folder.error();
    EXPECT_EQ((*folder)["isDirectory"], true);
    EXPECT_EQ((*folder)["isFile"], false);
    EXPECT_TRUE((*folder)["mtime"].is_number_integer());
    // A link is followed.
    const auto link = fs_.stat({{"path", in_downloads("link")}});
    ASSERT_TRUE(link.ok()) << link.error();
    // This field shows that the link was followed, in contrast to `read_dir`, which reports the
    // link itself. The size would be 5 either way, as the link's own text "a.txt" is as long as
    // "alpha".
    EXPECT_EQ((*link)["isFile"], true);
    EXPECT_EQ((*link)["size"], 5);
}

TEST_F(FsServiceTest, MkdirMakesFoldersAndParentsWhenRecursive) {
    const std::string nested = in_downloads("x/y/z");
    // Without `recursive` only the last folder is made, and here x and x/y are missing as well.
    expect_error(
        "mkdir", {{"path", nested}},
        "failed to create directory at path: " + nested + " with error: No such file or directory");
    expect_value("mkdir", {{"path", nested}, {"options", {{"recursive", true}}}}, nullptr);
    EXPECT_TRUE(fs::is_directory(nested));
    // An existing folder is fine only when recursive.
    expect_value("mkdir", {{"path", nested}, {"options", {{"recursive", true}}}}, nullptr);
    expect_error("mkdir", {{"path", nested}},
                 "failed to create directory at path: " + nested + " with error: File exists");
    // Works without `recursive` because the library folder already exists in the tree.
    expect_value("mkdir", {{"path", "library/thumbs"}, {"options", {{"baseDir", "AppLocalData"}}}},
                 nullptr);
    EXPECT_TRUE(fs::is_directory(folders_.app_local_data / "library/thumbs"));
    // A root that does not exist yet can be made.
    expect_value("mkdir", {{"path", "TarnScreenshot"}, {"options", {{"baseDir", "Home"}}}},
                 nullptr);
    EXPECT_TRUE(fs::is_directory(folders_.home / "TarnScreenshot"));
}

TEST_F(FsServiceTest, Remove) {
    expect_value("remove", {{"path", in_downloads("a.txt")}}, nullptr);
    expect_value("exists", {{"path", in_downloads("a.txt")}}, false);
    const std::string sub = in_downloads("sub");
    // Without `recursive` only an empty folder can be removed. The folder still holds b.bin, and
    // the system's refusal is passed on.
    expect_error("remove", {{"path", sub}},
                 "failed to remove path: " + sub + " with error: Directory not empty");
    expect_value("exists", {{"path", sub}}, true);
    expect_value("remove",
                 {{"path", "sub"}, {"options", {{"baseDir", "Download"}, {"recursive", true}}}},
                 nullptr);
    expect_value("exists", {{"path", sub}}, false);
}

TEST_F(FsServiceTest, RefusesANulCharacterInThePath) {
    // The `s` suffix keeps the text after the NUL; as a plain C string this would be empty and the
    // test would check nothing but a.txt.
    const std::string nul_tail = "\0.png"s;
    const std::string absolute = in_downloads("a.txt") + nul_tail;
    // The message shows the NUL as a backslash and a zero, so the error text itself contains no
    // NUL.
    const std::string absolute_error =
        "path " + in_downloads("a.txt") + "\\0.png must not contain a NUL character";
    const Json relative = {{"path", "a.txt" + nul_tail}, {"options", {{"baseDir", "Download"}}}};
    const std::string relative_error = "path a.txt\\0.png must not contain a NUL character";
    // One argument object serves all these commands; `data` matters to `write_file` and does not
    // disturb the others.
    for (const char* command :
         {"exists", "mkdir", "read_dir", "read_file", "stat", "write_file", "remove"}) {
        Json args = {{"path", absolute}, {"data", bytes_of("overwritten")}};
        expect_error(command, args, absolute_error);
        args = relative;
        args["data"] = bytes_of("overwritten");
        expect_error(command, args, relative_error);
    }
    // A system call ends the path at the NUL, so a command that let it through would have acted on
    // a.txt itself, with `remove` deleting it and `write_file` overwriting it.
    EXPECT_EQ(contents(downloads() / "a.txt"), "alpha");
}

TEST_F(FsServiceTest, RecursiveRemoveSparesEachRootButEmptiesFoldersInside) {
    const fs::path home = folders_.home;
    tmp_.mkdir("home/Pictures");
    tmp_.mkdir("home/Desktop");
    tmp_.mkdir("home/TarnScreenshot");
    struct Case {
        // `path` is absolute when `base_dir` is not set. `root` is the scope folder that the path
        // ends up naming.
        std::string path;
        std::optional<std::string> base_dir;
        fs::path root;
        std::string shown;  // the path in the error text
    };
    // The same folder is reached in different spellings: in full, with "." or "sub/..", and as an
    // empty path under a base directory. The error repeats an absolute path as given, but shows
    // the joined folder when a base directory is used.
    const Case cases[] = {
        {downloads().string(), {}, downloads(), downloads().string()},
        {in_downloads("."), {}, downloads(), in_downloads(".")},
        {in_downloads("sub/.."), {}, downloads(), in_downloads("sub/..")},
        {"", "Download", downloads(), downloads().string()},
        {(home / "Pictures").string(), {}, home / "Pictures", (home / "Pictures").string()},
        {(home / "Desktop").string(), {}, home / "Desktop", (home / "Desktop").string()},
        {folders_.temp_captures.string(),
         {},
         folders_.temp_captures,
         folders_.temp_captures.string()},
        {"", "AppLocalData", folders_.app_local_data, folders_.app_local_data.string()},
        {"TarnScreenshot", "Home", home / "TarnScreenshot", (home / "TarnScreenshot").string()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const fs::path inside = c.root / "sub/deeper";
        // Made anew in each round, because the round ends by removing `sub`. It also keeps
        // "sub/.." a path whose parts exist.
        fs::create_directories(inside);
        // The stream is a temporary, so the file is written and closed at the end of this
        // statement, before the service is called.
        std::ofstream(inside / "shot.png") << "png";
        Json options = {{"recursive", true}};
        if (c.base_dir) options["baseDir"] = *c.base_dir;
        expect_error("remove", {{"path", c.path}, {"options", options}},
                     "failed to remove path: " + c.shown +
                         " with error: a folder of the file-access scope cannot be removed with "
                         "everything in it");
        EXPECT_TRUE(fs::exists(inside / "shot.png"));
        // The same recursive removal is allowed one level further down. The protection covers the
        // scope folder itself, not what is in it.
        expect_value("remove",
                     {{"path", (c.root / "sub").string()}, {"options", {{"recursive", true}}}},
                     nullptr);
        EXPECT_FALSE(fs::exists(c.root / "sub"));
        EXPECT_TRUE(fs::is_directory(c.root));
    }
}

// A user folder that user-dirs sets to the home folder itself, as it does for one never made.
TEST(FsServiceHomeAsUserFolderTest, KeepsTheRestOfHomeOutOfReach) {
    host::testing::TempFolder tmp;
    const fs::path home = tmp.mkdir("home");
    const fs::path key = tmp.put("home/.ssh/id_rsa", "key");
    const std::string key_path = key.string();
    // Goes through pointers to members so that each round points one user folder at home and
    // leaves the other two in their usual places.
    for (const auto field :
         {&KnownFolders::pictures, &KnownFolders::downloads, &KnownFolders::desktop}) {
        KnownFolders folders{.downloads = home / "Downloads",
                             .pictures = home / "Pictures",
                             .desktop = home / "Desktop",
                             .temp_captures = tmp.mkdir("run/tarn-screenshot-captures"),
                             .app_local_data = tmp.mkdir("home/.local/share/com.tarn.screenshot"),
                             .home = home};
        // Must come before the scope is built, since default_file_scope works from the folders it
        // is given.
        folders.*field = home;
        const FileScope scope = default_file_scope(folders);
        const FsService fs(folders, scope);
        // If home were accepted as a scope folder, each path below it would be allowed, this key
        // included. The expected refusal shows that such a folder does not open home.
        const std::string forbidden = "forbidden path: " + key_path;
        const Json at_key = {{"path", key_path}};
        EXPECT_EQ(fs.read_file(at_key).error(), forbidden);
        EXPECT_EQ(fs.write_file({{"path", key_path}, {"data", bytes_of("x")}}).error(), forbidden);
        EXPECT_EQ(fs.read_dir({{"path", (home / ".ssh").string()}}).error(),
                  "forbidden path: " + (home / ".ssh").string());
        EXPECT_EQ(fs.remove(at_key).error(), forbidden);
        // The answer is "forbidden path" and not the message about scope folders, because home is
        // not taken as one.
        EXPECT_EQ(fs.remove({{"path", home.string()}, {"options", {{"recursive", true}}}}).error(),
                  "forbidden path: " + home.string());
        EXPECT_EQ(contents(key), "key");
        // The library's folder is still there for the pages.
        const Json manifest = {{"path", "library/manifest.json"},
                               {"options", {{"baseDir", "AppLocalData"}}}};
        Json write = manifest;
        write["data"] = bytes_of("[]");
        // The temporary folder is shared by the three rounds, so the library already exists in the
        // second and third; `recursive` makes that no error.
        EXPECT_TRUE(fs.mkdir({{"path", "library"},
                              {"options", {{"baseDir", "AppLocalData"}, {"recursive", true}}}})
                        .ok());
        EXPECT_TRUE(fs.write_file(write).ok());
        EXPECT_EQ(*fs.read_file(manifest), bytes_of("[]"));
    }
}

TEST_F(FsServiceTest, RenameMovesTheEntryItself) {
    const fs::path library = folders_.app_local_data / "library";
    const Json local = {{"baseDir", "AppLocalData"}};
    expect_value(
        "rename",
        {{"path", "library/manifest.json"}, {"newPath", "library/aside.json"}, {"options", local}},
        nullptr);
    EXPECT_FALSE(fs::exists(library / "manifest.json"));
    EXPECT_EQ(contents(library / "aside.json"), "{\"v\":1}");

    // A folder, and a link that leads out of the scope: the link moves, its target stays.
    fs::create_directory(library / "folder");
    // Reading or writing through this link would be refused. Renaming it is allowed, because a
    // rename changes only the entry in the library folder and does not follow it.
    fs::create_symlink(tmp_.path() / "home/Documents/secret.txt", library / "outside");
    expect_value(
        "rename",
        {{"path", "library/folder"}, {"newPath", "library/folder.old"}, {"options", local}},
        nullptr);
    EXPECT_TRUE(fs::is_directory(library / "folder.old"));
    expect_value(
        "rename",
        {{"path", "library/outside"}, {"newPath", "library/outside.old"}, {"options", local}},
        nullptr);
    EXPECT_TRUE(fs::is_symlink(library / "outside.old"));
    // symlink_status looks at the entry itself. Plain fs::exists would follow a link and so answer
    // for its target.
    EXPECT_FALSE(fs::exists(fs::symlink_status(library / "outside")));
    EXPECT_EQ(contents(tmp_.path() / "home/Documents/secret.txt"), "secret");

    // Never over an existing entry.
    const std::string a = in_downloads("a.txt");
    // The system's plain rename replaces an existing file without a word, so the service has to
    // refuse this itself. The target is the link that leads to a.txt; it counts as an existing
    // entry in its own right.
    expect_error("rename", {{"path", a}, {"newPath", in_downloads("link")}},
                 "failed to rename path: " + a + " with error: File exists");
    EXPECT_EQ(contents(downloads() / "a.txt"), "alpha");
    EXPECT_TRUE(fs::is_symlink(downloads() / "link"));
}

TEST_F(FsServiceTest, RenameRefusesEntriesOutsideTheScope) {
    const std::string a = in_downloads("a.txt");
    const std::string secret = (tmp_.path() / "home/Documents/secret.txt").string();
    const std::string through_link = in_downloads("docs/secret.txt");
    const std::string escape = in_downloads("../Documents/moved.txt");
    const std::string root = downloads().string();
    struct Case {
        // `refused` is the path the error must name: the source if that is out of bounds,
        // otherwise the destination.
        std::string from, to, refused;
    };
    // Either end can cause the refusal, directly, through "..", or through the `docs` link. The
    // last two sources both name Downloads itself, once in full and once as "sub/..", and a scope
    // folder may not be moved as if it were an entry in it.
    const Case cases[] = {
        {secret, in_downloads("s.txt"), secret},
        {through_link, in_downloads("s.txt"), through_link},
        {a, escape, escape},
        {a, in_downloads("docs/a.txt"), in_downloads("docs/a.txt")},
        {root, in_downloads("../Moved"), root},
        {in_downloads("sub/.."), in_downloads("x"), in_downloads("sub/..")},
    };
    for (const Case& c : cases) {
        expect_error("rename", {{"path", c.from}, {"newPath", c.to}},
                     "forbidden path: " + c.refused);
    }
    expect_error("rename",
                 {{"path", "../x"}, {"newPath", "y"}, {"options", {{"baseDir", "Download"}}}},
                 "path ../x must not contain \"..\"");
    EXPECT_EQ(contents(downloads() / "a.txt"), "alpha");
    EXPECT_EQ(contents(secret), "secret");
    // Checks that the "sub/.." case did not move `sub`.
    EXPECT_TRUE(fs::is_directory(downloads() / "sub"));
}

TEST_F(FsServiceTest, RenameNeitherMovesAScopeFolderNorTakesAPathWithANul) {
    // Pictures inside Downloads: moving it away, or a link into its place, would change the scope.
    KnownFolders nested = folders_;
    // Pictures now lies within another scope folder, so both ends of the renames below are inside
    // Downloads. Only the rule about scope folders can refuse them.
    nested.pictures = tmp_.mkdir("home/Downloads/Pictures");
    FileScope scope = default_file_scope(nested);
    const FsService service(nested, scope);
    const std::string pictures = nested.pictures.string();
    const auto refused = service.rename({{"path", pictures}, {"newPath", in_downloads("moved")}});
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error(),
              "failed to rename path: " + pictures +
                  " with error: a folder of the file-access scope cannot be moved");
    EXPECT_TRUE(fs::is_directory(nested.pictures));

    // Takes the empty folder away so that the destination is free; otherwise the next rename could
    // be refused merely because something exists there.
    fs::remove(nested.pictures);
    // `docs` leads to Documents. Put in the place of Pictures, it would make a scope folder lead
    // to files outside the scope.
    const auto replaced = service.rename({{"path", in_downloads("docs")}, {"newPath", pictures}});
    ASSERT_FALSE(replaced.ok());
    EXPECT_FALSE(fs::exists(fs::symlink_status(nested.pictures)));

    for (const char* key : {"path", "newPath"}) {
        Json args = {
            {"path", "a.txt"}, {"newPath", "b.txt"}, {"options", {{"baseDir", "Download"}}}};
        // Cut at the NUL, this would be the harmless name a.txt. The rest contains "..", yet the
        // expected error is the one about the NUL, so that check has to come before the one for
        // "..".
        args[key] = "a.txt\0../../x"s;
        const auto result = fs_.rename(args);
        ASSERT_FALSE(result.ok()) << key;
        EXPECT_NE(result.error().find("must not contain a NUL character"), std::string::npos)
            << result.error();
    }
    EXPECT_EQ(contents(downloads() / "a.txt"), "alpha");
}

}  // namespace
}  // namespace tarn::host::services

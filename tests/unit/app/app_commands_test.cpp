/*
 * Runs the application's commands against fake windows, dialogs and login items and a settings
 * file in a temporary folder, and checks replies, files and recorded calls. A reply is either JSON
 * text, with "null" for a command that has nothing to return, or an error text. make() wires the
 * commands to the fixture's fakes, and add_to() fills the CommandBodies through which several
 * tests call them. Saving writes the file first and sets launch at login second, so the tests look
 * at both to see how far a save got.
 */
#include "app/app_commands.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/utsname.h>

#include <algorithm>
#include <fstream>
#include <optional>
#include <sstream>
#include <thread>

#include "app/app_config.h"
#include "app/fake_login_items.h"
#include "fakes/fake_host.h"
#include "host/temp_folder.h"

namespace tarn::app {
namespace {

namespace fs = std::filesystem;
using base::Json;
using testing::FakeLoginItems;

// Folder pickers that stay open until the test closes them.
class FakeDialogs final : public host::Dialogs {
  public:
    // Keeps the callback instead of calling it; a test plays the user by calling the entry in
    // pending with a result.
    void pick_folder(const host::FolderDialogOptions& options, PathDone done) override {
        opened.push_back(options);
        pending.push_back(std::move(done));
    }
    // These three drop their callbacks, so a command that relied on one of them would get no
    // answer here.
    void save_file(const host::SaveDialogOptions&, PathDone) override {}
    void ask(const host::MessageDialogOptions&, std::function<void(bool)>) override {}
    void message(const host::MessageDialogOptions&, std::function<void()>) override {}

    std::vector<PathDone> pending;
    std::vector<host::FolderDialogOptions> opened;
};

// Reads the bytes unaltered; a file that cannot be opened reads as empty text.
std::string read_text(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

std::vector<std::string> names_in(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    // Directory order is unspecified, so the names are sorted to compare with a fixed list.
    // Comparing the whole list also shows up temporary files left behind.
    std::sort(names.begin(), names.end());
    return names;
}

class AppCommandsTest : public ::testing::Test {
  protected:
    // The fakes stay the fixture's own, so a test can change them or read their calls after the
    // commands are built. The settings path is looked up through a callback, and each quit is
    // counted.
    AppCommands make(std::vector<std::string> args = {"/usr/bin/tarn-screenshot"}) {
        return AppCommands({windows, dialogs, login_items, [this] { ++quits; }, std::move(args),
                            [this]() -> Result<fs::path> { return settings; }});
    }

    // Marks an unexpected success as "<ok: ...>", so a comparison with an error text fails with a
    // readable message instead of asking a successful reply for its error.
    static std::string error_of(const Reply& reply) {
        return reply.ok() ? "<ok: " + *reply + ">" : reply.error();
    }

    host::testing::TempFolder temp;
    // Just a path: the folder does not exist until a save or temp.put() makes it.
    fs::path folder = temp.path() / "Tarn Screenshot";
    fs::path settings = folder / "settings.json";
    fakes::FakeWindows windows;
    FakeDialogs dialogs;
    FakeLoginItems login_items;
    int quits = 0;
};

TEST_F(AppCommandsTest, AppInfoNamesThisPlatformAndBuild) {
    // The architecture is read at run time, so the expected text fits whichever machine runs the
    // test.
    utsname machine{};
    ASSERT_EQ(uname(&machine), 0);
    const std::string expected = std::string(R"({"appImage":false,"arch":")") + machine.machine +
                                 R"(","name":"Tarn Screenshot","platform":"linux","version":")" +
                                 std::string(kVersion) + R"("})";
    auto commands = make();
    EXPECT_EQ(*commands.get_app_info(), expected);
    EXPECT_EQ(*commands.get_app_info(), expected);
}

TEST_F(AppCommandsTest, SavedSettingsRoundTripSortedAndIndented) {
    auto commands = make();
    CommandBodies bodies;
    commands.add_to(bodies);
    // No file has been written yet, and that counts as empty settings, not as an error.
    EXPECT_EQ(*bodies.get_settings(), "{}");

    // Starts enabled so that the false sent below has something to turn off.
    login_items.enabled = true;
    const Json sent = Json::parse(R"({"minimizeToTray": true, "launchAtStartup": false,
        "captureHotkeys": {"region": ["ctrl+shift+a"], "fullscreen": []}, "imageQuality": 90})");
    auto saved = bodies.save_settings(sent);
    ASSERT_TRUE(saved.ok()) << saved.error();
    EXPECT_EQ(*saved, "null");
    EXPECT_EQ(read_text(settings), R"({
  "captureHotkeys": {
    "fullscreen": [],
    "region": [
      "ctrl+shift+a"
    ]
  },
  "imageQuality": 90,
  "launchAtStartup": false,
  "minimizeToTray": true
})");
    // Nothing but the settings remains, so a save leaves no temporary file beside them.
    EXPECT_EQ(names_in(folder), std::vector<std::string>{"settings.json"});
    EXPECT_FALSE(login_items.enabled);
    EXPECT_EQ(Json::parse(*bodies.get_settings()), sent);
}

TEST_F(AppCommandsTest, AnyValueIsStoredAsSentAndOnlyABooleanTurnsLaunchOff) {
    struct Case {
        const char* sent;
        const char* file;
        bool launch;
    };
    // Launch is turned off by the boolean false alone: the text "no", a missing key and values
    // that are not objects all leave it on.
    const Case cases[] = {
        {"[1, 2.5, null]", "[\n  1,\n  2.5,\n  null\n]", true},
        {"42", "42", true},
        {R"({"launchAtStartup": "no"})", "{\n  \"launchAtStartup\": \"no\"\n}", true},
        {"{}", "{}", true},
        {R"({"launchAtStartup": false})", "{\n  \"launchAtStartup\": false\n}", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sent);
        // Starts from the opposite of the expected state, so a save that does not touch the login
        // item fails: a case expecting true begins with false.
        login_items.enabled = !c.launch;
        auto commands = make();
        const Json sent = Json::parse(c.sent);
        auto saved = commands.save_settings(sent);
        ASSERT_TRUE(saved.ok()) << saved.error();
        EXPECT_EQ(read_text(settings), c.file);
        EXPECT_EQ(login_items.enabled, c.launch);
        EXPECT_EQ(Json::parse(*commands.get_settings()), sent);
    }
}

TEST_F(AppCommandsTest, UnreadableSettingsAreErrorsNotDefaults) {
    struct Case {
        std::string text;
        std::string prefix;
    };
    // Bytes that are not UTF-8 fail as a read error, broken syntax as a parse error. The byte 0xff
    // cannot occur in UTF-8. 513 brackets are one level past the limit, and 80000 show that the
    // limit also stops input far beyond it.
    const Case cases[] = {
        {"", "Failed to parse settings: "},
        {"{\"a\": 1,}", "Failed to parse settings: "},
        {"{\"a\": \"\xff\"}", "Failed to read settings: "},
        {std::string(513, '[') + std::string(513, ']'),
         "Failed to parse settings: Invalid JSON: nested deeper than 512 levels"},
        {std::string(80000, '[') + std::string(80000, ']'),
         "Failed to parse settings: Invalid JSON: nested deeper than 512 levels"},
    };
    auto commands = make();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // put() is given the path relative to the temporary folder, here "Tarn
        // Screenshot/settings.json".
        temp.put(settings.lexically_relative(temp.path()), c.text);
        // Searching backwards from position 0 can match at the very start alone, so a result of 0
        // means that the text begins with the prefix.
        EXPECT_EQ(error_of(commands.get_settings()).rfind(c.prefix, 0), 0u)
            << error_of(commands.get_settings());
    }
    // Exactly 512 levels still pass, which fixes the limit as inclusive.
    const std::string at_limit = std::string(512, '[') + std::string(512, ']');
    temp.put(settings.lexically_relative(temp.path()), at_limit);
    EXPECT_EQ(Json::parse(*commands.get_settings()).dump(), at_limit);

    fs::remove(settings);
    // A folder in the file's place exists but cannot be read as a file, so it must not be taken
    // for missing settings and answered with "{}".
    fs::create_directory(settings);
    EXPECT_EQ(error_of(commands.get_settings()).rfind("Failed to read settings: ", 0), 0u);
}

TEST_F(AppCommandsTest, ADamagedSettingsFileIsKeptUnderADatedNameBesideIt) {
    // The dated name follows the local time zone, so the zone is fixed to make the expected name
    // hold on any machine. tzset() makes the C library take up the change.
    setenv("TZ", "UTC", 1);
    tzset();
    // 2026-12-15 23:45:06 UTC.
    const auto moment = std::chrono::system_clock::from_time_t(1797378306);
    // Built by hand because the last member, which make() leaves out, replaces the clock with the
    // fixed moment.
    auto commands = AppCommands({windows,
                                 dialogs,
                                 login_items,
                                 [] {},
                                 {},
                                 [this]() -> Result<fs::path> { return settings; },
                                 [moment] { return moment; }});
    EXPECT_EQ(*commands.set_aside_damaged_settings(), "null");  // no file: nothing to keep

    const std::string damaged = "{\"minimizeToTray\": fal";
    temp.put(settings.lexically_relative(temp.path()), damaged);
    const fs::path first = folder / "settings.damaged-2026-12-15-234506.json";
    // The reply is the new path as a JSON string, so the expected path goes through Json to get
    // the same quotes and escapes.
    EXPECT_EQ(*commands.set_aside_damaged_settings(), Json(first.string()).dump());
    EXPECT_EQ(read_text(first), damaged);
    EXPECT_FALSE(fs::exists(settings));
    // The damaged file was moved, not copied, so reading falls back to empty settings.
    EXPECT_EQ(*commands.get_settings(), "{}");

    // A second one in the same second keeps the first.
    temp.put(settings.lexically_relative(temp.path()), "[");
    EXPECT_EQ(*commands.set_aside_damaged_settings(),
              Json((folder / "settings.damaged-2026-12-15-234506-2.json").string()).dump());
    EXPECT_EQ(read_text(first), damaged);

    // Settings that can be read are the user's: they stay where they are.
    ASSERT_TRUE(commands.save_settings(Json{{"minimizeToTray", false}}));
    EXPECT_EQ(error_of(commands.set_aside_damaged_settings()),
              "The settings file can be read, so it was not set aside");
    // In sorted order "-2.json" comes before ".json", because '-' has a lower character code than
    // '.'.
    EXPECT_EQ(names_in(folder), (std::vector<std::string>{
                                    "settings.damaged-2026-12-15-234506-2.json",
                                    "settings.damaged-2026-12-15-234506.json", "settings.json"}));
}

TEST_F(AppCommandsTest, SaveFailuresNameTheirStepAndLeaveTheOldFile) {
    // No settings folder can be resolved.
    AppCommands no_folder({windows, dialogs, login_items, nullptr, {}, [] {
                               return Result<fs::path>(fail("Failed to get config directory"));
                           }});
    EXPECT_EQ(error_of(no_folder.get_settings()), "Failed to get config directory");
    EXPECT_EQ(error_of(no_folder.save_settings(Json::object())), "Failed to get config directory");

    // A bare file name has no parent folder, so there is no directory to create or write into.
    AppCommands bare_name({windows, dialogs, login_items, nullptr, {}, [] {
                               return Result<fs::path>(fs::path("settings.json"));
                           }});
    EXPECT_EQ(error_of(bare_name.save_settings(Json::object())),
              "Failed to resolve settings directory");

    // A file stands where the settings folder belongs.
    temp.put("Tarn Screenshot", "not a folder");
    auto commands = make();
    EXPECT_EQ(error_of(commands.save_settings(Json::object()))
                  .rfind("Failed to create config directory: ", 0),
              0u);
    // Removes the file standing in the way, so that the folder can be made for the next step.
    fs::remove(folder);

    temp.put(settings.lexically_relative(temp.path()), R"({"old": true})");
    // A string that is not UTF-8 cannot be written as JSON. This fails before the old file is
    // touched, as the unchanged text below shows.
    const Json unwritable = {{"name", "\xff"}};
    EXPECT_EQ(
        error_of(commands.save_settings(unwritable)).rfind("Failed to serialize settings: ", 0),
        0u);
    EXPECT_EQ(read_text(settings), R"({"old": true})");
    // Covers all the failed saves above: none of them got as far as the login item.
    EXPECT_TRUE(login_items.calls.empty());
}

// Lets writes past `bytes` fail with EFBIG instead of killing the process; root is held to it too.
class FileSizeLimit {
  public:
    explicit FileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &saved_);
        // The default action of SIGXFSZ ends the process; with the signal ignored, the write
        // itself returns the error.
        previous_ = signal(SIGXFSZ, SIG_IGN);
        rlimit limit = saved_;
        // Lowers the soft limit and keeps the hard one, because a process without privileges can
        // raise the soft limit again up to the hard limit but cannot raise the hard limit.
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() {
        // The limit is lifted before the signal handler comes back, so there is no moment at which
        // a long write could end the process.
        setrlimit(RLIMIT_FSIZE, &saved_);
        signal(SIGXFSZ, previous_);
    }

  private:
    rlimit saved_{};
    sighandler_t previous_;
};

TEST_F(AppCommandsTest, FailedWriteKeepsTheOldFileWholeAndLeavesNoTemporary) {
    const std::string old_text = R"({"launchAtStartup": true})";
    temp.put(settings.lexically_relative(temp.path()), old_text);
    auto commands = make();
    // The 4096 characters of savePath alone exceed the 1024-byte limit set below, so the write is
    // bound to fail.
    const Json big = {{"savePath", std::string(4096, 'x')}, {"launchAtStartup", false}};
    // Declared outside the block so that it outlives the limit, which applies to every file this
    // process writes and should cover no more than the save.
    Reply saved = reply_null();
    {
        FileSizeLimit limit(1024);
        saved = commands.save_settings(big);
    }
    EXPECT_EQ(error_of(saved).rfind("Failed to write settings: ", 0), 0u) << error_of(saved);
    EXPECT_EQ(read_text(settings), old_text);
    EXPECT_EQ(names_in(folder), std::vector<std::string>{"settings.json"});
    // The new settings ask for launch to be off, but a failed write must not act on them.
    EXPECT_TRUE(login_items.calls.empty());
}

TEST_F(AppCommandsTest, LaunchAtLoginFailureIsTheErrorAfterTheFileIsWritten) {
    login_items.enable_error = "no autostart folder";
    auto commands = make();
    // Without a launchAtStartup key the save tries to enable launch, which the fake refuses.
    EXPECT_EQ(error_of(commands.save_settings({{"minimizeToTray", false}})),
              "Failed to enable launch at login: no autostart folder");
    // The file keeps the new settings although the reply is an error: the login item comes second
    // and its failure does not undo the write.
    EXPECT_EQ(read_text(settings), "{\n  \"minimizeToTray\": false\n}");
}

TEST_F(AppCommandsTest, InitialCaptureModeIsHandedOutOnce) {
    struct Case {
        std::vector<std::string> args;
        std::string first;
    };
    // The first --capture wins, so scrolling followed by window gives scrolling. Modes match
    // exactly: a capital letter, an empty value or a stray byte at the end gives null.
    const Case cases[] = {
        {{"tarn", "--capture=region"}, "\"region\""},
        {{"tarn", "--startup", "--capture=scrolling", "--capture=window"}, "\"scrolling\""},
        {{"tarn"}, "null"},
        {{"tarn", "--capture=Region"}, "null"},
        {{"tarn", "--capture="}, "null"},
        {{"tarn", "--capture=region\xff"}, "null"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.first);
        auto commands = make(c.args);
        EXPECT_EQ(*commands.take_initial_capture_mode(), c.first);
        // Taking the mode uses it up, so a second call finds nothing.
        EXPECT_EQ(*commands.take_initial_capture_mode(), "null");
    }

    // Racing callers: exactly one of them gets the request.
    auto commands = make({"tarn", "--capture=monitor"});
    // Sized before the threads start, so the elements do not move; each thread writes its own
    // element, and the commands object is what they contend for.
    std::vector<std::string> answers(8);
    std::vector<std::thread> callers;
    for (auto& answer : answers) {
        callers.emplace_back([&] { answer = *commands.take_initial_capture_mode(); });
    }
    for (auto& caller : callers) caller.join();
    EXPECT_EQ(std::count(answers.begin(), answers.end(), "\"monitor\""), 1);
}

TEST_F(AppCommandsTest, SaveFolderAnswersWhenThePickerCloses) {
    struct Case {
        const char* name;
        Result<std::optional<std::string>> picked;
        std::string answer;  // the JSON reply, or the error text
    };
    // A chosen folder comes back as a JSON string with its quotes escaped. A cancelled picker is
    // an error too, and the picker's own error passes through unchanged, while bad UTF-8 and
    // relative paths are refused afterwards.
    const Case cases[] = {
        {"chosen", std::optional<std::string>("/home/u/Pictures/Tarn \"shots\""),
         R"("/home/u/Pictures/Tarn \"shots\"")"},
        {"cancelled", std::optional<std::string>(), "No folder selected"},
        {"picker error", fail("Failed to pick folder: the chosen place is not a local path"),
         "Failed to pick folder: the chosen place is not a local path"},
        {"not text", std::optional<std::string>("/home/u/\xff"),
         "Invalid folder path: the folder's name is not valid UTF-8"},
        {"relative", std::optional<std::string>("Pictures"),
         "Invalid folder path: Pictures is not an absolute path"},
    };
    auto commands = make();
    CommandBodies bodies;
    commands.add_to(bodies);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared each round so that exactly one waiting picker can be asserted. The opened list
        // keeps growing, which is why its last entry is read below.
        dialogs.pending.clear();
        std::optional<Reply> reply;
        bodies.select_save_folder([&](Reply r) { reply = std::move(r); });
        ASSERT_EQ(dialogs.pending.size(), 1u);
        // A titled picker that belongs to the main window.
        EXPECT_EQ(dialogs.opened.back().title, "Choose a Folder");
        EXPECT_EQ(dialogs.opened.back().parent, "main");
        EXPECT_FALSE(reply.has_value());  // nothing waits for the user
        // Plays the user closing the picker; the reply has to arrive within this call.
        dialogs.pending[0](c.picked);
        ASSERT_TRUE(reply.has_value());
        // The first star opens the optional, the second the reply.
        EXPECT_EQ(reply->ok() ? **reply : reply->error(), c.answer);
    }
}

// The title bar's close follows the same rule as the window's own: with no tray to come back
// from, the window is minimized rather than hidden, and Settings can ask why.
TEST_F(AppCommandsTest, WithoutATrayTheTitleBarsCloseMinimizes) {
    windows.windows["main"] = {};
    // Captured by reference below, so changing it later is seen by the same commands object and
    // shows that the tray is asked about at each call.
    bool tray_shown = false;
    AppCommands commands({.windows = windows,
                          .dialogs = dialogs,
                          .login_items = login_items,
                          .quit = [] {},
                          .args = {},
                          .tray_shown = [&] { return tray_shown; }});
    CommandBodies bodies;
    commands.add_to(bodies);
    EXPECT_EQ(*bodies.get_tray_status(), R"({"shown":false})");
    EXPECT_EQ(*bodies.close_main_window_to_background(), "null");
    EXPECT_EQ(windows.calls, std::vector<std::string>{"minimize main"});
    // A minimized window still counts as visible, which is what sets it apart from a hidden one.
    EXPECT_TRUE(windows.windows["main"].visible);

    tray_shown = true;
    EXPECT_EQ(*bodies.get_tray_status(), R"({"shown":true})");
    EXPECT_EQ(*bodies.close_main_window_to_background(), "null");
    // The fake's calls add up, so the minimize from the first half is still at the front.
    EXPECT_EQ(windows.calls, (std::vector<std::string>{"minimize main", "hide main"}));
}

TEST_F(AppCommandsTest, WindowAndQuitCommands) {
    windows.windows["main"] = {};
    windows.windows["overlay"] = {};
    auto commands = make();
    CommandBodies bodies;
    commands.add_to(bodies);

    // On this platform the command succeeds without doing anything, as the empty call list shows.
    EXPECT_EQ(*bodies.start_macos_region_drag_tracking({1, 2}), "null");
    EXPECT_TRUE(windows.calls.empty());

    EXPECT_EQ(*bodies.close_main_window_to_background(), "null");
    EXPECT_EQ(*bodies.close_main_window_to_background(), "null");
    // Hides instead of minimizing because make() passes no tray callback, and the tray then counts
    // as shown. Closing twice hides twice and is no error.
    EXPECT_EQ(windows.calls, (std::vector<std::string>{"hide main", "hide main"}));
    EXPECT_TRUE(windows.windows["overlay"].visible);

    // With the main window gone, closing it still succeeds.
    windows.windows.clear();
    EXPECT_EQ(*bodies.close_main_window_to_background(), "null");

    EXPECT_EQ(*bodies.quit_app(), "null");
    EXPECT_EQ(quits, 1);

    // Their lookups belong elsewhere.
    EXPECT_FALSE(bodies.get_window_at_point);
    EXPECT_EQ(*bodies.get_tray_status(), R"({"shown":true})");
    EXPECT_FALSE(bodies.get_scroll_window_at_point);
}

TEST_F(AppCommandsTest, PointLookupsLogThenPassTheLookupsAnswerOn) {
    // Stands in for the real lookup and fails for a negative x, so both kinds of reply go through
    // the wrapper.
    auto lookup = with_point_log([](const ScreenPoint& p) -> Reply {
        if (p.x < 0) return fail("No window found at point");
        return reply_json(Json{{"id", 7}});
    });
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(*lookup({10, -20}), R"({"id":7})");
    EXPECT_EQ(lookup({-5, 3}).error(), "No window found at point");
    // Both calls are logged in order, including the one whose lookup failed.
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "get_window_at_point called with x=10, y=-20\n"
              "get_window_at_point called with x=-5, y=3\n");
}

}  // namespace
}  // namespace tarn::app

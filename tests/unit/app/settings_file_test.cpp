/*
 * Exercises the settings readers against real files in a temporary folder. A test writes raw text,
 * then calls one reader per setting, and each reader has its own fallback for a missing file,
 * broken JSON or a value of the wrong type. The path test stands apart: it touches no file, only
 * the environment variable the location is built from.
 */
#include "app/settings_file.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <fstream>

namespace tarn::app {
namespace {

// Gives each test a folder of its own, removed with its content afterwards, so no settings carry
// over from one test to the next.
class SettingsFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp replaces the X's in place, so this has to be a writable array and not a pointer
        // to a literal.
        char pattern[] = "/tmp/tarn-settings-XXXXXX";
        folder = mkdtemp(pattern);
        file = folder / "settings.json";
    }
    void TearDown() override { std::filesystem::remove_all(folder); }
    // The temporary stream truncates the old file and closes at the end of the statement, so a
    // reader called next sees the whole new text.
    void write(const std::string& text) { std::ofstream(file, std::ios::binary) << text; }

    std::filesystem::path folder;
    std::filesystem::path file;
};

// Each flag is judged alone: in the third row the string "false" leaves minimize at true while the
// real boolean turns launch off. A syntax error or a byte that is not UTF-8 spoils the whole
// document, so even a proper false beside it is lost.
TEST_F(SettingsFileTest, FlagsFallBackToTrueForAnythingButABoolean) {
    struct Case {
        const char* text;
        bool minimize;
        bool launch;
    };
    const Case cases[] = {
        {"", true, true},  // empty file: no JSON
        {R"({"minimizeToTray": false})", false, true},
        {R"({"minimizeToTray": "false", "launchAtStartup": false})", true, false},
        {R"({"minimizeToTray": 0})", true, true},
        {R"({"minimizeToTray": null})", true, true},
        {R"([false])", true, true},
        {R"(42)", true, true},
        {"{\"minimizeToTray\": false,}", true, true},
        {"{\"minimizeToTray\": false, \"x\": \"\xff\"}", true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        write(c.text);
        EXPECT_EQ(minimize_to_tray_enabled(file), c.minimize);
        EXPECT_EQ(launch_at_startup_enabled(file), c.launch);
    }
    std::filesystem::remove(file);
    EXPECT_TRUE(minimize_to_tray_enabled(file));
    EXPECT_EQ(load_capture_hotkeys(file), default_capture_hotkeys());
    EXPECT_FALSE(element_detection_enabled(file));
}

// A file nested past the parser's limit reads as no settings, however deep it goes.
TEST_F(SettingsFileTest, FileNestedPastTheLimitFallsBackToDefaults) {
    const auto settings = [](size_t depth) {  // `depth` levels, the outer object counted
        return R"({"minimizeToTray": false, "launchAtStartup": false, "x": )" +
               std::string(depth - 1, '[') + std::string(depth - 1, ']') + "}";
    };
    // At 512 levels, the object plus 511 arrays, the false is still read. One level more and the
    // same text gives true, which pins the limit from both sides.
    write(settings(512));
    EXPECT_FALSE(minimize_to_tray_enabled(file));
    for (size_t depth : {513, 80000}) {
        SCOPED_TRACE(depth);
        write(settings(depth));
        EXPECT_TRUE(minimize_to_tray_enabled(file));
        EXPECT_TRUE(launch_at_startup_enabled(file));
        EXPECT_EQ(load_capture_hotkeys(file), default_capture_hotkeys());
        EXPECT_FALSE(element_detection_enabled(file));
    }
}

// Region entries are trimmed and lowercased, and the empty, blank and numeric ones dropped. An
// empty list or a bare string leaves that mode at its default, while "hyper+nothing" is kept, so
// loading does not judge whether a hotkey can work.
TEST_F(SettingsFileTest, HotkeyListsAreCleanedAndFallBackPerMode) {
    write(R"({"captureHotkeys": {
        "region": ["  Ctrl+Shift+Q ", "", 5, "   "],
        "monitor": [],
        "window": ["hyper+nothing"],
        "scrolling": "ctrl+shift+s"
    }})");
    CaptureHotkeys expected = default_capture_hotkeys();
    expected.region = {"ctrl+shift+q"};
    expected.window = {"hyper+nothing"};
    EXPECT_EQ(load_capture_hotkeys(file), expected);

    write(R"({"captureHotkeys": [["ctrl+a"]]})");
    EXPECT_EQ(load_capture_hotkeys(file), default_capture_hotkeys());

    // Trimming and lowercasing reach beyond ASCII: the accented capitals become small letters and
    // the ideographic space before F12 goes.
    write("{\"captureHotkeys\": {\"fullscreen\": [\"\u00C9\u00C0+X\", \"\u3000F12\"]}}");
    EXPECT_EQ(load_capture_hotkeys(file).fullscreen,
              (std::vector<std::string>{"\u00E9\u00E0+x", "f12"}));
}

TEST_F(SettingsFileTest, OnlyABooleanTrueEnablesElementDetection) {
    for (const auto& [text, enabled] : std::vector<std::pair<const char*, bool>>{
             {R"({"windowsElementDetectionEnabled": true})", true},
             {R"({"windowsElementDetectionEnabled": "true"})", false},
             {R"({"windowsElementDetectionEnabled": 1})", false},
             {R"({})", false}}) {
        write(text);
        EXPECT_EQ(element_detection_enabled(file), enabled) << text;
    }
}

// The trailing space must survive, unlike in hotkeys, because it can be part of a folder's real
// name.
TEST_F(SettingsFileTest, SavePathIsTheTextAsWrittenElseEmpty) {
    for (const auto& [text, path] : std::vector<std::pair<const char*, const char*>>{
             {R"({"savePath": "/home/u/Shots "})", "/home/u/Shots "},
             {R"({"savePath": 7})", ""},
             {R"({})", ""},
             {R"({"savePath": )", ""}}) {
        write(text);
        EXPECT_EQ(configured_save_path(file), path) << text;
    }
}

TEST(SettingsPath, FollowsTheXdgConfigFolder) {
    const char* saved = getenv("XDG_CONFIG_HOME");
    // Copied because setenv may invalidate the pointer getenv returned.
    const std::string keep = saved ? saved : "";
    setenv("XDG_CONFIG_HOME", "/home/u/.cfg", 1);
    EXPECT_EQ(settings_path().value(), "/home/u/.cfg/Tarn Screenshot/settings.json");
    // An unset variable is not the same as an empty one, so it is removed again rather than set to
    // an empty string.
    if (saved) {
        setenv("XDG_CONFIG_HOME", keep.c_str(), 1);
    } else {
        unsetenv("XDG_CONFIG_HOME");
    }
}

}  // namespace
}  // namespace tarn::app

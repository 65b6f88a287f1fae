/*
 * Checks the desktop entry that starts the program at login, from the quoting of its Exec line to
 * the file on disk. The text functions are tested directly with tables of input and expected
 * result. XdgAutostart is tested in temporary configuration folders, where enable writes the file,
 * disable removes it and is_enabled judges by its content. Failures come back as error results, so
 * the tests look at ok or error before or instead of the value.
 */
#include "platform/linux/xdg_autostart.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "host/temp_folder.h"

namespace tarn::platform::linux_desktop {
namespace {

namespace fs = std::filesystem;

// A file that cannot be opened gives an empty string, which then fails the comparison in the test.
std::string read_text(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(XdgAutostartTest, ExecValueQuotesByDesktopEntryRules) {
    struct Case {
        std::string program;
        std::string exec;  // as written in the file, after "Exec="
    };
    // Two layers of escaping apply in turn. Inside quotes a double quote, dollar sign, backtick or
    // backslash gets a backslash, and then each backslash is doubled because the value is an
    // escaped string: one backslash becomes two, then four. A percent sign is doubled since it
    // would start a field code, and needs no quotes. A line break becomes a backslash and the
    // letter n, as a real one would end the entry's line.
    const Case cases[] = {
        {"/usr/bin/tarn-screenshot", "/usr/bin/tarn-screenshot --startup"},
        {"/opt/Tarn Screenshot/tarn", R"("/opt/Tarn Screenshot/tarn" --startup)"},
        {R"(/opt/a"b/tarn)", R"("/opt/a\\"b/tarn" --startup)"},
        {"/opt/$HOME/tarn", R"("/opt/\\$HOME/tarn" --startup)"},
        {R"(/opt/a\b/tarn)", R"("/opt/a\\\\b/tarn" --startup)"},
        {"/opt/a`b/tarn", R"("/opt/a\\`b/tarn" --startup)"},
        {"/opt/100%/tarn", "/opt/100%%/tarn --startup"},
        {"/opt/50% off/tarn", R"("/opt/50%% off/tarn" --startup)"},
        {"/opt/it's/tarn", R"("/opt/it's/tarn" --startup)"},
        {"/opt/a\nb/tarn", R"("/opt/a\nb/tarn" --startup)"},
        {"/opt/Zürich/tarn", "/opt/Zürich/tarn --startup"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.program);
        auto exec = desktop_exec_value({c.program, "--startup"});
        ASSERT_TRUE(exec.ok()) << exec.error();
        EXPECT_EQ(*exec, c.exec);
    }
    // An empty argument must be written as a pair of quotes, or it would vanish between the
    // blanks.
    EXPECT_EQ(*desktop_exec_value({"/bin/tarn", ""}), R"(/bin/tarn "")");
}

TEST(XdgAutostartTest, TextAnEntryCannotHoldIsRefused) {
    // The byte 0xff occurs nowhere in valid UTF-8.
    EXPECT_EQ(desktop_exec_value({"/opt/\xff/tarn"}).error(),
              "the program path is not valid UTF-8 text");
    EXPECT_EQ(desktop_exec_value({"/bin/tarn", "a\x01"}).error(),
              "an argument contains a control character");
    EXPECT_EQ(autostart_file_text({"id", "Tarn", "bin/tarn", {}}).error(),
              "the program path bin/tarn is not absolute");
}

TEST(XdgAutostartTest, EnableWritesTheEntryAndDisableRemovesIt) {
    host::testing::TempFolder config;
    XdgAutostart autostart(
        config.path(),
        {"com.tarn.screenshot", "Tarn Screenshot", "/opt/Tarn Screenshot/tarn", {"--startup"}});
    const fs::path file = config.path() / "autostart" / "com.tarn.screenshot.desktop";
    EXPECT_EQ(autostart.file(), file);
    // The autostart folder does not exist yet; that counts as switched off and is no error.
    EXPECT_FALSE(*autostart.is_enabled());

    ASSERT_TRUE(autostart.enable().ok());
    EXPECT_TRUE(*autostart.is_enabled());
    EXPECT_EQ(read_text(file),
              "[Desktop Entry]\n"
              "Type=Application\n"
              "Name=Tarn Screenshot\n"
              "Exec=\"/opt/Tarn Screenshot/tarn\" --startup\n"
              "Terminal=false\n");
    // Enabling again replaces the file in place; no temporary stays behind.
    ASSERT_TRUE(autostart.enable().ok());
    size_t entries = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(file.parent_path())) ++entries;
    // The count covers the whole folder, so a leftover temporary would show under whatever name it
    // had.
    EXPECT_EQ(entries, 1u);

    ASSERT_TRUE(autostart.disable().ok());
    EXPECT_FALSE(fs::exists(file));
    EXPECT_FALSE(*autostart.is_enabled());
    // Disabling is repeatable: an entry that is already gone counts as success.
    EXPECT_TRUE(autostart.disable().ok());
}

// One piece of text put after a valid entry, and whether the whole still counts as enabled.
struct EntryCase {
    const char* what;
    const char* text;
    bool enabled;
};

TEST(XdgAutostartTest, AnEntrySwitchedOffInsideItsFileIsNotEnabled) {
    // Ends with a line break and inside the main group, so the text of a case starts on a line of
    // its own and belongs to that group unless it opens another.
    const std::string head = "[Desktop Entry]\nType=Application\nName=Tarn\nExec=/bin/tarn\n";
    // Only a recognised false or true has an effect: 0 reads as false, while yes is ignored and
    // leaves the entry enabled. A repeated key overrides its earlier value, so false followed by
    // true is on.
    const EntryCase cases[] = {
        {"plain entry", "", true},
        {"Hidden=true", "Hidden=true\n", false},
        {"Hidden=false", "Hidden=false\n", true},
        {"GNOME switch off", "X-GNOME-Autostart-enabled=false\n", false},
        {"GNOME switch on", "X-GNOME-Autostart-enabled=true\n", true},
        {"blanks around the value, no final line break", "Hidden = true ", false},
        {"numeric boolean", "X-GNOME-Autostart-enabled=0\n", false},
        {"not a boolean", "Hidden=yes\n", true},
        {"the last occurrence wins",
         "X-GNOME-Autostart-enabled=false\nX-GNOME-Autostart-enabled=true\n", true},
        {"key case matters", "hidden=true\n", true},
        {"a comment", "# Hidden=true\n", true},
        {"a localised key", "Hidden[de]=true\n", true},
        {"another group", "[Desktop Action off]\nHidden=true\n", true},
        {"CRLF line ends", "Hidden=true\r\n", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(autostart_text_enabled(head + c.text), c.enabled) << c.what;
    }
    // The main group need not come first; keys count from its header onwards.
    EXPECT_TRUE(autostart_text_enabled("[Other]\nName=x\n[Desktop Entry]\nExec=/bin/tarn\n"));
    EXPECT_FALSE(autostart_text_enabled("[Other]\n[Desktop Entry]\nHidden=true\n"));
}

TEST(XdgAutostartTest, EnablingRewritesAnEntrySwitchedOffByTheDesktop) {
    host::testing::TempFolder config;
    XdgAutostart autostart(config.path(), {"com.tarn.screenshot", "Tarn", "/bin/tarn", {}});
    config.put(
        "autostart/com.tarn.screenshot.desktop",
        "[Desktop Entry]\nType=Application\nExec=/bin/tarn\nX-GNOME-Autostart-enabled=false\n");
    EXPECT_FALSE(*autostart.is_enabled());
    ASSERT_TRUE(autostart.enable().ok());
    EXPECT_TRUE(*autostart.is_enabled());
    // The file is written anew rather than edited, so the desktop's switch is gone instead of
    // being set to true.
    EXPECT_EQ(read_text(autostart.file()).find("X-GNOME"), std::string::npos);
}

TEST(XdgAutostartTest, FailuresAreErrorsAndWriteNothing) {
    host::testing::TempFolder config;
    XdgAutostart relative(config.path(), {"com.tarn.screenshot", "Tarn", "tarn", {}});
    EXPECT_FALSE(relative.enable().ok());
    // The relative program path is refused before anything is created, not even the folder.
    EXPECT_FALSE(fs::exists(config.path() / "autostart"));

    // Something that is not an entry holds the entry's name.
    config.mkdir("autostart/com.tarn.screenshot.desktop/inner");
    XdgAutostart blocked(config.path(), {"com.tarn.screenshot", "Tarn", "/bin/tarn", {}});
    EXPECT_EQ(blocked.is_enabled().error(), blocked.file().string() + " is not a regular file");
    EXPECT_FALSE(blocked.enable().ok());
    // The folder holding the name is not empty, so neither replacing it with a file nor a plain
    // remove can succeed. Its content must survive both attempts.
    EXPECT_FALSE(blocked.disable().ok());
    EXPECT_TRUE(fs::exists(config.path() / "autostart/com.tarn.screenshot.desktop/inner"));

    // A file where the autostart folder belongs.
    host::testing::TempFolder other;
    other.put("autostart", "x");
    XdgAutostart no_folder(other.path(), {"com.tarn.screenshot", "Tarn", "/bin/tarn", {}});
    // With a file in the folder's place no entry can exist, so the answer is no and not an error.
    EXPECT_FALSE(*no_folder.is_enabled());
    // Searching backwards from position 0 can match only at the start, which makes this a prefix
    // test; the rest of the message is left open.
    EXPECT_EQ(no_folder.enable().error().rfind("Failed to create " + other.path().string(), 0), 0u);
}

}  // namespace
}  // namespace tarn::platform::linux_desktop

/*
 * Checks which commands a page may call, judged by command name, window label and whether the page
 * has the application's own origin. Most tests pass the default access list to admit(), and the
 * last one builds a small list by hand. Service commands, written as "service.command", need a
 * grant that covers the window, while application commands such as get_settings need only the
 * right origin. The counts and names are spelled out, so a change to the default grants has to be
 * repeated here.
 */
#include "host/permissions.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace tarn::host {
namespace {

// Built on first use and then shared. The tests only read it, so their order does not matter.
const AccessList& access() {
    static const AccessList list = default_access_list();
    return list;
}

// The total of the per-service counts in the next test, so the two must change together.
TEST(PermissionsTest, GrantsExactlyOneHundredThirtyOneServiceCommands) {
    EXPECT_EQ(access().granted.size(), 131u);
}

// Shows which service gained or lost a command when the total is off.
TEST(PermissionsTest, GrantCountsPerService) {
    std::map<std::string, int> counts;
    for (const auto& [command, grants] : access().granted) {
        // The service is the text before the first dot: "window.show" counts under "window". A
        // name without a dot would be counted under its full name and fail the comparison.
        counts[command.substr(0, command.find('.'))]++;
        // A command can hold several grants, but each one in the default list has a single grant.
        EXPECT_EQ(grants.size(), 1u) << command;
    }
    const std::map<std::string, int> expected = {
        {"app", 8},     {"autostart", 3},       {"clipboard", 2}, {"dialog", 4}, {"event", 4},
        {"fs", 11},     {"global_shortcut", 5}, {"image", 5},     {"menu", 22},  {"opener", 2},
        {"path", 8},    {"process", 1},         {"resources", 1}, {"tray", 12},  {"updater", 4},
        {"webview", 4}, {"window", 35}};
    EXPECT_EQ(counts, expected);
}

// A label is either exactly "overlay" or "overlay-" followed by one or more digits and nothing
// else. Leading zeros are fine, as in "overlay-007", but signs, spaces, letters and a different
// case are not.
TEST(PermissionsTest, OverlayLabels) {
    for (const char* label : {"overlay", "overlay-0", "overlay-1", "overlay-7", "overlay-8",
                              "overlay-12", "overlay-007"}) {
        EXPECT_TRUE(is_overlay_label(label)) << label;
    }
    for (const char* label : {"", "overlay-", "overlay-x", "overlay-1a", "overlay1", "Overlay",
                              "overlay--1", "overlay-+1", "xoverlay", "overlay- 1", "main"}) {
        EXPECT_FALSE(is_overlay_label(label)) << label;
    }
}

// The service commands the pages rely on, from every window that runs a page.
TEST(PermissionsTest, AdmitsWhatThePagesUse) {
    const char* used[] = {"event.listen",
                          "event.unlisten",
                          "event.emit",
                          "window.show",
                          "window.unminimize",
                          "window.set_focus",
                          "window.minimize",
                          "window.toggle_maximize",
                          "window.close",
                          "window.start_dragging",
                          "window.internal_toggle_maximize",
                          "path.resolve_directory",
                          "path.join",
                          "fs.exists",
                          "fs.mkdir",
                          "fs.read_dir",
                          "fs.read_file",
                          "fs.stat",
                          "fs.write_file",
                          "fs.write_file_pieces",
                          "fs.remove",
                          "fs.rename",
                          "dialog.save",
                          "dialog.ask",
                          "dialog.message",
                          "clipboard.write_image",
                          "clipboard.write_text",
                          "image.from_bytes",
                          "app.version",
                          "updater.check",
                          "updater.download_and_install",
                          "resources.close",
                          "process.restart",
                          "opener.open_url"};
    for (const char* command : used) {
        // Tries the main window, the bare overlay label and numbered ones with one and two digits,
        // so the grants cannot depend on a fixed number of overlays.
        for (const char* label :
             {"main", "overlay", "overlay-1", "overlay-7", "overlay-8", "overlay-12"}) {
            EXPECT_TRUE(admit(access(), command, label, true).ok()) << command << " " << label;
        }
    }
}

// Even the main window on the right origin is refused without a grant. Names must match in full:
// "fs.read" is refused although "fs.read_file" is granted, and "event.listen " fails because of
// its trailing space.
TEST(PermissionsTest, RefusesUngrantedServiceCommands) {
    for (const char* command :
         {"window.hide", "window.set_size", "window.set_position", "window.maximize",
          "window.set_always_on_top", "window.set_ignore_cursor_events", "window.create",
          "window.destroy", "fs.truncate", "fs.read", "fs.seek", "fs.fstat", "shell.open",
          "shell.execute", "event.", ".listen", "Event.listen", "event.listen "}) {
        const Status status = admit(access(), command, "main", true);
        ASSERT_FALSE(status.ok()) << command;
        EXPECT_EQ(status.error(), std::string("Command ") + command + " not allowed by ACL");
    }
}

// Uses a granted command, so the label alone causes the refusal. Labels are neither trimmed nor
// matched without regard to case.
TEST(PermissionsTest, RefusesServiceCommandsToOtherWindows) {
    for (const char* label :
         {"Main", "main ", "overlay-", "overlay-x", "overlay-1a", "editor", ""}) {
        const Status status = admit(access(), "window.show", label, true);
        ASSERT_FALSE(status.ok()) << label;
        EXPECT_EQ(status.error(), "Command window.show not allowed by ACL");
    }
}

// "editor", "Main" and the empty label are refused window.show above, yet pass here: for
// application commands the label plays no part.
TEST(PermissionsTest, ApplicationCommandsRunFromAnyWindowOfOurOrigin) {
    for (const char* label : {"main", "overlay-3", "editor", "Main", ""}) {
        EXPECT_TRUE(admit(access(), "get_settings", label, true).ok()) << label;
        EXPECT_TRUE(admit(access(), "capture_screen", label, true).ok()) << label;
    }
}

// The last argument of admit() says whether the page has our origin. False overrides everything
// else, even a granted command from the main window, and gives the same error text as a missing
// grant.
TEST(PermissionsTest, NothingIsAdmittedFromAnotherOrigin) {
    const Status service = admit(access(), "event.listen", "main", false);
    ASSERT_FALSE(service.ok());
    EXPECT_EQ(service.error(), "Command event.listen not allowed by ACL");
    const Status own = admit(access(), "get_settings", "main", false);
    ASSERT_FALSE(own.ok());
    EXPECT_EQ(own.error(), "Command get_settings not allowed by ACL");
}

// Checks a grant first by itself and then through admit(), where its window list must have the
// same effect.
TEST(PermissionsTest, AGrantAdmitsOnlyItsWindows) {
    const CommandGrant main_only{{"main"}, false};
    EXPECT_TRUE(main_only.admits("main"));
    EXPECT_FALSE(main_only.admits("overlay"));
    AccessList list;
    // Indexing creates the entry for the command, so this list grants window.show to the main
    // window and nothing else.
    list.granted["window.show"].push_back(main_only);
    EXPECT_TRUE(admit(list, "window.show", "main", true).ok());
    EXPECT_FALSE(admit(list, "window.show", "overlay-1", true).ok());
}

}  // namespace
}  // namespace tarn::host

// The real program from the build, on the virtual display, driven from outside as a user would.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>

#include "base/json.h"
#include "program_fixture.h"

namespace tarn::testing {
namespace {

constexpr const char* kTitle = "Tarn Screenshot";

std::string run_command(const std::string& command) {
    std::string out;
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    if (!pipe) return out;
    char buffer[65536];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe.get())) > 0) out.append(buffer, n);
    return out;
}

size_t library_entries(const Program& program) {
    std::ifstream file(program.library_manifest());
    if (!file) return 0;
    std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    auto manifest = base::parse_json(text);
    if (!manifest) return 0;
    const base::Json& value = *manifest;
    const base::Json* list = &value;
    if (value.is_object()) {
        for (const char* key : {"screenshots", "entries", "items"}) {
            if (value.contains(key)) list = &value[key];
        }
    }
    return list->is_array() ? list->size() : 0;
}

bool clipboard_holds_png() {
    const std::string png = run_command("timeout 5 xclip -selection clipboard -t image/png -o 2>/dev/null");
    return png.size() > 8 && png.compare(1, 3, "PNG") == 0;
}

TEST(Program, MainWindowShowsThePage) {
    Program program;
    Desktop desktop;
    ASSERT_TRUE(desktop.display());
    program.start();
    Window window = 0;
    ASSERT_TRUE(wait_until([&] { return (window = desktop.find_mapped(kTitle)) != 0; }));
    // The page draws the title bar, the sidebar and the workspace: far more than a blank view.
    EXPECT_TRUE(wait_until([&] { return desktop.colour_count(window) > 20; }, 15000))
        << "colours seen: " << desktop.colour_count(window);
}

TEST(Program, ClosingGoesToTheTrayOrQuitsByTheSetting) {
    Program program;
    Desktop desktop;
    program.write_settings(R"({"minimizeToTray": true, "launchAtStartup": false})");
    program.start();
    Window window = 0;
    ASSERT_TRUE(wait_until([&] { return (window = desktop.find_mapped(kTitle)) != 0; }));
    desktop.request_close(window);
    EXPECT_TRUE(wait_until([&] { return desktop.find_mapped(kTitle) == 0; }, 10000));
    EXPECT_TRUE(program.running()) << "the program must stay in the tray";

    // A second launch brings it back.
    EXPECT_EQ(program.second_launch({}), 0);
    ASSERT_TRUE(wait_until([&] { return (window = desktop.find_mapped(kTitle)) != 0; }, 10000));

    program.write_settings(R"({"minimizeToTray": false, "launchAtStartup": false})");
    desktop.request_close(window);
    EXPECT_EQ(program.wait_exit(15000), 0);
}

TEST(Program, CapturesFromTheHotkeyAndASecondLaunchReachClipboardAndLibrary) {
    Program program;
    Desktop desktop;
    program.write_settings(R"({"launchAtStartup": false, "autoSave": false})");
    program.start();
    ASSERT_TRUE(wait_until([&] { return desktop.find_mapped(kTitle) != 0; }));
    // The hotkeys are registered in the background a moment after start-up.
    std::this_thread::sleep_for(std::chrono::seconds(4));

    // The window manager on the test display holds Print itself; the second default works.
    run_command("xdotool key --clearmodifiers ctrl+shift+f");
    EXPECT_TRUE(wait_until([&] { return library_entries(program) >= 1; }, 20000))
        << "no library entry after the full-screen hotkey";
    EXPECT_TRUE(clipboard_holds_png());

    EXPECT_EQ(program.second_launch({"--capture=fullscreen"}), 0);
    EXPECT_TRUE(wait_until([&] { return library_entries(program) >= 2; }, 20000))
        << "no library entry after a second launch with --capture=fullscreen";
    const auto images = program.library_manifest().parent_path() / "images";
    size_t pngs = 0;
    for (const auto& entry : fs::directory_iterator(images)) pngs += entry.path().extension() == ".png";
    EXPECT_GE(pngs, 2u);

    // After a restart the library still holds both.
    program.stop();
    program.start();
    ASSERT_TRUE(wait_until([&] { return desktop.find_mapped(kTitle) != 0; }));
    std::this_thread::sleep_for(std::chrono::seconds(3));
    EXPECT_GE(library_entries(program), 2u);
}

}  // namespace
}  // namespace tarn::testing

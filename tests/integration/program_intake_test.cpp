// Captures the real program took are in its library however it ends: killed at once, closed from
// its frame, or quit while its page is slow.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

#include "base/json.h"
#include "program_fixture.h"
#include "program_probes.h"

namespace tarn::testing {
namespace {

constexpr const char* kTitle = "Tarn Screenshot";
constexpr const char* kCopied = "\u2713 [clipboard] copy successful";

int env_number(const char* name, int fallback) {
    const char* text = std::getenv(name);
    return text ? std::atoi(text) : fallback;
}

// A picture of one pixel, as a PNG file.
const std::string& tiny_png() {
    static const std::string png = [] {
        const unsigned char bytes[] = {
            0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x48,
            0x44, 0x52, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x08, 0x06, 0x00, 0x00,
            0x00, 0x1f, 0x15, 0xc4, 0x89, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x44, 0x41, 0x54, 0x78,
            0x9c, 0x63, 0xf8, 0xcf, 0xc0, 0xf0, 0x1f, 0x00, 0x05, 0x00, 0x01, 0xff, 0x89, 0x99,
            0x3d, 0x1d, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4e, 0x44, 0xae, 0x42, 0x60, 0x82};
        return std::string(reinterpret_cast<const char*>(bytes), sizeof bytes);
    }();
    return png;
}

// A library of `count` saved screenshots, as an earlier run of the page wrote it.
void seed_library(const Program& program, int count) {
    if (count <= 0) return;
    const fs::path library = program.library_manifest().parent_path();
    fs::create_directories(library / "images");
    base::OrderedJson list = base::OrderedJson::array();
    for (int i = 0; i < count; ++i) {
        const std::string id = "seed-" + std::to_string(i);
        std::ofstream(library / "images" / (id + ".png"), std::ios::binary) << tiny_png();
        list.push_back({{"id", id},
                        {"name", "Saved " + std::to_string(i)},
                        {"timestamp", 1000 + i},
                        {"width", 1},
                        {"height", 1},
                        {"captureMode", "region"},
                        {"annotations", base::OrderedJson::array()},
                        {"imageRelativePath", "library/images/" + id + ".png"}});
    }
    std::ofstream(program.library_manifest())
        << base::OrderedJson{{"version", 1}, {"screenshots", list}}.dump(2);
}

struct Entry {
    std::string id;
    std::string name;
    std::string mode;
};

std::vector<Entry> manifest_entries(const Program& program) {
    std::ifstream file(program.library_manifest());
    const std::string text((std::istreambuf_iterator<char>(file)),
                           std::istreambuf_iterator<char>());
    auto manifest = base::parse_json(text);
    std::vector<Entry> entries;
    if (!manifest || !manifest->is_object() || !(*manifest)["screenshots"].is_array())
        return entries;
    for (const auto& item : (*manifest)["screenshots"]) {
        Entry entry;
        entry.id = item.value("id", "");
        entry.name = item.value("name", "");
        entry.mode = item.value("captureMode", "");
        entries.push_back(entry);
    }
    return entries;
}

// The entries no seed made.
std::vector<Entry> captured_entries(const Program& program) {
    std::vector<Entry> captured;
    for (auto& entry : manifest_entries(program)) {
        if (!entry.id.starts_with("seed-")) captured.push_back(std::move(entry));
    }
    return captured;
}

// Each entry as a capture of the hotkey makes it: named by its time, never "Recovered".
std::string misnamed(const std::vector<Entry>& entries, const std::string& mode) {
    for (const auto& entry : entries) {
        if (!entry.name.starts_with("Screenshot ") || entry.mode != mode) {
            return entry.id + " is \"" + entry.name + "\" of mode \"" + entry.mode + "\"";
        }
    }
    return "";
}

size_t intake_files(const Program& program) {
    const fs::path intake = program.library_manifest().parent_path() / "intake";
    std::error_code error;
    size_t count = 0;
    for (const auto& item : fs::directory_iterator(intake, error)) {
        (void)item;
        ++count;
    }
    return count;
}

// Hotkey captures 1.2 s apart, the program killed the moment the last is offered on the
// clipboard: after a restart every offered capture is in the library with its name and mode.
// TARN_KILL9_CAPTURES and TARN_KILL9_ENTRIES (a library saved before) make the longer runs.
TEST(ProgramIntake, AKillRightAfterTheLastClipboardOfferLosesNoCapture) {
    const int captures = env_number("TARN_KILL9_CAPTURES", 5);
    const int seeded = env_number("TARN_KILL9_ENTRIES", 0);
    Program program;
    Desktop desktop;
    program.write_settings(R"({"launchAtStartup": false, "autoSave": false})");
    seed_library(program, seeded);
    program.start();
    ASSERT_TRUE(program.hotkeys_active()) << program.log();
    ASSERT_TRUE(wait_until([&] { return desktop.find_mapped(kTitle) != 0; }));

    for (int i = 0; i < captures; ++i) {
        const auto pressed = std::chrono::steady_clock::now();
        desktop.press_combination({XK_Control_L, XK_Shift_L, XK_f});
        ASSERT_TRUE(
            wait_until([&] { return program.log_count(kCopied) >= size_t(i + 1); }, 30000, 1))
            << "capture " << i << "\n"
            << program.log();
        if (i + 1 < captures)
            std::this_thread::sleep_until(pressed + std::chrono::milliseconds(1200));
    }
    program.send_signal(SIGKILL);
    ASSERT_TRUE(program.wait_exit(10000));
    const size_t offered = program.log_count(kCopied);
    const size_t saved_before = captured_entries(program).size();

    program.start();
    EXPECT_TRUE(wait_until([&] { return captured_entries(program).size() >= offered; }, 60000))
        << captured_entries(program).size() << " of " << offered << "\n"
        << program.log();
    const auto entries = captured_entries(program);
    EXPECT_EQ(entries.size(), offered);
    EXPECT_EQ(misnamed(entries, "fullscreen"), "");
    EXPECT_EQ(manifest_entries(program).size(), offered + size_t(seeded));
    // Once the manifest holds them, nothing of them is left in the intake.
    EXPECT_TRUE(wait_until([&] { return intake_files(program) == 0; }, 30000))
        << intake_files(program);
    std::printf(
        "[figure] %d captures, %d saved before: %zu offered on the clipboard, %zu in the "
        "manifest at the kill, %zu after the restart\n",
        captures, seeded, offered, saved_before, entries.size());
}

enum class CloseRoad { frame, alt_f4 };

struct Close {
    CloseRoad road;
    int after_offer_ms;
};

void PrintTo(const Close& close, std::ostream* out) {
    *out << (close.road == CloseRoad::frame ? "the frame's close button, " : "Alt+F4, ")
         << close.after_offer_ms << " ms after the offer";
}

std::string close_name(const ::testing::TestParamInfo<Close>& info) {
    return std::string(info.param.road == CloseRoad::frame ? "Frame" : "AltF4") +
           std::to_string(info.param.after_offer_ms) + "ms";
}

// With "Minimize to system tray" off, closing the main window ends the program through the quit
// road, and the capture taken a moment before is in the library after it: from its frame and
// with Alt+F4, 0.2 to 2 s after the clipboard offer. Each close is a case of its own: two starts
// of the program each, which on a busy machine take the better part of a minute.
class ProgramIntakeClose : public ::testing::TestWithParam<Close> {};

TEST_P(ProgramIntakeClose, ClosingTheWindowRightAfterACaptureKeepsItsEntry) {
    const Close close = GetParam();
    Program program;
    Desktop desktop;
    program.write_settings(
        R"({"minimizeToTray": false, "launchAtStartup": false, "autoSave": false})");
    program.start();
    ASSERT_TRUE(program.hotkeys_active()) << program.log();
    Window window = 0;
    ASSERT_TRUE(wait_until([&] { return (window = desktop.find_mapped(kTitle)) != 0; }));

    desktop.press_combination({XK_Control_L, XK_Shift_L, XK_f});
    ASSERT_TRUE(wait_until([&] { return program.log_count(kCopied) >= 1; }, 30000, 1))
        << program.log();
    const auto offered = std::chrono::steady_clock::now();
    // The page shows the window again once it has the capture; a close needs it there.
    ASSERT_TRUE(wait_until([&] { return desktop.find_mapped(kTitle) != 0; }, 30000, 1))
        << program.log();
    std::this_thread::sleep_until(offered + std::chrono::milliseconds(close.after_offer_ms));
    if (close.road == CloseRoad::frame) {
        desktop.request_close(window);
    } else {
        // Alt+F4 is the window manager's: it closes the window that has the keyboard, and
        // before the window has it again after the capture the keys close nothing.
        ASSERT_TRUE(wait_until([&] { return desktop.focused(window); }, 30000, 1));
        desktop.press_combination({XK_Alt_L, XK_F4});
    }
    const auto closed_after = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now() - offered);
    ASSERT_EQ(program.wait_exit(30000), 0) << program.log();
    // Kept: written by the page, or still in the intake for the next start.
    EXPECT_EQ(captured_entries(program).size() + kept_in_intake(program), 1u) << program.log();
    const bool written = captured_entries(program).size() == 1;
    program.start();
    // Taken in by the page at the start: at a load of 40 on 8 cores that was seen to take longer
    // than a minute.
    EXPECT_TRUE(wait_until([&] { return captured_entries(program).size() >= 1; }, 150000))
        << program.log();
    const auto entries = captured_entries(program);
    EXPECT_EQ(entries.size(), 1u) << program.log();
    EXPECT_EQ(misnamed(entries, "fullscreen"), "");
    EXPECT_TRUE(wait_until([&] { return intake_files(program) == 0; }, 30000));
    std::printf("[figure] %s, closed %lld ms after the offer: the entry %s\n",
                close.road == CloseRoad::frame ? "frame" : "Alt+F4",
                static_cast<long long>(closed_after.count()),
                written ? "was written before the end" : "came from the intake at the start");
    std::fflush(stdout);
    program.stop();
}

INSTANTIATE_TEST_SUITE_P(
    Closes, ProgramIntakeClose,
    ::testing::Values(Close{CloseRoad::frame, 200}, Close{CloseRoad::frame, 650},
                      Close{CloseRoad::frame, 1100}, Close{CloseRoad::frame, 1550},
                      Close{CloseRoad::frame, 2000}, Close{CloseRoad::alt_f4, 200},
                      Close{CloseRoad::alt_f4, 650}, Close{CloseRoad::alt_f4, 1100},
                      Close{CloseRoad::alt_f4, 1550}, Close{CloseRoad::alt_f4, 2000}),
    close_name);

}  // namespace
}  // namespace tarn::testing

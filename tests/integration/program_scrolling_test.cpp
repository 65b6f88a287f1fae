// A scrolling capture as a user makes one with the real program: the hotkey, a click on the
// window to scroll, and the stitched picture in the library.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

#include "base/json.h"
#include "base/png_codec.h"
#include "fake_scrolling_desktop.h"
#include "program_fixture.h"
#include "program_probes.h"
// Last: Xlib defines macros (Status, None) that clash with names of ours.
#include "scrolling_document_window.h"

namespace tarn::testing {
namespace {

// The library's entry of the given capture mode, or null.
base::Json library_entry(const Program& program, const std::string& mode) {
    std::ifstream file(program.library_manifest());
    const std::string text((std::istreambuf_iterator<char>(file)),
                           std::istreambuf_iterator<char>());
    auto manifest = base::parse_json(text);
    if (!manifest) return nullptr;
    const base::Json* list = &*manifest;
    if (manifest->is_object()) {
        for (const char* key : {"screenshots", "entries", "items"}) {
            if (manifest->contains(key)) list = &(*manifest)[key];
        }
    }
    if (!list->is_array()) return nullptr;
    for (const auto& entry : *list) {
        if (entry.is_object() && entry.value("captureMode", "") == mode) return entry;
    }
    return nullptr;
}

TEST(ProgramScrolling, TheHotkeyAndAClickOnAWindowGiveItsWholeDocument) {
    Program program;
    Desktop desktop;
    program.write_settings(R"({"launchAtStartup": false, "autoSave": false})");
    // The window manager's frame adds its title bar and a border; the title bar stands as a fixed
    // inset. With 595 rows of document the search sees 600 rows and each pass scrolls 400, so
    // the true overlap lies on the search's coarse grid even for this row-by-row noisy page.
    constexpr unsigned kWidth = 640, kHeight = 595, kPageHeight = 1795;
    const auto page = scrolling::testing::document_picture(kWidth, kPageHeight);
    ScrollingDocumentWindow viewer(page.rgba, kPageHeight, 150, 150, kWidth, kHeight,
                                   "Long document");
    ASSERT_TRUE(viewer.ok());

    program.start();
    ASSERT_TRUE(wait_until([&] { return desktop.find_mapped("Tarn Screenshot") != 0; }));
    ASSERT_TRUE(
        wait_until([&] { return program.log_count("Active global shortcuts: ") > 0; }, 20000))
        << program.log();

    desktop.press_combination({XK_Control_L, XK_Shift_L, XK_s});
    Window overlay = 0;
    ASSERT_TRUE(
        wait_until([&] { return (overlay = desktop.find_mapped("Region Selection")) != 0; }, 15000))
        << "no overlay after the scrolling hotkey\n"
        << program.log();
    // The overlay shows the frozen desktop (a transparent window shows black without a
    // compositor), and it does so once its page is up.
    // The light document lies under the dim; without the picture the overlay would be black.
    const auto brightest_over_document = [&] {
        unsigned long brightest = 0;
        for (int dy = 0; dy < 40; dy += 4) {
            for (int dx = 0; dx < 40; dx += 4) {
                const unsigned long rgb = desktop.pixel(overlay, 460 + dx, 480 + dy).value_or(0);
                brightest =
                    std::max(brightest, ((rgb >> 16) & 0xFF) + ((rgb >> 8) & 0xFF) + (rgb & 0xFF));
            }
        }
        return brightest;
    };
    EXPECT_TRUE(wait_until([&] { return brightest_over_document() > 200; }, 15000))
        << "brightest over the document: " << brightest_over_document();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    run_command("xdotool mousemove 470 500 click 1");

    base::Json entry;
    EXPECT_TRUE(wait_until(
        [&] {
            entry = library_entry(program, "scrolling");
            return !entry.is_null();
        },
        45000))
        << "no scrolling capture in the library\n"
        << program.log();
    EXPECT_EQ(desktop.find_mapped("Region Selection"), 0u) << "the overlays closed";
    EXPECT_EQ(viewer.scrolled(), kPageHeight - kHeight);
    ASSERT_FALSE(entry.is_null());
    // The window as the window manager frames it: the document inside its borders and title bar.
    const int width = entry.value("width", 0);
    const int height = entry.value("height", 0);
    EXPECT_GE(width, static_cast<int>(kWidth));
    EXPECT_LE(width, static_cast<int>(kWidth) + 40);
    std::ifstream png_file(program.library_manifest().parent_path().parent_path() /
                               entry.value("imageRelativePath", std::string()),
                           std::ios::binary);
    const std::vector<uint8_t> png((std::istreambuf_iterator<char>(png_file)),
                                   std::istreambuf_iterator<char>());
    auto decoded = base::decode_png(png);
    ASSERT_TRUE(decoded.ok()) << decoded.error();
    const auto& picture = decoded->image;
    ASSERT_EQ(static_cast<int>(picture.height), height);
    // The document's rows stand in order below the title bar. The frame's bottom border comes
    // along with every frame and is blended into each seam, so a few seam rows may differ.
    const uint32_t border = (picture.width - kWidth) / 2;
    const auto row_matches = [&](uint32_t picture_row, uint32_t page_row) {
        return std::equal(
            page.rgba.begin() + size_t{page_row} * kWidth * 4,
            page.rgba.begin() + size_t{page_row + 1} * kWidth * 4,
            picture.rgba.begin() + (size_t{picture_row} * picture.width + border) * 4);
    };
    size_t found = 0;
    uint32_t next_page_row = 0;
    for (uint32_t row = 0; row < picture.height && next_page_row < kPageHeight; ++row) {
        for (uint32_t ahead = 0; ahead < 8 && next_page_row + ahead < kPageHeight; ++ahead) {
            if (row_matches(row, next_page_row + ahead)) {
                next_page_row += ahead + 1;
                ++found;
                break;
            }
        }
    }
    EXPECT_GE(found, kPageHeight - 3 * 8) << "of " << kPageHeight << " document rows\n"
                                          << program.log();
    EXPECT_EQ(next_page_row, kPageHeight) << "the document's last row is in the picture";
    EXPECT_GE(program.log_count("[capture/scrolling] frames="), 1u) << program.log();
}

}  // namespace
}  // namespace tarn::testing

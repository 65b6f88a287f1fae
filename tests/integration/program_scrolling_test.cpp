// A scrolling capture as a user makes one with the real program: the hotkey, a click on the
// window to scroll, and the stitched picture in the library, compared row for row with the
// document the viewer shows.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <optional>

#include "analysis_test_images.h"
#include "base/base64.h"
#include "base/format.h"
#include "base/image_decode.h"
#include "base/json.h"
#include "base/png_codec.h"
#include "fake_scrolling_desktop.h"
#include "platform/x11/x11_screen.h"
#include "platform/x11/x11_window_lookup.h"
#include "real_scroll_clients.h"
// Xlib comes in with these: after every header of ours that names Status.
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

struct Case {
    const char* name;
    ViewerOptions options;
    // Document rows the picture holds below the header.
    unsigned document_rows;
    const char* stop;
};

TEST(ProgramScrolling, TheHotkeyAndAClickOnAWindowGiveItsWholeDocument) {
    // The viewer's own area; the window manager adds its title bar and borders around it.
    constexpr unsigned kWidth = 640, kHeight = 595, kPageHeight = 1795, kHeaderRows = 32;
    const auto page = scrolling::testing::document_picture(kWidth, kPageHeight);
    const auto header =
        scrolling::testing::make_frame(kWidth, kHeaderRows, [](uint32_t x, uint32_t y) {
            return scrolling::testing::Rgb{40, static_cast<uint8_t>(80 + y * 3),
                                           static_cast<uint8_t>(x / 16 % 2 ? 200 : 120)};
        });
    const unsigned document_rows_shown = kHeight - kHeaderRows;
    const Case cases[] = {
        {"keys, with a fixed header",
         {40, true, false, header.rgba, kHeaderRows, {}, {}, 0},
         kPageHeight,
         "end"},
        {"the wheel alone, 53 rows a notch",
         {53, false, true, header.rgba, kHeaderRows, {}, {}, 0},
         kPageHeight,
         "end"},
        // It stops after a full scroll (one step measured, then nine): had it stopped short,
        // it would look like the document's end.
        {"a viewer that stops moving half-way",
         {40, true, true, header.rgba, kHeaderRows, 400, {}, 0},
         400 + document_rows_shown,
         "stopped-moving"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Program program;
        Desktop desktop;
        program.write_settings(R"({"launchAtStartup": false, "autoSave": false})");
        ScrollingDocumentWindow viewer(page.rgba, kPageHeight, 150, 150, kWidth, kHeight,
                                       "Long document", c.options);
        ASSERT_TRUE(viewer.ok());

        program.start();
        Window main_window = 0;
        ASSERT_TRUE(wait_until(
            [&] { return (main_window = desktop.find_mapped("Tarn Screenshot")) != 0; }));
        // The main page is up (it paints more than a blank window) and the hotkeys are held.
        ASSERT_TRUE(wait_until([&] { return desktop.colour_count(main_window) > 20; }, 30000));
        ASSERT_TRUE(program.hotkeys_active()) << program.log();

        // Pressed until the main page, which starts the selection, has taken it: a session
        // refuses a second start.
        Window overlay = 0;
        ASSERT_TRUE(wait_until(
            [&] {
                desktop.press_combination({XK_Control_L, XK_Shift_L, XK_s});
                return wait_until(
                    [&] { return (overlay = desktop.find_mapped("Region Selection")) != 0; }, 3000);
            },
            30000))
            << "no overlay after the scrolling hotkey\n"
            << program.log();
        // The overlay shows the frozen desktop once its page is up (without a compositor a
        // transparent window shows black); the light document lies under the dim.
        const auto brightest_over_document = [&] {
            unsigned long brightest = 0;
            for (int dy = 0; dy < 40; dy += 4) {
                for (int dx = 0; dx < 40; dx += 4) {
                    const unsigned long rgb =
                        desktop.pixel(overlay, 460 + dx, 480 + dy).value_or(0);
                    brightest = std::max(brightest,
                                         ((rgb >> 16) & 0xFF) + ((rgb >> 8) & 0xFF) + (rgb & 0xFF));
                }
            }
            return brightest;
        };
        EXPECT_TRUE(wait_until([&] { return brightest_over_document() > 200; }, 30000))
            << "brightest over the document: " << brightest_over_document();
        // Clicked until the page takes the click: it closes the overlays.
        EXPECT_TRUE(wait_until(
            [&] {
                run_command("xdotool mousemove 470 500 click 1");
                return wait_until([&] { return desktop.find_mapped("Region Selection") == 0; },
                                  2000);
            },
            30000))
            << "the overlays stayed\n"
            << program.log();

        base::Json entry;
        EXPECT_TRUE(wait_until(
            [&] {
                entry = library_entry(program, "scrolling");
                return !entry.is_null();
            },
            45000))
            << "no scrolling capture in the library\n"
            << program.log();
        ASSERT_FALSE(entry.is_null());
        std::ifstream png_file(program.library_manifest().parent_path().parent_path() /
                                   entry.value("imageRelativePath", std::string()),
                               std::ios::binary);
        const std::vector<uint8_t> png((std::istreambuf_iterator<char>(png_file)),
                                       std::istreambuf_iterator<char>());
        auto decoded = base::decode_png(png);
        ASSERT_TRUE(decoded.ok()) << decoded.error();
        const auto& picture = decoded->image;

        // The viewer's own area, without the frame: the header once, then the document's rows
        // in order, none missing, none repeated, none blended.
        EXPECT_EQ(picture.width, kWidth) << program.log();
        EXPECT_EQ(picture.height, kHeaderRows + c.document_rows) << program.log();
        auto truth = header.rgba;
        truth.insert(
            truth.end(), page.rgba.begin(),
            page.rgba.begin() + static_cast<ptrdiff_t>(size_t{c.document_rows} * kWidth * 4));
        EXPECT_TRUE(picture.rgba == truth) << "the picture is the header and the document\n"
                                           << program.log();
        EXPECT_EQ(program.log_count(std::string("[capture/scrolling] stop=") + c.stop), 1u)
            << program.log();
        // Its thumbnail is as small as any other's: 360 wide, and of the page only the top.
        std::string thumbnail_size = "none";
        EXPECT_TRUE(wait_until(
            [&] {
                const base::Json saved = library_entry(program, "scrolling");
                const std::string url = saved.value("thumbnailDataUrl", std::string());
                const size_t comma = url.find(";base64,");
                if (comma == std::string::npos) return false;
                auto bytes = base::base64::decode(std::string_view(url).substr(comma + 8));
                if (!bytes) return false;
                auto image = base::decode_image(*bytes);
                if (!image) return false;
                thumbnail_size = fmt::format("{}x{} in {} characters", image->image.width,
                                             image->image.height, url.size());
                return image->image.width == 360 && image->image.height == 360;
            },
            30000))
            << "the thumbnail is " << thumbnail_size;
        std::printf("[figure] a %ux%u scrolling capture's thumbnail: %s\n", picture.width,
                    picture.height, thumbnail_size.c_str());
        // The program's own click into the viewer went where the user clicked, not elsewhere.
        EXPECT_EQ(viewer.last_click_on_screen(), (std::pair{470, 500}));
        // An early end is told in a message box over the main window.
        if (std::string(c.stop) != "end") {
            EXPECT_TRUE(
                wait_until([&] { return desktop.find_mapped("Scrolling capture") != 0; }, 30000))
                << "no message about the early end";
        }
    }
}

// A terminal paging a numbered log, captured as a user does it: every line once, in order, as
// the terminal draws it.
TEST(ProgramScrolling, ATerminalPagingANumberedLogComesOutLineByLine) {
    constexpr uint32_t kLines = 400;
    char folder_pattern[] = "/tmp/tarn-program-log-XXXXXX";
    const std::filesystem::path folder = mkdtemp(folder_pattern);
    write_numbered_log(folder / "f", kLines);
    Terminal terminal({"-e", "less", (folder / "f").string()}, "+150+150");
    platform::x11::X11WindowLookup windows;
    const auto window = terminal.start(windows);
    ASSERT_TRUE(window.has_value()) << "no terminal window";
    const auto rect = windows.client_rect(*window);
    ASSERT_TRUE(rect.has_value());
    platform::x11::X11Screen screen;
    std::vector<std::string> text;
    for (uint32_t n = 1; n < kRows; ++n) text.push_back(numbered_line(n));
    ClientPicture at_start;
    ASSERT_TRUE(poll_until([&] {
        at_start = take_at_rest(screen, *rect);
        const TerminalFont font(at_start, text);
        return font.knows(numbered_line(kLines)) &&
               rows_equal(font.line(numbered_line(1)), 0, at_start, kBorder, kCellRows);
    })) << "the terminal did not show the log";
    const TerminalFont font(at_start, text);

    Program program;
    Desktop desktop;
    program.write_settings(R"({"launchAtStartup": false, "autoSave": false})");
    program.start();
    Window main_window = 0;
    ASSERT_TRUE(
        wait_until([&] { return (main_window = desktop.find_mapped("Tarn Screenshot")) != 0; }));
    ASSERT_TRUE(wait_until([&] { return desktop.colour_count(main_window) > 20; }, 30000));
    ASSERT_TRUE(program.hotkeys_active()) << program.log();
    ASSERT_TRUE(wait_until(
        [&] {
            desktop.press_combination({XK_Control_L, XK_Shift_L, XK_s});
            return wait_until([&] { return desktop.find_mapped("Region Selection") != 0; }, 3000);
        },
        30000))
        << "no overlay after the scrolling hotkey\n"
        << program.log();
    const int click_x = rect->x + static_cast<int>(rect->width / 2);
    const int click_y = rect->y + static_cast<int>(rect->height / 2);
    EXPECT_TRUE(wait_until(
        [&] {
            run_command("xdotool mousemove " + std::to_string(click_x) + " " +
                        std::to_string(click_y) + " click 1");
            return wait_until([&] { return desktop.find_mapped("Region Selection") == 0; }, 2000);
        },
        30000))
        << "the overlays stayed\n"
        << program.log();

    base::Json entry;
    EXPECT_TRUE(wait_until(
        [&] {
            entry = library_entry(program, "scrolling");
            return !entry.is_null();
        },
        60000))
        << "no scrolling capture in the library\n"
        << program.log();
    ASSERT_FALSE(entry.is_null());
    std::ifstream png_file(program.library_manifest().parent_path().parent_path() /
                               entry.value("imageRelativePath", std::string()),
                           std::ios::binary);
    const std::vector<uint8_t> png((std::istreambuf_iterator<char>(png_file)),
                                   std::istreambuf_iterator<char>());
    auto decoded = base::decode_png(png);
    ASSERT_TRUE(decoded.ok()) << decoded.error();
    // The main window took the focus once the capture was done: the terminal draws its cursor
    // as it did during the capture once it has the focus back.
    run_command("xdotool windowfocus --sync " + std::to_string(*window));
    std::string mismatch;
    poll_until(
        [&] {
            const ClientPicture at_end = take_at_rest(screen, *rect);
            mismatch = terminal_picture_mismatch(decoded->image, at_start, at_end, font, 1, kLines);
            return mismatch.empty();
        },
        10s);
    EXPECT_EQ(mismatch, "") << program.log();
    EXPECT_EQ(program.log_count("[capture/scrolling] stop=end"), 1u) << program.log();
    std::filesystem::remove_all(folder);
}

// How the window lookup sees the screen at a point, for a failure's message: the window hit
// there and every listed window, topmost first.
std::string lookup_at(int x, int y) {
    platform::x11::X11WindowLookup windows;
    std::string text;
    const auto describe = [&](uint32_t id) {
        auto facts = windows.facts(id);
        if (!facts) return fmt::format("{:#x} (no facts)", id);
        return fmt::format("{:#x} '{}' pid={} at ({}, {}) {}x{}{}", id, facts->title,
                           facts->process_id, facts->rect.x, facts->rect.y, facts->rect.width,
                           facts->rect.height, facts->visible ? "" : " not visible");
    };
    auto hit = windows.window_at(x, y);
    text += "hit at the point: " +
            (hit && *hit ? describe(**hit) : std::string(hit ? "none" : hit.error())) + "\n";
    auto stacking = windows.stacking_top_down();
    for (uint32_t id : stacking ? *stacking : std::vector<uint32_t>{}) {
        text += "  listed: " + describe(id) + "\n";
    }
    return text;
}

// The main window, in front when the scrolling key is pressed, stays in the frozen picture: a
// click on it there picks the main window, as the picture shows it, not the window behind it.
TEST(ProgramScrolling, AClickOnTheMainWindowInThePicturePicksTheMainWindow) {
    Program program;
    Desktop desktop;
    program.write_settings(R"({"launchAtStartup": false, "autoSave": false})");
    // Behind the main window, where the click would land were the main window looked through.
    ScrollingDocumentWindow behind(scrolling::testing::document_picture(1800, 1500).rgba, 1500, 40,
                                   40, 1800, 1000, "Document behind", {});
    ASSERT_TRUE(behind.ok());
    program.start();
    // The window is the program proper's, the launcher's child.
    const pid_t pid = program.program_proper();
    Window main_window = 0;
    ASSERT_TRUE(
        wait_until([&] { return (main_window = desktop.find_mapped("Tarn Screenshot")) != 0; }));
    ASSERT_TRUE(wait_until([&] { return desktop.colour_count(main_window) > 20; }, 30000));
    ASSERT_TRUE(program.hotkeys_active()) << program.log();
    // In front and focused, so the capture keeps it on the screen.
    ASSERT_TRUE(wait_until([&] { return desktop.active_window() == main_window; }, 30000));
    const auto placed = desktop.screen_geometry(main_window);
    ASSERT_TRUE(placed);
    const int x = (*placed)[0] + (*placed)[2] / 2;
    const int y = (*placed)[1] + (*placed)[3] / 2;
    ASSERT_TRUE(wait_until(
        [&] {
            desktop.press_combination({XK_Control_L, XK_Shift_L, XK_s});
            return wait_until([&] { return desktop.find_mapped("Region Selection") != 0; }, 3000);
        },
        30000))
        << "no overlay after the scrolling hotkey\n"
        << program.log();
    EXPECT_GE(program.log_count("keeping main window visible"), 1u) << program.log();
    const std::string picked = "[snap/windows] get_window_at_point -> pid=" + std::to_string(pid);
    EXPECT_TRUE(wait_until(
        [&] {
            run_command("xdotool mousemove " + std::to_string(x) + " " + std::to_string(y) +
                        " click 1");
            return wait_until(
                [&] { return program.log_count("[snap/windows] get_window_at_point ->") > 0; },
                2000);
        },
        30000))
        << "the click picked nothing\n"
        << program.log();
    EXPECT_EQ(program.log_count(picked), 1u) << lookup_at(x, y) << program.log();
    EXPECT_EQ(program.log_count("title='Tarn Screenshot'"), 1u) << program.log();
    EXPECT_EQ(program.log_count("title='Document behind'"), 0u) << program.log();
}

// The program killed the moment the stitched picture is offered on the clipboard: after a
// restart the capture is in the library, named by its window, as a scrolling capture.
TEST(ProgramScrolling, AKillRightAfterItsClipboardOfferKeepsTheCaptureWithItsName) {
    constexpr unsigned kWidth = 640, kHeight = 595, kPageHeight = 1795;
    Program program;
    Desktop desktop;
    program.write_settings(R"({"launchAtStartup": false, "autoSave": false})");
    ScrollingDocumentWindow viewer(scrolling::testing::document_picture(kWidth, kPageHeight).rgba,
                                   kPageHeight, 150, 150, kWidth, kHeight, "Long document", {});
    ASSERT_TRUE(viewer.ok());
    // Something else on the clipboard first, so its next owner is the capture's.
    Display* display = desktop.display();
    const Atom clipboard = XInternAtom(display, "CLIPBOARD", False);
    const Window placeholder = put_other_on_clipboard(display);
    ASSERT_NE(placeholder, 0u);

    program.start();
    Window main_window = 0;
    ASSERT_TRUE(
        wait_until([&] { return (main_window = desktop.find_mapped("Tarn Screenshot")) != 0; }));
    ASSERT_TRUE(wait_until([&] { return desktop.colour_count(main_window) > 20; }, 30000));
    ASSERT_TRUE(program.hotkeys_active()) << program.log();
    ASSERT_TRUE(wait_until(
        [&] {
            desktop.press_combination({XK_Control_L, XK_Shift_L, XK_s});
            return wait_until([&] { return desktop.find_mapped("Region Selection") != 0; }, 3000);
        },
        30000))
        << "no overlay after the scrolling hotkey\n"
        << program.log();
    ASSERT_TRUE(wait_until(
        [&] {
            run_command("xdotool mousemove 470 500 click 1");
            return wait_until([&] { return desktop.find_mapped("Region Selection") == 0; }, 2000);
        },
        30000))
        << "the overlays stayed\n"
        << program.log();
    ASSERT_TRUE(
        wait_until([&] { return XGetSelectionOwner(display, clipboard) != placeholder; }, 60000, 1))
        << "the capture never reached the clipboard\n"
        << program.log();
    program.send_signal(SIGKILL);
    ASSERT_TRUE(program.wait_exit(10000));
    const bool written = !library_entry(program, "scrolling").is_null();

    program.start();
    base::Json entry;
    EXPECT_TRUE(wait_until(
        [&] {
            entry = library_entry(program, "scrolling");
            return !entry.is_null();
        },
        60000))
        << "no scrolling capture in the library after the restart\n"
        << program.log();
    ASSERT_FALSE(entry.is_null());
    EXPECT_TRUE(entry.value("name", "").starts_with("Scroll Long document - ")) << entry.dump();
    EXPECT_EQ(library_entries(program), 1u);
    EXPECT_EQ(unnamed_entries(program), 0u);
    std::ifstream png_file(program.library_manifest().parent_path().parent_path() /
                               entry.value("imageRelativePath", std::string()),
                           std::ios::binary);
    const std::vector<uint8_t> png((std::istreambuf_iterator<char>(png_file)),
                                   std::istreambuf_iterator<char>());
    auto decoded = base::decode_png(png);
    ASSERT_TRUE(decoded.ok()) << decoded.error();
    EXPECT_EQ(decoded->image.width, kWidth);
    EXPECT_EQ(decoded->image.height, kPageHeight);
    std::printf("[figure] scrolling capture killed after its clipboard offer: the entry %s\n",
                written ? "was written before the kill" : "came from the intake at the start");
}

}  // namespace
}  // namespace tarn::testing

// The real program's annotation editor on the virtual display, driven by keys and the mouse.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "base/base64.h"
#include "base/json.h"
#include "base/image_decode.h"
#include "program_fixture.h"
#include "program_probes.h"
#include "x11_background.h"

namespace tarn::testing {
namespace {

constexpr const char* kTitle = "Tarn Screenshot";
constexpr Rgb kDesktop{30, 90, 150};

base::Json first_entry(const Program& program) {
    std::ifstream file(program.library_manifest());
    const std::string text((std::istreambuf_iterator<char>(file)),
                           std::istreambuf_iterator<char>());
    auto manifest = base::parse_json(text);
    if (!manifest || !(*manifest)["screenshots"].is_array() || (*manifest)["screenshots"].empty())
        return base::Json::object();
    return (*manifest)["screenshots"][0];
}

// How many pixels of the entry's thumbnail hold some of the default stroke colour: the stroke is
// thinner than a pixel there, so its share of a pixel depends on where it falls, and any share
// lifts the red above this uniform desktop's; -1 while no thumbnail reads as a picture.
long red_thumbnail_pixels(const Program& program) {
    const base::Json entry = first_entry(program);
    if (!entry.contains("thumbnailDataUrl") || !entry["thumbnailDataUrl"].is_string()) return -1;
    const std::string url = entry["thumbnailDataUrl"].get<std::string>();
    // A JPEG thumbnail, or a PNG one as older libraries hold.
    const size_t comma = url.find(";base64,");
    if (url.rfind("data:image/", 0) != 0 || comma == std::string::npos) return -1;
    auto bytes = base::base64::decode(std::string_view(url).substr(comma + 8));
    if (!bytes) return -1;
    auto picture = base::decode_image(*bytes);
    if (!picture || picture->image.width == 0) return -1;
    long red = 0;
    const auto& rgba = picture->image.rgba;
    for (size_t i = 0; i + 3 < rgba.size(); i += 4) red += rgba[i] > kDesktop[0] + 20;
    return red;
}

TEST(ProgramEditor, TheRectangleToolDrawsOnAFullScreenCaptureIntoTheLibrary) {
    Program program;
    Desktop desktop;
    Display* display = desktop.display();
    ASSERT_TRUE(display);
    const unsigned width = static_cast<unsigned>(DisplayWidth(display, DefaultScreen(display)));
    const unsigned height = static_cast<unsigned>(DisplayHeight(display, DefaultScreen(display)));
    ASSERT_TRUE(set_background_pixels(display, DefaultRootWindow(display), width, height,
                                      [](unsigned, unsigned) { return kDesktop; }));
    program.write_settings(R"({"launchAtStartup": false, "autoSave": false})");
    program.start();
    ASSERT_TRUE(program.hotkeys_active()) << program.log();

    desktop.press_combination({XK_Control_L, XK_Shift_L, XK_f});
    ASSERT_TRUE(wait_until([&] { return library_entries(program) >= 1; })) << program.log();

    // The window comes back with the capture on the editor's stage: the desktop's colour fills
    // its middle, which the picture covers at the fit zoom.
    Window window = 0;
    std::array<int, 4> frame{};
    const auto middle_shows_picture = [&] {
        window = desktop.find_mapped(kTitle);
        if (!window) return false;
        const auto geometry = desktop.screen_geometry(window);
        if (!geometry) return false;
        frame = *geometry;
        const auto pixel = desktop.pixel(window, frame[2] / 2, frame[3] / 2);
        return pixel && *pixel == (0x1E5A96ul);
    };
    ASSERT_TRUE(wait_until(middle_shows_picture)) << program.log();
    const int cx = frame[0] + frame[2] / 2;
    const int cy = frame[1] + frame[3] / 2;
    // The first thumbnail is the stage's own export, made shortly after the capture arrived.
    EXPECT_TRUE(wait_until([&] { return red_thumbnail_pixels(program) == 0; }))
        << first_entry(program).dump();

    // A click without a move draws nothing; it gives the window the keyboard as a user's would.
    desktop.drag(cx, cy, cx, cy, 1);
    ASSERT_TRUE(wait_until([&] { return desktop.active_window() == window; }));
    // The first key press after the window came back, with nothing before it, reaches the page.
    desktop.press_combination({XK_r});
    desktop.drag(cx - 80, cy - 50, cx + 80, cy + 50);
    base::Json drawn;
    ASSERT_TRUE(wait_until([&] {
        drawn = first_entry(program)["annotations"];
        return drawn.is_array() && drawn.size() == 1;
    })) << first_entry(program).dump();
    EXPECT_EQ(drawn[0]["type"], "rectangle");
    EXPECT_EQ(drawn[0]["strokeColor"], "#ef4444");
    EXPECT_EQ(drawn[0]["strokeWidth"], 3);
    EXPECT_GT(drawn[0]["width"].get<double>(), 8.0);
    EXPECT_GT(drawn[0]["height"].get<double>(), 8.0);

    // Moving it with the select tool ends a gesture, after which the thumbnail is drawn anew: now
    // with the red rectangle in it.
    const double drawn_x = drawn[0]["x"].get<double>();
    desktop.press_combination({XK_v});
    desktop.drag(cx, cy, cx + 40, cy + 30);
    EXPECT_TRUE(wait_until([&] {
        const base::Json moved = first_entry(program)["annotations"];
        return moved.is_array() && moved.size() == 1 && moved[0]["x"].get<double>() > drawn_x;
    })) << first_entry(program).dump();
    EXPECT_TRUE(wait_until([&] { return red_thumbnail_pixels(program) > 50; }))
        << "red pixels in the thumbnail: " << red_thumbnail_pixels(program);
}

}  // namespace
}  // namespace tarn::testing

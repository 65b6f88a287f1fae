// The editor's outputs as a user meets them in the real program: a capture, a rectangle drawn on
// it, and the annotated picture on the clipboard, in the Downloads folder and where the save
// dialog writes it, each read back strictly and compared pixel for pixel.
#include <X11/Xatom.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "base/json.h"
#include "base/strict_png.h"
#include "base/webp_codec.h"
#include "program_fixture.h"
#include "program_probes.h"
#include "x11_background.h"
// Last: Xlib's macros clash with names of ours.
#include "editor_window.h"

namespace tarn::testing {
namespace {

constexpr const char* kTitle = "Tarn Screenshot";

struct Box {
    double x = 0, y = 0, width = 0, height = 0, stroke = 0;
};

std::string read_text(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// The first rectangle the library holds for its newest screenshot.
std::optional<Box> stored_rectangle(const Program& program) {
    auto manifest = base::parse_json(read_text(program.library_manifest()));
    if (!manifest || !(*manifest)["screenshots"].is_array() || (*manifest)["screenshots"].empty())
        return std::nullopt;
    const base::Json& annotations = (*manifest)["screenshots"][0]["annotations"];
    if (!annotations.is_array()) return std::nullopt;
    for (const auto& a : annotations) {
        if (a.value("type", "") != "rectangle") continue;
        return Box{a.value("x", 0.0), a.value("y", 0.0), a.value("width", 0.0),
                   a.value("height", 0.0), a.value("strokeWidth", 0.0)};
    }
    return std::nullopt;
}

struct ToolbarButtons {
    std::pair<int, int> rectangle;
    std::pair<int, int> download;
};

// Where the toolbar's buttons are, read from its pixels at the row's middle: the row ends with the
// file pill (Download, Delete), a box of 76 pixels at the row's scale against the bar's white,
// and the first dark box from the left is the active tool's, the arrow, which the rectangle's
// button follows 2 pixels after.
std::optional<ToolbarButtons> toolbar_buttons(Display* display, Window window) {
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display, window, &attributes)) return std::nullopt;
    XImage* row = XGetImage(display, window, 0, kToolbarMiddle,
                            static_cast<unsigned>(attributes.width), 1, AllPlanes, ZPixmap);
    if (!row) return std::nullopt;
    const auto channels = [&](int x) {
        const unsigned long p = XGetPixel(row, x, 0);
        return std::array<unsigned long, 3>{(p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF};
    };
    const auto is_bar = [&](int x) {
        const auto c = channels(x);
        return c[0] >= 252 && c[1] >= 252 && c[2] >= 252;
    };
    const auto is_active = [&](int x) {
        const auto c = channels(x);
        return c[0] < 40 && c[1] < 48 && c[2] < 64;
    };
    int right = attributes.width - 1;
    while (right > 0 && is_bar(right)) --right;
    int left = right;
    while (left > 0 && !is_bar(left - 1)) --left;
    int active = 304;
    while (active < attributes.width && !is_active(active)) ++active;
    XDestroyImage(row);
    const double scale = (right - left + 1) / 76.0;
    if (scale < 0.3 || scale > 1.05 || active >= left) return std::nullopt;
    return ToolbarButtons{{active + static_cast<int>((32 + 2 + 16) * scale), kToolbarMiddle},
                          {left + static_cast<int>((1 + 4 + 16) * scale), kToolbarMiddle}};
}

// What the clipboard holds as a PNG, read strictly, or an error text.
Result<test::StrictPng> clipboard_png() {
    const std::string png =
        run_command("timeout 5 xclip -selection clipboard -t image/png -o 2>/dev/null");
    if (png.empty()) return fail("the clipboard holds no PNG");
    return test::read_png_strictly({reinterpret_cast<const uint8_t*>(png.data()), png.size()});
}

// The first pixel that is not what the capture with a red rectangle shows, or "".
// Outside the stroke's band the picture is the desktop exactly; on the middle of the stroke's
// top edge it is the rectangle's red exactly.
std::string mismatch(const test::StrictPng& png, unsigned width, unsigned height, const Box& box,
                     const std::function<Rgb(unsigned, unsigned)>& desktop) {
    const auto& image = png.image;
    if (image.width != width || image.height != height) {
        return "size " + std::to_string(image.width) + " x " + std::to_string(image.height);
    }
    const auto at = [&](unsigned x, unsigned y) {
        return &image.rgba[(size_t{y} * width + x) * 4];
    };
    const double band = box.stroke / 2 + 2;
    const auto near = [&](double v, double edge) { return v > edge - band && v < edge + band; };
    for (unsigned y = 0; y < height; ++y) {
        for (unsigned x = 0; x < width; ++x) {
            const double cx = x + 0.5, cy = y + 0.5;
            const bool inside_x = cx > box.x - band && cx < box.x + box.width + band;
            const bool inside_y = cy > box.y - band && cy < box.y + box.height + band;
            const bool on_stroke = (inside_y && (near(cx, box.x) || near(cx, box.x + box.width))) ||
                                   (inside_x && (near(cy, box.y) || near(cy, box.y + box.height)));
            if (on_stroke) continue;
            const uint8_t* p = at(x, y);
            const Rgb want = desktop(x, y);
            if (p[0] != want[0] || p[1] != want[1] || p[2] != want[2] || p[3] != 255) {
                return "pixel (" + std::to_string(x) + ", " + std::to_string(y) + ") differs";
            }
        }
    }
    const uint8_t* red =
        at(static_cast<unsigned>(box.x + box.width / 2), static_cast<unsigned>(box.y));
    if (red[0] != 0xef || red[1] != 0x44 || red[2] != 0x44 || red[3] != 255) {
        return "the stroke is not red";
    }
    return "";
}

std::vector<fs::path> pngs_in(const fs::path& folder) {
    std::vector<fs::path> found;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(folder, error)) {
        if (entry.path().extension() == ".png") found.push_back(entry.path());
    }
    return found;
}

Result<test::StrictPng> png_file(const fs::path& path) {
    const std::string bytes = read_text(path);
    return test::read_png_strictly({reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()});
}

TEST(ProgramEditor, TheAnnotatedCaptureGoesToTheClipboardTheDownloadsFolderAndTheSaveDialog) {
    Program program;
    Desktop desktop;
    Display* display = desktop.display();
    ASSERT_TRUE(display);
    const unsigned width = static_cast<unsigned>(DisplayWidth(display, DefaultScreen(display)));
    const unsigned height = static_cast<unsigned>(DisplayHeight(display, DefaultScreen(display)));
    const auto desktop_pixel = [](unsigned x, unsigned y) -> Rgb {
        return {static_cast<uint8_t>(x * 7 + y), static_cast<uint8_t>(x ^ y),
                static_cast<uint8_t>(y * 3)};
    };
    ASSERT_TRUE(
        set_background_pixels(display, DefaultRootWindow(display), width, height, desktop_pixel));
    const fs::path downloads = program.root() / "Downloads";
    fs::create_directories(downloads);
    program.write_settings(R"({"launchAtStartup": false, "autoSave": false})");
    program.start();
    ASSERT_TRUE(program.hotkeys_active()) << program.log();

    desktop.press_combination({XK_Control_L, XK_Shift_L, XK_f});
    ASSERT_TRUE(wait_until([&] { return library_entries(program) >= 1; })) << program.log();
    Window window = 0;
    ASSERT_TRUE(wait_until([&] { return (window = desktop.find_mapped(kTitle)) != 0; }));
    ASSERT_TRUE(wait_until([&] { return desktop.active_window() == window; }, 30000));
    const auto [wx, wy] = screen_origin(display, window);

    // The rectangle tool from the toolbar, and a drag across the middle of the fitted picture.
    std::optional<ToolbarButtons> buttons;
    // The window comes back from the capture and draws the page again.
    ASSERT_TRUE(wait_until([&] {
        return (buttons = toolbar_buttons(display, window)).has_value();
    })) << "no toolbar buttons found";
    click_at(display, wx + buttons->rectangle.first, wy + buttons->rectangle.second);
    drag_at(display, wx + kCanvasMiddleX - 90, wy + kCanvasMiddleY - 60, wx + kCanvasMiddleX + 90,
            wy + kCanvasMiddleY + 50);
    std::optional<Box> box;
    ASSERT_TRUE(wait_until([&] { return (box = stored_rectangle(program)).has_value(); }))
        << read_text(program.library_manifest());

    // The edit itself puts the annotated picture on the clipboard; then the clipboard is given
    // other content, so what comes next is the copy key's own.
    ASSERT_TRUE(wait_until([&] {
        auto png = clipboard_png();
        return png && mismatch(*png, width, height, *box, desktop_pixel).empty();
    })) << "the edit did not put the annotated picture on the clipboard";
    const Atom clipboard = XInternAtom(display, "CLIPBOARD", False);
    const Window placeholder = put_other_on_clipboard(display);
    ASSERT_NE(placeholder, 0u);
    ASSERT_FALSE(clipboard_png());

    const auto pressed = std::chrono::steady_clock::now();
    press_keys(display, {XK_Control_L, XK_c});
    ASSERT_TRUE(wait_until([&] { return XGetSelectionOwner(display, clipboard) != placeholder; },
                           30000, 1))
        << "Ctrl+C put nothing on the clipboard\n"
        << program.log();
    const auto owned = std::chrono::steady_clock::now();
    std::printf(
        "[figure] Ctrl+C of an annotated %ux%u capture -> clipboard owner changed: %lld ms\n",
        width, height,
        static_cast<long long>(
            std::chrono::duration_cast<std::chrono::milliseconds>(owned - pressed).count()));
    // The owner can change more than once on the way (the copy replaces an offer in flight), and
    // a read between two offers finds none; what must come is the picture.
    auto copied = clipboard_png();
    ASSERT_TRUE(wait_until([&] { return (copied = clipboard_png()).ok(); }, 30000))
        << copied.error();
    EXPECT_EQ(mismatch(*copied, width, height, *box, desktop_pixel), "");

    // Download writes into the Downloads folder without a dialog.
    click_at(display, wx + buttons->download.first, wy + buttons->download.second);
    ASSERT_TRUE(wait_until([&] { return pngs_in(downloads).size() == 1; })) << program.log();
    const fs::path downloaded = pngs_in(downloads).front();
    std::optional<Result<test::StrictPng>> read;
    // Written whole by an atomic replace; read once it is there.
    read = png_file(downloaded);
    ASSERT_TRUE(*read) << read->error();
    EXPECT_EQ(mismatch(**read, width, height, *box, desktop_pixel), "") << downloaded;

    // Ctrl+S opens the save dialog in the Downloads folder with a dated name; accepting it
    // writes the file there.
    press_keys(display, {XK_Control_L, XK_s});
    ASSERT_TRUE(wait_until([&] {
        const Window active = desktop.active_window();
        return active != 0 && active != window;
    })) << "no save dialog";
    press_keys(display, {XK_Return});
    std::vector<fs::path> saved;
    ASSERT_TRUE(wait_until([&] {
        saved.clear();
        for (const auto& path : pngs_in(downloads)) {
            if (path.filename().string().rfind("tarnscreenshot_", 0) == 0) saved.push_back(path);
        }
        return saved.size() == 1;
    })) << program.log();
    read = png_file(saved.front());
    ASSERT_TRUE(*read) << read->error();
    EXPECT_EQ(mismatch(**read, width, height, *box, desktop_pixel), "") << saved.front();
}

std::vector<fs::path> files_in(const fs::path& folder, const std::string& extension) {
    std::vector<fs::path> found;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(folder, error)) {
        if (entry.path().extension() == extension) found.push_back(entry.path());
    }
    // In the order written.
    std::sort(found.begin(), found.end(), [](const fs::path& a, const fs::path& b) {
        return fs::last_write_time(a) < fs::last_write_time(b);
    });
    return found;
}

// The four-character names of a WebP file's chunks, "|" after each, or "" for no WebP container
// of exactly its own length.
std::string webp_chunks(const std::string& file) {
    const auto u32 = [&](size_t at) {
        const auto byte = [&](size_t i) { return uint32_t{static_cast<uint8_t>(file[at + i])}; };
        return byte(0) | byte(1) << 8 | byte(2) << 16 | byte(3) << 24;
    };
    if (file.size() < 12 || file.compare(0, 4, "RIFF") != 0 || file.compare(8, 4, "WEBP") != 0 ||
        u32(4) + 8 != file.size()) {
        return "";
    }
    std::string names;
    for (size_t at = 12; at < file.size();) {
        if (at + 8 > file.size()) return "";
        const uint32_t size = u32(at + 4);
        names += file.substr(at, 4) + "|";
        at += 8 + size + (size & 1);
        if (at > file.size()) return "";
    }
    return names;
}

// Download in WebP writes a lossy picture at the quality the settings give, far smaller than
// the PNG of the same capture; the settings are read again at every save.
TEST(ProgramEditor, AWebpDownloadIsLossyAtTheChosenQuality) {
    Program program;
    Desktop desktop;
    Display* display = desktop.display();
    ASSERT_TRUE(display);
    const unsigned width = static_cast<unsigned>(DisplayWidth(display, DefaultScreen(display)));
    const unsigned height = static_cast<unsigned>(DisplayHeight(display, DefaultScreen(display)));
    // Smooth colour, as a photograph on the desktop: where a lossy encoder saves the most.
    const auto desktop_pixel = [](unsigned x, unsigned y) -> Rgb {
        return {static_cast<uint8_t>(128 + 100 * std::sin(x / 37.0 + y / 53.0)),
                static_cast<uint8_t>(128 + 90 * std::cos(x / 71.0 - y / 29.0)),
                static_cast<uint8_t>(128 + 80 * std::sin((x + y) / 97.0))};
    };
    ASSERT_TRUE(
        set_background_pixels(display, DefaultRootWindow(display), width, height, desktop_pixel));
    const fs::path downloads = program.root() / "Downloads";
    fs::create_directories(downloads);
    const auto settings = [&](const std::string& format, int quality) {
        program.write_settings(R"({"launchAtStartup": false, "autoSave": false, "imageFormat": ")" +
                               format + R"(", "imageQuality": )" + std::to_string(quality) + "}");
    };
    settings("webp", 30);
    program.start();
    ASSERT_TRUE(program.hotkeys_active()) << program.log();

    desktop.press_combination({XK_Control_L, XK_Shift_L, XK_f});
    ASSERT_TRUE(wait_until([&] { return library_entries(program) >= 1; })) << program.log();
    Window window = 0;
    ASSERT_TRUE(wait_until([&] { return (window = desktop.find_mapped(kTitle)) != 0; }));
    std::optional<ToolbarButtons> buttons;
    ASSERT_TRUE(wait_until([&] {
        return (buttons = toolbar_buttons(display, window)).has_value();
    })) << "no toolbar buttons found";
    const auto [wx, wy] = screen_origin(display, window);
    const auto download = [&](const std::string& extension, size_t count) {
        // The toolbar as it was found, once the last click's hover and feedback have gone.
        EXPECT_TRUE(wait_until([&] {
            const auto now = toolbar_buttons(display, window);
            return now && now->download == buttons->download;
        })) << "the toolbar did not come back to its place";
        click_at(display, wx + buttons->download.first, wy + buttons->download.second);
        EXPECT_TRUE(wait_until([&] { return files_in(downloads, extension).size() == count; }))
            << program.log();
        // Off the button, whose hover colours hide the toolbar's shape.
        desktop.move_pointer(wx + kCanvasMiddleX, wy + kCanvasMiddleY);
    };

    download(".webp", 1);
    settings("webp", 90);
    download(".webp", 2);
    settings("png", 100);
    download(".png", 1);
    const auto webps = files_in(downloads, ".webp");
    const auto pngs = files_in(downloads, ".png");
    ASSERT_EQ(webps.size(), 2u);
    ASSERT_EQ(pngs.size(), 1u);
    const std::string low = read_text(webps[0]);
    const std::string high = read_text(webps[1]);
    const std::string png = read_text(pngs[0]);
    std::printf("[figure] %ux%u capture: WebP at 30 %zu bytes, at 90 %zu bytes, PNG %zu bytes\n",
                width, height, low.size(), high.size(), png.size());
    // "VP8 " is the lossy bitstream; the lossless one is "VP8L".
    EXPECT_EQ(webp_chunks(low), "VP8 |");
    EXPECT_EQ(webp_chunks(high), "VP8 |");
    EXPECT_LT(low.size(), high.size());
    EXPECT_LT(high.size() * 2, png.size());
    for (const std::string* file : {&low, &high}) {
        auto decoded =
            base::decode_webp({reinterpret_cast<const uint8_t*>(file->data()), file->size()});
        ASSERT_TRUE(decoded) << decoded.error();
        EXPECT_EQ(decoded->image.width, width);
        EXPECT_EQ(decoded->image.height, height);
    }
    const auto read = png_file(pngs[0]);
    ASSERT_TRUE(read) << read.error();
    EXPECT_EQ(read->image.width, width);
}

// A new user's home holds no Downloads folder yet: Ctrl+S opens the titled save dialog in it,
// made for the purpose, and Enter writes the capture there, exactly the desktop's pixels.
TEST(ProgramEditor, SaveOnAHomeWithoutDownloadsMakesTheFolderAndWritesThePictureThere) {
    Program program;
    Desktop desktop;
    Display* display = desktop.display();
    ASSERT_TRUE(display);
    const unsigned width = static_cast<unsigned>(DisplayWidth(display, DefaultScreen(display)));
    const unsigned height = static_cast<unsigned>(DisplayHeight(display, DefaultScreen(display)));
    const auto desktop_pixel = [](unsigned x, unsigned y) -> Rgb {
        return {static_cast<uint8_t>(x * 5 + y), static_cast<uint8_t>(x ^ (y * 3)),
                static_cast<uint8_t>(y * 7)};
    };
    ASSERT_TRUE(
        set_background_pixels(display, DefaultRootWindow(display), width, height, desktop_pixel));
    const fs::path downloads = program.root() / "Downloads";
    ASSERT_FALSE(fs::exists(downloads));
    program.write_settings(R"({"launchAtStartup": false, "autoSave": false})");
    program.start();
    ASSERT_TRUE(program.hotkeys_active()) << program.log();

    desktop.press_combination({XK_Control_L, XK_Shift_L, XK_f});
    ASSERT_TRUE(wait_until([&] { return library_entries(program) >= 1; })) << program.log();
    Window window = 0;
    ASSERT_TRUE(wait_until([&] { return (window = desktop.find_mapped(kTitle)) != 0; }));
    // Ctrl+S is the first input: it needs the keyboard on the window that came back.
    ASSERT_TRUE(wait_until([&] { return desktop.focused(window); }, 30000));
    // The window comes back from the capture and draws the editor again.
    ASSERT_TRUE(wait_until([&] { return toolbar_buttons(display, window).has_value(); }))
        << "no toolbar buttons found";

    press_keys(display, {XK_Control_L, XK_s});
    Window dialog = 0;
    ASSERT_TRUE(wait_until([&] {
        dialog = desktop.find_mapped("Save Screenshot");
        return dialog != 0 && desktop.active_window() == dialog;
    })) << "no titled save dialog got the focus\n"
        << program.log();
    EXPECT_TRUE(fs::is_directory(downloads));
    press_keys(display, {XK_Return});
    std::vector<fs::path> saved;
    ASSERT_TRUE(wait_until([&] { return (saved = pngs_in(downloads)).size() == 1; }))
        << program.log();
    EXPECT_EQ(saved.front().filename().string().rfind("tarnscreenshot_", 0), 0u) << saved.front();
    const auto read = png_file(saved.front());
    ASSERT_TRUE(read) << read.error();
    ASSERT_EQ(read->image.width, width);
    ASSERT_EQ(read->image.height, height);
    std::string differs;
    for (unsigned y = 0; y < height && differs.empty(); ++y) {
        for (unsigned x = 0; x < width && differs.empty(); ++x) {
            const uint8_t* p = &read->image.rgba[(size_t{y} * width + x) * 4];
            const Rgb want = desktop_pixel(x, y);
            if (p[0] != want[0] || p[1] != want[1] || p[2] != want[2] || p[3] != 255) {
                differs = "pixel (" + std::to_string(x) + ", " + std::to_string(y) + ") differs";
            }
        }
    }
    EXPECT_EQ(differs, "") << saved.front();
}

}  // namespace
}  // namespace tarn::testing

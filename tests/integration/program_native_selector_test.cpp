// The native region selector in the real program, as a user meets it: the region hotkey with
// TARN_WINDOWS_NATIVE_SELECTOR set, on a screen split into two monitors, and the capture in
// the library, read strictly and compared pixel for pixel with what the screen showed.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>

#include "base/json.h"
#include "base/strict_png.h"
#include "program_fixture.h"
#include "program_probes.h"
#include "x11_background.h"
#include "x11_fixture_windows.h"

namespace tarn::testing {
namespace {

constexpr const char* kSelectorClass = "TarnNativeRegionSelector";

int run_quietly(const std::string& command) {
    return std::system((command + " >/dev/null 2>&1").c_str());
}

// The 1920x1080 screen as two monitors of 960x1080 side by side, for the test's length.
class TwoMonitors {
  public:
    // The previous test's monitors may still be on their way out when this one starts.
    TwoMonitors() {
        ok_ = wait_until(
            [] {
                run_quietly("xrandr --delmonitor left");
                run_quietly("xrandr --delmonitor right");
                return run_quietly("xrandr --setmonitor left 960/254x1080/286+0+0 screen") == 0 &&
                       run_quietly("xrandr --setmonitor right 960/254x1080/286+960+0 none") == 0;
            },
            5000, 200);
    }
    ~TwoMonitors() {
        run_quietly("xrandr --delmonitor left");
        run_quietly("xrandr --delmonitor right");
    }
    bool ok() const { return ok_; }

  private:
    bool ok_ = false;
};

struct Geometry {
    int x = 0, y = 0;
    unsigned width = 0, height = 0;
};

// The mapped selector window and where it lies, if one is up.
std::optional<std::pair<Window, Geometry>> mapped_selector(Display* display) {
    Window root = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    std::optional<std::pair<Window, Geometry>> found;
    if (!XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count)) {
        return found;
    }
    for (unsigned i = 0; i < count && !found; ++i) {
        XClassHint hint{};
        if (!XGetClassHint(display, children[i], &hint)) continue;
        const bool selector = hint.res_class && std::string(hint.res_class) == kSelectorClass;
        if (hint.res_name) XFree(hint.res_name);
        if (hint.res_class) XFree(hint.res_class);
        XWindowAttributes attributes{};
        if (selector && XGetWindowAttributes(display, children[i], &attributes) &&
            attributes.map_state == IsViewable) {
            found.emplace(children[i], Geometry{attributes.x, attributes.y,
                                                static_cast<unsigned>(attributes.width),
                                                static_cast<unsigned>(attributes.height)});
        }
    }
    if (children) XFree(children);
    return found;
}

// Someone holds the keyboard: the test's own grab is refused.
bool keyboard_taken(Display* display) {
    const int grabbed = XGrabKeyboard(display, DefaultRootWindow(display), False, GrabModeAsync,
                                      GrabModeAsync, CurrentTime);
    if (grabbed == GrabSuccess) XUngrabKeyboard(display, CurrentTime);
    XSync(display, False);
    return grabbed == AlreadyGrabbed;
}

// The screen's pixels in a rectangle, as RGBA rows.
std::vector<uint8_t> screen_pixels(Display* display, const Geometry& rect) {
    XImage* image = XGetImage(display, DefaultRootWindow(display), rect.x, rect.y, rect.width,
                              rect.height, AllPlanes, ZPixmap);
    std::vector<uint8_t> rgba;
    if (!image) return rgba;
    for (unsigned y = 0; y < rect.height; ++y) {
        for (unsigned x = 0; x < rect.width; ++x) {
            const unsigned long pixel = XGetPixel(image, static_cast<int>(x), static_cast<int>(y));
            rgba.insert(rgba.end(),
                        {static_cast<uint8_t>(pixel >> 16), static_cast<uint8_t>(pixel >> 8),
                         static_cast<uint8_t>(pixel), 255});
        }
    }
    XDestroyImage(image);
    return rgba;
}

// The library's pictures by entry id: path relative to the data folder.
std::map<std::string, std::string> library_pictures(const Program& program) {
    std::ifstream file(program.library_manifest());
    const std::string text((std::istreambuf_iterator<char>(file)),
                           std::istreambuf_iterator<char>());
    std::map<std::string, std::string> pictures;
    auto manifest = base::parse_json(text);
    if (!manifest || !manifest->is_object() || !(*manifest)["screenshots"].is_array()) {
        return pictures;
    }
    for (const auto& entry : (*manifest)["screenshots"]) {
        if (entry.value("id", "").empty()) continue;
        pictures[entry.value("id", "")] = entry.value("imageRelativePath", "");
    }
    return pictures;
}

class ProgramNativeSelector : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(display_);
        ASSERT_TRUE(monitors_.ok()) << "the server did not take the two monitors";
        ASSERT_TRUE(set_background_pixels(display_, DefaultRootWindow(display_), 1920, 1080,
                                          desktop_pixel));
        program_.set_env("TARN_WINDOWS_NATIVE_SELECTOR", "1");
        program_.write_settings(R"({"launchAtStartup": false, "autoSave": false})");
        program_.start();
        Window main_window = 0;
        ASSERT_TRUE(wait_until([&] { return (main_window = desktop_.find_mapped(kTitle)) != 0; }));
        ASSERT_TRUE(wait_until([&] { return desktop_.colour_count(main_window) > 20; }, 30000));
        ASSERT_TRUE(program_.hotkeys_active()) << program_.log();
        // Out of the way, so that only the desktop and the fixture are on screen.
        desktop_.iconify(main_window);
        ASSERT_TRUE(wait_until([&] { return desktop_.find_mapped(kTitle) == 0; }));
    }

    // The main page brings its window back with each capture; it goes out of the way again.
    void hide_main_window() {
        Window main_window = 0;
        ASSERT_TRUE(wait_until([&] { return (main_window = desktop_.find_mapped(kTitle)) != 0; }));
        desktop_.iconify(main_window);
        ASSERT_TRUE(wait_until([&] { return desktop_.find_mapped(kTitle) == 0; }));
    }

    // The hotkey, then the selector up over the whole screen and holding the keyboard. A held
    // hotkey is let go only once the selector shows.
    Geometry open_selector(bool held = false) {
        const std::vector<KeySym> hotkey{XK_Control_L, XK_Shift_L, XK_a};
        const auto pressed = std::chrono::steady_clock::now();
        if (held) {
            for (KeySym key : hotkey) {
                XTestFakeKeyEvent(display_, XKeysymToKeycode(display_, key), True, CurrentTime);
            }
            XSync(display_, False);
        } else {
            desktop_.press_combination(hotkey);
        }
        std::optional<std::pair<Window, Geometry>> selector;
        EXPECT_TRUE(wait_until([&] { return (selector = mapped_selector(display_)).has_value(); },
                               30000, 1))
            << program_.log();
        if (held) {
            for (auto key = hotkey.rbegin(); key != hotkey.rend(); ++key) {
                XTestFakeKeyEvent(display_, XKeysymToKeycode(display_, *key), False, CurrentTime);
            }
            XSync(display_, False);
        }
        std::printf("[figure] hotkey -> selector mapped over %ux%u: %lld ms\n",
                    selector ? selector->second.width : 0, selector ? selector->second.height : 0,
                    static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                               std::chrono::steady_clock::now() - pressed)
                                               .count()));
        EXPECT_TRUE(wait_until([&] { return keyboard_taken(display_); })) << program_.log();
        return selector ? selector->second : Geometry{};
    }

    // The picture of the library entry that is not among `before`, read strictly.
    Result<test::StrictPng> new_library_picture(const std::map<std::string, std::string>& before) {
        std::map<std::string, std::string> now;
        wait_until([&] { return (now = library_pictures(program_)).size() > before.size(); });
        for (const auto& [id, path] : now) {
            if (before.count(id)) continue;
            std::ifstream file(program_.library_manifest().parent_path().parent_path() / path,
                               std::ios::binary);
            const std::vector<uint8_t> png((std::istreambuf_iterator<char>(file)),
                                           std::istreambuf_iterator<char>());
            return test::read_png_strictly(png);
        }
        return fail("no new library entry\n" + program_.log());
    }

    size_t selector_files() const {
        size_t count = 0;
        std::error_code error;
        for (const auto& entry :
             fs::directory_iterator(program_.root() / "run/tarn-screenshot-captures", error)) {
            count += entry.path().filename().string().starts_with("native-selector-");
        }
        return count;
    }

    static Rgb desktop_pixel(unsigned x, unsigned y) {
        return {static_cast<uint8_t>(x * 3 + y), static_cast<uint8_t>(y * 5),
                static_cast<uint8_t>(x)};
    }

    static constexpr const char* kTitle = "Tarn Screenshot";
    TwoMonitors monitors_;
    Desktop desktop_;
    Display* display_ = desktop_.display();
    Program program_;
};

TEST_F(ProgramNativeSelector, AClickTakesTheWindowADragTheRectangleEscapeNothing) {
    // A window across both monitors, under the pointer once the selector is up.
    FixtureWindows fixtures;
    const Window fixture = fixtures.create({.title = "Fixture across the monitors",
                                            .colour = {200, 40, 90},
                                            .x = 800,
                                            .y = 300,
                                            .width = 320,
                                            .height = 200,
                                            .pid = 999999});
    ASSERT_TRUE(fixture);
    const auto [client_x, client_y] = fixtures.client_origin(fixture);
    const auto extents = fixtures.longs(fixture, "_NET_FRAME_EXTENTS", XA_CARDINAL);
    ASSERT_EQ(extents.size(), 4u);
    // The window as the window manager shows it, its frame included.
    const Geometry framed{client_x - static_cast<int>(extents[0]),
                          client_y - static_cast<int>(extents[2]),
                          static_cast<unsigned>(320 + extents[0] + extents[1]),
                          static_cast<unsigned>(200 + extents[2] + extents[3])};
    const std::vector<uint8_t> framed_pixels = screen_pixels(display_, framed);

    // The hotkey maps the selector over both monitors, showing the frozen screen dimmed.
    const Geometry selector = open_selector();
    EXPECT_EQ(selector.x, 0);
    EXPECT_EQ(selector.y, 0);
    EXPECT_EQ(selector.width, 1920u);
    EXPECT_EQ(selector.height, 1080u);
    const auto dim = [](uint8_t c) { return static_cast<unsigned long>((c * 135 + 127) / 255); };
    for (const auto& [x, y] : {std::pair<unsigned, unsigned>{400, 900}, {1500, 900}}) {
        const Rgb seen = desktop_pixel(x, y);
        const auto on_screen = desktop_.pixel(DefaultRootWindow(display_), x, y);
        EXPECT_EQ(on_screen, dim(seen[0]) << 16 | dim(seen[1]) << 8 | dim(seen[2]))
            << "at " << x << ", " << y;
    }

    // A click on the fixture captures exactly the window as it was shown.
    auto before = library_pictures(program_);
    run_command("xdotool mousemove 960 420 click 1");
    auto clicked = new_library_picture(before);
    ASSERT_TRUE(clicked.ok()) << clicked.error();
    EXPECT_EQ(clicked->image.width, framed.width);
    EXPECT_EQ(clicked->image.height, framed.height);
    EXPECT_TRUE(clicked->image.rgba == framed_pixels) << program_.log();
    EXPECT_EQ(
        program_.log_count("[selector/commit] kind=Window rect=(" + std::to_string(framed.x) +
                           ", " + std::to_string(framed.y) + ") " + std::to_string(framed.width) +
                           "x" + std::to_string(framed.height)),
        1u)
        << program_.log();
    EXPECT_TRUE(wait_until([&] { return !mapped_selector(display_); }));

    // A drag captures the dragged rectangle of the desktop, below where the main window, which
    // the page restores after each capture, may be shown again.
    hide_main_window();
    open_selector();
    before = library_pictures(program_);
    run_command(
        "xdotool mousemove 100 950 mousedown 1 mousemove 200 990 mousemove 430 1070 mouseup 1");
    auto dragged = new_library_picture(before);
    ASSERT_TRUE(dragged.ok()) << dragged.error();
    ASSERT_EQ(dragged->image.width, 330u);
    ASSERT_EQ(dragged->image.height, 120u);
    std::vector<uint8_t> desktop_truth;
    for (unsigned y = 950; y < 1070; ++y) {
        for (unsigned x = 100; x < 430; ++x) {
            const Rgb p = desktop_pixel(x, y);
            desktop_truth.insert(desktop_truth.end(), {p[0], p[1], p[2], 255});
        }
    }
    EXPECT_TRUE(dragged->image.rgba == desktop_truth) << program_.log();
    // The first capture's file goes once the library holds its copy and the second is shown.
    EXPECT_TRUE(wait_until([&] { return selector_files() == 1u; }))
        << selector_files() << " selector files\n"
        << program_.log();

    // Escape ends it with nothing captured and no file left, also after a hotkey held until
    // the selector showed, whose grab ending is no end of the selector's.
    hide_main_window();
    open_selector(/*held=*/true);
    EXPECT_EQ(program_.log_count("[selector/cancel]"), 0u) << program_.log();
    desktop_.press_combination({XK_Escape});
    EXPECT_TRUE(wait_until([&] {
        return program_.log_count("[selector/cancel] native selector cancelled") == 1;
    })) << program_.log();
    EXPECT_TRUE(wait_until([&] { return !mapped_selector(display_); }));
    EXPECT_FALSE(keyboard_taken(display_));
    EXPECT_EQ(selector_files(), 1u);
    EXPECT_EQ(library_pictures(program_).size(), 2u);
}

TEST_F(ProgramNativeSelector, WhenAnotherProgramHoldsThePointerItSaysSoAndCancels) {
    ASSERT_EQ(XGrabPointer(display_, DefaultRootWindow(display_), False, ButtonPressMask,
                           GrabModeAsync, GrabModeAsync, None, None, CurrentTime),
              GrabSuccess);
    XSync(display_, False);
    desktop_.press_combination({XK_Control_L, XK_Shift_L, XK_a});
    EXPECT_TRUE(wait_until([&] {
        return program_.log_count(
                   "[selector/native] selector failed: Failed to grab the pointer: another "
                   "program holds it") == 1;
    })) << program_.log();
    EXPECT_FALSE(mapped_selector(display_));
    EXPECT_FALSE(keyboard_taken(display_)) << "nothing is left holding the keyboard";
    XUngrabPointer(display_, CurrentTime);
    XSync(display_, False);
    // The next hotkey opens it.
    open_selector();
    desktop_.press_combination({XK_Escape});
    EXPECT_TRUE(wait_until([&] { return !mapped_selector(display_); }));
}

}  // namespace
}  // namespace tarn::testing

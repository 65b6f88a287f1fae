// The colour picker's saved colours as a user meets them in the real program: a colour saved in
// one run is offered again after a restart, draws in the next run, and stays in that program's
// own data folder.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "base/json.h"
#include "program_fixture.h"
#include "program_probes.h"
#include "x11_background.h"
// Last: Xlib's macros clash with names of ours.
#include "editor_window.h"

namespace tarn::testing {
namespace {

constexpr const char* kTitle = "Tarn Screenshot";
// The editor's first colour, and the one the test saves.
constexpr unsigned long kFirstColour = 0xef4444;
constexpr unsigned long kSavedColour = 0x12ab34;
// The toolbar row, the panel with it, is shrunk to about 0.72 to fit the window: the button's
// swatch (24 pixels at full size), the panel's "Selected" one (36) and a saved one (32) show
// at least this solid inside their borders.
constexpr int kButtonSwatch = 10;
constexpr int kPanelSwatch = 16;
// The light grey of the panel's fields and buttons, their least height, and the panel's width.
constexpr unsigned long kControlGrey = 0xf7f8fa;
constexpr int kControlHeight = 16;
constexpr int kPanelWidth = 280;

std::string read_text(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// The stroke colour of the newest screenshot's rectangle in the library, or "".
std::string stored_rectangle_colour(const Program& program) {
    auto manifest = base::parse_json(read_text(program.library_manifest()));
    if (!manifest || !(*manifest)["screenshots"].is_array() || (*manifest)["screenshots"].empty())
        return "";
    const base::Json& annotations = (*manifest)["screenshots"][0]["annotations"];
    if (!annotations.is_array()) return "";
    for (const auto& a : annotations) {
        if (a.value("type", "") == "rectangle") return a.value("strokeColor", "");
    }
    return "";
}

fs::path web_data_folder(const Program& program) {
    return program.root() / "data/com.tarn.screenshot/webview";
}

// Whether the pages' local storage has been written into the program's web data folder.
bool holds_local_storage(const Program& program) {
    std::error_code error;
    return !fs::is_empty(web_data_folder(program) / "localstorage", error) && !error;
}

// The program's main window with a fresh capture in its editor; `captures` counts the library's
// entries once this one is in.
class EditorWindow {
  public:
    EditorWindow(Program& program, Desktop& desktop, size_t captures)
        : program_(program), desktop_(desktop), display_(desktop.display()), captures_(captures) {}

    // Starts the program, presses the capture hotkey and waits for the editor with the capture.
    ::testing::AssertionResult open(size_t launch) {
        program_.start();
        if (!wait_until([&] { return program_.log_count("Active global shortcuts: ") >= launch; }))
            return ::testing::AssertionFailure() << "no shortcuts: " << program_.log();
        desktop_.press_combination({XK_Control_L, XK_Shift_L, XK_f});
        if (!wait_until([&] { return library_entries(program_) >= captures_; }))
            return ::testing::AssertionFailure() << "no capture: " << program_.log();
        if (!wait_until([&] { return (window_ = desktop_.find_mapped(kTitle)) != 0; }) ||
            !wait_until([&] { return desktop_.active_window() == window_; }, 30000))
            return ::testing::AssertionFailure() << "no main window";
        origin_ = screen_origin(display_, window_);
        return ::testing::AssertionSuccess();
    }

    // Clicks the toolbar's colour button, found by its swatch of the editor's first colour, and
    // waits for the panel's own swatch of it.
    ::testing::AssertionResult open_picker() {
        std::optional<WindowPixels::Box> swatch;
        const bool found = wait_until([&] {
            const WindowPixels pixels(display_, window_);
            for (const auto& box : pixels.solid_areas(kFirstColour, kButtonSwatch)) {
                if (box.top <= kToolbarMiddle && box.top + box.height > kToolbarMiddle) {
                    swatch = box;
                    return true;
                }
            }
            return false;
        });
        if (!found) return ::testing::AssertionFailure() << "no colour button on the toolbar";
        click(swatch->middle_x(), swatch->middle_y());
        if (!wait_until([&] {
                const auto selected = squares_below_toolbar(kFirstColour, kPanelSwatch);
                if (selected.size() == 1) panel_swatch_ = selected[0];
                return selected.size() == 1;
            }))
            return ::testing::AssertionFailure() << "the colour panel did not open";
        return ::testing::AssertionSuccess();
    }

    struct PanelFields {
        WindowPixels::Box hex, save;
    };
    // The colour panel's hex field and the save button beneath it, the two boxes of the
    // controls' light grey in the panel, once the panel has come to rest.
    std::optional<PanelFields> panel_fields() {
        std::optional<PanelFields> fields, previous;
        const auto same = [](const WindowPixels::Box& a, const WindowPixels::Box& b) {
            return a.left == b.left && a.top == b.top && a.width == b.width && a.height == b.height;
        };
        wait_until([&] {
            previous = fields;
            fields.reset();
            std::vector<WindowPixels::Box> boxes;
            for (const auto& box : squares_below_toolbar(kControlGrey, kControlHeight)) {
                if (box.top > panel_swatch_.top && box.left >= panel_swatch_.left - 4 &&
                    box.left < panel_swatch_.left + kPanelWidth)
                    boxes.push_back(box);
            }
            if (boxes.size() != 2) return false;
            fields = PanelFields{boxes[0], boxes[1]};
            return previous && same(previous->hex, fields->hex) &&
                   same(previous->save, fields->save);
        });
        return fields && previous ? fields : std::nullopt;
    }

    // The solid areas of `colour` below the toolbar row, where the colour panel opens.
    std::vector<WindowPixels::Box> squares_below_toolbar(unsigned long colour, int side) {
        std::vector<WindowPixels::Box> below;
        for (const auto& box : WindowPixels(display_, window_).solid_areas(colour, side)) {
            if (box.top > kToolbarMiddle) below.push_back(box);
        }
        return below;
    }

    void click(int x, int y) { click_at(display_, origin_.first + x, origin_.second + y); }
    void drag(int x0, int y0, int x1, int y1) {
        drag_at(display_, origin_.first + x0, origin_.second + y0, origin_.first + x1,
                origin_.second + y1);
    }
    void keys(const std::vector<KeySym>& keys) { press_keys(display_, keys); }

  private:
    Program& program_;
    Desktop& desktop_;
    Display* display_;
    size_t captures_;
    Window window_ = 0;
    std::pair<int, int> origin_;
    WindowPixels::Box panel_swatch_;
};

TEST(ProgramColours, ASavedColourIsOfferedAfterARestartAndStaysInTheProgramsOwnData) {
    Desktop desktop;
    Display* display = desktop.display();
    ASSERT_TRUE(display);
    const unsigned width = static_cast<unsigned>(DisplayWidth(display, DefaultScreen(display)));
    const unsigned height = static_cast<unsigned>(DisplayHeight(display, DefaultScreen(display)));
    // A plain grey desktop, so no square of the test's colours comes from the capture itself.
    ASSERT_TRUE(set_background_pixels(display, DefaultRootWindow(display), width, height,
                                      [](unsigned, unsigned) {
                                          return Rgb{0x80, 0x80, 0x80};
                                      }));
    const std::string settings = R"({"launchAtStartup": false, "autoSave": false})";

    Program program;
    program.write_settings(settings);
    {
        EditorWindow editor(program, desktop, 1);
        ASSERT_TRUE(editor.open(1));
        ASSERT_TRUE(editor.open_picker());
        // From the colour button through the colour square and the hue bar to the hex field,
        // the new colour typed over the old, then on to the save button.
        // The new colour typed over the old in the hex field, then the save button.
        const auto fields = editor.panel_fields();
        ASSERT_TRUE(fields) << "no hex field and save button in the colour panel";
        editor.click(fields->hex.middle_x(), fields->hex.middle_y());
        editor.keys({XK_Control_L, XK_a});
        for (KeySym key : {XK_1, XK_2, XK_a, XK_b, XK_3, XK_4}) editor.keys({key});
        // The panel's "Selected" swatch shows the typed colour once the page has every key; a
        // click sent earlier would overtake the keys still on their way.
        ASSERT_TRUE(wait_until([&] {
            return editor.squares_below_toolbar(kSavedColour, kPanelSwatch).size() == 1;
        })) << "the typed colour is not the current one";
        editor.click(fields->save.middle_x(), fields->save.middle_y());
        // The panel's "Selected" swatch and the saved one.
        ASSERT_TRUE(wait_until([&] {
            return editor.squares_below_toolbar(kSavedColour, kPanelSwatch).size() == 2;
        })) << "the colour was not saved";
    }
    // Quit at once, as a user may right after saving.
    program.stop();
    struct stat folder {};
    ASSERT_EQ(::stat(web_data_folder(program).c_str(), &folder), 0) << web_data_folder(program);
    EXPECT_EQ(folder.st_mode & 07777, 0700u);
    // The pages' local storage is in there, not in a folder of WebKit's own choosing.
    EXPECT_TRUE(holds_local_storage(program));

    {
        EditorWindow editor(program, desktop, 2);
        ASSERT_TRUE(editor.open(2));
        ASSERT_TRUE(editor.open_picker());
        std::vector<WindowPixels::Box> saved;
        ASSERT_TRUE(wait_until([&] {
            saved = editor.squares_below_toolbar(kSavedColour, kPanelSwatch);
            return saved.size() == 1;
        })) << "the saved colour is not offered after the restart";
        // Drawing with it: the rectangle tool, the panel closed, a drag across the picture.
        editor.click(saved[0].middle_x(), saved[0].middle_y());
        // Chosen: the panel's "Selected" swatch shows it beside the saved one.
        ASSERT_TRUE(wait_until([&] {
            return editor.squares_below_toolbar(kSavedColour, kPanelSwatch).size() == 2;
        })) << "the saved colour was not chosen";
        editor.keys({XK_Escape});
        ASSERT_TRUE(wait_until([&] {
            return editor.squares_below_toolbar(kSavedColour, kPanelSwatch).empty();
        })) << "Escape did not close the colour panel\n"
            << program.log();
        editor.keys({XK_r});
        editor.drag(kCanvasMiddleX - 90, kCanvasMiddleY - 60, kCanvasMiddleX + 90,
                    kCanvasMiddleY + 50);
        ASSERT_TRUE(wait_until([&] { return !stored_rectangle_colour(program).empty(); }))
            << "no rectangle drawn after R and a drag\n"
            << program.log() << read_text(program.library_manifest()).substr(0, 2000);
        EXPECT_EQ(stored_rectangle_colour(program), "#12ab34");
    }
    program.stop();

    // Another user's program on the same desktop offers none of this one's colours.
    Program other;
    other.write_settings(settings);
    EditorWindow editor(other, desktop, 1);
    ASSERT_TRUE(editor.open(1));
    ASSERT_TRUE(editor.open_picker());
    EXPECT_EQ(editor.squares_below_toolbar(kSavedColour, kPanelSwatch).size(), 0u);
    other.stop();
    EXPECT_TRUE(holds_local_storage(other));
}

}  // namespace
}  // namespace tarn::testing

// A selection overlay's window shows its frozen picture dimmed by itself, from its first frame on,
// while its page has not even reported: the page has nothing to draw for it.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>

#include "base/format.h"
#include "host_fixture.h"
#include "loop_pump.h"
#include "overlay/selection_session.h"

// Last: the X headers define names the project uses.
#include <gdk/gdkx.h>

namespace tarn::testing {
namespace {

// One channel of the picture under the tint, as the display composes it: the tint's colour
// premultiplied to 16 bits and cut to 8, plus the picture's channel scaled by what the tint
// leaves, rounded.
int tinted(int picture, int colour, int alpha) {
    const auto times = [](int a, int b) {
        const int t = a * b + 0x80;
        return ((t >> 8) + t) >> 8;
    };
    const int premultiplied =
        static_cast<int>(colour / 255.0 * (alpha / 255.0) * 65535.0 + 0.5) >> 8;
    return premultiplied + times(picture, 255 - alpha);
}

// Whether the screen's top-left corner shows `picture` under the overlay's dim, pixel for pixel;
// else how many pixels differ in `wrong`, and the first of them in `first_wrong`.
bool shows_dimmed(Display* display, const base::RgbaImage& picture, int& wrong,
                  std::string& first_wrong) {
    const host::WindowSpec::Tint dim = overlay::kOverlayDim;
    XImage* shot = XGetImage(display, DefaultRootWindow(display), 0, 0, picture.width,
                             picture.height, AllPlanes, ZPixmap);
    if (!shot) return false;
    wrong = 0;
    first_wrong.clear();
    for (uint32_t y = 0; y < picture.height; ++y) {
        for (uint32_t x = 0; x < picture.width; ++x) {
            const uint8_t* p = picture.rgba.data() + (size_t{y} * picture.width + x) * 4;
            const unsigned long want =
                (static_cast<unsigned long>(tinted(p[0], dim.red, dim.alpha)) << 16) |
                (static_cast<unsigned long>(tinted(p[1], dim.green, dim.alpha)) << 8) |
                static_cast<unsigned long>(tinted(p[2], dim.blue, dim.alpha));
            const unsigned long got = XGetPixel(shot, int(x), int(y)) & 0xFFFFFF;
            if (got != want && wrong++ == 0) {
                first_wrong = fmt::format("at {}, {}: {:06x}, not {:06x}", x, y, got, want);
            }
        }
    }
    XDestroyImage(shot);
    return wrong == 0;
}

TEST(OverlayBackdrop, APageWithAColourOfItsOwnLeavesThePictureShowing) {
    HostFixture fixture;
    host::gtk::GtkHost& host = fixture.host();
    constexpr uint32_t kWidth = 64, kHeight = 2;
    auto picture = std::make_shared<base::RgbaImage>();
    picture->width = kWidth;
    picture->height = kHeight;
    picture->rgba.resize(size_t{kWidth} * kHeight * 4);
    for (size_t i = 0; i < picture->rgba.size(); ++i)
        picture->rgba[i] = i % 4 == 3 ? 255 : static_cast<uint8_t>(i * 5);
    // The pages' own style colours the document until their script has made it see-through; this
    // page never does, and says when a frame with its colour has been painted.
    fixture.serve_script(R"JS(
        document.documentElement.style.background = '#f7f8fa';
        addEventListener('DOMContentLoaded', () => {
          document.body.style.background = '#f7f8fa';
          requestAnimationFrame(() => setTimeout(() => window.__TARN__.invoke('painted'), 0));
        });
    )JS");
    bool painted = false;
    fixture.on_call = [&](host::PageCall call) {
        painted = painted || call.command == "painted";
        call.reply(std::string("null"));
    };
    host::WindowSpec spec = overlay::overlay_window_spec("overlay");
    ASSERT_TRUE(host.create(spec));
    ASSERT_TRUE(host.place("overlay", 0, 0, kWidth, kHeight));
    ASSERT_TRUE(host.set_backdrop("overlay", picture));
    ASSERT_TRUE(host.show("overlay"));
    ASSERT_TRUE(pump_until([&] { return painted; }, 120000)) << "the page never painted";
    Display* display = GDK_DISPLAY_XDISPLAY(gdk_display_get_default());
    int wrong = -1;
    std::string first_wrong;
    // The page's frame reaches the window a moment after the page has painted it: watched a while.
    bool always = true;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (std::chrono::steady_clock::now() < until && always) {
        pump_until([] { return false; }, 50);
        always = shows_dimmed(display, *picture, wrong, first_wrong);
    }
    EXPECT_TRUE(always) << wrong << " pixels differ, first " << first_wrong;
    (void)host.destroy("overlay");
}

TEST(OverlayBackdrop, ThePictureIsShownDimmedBeforeThePageHasReported) {
    HostFixture fixture;
    host::gtk::GtkHost& host = fixture.host();
    // Every value of every channel, in a strip at the screen's top-left corner.
    constexpr uint32_t kWidth = 256, kHeight = 3;
    auto picture = std::make_shared<base::RgbaImage>();
    picture->width = kWidth;
    picture->height = kHeight;
    picture->rgba.resize(size_t{kWidth} * kHeight * 4);
    for (uint32_t y = 0; y < kHeight; ++y) {
        for (uint32_t x = 0; x < kWidth; ++x) {
            uint8_t* p = picture->rgba.data() + (size_t{y} * kWidth + x) * 4;
            p[0] = static_cast<uint8_t>(x);
            p[1] = static_cast<uint8_t>(255 - x);
            p[2] = static_cast<uint8_t>((x * 7 + y * 50) & 0xFF);
            p[3] = 255;
        }
    }
    // The page never reports: whatever the screen shows comes from the window.
    host::WindowSpec spec = overlay::overlay_window_spec("overlay");
    ASSERT_TRUE(host.create(spec));
    ASSERT_TRUE(host.place("overlay", 0, 0, kWidth, kHeight));
    ASSERT_TRUE(host.set_backdrop("overlay", picture));
    ASSERT_TRUE(host.show("overlay"));

    Display* display = GDK_DISPLAY_XDISPLAY(gdk_display_get_default());
    const host::WindowSpec::Tint dim = overlay::kOverlayDim;
    int wrong = -1;
    std::string first_wrong;
    const bool shown = pump_until(
        [&] {
            XImage* shot = XGetImage(display, DefaultRootWindow(display), 0, 0, kWidth, kHeight,
                                     AllPlanes, ZPixmap);
            if (!shot) return false;
            wrong = 0;
            first_wrong.clear();
            for (uint32_t y = 0; y < kHeight; ++y) {
                for (uint32_t x = 0; x < kWidth; ++x) {
                    const uint8_t* p = picture->rgba.data() + (size_t{y} * kWidth + x) * 4;
                    const unsigned long want =
                        (static_cast<unsigned long>(tinted(p[0], dim.red, dim.alpha)) << 16) |
                        (static_cast<unsigned long>(tinted(p[1], dim.green, dim.alpha)) << 8) |
                        static_cast<unsigned long>(tinted(p[2], dim.blue, dim.alpha));
                    const unsigned long got = XGetPixel(shot, int(x), int(y)) & 0xFFFFFF;
                    if (got != want && wrong++ == 0) {
                        first_wrong = fmt::format("at {}, {}: {:06x}, not {:06x}", x, y, got, want);
                    }
                }
            }
            XDestroyImage(shot);
            return wrong == 0;
        },
        10000);
    EXPECT_TRUE(shown) << wrong << " pixels differ, first " << first_wrong;
    // What the window holds for the picture files is the picture itself, undimmed.
    auto held = host.read_backdrop("overlay");
    ASSERT_TRUE(held);
    EXPECT_EQ(held->rgba, picture->rgba);
    // A part of it is exactly those pixels of the picture; a part that leaves it is refused.
    auto part = host.read_backdrop_part("overlay", 37, 1, 101, 2);
    ASSERT_TRUE(part) << part.error();
    std::vector<uint8_t> expected;
    for (uint32_t y = 1; y < 3; ++y) {
        const auto from = picture->rgba.begin() + (size_t{y} * kWidth + 37) * 4;
        expected.insert(expected.end(), from, from + 101 * 4);
    }
    EXPECT_EQ(part->width, 101u);
    EXPECT_EQ(part->height, 2u);
    EXPECT_TRUE(part->rgba == expected) << "other pixels than the picture holds there";
    EXPECT_FALSE(host.read_backdrop_part("overlay", 200, 0, 57, 1));
    EXPECT_FALSE(host.read_backdrop_part("overlay", 0, 2, 10, 2));
    (void)host.destroy("overlay");
}

// The window paints its picture over the program's own display connection, while the pictures are
// made and freed over another. A picture replaced while a paint of it was still on its way to the
// display server must not be freed under it: the server would refuse the paint, and GTK ends the
// program on such an error.
TEST(OverlayBackdrop, APictureReplacedWhileItIsPaintedEndsNothing) {
    HostFixture fixture;
    host::gtk::GtkHost& host = fixture.host();
    constexpr uint32_t kSide = 1024;
    const auto picture_of = [](uint8_t shade) {
        auto picture = std::make_shared<base::RgbaImage>();
        picture->width = kSide;
        picture->height = kSide;
        picture->rgba.assign(size_t{kSide} * kSide * 4, shade);
        return picture;
    };
    host::WindowSpec spec = overlay::overlay_window_spec("overlay");
    ASSERT_TRUE(host.create(spec));
    ASSERT_TRUE(host.place("overlay", 0, 0, kSide, kSide));
    ASSERT_TRUE(host.set_backdrop("overlay", picture_of(255)));
    ASSERT_TRUE(host.show("overlay"));
    GtkWidget* window = nullptr;
    for (GList* top = gtk_window_list_toplevels(); top; top = g_list_delete_link(top, top)) {
        if (gtk_widget_get_visible(GTK_WIDGET(top->data))) window = GTK_WIDGET(top->data);
    }
    ASSERT_NE(window, nullptr);
    // The picture replaced at the end of each frame that painted it, while that paint may still
    // wait in the connection's buffer or in the server's queue.
    struct Rounds {
        host::gtk::GtkHost* host;
        GtkWidget* window;
        std::function<std::shared_ptr<base::RgbaImage>(uint8_t)> picture_of;
        int done = 0;
        bool failed = false;
    } rounds{&host, window, picture_of};
    GdkFrameClock* clock = gtk_widget_get_frame_clock(window);
    const gulong after_paint = g_signal_connect(
        clock, "after-paint", G_CALLBACK(+[](GdkFrameClock*, gpointer data) {
            auto* r = static_cast<Rounds*>(data);
            if (r->done >= 200) return;
            const bool shown = r->done % 2 == 0;
            if (!r->host->set_backdrop("overlay",
                                       shown ? r->picture_of(uint8_t(r->done)) : nullptr))
                r->failed = true;
            if (!shown && !r->host->set_backdrop("overlay", r->picture_of(7))) r->failed = true;
            ++r->done;
            gtk_widget_queue_draw(r->window);
        }),
        &rounds);
    gtk_widget_queue_draw(window);
    // Each round uploads two pictures of 4 MB, which a display server starved of CPU takes long
    // for (105 rounds in 4 minutes were seen at a load of 40 on 8 cores): the guard only stops a
    // hang, within the test's own limit of 15 minutes.
    EXPECT_TRUE(pump_until([&] { return rounds.done >= 200; }, 840000)) << rounds.done;
    g_signal_handler_disconnect(clock, after_paint);
    EXPECT_FALSE(rounds.failed);
    // Errors reach the program after the requests that caused them: a round trip brings them in.
    XSync(GDK_DISPLAY_XDISPLAY(gdk_display_get_default()), False);
    pump_until([] { return !g_main_context_pending(nullptr); }, 2000);
    (void)host.destroy("overlay");
}

}  // namespace
}  // namespace tarn::testing

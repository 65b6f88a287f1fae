// The scrolling capture against a real document window on the virtual display: real XTest
// input, real screen pictures, the stitched file read back.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

#include "base/clock.h"
#include "base/strict_png.h"
#include "fake_scroll_log.h"
#include "fake_scrolling_desktop.h"
#include "platform/x11/x11_escape_watch.h"
#include "platform/x11/x11_input.h"
#include "platform/x11/x11_screen.h"
#include "scrolling/scrolling_capture_command.h"
#include "scrolling/scrolling_capture_runner.h"
// Last: Xlib defines macros (Status, None) that clash with names of ours.
#include <X11/extensions/XTest.h>

#include <thread>

#include "scrolling_document_window.h"

namespace tarn::testing {
namespace {

// A private XDG_RUNTIME_DIR for the capture files, given back however the test ends.
class RuntimeFolder {
  public:
    RuntimeFolder() {
        char pattern[] = "/tmp/tarn-scrolling-test-XXXXXX";
        if (mkdtemp(pattern)) path_ = pattern;
        if (const char* old = getenv("XDG_RUNTIME_DIR")) old_ = old;
        setenv("XDG_RUNTIME_DIR", path_.c_str(), 1);
    }
    ~RuntimeFolder() {
        if (old_) {
            setenv("XDG_RUNTIME_DIR", old_->c_str(), 1);
        } else {
            unsetenv("XDG_RUNTIME_DIR");
        }
        std::filesystem::remove_all(path_);
    }

  private:
    std::filesystem::path path_;
    std::optional<std::string> old_;
};

// Whether the viewer drew its first screen within 5 s.
bool painted_in_time(const ScrollingDocumentWindow& viewer) {
    for (int i = 0; i < 500 && !viewer.painted(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return viewer.painted();
}

TEST(ScrollingCapture, StitchesARealWindowsWholeDocumentIntoOneFile) {
    RuntimeFolder runtime;
    constexpr unsigned kWidth = 640, kHeight = 600, kPageHeight = 2200;
    const auto page = scrolling::testing::document_picture(kWidth, kPageHeight);
    ScrollingDocumentWindow viewer(page.rgba, kPageHeight, 200, 150, kWidth, kHeight);
    ASSERT_TRUE(viewer.ok());
    ASSERT_TRUE(painted_in_time(viewer));

    platform::x11::X11Screen screen;
    base::ThreadSleeper sleeper;
    scrolling::testing::FakeScrollLog log;
    scrolling::ScrollCaptureDeps deps{platform::x11::X11Input::open, screen, sleeper, log};
    auto payload = scrolling::scrolling_capture({200, 150, kWidth, kHeight, std::nullopt, std::nullopt}, deps);
    ASSERT_TRUE(payload.ok()) << payload.error();

    EXPECT_EQ(viewer.scrolled(), kPageHeight - kHeight) << "the viewer was scrolled to its end";
    EXPECT_GT(viewer.key_presses(), 0u);
    EXPECT_EQ(payload->picture.width, kWidth);
    EXPECT_EQ(payload->picture.height, kPageHeight);
    EXPECT_EQ(payload->stop, scrolling::ScrollStop::reached_end);
    std::ifstream file(payload->picture.path, std::ios::binary);
    const std::vector<uint8_t> png((std::istreambuf_iterator<char>(file)),
                                   std::istreambuf_iterator<char>());
    auto decoded = test::read_png_strictly(png);
    ASSERT_TRUE(decoded.ok()) << decoded.error();
    EXPECT_TRUE(decoded->image.rgba == page.rgba) << "the file shows the document, row for row";
    for (const auto& line : log.lines) std::printf("%s\n", line.c_str());
}

TEST(ScrollingCapture, EscapeEndsARunningCaptureWithTheRowsStitchedSoFar) {
    RuntimeFolder runtime;
    constexpr unsigned kWidth = 480, kHeight = 400, kPageHeight = 12000;
    const auto page = scrolling::testing::document_picture(kWidth, kPageHeight);
    ScrollingDocumentWindow viewer(page.rgba, kPageHeight, 200, 150, kWidth, kHeight);
    ASSERT_TRUE(viewer.ok());
    ASSERT_TRUE(painted_in_time(viewer));

    platform::x11::X11Screen screen;
    base::ThreadSleeper sleeper;
    scrolling::testing::FakeScrollLog log;
    scrolling::ScrollingCaptureRunner runner(platform::x11::X11EscapeWatch::start);
    std::optional<Result<scrolling::ScrollingCapturePayload>> payload;
    std::thread worker([&] {
        payload = runner.run({200, 150, kWidth, kHeight, std::nullopt, std::nullopt},
                             {platform::x11::X11Input::open, screen, sleeper, log});
    });
    // Once the viewer has moved well into its document, the user presses Escape.
    for (int i = 0; i < 2000 && viewer.scrolled() < 1200; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_GE(viewer.scrolled(), 1200u);
    Display* display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr);
    const KeyCode escape = XKeysymToKeycode(display, XK_Escape);
    XTestFakeKeyEvent(display, escape, True, CurrentTime);
    XTestFakeKeyEvent(display, escape, False, CurrentTime);
    XSync(display, False);
    worker.join();
    XCloseDisplay(display);

    ASSERT_TRUE(payload.has_value());
    ASSERT_TRUE(payload->ok()) << payload->error();
    const auto& result = **payload;
    EXPECT_EQ(result.stop, scrolling::ScrollStop::cancelled);
    EXPECT_LT(viewer.scrolled(), kPageHeight - kHeight) << "it ended before the document did";
    EXPECT_EQ(result.picture.height, viewer.scrolled() + kHeight) << "every row shown is kept";
    std::ifstream file(result.picture.path, std::ios::binary);
    const std::vector<uint8_t> png((std::istreambuf_iterator<char>(file)),
                                   std::istreambuf_iterator<char>());
    auto decoded = test::read_png_strictly(png);
    ASSERT_TRUE(decoded.ok()) << decoded.error();
    EXPECT_TRUE(std::equal(decoded->image.rgba.begin(), decoded->image.rgba.end(),
                           page.rgba.begin()))
        << "the rows stitched so far, row for row";
}

}  // namespace
}  // namespace tarn::testing

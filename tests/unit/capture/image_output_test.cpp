/*
 * Checks how a captured RGBA picture becomes PNG bytes and reaches either a caller, as a data
 * payload with a timing line, or the clipboard, with a printed result. The tests build small
 * pictures with capture_of, run them through the real encoder, then decode the PNG with the strict
 * reader and compare pixels. Time comes from SteppingClock and the clipboard is FakeClipboard, so
 * log texts and written bytes can be compared exactly. Console output is captured around a call
 * and fetched before an ASSERT can leave the test, because the fetch also ends the redirection.
 */
#include "capture/image_output.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "base/png_codec.h"
#include "base/strict_png.h"
#include "capture/clipboard_output.h"

namespace tarn::capture {
namespace {

using namespace std::chrono_literals;
using ::testing::HasSubstr;

// Every reading of the time moves it on by 7 ms, so each interval measured is visible.
class SteppingClock final : public base::Clock {
  public:
    // The step is added before the value is returned, so the first reading is 1h + 7ms and two
    // successive readings differ by exactly 7 ms. The number of readings made by the code under
    // test therefore shows in its log.
    std::chrono::steady_clock::time_point now() override { return steady_ += 7ms; }
    std::chrono::system_clock::time_point wall_now() override { return {}; }
    std::chrono::steady_clock::time_point steady_{1h};
};

class FakeClipboard final : public host::Clipboard {
  public:
    Status write_text(const std::string& text) override {
        texts.push_back(text);
        return {};
    }
    Status write_png(std::span<const uint8_t> png) override {
        // A refused write stores nothing, so pngs holds just the pictures that were accepted. An
        // empty fail_with means success.
        if (!fail_with.empty()) return fail(fail_with);
        pngs.emplace_back(png.begin(), png.end());
        return {};
    }
    std::vector<std::string> texts;
    std::vector<std::vector<uint8_t>> pngs;
    std::string fail_with;
};

// Bytes count up and wrap at 256, so neighbouring pixels differ and alpha varies too; a 1x1
// picture holds 0, 1, 2, 3. An encoder that swapped channels or forced alpha to opaque would fail
// the pixel comparisons.
RawCapture capture_of(uint32_t width, uint32_t height) {
    RawCapture capture{std::vector<uint8_t>(size_t{width} * height * 4), width, height, {}};
    for (size_t i = 0; i < capture.rgba.size(); ++i) capture.rgba[i] = static_cast<uint8_t>(i);
    return capture;
}

TEST(EncodeCapturePng, AnswersTheDataFormAndWritesTheTimingLine) {
    SteppingClock clock;
    const auto started = clock.now();  // the caller's instant, before it captured
    RawCapture capture = capture_of(1, 1);
    // Copied now because the capture is moved into the encoder below.
    const std::vector<uint8_t> pixels = capture.rgba;

    testing::internal::CaptureStderr();
    auto payload = encode_capture_png(std::move(capture), "window", started, clock);
    const std::string log = testing::internal::GetCapturedStderr();

    ASSERT_TRUE(payload.ok()) << payload.error();
    EXPECT_EQ(payload->width, 1u);
    EXPECT_EQ(payload->height, 1u);
    EXPECT_FALSE(payload->pages.has_value());
    auto decoded = test::read_png_strictly(payload->png);
    ASSERT_TRUE(decoded.ok()) << decoded.error();
    EXPECT_EQ(decoded->image.rgba, pixels);
    // Encode start and end are the 2nd and 3rd readings: 7 ms of encoding, 14 ms in all.
    EXPECT_EQ(log, "[capture/window] encode_png=7ms total=14ms size=1x1 png_bytes=" +
                       std::to_string(payload->png.size()) + "\n");
}

// The page list must travel with the payload without touching the picture: the PNG equals one made
// from the same pixels with no pages at all.
TEST(EncodeCapturePng, CarriesPagesAndUsesNoRowFilter) {
    SteppingClock clock;
    RawCapture capture = capture_of(16, 8);
    capture.pages = std::vector<CapturePage>{{0, 0, 16, 4}, {0, 4, 10, 4}};
    testing::internal::CaptureStderr();
    auto payload = encode_capture_png(std::move(capture), "monitor", clock.now(), clock);
    testing::internal::GetCapturedStderr();
    ASSERT_TRUE(payload.ok()) << payload.error();
    ASSERT_TRUE(payload->pages.has_value());
    ASSERT_EQ(payload->pages->size(), 2u);
    EXPECT_EQ((*payload->pages)[1].y, 4u);
    // Same bytes as the unfiltered preset itself.
    auto expected = base::encode_png({capture_of(16, 8).rgba, 16, 8}, kUnfilteredCapturePng);
    EXPECT_EQ(payload->png, *expected);
    auto decoded = test::read_png_strictly(payload->png);
    ASSERT_TRUE(decoded.ok()) << decoded.error();
    EXPECT_EQ(decoded->image.rgba, capture_of(16, 8).rgba);
}

TEST(EncodeCapturePng, EncoderFailureIsReportedWithoutATimingLine) {
    SteppingClock clock;
    // Four pixels need 16 bytes and only 7 are given, so the encoder has to refuse the picture.
    RawCapture broken{std::vector<uint8_t>(7), 2, 2, {}};
    testing::internal::CaptureStderr();
    auto payload = encode_capture_png(std::move(broken), "window", clock.now(), clock);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    ASSERT_FALSE(payload.ok());
    EXPECT_THAT(payload.error(), testing::StartsWith("Failed to encode PNG: "));
}

TEST(ToDataPayload, AppliesTheRequestedFilterPreset) {
    const RawCapture capture = capture_of(32, 32);
    auto unfiltered = to_data_payload(capture, kUnfilteredCapturePng);
    auto filtered = to_data_payload(capture, kFilteredCapturePng);
    ASSERT_TRUE(unfiltered.ok() && filtered.ok());
    EXPECT_EQ(filtered->png, *base::encode_png({capture.rgba, 32, 32}, kFilteredCapturePng));
    // Without this difference the check above could pass with the preset ignored.
    EXPECT_NE(filtered->png, unfiltered->png);
    for (const auto* payload : {&*unfiltered, &*filtered}) {
        auto decoded = test::read_png_strictly(payload->png);
        ASSERT_TRUE(decoded.ok()) << decoded.error();
        EXPECT_EQ(decoded->image.rgba, capture.rgba);
    }
}

TEST(WriteClipboardImage, OffersThePictureAsPngAndReportsSuccess) {
    FakeClipboard clipboard;
    const RawCapture capture = capture_of(5, 3);
    testing::internal::CaptureStdout();
    const Status written = write_clipboard_image(clipboard, capture);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "✓ [clipboard] copy successful\n");
    ASSERT_TRUE(written.ok()) << written.error();
    ASSERT_EQ(clipboard.pngs.size(), 1u);
    auto decoded = test::read_png_strictly(clipboard.pngs[0]);
    ASSERT_TRUE(decoded.ok()) << decoded.error();
    EXPECT_EQ(decoded->image.rgba, capture.rgba);
    EXPECT_EQ(capture.rgba.size(), 5u * 3 * 4);  // borrowed, not consumed
}

TEST(WriteClipboardImage, FailureIsFramedAndPrinted) {
    FakeClipboard clipboard;
    clipboard.fail_with = "no clipboard owner";
    // Failure text goes to stderr, whereas the success line goes to stdout.
    testing::internal::CaptureStderr();
    const Status written = write_clipboard_image(clipboard, capture_of(2, 2));
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "✗ Failed to copy to clipboard: no clipboard owner\n");
    ASSERT_FALSE(written.ok());
    EXPECT_EQ(written.error(), "Failed to copy to clipboard: no clipboard owner");

    // A picture that cannot be encoded never reaches the clipboard.
    clipboard.fail_with.clear();
    testing::internal::CaptureStderr();
    const Status broken = write_clipboard_image(clipboard, RawCapture{{1, 2, 3}, 4, 4, {}});
    testing::internal::GetCapturedStderr();
    EXPECT_THAT(broken.error(), HasSubstr("Failed to copy to clipboard: Failed to encode PNG: "));
    // fail_with was cleared first, so the fake would have accepted a write; an empty list
    // therefore shows that the 3-byte picture, where 4x4 needs 64 bytes, was stopped before
    // write_png.
    EXPECT_TRUE(clipboard.pngs.empty());
}

}  // namespace
}  // namespace tarn::capture

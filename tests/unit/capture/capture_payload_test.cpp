/*
 * Pins the exact JSON that a finished capture is turned into, both with the picture's bytes as
 * base64 and with a file path instead. Most tests build a payload and compare capture_payload_text
 * with a literal, because key order and the absence of unset keys are part of the format. The
 * optional parts follow a fixed order after width and height: pages, then the intake record, then
 * the clipboard flag, and last the saved path. One test uses the JSON object as the reference for
 * the text functions, so the two ways of writing have to change together.
 */
#include "capture/capture_payload.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "base/base64.h"

namespace tarn::capture {
namespace {

// Eight bytes make two full base64 groups and one of two bytes, hence the twelve characters ending
// in a single "=" in the texts below.
const std::vector<uint8_t> kPngStart = {137, 80, 78, 71, 13, 10, 26, 10};

TEST(CapturePayloadJson, DataFormWithoutPagesHasThreeKeysInOrder) {
    const CaptureDataPayload payload{kPngStart, 1920, 1080, std::nullopt, std::nullopt};
    EXPECT_EQ(capture_payload_text(payload),
              R"({"data":{"$tarnBytes":"iVBORw0KGgo="},"width":1920,"height":1080})");
}

TEST(CapturePayloadJson, StackedCaptureListsPagesAfterHeight) {
    // The size is that of the stack: 1440 + 1080 = 2520 high, and as wide as the wider page, 2560.
    const CaptureDataPayload payload{
        kPngStart, 2560, 2520, std::vector<CapturePage>{{0, 0, 2560, 1440}, {0, 1440, 1920, 1080}},
        std::nullopt};
    EXPECT_EQ(capture_payload_text(payload),
              R"({"data":{"$tarnBytes":"iVBORw0KGgo="},"width":2560,"height":2520,"pages":[)"
              R"({"x":0,"y":0,"width":2560,"height":1440},)"
              R"({"x":0,"y":1440,"width":1920,"height":1080}]})");
}

TEST(CapturePayloadJson, EmptyPageListIsLeftOutRatherThanWrittenEmpty) {
    // The optional is set but its list is empty, a different state from nullopt that must give the
    // same JSON.
    const CaptureDataPayload payload{kPngStart, 4, 4, std::vector<CapturePage>{}, std::nullopt};
    EXPECT_FALSE(capture_payload_json(payload).contains("pages"));
}

TEST(CapturePayloadJson, DataIsTheWholeFileAsBase64) {
    std::vector<uint8_t> bytes(1000);
    // 31 is odd, so the first 256 bytes already take every byte value once. The length leaves one
    // byte over after 333 groups of three, so the padded end is covered too.
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i * 31);
    const auto json =
        capture_payload_json(CaptureDataPayload{bytes, 1, 1, std::nullopt, std::nullopt});
    auto decoded = base::base64::decode(json["data"]["$tarnBytes"].get<std::string>());
    ASSERT_TRUE(decoded.ok());
    EXPECT_EQ(*decoded, bytes);
}

TEST(CapturePayloadJson, PathFormKeepsThePathExactlyWithEscapes) {
    // In the raw string each backslash is single; the JSON text doubles it and escapes the quotes.
    const CapturePayload payload =
        CapturePathPayload{R"(C:\Temp\tarn "x"\scroll-1.png)", 800, 12000, std::nullopt};
    EXPECT_EQ(capture_payload_text(payload),
              R"({"path":"C:\\Temp\\tarn \"x\"\\scroll-1.png","width":800,"height":12000})");
}

// A capture kept in the library's intake names its record last, in the manifest entry's order.
TEST(CapturePayloadJson, AKeptCaptureCarriesItsIntakeRecordLast) {
    // The empty string is the window title, and the expected text then has no windowTitle key at
    // all.
    const IntakeRecord record{"0f8c2a7e-3b1d-4c9e-8a6f-1d2e3f4a5b6c",
                              1705276800123,
                              4,
                              3,
                              "fullscreen",
                              "",
                              base::OrderedJson::array()};
    // The last brace closes the whole payload, not the record, so this text can follow the opening
    // of either form.
    const std::string expected_record =
        R"("intake":{"id":"0f8c2a7e-3b1d-4c9e-8a6f-1d2e3f4a5b6c","timestamp":1705276800123,)"
        R"("width":4,"height":3,"captureMode":"fullscreen","capturePlatform":"windows",)"
        R"("annotations":[]}})";
    EXPECT_EQ(capture_payload_text(CaptureDataPayload{kPngStart, 4, 3, std::nullopt, record}),
              R"({"data":{"$tarnBytes":"iVBORw0KGgo="},"width":4,"height":3,)" + expected_record);
    EXPECT_EQ(capture_payload_text(CapturePathPayload{"/run/a.png", 4, 3, record}),
              R"({"path":"/run/a.png","width":4,"height":3,)" + expected_record);
}

// A scrolled window's title names the entry; annotations drawn before the hand-off go with it.
TEST(CapturePayloadJson, AnIntakeRecordHoldsTheWindowTitleAndTheAnnotations) {
    const IntakeRecord scrolled{
        "a1", 5, 800, 2200, "scrolling", "Docs \"draft\"", base::OrderedJson::array()};
    EXPECT_EQ(intake_record_json(scrolled).dump(),
              R"({"id":"a1","timestamp":5,"width":800,"height":2200,"captureMode":"scrolling",)"
              R"("capturePlatform":"windows","windowTitle":"Docs \"draft\"","annotations":[]})");
    const IntakeRecord handed{"b2",
                              6,
                              40,
                              30,
                              "region",
                              "",
                              base::OrderedJson::parse(R"([{"type":"arrow","points":[1,2,3,4]}])")};
    EXPECT_EQ(
        intake_record_json(handed).dump(),
        R"({"id":"b2","timestamp":6,"width":40,"height":30,"captureMode":"region",)"
        R"("capturePlatform":"windows","annotations":[{"type":"arrow","points":[1,2,3,4]}]})");
}

// A picture the back end has put on the clipboard says so last, for the page to copy nothing.
TEST(CapturePayloadJson, APictureOnTheClipboardSaysSoLast) {
    CaptureDataPayload payload{kPngStart, 4, 3, std::nullopt, std::nullopt};
    // The first five values leave the flag off, and then no key is written, as the earlier tests
    // show.
    payload.on_clipboard = true;
    EXPECT_EQ(capture_payload_text(payload),
              R"({"data":{"$tarnBytes":"iVBORw0KGgo="},"width":4,"height":3,)"
              R"("skipInitialClipboardCopy":true})");
    // The saved path is an argument rather than part of the payload, and it comes after even the
    // clipboard key.
    EXPECT_EQ(saved_capture_payload_text(payload, "/home/u/Pictures/a.png"),
              R"({"data":{"$tarnBytes":"iVBORw0KGgo="},"width":4,"height":3,)"
              R"("skipInitialClipboardCopy":true,"autoSavedPath":"/home/u/Pictures/a.png"})");
}

// The texts write a picture's bytes in straight; they must say exactly what the JSON writer
// says, for every form the payload takes.
TEST(CapturePayloadJson, TextsOfLargePicturesAreWhatTheJsonWriterWrites) {
    // 300001 is 3 * 100000 + 1, so the base64 text ends in a group made from a single byte, with
    // two "=" signs.
    std::vector<uint8_t> bytes(300001);
    // The shifted term makes bytes 256 places apart differ by 2, so a block repeated or moved by
    // that distance would show.
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i * 131 + (i >> 7));
    // The title holds a quote and a byte that is not valid UTF-8, so both writers must escape the
    // one and replace the other in the same way.
    const IntakeRecord record{"id-1", 7, 3, 2, "fullscreen", "T\"\xff", base::OrderedJson::array()};
    CaptureDataPayload clipboarded{bytes, 3, 2, std::nullopt, record};
    clipboarded.on_clipboard = true;
    // The forms are a bare picture, one with no bytes, one with pages and a record, and one with a
    // record and the clipboard flag.
    const std::vector<CaptureDataPayload> payloads{
        {bytes, 3, 2, std::nullopt, std::nullopt},
        {{}, 3, 2, std::nullopt, std::nullopt},
        {bytes, 3, 2, std::vector<CapturePage>{{0, 0, 3, 1}, {0, 1, 2, 1}}, record},
        clipboarded,
    };
    // With -1 there is no indentation, and false leaves non-ASCII text as it is. The replace
    // handler is needed because the default one throws on the title's bad byte.
    const auto writer = [](const base::OrderedJson& json) {
        return json.dump(-1, ' ', false, base::OrderedJson::error_handler_t::replace);
    };
    for (const auto& payload : payloads) {
        const base::OrderedJson json = capture_payload_json(payload);
        EXPECT_EQ(capture_payload_text(payload), writer(json));
        // A new key in ordered JSON goes to the end, which is where the saved text must have it.
        base::OrderedJson saved = json;
        saved["autoSavedPath"] = "/home/u/Pictures/\"a\".png";
        EXPECT_EQ(saved_capture_payload_text(payload, "/home/u/Pictures/\"a\".png"), writer(saved));
    }
}

TEST(CapturePayloadJson, InvalidUtf8IsReplacedInsteadOfFailing) {
    // Neither byte can start a UTF-8 sequence, so each becomes its own U+FFFD, written EF BF BD,
    // and two marks are expected.
    const std::string bad_path = "/run/user/1000/\xff\xfe.png";
    EXPECT_EQ(path_text(bad_path), "/run/user/1000/\xEF\xBF\xBD\xEF\xBF\xBD.png");
    EXPECT_EQ(path_text("/tmp/ok ü.png"), "/tmp/ok ü.png");
    EXPECT_NO_THROW({
        const std::string text =
            capture_payload_text(CapturePathPayload{bad_path, 1, 1, std::nullopt});
        EXPECT_THAT(text, testing::HasSubstr("\xEF\xBF\xBD"));
    });
}

}  // namespace
}  // namespace tarn::capture

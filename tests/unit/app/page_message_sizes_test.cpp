/*
 * Checks the length limits on messages from the page: which command gets which limit, how a
 * refusal reads, and how the command's name is read from the start of a message. The name picks
 * the limit, and a message without a readable name gets the ordinary one. Most checks are tables,
 * so a new command or message form is one more row.
 */
#include "app/page_message_sizes.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>

#include "app/settings_file.h"
#include "platform/screen_image.h"

namespace tarn::app {
namespace {

// The characters of base64 for `bytes` bytes.
constexpr uint64_t base64_chars(uint64_t bytes) { return (bytes + 2) / 3 * 4; }

TEST(PageMessageSizes, EachCommandTakesWhatItsArgumentsCanHold) {
    const auto limits = page_message_limits();
    const size_t large = large_message_chars();
    struct Case {
        const char* command;
        size_t limit;
    };
    // Commands that can carry pictures, files or event payloads get the large limit, and
    // save_settings has one of its own. The last two rows show that the lookup is exact: an
    // unknown name, or a known one in other letter case, falls back to the ordinary limit.
    for (const Case& c : {
             Case{"write_image_to_clipboard", large},
             {"keep_handed_capture", large},
             {"encode_export_image", large},
             {"auto_save_image", large},
             {"clipboard.write_image", large},
             {"image.from_bytes", large},
             {"fs.write_file", large},
             {"fs.write_file_pieces", large},
             {"event.emit", large},
             {"event.emit_to", large},
             {"save_settings", kMaxSettingsBytes + kOrdinaryMessageChars},
             {"get_app_info", kOrdinaryMessageChars},
             {"capture_screen", kOrdinaryMessageChars},
             {"clipboard.write_text", kOrdinaryMessageChars},
             {"fs.read_file", kOrdinaryMessageChars},
             {"dialog.message", kOrdinaryMessageChars},
             {"no_such_command", kOrdinaryMessageChars},
             {"Write_Image_To_Clipboard", kOrdinaryMessageChars},
         }) {
        EXPECT_EQ(limits.limit_for(std::string_view(c.command)), c.limit) << c.command;
        // The limit is inclusive: a message of exactly that length passes, and one character more
        // is refused.
        EXPECT_FALSE(limits.refusal(std::string_view(c.command), c.limit)) << c.command;
        EXPECT_TRUE(limits.refusal(std::string_view(c.command), c.limit + 1)) << c.command;
    }
    EXPECT_EQ(limits.limit_for(std::nullopt), kOrdinaryMessageChars);
    // This is 1048576, the number the refusal texts below spell out.
    EXPECT_EQ(kOrdinaryMessageChars, size_t{1} << 20);
}

// The largest picture the program makes, stored without any compression, fits with room to
// spare; a 4K capture's PNG, even at four bytes a pixel, is far under it; and no page string can
// be longer than the limit allows.
TEST(PageMessageSizes, ThePictureLimitFitsTheLargestPictureTheProgramMakes) {
    const uint64_t large = large_message_chars();
    // Four bytes a pixel plus 16384 bytes on top, then grown by a third in base64, with 1048576
    // characters left for the rest of the message. Base64 rounds up to whole groups: 4 bytes take
    // (4 + 2) / 3 * 4 = 8 characters.
    EXPECT_GE(large, base64_chars(platform::kMaxImagePixels * 4 + 16384) + (1 << 20));
    // 7680 * 4320 * 4 is 132710400 bytes, which makes 176947200 characters.
    EXPECT_GT(large, base64_chars(uint64_t{7680} * 4320 * 4));
    EXPECT_LT(large, (uint64_t{1} << 31) - 1);
    // A library file the program can read back (what a file write may carry) fits as base64.
    EXPECT_GT(large, base64_chars(size_t{512} << 20));
}

TEST(PageMessageSizes, RefusalsSayTheCommandTheLengthAndTheLimit) {
    const auto limits = page_message_limits();
    EXPECT_EQ(limits.refusal(std::string_view("get_app_info"), 52428845),
              "Command get_app_info refused: its message of 52428845 characters is over the "
              "1048576 it takes");
    // With no command known the text speaks of a page message in general and gives the ordinary
    // limit.
    EXPECT_EQ(limits.refusal(std::nullopt, 2000000),
              "A page message of 2000000 characters is refused: a call takes at most 1048576");
}

TEST(PageMessageSizes, TheCommandIsReadFromTheStartTheBridgeWrites) {
    struct Case {
        std::string start;
        std::optional<std::string_view> command;
    };
    // The name is taken only after the exact opening {"command":" with no added space, and only
    // once its closing quote is seen. Arguments cut off midway do no harm, but a name cut off
    // gives nothing. An empty name, or one with a space, an escape or a non-ASCII letter, is not
    // read either.
    for (const Case& c : {
             Case{R"({"command":"fs.write_file","args":{"path":"a")", "fs.write_file"},
             {R"({"command":"write_image_to_clipboard","args":{"data":{"$tarnBytes":"iVBO)",
              "write_image_to_clipboard"},
             {R"({"command":"a-b_c.9"})", "a-b_c.9"},
             {R"( {"command":"event.emit","args":{}})", std::nullopt},
             {R"({"command": "event.emit","args":{}})", std::nullopt},
             {R"({"args":{},"command":"event.emit"})", std::nullopt},
             {R"({"command":"event.emit\u0000","args":{}})", std::nullopt},
             {R"({"command":"event emit","args":{}})", std::nullopt},
             {R"({"command":"","args":{}})", std::nullopt},
             {R"({"command":"event.emit)", std::nullopt},
             {"{\"command\":\"\xc3\xa9vent\",\"args\":{}}", std::nullopt},
             {"", std::nullopt},
         }) {
        EXPECT_EQ(host::command_at_start(c.start), c.command) << c.start;
    }
}

}  // namespace
}  // namespace tarn::app

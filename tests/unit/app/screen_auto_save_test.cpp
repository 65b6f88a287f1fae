/*
 * Runs ScreenAutoSave against a real temporary folder. Each case offers one capture both as pixels
 * and as PNG, then asks for the answer, and checks the JSON, the files left in the folder and what
 * was written to stderr. The cases share the folder, so each one must leave it empty for the next.
 */
#include "app/screen_auto_save.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "base/image_decode.h"
#include "base/json.h"
#include "base/png_codec.h"
#include "fakes/fake_clock.h"

namespace tarn::app {
namespace {

namespace fs = std::filesystem;

// A file that cannot be opened gives an empty vector, not an error.
std::vector<uint8_t> file_bytes(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

std::vector<fs::path> files_in(const fs::path& folder) {
    std::vector<fs::path> files;
    std::error_code error;
    // With the error code passed in, a folder that cannot be opened gives an empty list instead of
    // an exception.
    for (const auto& item : fs::directory_iterator(folder, error)) files.push_back(item.path());
    return files;
}

// Each format is written once, from the form it is encoded from: PNG from the very bytes the
// answer carries, the others from the pixels; the answer names the file. Saving off, or a save
// that fails, answers the capture unsaved, and the failure is told.
TEST(ScreenAutoSave, SavesEachCaptureOnceFromTheFormItsFormatIsWrittenFrom) {
    // mkdtemp writes the real name over the X characters, so this has to be a writable array.
    char pattern[] = "/tmp/tarn-screen-save-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const fs::path folder = pattern;
    const std::vector<uint8_t> rgba = {10, 20, 30, 255, 40, 50, 60, 255};
    // Two pixels in one row: 2 * 1 * 4 = 8 bytes.
    const base::RgbaView pixels{rgba, 2, 1};
    auto png = base::encode_png(pixels);
    ASSERT_TRUE(png);
    capture::CaptureDataPayload payload;
    payload.png = *png;
    payload.width = 2;
    payload.height = 1;
    base::FakeClock clock;

    struct Case {
        const char* name;
        std::optional<AutoSaveSettings> settings;  // none: no reader
        std::optional<base::ImageFormat> written;  // none: nothing saved
        const char* told;                          // the start of the line on stderr
    };
    const std::vector<Case> cases = {
        {"png", AutoSaveSettings{true, folder.string(), "png", 90}, base::ImageFormat::png, ""},
        {"webp", AutoSaveSettings{true, folder.string(), "webp", 90}, base::ImageFormat::webp, ""},
        {"jpg", AutoSaveSettings{true, folder.string(), "jpg", 90}, base::ImageFormat::jpeg, ""},
        {"off", AutoSaveSettings{false, folder.string(), "png", 90}, std::nullopt, ""},
        {"no folder", AutoSaveSettings{true, "", "png", 90}, std::nullopt, ""},
        {"no reader", std::nullopt, std::nullopt, ""},
        {"relative folder", AutoSaveSettings{true, "relative/folder", "webp", 90}, std::nullopt,
         "[capture/auto-save] "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::function<AutoSaveSettings()> reader;
        // Left unset, the reader is an empty std::function, which is the "no reader" case. The
        // lambda refers to the row, which outlives save.
        if (c.settings) reader = [&] { return *c.settings; };
        ScreenAutoSave save(reader, clock);
        // Both forms are offered whatever the format, so a single file in the folder shows that
        // only one of them was written.
        save.offer_pixels(pixels);
        save.offer_png(payload.png);
        ::testing::internal::CaptureStderr();
        // Stderr is captured around this call alone, so a failed save has to be told here and not
        // during the offers.
        auto answer = base::parse_json(save.answer(payload));
        const std::string told = ::testing::internal::GetCapturedStderr();
        ASSERT_TRUE(answer);
        // Finding the text at position 0 is a prefix test. An empty prefix matches everything, so
        // silence needs the separate check below.
        EXPECT_EQ(told.rfind(c.told, 0), 0u) << told;
        if (!*c.told) {
            EXPECT_EQ(told, "");
        }

        const auto files = files_in(folder);
        if (!c.written) {
            EXPECT_FALSE(answer->contains("autoSavedPath"));
            EXPECT_TRUE(files.empty());
            continue;
        }
        ASSERT_EQ(files.size(), 1u) << "saved more than once";
        EXPECT_EQ(answer->value("autoSavedPath", ""), files[0].string());
        const auto bytes = file_bytes(files[0]);
        // The format is judged from the file's content, so a right extension on wrong bytes would
        // not pass.
        EXPECT_EQ(base::sniff_image_format(bytes), *c.written);
        if (*c.written == base::ImageFormat::png) {
            // Byte equality shows that the offered PNG was stored as it is and not encoded again.
            EXPECT_EQ(bytes, *png);
        }
        if (*c.written == base::ImageFormat::webp) {
            auto decoded = base::decode_image(bytes);
            ASSERT_TRUE(decoded);
            EXPECT_EQ(decoded->image.rgba, rgba) << "lossless from the pixels";
        }
        // Keeps the count of one file true for the next case.
        fs::remove(files[0]);
    }
    fs::remove_all(folder);
}

}  // namespace
}  // namespace tarn::app

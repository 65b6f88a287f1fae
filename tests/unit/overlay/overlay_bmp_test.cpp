/*
 * Checks the BMP writer by reading its output back with a strict reader, along with the size
 * arithmetic and the naming and clean-up of overlay picture files. numbered() makes a patterned
 * image and bmp_of() gathers what write_bmp sends to its sink, so a round trip can be compared
 * byte for byte. The files have a 54-byte header followed by rows of blue, green and red, each row
 * padded to a multiple of four bytes.
 */
#include "overlay/overlay_bmp.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "overlay/overlay_pictures.h"
#include "strict_bmp.h"

namespace tarn::overlay {
namespace {

namespace fs = std::filesystem;

// Colour bytes follow i * 7 + 3 modulo 256, so the first pixel is 3, 10, 17 and swapped channels
// show up. Alpha is 200 and not 255, so that its loss in the file can be seen.
base::RgbaImage numbered(uint32_t width, uint32_t height) {
    base::RgbaImage image{width, height, std::vector<uint8_t>(size_t{width} * height * 4)};
    for (size_t i = 0; i < image.rgba.size(); ++i) {
        image.rgba[i] = i % 4 == 3 ? 200 : static_cast<uint8_t>(i * 7 + 3);
    }
    return image;
}

std::vector<uint8_t> bmp_of(const base::RgbaImage& image) {
    std::vector<uint8_t> out;
    // Appends, because the writer may deliver one picture in several pieces.
    const capture::ByteSink sink = [&](std::span<const uint8_t> bytes) {
        out.insert(out.end(), bytes.begin(), bytes.end());
        return true;
    };
    EXPECT_TRUE(write_bmp(base::view_of(image), sink).ok());
    return out;
}

TEST(OverlayBmp, EveryWidthAndHeightReadsBackExactlyWithItsStride) {
    struct Case {
        uint32_t width, height;
        uint64_t stride;
    };
    // Odd widths need 1 to 3 padding bytes; a multiple of four needs none. 2731 × 3 crosses the
    // 8192-byte write buffer within one row.
    const Case cases[] = {{1, 1, 4},  {2, 3, 8},  {3, 2, 12},
                          {4, 2, 12}, {5, 1, 16}, {2731, 3, 8196}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        const auto image = numbered(c.width, c.height);
        const auto file = bmp_of(image);
        // For 2731 × 3 a row has 8193 colour bytes and a stride of 8196, so the file has 54 + 3 *
        // 8196 = 24642 bytes.
        ASSERT_EQ(file.size(), 54 + c.stride * c.height);
        auto back = testing::read_bmp_strictly(file);
        ASSERT_TRUE(back.ok()) << back.error();
        for (size_t i = 0; i < image.rgba.size(); ++i) {
            const uint8_t want = i % 4 == 3 ? 255 : image.rgba[i];  // alpha is not kept
            ASSERT_EQ(back->rgba[i], want) << "byte " << i;
        }
    }
}

TEST(OverlayBmp, OnePixelIsFiftyEightBytesBottomRowFirst) {
    base::RgbaImage image{1, 2, {10, 20, 30, 255, 40, 50, 60, 255}};
    const auto file = bmp_of(image);
    // A row is 3 colour bytes and 1 of padding, so two rows give 54 + 2 * 4 = 62.
    ASSERT_EQ(file.size(), 62u);
    // Bytes 2 and 34 are the low bytes of the header's little-endian file size and pixel data
    // size; both values here fit in one byte.
    EXPECT_EQ(file[2], 62);
    EXPECT_EQ(file[34], 8);
    // The bottom row (40, 50, 60) comes first, blue first.
    EXPECT_EQ(std::vector<uint8_t>(file.begin() + 54, file.end()),
              (std::vector<uint8_t>{60, 50, 40, 0, 30, 20, 10, 0}));
}

TEST(OverlayBmp, SizesAreReckonedIn64BitsAndRefusedBeyondTheHeader) {
    struct Case {
        uint32_t width, height;
        const char* error;  // nullptr: fits
        uint64_t file_bytes;
    };
    const Case cases[] = {
        {1920, 1080, nullptr, 54 + 5760ull * 1080},
        // 4 × 1073741810 + 54 = 4294967294, the largest such file the header holds; one row more
        // and only the file size no longer fits.
        {1, 1073741810, nullptr, 4294967294ull},
        {1, 1073741811, "BMP file is too large", 0},
        // 65540 × 65536 in 32 bits would wrap to 262144.
        {21846, 65536, "BMP pixel data is too large", 0},
        {4294967295u, 4294967295u, "BMP pixel data is too large", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        auto layout = bmp_layout(c.width, c.height);
        // The two errors differ by the header alone: 4 * 1073741811 = 4294967244 pixel bytes still
        // fit in 32 bits, but 54 more make 4294967298, past the limit of 4294967295.
        if (c.error) {
            ASSERT_FALSE(layout.ok());
            EXPECT_EQ(layout.error(), c.error);
        } else {
            ASSERT_TRUE(layout.ok()) << layout.error();
            EXPECT_EQ(layout->file_bytes, c.file_bytes);
        }
    }
    // The pixel size leaves out the header: 4294967294 - 54.
    EXPECT_EQ(bmp_layout(1, 1073741810)->pixel_bytes, 4294967240ull);
}

TEST(OverlayBmp, LabelsAreSanitisedPerCharacter) {
    const std::pair<std::string, std::string> cases[] = {
        {"overlay", "overlay"},
        {"overlay-12", "overlay-12"},
        {"a b.c", "a_b_c"},
        {"\xC3\xA9t\xC3\xA9", "_t_"},  // é is one character of two bytes
        {"\xF0\x9F\x98\x80x", "_x"},   // one of four bytes
        {"../x", "___x"},
    };
    // Each refused character becomes one underscore and runs are not merged, so the three in
    // "../x" give three.
    for (const auto& [label, sanitised] : cases) {
        EXPECT_EQ(sanitize_overlay_label(label), sanitised) << label;
    }
    EXPECT_EQ(overlay_bmp_name(7, "overlay-1"), "overlay-7-overlay-1.bmp");
}

TEST(OverlayBmp, StartUpRemovesOnlyOverlayPictureFiles) {
    const fs::path folder = fs::path(::testing::TempDir()) / "tarn-overlay-leftovers";
    // Clears what an interrupted earlier run may have left, which would otherwise appear in the
    // listing below.
    fs::remove_all(folder);
    fs::create_directories(folder);
    // A picture left half-written, under its hidden name, goes too.
    for (const char* name : {"overlay-3-overlay.bmp", "overlay-12-overlay-1.bmp", "region-1.png",
                             "overlay-x-overlay.bmp", "overlay-3-.bmp", "notes.bmp",
                             ".overlay-4-overlay.bmp.part", ".notes.bmp.part"}) {
        std::ofstream(folder / name) << "x";
    }
    // A name goes only if it has both a number and a label: "overlay-x-overlay.bmp" lacks the
    // first and "overlay-3-.bmp" the second, so both stay.
    remove_leftover_overlay_bmps(folder);
    std::vector<std::string> left;
    for (const auto& item : fs::directory_iterator(folder)) left.push_back(item.path().filename());
    // Directory order is unspecified, so the names are sorted before they are compared.
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{".notes.bmp.part", "notes.bmp", "overlay-3-.bmp",
                                              "overlay-x-overlay.bmp", "region-1.png"}));
    fs::remove_all(folder);
}

}  // namespace
}  // namespace tarn::overlay

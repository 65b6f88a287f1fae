/*
 * Encodes synthetic pictures for export and checks the resulting files by their structure, size
 * and decoded pixels. The helpers form a chain: textured_rgba makes the pixels, png_of turns them
 * into the PNG that encode_export_image takes as its source, and webp_chunks tells which kind of
 * WebP came out. Lossy results are compared only by size and alpha, while PNG output must give
 * back the same pixels.
 */
#include "capture/export_encode.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "base/image_decode.h"
#include "base/png_codec.h"
#include "base/strict_png.h"
#include "base/webp_codec.h"

namespace tarn::capture {
namespace {

// The four-character names of a RIFF file's top-level chunks, or "" when the file is no WebP
// container of exactly its own length.
std::string webp_chunks(const std::vector<uint8_t>& file) {
    // Reads a little-endian number without checking bounds, so callers first make sure that four
    // bytes are there.
    const auto u32 = [&](size_t at) {
        return uint32_t{file[at]} | uint32_t{file[at + 1]} << 8 | uint32_t{file[at + 2]} << 16 |
               uint32_t{file[at + 3]} << 24;
    };
    // The length test comes first because the later ones read up to byte 11. The RIFF size leaves
    // out its own first 8 bytes, hence the + 8.
    if (file.size() < 12 || std::memcmp(file.data(), "RIFF", 4) != 0 ||
        std::memcmp(file.data() + 8, "WEBP", 4) != 0 || u32(4) + 8 != file.size()) {
        return "";
    }
    std::string names;
    for (size_t at = 12; at < file.size();) {
        if (at + 8 > file.size()) return "";
        const uint32_t size = u32(at + 4);
        names += std::string(reinterpret_cast<const char*>(file.data() + at), 4) + "|";
        // Chunks are padded to an even length that the size field does not count: a size of 5
        // takes 8 + 5 + 1 = 14 bytes.
        at += 8 + size + (size & 1);
        if (at > file.size()) return "";
    }
    return names;
}

// A screen-like picture with fine detail everywhere: PNG cannot shrink it much, a lossy
// encoder can.
std::vector<uint8_t> textured_rgba(uint32_t width, uint32_t height, bool transparent_band) {
    std::vector<uint8_t> rgba(size_t{width} * height * 4);
    uint32_t seed = 12345;
    for (uint32_t y = 0; y < height; ++y) {
        for (uint32_t x = 0; x < width; ++x) {
            // The fixed start value and 32-bit wraparound give the same noise on every run, so the
            // size comparisons are repeatable.
            seed = seed * 1103515245u + 12345u;
            uint8_t* p = &rgba[(size_t{y} * width + x) * 4];
            // The shifts keep the top bits of the seed: up to 31 is added to red, 15 to green and
            // 63 to blue. Red and green wrap at 256.
            p[0] = static_cast<uint8_t>(x + (seed >> 27));
            p[1] = static_cast<uint8_t>(y * 2 + (seed >> 28));
            p[2] = static_cast<uint8_t>(((x / 16 + y / 16) % 2) * 120 + (seed >> 26));
            // With a height of 48 the band is rows 0 to 11; the rest is opaque.
            p[3] = transparent_band && y < height / 4 ? 0 : 255;
        }
    }
    return rgba;
}

std::vector<uint8_t> png_of(const std::vector<uint8_t>& rgba, uint32_t width, uint32_t height) {
    auto png = base::encode_png(base::RgbaView{rgba, width, height},
                                {base::PngFilter::adaptive, base::PngColor::rgba});
    // An ASSERT cannot be used in a function that returns a value, so a failure is recorded here
    // and the caller goes on with an empty file.
    EXPECT_TRUE(png) << png.error();
    return png ? *png : std::vector<uint8_t>{};
}

TEST(ExportEncode, WebpIsLossyAtTheQualityAndSmallerThanThePng) {
    constexpr uint32_t kWidth = 320, kHeight = 200;
    const auto png = png_of(textured_rgba(kWidth, kHeight, false), kWidth, kHeight);
    auto low = encode_export_image(png, "webp", 30);
    auto high = encode_export_image(png, "webp", 90);
    ASSERT_TRUE(low) << low.error();
    ASSERT_TRUE(high) << high.error();
    // "VP8 " is the lossy bitstream; the lossless one is "VP8L".
    EXPECT_EQ(webp_chunks(*low), "VP8 |");
    EXPECT_EQ(webp_chunks(*high), "VP8 |");
    EXPECT_LT(low->size(), high->size());
    EXPECT_LT(high->size(), png.size());
    // The loop goes over pointers so that the files are not copied.
    for (const auto* file : {&*low, &*high}) {
        auto decoded = base::decode_webp(*file);
        ASSERT_TRUE(decoded) << decoded.error();
        EXPECT_EQ(decoded->image.width, kWidth);
        EXPECT_EQ(decoded->image.height, kHeight);
    }
}

TEST(ExportEncode, WebpKeepsTransparencyExactlyInAPlaneOfItsOwn) {
    constexpr uint32_t kWidth = 64, kHeight = 48;
    const auto rgba = textured_rgba(kWidth, kHeight, true);
    auto webp = encode_export_image(png_of(rgba, kWidth, kHeight), "webp", 50);
    ASSERT_TRUE(webp) << webp.error();
    // VP8X is the extended header that an alpha plane requires, ALPH holds the alpha and "VP8 "
    // the lossy colour.
    EXPECT_EQ(webp_chunks(*webp), "VP8X|ALPH|VP8 |");
    auto decoded = base::decode_webp(*webp);
    ASSERT_TRUE(decoded) << decoded.error();
    // Starts at the first alpha byte and steps a whole pixel. Colour is not compared, since lossy
    // encoding may change it.
    for (size_t i = 3; i < rgba.size(); i += 4) {
        ASSERT_EQ(decoded->image.rgba[i], rgba[i]) << "alpha of pixel " << i / 4;
    }
}

TEST(ExportEncode, OtherFormatsAndRefusals) {
    constexpr uint32_t kWidth = 40, kHeight = 30;
    const auto rgba = textured_rgba(kWidth, kHeight, false);
    const auto png = png_of(rgba, kWidth, kHeight);

    auto jpeg = encode_export_image(png, "jpg", 80);
    ASSERT_TRUE(jpeg) << jpeg.error();
    // Stops the test before the two reads below could run past a short file.
    ASSERT_GE(jpeg->size(), 3u);
    EXPECT_EQ((*jpeg)[0], 0xff);
    EXPECT_EQ((*jpeg)[1], 0xd8);

    // PNG comes back with the very pixels, in the source's colour type.
    auto again = encode_export_image(png, "png", 1);
    ASSERT_TRUE(again) << again.error();
    auto strict = test::read_png_strictly(*again);
    ASSERT_TRUE(strict) << strict.error();
    // Colour type 6 is RGBA. The picture is fully opaque, so this also shows that the alpha
    // channel was not dropped as needless.
    EXPECT_EQ(strict->color_type, 6);
    // Quality 1 was asked for, so equal pixels show that the quality does not degrade a PNG.
    EXPECT_EQ(strict->image.rgba, rgba);

    auto unknown = encode_export_image(png, "gif", 80);
    ASSERT_FALSE(unknown);
    EXPECT_EQ(unknown.error(), "Unknown export format: gif");
    const std::vector<uint8_t> junk = {1, 2, 3, 4};
    auto unreadable = encode_export_image(junk, "webp", 80);
    ASSERT_FALSE(unreadable);
    // Searching back from position 0 can match only at the start, so this tests the prefix and
    // leaves the decoder's own wording open.
    EXPECT_EQ(unreadable.error().rfind("Failed to read the exported picture: ", 0), 0u)
        << unreadable.error();
}

}  // namespace
}  // namespace tarn::capture

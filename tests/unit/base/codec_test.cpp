/*
 * Tests the PNG, WebP, JPEG and BMP codecs by round trips, by reading the encoded bytes directly,
 * and by feeding damaged files to the decoders. Generated pictures go through view_of into an
 * encoder; the output is then taken apart by the small byte helpers or the strict PNG reader, and
 * decoded again for comparison. The last tests send files through decode_image, which picks the
 * decoder from the content, and check that truncated, unknown or oversized input ends in an error.
 * The pictures are computed without outside randomness, so each run sees the same pixels.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "allocation_probe.h"
#include "base/bmp_codec.h"
#include "base/image_decode.h"
#include "base/jpeg_codec.h"
#include "base/png_codec.h"
#include "base/strict_png.h"
#include "base/webp_codec.h"

namespace tarn::base {
namespace {

using ::testing::HasSubstr;
using Bytes = std::vector<uint8_t>;

// Noise in the low bits over gradients and flat blocks, with varying alpha: exercises every PNG
// filter and catches channel swaps.
RgbaImage test_picture(uint32_t width, uint32_t height, bool vary_alpha = true) {
    RgbaImage image{width, height, std::vector<uint8_t>(size_t{width} * height * 4)};
    uint32_t seed = 12345;
    for (uint32_t y = 0; y < height; ++y) {
        for (uint32_t x = 0; x < width; ++x) {
            // A linear congruential step that relies on unsigned wrap-around. Its low bits repeat
            // quickly, so the red channel takes the top four, a value from 0 to 15.
            seed = seed * 1103515245 + 12345;
            uint8_t* p = &image.rgba[(size_t{y} * width + x) * 4];
            p[0] = static_cast<uint8_t>(x * 7 + (seed >> 28));
            p[1] = static_cast<uint8_t>(y * 5);
            // A checkerboard of 8 x 8 blocks, which supplies the flat areas.
            p[2] = (x / 8 + y / 8) % 2 ? 200 : 30;
            p[3] = vary_alpha ? static_cast<uint8_t>((x + y) * 3) : 255;
        }
    }
    return image;
}

// A smooth picture, fair to a lossy codec.
RgbaImage smooth_picture(uint32_t width, uint32_t height) {
    RgbaImage image{width, height, std::vector<uint8_t>(size_t{width} * height * 4)};
    for (uint32_t y = 0; y < height; ++y) {
        for (uint32_t x = 0; x < width; ++x) {
            uint8_t* p = &image.rgba[(size_t{y} * width + x) * 4];
            // Scaled to stay below 255 at the last column: for width 64, column 63 gives 63 * 255
            // / 64 = 251, so the ramp never wraps.
            p[0] = static_cast<uint8_t>(x * 255 / width);
            p[1] = static_cast<uint8_t>(y * 255 / height);
            p[2] = 128;
            p[3] = 255;
        }
    }
    return image;
}

// Reads the big-endian integers of PNG. The caller must make sure that four bytes exist at the
// offset. Each byte is widened first because shifting a promoted int by 24 could reach its sign
// bit.
uint32_t be32(const Bytes& b, size_t at) {
    return uint32_t{b[at]} << 24 | uint32_t{b[at + 1]} << 16 | uint32_t{b[at + 2]} << 8 | b[at + 3];
}
uint32_t le32(const Bytes& b, size_t at) {
    return uint32_t{b[at]} | uint32_t{b[at + 1]} << 8 | uint32_t{b[at + 2]} << 16 |
           uint32_t{b[at + 3]} << 24;
}
// Writes the highest byte first: 40000, which is 0x9C40, becomes 00 00 9C 40. put_le32 stores the
// same value as 40 9C 00 00.
void put_be32(Bytes& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (24 - 8 * i));
}
void put_le32(Bytes& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

// One chunk without its length and CRC fields; the CRC is not compared by png_chunks.
struct PngChunk {
    std::string type;
    Bytes data;
};

// Needs a well-formed PNG, because the stored lengths are followed as they stand. The walk starts
// after the 8-byte signature.
std::vector<PngChunk> png_chunks(const Bytes& png) {
    std::vector<PngChunk> chunks;
    for (size_t at = 8; at + 12 <= png.size();) {
        const uint32_t length = be32(png, at);
        chunks.push_back({std::string(png.begin() + at + 4, png.begin() + at + 8),
                          Bytes(png.begin() + at + 8, png.begin() + at + 8 + length)});
        // Length, type and CRC take 4 bytes each around the data, so an empty IEND chunk advances
        // by exactly 12.
        at += 12 + length;
    }
    return chunks;
}

// The filter type byte that starts each decompressed row.
std::vector<uint8_t> png_row_filters(const Bytes& png, uint32_t width, uint32_t height,
                                     int channels) {
    // The IDAT chunks carry one zlib stream that may be split at any byte, so they must be joined
    // in file order before inflating.
    Bytes compressed;
    for (const auto& chunk : png_chunks(png)) {
        if (chunk.type == "IDAT")
            compressed.insert(compressed.end(), chunk.data.begin(), chunk.data.end());
    }
    // The extra byte is the row's filter type: 67 RGBA pixels take 67 * 4 + 1 = 269 bytes. This
    // holds for 8-bit pictures without interlacing.
    const size_t stride = size_t{width} * channels + 1;
    Bytes raw(stride * height);
    // Passes the capacity in and gets the inflated size back. A stream longer than the expected
    // rows does not fit and fails the Z_OK check.
    uLongf raw_size = raw.size();
    EXPECT_EQ(uncompress(raw.data(), &raw_size, compressed.data(), compressed.size()), Z_OK);
    std::vector<uint8_t> filters;
    for (uint32_t y = 0; y < height; ++y) filters.push_back(raw[y * stride]);
    return filters;
}

TEST(PngCodec, BothFilterPresetsRoundTripExactlyAsPlainRgbaPngs) {
    const RgbaImage picture = test_picture(67, 31);
    for (PngFilter filter : {PngFilter::none, PngFilter::adaptive}) {
        SCOPED_TRACE(filter == PngFilter::none ? "none" : "adaptive");
        auto png = encode_png(view_of(picture), {filter, PngColor::rgba});
        ASSERT_TRUE(png.ok()) << png.error();

        std::vector<std::string> types;
        for (const auto& chunk : png_chunks(*png)) types.push_back(chunk.type);
        // No colour profile, no metadata: only the picture itself.
        EXPECT_THAT(types, testing::Each(testing::AnyOf("IHDR", "IDAT", "IEND")));
        // IHDR data holds width and height in bytes 0 to 7, so bit depth is at 8, colour type at 9
        // and interlacing at 12.
        const Bytes ihdr = png_chunks(*png).front().data;
        EXPECT_EQ(ihdr[8], 8);   // bit depth
        EXPECT_EQ(ihdr[9], 6);   // RGBA
        EXPECT_EQ(ihdr[12], 0);  // not interlaced

        // Filter type 0 leaves a row unfiltered. The adaptive preset may still choose 0 for some
        // rows, so one other value is enough.
        const auto filters = png_row_filters(*png, 67, 31, 4);
        if (filter == PngFilter::none) {
            EXPECT_THAT(filters, testing::Each(0));
        } else {
            EXPECT_THAT(filters, testing::Contains(testing::Ne(0)));
        }

        auto decoded = decode_png(*png);
        ASSERT_TRUE(decoded.ok()) << decoded.error();
        EXPECT_EQ(decoded->image.width, 67u);
        EXPECT_EQ(decoded->image.height, 31u);
        EXPECT_TRUE(decoded->has_alpha);
        EXPECT_EQ(decoded->image.rgba, picture.rgba);
    }
}

TEST(PngCodec, RgbColourDropsAlphaAndKeepsColours) {
    const RgbaImage picture = test_picture(9, 5);
    auto png = encode_png(view_of(picture), {PngFilter::adaptive, PngColor::rgb});
    ASSERT_TRUE(png.ok()) << png.error();
    EXPECT_EQ(png_chunks(*png).front().data[9], 2);  // RGB
    auto decoded = decode_png(*png);
    ASSERT_TRUE(decoded.ok()) << decoded.error();
    EXPECT_FALSE(decoded->has_alpha);
    // Each fourth byte is alpha, which an RGB file cannot hold; the decoder has to fill it with
    // 255.
    for (size_t i = 0; i < picture.rgba.size(); ++i) {
        EXPECT_EQ(decoded->image.rgba[i], i % 4 == 3 ? 255 : picture.rgba[i]) << "byte " << i;
    }
}

// Large pictures are filtered and compressed in bands that must join into one valid stream:
// every seam, the combined checksum and the split into several IDAT chunks are read back here.
TEST(PngCodec, PicturesOfManyBandsDecodeExactly) {
    // Unfiltered RGBA comes to 800 rows of 6001 bytes, about 4.8 MB before compression.
    const RgbaImage picture = test_picture(1500, 800);
    struct Case {
        PngOptions options;
        const char* name;
    };
    for (const Case& c : {Case{{PngFilter::none, PngColor::rgba}, "none rgba"},
                          Case{{PngFilter::adaptive, PngColor::rgba}, "adaptive rgba"},
                          Case{{PngFilter::adaptive, PngColor::rgb}, "adaptive rgb"}}) {
        SCOPED_TRACE(c.name);
        auto png = encode_png(view_of(picture), c.options);
        ASSERT_TRUE(png.ok()) << png.error();
        size_t idat_chunks = 0;
        for (const auto& chunk : png_chunks(*png)) idat_chunks += chunk.type == "IDAT";
        if (c.options.filter == PngFilter::none) {
            EXPECT_GT(idat_chunks, 1u);
        }

        const bool rgb = c.options.color == PngColor::rgb;
        // Inflating the joined stream checks its adler32.
        const auto filters = png_row_filters(*png, 1500, 800, rgb ? 3 : 4);
        ASSERT_EQ(filters.size(), 800u);
        if (c.options.filter == PngFilter::adaptive) {
            EXPECT_THAT(filters, testing::Contains(testing::Ne(0)));
        }

        auto decoded = decode_png(*png);
        ASSERT_TRUE(decoded.ok()) << decoded.error();
        if (!rgb) {
            EXPECT_EQ(decoded->image.rgba, picture.rgba);
            continue;
        }
        // Counting the differences gives one failure for a broken band instead of one for each of
        // up to 4.8 million bytes.
        size_t differing = 0;
        for (size_t i = 0; i < picture.rgba.size(); ++i) {
            differing += decoded->image.rgba[i] != (i % 4 == 3 ? 255 : picture.rgba[i]);
        }
        EXPECT_EQ(differing, 0u);
    }
}

// Every path through the encoder (both filters, both colour types, one band and many, one IDAT
// and several) gives a file a strict reader accepts chunk by chunk, with the exact pixels.
TEST(PngCodec, EveryOptionPathPassesAStrictReaderWithExactPixels) {
    struct Size {
        uint32_t width, height;
    };
    // 1x1 is the smallest picture an encoder can get, and 1500x800 is the size the many-band test
    // uses.
    for (const Size size : {Size{1, 1}, Size{67, 31}, Size{1500, 800}}) {
        const RgbaImage picture = test_picture(size.width, size.height);
        for (const PngFilter filter : {PngFilter::none, PngFilter::adaptive}) {
            for (const PngColor color : {PngColor::rgba, PngColor::rgb}) {
                const bool rgb = color == PngColor::rgb;
                SCOPED_TRACE(std::to_string(size.width) + "x" + std::to_string(size.height) +
                             (filter == PngFilter::none ? " none " : " adaptive ") +
                             (rgb ? "rgb" : "rgba"));
                auto png = encode_png(view_of(picture), {filter, color});
                ASSERT_TRUE(png.ok()) << png.error();
                auto read = test::read_png_strictly(*png);
                ASSERT_TRUE(read.ok()) << read.error();
                EXPECT_EQ(read->color_type, rgb ? 2 : 6);  // RGB or RGBA
                EXPECT_EQ(read->image.width, size.width);
                EXPECT_EQ(read->image.height, size.height);
                // The expected pixels are the source itself, except that RGB output loses alpha
                // and reads back as opaque.
                Bytes expected = picture.rgba;
                if (rgb) {
                    for (size_t i = 3; i < expected.size(); i += 4) expected[i] = 255;
                }
                EXPECT_TRUE(read->image.rgba == expected);
            }
        }
    }
}

// The strict reader itself must refuse the damage it is there to catch.
TEST(StrictPngReader, RefusesBadChecksumsAndMisplacedEnds) {
    const RgbaImage picture = test_picture(5, 4);
    const Bytes good = *encode_png(view_of(picture));
    // The untouched file must pass first; otherwise the refusals below would prove nothing about
    // the damage.
    ASSERT_TRUE(test::read_png_strictly(good).ok());
    struct Case {
        const char* name;
        Bytes bytes;
    };
    Bytes iend_crc = good;
    iend_crc.back() ^= 1;
    Bytes idat_crc = good;
    // The file ends with the 12 bytes of IEND, so size - 12 is where IEND starts and size - 13 is
    // the byte just before it.
    idat_crc[good.size() - 13] ^= 1;  // last byte of the IDAT chunk's CRC
    Bytes trailing = good;
    trailing.push_back(0);
    const Bytes no_iend(good.begin(), good.end() - 12);
    for (const Case& c : {Case{"IEND CRC", iend_crc}, Case{"IDAT CRC", idat_crc},
                          Case{"byte after IEND", trailing}, Case{"no IEND", no_iend}}) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(test::read_png_strictly(c.bytes).ok());
    }
}

TEST(WebpCodec, LosslessRoundTripIsExactIncludingTransparentPixels) {
    RgbaImage picture = test_picture(45, 23);
    // Fully transparent pixels with colour: an encoder free to clean them would change these.
    for (size_t i = 3; i < 40 * 4; i += 4) picture.rgba[i] = 0;
    auto webp = encode_webp_lossless(view_of(picture));
    ASSERT_TRUE(webp.ok()) << webp.error();
    // A WebP file starts with "RIFF", a 4-byte size and "WEBP", so the first chunk's name is at
    // bytes 12 to 15.
    EXPECT_EQ(std::string(webp->begin() + 12, webp->begin() + 16), "VP8L");  // lossless bitstream
    auto decoded = decode_webp(*webp);
    ASSERT_TRUE(decoded.ok()) << decoded.error();
    EXPECT_TRUE(decoded->has_alpha);
    EXPECT_EQ(decoded->image.rgba, picture.rgba);
}

TEST(WebpCodec, RefusesPicturesBeyondTheFormatsSideLimit) {
    // The longest side WebP encoding takes is 16383. A width of 1 keeps the buffer for this test
    // at 64 KiB.
    const RgbaImage tall{1, 16384, std::vector<uint8_t>(16384 * 4, 255)};
    auto webp = encode_webp_lossless(view_of(tall));
    ASSERT_FALSE(webp.ok());
    EXPECT_THAT(webp.error(), HasSubstr("too large for WebP"));
}

TEST(JpegCodec, RoundTripStaysCloseAndDropsAlphaWithoutCompositing) {
    RgbaImage picture = smooth_picture(64, 48);
    // Transparent pixels keep their colour: compositing over white would lighten these.
    for (size_t i = 3; i < picture.rgba.size(); i += 4) picture.rgba[i] = 0;
    auto jpeg = encode_jpeg(view_of(picture), 90);
    ASSERT_TRUE(jpeg.ok()) << jpeg.error();
    auto decoded = decode_jpeg(*jpeg);
    ASSERT_TRUE(decoded.ok()) << decoded.error();
    EXPECT_FALSE(decoded->has_alpha);
    ASSERT_EQ(decoded->image.rgba.size(), picture.rgba.size());
    double total_error = 0;
    int worst = 0;
    for (size_t i = 0; i < picture.rgba.size(); ++i) {
        if (i % 4 == 3) {
            EXPECT_EQ(decoded->image.rgba[i], 255);
            continue;
        }
        const int diff = std::abs(int{decoded->image.rgba[i]} - int{picture.rgba[i]});
        total_error += diff;
        worst = std::max(worst, diff);
    }
    // The mean covers colour bytes only: 64 * 48 * 4 = 12288 bytes, of which three quarters, 9216,
    // are not alpha. The separate bound on the worst byte catches a local error that the mean
    // would hide.
    EXPECT_LT(total_error / (picture.rgba.size() * 3 / 4), 2.0);
    EXPECT_LE(worst, 12);
}

TEST(JpegCodec, QualityOutsideOneToHundredIsRefusedAndEndsAreAccepted) {
    const RgbaImage picture = smooth_picture(8, 8);
    for (int quality : {0, -1, 101}) {
        auto jpeg = encode_jpeg(view_of(picture), quality);
        ASSERT_FALSE(jpeg.ok()) << quality;
        EXPECT_THAT(jpeg.error(), HasSubstr("outside 1..100"));
    }
    auto low = encode_jpeg(view_of(picture), 1);
    auto high = encode_jpeg(view_of(picture), 100);
    ASSERT_TRUE(low.ok() && high.ok());
    // Different sizes show that the quality value really reaches the compressor.
    EXPECT_LT(low->size(), high->size());
}

TEST(BmpCodec, WritesBottomUp24BitRowsPaddedToFourBytes) {
    // Width 3: 9 bytes of pixels, 3 of padding per row.
    RgbaImage picture{3, 2, {}};
    // Every channel value is distinct within a pixel's colours, so swapped channels or rows cannot
    // go unnoticed. Pixel 3, for example, is 13, 23, 33 with alpha 120.
    for (uint8_t i = 0; i < 6; ++i) {
        picture.rgba.insert(picture.rgba.end(),
                            {uint8_t(10 + i), uint8_t(20 + i), uint8_t(30 + i), uint8_t(i * 40)});
    }
    auto bmp = encode_bmp(view_of(picture));
    ASSERT_TRUE(bmp.ok()) << bmp.error();
    const Bytes& b = *bmp;
    // The headers take 14 + 40 = 54 bytes and each row is rounded up from 9 to 12, so the file has
    // 78 bytes.
    ASSERT_EQ(b.size(), 54u + 12 * 2);
    EXPECT_EQ(b[0], 'B');
    EXPECT_EQ(b[1], 'M');
    EXPECT_EQ(le32(b, 2), b.size());    // file size
    EXPECT_EQ(le32(b, 10), 54u);        // pixel offset
    EXPECT_EQ(le32(b, 14), 40u);        // BITMAPINFOHEADER
    EXPECT_EQ(le32(b, 18), 3u);         // width
    EXPECT_EQ(le32(b, 22), 2u);         // height, positive: bottom-up
    EXPECT_EQ(b[26] | b[27] << 8, 1);   // planes
    EXPECT_EQ(b[28] | b[29] << 8, 24);  // bits per pixel
    EXPECT_EQ(le32(b, 30), 0u);         // uncompressed
    EXPECT_EQ(le32(b, 34), 24u);        // pixel bytes

    // First stored row is the picture's bottom row (pixels 3..5), in BGR order, then padding.
    const Bytes bottom_row(b.begin() + 54, b.begin() + 66);
    // Pixel 3 is red 13, green 23, blue 33 and is stored as 33, 23, 13.
    EXPECT_EQ(bottom_row, (Bytes{33, 23, 13, 34, 24, 14, 35, 25, 15, 0, 0, 0}));
    const Bytes top_row(b.begin() + 66, b.end());
    EXPECT_EQ(top_row, (Bytes{30, 20, 10, 31, 21, 11, 32, 22, 12, 0, 0, 0}));

    auto decoded = decode_bmp(b);
    ASSERT_TRUE(decoded.ok()) << decoded.error();
    for (size_t i = 0; i < picture.rgba.size(); ++i) {
        EXPECT_EQ(decoded->image.rgba[i], i % 4 == 3 ? 255 : picture.rgba[i]) << "byte " << i;
    }
}

TEST(BmpCodec, ReadsTopDown32BitPictures) {
    // Two rows of two 4-byte pixels need no padding, so the file has 54 + 16 = 70 bytes. Fields
    // not set below stay zero, including the compression field, which then means uncompressed.
    Bytes b(54 + 2 * 4 * 2, 0);
    b[0] = 'B';
    b[1] = 'M';
    put_le32(b, 2, static_cast<uint32_t>(b.size()));
    put_le32(b, 10, 54);
    put_le32(b, 14, 40);
    put_le32(b, 18, 2);
    // A negative height marks the first stored row as the top one; -2 is stored as 0xFFFFFFFE.
    put_le32(b, 22, static_cast<uint32_t>(-2));  // top-down
    b[26] = 1;
    b[28] = 32;
    const Bytes pixels = {1, 2, 3, 0, 4, 5, 6, 0, 7, 8, 9, 0, 10, 11, 12, 0};  // BGRX
    std::copy(pixels.begin(), pixels.end(), b.begin() + 54);
    auto decoded = decode_bmp(b);
    ASSERT_TRUE(decoded.ok()) << decoded.error();
    // The stored bytes 1, 2, 3, 0 become 3, 2, 1, 255: the fourth byte is not taken as alpha, and
    // the rows keep their stored order.
    EXPECT_EQ(decoded->image.rgba,
              (Bytes{3, 2, 1, 255, 6, 5, 4, 255, 9, 8, 7, 255, 12, 11, 10, 255}));
}

TEST(Encoders, RefuseABufferThatDoesNotMatchItsSize) {
    // 399 bytes, one fewer than a 10x10 RGBA picture needs.
    const Bytes short_buffer(10 * 10 * 4 - 1);
    const RgbaView bad{short_buffer, 10, 10};
    // Zero sides agree with an empty buffer, yet a picture without pixels is refused as well.
    const RgbaView empty{{}, 0, 0};
    for (const RgbaView& view : {bad, empty}) {
        EXPECT_FALSE(encode_png(view).ok());
        EXPECT_FALSE(encode_jpeg(view, 90).ok());
        EXPECT_FALSE(encode_webp_lossless(view).ok());
        EXPECT_FALSE(encode_bmp(view).ok());
    }
    EXPECT_THAT(encode_png(bad).error(), HasSubstr("does not match 10x10"));
}

struct Encoded {
    const char* name;
    Bytes bytes;
};

// The order matters: RecognisesEachFormatByContent pairs these samples with its formats by index.
// Encoding has to succeed here, as the results are dereferenced directly.
std::vector<Encoded> encoded_samples() {
    const RgbaImage picture = test_picture(64, 64);
    return {{"png", *encode_png(view_of(picture))},
            {"jpeg", *encode_jpeg(view_of(picture), 80)},
            {"webp", *encode_webp_lossless(view_of(picture))},
            {"bmp", *encode_bmp(view_of(picture))}};
}

TEST(DecodeImage, RecognisesEachFormatByContent) {
    const std::vector<ImageFormat> expected = {ImageFormat::png, ImageFormat::jpeg,
                                               ImageFormat::webp, ImageFormat::bmp};
    const auto samples = encoded_samples();
    for (size_t i = 0; i < samples.size(); ++i) {
        SCOPED_TRACE(samples[i].name);
        EXPECT_EQ(sniff_image_format(samples[i].bytes), expected[i]);
        auto decoded = decode_image(samples[i].bytes);
        ASSERT_TRUE(decoded.ok()) << decoded.error();
        EXPECT_EQ(decoded->image.width, 64u);
        EXPECT_EQ(decoded->image.height, 64u);
        EXPECT_EQ(decoded->image.rgba.size(), 64u * 64 * 4);
    }
}

TEST(DecodeImage, UnknownAndEmptyInputIsAnErrorText) {
    const std::string text = "hello, not a picture";
    auto unknown = decode_image(Bytes(text.begin(), text.end()));
    ASSERT_FALSE(unknown.ok());
    EXPECT_THAT(unknown.error(), HasSubstr("unrecognised image format"));
    // Empty input has its own message, separate from that for unknown content.
    auto empty = decode_image(Bytes{});
    ASSERT_FALSE(empty.ok());
    EXPECT_EQ(empty.error(), "no image data");
}

TEST(DecodeImage, TruncatedFilesAreErrorsNotPartialPictures) {
    // For the 64x64 BMP, 54 + 64 * 192 = 12342 bytes, the first two cuts keep 6171 and 11107: the
    // header is whole and only rows are missing. Keeping 4 bytes leaves less than a full PNG
    // signature.
    for (const auto& sample : encoded_samples()) {
        // Cuts inside the picture data and inside the header.
        for (size_t keep :
             {sample.bytes.size() / 2, sample.bytes.size() * 9 / 10, size_t{20}, size_t{4}}) {
            SCOPED_TRACE(std::string(sample.name) + " cut to " + std::to_string(keep));
            const Bytes cut(sample.bytes.begin(), sample.bytes.begin() + keep);
            auto decoded = decode_image(cut);
            ASSERT_FALSE(decoded.ok());
            EXPECT_FALSE(decoded.error().empty());
        }
    }
}

// Headers that promise 40000 x 40000 pixels (6.4 GB of RGBA) in a file of a few hundred bytes.
std::vector<Encoded> forged_huge_headers() {
    const RgbaImage small = test_picture(8, 8);
    std::vector<Encoded> forged;

    Bytes png = *encode_png(view_of(small));
    // IHDR data starts at 16, after the 8-byte signature and the chunk's length and type.
    put_be32(png, 16, 40000);  // IHDR width
    put_be32(png, 20, 40000);  // IHDR height
    // The CRC covers the type and 13 data bytes, 17 in all from offset 12, and is stored right
    // after them at 29. It must be computed after both sides are changed, or the file could be
    // refused for its checksum instead of its size.
    put_be32(png, 29, static_cast<uint32_t>(crc32(0, png.data() + 12, 17)));
    forged.push_back({"png", png});

    Bytes jpeg = *encode_jpeg(view_of(small), 80);
    // The search starts after the two-byte start marker. Behind FF C0 come two length bytes and
    // one precision byte, so height is at + 5 and width at + 7, high byte first: 156 * 256 + 64 =
    // 40000. The loop bound keeps these writes inside the file.
    for (size_t at = 2; at + 9 < jpeg.size(); ++at) {
        if (jpeg[at] == 0xFF && jpeg[at + 1] == 0xC0) {  // baseline frame header
            jpeg[at + 5] = 40000 >> 8;
            jpeg[at + 6] = 40000 & 0xFF;
            jpeg[at + 7] = 40000 >> 8;
            jpeg[at + 8] = 40000 & 0xFF;
            break;
        }
    }
    forged.push_back({"jpeg", jpeg});

    // VP8L packs width-1 and height-1 in 14 bits each; 16384 x 16384 is 1 GiB of RGBA.
    Bytes webp = *encode_webp_lossless(view_of(small));
    // The 12-byte RIFF header, 8-byte chunk header and one signature byte put the packed sides at
    // offset 21. The mask clears the 28 size bits and keeps the top four as they were.
    const uint32_t bits = le32(webp, 21);
    put_le32(webp, 21, (bits & ~0x0FFFFFFFu) | 16383u | (16383u << 14));
    forged.push_back({"webp", webp});

    Bytes bmp = *encode_bmp(view_of(small));
    // Width and height sit at 18 and 22, the offsets the BMP writer test reads them from.
    put_le32(bmp, 18, 40000);
    put_le32(bmp, 22, 40000);
    forged.push_back({"bmp", bmp});
    return forged;
}

TEST(DecodeImage, ForgedHugeHeaderIsRefusedBeforeThePixelsAreAllocated) {
    for (const auto& sample : forged_huge_headers()) {
        SCOPED_TRACE(sample.name);
        // Created after the samples are built, just before decoding. A largest allocation under 1
        // MiB shows that the size was rejected from the header alone.
        AllocationProbe probe;
        auto decoded = decode_image(sample.bytes);
        ASSERT_FALSE(decoded.ok());
        EXPECT_THAT(decoded.error(), HasSubstr("exceeds the limit"));
        EXPECT_LT(probe.largest(), size_t{1} << 20);
    }
}

TEST(DecodeImage, LimitsApplyToSidesAndToTotalPixels) {
    const RgbaImage picture = test_picture(300, 20);
    auto png = encode_png(view_of(picture));
    ASSERT_TRUE(png.ok());
    // One less than the picture's width, so the side limit alone refuses it.
    auto wide = decode_image(*png, DecodeLimits{.max_side = 299});
    ASSERT_FALSE(wide.ok());
    EXPECT_EQ(wide.error(), "image of 300x20 pixels exceeds the limit of 299 pixels per side");
    // 23996 bytes, one pixel short of the 24000 that 300 x 20 RGBA needs.
    auto many = decode_image(*png, DecodeLimits{.max_rgba_bytes = 300 * 20 * 4 - 4});
    ASSERT_FALSE(many.ok());
    EXPECT_THAT(many.error(), HasSubstr("MiB of pixels"));
    // Both limits are inclusive: a picture that meets them exactly is decoded.
    EXPECT_TRUE(
        decode_image(*png, DecodeLimits{.max_side = 300, .max_rgba_bytes = 300 * 20 * 4}).ok());
}

}  // namespace
}  // namespace tarn::base

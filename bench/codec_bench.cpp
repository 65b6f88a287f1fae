/*
 * Compares PNG, WebP and JPEG encoders on one synthetic screenshot at two sizes, for speed and for
 * output size. Each benchmark passes its encoder as a lambda to run, which fetches the shared
 * picture before timing starts and sets the same counters for all of them. The picture comes from
 * integer arithmetic and a fixed seed, so the encoders get identical pixels in each run.
 */
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "base/jpeg_codec.h"
#include "base/png_codec.h"
#include "base/rgba_image.h"
#include "base/webp_codec.h"

namespace {

using tarn::base::RgbaImage;

// A deterministic stand-in for a desktop: a gradient wallpaper, flat window panels with title
// bars, and rows of "text" (short dark runs on light lines), which is what screenshots are mostly
// made of.
RgbaImage screenshot_like(uint32_t width, uint32_t height) {
    RgbaImage image{width, height, std::vector<uint8_t>(size_t{width} * height * 4)};
    uint32_t seed = 2024;
    for (uint32_t y = 0; y < height; ++y) {
        for (uint32_t x = 0; x < width; ++x) {
            uint8_t* p = &image.rgba[(size_t{y} * width + x) * 4];
            // Integer division keeps each gradient just below its upper end: at width 1920 red
            // goes from 40 to 119, green from 60 to 159 and blue from 140 to 199.
            p[0] = static_cast<uint8_t>(40 + x * 80 / width);
            p[1] = static_cast<uint8_t>(60 + y * 100 / height);
            p[2] = static_cast<uint8_t>(140 + (x + y) * 60 / (width + height));
            p[3] = 255;
        }
    }
    const uint32_t panels = 6;
    for (uint32_t i = 0; i < panels; ++i) {
        // Panels step right and down, later ones painting over earlier ones. At 1920x1080 the last
        // starts at x 1186 and would end at 2146, so it is cut at 1920.
        const uint32_t left = width / 16 + i * width / 9;
        const uint32_t top = height / 12 + i * height / 14;
        const uint32_t right = std::min(width, left + width / 2);
        const uint32_t bottom = std::min(height, top + height / 2);
        for (uint32_t y = top; y < bottom; ++y) {
            const bool title_bar = y < top + 32;
            // Text lines repeat after 22 rows: 14 that may hold ink, then 8 blank.
            const bool text_line = !title_bar && (y - top) % 22 < 14;
            for (uint32_t x = left; x < right; ++x) {
                uint8_t* p = &image.rgba[(size_t{y} * width + x) * 4];
                uint8_t shade = title_bar ? 220 : 250;
                // Keeps 16 pixels free at both sides. Adding to x avoids an unsigned subtraction
                // that could wrap.
                if (text_line && x > left + 16 && x + 16 < right) {
                    // Glyph-like runs: 1-3 pixel strokes in words with gaps.
                    seed = seed * 1664525 + 1013904223;
                    // Cells are 7 pixels wide and one in nine stays blank, giving words of 56
                    // pixels. The line and panel numbers shift the gaps so that they don't line
                    // up.
                    const bool in_word = ((x - left) / 7 + (y - top) / 22 + i) % 9 != 0;
                    // The top three bits are below 3 in three of eight cases, so about that share
                    // of a word's pixels is dark. Such a seed leaves 0 to 23 after the shift by
                    // 26, hence greys from 30 to 53.
                    if (in_word && (seed >> 29) < 3)
                        shade = static_cast<uint8_t>(30 + (seed >> 26) % 40);
                }
                p[0] = p[1] = p[2] = shade;
                if (title_bar) p[2] = 255;
            }
        }
    }
    return image;
}

const RgbaImage& picture(int64_t which) {
    // Both pictures are built on the first call, whichever is asked for, and then shared. run
    // makes that call before its loop, so drawing them is not timed.
    static const RgbaImage full_hd = screenshot_like(1920, 1080);
    static const RgbaImage uhd = screenshot_like(3840, 2160);
    return which == 0 ? full_hd : uhd;
}

template <class Encode>
void run(benchmark::State& state, Encode encode) {
    const RgbaImage& image = picture(state.range(0));
    size_t size = 0;
    for (auto _ : state) {
        auto bytes = encode(tarn::base::view_of(image));
        if (!bytes.ok()) {
            state.SkipWithError(bytes.error().c_str());
            // Leaves before the counters are set, so a failed encoder shows its error and no
            // figures.
            return;
        }
        size = bytes->size();
        benchmark::DoNotOptimize(bytes->data());
    }
    // Throughput counts raw RGBA input, 8294400 bytes at 1920x1080, so encoders compare whatever
    // their output size.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * image.rgba.size()));
    state.counters["out_KiB"] = static_cast<double>(size) / 1024;
    // Output as a percentage of the raw pixels: 829440 bytes at 1920x1080 would show as 10.
    state.counters["ratio_%"] = 100.0 * static_cast<double>(size) / image.rgba.size();
    state.SetLabel(std::to_string(image.width) + "x" + std::to_string(image.height));
}

void bm_png_no_filter(benchmark::State& state) {
    run(state, [](const auto& view) {
        return tarn::base::encode_png(view, {tarn::base::PngFilter::none});
    });
}
void bm_png_adaptive(benchmark::State& state) {
    run(state, [](const auto& view) {
        return tarn::base::encode_png(view, {tarn::base::PngFilter::adaptive});
    });
}
void bm_webp_lossless_fast(benchmark::State& state) {
    run(state, [](const auto& view) { return tarn::base::encode_webp_lossless(view); });
}
void bm_jpeg_q90(benchmark::State& state) {
    // Quality 90 is lossy, so its ratio is bought with changed pixels, unlike the PNG and lossless
    // WebP figures.
    run(state, [](const auto& view) { return tarn::base::encode_jpeg(view, 90); });
}

}  // namespace

// Argument 0: 1920x1080, 1: 3840x2160.
BENCHMARK(bm_png_no_filter)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(bm_png_adaptive)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(bm_webp_lossless_fast)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(bm_jpeg_q90)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

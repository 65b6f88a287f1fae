#include "app/tray_icon.h"

#include <array>
#include <cmath>

#include "base/png_codec.h"

namespace tarn::app {
namespace {

struct Color {
    float r, g, b;
};

constexpr Color kNavy{0x1b, 0x22, 0x32};
constexpr Color kRed{0xbc, 0x20, 0x26};
constexpr Color kGrey{0xc9, 0xce, 0xd6};
constexpr Color kWhite{0xff, 0xff, 0xff};

// An axis-aligned box in pixel units; x0 <= x < x1.
struct Box {
    float x0, y0, x1, y1;
    Color color;
};

constexpr float kSide = static_cast<float>(kTrayIconSize);
constexpr float kCornerRadius = 7.0f;

// Brackets: arms 7 long and 2 thick, 3 in from the square's edges.
constexpr float kInset = 3.0f;
constexpr float kArm = 7.0f;
constexpr float kStroke = 2.0f;
constexpr float kFar = kSide - kInset;

// The initials fill x 7..25, y 10..22 with strokes 2 wide, leaving clear space to the brackets.
constexpr std::array kShapes = {
    // Top-left bracket.
    Box{kInset, kInset, kInset + kArm, kInset + kStroke, kGrey},
    Box{kInset, kInset, kInset + kStroke, kInset + kArm, kGrey},
    // Top-right bracket, the accent.
    Box{kFar - kArm, kInset, kFar, kInset + kStroke, kRed},
    Box{kFar - kStroke, kInset, kFar, kInset + kArm, kRed},
    // Bottom-left bracket.
    Box{kInset, kFar - kStroke, kInset + kArm, kFar, kGrey},
    Box{kInset, kFar - kArm, kInset + kStroke, kFar, kGrey},
    // Bottom-right bracket.
    Box{kFar - kArm, kFar - kStroke, kFar, kFar, kGrey},
    Box{kFar - kStroke, kFar - kArm, kFar, kFar, kGrey},
    // T.
    Box{7, 10, 15, 12, kRed},
    Box{10, 10, 12, 22, kRed},
    // S, as five strokes.
    Box{18, 10, 25, 12, kWhite},
    Box{17, 11, 19, 16, kWhite},
    Box{18, 15, 24, 17, kWhite},
    Box{23, 16, 25, 21, kWhite},
    Box{17, 20, 24, 22, kWhite},
};

bool inside_rounded_square(float x, float y) {
    // Distance from the square shrunk by the radius, so the corners come out round.
    const float cx = std::fmax(std::fabs(x - kSide / 2) - (kSide / 2 - kCornerRadius), 0.0f);
    const float cy = std::fmax(std::fabs(y - kSide / 2) - (kSide / 2 - kCornerRadius), 0.0f);
    return cx * cx + cy * cy <= kCornerRadius * kCornerRadius;
}

// Opacity and colour at one sample point.
bool sample(float x, float y, Color& out) {
    if (!inside_rounded_square(x, y)) return false;
    out = kNavy;
    for (const Box& box : kShapes) {
        if (x >= box.x0 && x < box.x1 && y >= box.y0 && y < box.y1) out = box.color;
    }
    return true;
}

uint8_t to_byte(float value) {
    return static_cast<uint8_t>(std::lround(std::fmin(std::fmax(value, 0.0f), 255.0f)));
}

}  // namespace

base::RgbaImage tray_icon_pixels() {
    // 4 x 4 samples per pixel smooth the rounded corners; the boxes sit on whole pixels.
    constexpr int kSamples = 4;
    base::RgbaImage image{kTrayIconSize, kTrayIconSize, {}};
    image.rgba.reserve(size_t{kTrayIconSize} * kTrayIconSize * 4);
    for (uint32_t py = 0; py < kTrayIconSize; ++py) {
        for (uint32_t px = 0; px < kTrayIconSize; ++px) {
            float r = 0, g = 0, b = 0;
            int covered = 0;
            for (int sy = 0; sy < kSamples; ++sy) {
                for (int sx = 0; sx < kSamples; ++sx) {
                    Color c{};
                    if (!sample(px + (sx + 0.5f) / kSamples, py + (sy + 0.5f) / kSamples, c)) {
                        continue;
                    }
                    r += c.r;
                    g += c.g;
                    b += c.b;
                    ++covered;
                }
            }
            // Colour is averaged over the covered samples only: straight, not premultiplied, alpha.
            const float n = covered ? static_cast<float>(covered) : 1.0f;
            image.rgba.push_back(to_byte(r / n));
            image.rgba.push_back(to_byte(g / n));
            image.rgba.push_back(to_byte(b / n));
            image.rgba.push_back(to_byte(255.0f * covered / (kSamples * kSamples)));
        }
    }
    return image;
}

Result<std::vector<uint8_t>> tray_icon_png() {
    const base::RgbaImage image = tray_icon_pixels();
    return base::encode_png(base::view_of(image), {base::PngFilter::adaptive});
}

}  // namespace tarn::app

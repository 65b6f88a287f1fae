/*
 * Provides an in-memory screen and window system for capture tests, joined by one fake clock.
 * Tests set public fields to choose the lists, pictures, errors and time costs, run the code under
 * test with the context, then read what the fakes recorded. Copies and captures are recorded and
 * paid for on the clock before an error is returned, so failed attempts count as well. Colours can
 * be computed from a screen point or a monitor's name, which lets a test work out the expected
 * pixels by itself.
 */
#pragma once

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "capture/capture_context.h"
#include "capture/raw_capture.h"
#include "fakes/fake_clock.h"
#include "platform/screen.h"
#include "platform/screen_windows.h"

namespace tarn::capture::testing {

using Pixel = std::array<uint8_t, 4>;

// Calls paint once for each pixel, row by row from the top left, with coordinates relative to the
// picture.
inline platform::RgbaImage picture(uint32_t width, uint32_t height,
                                   const std::function<Pixel(uint32_t x, uint32_t y)>& paint) {
    platform::RgbaImage image{std::vector<uint8_t>(size_t{width} * height * 4), width, height};
    for (uint32_t y = 0; y < height; ++y) {
        for (uint32_t x = 0; x < width; ++x) {
            const Pixel p = paint(x, y);
            std::copy(p.begin(), p.end(), image.rgba.begin() + (size_t{y} * width + x) * 4);
        }
    }
    return image;
}

inline platform::RgbaImage solid(uint32_t width, uint32_t height, Pixel colour) {
    return picture(width, height, [&](uint32_t, uint32_t) { return colour; });
}

// Does not check bounds; x must be below width. With width 10, the point (2, 1) starts at byte (1
// * 10 + 2) * 4 = 48.
inline Pixel pixel_at(const std::vector<uint8_t>& rgba, uint32_t width, uint32_t x, uint32_t y) {
    const size_t at = (size_t{y} * width + x) * 4;
    return {rgba[at], rgba[at + 1], rgba[at + 2], rgba[at + 3]};
}

inline Pixel pixel_at(const RawCapture& capture, uint32_t x, uint32_t y) {
    return pixel_at(capture.rgba, capture.width, x, y);
}

// The desktop's colour at a screen point, distinct for nearby points and negative coordinates.
inline Pixel desktop_colour(int64_t x, int64_t y) {
    // The casts keep the low 8 bits, so the point (-1, 0) gives 255, 0, 255. Colours repeat every
    // 256 pixels along either axis.
    return {static_cast<uint8_t>(x), static_cast<uint8_t>(y), static_cast<uint8_t>(x + 2 * y), 255};
}

// Copies paint desktop_colour; each copy and list call costs `cost` on the clock.
class FakeScreen final : public platform::Screen {
  public:
    explicit FakeScreen(base::FakeClock& clock) : clock_(clock) {}

    Result<platform::RgbaImage> copy_rect(const platform::ScreenRect& rect) override {
        copied.push_back(rect);
        clock_.advance(copy_cost);
        if (copy_error) return fail(*copy_error);
        // The sums are made in 64 bits because adding an unsigned x to a negative 32-bit rect.x
        // would wrap to a large positive number.
        return picture(rect.width, rect.height, [&](uint32_t x, uint32_t y) {
            return desktop_colour(int64_t{rect.x} + x, int64_t{rect.y} + y);
        });
    }

    Result<std::vector<platform::Monitor>> monitors() override {
        // Counting comes first, so the hook sees 1 on the first call and can answer later calls
        // differently.
        ++monitor_calls;
        if (list_monitors) return list_monitors(monitor_calls);
        return monitor_list;
    }

    Result<platform::ScreenPoint> cursor_position() override {
        // An unset cursor stands for a failed query, not for the point (0, 0).
        if (!cursor) return fail("no pointer");
        return *cursor;
    }

    std::optional<std::string> copy_error;
    std::chrono::milliseconds copy_cost{0};
    std::vector<platform::Monitor> monitor_list;
    // Replaces monitor_list when set; gets the number of the call, from 1.
    std::function<Result<std::vector<platform::Monitor>>(int call)> list_monitors;
    std::optional<platform::ScreenPoint> cursor;
    std::vector<platform::ScreenRect> copied;
    int monitor_calls = 0;

  private:
    base::FakeClock& clock_;
};

// Monitor pictures come from `monitor_pictures` by name, else solid `monitor_colour` at the
// listed size. Each capture costs `capture_cost` on the clock.
class FakeWindowSystem final : public platform::WindowSystem {
  public:
    explicit FakeWindowSystem(base::FakeClock& clock) : clock_(clock) {}

    // An error wins over the list, whatever the list holds.
    Result<std::vector<platform::TopLevelWindow>> windows() override {
        if (windows_error) return fail(*windows_error);
        return window_list;
    }

    Result<platform::RgbaImage> capture_window(uint32_t id) override {
        clock_.advance(capture_cost);
        captured_windows.push_back(id);
        if (capture_error) return fail(*capture_error);
        // The picture is 80 by 60 for any id, and the id is not looked up in window_list.
        return solid(80, 60, {1, 2, 3, 255});
    }

    Result<platform::RgbaImage> capture_monitor(const platform::Monitor& monitor) override {
        clock_.advance(capture_cost);
        captured_monitors.push_back(monitor.name);
        if (capture_error) return fail(*capture_error);
        // A picture set by name is returned at its own size, which need not match the monitor's,
        // so a test can pose a scaled capture.
        if (auto found = monitor_pictures.find(monitor.name); found != monitor_pictures.end()) {
            return found->second;
        }
        return solid(monitor.width, monitor.height, monitor_colour(monitor.name));
    }

    // The value rests on std::hash, which differs between standard libraries, so tests should call
    // this rather than write the colour out. Only the low 8 bits are used, so two names can share
    // a colour.
    static Pixel monitor_colour(const std::string& name) {
        const auto h = static_cast<uint8_t>(std::hash<std::string>{}(name));
        return {h, static_cast<uint8_t>(h ^ 0x5A), static_cast<uint8_t>(h + 77), 255};
    }

    std::vector<platform::TopLevelWindow> window_list;
    std::optional<std::string> windows_error;
    std::optional<std::string> capture_error;
    std::map<std::string, platform::RgbaImage> monitor_pictures;
    std::chrono::milliseconds capture_cost{0};
    std::vector<std::string> captured_monitors;
    std::vector<uint32_t> captured_windows;

  private:
    base::FakeClock& clock_;
};

// A context over the fakes whose diagnostic lines are kept for inspection.
struct FakeCapturePlatform {
    // Members are built in the order they are declared, and the clock has to exist before the two
    // fakes that are given a reference to it.
    base::FakeClock clock;
    FakeScreen screen{clock};
    FakeWindowSystem windows{clock};
    std::vector<std::string> lines;
    // The callback captures this, so a copy of the struct would still log into the lines of the
    // object it was copied from. Keep one instance in place for the whole test.
    CaptureContext context{screen, windows, clock,
                           [this](const std::string& line) { lines.push_back(line); }};
};

}  // namespace tarn::capture::testing

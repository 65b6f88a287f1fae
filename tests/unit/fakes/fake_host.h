/*
 * In-memory fakes of the host's event, window and overlay interfaces, so that a unit test can
 * drive host code and then look at what it did. A test sets public fields beforehand to make calls
 * fail, runs the code under test, and afterwards reads the recorded events, window calls, places,
 * pictures and counters. The window fake keeps flags by label beside a log in call order. The
 * overlay fake keeps maps by label, and its set, freeze and read methods share one map of
 * backdrops. Nothing is locked, so an object must not be used from two threads at once.
 */
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "host/events.h"
#include "host/overlay_surfaces.h"
#include "host/windows.h"

namespace tarn::fakes {

// Records emitted events.
class FakeEvents final : public host::Events {
  public:
    Status emit_json(const std::string& event, std::string payload_json) override {
        // Recorded before the outcome is chosen, so an event whose delivery is made to fail still
        // appears in `emitted`.
        emitted.emplace_back(event, base::Json::parse(payload_json));
        return fail_with.empty() ? Status{} : Status(fail(fail_with));
    }
    Status emit_json_to(const std::string& label, const std::string& event,
                        std::string payload_json) override {
        // Both kinds of delivery share one list and so keep their relative order; an event "saved"
        // sent to "main" is recorded as "main:saved".
        emitted.emplace_back(label + ":" + event, base::Json::parse(payload_json));
        return fail_to_with.empty() ? Status{} : Status(fail(fail_to_with));
    }
    std::vector<std::pair<std::string, base::Json>> emitted;
    // Empty means success; any other text becomes the error of emit_json and leaves emit_json_to
    // alone.
    std::string fail_with;
    // The failure of deliveries to one window.
    std::string fail_to_with;
};

// Windows as flags, with a log of every call.
class FakeWindows final : public host::Windows {
  public:
    struct State {
        bool visible = true;
        bool minimized = false;
        bool focused = false;
        bool maximized = false;
        bool ignore_cursor_events = false;
    };

    Status create(const host::WindowSpec& spec) override {
        // Creating a label again replaces its state: visibility comes from the spec and every
        // other flag goes back to its default.
        windows[spec.label] = State{spec.visible};
        return log("create", spec.label);
    }
    bool exists(const std::string& label) override { return windows.count(label) > 0; }
    std::vector<std::string> labels() override {
        std::vector<std::string> out;
        // The map is sorted, so labels come out in alphabetical order and not in order of
        // creation.
        for (const auto& [label, state] : windows) out.push_back(label);
        return out;
    }
    Status show(const std::string& l) override { return set(l, "show", &State::visible, true); }
    Status hide(const std::string& l) override { return set(l, "hide", &State::visible, false); }
    Status unminimize(const std::string& l) override {
        return set(l, "unminimize", &State::minimized, false);
    }
    Status minimize(const std::string& l) override {
        return set(l, "minimize", &State::minimized, true);
    }
    Status set_focus(const std::string& l) override {
        return set(l, "set_focus", &State::focused, true);
    }
    Status toggle_maximize(const std::string& l) override {
        // Checked first because the lookups below would otherwise add a window under an unknown
        // label.
        if (!exists(l)) return fail("window not found: " + l);
        windows[l].maximized = !windows[l].maximized;
        return log("toggle_maximize", l);
    }
    Status start_dragging(const std::string& l) override { return log("start_dragging", l); }
    // Only logs the request: the window stays in `windows` until destroy() is called, and an
    // unknown label succeeds too.
    Status close(const std::string& l) override { return log("close", l); }
    Status destroy(const std::string& l) override {
        windows.erase(l);
        return log("destroy", l);
    }
    // The exists() check keeps operator[] from adding a default window, which would be visible,
    // just because a test asked about it. The three queries below rely on the same guard.
    bool is_visible(const std::string& l) override { return exists(l) && windows[l].visible; }
    bool is_minimized(const std::string& l) override { return exists(l) && windows[l].minimized; }
    bool is_focused(const std::string& l) override { return exists(l) && windows[l].focused; }
    bool is_maximized(const std::string& l) override { return exists(l) && windows[l].maximized; }
    Status set_ignore_cursor_events(const std::string& l, bool ignore) override {
        // Returns before set(), so a refused call changes no flag and leaves no entry in the log.
        if (refuse_ignore_cursor_events.count(l)) return fail("refused for " + l);
        return set(l, ignore ? "ignore_cursor_events" : "take_cursor_events",
                   &State::ignore_cursor_events, ignore);
    }
    std::set<std::string> refuse_ignore_cursor_events;

    std::map<std::string, State> windows;
    // One entry for each logged call, as name, space and label, such as "show main". Calls that
    // fail are not entered.
    std::vector<std::string> calls;

  private:
    Status log(const char* what, const std::string& label) {
        calls.push_back(std::string(what) + " " + label);
        return {};
    }
    // Shared body of the flag setters: `field` picks the member of State to write, and the call is
    // logged only once the window is known to exist.
    Status set(const std::string& label, const char* what, bool State::*field, bool value) {
        if (!exists(label)) return fail("window not found: " + label);
        windows[label].*field = value;
        return log(what, label);
    }
};

// Overlay places and pictures by label; a label in `refuse` fails every call.
class FakeOverlaySurfaces final : public host::OverlaySurfaces {
  public:
    struct Place {
        int32_t x = 0;
        int32_t y = 0;
        uint32_t width = 0;
        uint32_t height = 0;
        friend bool operator==(const Place&, const Place&) = default;
    };
    Status place(const std::string& label, int32_t x, int32_t y, uint32_t width,
                 uint32_t height) override {
        if (refuse.count(label)) return fail("refused for " + label);
        places[label] = {x, y, width, height};
        return {};
    }
    Status set_backdrop(const std::string& label,
                        std::shared_ptr<const base::RgbaImage> picture) override {
        if (refuse.count(label)) return fail("refused for " + label);
        backdrops[label] = std::move(picture);
        return {};
    }
    Status freeze_backdrop(const std::string& label, int32_t x, int32_t y, uint32_t width,
                           uint32_t height) override {
        if (refuse.count(label)) return fail("refused for " + label);
        // Noted before the screen is consulted, so a test can see which area was asked for even
        // when the copy fails. On such a failure the earlier backdrop stays.
        frozen[label] = {x, y, width, height};
        auto picture = screen ? screen(frozen[label]) : Result<base::RgbaImage>(fail("no screen"));
        if (!picture) return std::move(picture).take_error();
        backdrops[label] = std::make_shared<base::RgbaImage>(std::move(*picture));
        return {};
    }
    Result<base::RgbaImage> read_backdrop(const std::string& label) override {
        // Runs ahead of the checks below, so the hook may replace the picture or refuse the label
        // and this same read already sees the change.
        if (before_read) before_read(label);
        if (refuse_read.count(label)) return fail("unreadable " + label);
        if (!backdrops[label]) return fail("no picture for " + label);
        return *backdrops[label];
    }
    Result<base::RgbaImage> read_backdrop_part(const std::string& label, uint32_t x, uint32_t y,
                                               uint32_t width, uint32_t height) override {
        // Going through read_backdrop applies its hook and refusals to partial reads as well.
        auto whole = read_backdrop(label);
        if (!whole) return whole;
        // The sums are taken in 64 bits because 32 would wrap: x = 4294967295 with width 2 would
        // give 1 and pass. A part that ends exactly at the picture's edge is allowed.
        if (width == 0 || height == 0 || uint64_t{x} + width > whole->width ||
            uint64_t{y} + height > whole->height) {
            return fail("outside the picture of " + label);
        }
        base::RgbaImage part{width, height, {}};
        for (uint32_t row = y; row < y + height; ++row) {
            // Rows lie one after another at four bytes a pixel; in a picture 10 wide, x = 2 in row
            // 3 starts at byte (3 * 10 + 2) * 4 = 128.
            const auto from = whole->rgba.begin() + (size_t{row} * whole->width + x) * 4;
            part.rgba.insert(part.rgba.end(), from, from + size_t{width} * 4);
        }
        return part;
    }
    Status renew_page(const std::string& label) override {
        if (refuse.count(label)) return fail("refused for " + label);
        ++renewed[label];
        return {};
    }
    Status release_held_input(const std::string& label) override {
        if (refuse.count(label)) return fail("refused for " + label);
        // Counted before the hook runs, so the hook already finds the new count.
        ++released[label];
        if (on_release) on_release(label);
        return {};
    }
    Status page_covers_window(const std::string& label) override {
        if (refuse.count(label)) return fail("refused for " + label);
        ++covered[label];
        return {};
    }
    std::map<std::string, Place> places;
    std::map<std::string, int> released;
    std::map<std::string, int> covered;
    std::map<std::string, std::shared_ptr<const base::RgbaImage>> backdrops;
    std::map<std::string, int> renewed;
    std::map<std::string, Place> frozen;
    // What freeze_backdrop copies from.
    std::function<Result<base::RgbaImage>(const Place&)> screen;
    // Runs as a picture is about to be read back, as the main loop would meanwhile.
    std::function<void(const std::string&)> before_read;
    // Runs as a window's held input goes to its page.
    std::function<void(const std::string&)> on_release;
    std::set<std::string> refuse;
    // Consulted by the read methods, which do not look at `refuse`; a surface can thus accept a
    // picture and still fail to give it back.
    std::set<std::string> refuse_read;
};

}  // namespace tarn::fakes

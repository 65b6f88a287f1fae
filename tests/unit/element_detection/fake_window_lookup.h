/*
 * Answers window queries from a map of facts and a stacking list, both filled by add. The hit test
 * is independent of them: it returns whatever hit holds, so a test can name an overlay, or no
 * window, as the direct answer and leave the stack to say what lies below.
 */
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/window_lookup.h"

namespace tarn::element_detection::testing {

// Windows as facts, stacked topmost first; the hit test answers a chosen window.
class FakeWindowLookup final : public platform::WindowLookup {
  public:
    // Adds a visible window with a process above the ones added before.
    platform::WindowFacts& add(uint32_t id, std::string title, platform::ScreenRect rect,
                               std::string class_name = "app") {
        platform::WindowFacts facts;
        facts.id = id;
        facts.title = std::move(title);
        facts.class_name = std::move(class_name);
        facts.rect = rect;
        facts.process_id = 1000 + id;
        facts.visible = true;
        stacking.insert(stacking.begin(), id);
        // A reference into the map, which stays valid as further windows are added, so tests can
        // adjust a field on it. An id added twice keeps one set of facts but stands twice in the
        // stacking.
        return windows[id] = facts;
    }

    Result<std::optional<uint32_t>> window_at(int32_t, int32_t) override {
        ++hit_tests;
        return hit;
    }
    std::optional<uint32_t> root_of(uint32_t window) override {
        auto found = roots.find(window);
        // Windows have no root unless a test enters one, not even themselves.
        return found == roots.end() ? std::nullopt : std::optional<uint32_t>(found->second);
    }
    std::optional<platform::WindowFacts> facts(uint32_t window) override {
        auto found = windows.find(window);
        if (found == windows.end()) return std::nullopt;
        return found->second;
    }
    Result<std::vector<uint32_t>> stacking_top_down() override { return stacking; }
    std::optional<platform::ScreenRect> client_rect(uint32_t window) override {
        auto found = windows.find(window);
        if (found == windows.end()) return std::nullopt;
        // No frame is modelled: the client area equals the whole window.
        return found->second.rect;
    }
    Result<std::optional<uint32_t>> focused_window() override { return std::optional<uint32_t>{}; }

    std::optional<uint32_t> hit;
    std::map<uint32_t, uint32_t> roots;
    std::map<uint32_t, platform::WindowFacts> windows;
    std::vector<uint32_t> stacking;
    int hit_tests = 0;
};

}  // namespace tarn::element_detection::testing

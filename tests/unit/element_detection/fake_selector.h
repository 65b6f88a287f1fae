/*
 * Fakes for the two things a region selector talks to: the lookup of candidates under a point and
 * the window that delivers input and draws. FakeCandidates answers from what the test fills in and
 * notes the points asked for. FakeSelectorWindow plays a queue of inputs to its end and leaves its
 * drawings in a Record shared with the test. The free functions build candidates and inputs in one
 * line.
 */
#pragma once

#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "element_detection/selector_candidates.h"
#include "platform/selector_window.h"

namespace tarn::element_detection::testing {

// Candidates as rectangles: the first window listed that holds the point, and an element
// lookup that answers what `element` says; every call is counted.
class FakeCandidates final : public SelectorCandidates {
  public:
    std::optional<SelectorCandidate> window_at(int32_t x, int32_t y) override {
        window_points.emplace_back(x, y);
        for (const auto& window : windows) {
            // The sums are made in 64 bits because int32_t plus uint32_t would be unsigned: x =
            // -400 with w = 100 must end at -300, not at 4294966996.
            if (x >= window.x && x < int64_t{window.x} + window.w && y >= window.y &&
                y < int64_t{window.y} + window.h) {
                return window;
            }
        }
        return std::nullopt;
    }
    // The last two arguments are ignored, and so is the point except for the note of it.
    std::optional<SelectorCandidate> best_element_at(int32_t x, int32_t y, int64_t,
                                                     int64_t) override {
        element_points.emplace_back(x, y);
        return element;
    }

    std::vector<SelectorCandidate> windows;
    std::optional<SelectorCandidate> element;
    std::vector<std::pair<int32_t, int32_t>> window_points;
    std::vector<std::pair<int32_t, int32_t>> element_points;
};

inline SelectorCandidate window_candidate(std::string label, int32_t x, int32_t y, uint32_t w,
                                          uint32_t h, uint32_t id = 7) {
    return {"Window", std::move(label), id, x, y, w, h, CandidateSource::Window};
}

inline SelectorCandidate element_candidate(std::string label, int32_t x, int32_t y, uint32_t w,
                                           uint32_t h) {
    return {"Button", std::move(label), std::nullopt, x, y, w, h, CandidateSource::Element};
}

// A window that plays back scripted inputs and then reports that it was closed.
class FakeSelectorWindow final : public platform::SelectorWindow {
  public:
    // Shared because the code under test owns the window and may destroy it before the test looks
    // at the drawings.
    struct Record {
        std::vector<platform::SelectorDrawing> drawings;
        bool dropped = false;
    };
    FakeSelectorWindow(std::deque<platform::SelectorInput> inputs, std::shared_ptr<Record> record)
        : inputs_(std::move(inputs)), record_(std::move(record)) {}
    ~FakeSelectorWindow() override { record_->dropped = true; }

    platform::SelectorInput next_input() override {
        // An empty queue answers closed on each further call, so a loop waiting for input ends
        // even when a test scripts no ending.
        if (inputs_.empty()) return {platform::SelectorInput::Kind::closed, 0, 0};
        auto input = inputs_.front();
        inputs_.pop_front();
        return input;
    }
    void draw(const platform::SelectorDrawing& drawing) override {
        record_->drawings.push_back(drawing);
    }
    std::optional<platform::SelectorInput> pointer() override { return std::nullopt; }

  private:
    std::deque<platform::SelectorInput> inputs_;
    std::shared_ptr<Record> record_;
};

inline platform::SelectorInput moved(int64_t x, int64_t y) {
    return {platform::SelectorInput::Kind::pointer_moved, x, y};
}
inline platform::SelectorInput pressed(int64_t x, int64_t y) {
    return {platform::SelectorInput::Kind::left_pressed, x, y};
}
inline platform::SelectorInput released(int64_t x, int64_t y) {
    return {platform::SelectorInput::Kind::left_released, x, y};
}
inline platform::SelectorInput escape() {
    return {platform::SelectorInput::Kind::escape, 0, 0};
}
inline platform::SelectorInput closed() {
    return {platform::SelectorInput::Kind::closed, 0, 0};
}

}  // namespace tarn::element_detection::testing

/*
 * Stands in for the scroll log in tests by storing what it is given in public members that a test
 * can read afterwards. Plain lines are kept whatever the switch says; debug lines, records and
 * images are dropped unless it was on at construction.
 */
#pragma once

#include <map>
#include <string>
#include <vector>

#include "scrolling/scroll_log.h"

namespace tarn::scrolling::testing {

// Keeps everything the capture says; the debug switch is a plain flag.
class FakeScrollLog final : public ScrollLog {
  public:
    explicit FakeScrollLog(bool debug = false) : debug_(debug) {}

    void line(const std::string& text) override { lines.push_back(text); }
    bool debug_enabled() const override { return debug_; }
    void debug_line(const std::string& text) override {
        if (debug_) debug_lines.push_back(text);
    }
    void debug_record(const std::string& text) override {
        if (debug_) records.push_back(text);
    }
    void debug_image(const std::string& name, const Frame& image) override {
        // A second image of the same name replaces the first, so the map holds the latest one.
        if (debug_) images[name] = image;
    }

    std::vector<std::string> lines;
    std::vector<std::string> debug_lines;
    std::vector<std::string> records;
    std::map<std::string, Frame> images;

  private:
    bool debug_;
};

}  // namespace tarn::scrolling::testing

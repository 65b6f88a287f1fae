#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "base/poisonable_lock.h"

namespace tarn::overlay {

// One monitor's place, and so its overlay window's, in screen pixels.
struct OverlayMetadata {
    uint32_t width = 0;
    uint32_t height = 0;
    int32_t x = 0;
    int32_t y = 0;

    friend bool operator==(const OverlayMetadata&, const OverlayMetadata&) = default;
};

// One frozen picture file of a region session's overlay.
struct OverlayBmpEntry {
    std::filesystem::path path;
    uint32_t width = 0;
    uint32_t height = 0;
    int32_t x = 0;
    int32_t y = 0;
};

// The capture of all monitors that a scrolling session keeps in memory.
struct SessionScreenshot {
    std::vector<uint8_t> pixels;  // RGBA rows from the top
    uint32_t captured_width = 0;
    uint32_t captured_height = 0;
    int32_t left = 0;
    int32_t top = 0;
    uint32_t requested_width = 0;
    uint32_t requested_height = 0;
};

struct SelectorSession {
    std::string mode;
    std::string phase;
    std::set<std::string> expected_labels;
    std::set<std::string> ready_labels;
    uint64_t session_number = 0;
    bool hover_started = false;
    bool published = false;
    // The quick editor's Copy is handing the session's picture over.
    bool copy_handing_over = false;
};

// The process-wide state of selection sessions. Lock order, for whoever needs several at once:
// metadata, screenshot, bmp_cache, mode, session.
struct SelectionState {
    base::PoisonableMutex<std::map<std::string, OverlayMetadata>> metadata;
    base::PoisonableMutex<std::optional<SessionScreenshot>> screenshot;
    base::PoisonableMutex<std::map<std::string, OverlayBmpEntry>> bmp_cache;
    base::PoisonableMutex<std::optional<std::string>> mode;
    base::PoisonableMutex<std::optional<SelectorSession>> session;
    std::atomic<uint64_t> session_counter{0};
    std::atomic<bool> hover_detection_paused{false};
    // Set once an overlay page has asked for the elements where its pointer rests: from then on
    // the pages ask for themselves, and the hover loop stops searching beside them.
    std::atomic<bool> pages_ask_on_hover{false};
    // When a region start came while a session's Copy handed its picture over: taken by the end
    // of that session if it comes soon after.
    base::PoisonableMutex<std::optional<std::chrono::steady_clock::time_point>> waiting_start;
};

// "Lock error: poisoned lock: another task failed inside".
std::string lock_error_text();

// "overlay" for the first monitor, "overlay-{i}" for the others.
std::string overlay_label(size_t index);

// Exactly "overlay", or beginning with "overlay-".
bool is_overlay_window_label(const std::string& label);

// Empties the picture-file cache and deletes its files.
void clear_overlay_bmp_cache(SelectionState& state);

}  // namespace tarn::overlay

#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>

#include "base/clock.h"
#include "base/json.h"
#include "base/result.h"

namespace tarn::capture {

// The library's intake: each capture the back end takes is kept here, its picture and the record
// of its library entry, before the clipboard or any page sees it. The main page takes it into the
// library from the capture's payload, or from here after a start or a lost page, and removes it
// once the manifest on disk holds the entry. Readers of the manifest never look here.
inline constexpr std::string_view kIntakeFolderName = "intake";

// What the library entry of a capture holds when it is taken.
struct IntakeRecord {
    std::string id;
    int64_t timestamp_ms = 0;
    uint32_t width = 0;
    uint32_t height = 0;
    std::string capture_mode;
    // The window a scrolling capture scrolled, whose title names its entry; empty: none.
    std::string window_title;
    // The entry's annotations as the library keeps them, image-local: an array.
    base::OrderedJson annotations = base::OrderedJson::array();
};

// What a capture's entry holds beyond its picture, size and time.
struct IntakeDetails {
    std::string capture_mode;
    std::string window_title;
    base::OrderedJson annotations = base::OrderedJson::array();
};

// {"id","timestamp","width","height","captureMode","capturePlatform"[,"windowTitle"],
// "annotations"}: the manifest entry's own keys, in its order, so the page reads both alike. The
// name is the page's, made from the time (and a scrolled window's title) as at every capture.
base::OrderedJson intake_record_json(const IntakeRecord& record);

// "{id}.png" and "{id}.json" in the intake folder.
std::string intake_picture_name(std::string_view id);
std::string intake_record_name(std::string_view id);

class CaptureIntake {
  public:
    // `folder` is the library's "intake" folder, made with its parents when missing.
    CaptureIntake(std::filesystem::path folder, base::Clock& clock)
        : folder_(std::move(folder)), clock_(clock) {}

    // Writes the picture, then its record, each by atomic replace and synced, so a record only
    // ever stands beside its whole picture; answers the record. Nothing is left on failure.
    Result<IntakeRecord> keep(std::span<const uint8_t> png, uint32_t width, uint32_t height,
                              IntakeDetails details);
    Result<IntakeRecord> keep(std::span<const uint8_t> png, uint32_t width, uint32_t height,
                              std::string_view capture_mode) {
        IntakeDetails details;
        details.capture_mode = std::string(capture_mode);
        return keep(png, width, height, std::move(details));
    }

    const std::filesystem::path& folder() const { return folder_; }

  private:
    std::filesystem::path folder_;
    base::Clock& clock_;
};

}  // namespace tarn::capture

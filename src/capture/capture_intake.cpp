/*
 * Stores a capture as two files in the intake folder, a PNG and a JSON record, that share a fresh
 * UUID as their stem. The record goes last and so marks the pair as complete. The same record is
 * returned to the caller, so its id and timestamp match what is on disk.
 */
#include "capture/capture_intake.h"

#include <chrono>
#include <system_error>

#include "base/atomic_file.h"
#include "base/format.h"
#include "base/uuid.h"

namespace tarn::capture {

namespace fs = std::filesystem;

base::OrderedJson intake_record_json(const IntakeRecord& record) {
    base::OrderedJson json = base::OrderedJson::object();
    json["id"] = record.id;
    json["timestamp"] = record.timestamp_ms;
    json["width"] = record.width;
    json["height"] = record.height;
    json["captureMode"] = record.capture_mode;
    // As the main page marks its captures.
    json["capturePlatform"] = "windows";
    if (!record.window_title.empty()) json["windowTitle"] = record.window_title;
    // Readers find an array under this key even when the record holds some other JSON value.
    json["annotations"] =
        record.annotations.is_array() ? record.annotations : base::OrderedJson::array();
    return json;
}

std::string intake_picture_name(std::string_view id) {
    return fmt::format("{}.png", id);
}

std::string intake_record_name(std::string_view id) {
    return fmt::format("{}.json", id);
}

Result<IntakeRecord> CaptureIntake::keep(std::span<const uint8_t> png, uint32_t width,
                                         uint32_t height, IntakeDetails details) {
    std::error_code error;
    fs::create_directories(folder_, error);
    if (error) {
        return fail(fmt::format("Failed to create the library intake {}: {}", folder_.string(),
                                error.message()));
    }
    IntakeRecord record;
    record.id = base::uuid_v4();
    record.timestamp_ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(clock_.wall_now().time_since_epoch())
            .count();
    record.width = width;
    record.height = height;
    record.capture_mode = std::move(details.capture_mode);
    record.window_title = std::move(details.window_title);
    // Anything but an array leaves the record's own default, the empty array, in place.
    if (details.annotations.is_array()) record.annotations = std::move(details.annotations);

    const fs::path picture = folder_ / intake_picture_name(record.id);
    auto written = base::create_file_atomically(
        picture, {reinterpret_cast<const char*>(png.data()), png.size()}, 0600);
    // An error and a taken name are separate outcomes: the first has no value, the second holds
    // false.
    if (!written) return std::move(written).take_error();
    if (!*written)
        return fail(fmt::format("Failed to write {}: the name is taken", picture.string()));
    // The replacing handler keeps dump from throwing when the window title is not valid UTF-8.
    const std::string text = intake_record_json(record).dump(
        -1, ' ', false, base::OrderedJson::error_handler_t::replace);
    auto recorded =
        base::create_file_atomically(folder_ / intake_record_name(record.id), text, 0600);
    if (!recorded || !*recorded) {
        // Without its record the picture would stay behind as an orphan. The result of the removal
        // is not looked at, so the caller learns why the record failed.
        fs::remove(picture, error);
        if (!recorded) return std::move(recorded).take_error();
        return fail(fmt::format("Failed to write the record of {}: the name is taken", record.id));
    }
    return record;
}

}  // namespace tarn::capture

#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "base/json.h"
#include "capture/capture_intake.h"
#include "capture/raw_capture.h"

namespace tarn::capture {

// A capture as it leaves the back end with its picture as PNG bytes: the reply of the capture
// commands and the usual payload of "native-screenshot-captured".
struct CaptureDataPayload {
    std::vector<uint8_t> png;
    uint32_t width = 0;
    uint32_t height = 0;
    std::optional<std::vector<CapturePage>> pages;
    // Where the capture was kept in the library's intake, when it was.
    std::optional<IntakeRecord> intake;
    // The back end has offered these very bytes on the clipboard: the page copies nothing.
    bool on_clipboard = false;
};

// A capture named by a PNG file in the temporary captures folder.
struct CapturePathPayload {
    std::string path;
    uint32_t width = 0;
    uint32_t height = 0;
    std::optional<IntakeRecord> intake;
};

using CapturePayload = std::variant<CaptureDataPayload, CapturePathPayload>;

// {"x","y","width","height"}
base::OrderedJson capture_page_json(const CapturePage& page);

// {"data","width","height"[,"pages"][,"intake"][,"skipInitialClipboardCopy"]}. Inside our host
// bytes never cross as a JSON array of numbers (seconds per MiB in the web view): "data" is
// {"$tarnBytes": "<base64 of the PNG>"}, which the pages' bridge hands to the page as a
// Uint8Array, the form the pages read.
// "pages" is left out when the capture has none; "intake", the intake record, when there is none;
// "skipInitialClipboardCopy" (true) is there only when the picture is on the clipboard already.
base::OrderedJson capture_payload_json(const CaptureDataPayload& payload);

// {"path","width","height"[,"intake"]}
base::OrderedJson capture_payload_json(const CapturePathPayload& payload);

base::OrderedJson capture_payload_json(const CapturePayload& payload);

// Compact JSON text (no spaces, keys in the order above). Cannot fail: text that is not valid
// UTF-8 is written with replacement characters.
std::string capture_payload_text(const CapturePayload& payload);

// The data form of a capture that the back end has saved automatically already, with the saved
// file's path as "autoSavedPath", so the page does not save it again.
std::string saved_capture_payload_text(const CaptureDataPayload& payload,
                                       const std::string& saved_path);

// A path as text for a page: its bytes when they are valid UTF-8, else with replacement
// characters.
std::string path_text(const std::filesystem::path& path);

}  // namespace tarn::capture

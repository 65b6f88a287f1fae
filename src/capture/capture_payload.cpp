#include "capture/capture_payload.h"

#include "base/base64.h"
#include "base/byte_envelope.h"
#include "base/utf8.h"

namespace tarn::capture {

base::OrderedJson capture_page_json(const CapturePage& page) {
    base::OrderedJson json = base::OrderedJson::object();
    json["x"] = page.x;
    json["y"] = page.y;
    json["width"] = page.width;
    json["height"] = page.height;
    return json;
}

base::OrderedJson capture_payload_json(const CaptureDataPayload& payload) {
    base::OrderedJson json = base::OrderedJson::object();
    json["data"] = base::OrderedJson{{base::kBytesEnvelopeKey, base::base64::encode(payload.png)}};
    json["width"] = payload.width;
    json["height"] = payload.height;
    // An empty list carries no page rectangle; readers treat a missing key as one page.
    if (payload.pages && !payload.pages->empty()) {
        base::OrderedJson pages = base::OrderedJson::array();
        for (const auto& page : *payload.pages) pages.push_back(capture_page_json(page));
        json["pages"] = std::move(pages);
    }
    if (payload.intake) json["intake"] = intake_record_json(*payload.intake);
    if (payload.on_clipboard) json["skipInitialClipboardCopy"] = true;
    return json;
}

base::OrderedJson capture_payload_json(const CapturePathPayload& payload) {
    base::OrderedJson json = base::OrderedJson::object();
    json["path"] = payload.path;
    json["width"] = payload.width;
    json["height"] = payload.height;
    if (payload.intake) json["intake"] = intake_record_json(*payload.intake);
    return json;
}

base::OrderedJson capture_payload_json(const CapturePayload& payload) {
    return std::visit([](const auto& form) { return capture_payload_json(form); }, payload);
}

std::string capture_payload_text(const CapturePayload& payload) {
    return capture_payload_json(payload).dump(-1, ' ', false,
                                              base::OrderedJson::error_handler_t::replace);
}

std::string saved_capture_payload_text(const CaptureDataPayload& payload,
                                       const std::string& saved_path) {
    base::OrderedJson json = capture_payload_json(payload);
    json["autoSavedPath"] = saved_path;
    return json.dump(-1, ' ', false, base::OrderedJson::error_handler_t::replace);
}

std::string path_text(const std::filesystem::path& path) {
    const std::string& bytes = path.native();
    if (base::is_valid_utf8(bytes)) return bytes;
    // The JSON writer's replacing mode is the one well-tested repair at hand.
    const std::string quoted =
        base::OrderedJson(bytes).dump(-1, ' ', false, base::OrderedJson::error_handler_t::replace);
    return base::OrderedJson::parse(quoted).get<std::string>();
}

}  // namespace tarn::capture

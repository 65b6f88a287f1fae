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

namespace {

// The data form's keys after "data", in their order.
base::OrderedJson fields_after_bytes(const CaptureDataPayload& payload) {
    base::OrderedJson json = base::OrderedJson::object();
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

std::string compact_text(const base::OrderedJson& json) {
    return json.dump(-1, ' ', false, base::OrderedJson::error_handler_t::replace);
}

// The text of "data" and then `rest`'s keys. Base64 needs no escaping, so it is written
// straight in: the JSON writer's pass over a picture's megabytes of it cost more than encoding
// them.
std::string text_with_bytes(const std::vector<uint8_t>& png, const base::OrderedJson& rest) {
    const std::string tail = compact_text(rest);
    const std::string encoded = base::base64::encode(png);
    std::string text;
    text.reserve(encoded.size() + tail.size() + base::kBytesEnvelopeKey.size() + 16);
    text += R"({"data":{")";
    text += base::kBytesEnvelopeKey;
    text += R"(":")";
    text += encoded;
    text += R"("})";
    // `tail` is "{}" or "{...}": its keys follow "data".
    if (tail.size() > 2) {
        text += ',';
        text.append(tail, 1);
    } else {
        text += '}';
    }
    return text;
}

}  // namespace

base::OrderedJson capture_payload_json(const CaptureDataPayload& payload) {
    base::OrderedJson json = base::OrderedJson::object();
    json["data"] = base::OrderedJson{{base::kBytesEnvelopeKey, base::base64::encode(payload.png)}};
    json.update(fields_after_bytes(payload));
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
    if (const auto* data = std::get_if<CaptureDataPayload>(&payload))
        return text_with_bytes(data->png, fields_after_bytes(*data));
    return compact_text(capture_payload_json(payload));
}

std::string saved_capture_payload_text(const CaptureDataPayload& payload,
                                       const std::string& saved_path) {
    base::OrderedJson rest = fields_after_bytes(payload);
    rest["autoSavedPath"] = saved_path;
    return text_with_bytes(payload.png, rest);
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

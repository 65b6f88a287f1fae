#include "base/json.h"

#include "base/format.h"

namespace tarn::base {

namespace {

struct TooDeep {};

// The parser itself keeps its own stack; the callback only stops it at the first level too many.
bool refuse_deep_nesting(int depth, Json::parse_event_t event, Json&) {
    const bool opens =
        event == Json::parse_event_t::object_start || event == Json::parse_event_t::array_start;
    if (opens && static_cast<size_t>(depth) >= kMaxJsonDepth) throw TooDeep{};
    return true;
}

}  // namespace

Result<Json> parse_json(std::string_view text) {
    // The parser takes a NUL byte for the end of the text and would accept what follows unread;
    // a JSON text holds none.
    if (text.find('\0') != std::string_view::npos) {
        return fail("Invalid JSON: the text holds a NUL byte");
    }
    try {
        return Json::parse(text.begin(), text.end(), refuse_deep_nesting);
    } catch (const Json::exception& e) {
        return fail(fmt::format("Invalid JSON: {}", e.what()));
    } catch (const TooDeep&) {
        return fail(fmt::format("Invalid JSON: nested deeper than {} levels", kMaxJsonDepth));
    }
}

std::string to_pretty_json(const Json& value) {
    return value.dump(2, ' ', false, Json::error_handler_t::replace);
}

std::string to_pretty_json(const OrderedJson& value) {
    return value.dump(2, ' ', false, OrderedJson::error_handler_t::replace);
}

}  // namespace tarn::base

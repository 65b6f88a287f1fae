/*
 * Translates requests and answers between structs and single lines of JSON, for both ends of the
 * helper's pipe. The client writes request lines and parses answer lines, and the helper does the
 * reverse, so a key must be changed in the writer and its parser together. Parsers read members
 * through field, and the first missing or mistyped one ends the parse with an error.
 */
#include "element_detection/accessibility_protocol.h"

#include "base/format.h"
#include "base/json.h"

namespace tarn::element_detection {
namespace {

// Looks the key up and converts its value. The JSON library reports a wrong type by throwing,
// which is turned into a failed Result here so that no exception leaves the parsers.
template <class T>
Result<T> field(const base::Json& object, const char* key) {
    auto found = object.find(key);
    if (found == object.end()) return fail(fmt::format("missing \"{}\"", key));
    try {
        return found->get<T>();
    } catch (const base::Json::exception&) {
        return fail(fmt::format("\"{}\" has the wrong type", key));
    }
}

// Unwraps a Result into a new variable or returns its error from the enclosing function. It
// expands to several statements, so it can't be the body of an if without braces, and a name can
// be taken only once per scope.
#define TARN_TAKE(var, expr)                                      \
    auto var##_taken = (expr);                                    \
    if (!var##_taken) return std::move(var##_taken).take_error(); \
    auto var = std::move(var##_taken).value()

// Without indentation the dump has no line breaks, and those inside strings are escaped, so one
// message is exactly one line. Invalid UTF-8, say in a label from another application, is replaced
// and doesn't throw.
std::string line_of(const base::Json& json) {
    return json.dump(-1, ' ', false, base::Json::error_handler_t::replace);
}

}  // namespace

std::string accessibility_request_line(const AccessibilityRequest& r) {
    const AccessibleTarget& t = r.target;
    return line_of(base::Json{{"id", r.id},
                              {"pid", t.process_id},
                              {"left", t.left},
                              {"top", t.top},
                              {"right", t.right},
                              {"bottom", t.bottom},
                              {"x", t.x},
                              {"y", t.y},
                              {"deadline", r.deadline_ns},
                              {"debug", r.debug}});
}

Result<AccessibilityRequest> parse_accessibility_request(const std::string& line) {
    auto json = base::parse_json(line);
    if (!json) return std::move(json).take_error();
    if (!json->is_object()) return fail("a request is an object");
    AccessibilityRequest r;
    TARN_TAKE(id, field<uint64_t>(*json, "id"));
    TARN_TAKE(pid, field<uint32_t>(*json, "pid"));
    TARN_TAKE(left, field<int32_t>(*json, "left"));
    TARN_TAKE(top, field<int32_t>(*json, "top"));
    TARN_TAKE(right, field<int32_t>(*json, "right"));
    TARN_TAKE(bottom, field<int32_t>(*json, "bottom"));
    TARN_TAKE(x, field<int32_t>(*json, "x"));
    TARN_TAKE(y, field<int32_t>(*json, "y"));
    TARN_TAKE(deadline, field<int64_t>(*json, "deadline"));
    TARN_TAKE(debug, field<bool>(*json, "debug"));
    r.id = id;
    // Filled by position, so this order must match the members of AccessibleTarget.
    r.target = {pid, left, top, right, bottom, x, y};
    r.deadline_ns = deadline;
    r.debug = debug;
    return r;
}

std::string accessibility_answer_line(const AccessibilityAnswer& answer) {
    base::Json json{{"id", answer.id}};
    // An answer carries either an error or elements. A search that found nothing is no error and
    // sends an empty array.
    if (!answer.elements) {
        json["error"] = answer.elements.error();
        return line_of(json);
    }
    base::Json elements = base::Json::array();
    for (const auto& e : *answer.elements) {
        // Each inner pair starts with a string, so the library makes one object of the six.
        elements.push_back(
            {{"label", e.label}, {"kind", e.kind}, {"x", e.x}, {"y", e.y}, {"w", e.w}, {"h", e.h}});
    }
    json["elements"] = std::move(elements);
    return line_of(json);
}

// Fails in two distinct ways. The outer Result fails when the line itself can't be understood, and
// the client then reads on; a failure inside elements is the helper's own error, which reaches the
// caller that asked.
Result<AccessibilityAnswer> parse_accessibility_answer(const std::string& line) {
    auto json = base::parse_json(line);
    if (!json) return std::move(json).take_error();
    if (!json->is_object()) return fail("an answer is an object");
    AccessibilityAnswer answer;
    TARN_TAKE(id, field<uint64_t>(*json, "id"));
    answer.id = id;
    // Looked at first, so an error wins even if elements are present as well.
    if (json->contains("error")) {
        TARN_TAKE(error, field<std::string>(*json, "error"));
        answer.elements = fail(std::move(error));
        return answer;
    }
    auto list = json->find("elements");
    if (list == json->end() || !list->is_array()) return fail("missing \"elements\"");
    std::vector<ElementCandidate> elements;
    for (const auto& item : *list) {
        // One malformed element rejects the whole answer, including the elements already read.
        if (!item.is_object()) return fail("an element is an object");
        TARN_TAKE(label, field<std::string>(item, "label"));
        TARN_TAKE(kind, field<std::string>(item, "kind"));
        TARN_TAKE(x, field<int32_t>(item, "x"));
        TARN_TAKE(y, field<int32_t>(item, "y"));
        TARN_TAKE(w, field<uint32_t>(item, "w"));
        TARN_TAKE(h, field<uint32_t>(item, "h"));
        elements.push_back({std::move(label), std::move(kind), x, y, w, h});
    }
    answer.elements = std::move(elements);
    return answer;
}

}  // namespace tarn::element_detection

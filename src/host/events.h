#pragma once

#include <string>

#include "base/json.h"
#include "base/result.h"

namespace tarn::host {

// Back-end events, delivered to every web view; pages filter what they need.
class Events {
public:
    virtual ~Events() = default;
    // `payload_json` is the payload's JSON text.
    virtual Status emit_json(const std::string& event, std::string payload_json) = 0;
    // Delivers to the web view of one window only.
    virtual Status emit_json_to(const std::string& label, const std::string& event,
                                std::string payload_json) = 0;

    Status emit(const std::string& event, const base::Json& payload) {
        return emit_json(event, dump(payload));
    }
    // Keeps a fixed record's field order.
    Status emit_record(const std::string& event, const base::OrderedJson& payload) {
        return emit_json(event, dump(payload));
    }
    Status emit_to(const std::string& label, const std::string& event,
                   const base::Json& payload) {
        return emit_json_to(label, event, dump(payload));
    }

private:
    template <class J>
    static std::string dump(const J& value) {
        return value.dump(-1, ' ', false, J::error_handler_t::replace);
    }
};

}  // namespace tarn::host

#pragma once

#include <string>

#include "base/json.h"
#include "base/result.h"

namespace tarn::base {

// A page command's answer: the JSON text of its result, or its error text for the page.
using Reply = Result<std::string>;

inline Reply reply_null() {
    return std::string("null");
}
inline Reply reply_json(const Json& value) {
    return value.dump();
}
inline Reply reply_json(const OrderedJson& value) {
    return value.dump();
}

}  // namespace tarn::base

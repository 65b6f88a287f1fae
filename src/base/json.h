#pragma once

#include <cstddef>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "base/result.h"

namespace tarn::base {

// Sorted keys: for objects assembled at run time, so output is stable whatever the insert order.
using Json = nlohmann::json;
// Declared order: for fixed records, whose field order matters to readers.
using OrderedJson = nlohmann::ordered_json;

// Deepest nesting of arrays and objects accepted from outside. Dumping, copying and comparing a
// document recurse once per level, so a deeper one could overflow the stack; none of ours comes
// near.
constexpr size_t kMaxJsonDepth = 512;

// Never throws; the error text carries the parser's message (position and cause). Documents
// nested deeper than kMaxJsonDepth are refused like any other invalid JSON.
Result<Json> parse_json(std::string_view text);

// Two-space indentation. Invalid UTF-8 inside strings is replaced rather than thrown on.
std::string to_pretty_json(const Json& value);
std::string to_pretty_json(const OrderedJson& value);

}  // namespace tarn::base

/*
 * Reads one command's arguments out of a JSON object as typed values, and words each refusal with
 * the key and the command. Required readers start from required, optional ones from lookup; both
 * then share the same integer and byte conversions. The optional readers treat a missing key and a
 * JSON null alike, while required lets null through to the reader's own type check. A call made
 * with a bytes payload has no keyed arguments, so the readers fail on it, the optional ones
 * included.
 */
#include "app/command_args.h"

#include <limits>

#include "base/byte_envelope.h"
#include "base/format.h"

namespace tarn::app {
// Gives the "invalid type" messages their wording. Scalars show their value, as in integer `5` or
// string "ab", while arrays and objects are named by kind alone, which keeps a large argument out
// of the message.
std::string describe_json_value(const base::Json& value) {
    switch (value.type()) {
        case base::Json::value_t::null:
            return "null";
        case base::Json::value_t::boolean:
            return fmt::format("boolean `{}`", value.get<bool>() ? "true" : "false");
        case base::Json::value_t::number_integer:
            return fmt::format("integer `{}`", value.get<int64_t>());
        // Kept apart from the signed case so that numbers above the int64_t maximum print
        // unchanged.
        case base::Json::value_t::number_unsigned:
            return fmt::format("integer `{}`", value.get<uint64_t>());
        case base::Json::value_t::number_float:
            return fmt::format("floating point `{}`", value.dump());
        case base::Json::value_t::string:
            return fmt::format("string {}", value.dump());
        case base::Json::value_t::array:
            return "sequence";
        case base::Json::value_t::object:
            return "map";
        default:
            return "value";
    }
}

ArgReader::ArgReader(std::string_view command, const base::Json& args, bool bytes_payload)
    : command_(command), args_(args), bytes_payload_(bytes_payload) {}

Error ArgReader::invalid(std::string_view key, std::string_view cause) const {
    return fail(fmt::format("invalid args `{}` for command `{}`: {}", key, command_, cause));
}

// Null stands for a missing key, for arguments that are no object, and for a bytes payload. A key
// holding JSON null is found and gives a real pointer, so callers test is_null() themselves. The
// pointer leads into args_ and is not a copy.
const base::Json* ArgReader::lookup(std::string_view key) const {
    if (bytes_payload_ || !args_.is_object()) return nullptr;
    auto it = args_.find(key);
    return it == args_.end() ? nullptr : &*it;
}

Result<const base::Json*> ArgReader::required(std::string_view key) const {
    // Tested before lookup, which also gives null for a bytes payload; otherwise the call would be
    // reported as a missing key.
    if (bytes_payload_) {
        return invalid(key,
                       fmt::format("command {} expected a value for key {} but the IPC call used a "
                                   "bytes payload",
                                   command_, key));
    }
    const base::Json* value = lookup(key);
    if (value == nullptr) {
        return invalid(key, fmt::format("command {} missing required key {}", command_, key));
    }
    return value;
}

// Checks the range in 64 bits before narrowing, so nothing is cut off: 300 read as u8 is refused
// as an invalid value, not turned into 44. A float such as 3.0 is refused as an invalid type, even
// though it is whole.
template <class T>
Result<T> ArgReader::integer(std::string_view key, std::string_view kind,
                             const base::Json& value) const {
    // Must come before the is_number_integer test, which is true for unsigned numbers too; a value
    // above the int64_t maximum would be misread there.
    if (value.is_number_unsigned()) {
        const uint64_t n = value.get<uint64_t>();
        if (n > static_cast<uint64_t>(std::numeric_limits<T>::max())) {
            return invalid(key, fmt::format("invalid value: integer `{}`, expected {}", n, kind));
        }
        return static_cast<T>(n);
    }
    if (value.is_number_integer()) {
        const int64_t n = value.get<int64_t>();
        if constexpr (std::is_unsigned_v<T>) {
            // Negatives go first because the cast below would wrap them: -1 would become
            // 18446744073709551615, which is within range for u64.
            if (n < 0) {
                return invalid(key,
                               fmt::format("invalid value: integer `{}`, expected {}", n, kind));
            }
            // Reached by a non-negative number that is stored as signed, which a value built in
            // code can be.
            if (static_cast<uint64_t>(n) > static_cast<uint64_t>(std::numeric_limits<T>::max())) {
                return invalid(key,
                               fmt::format("invalid value: integer `{}`, expected {}", n, kind));
            }
        } else {
            // For i32 this lets through -2147483648 to 2147483647 and refuses the next number on
            // either side.
            if (n < std::numeric_limits<T>::min() || n > std::numeric_limits<T>::max()) {
                return invalid(key,
                               fmt::format("invalid value: integer `{}`, expected {}", n, kind));
            }
        }
        return static_cast<T>(n);
    }
    return invalid(key,
                   fmt::format("invalid type: {}, expected {}", describe_json_value(value), kind));
}

Result<int32_t> ArgReader::i32(std::string_view key) const {
    auto value = required(key);
    if (!value) return std::move(value).take_error();
    // The first star opens the Result, the second the pointer inside, which is not null once
    // required has succeeded.
    return integer<int32_t>(key, "i32", **value);
}

Result<uint32_t> ArgReader::u32(std::string_view key) const {
    auto value = required(key);
    if (!value) return std::move(value).take_error();
    return integer<uint32_t>(key, "u32", **value);
}

Result<uint64_t> ArgReader::u64(std::string_view key) const {
    auto value = required(key);
    if (!value) return std::move(value).take_error();
    return integer<uint64_t>(key, "u64", **value);
}

Result<uint8_t> ArgReader::u8(std::string_view key) const {
    auto value = required(key);
    if (!value) return std::move(value).take_error();
    return integer<uint8_t>(key, "u8", **value);
}

// Strict: 0, 1 and "true" are refused, not converted.
Result<bool> ArgReader::boolean(std::string_view key) const {
    auto value = required(key);
    if (!value) return std::move(value).take_error();
    if (!(*value)->is_boolean()) {
        return invalid(
            key, fmt::format("invalid type: {}, expected a boolean", describe_json_value(**value)));
    }
    return (*value)->get<bool>();
}

Result<std::string> ArgReader::text(std::string_view key) const {
    auto value = required(key);
    if (!value) return std::move(value).take_error();
    if (!(*value)->is_string()) {
        return invalid(
            key, fmt::format("invalid type: {}, expected a string", describe_json_value(**value)));
    }
    return (*value)->get<std::string>();
}

// Accepts a byte envelope or a plain array of numbers, so [137, 80] gives two bytes. One bad
// element, such as the 256 in [1, 256], fails the whole argument. An empty array gives an empty
// vector.
Result<std::vector<uint8_t>> ArgReader::decode_bytes(std::string_view key,
                                                     const base::Json& value) const {
    if (base::is_bytes_envelope(value)) {
        auto decoded = base::open_bytes_envelope(value);
        if (!decoded) return invalid(key, decoded.error());
        return std::move(decoded).value();
    }
    if (!value.is_array()) {
        return invalid(
            key, fmt::format("invalid type: {}, expected a sequence", describe_json_value(value)));
    }
    std::vector<uint8_t> bytes;
    bytes.reserve(value.size());
    for (const auto& element : value) {
        auto byte = integer<uint8_t>(key, "u8", element);
        if (!byte) return std::move(byte).take_error();
        bytes.push_back(*byte);
    }
    return bytes;
}

Result<std::vector<uint8_t>> ArgReader::bytes(std::string_view key) const {
    auto value = required(key);
    if (!value) return std::move(value).take_error();
    return decode_bytes(key, **value);
}

// Checks only that the key is there: any JSON type passes, null too, and the caller gets its own
// copy.
Result<base::Json> ArgReader::any(std::string_view key) const {
    auto value = required(key);
    if (!value) return std::move(value).take_error();
    return **value;
}

// Matches the name against the known event kinds. An unknown one is answered with the full list of
// accepted names, each in backticks and joined by commas.
Result<diagnostics::EventKind> ArgReader::event_kind(std::string_view key) const {
    auto name = text(key);
    if (!name) return std::move(name).take_error();
    if (auto kind = diagnostics::event_kind_from_name(*name)) return *kind;
    std::string expected;
    for (size_t i = 0; i < diagnostics::kEventKindNames.size(); ++i) {
        if (i > 0) expected += ", ";
        expected += fmt::format("`{}`", diagnostics::kEventKindNames[i]);
    }
    return invalid(key, fmt::format("unknown variant `{}`, expected one of {}", *name, expected));
}

Result<std::optional<int32_t>> ArgReader::optional_i32(std::string_view key) const {
    const base::Json* value = lookup(key);
    if (value == nullptr || value->is_null()) {
        // lookup gives null for a bytes payload, which would pass for a missing key. required is
        // sure to fail in that case and is called just for its error, so this line holds only
        // under the bytes_payload_ test.
        if (bytes_payload_) return std::move(required(key)).take_error();
        return std::optional<int32_t>{};
    }
    auto n = integer<int32_t>(key, "i32", *value);
    if (!n) return std::move(n).take_error();
    return std::optional<int32_t>{*n};
}

Result<std::optional<uint32_t>> ArgReader::optional_u32(std::string_view key) const {
    const base::Json* value = lookup(key);
    if (value == nullptr || value->is_null()) {
        if (bytes_payload_) return std::move(required(key)).take_error();
        return std::optional<uint32_t>{};
    }
    auto n = integer<uint32_t>(key, "u32", *value);
    if (!n) return std::move(n).take_error();
    return std::optional<uint32_t>{*n};
}

// A 0 sent by the page comes back as a held 0, distinct from the empty optional of a missing key.
Result<std::optional<uint64_t>> ArgReader::optional_u64(std::string_view key) const {
    const base::Json* value = lookup(key);
    if (value == nullptr || value->is_null()) {
        if (bytes_payload_) return std::move(required(key)).take_error();
        return std::optional<uint64_t>{};
    }
    auto n = integer<uint64_t>(key, "u64", *value);
    if (!n) return std::move(n).take_error();
    return std::optional<uint64_t>{*n};
}

// An empty string is a held value, not an absent one.
Result<std::optional<std::string>> ArgReader::optional_text(std::string_view key) const {
    const base::Json* value = lookup(key);
    if (value == nullptr || value->is_null()) {
        if (bytes_payload_) return std::move(required(key)).take_error();
        return std::optional<std::string>{};
    }
    if (!value->is_string()) {
        return invalid(
            key, fmt::format("invalid type: {}, expected a string", describe_json_value(*value)));
    }
    return std::optional<std::string>{value->get<std::string>()};
}

// An empty array gives a held, empty vector, so a caller can tell it from an argument that was not
// sent.
Result<std::optional<std::vector<uint8_t>>> ArgReader::optional_bytes(std::string_view key) const {
    const base::Json* value = lookup(key);
    if (value == nullptr || value->is_null()) {
        if (bytes_payload_) return std::move(required(key)).take_error();
        return std::optional<std::vector<uint8_t>>{};
    }
    auto bytes = decode_bytes(key, *value);
    if (!bytes) return std::move(bytes).take_error();
    return std::optional<std::vector<uint8_t>>{std::move(bytes).value()};
}

// Returns a plain bool, so missing, null and false look the same to the caller. A value of another
// type is still an error.
Result<bool> ArgReader::optional_bool(std::string_view key) const {
    const base::Json* value = lookup(key);
    if (value == nullptr || value->is_null()) {
        if (bytes_payload_) return std::move(required(key)).take_error();
        return false;
    }
    if (!value->is_boolean()) {
        return invalid(
            key, fmt::format("invalid type: {}, expected a boolean", describe_json_value(*value)));
    }
    return value->get<bool>();
}

}  // namespace tarn::app

/*
 * Reads typed values out of a command's JSON arguments and words the error when one is missing or
 * of the wrong type. The typed readers find their value through lookup and report through invalid
 * or wrong_type. options() answers a second reader for the nested map, whose errors name the field
 * inside it. A reader only points at its JSON, so that JSON must outlive it.
 */
#include "host/services/service_args.h"

#include <span>

#include "base/byte_envelope.h"
#include "base/format.h"

namespace tarn::host::services {

base::Json bytes_json(std::string_view bytes) {
    const std::span<const uint8_t> raw(reinterpret_cast<const uint8_t*>(bytes.data()),
                                       bytes.size());
    return base::bytes_envelope(raw);
}

ServiceArgs::ServiceArgs(std::string_view command, const base::Json& args)
    : ServiceArgs(command, &args, {}) {}

// `frame_key` is empty for the arguments themselves and names the enclosing key for a nested map.
// `args` may be null, which reads as a map without keys.
ServiceArgs::ServiceArgs(std::string_view command, const base::Json* args, std::string frame_key)
    : command_(command), args_(args), frame_key_(std::move(frame_key)) {}

const base::Json* ServiceArgs::lookup(std::string_view key) const {
    if (args_ == nullptr || !args_->is_object()) return nullptr;
    const auto it = args_->find(key);
    // A null value counts as absent: {"path": null} is a missing key to text(), and an optional
    // reader falls back to its default.
    if (it == args_->end() || it->is_null()) return nullptr;
    return &*it;
}

Error ServiceArgs::invalid(std::string_view key, std::string_view cause) const {
    // A top-level error starts "invalid args `path` for command `stat`", a nested one "invalid
    // args `options` for command `stat`: field `baseDir`".
    if (frame_key_.empty()) {
        return fail(fmt::format("invalid args `{}` for command `{}`: {}", key, command_, cause));
    }
    return fail(fmt::format("invalid args `{}` for command `{}`: field `{}`: {}", frame_key_,
                            command_, key, cause));
}

Error ServiceArgs::wrong_type(std::string_view key, const base::Json& value,
                              std::string_view expected) const {
    return invalid(key, fmt::format("invalid type: {}, expected {}", value.type_name(), expected));
}

Result<std::string> ServiceArgs::text(std::string_view key) const {
    const base::Json* value = lookup(key);
    if (value == nullptr) return invalid(key, fmt::format("missing required key {}", key));
    if (!value->is_string()) return wrong_type(key, *value, "a string");
    return value->get<std::string>();
}

Result<std::optional<std::string>> ServiceArgs::optional_text(std::string_view key) const {
    const base::Json* value = lookup(key);
    if (value == nullptr) return std::optional<std::string>();
    if (!value->is_string()) return wrong_type(key, *value, "a string");
    return std::optional<std::string>(value->get<std::string>());
}

Result<bool> ServiceArgs::optional_flag(std::string_view key) const {
    const base::Json* value = lookup(key);
    // An absent flag is false, but a value such as 1 or "true" is an error and not taken as true.
    if (value == nullptr) return false;
    if (!value->is_boolean()) return wrong_type(key, *value, "a boolean");
    return value->get<bool>();
}

Result<std::vector<std::string>> ServiceArgs::texts(std::string_view key) const {
    const base::Json* value = lookup(key);
    if (value == nullptr) return invalid(key, fmt::format("missing required key {}", key));
    if (!value->is_array()) return wrong_type(key, *value, "a sequence of strings");
    std::vector<std::string> out;
    out.reserve(value->size());
    for (const base::Json& element : *value) {
        // One wrong element fails the whole list, and the error names that element's type, not the
        // array's.
        if (!element.is_string()) return wrong_type(key, element, "a string");
        out.push_back(element.get<std::string>());
    }
    return out;
}

Result<std::vector<uint8_t>> ServiceArgs::bytes(std::string_view key) const {
    const base::Json* value = lookup(key);
    if (value == nullptr) return invalid(key, fmt::format("missing required key {}", key));
    // Bytes come in two forms, an envelope object or a plain array of numbers. An object that is
    // no envelope has the wrong type; an envelope that cannot be opened reports the decoder's
    // cause.
    if (value->is_object()) {
        if (!base::is_bytes_envelope(*value)) return wrong_type(key, *value, "a sequence of bytes");
        auto decoded = base::open_bytes_envelope(*value);
        if (!decoded) return invalid(key, decoded.error());
        return std::move(decoded).value();
    }
    if (!value->is_array()) return wrong_type(key, *value, "a sequence of bytes");
    std::vector<uint8_t> out;
    out.reserve(value->size());
    for (const base::Json& element : *value) {
        // is_number_integer holds for signed and unsigned; a value past INT64_MAX reads negative.
        const int64_t n = element.is_number_integer() ? element.get<int64_t>() : -1;
        // The range is tested before the cast, which would turn 256 into 0. A fraction or a text
        // has become -1 above and fails here too, and the message shows the element as it was
        // sent.
        if (n < 0 || n > 255) {
            return invalid(
                key, fmt::format("invalid value: {}, expected a byte 0..255", element.dump()));
        }
        out.push_back(static_cast<uint8_t>(n));
    }
    return out;
}

Result<ServiceArgs> ServiceArgs::options() const {
    const base::Json* value = lookup("options");
    // Absent options are no error: the null pointer goes into the new reader, where every lookup
    // finds nothing and the defaults apply.
    if (value != nullptr && !value->is_object()) return wrong_type("options", *value, "a map");
    return ServiceArgs(command_, value, "options");
}

}  // namespace tarn::host::services

#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/json.h"
#include "base/result.h"
#include "diagnostics/event_kind.h"

namespace tarn::app {

// Decodes the page's argument object of one command. Every failure is already framed as
// "invalid args `{key}` for command `{command}`: {cause}", so the router passes it on unchanged.
class ArgReader {
  public:
    ArgReader(std::string_view command, const base::Json& args, bool bytes_payload = false);

    Result<int32_t> i32(std::string_view key) const;
    Result<uint32_t> u32(std::string_view key) const;
    Result<uint64_t> u64(std::string_view key) const;
    Result<uint8_t> u8(std::string_view key) const;
    Result<bool> boolean(std::string_view key) const;
    Result<std::string> text(std::string_view key) const;
    Result<std::vector<uint8_t>> bytes(std::string_view key) const;
    Result<base::Json> any(std::string_view key) const;
    Result<diagnostics::EventKind> event_kind(std::string_view key) const;

    // Absent when the key is missing or null; an optional bool is then false.
    Result<std::optional<int32_t>> optional_i32(std::string_view key) const;
    Result<std::optional<uint32_t>> optional_u32(std::string_view key) const;
    Result<std::optional<uint64_t>> optional_u64(std::string_view key) const;
    Result<std::optional<std::string>> optional_text(std::string_view key) const;
    Result<std::optional<std::vector<uint8_t>>> optional_bytes(std::string_view key) const;
    Result<bool> optional_bool(std::string_view key) const;

  private:
    // The value for a required key, or the framed missing-key error.
    Result<const base::Json*> required(std::string_view key) const;
    const base::Json* lookup(std::string_view key) const;
    Error invalid(std::string_view key, std::string_view cause) const;
    template <class T>
    Result<T> integer(std::string_view key, std::string_view kind, const base::Json& value) const;
    Result<std::vector<uint8_t>> decode_bytes(std::string_view key, const base::Json& value) const;

    std::string command_;
    const base::Json& args_;
    bool bytes_payload_;
};

// Describes a JSON value the way the decoder's mismatch texts name it, e.g. "string \"a\"".
std::string describe_json_value(const base::Json& value);

}  // namespace tarn::app

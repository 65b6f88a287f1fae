#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/json.h"
#include "base/result.h"

namespace tarn::host::services {

// {"$tarnBytes": "<base64>"}
base::Json bytes_json(std::string_view bytes);

// Reads the argument object of one service command. Failures read
// "invalid args `{key}` for command `{command}`: {cause}", as for the application's commands.
class ServiceArgs {
  public:
    ServiceArgs(std::string_view command, const base::Json& args);

    Result<std::string> text(std::string_view key) const;
    Result<std::vector<std::string>> texts(std::string_view key) const;
    // An array of numbers 0..255, or {"$tarnBytes": base64}.
    Result<std::vector<uint8_t>> bytes(std::string_view key) const;
    // Absent or null: no value; an absent flag is false.
    Result<std::optional<std::string>> optional_text(std::string_view key) const;
    Result<bool> optional_flag(std::string_view key) const;

    // The optional "options" object; absent or null reads as an empty one. Its failures are
    // framed with the key "options".
    Result<ServiceArgs> options() const;

  private:
    ServiceArgs(std::string_view command, const base::Json* args, std::string frame_key);

    const base::Json* lookup(std::string_view key) const;
    Error invalid(std::string_view key, std::string_view cause) const;
    Error wrong_type(std::string_view key, const base::Json& value,
                     std::string_view expected) const;

    std::string command_;
    const base::Json* args_;  // an object, or null for an empty one
    std::string frame_key_;   // set for a nested object: the key errors are reported under
};

}  // namespace tarn::host::services

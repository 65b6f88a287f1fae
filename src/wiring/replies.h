// The page's answer to a command that returns nothing or a JSON value.
#pragma once

#include <string>

#include "app/command_bodies.h"
#include "base/json.h"
#include "base/result.h"

namespace tarn::wiring {

inline app::Reply null_or_error(Status status) {
    if (!status) return std::move(status).take_error();
    return std::string("null");
}

inline app::Reply json_or_error(Result<base::Json> json) {
    if (!json) return std::move(json).take_error();
    return json->dump();
}

}  // namespace tarn::wiring

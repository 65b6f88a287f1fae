#pragma once

#include <string>

#include "base/json.h"
#include "base/result.h"

namespace tarn::host {

// Back-end events, delivered to every web view; pages filter what they need.
class Events {
public:
    virtual ~Events() = default;
    virtual Status emit(const std::string& event, const base::Json& payload) = 0;
};

}  // namespace tarn::host

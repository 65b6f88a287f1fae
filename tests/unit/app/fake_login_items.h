#pragma once

#include <string>
#include <vector>

#include "platform/login_items.h"

namespace tarn::app::testing {

// The login registration as one flag; each operation can be made to fail with a text.
class FakeLoginItems final : public platform::LoginItems {
  public:
    Result<bool> is_enabled() override {
        calls.push_back("is_enabled");
        if (!query_error.empty()) return fail(query_error);
        return enabled;
    }
    Status enable() override { return change("enable", enable_error, true); }
    Status disable() override { return change("disable", disable_error, false); }

    bool enabled = false;
    std::string query_error;
    std::string enable_error;
    std::string disable_error;
    std::vector<std::string> calls;

  private:
    Status change(const char* what, const std::string& error, bool to) {
        calls.push_back(what);
        if (!error.empty()) return fail(error);
        enabled = to;
        return {};
    }
};

}  // namespace tarn::app::testing

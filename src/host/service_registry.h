#pragma once

#include <functional>
#include <map>
#include <string>
#include <string_view>

#include "base/json.h"
#include "base/result.h"
#include "host/task_runtime.h"

namespace tarn::host {

// One admitted service call, as its handler sees it.
struct ServiceCall {
    std::string command;
    std::string window_label;
    base::Json args;
};

using ServiceReply = std::function<void(Result<std::string>)>;
// Answers through `reply`, now or later (dialogs answer when the user closes them).
using ServiceHandler = std::function<void(const ServiceCall&, ServiceReply reply)>;
// A handler that answers at once with a JSON value.
using SyncServiceHandler = std::function<Result<base::Json>(const ServiceCall&)>;

// The host's service commands by name ("<service>.<command>").
class ServiceRegistry {
  public:
    void add(std::string name, ServiceHandler handler);
    void add_sync(std::string name, SyncServiceHandler handler);
    // add_sync for a handler whose work grows with what it is given (a path, a file): it runs
    // on `runtime`, so the calling thread (the main loop) goes on meanwhile.
    void add_on(TaskRuntime& runtime, std::string name, SyncServiceHandler handler);
    const ServiceHandler* find(std::string_view name) const;

  private:
    std::map<std::string, ServiceHandler, std::less<>> handlers_;
};

}  // namespace tarn::host

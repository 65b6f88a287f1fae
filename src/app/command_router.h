#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "app/command_bodies.h"
#include "base/json.h"
#include "host/task_runtime.h"

namespace tarn::app {

// One command call from a page, as the host hands it over.
struct Invocation {
    std::string command;
    base::Json args = base::Json::object();
    // The call carried raw bytes instead of an argument object.
    bool bytes_payload = false;
    std::string window_label;
    // Answers the call exactly once; may be called from a worker thread.
    std::function<void(Reply)> resolve;
};

// Matches a page's command against the program's command set, decodes its arguments and runs
// its body, on the calling (main) thread or, for the three selection starts and the scrolling
// capture, on the task runtime.
class CommandRouter {
public:
    CommandRouter(CommandBodies bodies, host::TaskRuntime& runtime);

    // False, without answering, when no command has this name; the host then rejects the call
    // with "Command {} not found".
    bool dispatch_command(Invocation invocation);

    static bool is_command(std::string_view name);
    // Every command's name, in the router's own order.
    static std::vector<std::string_view> command_names();

private:
    CommandBodies bodies_;
    host::TaskRuntime& runtime_;
};

// The host's rejection for a name the router declined.
std::string command_not_found(std::string_view name);

}  // namespace tarn::app

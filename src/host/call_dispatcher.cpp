/*
 * Routes one page call to a service or to the application. Admission comes first for both kinds,
 * so a refused call reaches no handler and is answered with the error from admit.
 */
#include "host/call_dispatcher.h"

#include "base/format.h"

namespace tarn::host {

CallDispatcher::CallDispatcher(const AccessList& access, const ServiceRegistry& services,
                               AppCommands app)
    : access_(access), services_(services), app_(std::move(app)) {}

void CallDispatcher::dispatch(PageCall call) const {
    if (auto admitted = admit(access_, call.command, call.window_label, call.from_own_origin);
        !admitted) {
        call.reply(std::move(admitted).take_error());
        return;
    }
    // A dot anywhere marks a service command: "fs.read_file" goes to the registry, "save" to app_.
    const bool service = call.command.find('.') != std::string::npos;
    if (!service) {
        // False means app_ has not answered, so the reply falls to the lines below, as it does
        // when app_ is empty.
        if (app_ && app_(call)) return;
        call.reply(fail(fmt::format("Command {} not found", call.command)));
        return;
    }
    const ServiceHandler* handler = services_.find(call.command);
    if (handler == nullptr) {
        call.reply(fail(fmt::format("Command {} not found", call.command)));
        return;
    }
    (*handler)(ServiceCall{call.command, call.window_label, std::move(call.args)},
               std::move(call.reply));
}

}  // namespace tarn::host

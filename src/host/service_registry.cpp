/*
 * Keeps handlers by command name and fits those that return a value to the reply-callback form.
 * add_sync and add_on both wrap their handler in a lambda that ends in answer, run in place or in
 * a spawned task.
 */
#include "host/service_registry.h"

#include <memory>

namespace tarn::host {

void ServiceRegistry::add(std::string name, ServiceHandler handler) {
    handlers_[std::move(name)] = std::move(handler);
}

namespace {

void answer(const SyncServiceHandler& handler, const ServiceCall& call, const ServiceReply& reply) {
    auto result = handler(call);
    if (!result) {
        reply(std::move(result).take_error());
        return;
    }
    // With the replace handler, invalid UTF-8 in a result becomes replacement characters; the
    // default would throw here.
    reply(result->dump(-1, ' ', false, base::Json::error_handler_t::replace));
}

}  // namespace

void ServiceRegistry::add_sync(std::string name, SyncServiceHandler handler) {
    add(std::move(name),
        [handler = std::move(handler)](const ServiceCall& call, ServiceReply reply) {
            answer(handler, call, reply);
        });
}

void ServiceRegistry::add_on(TaskRuntime& runtime, std::string name, SyncServiceHandler handler) {
    auto shared = std::make_shared<const SyncServiceHandler>(std::move(handler));
    add(std::move(name), [&runtime, shared](const ServiceCall& call, ServiceReply reply) {
        // The task may outlive the caller's reference, so it takes its own copy of the call.
        runtime.spawn([shared, call, reply = std::move(reply)] { answer(*shared, call, reply); });
    });
}

const ServiceHandler* ServiceRegistry::find(std::string_view name) const {
    auto it = handlers_.find(name);
    return it == handlers_.end() ? nullptr : &it->second;
}

}  // namespace tarn::host

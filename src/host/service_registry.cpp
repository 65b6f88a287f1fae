#include "host/service_registry.h"

namespace tarn::host {

void ServiceRegistry::add(std::string name, ServiceHandler handler) {
    handlers_[std::move(name)] = std::move(handler);
}

void ServiceRegistry::add_sync(std::string name, SyncServiceHandler handler) {
    add(std::move(name), [handler = std::move(handler)](const ServiceCall& call, ServiceReply reply) {
        auto result = handler(call);
        if (!result) {
            reply(std::move(result).take_error());
            return;
        }
        reply(result->dump(-1, ' ', false, base::Json::error_handler_t::replace));
    });
}

const ServiceHandler* ServiceRegistry::find(std::string_view name) const {
    auto it = handlers_.find(name);
    return it == handlers_.end() ? nullptr : &it->second;
}

}  // namespace tarn::host

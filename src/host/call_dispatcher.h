#pragma once

#include <functional>

#include "host/permissions.h"
#include "host/service_registry.h"
#include "host/web_host.h"

namespace tarn::host {

// Takes every call a page makes: service commands pass the permission record and go to their
// service; any other name goes to the application's commands.
class CallDispatcher {
public:
    // Returns false, without answering, when no application command has the name.
    using AppCommands = std::function<bool(PageCall&)>;

    CallDispatcher(const AccessList& access, const ServiceRegistry& services, AppCommands app);

    void dispatch(PageCall call) const;

private:
    const AccessList& access_;
    const ServiceRegistry& services_;
    AppCommands app_;
};

}  // namespace tarn::host

// What reaches the program from the pages: host service calls, the program's commands, whole
// files as bytes, and the asset files they show.
#pragma once

#include "app/command_bodies.h"
#include "app/command_router.h"
#include "host/asset_protocol.h"
#include "host/byte_channel.h"
#include "host/call_dispatcher.h"
#include "host/task_runtime.h"
#include "platform/linux/freed_memory.h"
#include "wiring/app_context.h"
#include "wiring/host_wiring.h"
#include "wiring/services_wiring.h"

namespace tarn::wiring {

struct CommandWiring {
    CommandWiring(app::CommandBodies bodies, host::TaskRuntime& runtime, const AppContext& context,
                  ServicesWiring& services, HostWiring& host,
                  platform::linux_desktop::FreedMemoryRelease& freed_memory);
    CommandWiring(const CommandWiring&) = delete;
    CommandWiring& operator=(const CommandWiring&) = delete;

    app::CommandRouter router;
    host::CallDispatcher dispatcher;
    host::AssetProtocol assets;
    host::ByteChannel byte_channel;
};

}  // namespace tarn::wiring

/*
 * Connects the host's asset, byte channel and call handlers to what answers them. A call goes to
 * the dispatcher, which is given the access list and the service registry; one that it passes to
 * the lambda goes on to the router as an invocation. The handlers keep this object's address, so
 * it must outlive their use.
 */
#include "wiring/command_wiring.h"

#include "app/app_config.h"

namespace tarn::wiring {

CommandWiring::CommandWiring(app::CommandBodies bodies, host::TaskRuntime& runtime,
                             const AppContext& context, ServicesWiring& services, HostWiring& host,
                             platform::linux_desktop::FreedMemoryRelease& freed_memory)
    : router(std::move(bodies), runtime),
      dispatcher(context.access, services.registry,
                 [this, &freed_memory, &host](host::PageCall& call) {
                     freed_memory.soon();
                     host.host.give_memory_back_soon();
                     app::Invocation invocation;
                     invocation.command = call.command;
                     // The arguments are moved out, so call.args must not be read after this.
                     invocation.args = std::move(call.args);
                     invocation.window_label = call.window_label;
                     invocation.resolve = call.reply;
                     return router.dispatch_command(std::move(invocation));
                 }),
      assets({context.folders.temp_captures, context.folders.app_local_data / "library"}),
      byte_channel(context.access, services.fs, app::page_origin()) {
    host.host.set_asset_handler([this](const std::string& uri) { return assets.serve(uri); });
    // Behind the file service's other calls, in the order the pages made them.
    host.host.set_channel_handler(
        [this, &services](host::ChannelRequest request,
                          std::function<void(host::SchemeResponse)> respond) {
            // The request and respond move into the task, as both must last until it runs, when
            // this handler may have returned.
            services.file_work.spawn(
                [this, request = std::move(request), respond = std::move(respond)] {
                    respond(byte_channel.serve(request));
                });
        });
    host.host.set_call_handler(
        [this](host::PageCall call) { dispatcher.dispatch(std::move(call)); });
}

}  // namespace tarn::wiring

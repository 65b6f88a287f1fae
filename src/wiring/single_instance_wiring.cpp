/*
 * Decides which process is the running instance and passes later launches on to it. Launches
 * arrive outside the main loop and are posted to it.
 */
#include "wiring/single_instance_wiring.h"

#include <cstdio>

#include "app/second_instance.h"

namespace tarn::wiring {

namespace linux_desktop = platform::linux_desktop;

InstanceClaim claim_single_instance(const std::vector<std::string>& args, int startup_failure) {
    auto socket = linux_desktop::default_socket_path();
    if (!socket) {
        std::fprintf(stderr, "[startup] single instance unavailable: %s\n", socket.error().c_str());
        // An empty claim holds no instance; SecondLaunches accepts a null one and then does not
        // listen.
        return {};
    }
    // Started by the launcher, which became the instance already.
    if (auto handed = linux_desktop::SingleInstance::take_handed_down(*socket)) {
        return {std::move(handed), std::nullopt};
    }
    return linux_desktop::claim_instance(*socket, args, startup_failure);
}

SecondLaunches::SecondLaunches(std::unique_ptr<linux_desktop::SingleInstance> instance,
                               HostWiring& host)
    : instance_(std::move(instance)), host_(host) {
    if (!instance_) return;
    instance_->listen([&host](linux_desktop::SecondLaunch launch) {
        // The launch is moved into the closure because that runs later, after this callback has
        // returned.
        host.host.run_on_main([&host, launch = std::move(launch)] {
            app::on_second_instance(host.main_page_events, host.host, launch.args,
                                    host.capture_gate);
        });
    });
    host_.settle_launches = [this] { instance_->wait_for_answered_launches(); };
}

void SecondLaunches::stop() {
    // Cleared before the instance goes, since the function dereferences it. A second stop, such as
    // the destructor's, finds nothing left to do.
    host_.settle_launches = nullptr;
    instance_.reset();
}

}  // namespace tarn::wiring

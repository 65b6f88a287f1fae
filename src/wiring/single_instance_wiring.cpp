#include "wiring/single_instance_wiring.h"

#include <cstdio>
#include <filesystem>

#include "app/second_instance.h"

namespace tarn::wiring {
namespace {

namespace linux_desktop = platform::linux_desktop;

std::string working_directory() {
    std::error_code error;
    auto path = std::filesystem::current_path(error);
    return error ? std::string() : path.string();
}

}  // namespace

InstanceClaim claim_single_instance(const std::vector<std::string>& args, int startup_failure) {
    InstanceClaim claim;
    auto socket = linux_desktop::default_socket_path();
    if (!socket) {
        std::fprintf(stderr, "[startup] single instance unavailable: %s\n", socket.error().c_str());
        return claim;
    }
    // Started by the launcher, which became the instance already.
    claim.instance = linux_desktop::SingleInstance::take_handed_down(*socket);
    if (claim.instance) return claim;
    auto acquired = linux_desktop::SingleInstance::acquire(*socket, {args, working_directory()});
    if (!acquired) {
        std::fprintf(stderr, "[startup] single instance unavailable: %s\n",
                     acquired.error().c_str());
    } else if (acquired->outcome == linux_desktop::Acquired::Outcome::handed_over) {
        claim.exit_code = 0;
    } else if (acquired->outcome == linux_desktop::Acquired::Outcome::handover_failed) {
        std::fprintf(stderr, "[startup] %s\n", acquired->failure.c_str());
        claim.exit_code = startup_failure;
    } else {
        claim.instance = std::move(acquired->instance);
    }
    return claim;
}

SecondLaunches::SecondLaunches(std::unique_ptr<linux_desktop::SingleInstance> instance,
                               HostWiring& host)
    : instance_(std::move(instance)), host_(host) {
    if (!instance_) return;
    instance_->listen([&host](linux_desktop::SecondLaunch launch) {
        host.host.run_on_main([&host, launch = std::move(launch)] {
            app::on_second_instance(host.main_page_events, host.host, launch.args);
        });
    });
    host_.settle_launches = [this] { instance_->wait_for_answered_launches(); };
}

void SecondLaunches::stop() {
    host_.settle_launches = nullptr;
    instance_.reset();
}

}  // namespace tarn::wiring

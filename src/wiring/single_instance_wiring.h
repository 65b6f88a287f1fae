// One program per user: a second launch hands its command line to the running one.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/linux/instance_claim.h"
#include "platform/linux/single_instance.h"
#include "wiring/host_wiring.h"

namespace tarn::wiring {

using InstanceClaim = platform::linux_desktop::InstanceClaim;

// The launcher's handed-down instance, else the instance claimed here.
InstanceClaim claim_single_instance(const std::vector<std::string>& args, int startup_failure);

// Serves second launches from its creation on, so a launch during a slow start gets its answer;
// what it asks for waits in the main loop. Listening stops before the host and the gate it posts
// to go.
class SecondLaunches {
  public:
    // A quit asked for waits for the launches answered before it.
    SecondLaunches(std::unique_ptr<platform::linux_desktop::SingleInstance> instance,
                   HostWiring& host);
    ~SecondLaunches() { stop(); }
    SecondLaunches(const SecondLaunches&) = delete;
    SecondLaunches& operator=(const SecondLaunches&) = delete;

    // Its thread posts to the host. A launch from now on becomes the running instance itself,
    // which a restart needs anyway.
    void stop();

  private:
    std::unique_ptr<platform::linux_desktop::SingleInstance> instance_;
    HostWiring& host_;
};

}  // namespace tarn::wiring

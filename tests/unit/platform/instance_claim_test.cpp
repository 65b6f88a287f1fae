#include "platform/linux/instance_claim.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace tarn::platform::linux_desktop {
namespace {

constexpr int kStartupFailure = 101;

// Each outcome of a launch, as the launcher and the program proper act on it: the first becomes
// the instance, a later one ends with 0 once its command line was taken or with the start-up
// failure when it was refused, and an unusable socket leaves the process on its own.
TEST(InstanceClaim, EachOutcomeEndsTheLaunchOrKeepsItsInstance) {
    char pattern[] = "/tmp/tarn-claim-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::filesystem::path folder = pattern;
    const auto socket = folder / "instance.sock";

    InstanceClaim first = claim_instance(socket, {"tarn"}, kStartupFailure);
    ASSERT_TRUE(first.instance);
    EXPECT_FALSE(first.exit_code);
    std::mutex mutex;
    std::condition_variable arrived;
    std::vector<SecondLaunch> launches;
    first.instance->listen([&](SecondLaunch launch) {
        std::lock_guard lock(mutex);
        launches.push_back(std::move(launch));
        arrived.notify_all();
    });

    InstanceClaim second = claim_instance(socket, {"tarn", "--capture=monitor"}, kStartupFailure);
    EXPECT_FALSE(second.instance);
    EXPECT_EQ(second.exit_code, 0);
    {
        std::unique_lock lock(mutex);
        ASSERT_TRUE(
            arrived.wait_for(lock, std::chrono::seconds(30), [&] { return !launches.empty(); }));
        EXPECT_EQ(launches[0].args, (std::vector<std::string>{"tarn", "--capture=monitor"}));
        EXPECT_EQ(launches[0].working_directory, std::filesystem::current_path().string());
    }

    ::testing::internal::CaptureStderr();
    InstanceClaim refused =
        claim_instance(socket, {"tarn", std::string(70 * 1024, 'a')}, kStartupFailure);
    // The running instance, in this same process, tells its side first.
    const std::string told = ::testing::internal::GetCapturedStderr();
    const std::string reason =
        "[startup] the running instance refused the command line: second launch message too "
        "large\n";
    EXPECT_TRUE(told.ends_with(reason)) << told;
    EXPECT_FALSE(refused.instance);
    EXPECT_EQ(refused.exit_code, kStartupFailure);

    ::testing::internal::CaptureStderr();
    InstanceClaim alone =
        claim_instance(folder / "no such folder" / "instance.sock", {"tarn"}, kStartupFailure);
    EXPECT_EQ(::testing::internal::GetCapturedStderr().rfind(
                  "[startup] single instance unavailable: ", 0),
              0u);
    EXPECT_FALSE(alone.instance);
    EXPECT_FALSE(alone.exit_code);

    first.instance.reset();
    std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace tarn::platform::linux_desktop

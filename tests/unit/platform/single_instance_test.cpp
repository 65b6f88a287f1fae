#include "platform/linux/single_instance.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>

#include <condition_variable>
#include <mutex>

namespace tarn::platform::linux_desktop {
namespace {

class SingleInstanceTest : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/tarn-si-XXXXXX";
        folder = mkdtemp(pattern);
        socket = folder / "instance.sock";
    }
    void TearDown() override { std::filesystem::remove_all(folder); }

    std::filesystem::path folder;
    std::filesystem::path socket;
};

TEST_F(SingleInstanceTest, SecondLaunchHandsItsArgumentsToTheFirst) {
    auto first = SingleInstance::acquire(socket, {{"tarn"}, "/"});
    ASSERT_TRUE(first.ok()) << first.error();
    ASSERT_TRUE(*first);

    std::mutex mutex;
    std::condition_variable arrived;
    std::vector<SecondLaunch> launches;
    (*first)->listen([&](SecondLaunch launch) {
        std::lock_guard lock(mutex);
        launches.push_back(std::move(launch));
        arrived.notify_one();
    });

    auto second = SingleInstance::acquire(socket, {{"tarn", "--capture=window", "ünï"}, "/home"});
    ASSERT_TRUE(second.ok()) << second.error();
    EXPECT_FALSE(*second) << "a second launch must not become an instance";

    std::unique_lock lock(mutex);
    arrived.wait(lock, [&] { return !launches.empty(); });
    EXPECT_EQ(launches[0].args, (std::vector<std::string>{"tarn", "--capture=window", "ünï"}));
    EXPECT_EQ(launches[0].working_directory, "/home");
}

TEST_F(SingleInstanceTest, StaleSocketFromACrashedRunIsTakenOver) {
    // A crashed run leaves its socket file behind with nobody listening on it.
    const int dead = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strcpy(address.sun_path, socket.c_str());
    ASSERT_EQ(::bind(dead, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    ::close(dead);
    ASSERT_TRUE(std::filesystem::exists(socket));

    auto next = SingleInstance::acquire(socket, {{"tarn"}, "/"});
    ASSERT_TRUE(next.ok()) << next.error();
    EXPECT_TRUE(*next);
}

TEST(SecondLaunchMessage, MalformedMessagesAreRefused) {
    EXPECT_FALSE(decode_second_launch("not json").ok());
    EXPECT_FALSE(decode_second_launch("{\"cwd\":\"/\"}").ok());
    auto odd = decode_second_launch("{\"args\":[\"a\",5]}");
    ASSERT_TRUE(odd.ok());
    EXPECT_EQ(odd->args, (std::vector<std::string>{"a", ""}));

    // `depth` levels in all: the message object, the argument list and arrays inside it.
    const auto nested = [](size_t depth) {
        return R"({"args":)" + std::string(depth - 1, '[') + std::string(depth - 1, ']') + "}";
    };
    auto at_limit = decode_second_launch(nested(512));
    ASSERT_TRUE(at_limit.ok()) << at_limit.error();
    EXPECT_EQ(at_limit->args, (std::vector<std::string>{""}));
    for (size_t depth : {513, 80000}) {
        EXPECT_EQ(decode_second_launch(nested(depth)).error(),
                  "Invalid JSON: nested deeper than 512 levels")
            << depth;
    }
}

}  // namespace
}  // namespace tarn::platform::linux_desktop

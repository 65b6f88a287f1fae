/*
 * Runs SingleInstance against real Unix sockets in a temporary folder. The first acquire on a
 * socket path becomes the instance, and a later one sends its arguments and working directory
 * there and reports whether they were taken. The instance passes accepted launches to the callback
 * given to listen, which records them under a mutex for the test to wait on. Raw sockets play the
 * peers that stall, vanish or listen without answering. The last test checks the message decoding
 * alone, with no socket.
 */
#include "platform/linux/single_instance.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>

namespace tarn::platform::linux_desktop {
namespace {

using Outcome = Acquired::Outcome;

// Far beyond any deadline of the listener, so only a launch that never arrives runs into it.
constexpr auto kGenerousWait = std::chrono::seconds(30);

// Gives each test its own folder and socket path, so that tests running side by side cannot meet
// on one socket.
class SingleInstanceTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // mkdtemp writes the final name into this buffer, so it must be a writable array and not a
        // string literal.
        char pattern[] = "/tmp/tarn-si-XXXXXX";
        folder = mkdtemp(pattern);
        socket = folder / "instance.sock";
    }
    void TearDown() override {
        // The instance has to go before the members its callback uses. Left to the destructor,
        // members would die in reverse order of declaration, the list and the mutex before the
        // instance.
        instance.reset();
        for (int fd : raw_fds) ::close(fd);
        std::filesystem::remove_all(folder);
    }

    // Becomes the running instance and records every launch it is handed.
    void start_instance() {
        auto first = SingleInstance::acquire(socket, {{"tarn"}, "/"});
        // A failed assertion here leaves only this helper; the calling test carries on without an
        // instance.
        ASSERT_TRUE(first.ok()) << first.error();
        ASSERT_EQ(first->outcome, Outcome::became_instance);
        instance = std::move(first->instance);
        // The callback can run on another thread than the test, hence the lock around the list.
        instance->listen([this](SecondLaunch launch) {
            std::lock_guard lock(mutex);
            launches.push_back(std::move(launch));
            arrived.notify_all();
        });
    }

    bool wait_for_launches(size_t count) {
        std::unique_lock lock(mutex);
        // The condition is checked before the first wait, so a launch that arrived earlier is not
        // missed. False means the time ran out.
        return arrived.wait_for(lock, kGenerousWait, [&] { return launches.size() >= count; });
    }

    sockaddr_un address() const {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        // The copy fits: the path is 33 characters long, such as
        // /tmp/tarn-si-abcdef/instance.sock, and sun_path holds 108 bytes on Linux.
        std::strcpy(address.sun_path, socket.c_str());
        return address;
    }

    // A peer that connects and then does whatever the test makes it do; closed at the end.
    int connect_raw() {
        // Non-blocking, so a connect that finds the listener's queue full fails at once instead of
        // hanging the test.
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0);
        const sockaddr_un to = address();
        if (::connect(fd, reinterpret_cast<const sockaddr*>(&to), sizeof(to)) != 0) {
            // The fatal assertions of GoogleTest need a function that returns void, so a failure
            // is only recorded here.
            ADD_FAILURE() << "connect: " << std::strerror(errno);
        }
        raw_fds.push_back(fd);
        return fd;
    }

    std::filesystem::path folder;
    std::filesystem::path socket;
    std::unique_ptr<SingleInstance> instance;
    std::vector<int> raw_fds;
    std::mutex mutex;
    std::condition_variable arrived;
    std::vector<SecondLaunch> launches;
};

TEST_F(SingleInstanceTest, SecondLaunchHandsItsArgumentsToTheFirst) {
    start_instance();

    // The argument outside ASCII shows that text survives the trip through the message unchanged.
    auto second = SingleInstance::acquire(socket, {{"tarn", "--capture=window", "ünï"}, "/home"});
    ASSERT_TRUE(second.ok()) << second.error();
    EXPECT_EQ(second->outcome, Outcome::handed_over);
    EXPECT_FALSE(second->instance) << "a second launch must not become an instance";

    ASSERT_TRUE(wait_for_launches(1));
    EXPECT_EQ(launches[0].args, (std::vector<std::string>{"tarn", "--capture=window", "ünï"}));
    EXPECT_EQ(launches[0].working_directory, "/home");
}

TEST_F(SingleInstanceTest, ASocketHandedDownOverExecServesTheNextLaunch) {
    auto first = SingleInstance::acquire(socket, {{"tarn"}, "/"});
    ASSERT_TRUE(first.ok()) << first.error();
    ASSERT_EQ(first->outcome, Outcome::became_instance);
    // This must come before the reset below: it makes the socket file and the descriptor outlive
    // the object, and names the descriptor in the environment variable.
    first->instance->hand_down();
    // What exec leaves of the launcher: its descriptor, its socket file and the variable.
    first->instance.reset();
    ASSERT_TRUE(std::filesystem::exists(socket));

    instance = SingleInstance::take_handed_down(socket);
    ASSERT_TRUE(instance);
    EXPECT_EQ(std::getenv(kHandedDownSocketVariable), nullptr) << "a child must not take it";
    instance->listen([this](SecondLaunch launch) {
        std::lock_guard lock(mutex);
        launches.push_back(std::move(launch));
        arrived.notify_all();
    });
    // Being handed over proves that the adopted descriptor is the one listening at the path;
    // otherwise this call would have become the instance or failed.
    auto second = SingleInstance::acquire(socket, {{"tarn", "--capture=fullscreen"}, "/"});
    ASSERT_TRUE(second.ok()) << second.error();
    EXPECT_EQ(second->outcome, Outcome::handed_over);
    ASSERT_TRUE(wait_for_launches(1));
    EXPECT_EQ(launches[0].args, (std::vector<std::string>{"tarn", "--capture=fullscreen"}));
}

TEST_F(SingleInstanceTest, OnlyAListeningSocketAtItsPathIsTakenAsHandedDown) {
    // A pipe is no socket at all, the second descriptor listens at a different path, and the third
    // is a socket with neither a path nor a listener. Each is open, so being a valid descriptor is
    // not enough to be taken.
    int pipe_fds[2];
    ASSERT_EQ(::pipe(pipe_fds), 0);
    raw_fds.insert(raw_fds.end(), {pipe_fds[0], pipe_fds[1]});
    const int elsewhere = ::socket(AF_UNIX, SOCK_STREAM, 0);
    raw_fds.push_back(elsewhere);
    sockaddr_un other{};
    other.sun_family = AF_UNIX;
    std::strcpy(other.sun_path, (folder / "other.sock").c_str());
    ASSERT_EQ(::bind(elsewhere, reinterpret_cast<const sockaddr*>(&other), sizeof(other)), 0);
    ASSERT_EQ(::listen(elsewhere, 1), 0);
    const int unbound = ::socket(AF_UNIX, SOCK_STREAM, 0);
    raw_fds.push_back(unbound);

    for (const std::string& named :
         {std::to_string(pipe_fds[0]), std::to_string(elsewhere), std::to_string(unbound),
          std::string("2"), std::string("7x"), std::string("")}) {
        ::setenv(kHandedDownSocketVariable, named.c_str(), 1);
        EXPECT_FALSE(SingleInstance::take_handed_down(socket)) << named;
        // The variable is removed even when its value is refused, so programs started later do not
        // inherit it.
        EXPECT_EQ(std::getenv(kHandedDownSocketVariable), nullptr) << named;
    }
    // None of them was closed: they are not ours to end.
    EXPECT_EQ(::write(pipe_fds[1], "x", 1), 1);
}

TEST_F(SingleInstanceTest, StaleSocketFromACrashedRunIsTakenOver) {
    // A crashed run leaves its socket file behind with nobody listening on it.
    const int dead = ::socket(AF_UNIX, SOCK_STREAM, 0);
    const sockaddr_un at = address();
    // Binding creates the socket file, and closing the descriptor does not remove it. A connect to
    // it is then refused, which tells a dead instance from a live one.
    ASSERT_EQ(::bind(dead, reinterpret_cast<const sockaddr*>(&at), sizeof(at)), 0);
    ::close(dead);
    ASSERT_TRUE(std::filesystem::exists(socket));

    auto next = SingleInstance::acquire(socket, {{"tarn"}, "/"});
    ASSERT_TRUE(next.ok()) << next.error();
    EXPECT_EQ(next->outcome, Outcome::became_instance);
    EXPECT_TRUE(next->instance);
}

TEST_F(SingleInstanceTest, ASlowPeerDoesNotHoldUpALaterLaunch) {
    struct Case {
        const char* name;
        bool trickles;  // one byte every 1.5 s, or nothing at all
    };
    for (const Case& c : {Case{"idle", false}, Case{"trickling", true}}) {
        SCOPED_TRACE(c.name);
        // Each round needs its own instance on the same path, which works because the round before
        // ended with a reset.
        start_instance();
        launches.clear();
        // Connected first, so the listener takes it before the proper launch.
        const int slow = connect_raw();
        std::mutex stop_mutex;
        std::condition_variable stop_signal;
        bool stop = false;
        std::thread trickle;
        if (c.trickles) {
            trickle = std::thread([&] {
                std::unique_lock lock(stop_mutex);
                // The loop ends when stop is set or when the listener has dropped the peer.
                // MSG_NOSIGNAL turns the latter into a failed send; without it SIGPIPE would end
                // the whole test program. A wait that times out returns false, so another byte is
                // sent.
                while (::send(slow, "{", 1, MSG_NOSIGNAL) == 1 &&
                       !stop_signal.wait_for(lock, std::chrono::milliseconds(1500),
                                             [&] { return stop; })) {
                }
            });
        }

        auto launch = SingleInstance::acquire(socket, {{"tarn", "--capture=fullscreen"}, "/"});
        ASSERT_TRUE(launch.ok()) << launch.error();
        EXPECT_EQ(launch->outcome, Outcome::handed_over) << launch->failure;
        EXPECT_TRUE(wait_for_launches(1));

        {
            // Setting the flag under the mutex keeps the change from falling between the thread's
            // check and its wait, where the notification would be lost.
            std::lock_guard lock(stop_mutex);
            stop = true;
        }
        stop_signal.notify_all();
        if (trickle.joinable()) trickle.join();
        instance.reset();
    }
}

TEST_F(SingleInstanceTest, ManyIdleConnectionsDoNotStopALaunch) {
    start_instance();
    // These stay open and send nothing until TearDown, so the launch below has to be served while
    // up to 200 silent peers are connected.
    for (int i = 0; i < 200; ++i) connect_raw();

    auto launch = SingleInstance::acquire(socket, {{"tarn", "--capture=monitor"}, "/"});
    ASSERT_TRUE(launch.ok()) << launch.error();
    EXPECT_EQ(launch->outcome, Outcome::handed_over) << launch->failure;
    ASSERT_TRUE(wait_for_launches(1));
    EXPECT_EQ(launches[0].args, (std::vector<std::string>{"tarn", "--capture=monitor"}));
}

TEST_F(SingleInstanceTest, AnOversizedLaunchIsRefusedWithItsReason) {
    start_instance();

    auto launch = SingleInstance::acquire(socket, {{"tarn", std::string(70 * 1024, 'a')}, "/"});
    // The refusal is an outcome and not an error: acquire itself worked, and the reason the
    // instance sent back is in failure.
    ASSERT_TRUE(launch.ok()) << launch.error();
    EXPECT_EQ(launch->outcome, Outcome::handover_failed);
    EXPECT_EQ(launch->failure,
              "the running instance refused the command line: second launch message too large");
    std::lock_guard lock(mutex);
    EXPECT_TRUE(launches.empty());
}

TEST_F(SingleInstanceTest, ALaunchGivesUpOnAnInstanceThatNeverAnswers) {
    // Listens but never accepts: the launch's connect and message go into its backlog.
    const int mute = ::socket(AF_UNIX, SOCK_STREAM, 0);
    raw_fds.push_back(mute);
    const sockaddr_un at = address();
    ASSERT_EQ(::bind(mute, reinterpret_cast<const sockaddr*>(&at), sizeof(at)), 0);
    ASSERT_EQ(::listen(mute, 1), 0);

    // Shortens only the wait for the answer, so the test takes a fifth of a second; the same 200
    // ms appear as 0.2 s in the message.
    auto launch = SingleInstance::acquire(socket, {{"tarn"}, "/"},
                                          {.answer = std::chrono::milliseconds(200)});
    ASSERT_TRUE(launch.ok()) << launch.error();
    EXPECT_EQ(launch->outcome, Outcome::handover_failed);
    EXPECT_EQ(launch->failure, "the running instance did not answer within 0.2 s");
}

TEST_F(SingleInstanceTest, ALaunchThatStoppedWaitingIsNotCarriedOut) {
    auto first = SingleInstance::acquire(socket, {{"tarn"}, "/"});
    ASSERT_TRUE(first.ok()) << first.error();
    // After acquire the socket already accepts connections into its queue, though listen has not
    // been called. This gap is what the test needs: the next peer can send and leave before anyone
    // reads.
    instance = std::move(first->instance);
    // Sent in full while the instance was still starting, then given up on: its process has
    // told the user it failed.
    const int gone = ::socket(AF_UNIX, SOCK_STREAM, 0);
    const sockaddr_un to = address();
    ASSERT_EQ(::connect(gone, reinterpret_cast<const sockaddr*>(&to), sizeof(to)), 0);
    const std::string message = encode_second_launch({{"tarn", "--capture=window"}, "/"});
    ASSERT_EQ(::send(gone, message.data(), message.size(), MSG_NOSIGNAL),
              static_cast<ssize_t>(message.size()));
    ::shutdown(gone, SHUT_WR);
    ::close(gone);

    instance->listen([this](SecondLaunch launch) {
        std::lock_guard lock(mutex);
        launches.push_back(std::move(launch));
        arrived.notify_all();
    });
    // Accepted after the abandoned one, so it is served after it.
    auto later = SingleInstance::acquire(socket, {{"tarn", "--capture=monitor"}, "/"});
    ASSERT_TRUE(later.ok()) << later.error();
    EXPECT_EQ(later->outcome, Outcome::handed_over) << later->failure;
    ASSERT_TRUE(wait_for_launches(1));
    std::lock_guard lock(mutex);
    ASSERT_EQ(launches.size(), 1u);
    // Had the abandoned launch been carried out, it would stand first in the list, so this check
    // catches it even if the later one had not been recorded yet.
    EXPECT_EQ(launches[0].args, (std::vector<std::string>{"tarn", "--capture=monitor"}));
}

TEST(SecondLaunchMessage, MalformedMessagesAreRefused) {
    EXPECT_FALSE(decode_second_launch("not json").ok());
    EXPECT_FALSE(decode_second_launch("{\"cwd\":\"/\"}").ok());
    // A missing working directory is accepted, while a missing argument list is refused above. An
    // element that is not a string becomes an empty one, so later arguments keep their positions.
    auto odd = decode_second_launch("{\"args\":[\"a\",5]}");
    ASSERT_TRUE(odd.ok());
    EXPECT_EQ(odd->args, (std::vector<std::string>{"a", ""}));

    // `depth` levels in all: the message object, the argument list and arrays inside it.
    const auto nested = [](size_t depth) {
        // The object is one level and each bracket pair another: a depth of 512 gives 511 pairs.
        // The outermost pair is the argument list, whose single element is an array and so decodes
        // to an empty argument.
        return R"({"args":)" + std::string(depth - 1, '[') + std::string(depth - 1, ']') + "}";
    };
    auto at_limit = decode_second_launch(nested(512));
    ASSERT_TRUE(at_limit.ok()) << at_limit.error();
    EXPECT_EQ(at_limit->args, (std::vector<std::string>{""}));
    // 513 is the first depth past the limit; 80000 shows that the limit stops the descent early
    // rather than after the whole text was followed down.
    for (size_t depth : {513, 80000}) {
        EXPECT_EQ(decode_second_launch(nested(depth)).error(),
                  "Invalid JSON: nested deeper than 512 levels")
            << depth;
    }
}

}  // namespace
}  // namespace tarn::platform::linux_desktop

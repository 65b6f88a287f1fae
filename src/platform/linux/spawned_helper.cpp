/*
 * Runs a child process and talks to it in lines over two pipes. Starting makes the pipes and
 * spawns the program with them as its standard input and output; writing pushes one line into the
 * first, and reading gathers bytes from the second until a newline or a deadline. Bytes past a
 * newline stay in pending_ for the next read. A stop closes both pipes and kills and reaps the
 * child, and every start begins with one, so no output of an earlier child leaks into a later one.
 */
#include "platform/linux/spawned_helper.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "base/format.h"

extern char** environ;

namespace tarn::platform::linux_desktop {
namespace {

// An answer line longer than this is no answer of the helper's.
constexpr size_t kMaxLineBytes = size_t{16} << 20;

std::string errno_text() {
    return std::strerror(errno);
}

}  // namespace

SpawnedHelper::SpawnedHelper(std::filesystem::path program, std::vector<std::string> args)
    : program_(std::move(program)), args_(std::move(args)) {}

SpawnedHelper::~SpawnedHelper() {
    stop();
}

// Works in any state, also before a first start or after a failed one: each step is guarded and
// the fields return to their idle values.
void SpawnedHelper::stop() {
    if (to_child_ >= 0) close(to_child_);
    if (from_child_ >= 0) close(from_child_);
    to_child_ = from_child_ = -1;
    pending_.clear();
    // The guard matters: kill with -1 would signal every process this user may signal.
    if (pid_ > 0) {
        kill(pid_, SIGKILL);
        // SIGKILL cannot be caught, so this wait is for the kernel to end the child; without it
        // the child would stay a zombie.
        while (waitpid(pid_, nullptr, 0) < 0 && errno == EINTR) {
        }
    }
    pid_ = -1;
}

Status SpawnedHelper::start() {
    stop();
    int input[2];
    int output[2];
    // Close-on-exec keeps the original descriptors out of the child; the copies dup2 makes for it
    // lack the flag and survive the exec.
    if (pipe2(input, O_CLOEXEC) != 0) return fail(fmt::format("pipe: {}", errno_text()));
    if (pipe2(output, O_CLOEXEC) != 0) {
        close(input[0]);
        close(input[1]);
        return fail(fmt::format("pipe: {}", errno_text()));
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, input[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, output[1], STDOUT_FILENO);
    std::vector<std::string> argv_text{program_.string()};
    argv_text.insert(argv_text.end(), args_.begin(), args_.end());
    std::vector<char*> argv;
    // The pointers lead into argv_text, so it must be complete before this loop and outlive the
    // spawn.
    for (auto& arg : argv_text) argv.push_back(arg.data());
    argv.push_back(nullptr);
    const int spawned =
        posix_spawn(&pid_, program_.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The child has its own copies of these ends. If output[1] stayed open here, read_line would
    // never see the end of the output after the child exits.
    close(input[0]);
    close(output[1]);
    if (spawned != 0) {
        close(input[1]);
        close(output[0]);
        // A failed spawn leaves pid_ unspecified, and stop must not signal whatever number it
        // holds.
        pid_ = -1;
        return fail(
            fmt::format("Failed to start {}: {}", program_.string(), std::strerror(spawned)));
    }
    to_child_ = input[1];
    from_child_ = output[0];
    return {};
}

Status SpawnedHelper::write_line(const std::string& line) {
    if (to_child_ < 0) return fail("the helper is not running");
    const std::string text = line + "\n";
    size_t written = 0;
    while (written < text.size()) {
        // MSG_NOSIGNAL does not apply to pipes: a gone reader must not raise SIGPIPE.
        sigset_t block, previous;
        sigemptyset(&block);
        sigaddset(&block, SIGPIPE);
        pthread_sigmask(SIG_BLOCK, &block, &previous);
        const ssize_t n = write(to_child_, text.data() + written, text.size() - written);
        const int saved = errno;
        // The failed write left a SIGPIPE pending on this thread; it is taken off here with a zero
        // wait, since restoring the mask would deliver it. The error number was saved first
        // because these calls may change errno.
        if (n < 0 && saved == EPIPE) {
            timespec zero{0, 0};
            sigtimedwait(&block, nullptr, &zero);
        }
        pthread_sigmask(SIG_SETMASK, &previous, nullptr);
        if (n < 0) {
            if (saved == EINTR) continue;
            return fail(std::strerror(saved));
        }
        written += static_cast<size_t>(n);
    }
    return {};
}

// Gives a line without its newline, an empty optional once the deadline has passed, or an error
// when the output ends or fails. A part of a line that arrived before the deadline is kept, so a
// later call can complete it.
Result<std::optional<std::string>> SpawnedHelper::read_line(
    std::chrono::steady_clock::time_point until) {
    if (from_child_ < 0) return fail("the helper is not running");
    for (;;) {
        if (auto end = pending_.find('\n'); end != std::string::npos) {
            std::string line = pending_.substr(0, end);
            pending_.erase(0, end + 1);
            return std::optional<std::string>(std::move(line));
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            until - std::chrono::steady_clock::now());
        pollfd descriptor{from_child_, POLLIN, 0};
        // A negative timeout would make poll wait forever, hence the floor of 0. With the deadline
        // already past, output that is waiting is still read.
        const int ready = poll(&descriptor, 1, static_cast<int>(std::max<int64_t>(left.count(), 0)));
        if (ready < 0 && errno == EINTR) continue;
        if (ready < 0) return fail(fmt::format("poll: {}", errno_text()));
        if (ready == 0) {
            if (left.count() <= 0) return std::optional<std::string>{};
            continue;
        }
        char buffer[65536];
        const ssize_t n = read(from_child_, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return fail(n == 0 ? "it closed its output" : errno_text());
        pending_.append(buffer, static_cast<size_t>(n));
        if (pending_.size() > kMaxLineBytes) return fail("its answer line is too long");
    }
}

}  // namespace tarn::platform::linux_desktop

/*
 * Starts a program as a child process, waits for its end and starts it again for as long as the
 * restart policy gives a delay. The watched signals are blocked and taken one at a time by
 * wait_signal, so the loop needs no handlers and decides itself what each one means. End requests
 * go on to the child while it runs and cancel a restart that is still waiting. The exit code
 * normally comes from the last run.
 */
#include "platform/linux/program_supervisor.h"

#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>

namespace tarn::platform::linux_desktop {
namespace {

constexpr int kStartupFailure = 101;

sigset_t watched_signals() {
    sigset_t set;
    sigemptyset(&set);
    for (const int s : {SIGCHLD, SIGTERM, SIGINT, SIGHUP}) sigaddset(&set, s);
    return set;
}

bool is_end_request(int signal_number) {
    return signal_number == SIGTERM || signal_number == SIGINT || signal_number == SIGHUP;
}

pid_t start_run(const std::filesystem::path& program, const std::vector<std::string>& args) {
    // Taken before the fork so the child can compare it: if the launcher died before prctl took
    // effect, no death signal would come, and the changed parent id is what tells the child.
    const pid_t parent = getpid();
    const pid_t child = fork();
    if (child != 0) return child;
    // The program ends with its launcher, also when the launcher is killed outright.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != parent) _exit(kStartupFailure);
    // The program's own start holds SIGTERM and SIGINT until its quit road takes them; they stay
    // held across the exec, so none ends it before then.
    sigset_t held;
    sigemptyset(&held);
    sigaddset(&held, SIGTERM);
    sigaddset(&held, SIGINT);
    // Replaces the mask inherited from the launcher, so SIGCHLD and SIGHUP are unblocked again in
    // the program.
    sigprocmask(SIG_SETMASK, &held, nullptr);
    std::vector<std::string> copy = args;
    std::vector<char*> argv;
    for (auto& arg : copy) argv.push_back(arg.data());
    argv.push_back(nullptr);
    execv(program.c_str(), argv.data());
    std::fprintf(stderr, "Failed to start %s: %s\n", program.c_str(), std::strerror(errno));
    // _exit skips the exit handlers and the stdio buffers that the fork copied from the launcher.
    _exit(kStartupFailure);
}

// Waits for one of the watched signals, for at most `timeout` when one is given; 0 on timeout.
int wait_signal(const sigset_t& set, const timespec* timeout) {
    for (;;) {
        const int got = timeout ? sigtimedwait(&set, nullptr, timeout) : sigwaitinfo(&set, nullptr);
        if (got > 0) return got;
        if (errno == EAGAIN) return 0;
        if (errno != EINTR) return -1;
    }
}

}  // namespace

std::vector<std::string> restart_args(const std::vector<std::string>& args) {
    std::vector<std::string> kept;
    for (size_t i = 0; i < args.size(); ++i) {
        // Index 0 is the program path and stays, whatever it looks like.
        if (i > 0 && args[i].starts_with("--capture=")) continue;
        kept.push_back(args[i]);
    }
    return kept;
}

int supervise_program(const std::filesystem::path& program, const std::vector<std::string>& args,
                      RestartPolicy policy) {
    const sigset_t set = watched_signals();
    // Blocked before the first fork: the SIGCHLD of a child that ends at once then stays pending
    // until the wait, where by default it would be discarded.
    sigprocmask(SIG_BLOCK, &set, nullptr);
    std::vector<std::string> run_args = args;
    for (;;) {
        const auto started = std::chrono::steady_clock::now();
        const pid_t child = start_run(program, run_args);
        if (child < 0) {
            std::fprintf(stderr, "Failed to start %s: %s\n", program.c_str(), std::strerror(errno));
            return kStartupFailure;
        }
        ProgramEnd end;
        for (bool ended = false; !ended;) {
            const int got = wait_signal(set, nullptr);
            if (got < 0) return kStartupFailure;
            if (is_end_request(got)) {
                // Remembered so that a program which dies of the forwarded signal is not started
                // again.
                end.asked_to_end = true;
                kill(child, got);
                continue;
            }
            int status = 0;
            // SIGCHLD also comes when a child stops or continues, so WNOHANG lets the loop go back
            // to waiting if the program has not ended.
            const pid_t reaped = waitpid(child, &status, WNOHANG);
            if (reaped != child) continue;
            ended = true;
            end.by_signal = WIFSIGNALED(status);
            end.number = end.by_signal ? WTERMSIG(status) : WEXITSTATUS(status);
        }
        const auto now = std::chrono::steady_clock::now();
        end.ran_for = now - started;
        const auto delay = policy.restart_after(end, now);
        if (!delay) {
            if (end.by_signal && !end.asked_to_end) {
                std::fprintf(stderr,
                             "[launcher] the program ended by signal %d (%s) too often; it is not "
                             "started again\n",
                             end.number, strsignal(end.number));
            }
            return exit_code_of(end);
        }
        std::fprintf(stderr,
                     "[launcher] the program ended by signal %d (%s); starting it again "
                     "in %lld ms\n",
                     end.number, strsignal(end.number), static_cast<long long>(delay->count()));
        // An end request during the wait is the user's word: the program stays ended.
        const auto restart_at = std::chrono::steady_clock::now() + *delay;
        for (;;) {
            // The time left is worked out anew each round, since a signal that is no end request
            // also ends the wait; 1500 ms become 1 s and 500000000 ns.
            const auto left = std::chrono::duration_cast<std::chrono::nanoseconds>(
                restart_at - std::chrono::steady_clock::now());
            if (left.count() <= 0) break;
            const timespec wait{static_cast<time_t>(left.count() / 1000000000),
                                static_cast<long>(left.count() % 1000000000)};
            const int got = wait_signal(set, &wait);
            if (got < 0) break;
            if (got > 0 && is_end_request(got)) return exit_code_of(end);
        }
        run_args = restart_args(args);
    }
}

}  // namespace tarn::platform::linux_desktop

#pragma once

#include <glib-unix.h>
#include <glib.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <functional>
#include <string>
#include <vector>

namespace tarn::testing {

// Iterates the default main context until `done` holds; false when the guard ran out first. The
// guard only stops a hang: it leaves room for a machine whose every core is taken three times over.
inline bool pump_until(const std::function<bool()>& done, guint guard_ms = 60000) {
    bool expired = false;
    const guint guard = g_timeout_add(
        guard_ms,
        [](gpointer flag) -> gboolean {
            *static_cast<bool*>(flag) = true;
            return G_SOURCE_REMOVE;
        },
        &expired);
    while (!done() && !expired) g_main_context_iteration(nullptr, TRUE);
    if (!expired) g_source_remove(guard);
    return !expired;
}

struct ProcessResult {
    bool exited = false;  // false: could not start, or killed by the guard
    int exit_code = -1;
    std::string out;
};

// Runs a program while the main loop keeps iterating, because this process may be the one
// that has to answer it (the owner of the clipboard, the window it sends keys to).
inline ProcessResult run_pumping(const std::vector<std::string>& argv, guint guard_ms = 20000) {
    std::vector<gchar*> args;
    for (const std::string& arg : argv) args.push_back(const_cast<gchar*>(arg.c_str()));
    args.push_back(nullptr);

    struct State {
        ProcessResult result;
        GPid pid = 0;
        bool reaped = false;
        bool eof = false;
    } state;
    gint out_fd = -1;
    GError* error = nullptr;
    if (!g_spawn_async_with_pipes(
            nullptr, args.data(), nullptr,
            static_cast<GSpawnFlags>(G_SPAWN_SEARCH_PATH | G_SPAWN_DO_NOT_REAP_CHILD), nullptr,
            nullptr, &state.pid, nullptr, &out_fd, nullptr, &error)) {
        ADD_FAILURE() << "cannot run " << argv[0] << ": " << error->message;
        g_error_free(error);
        return state.result;
    }
    const guint child_watch = g_child_watch_add(
        state.pid,
        [](GPid pid, gint status, gpointer data) {
            auto* s = static_cast<State*>(data);
            s->reaped = true;
            s->result.exited = WIFEXITED(status);
            s->result.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            g_spawn_close_pid(pid);
        },
        &state);
    const guint reader = g_unix_fd_add(
        out_fd, static_cast<GIOCondition>(G_IO_IN | G_IO_HUP | G_IO_ERR),
        [](gint fd, GIOCondition, gpointer data) -> gboolean {
            auto* s = static_cast<State*>(data);
            char buffer[65536];
            const ssize_t got = read(fd, buffer, sizeof buffer);
            if (got > 0) {
                s->result.out.append(buffer, static_cast<size_t>(got));
                return G_SOURCE_CONTINUE;
            }
            s->eof = true;
            return G_SOURCE_REMOVE;
        },
        &state);
    if (!pump_until([&] { return state.reaped && state.eof; }, guard_ms)) {
        ADD_FAILURE() << argv[0] << " did not finish";
        kill(state.pid, SIGKILL);
        pump_until([&] { return state.reaped && state.eof; }, 5000);
        state.result.exited = false;
        // Nothing may call back into this frame once it is gone.
        if (!state.reaped) g_source_remove(child_watch);
        if (!state.eof) g_source_remove(reader);
    }
    close(out_fd);
    return state.result;
}

}  // namespace tarn::testing

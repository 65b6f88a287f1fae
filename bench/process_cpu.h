#pragma once
// CPU time and process trees from /proc, for the benches that count what all of a program's
// processes (its web views included) spend.

#include <sys/types.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

namespace tarn::bench {

// The process and all its descendants (the web views), found from /proc.
inline std::vector<pid_t> process_tree(pid_t root) {
    std::vector<pid_t> tree{root};
    for (size_t at = 0; at < tree.size(); ++at) {
        for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
            const std::string name = entry.path().filename();
            if (name.find_first_not_of("0123456789") != std::string::npos) continue;
            std::ifstream stat(entry.path() / "stat");
            std::string line;
            std::getline(stat, line);
            const size_t close = line.rfind(')');
            if (close == std::string::npos) continue;
            char state = 0;
            int parent = 0;
            if (std::sscanf(line.c_str() + close + 1, " %c %d", &state, &parent) == 2 &&
                parent == tree[at]) {
                tree.push_back(std::stoi(name));
            }
        }
    }
    return tree;
}

// CPU seconds (user and system) each process of a tree has used, its reaped children's
// included, by the process's name.
struct CpuSample {
    std::vector<std::pair<std::string, double>> by_process;
    double total() const {
        double sum = 0;
        for (const auto& [name, seconds] : by_process) sum += seconds;
        return sum;
    }
    double of(const std::string& name) const {
        double sum = 0;
        for (const auto& [process, seconds] : by_process)
            if (process == name) sum += seconds;
        return sum;
    }
};

inline CpuSample cpu_seconds(pid_t root) {
    CpuSample sample;
    const double tick = static_cast<double>(sysconf(_SC_CLK_TCK));
    for (pid_t pid : process_tree(root)) {
        std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
        std::string line;
        std::getline(stat, line);
        const size_t open = line.find('(');
        const size_t close = line.rfind(')');
        if (open == std::string::npos || close == std::string::npos) continue;
        // Fields after the name: state ppid pgrp session tty tpgid flags minflt cminflt majflt
        // cmajflt utime stime cutime cstime.
        unsigned long long utime = 0, stime = 0;
        long long cutime = 0, cstime = 0;
        if (std::sscanf(line.c_str() + close + 1,
                        " %*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %llu %llu %lld %lld", &utime,
                        &stime, &cutime, &cstime) != 4)
            continue;
        sample.by_process.emplace_back(line.substr(open + 1, close - open - 1),
                                       double(utime + stime + cutime + cstime) / tick);
    }
    return sample;
}

// Wake-ups of each thread of a process tree so far: its voluntary context switches, one for
// every time it slept (on a timer, a poll or a lock) and was woken again. Keyed by process and
// thread id, with "process/thread" names.
struct ThreadWakeups {
    pid_t tid = 0;
    std::string name;
    long long wakeups = 0;
};

inline std::vector<ThreadWakeups> thread_wakeups(pid_t root) {
    std::vector<ThreadWakeups> threads;
    for (pid_t pid : process_tree(root)) {
        const std::string task = "/proc/" + std::to_string(pid) + "/task";
        std::error_code error;
        std::string process;
        std::getline(std::ifstream("/proc/" + std::to_string(pid) + "/comm") >> std::ws, process);
        for (const auto& entry : std::filesystem::directory_iterator(task, error)) {
            ThreadWakeups thread;
            thread.tid = std::stoi(entry.path().filename().string());
            std::string comm;
            std::getline(std::ifstream(entry.path() / "comm") >> std::ws, comm);
            thread.name = process + "/" + comm;
            std::ifstream status(entry.path() / "status");
            for (std::string line; std::getline(status, line);)
                if (line.rfind("voluntary_ctxt_switches:", 0) == 0)
                    thread.wakeups = std::atoll(line.c_str() + 24);
            threads.push_back(std::move(thread));
        }
    }
    return threads;
}

}  // namespace tarn::bench

#pragma once

#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

namespace tarn::testing {

// Starts a program with its output thrown away; answers its process id, or -1.
inline pid_t spawn_quietly(std::vector<std::string> args) {
    const pid_t child = fork();
    if (child == 0) {
        std::vector<char*> argv;
        for (auto& arg : args) argv.push_back(arg.data());
        argv.push_back(nullptr);
        freopen("/dev/null", "w", stdout);
        freopen("/dev/null", "w", stderr);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    return child;
}

}  // namespace tarn::testing

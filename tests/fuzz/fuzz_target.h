#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace tarn::fuzz {

// One entry point under fuzzing: the small valid inputs mutations start from, and the call that
// takes one input and checks what came back. Crashes and sanitizer reports end the run.
struct FuzzTarget {
    std::string_view name;
    std::vector<std::string> seeds;
    bool json = false;  // also fed documents nested far past any sane depth
    void (*run)(const std::string& input) = nullptr;
};

// A broken promise of the code under test: reported like a sanitizer finding.
inline void require(bool holds, const char* what) {
    if (holds) return;
    std::fprintf(stderr, "fuzz check failed: %s\n", what);
    std::abort();
}

FuzzTarget router_target();
FuzzTarget image_target();
FuzzTarget counters_target();
FuzzTarget second_launch_target();
FuzzTarget settings_target();
FuzzTarget manifest_target();

}  // namespace tarn::fuzz

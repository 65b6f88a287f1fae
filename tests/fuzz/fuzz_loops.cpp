// Runs the fuzz loops: `tarn-fuzz-loops CASES [TARGET...]`, every target when none is named.
// Each target gets CASES inputs from its own fixed seed, so a run is the same on every machine;
// meant for a sanitizer build, where any memory or undefined-behaviour fault ends the run.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz_target.h"
#include "mutator.h"

namespace {

using namespace tarn::fuzz;

// Deep enough to overflow any stack that recursed once per level.
constexpr size_t kDeepestNesting = 100000;

std::string next_input(const FuzzTarget& target, Mutator& mutator) {
    if (mutator.one_in(64)) return mutator.random_bytes(256);
    if (target.json && mutator.one_in(32)) {
        // Deep nesting alone, or in place of a value inside a seed.
        std::string deep = mutator.deep_nesting(kDeepestNesting);
        std::string seed = target.seeds[mutator.below(target.seeds.size())];
        const size_t colon = seed.find(':');
        if (colon == std::string::npos || mutator.one_in(2)) return deep;
        return seed.insert(colon + 1, deep);
    }
    return mutator.mutate(target.seeds);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s CASES [TARGET...]\n", argv[0]);
        return 2;
    }
    const long cases = std::strtol(argv[1], nullptr, 10);
    if (cases <= 0) {
        std::fprintf(stderr, "CASES must be a positive number\n");
        return 2;
    }
    const std::vector<FuzzTarget> targets = {router_target(),   image_target(),
                                             counters_target(), second_launch_target(),
                                             settings_target(), manifest_target()};
    std::vector<std::string> wanted(argv + 2, argv + argc);
    for (const std::string& name : wanted) {
        bool known = false;
        for (const FuzzTarget& target : targets) known = known || target.name == name;
        if (!known) {
            std::fprintf(stderr, "unknown target %s\n", name.c_str());
            return 2;
        }
    }

    uint64_t seed = 0x7461726E;  // fixed: the same cases on every run
    for (const FuzzTarget& target : targets) {
        ++seed;
        bool chosen = wanted.empty();
        for (const std::string& name : wanted) chosen = chosen || target.name == name;
        if (!chosen) continue;
        Mutator mutator(seed);
        const auto started = std::chrono::steady_clock::now();
        for (const std::string& input : target.seeds) target.run(input);
        for (long i = 0; i < cases; ++i) target.run(next_input(target, mutator));
        const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                            std::chrono::steady_clock::now() - started)
                            .count();
        std::printf("%-14s %ld cases in %lld ms\n", std::string(target.name).c_str(), cases,
                    static_cast<long long>(ms));
        std::fflush(stdout);
    }
    return 0;
}

#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace tarn::fuzz {

// Deterministic inputs from small valid seeds: the same seed number gives the same cases on
// every machine, so a failing case is reproduced by its number alone.
class Mutator {
  public:
    explicit Mutator(uint64_t seed) : state_(seed ? seed : 1) {}

    uint64_t next();
    // A number in [0, bound); bound must be positive.
    uint64_t below(uint64_t bound) { return next() % bound; }
    bool one_in(uint64_t n) { return below(n) == 0; }

    // One to a few mutations of a seed: bit flips, byte changes, cuts, splices with another
    // seed, repeated or random spans.
    std::string mutate(std::span<const std::string> seeds);
    // JSON nested up to `max_depth` levels, closed or not, as arrays, objects or both.
    std::string deep_nesting(size_t max_depth);
    std::string random_bytes(size_t max_size);

  private:
    void mutate_once(std::string& data, std::span<const std::string> seeds);

    uint64_t state_;
};

}  // namespace tarn::fuzz

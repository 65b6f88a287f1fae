#include "mutator.h"

#include <algorithm>

namespace tarn::fuzz {
namespace {

// Values that sit on the edges parsers and size checks care about.
constexpr uint8_t kInterestingBytes[] = {0x00, 0x01, 0x7F, 0x80, 0xFF, '"', '\\', '[', ']',
                                         '{',  '}',  ',',  ':',  '-',  '0', '9',  'e', '.'};

}  // namespace

uint64_t Mutator::next() {
    // xorshift64*: tiny, fast, and the same everywhere.
    state_ ^= state_ >> 12;
    state_ ^= state_ << 25;
    state_ ^= state_ >> 27;
    return state_ * 0x2545F4914F6CDD1DULL;
}

std::string Mutator::random_bytes(size_t max_size) {
    std::string data(below(max_size + 1), '\0');
    for (char& c : data) c = static_cast<char>(next());
    return data;
}

std::string Mutator::deep_nesting(size_t max_depth) {
    const size_t depth = 1 + below(max_depth);
    const uint64_t shape = below(3);
    std::string open, close;
    for (size_t i = 0; i < depth; ++i) {
        const bool object = shape == 1 || (shape == 2 && (next() & 1));
        open += object ? R"({"a":)" : "[";
        close += object ? '}' : ']';
    }
    std::reverse(close.begin(), close.end());
    if (one_in(4)) return open;  // never closed
    return open + (one_in(2) ? "0" : "") + close;
}

void Mutator::mutate_once(std::string& data, std::span<const std::string> seeds) {
    const auto at = [&] { return data.empty() ? size_t{0} : size_t(below(data.size())); };
    switch (below(8)) {
        case 0:  // flip one bit
            if (!data.empty()) data[at()] ^= static_cast<char>(1u << below(8));
            break;
        case 1:  // set one byte to an edge value
            if (!data.empty()) {
                data[at()] = static_cast<char>(kInterestingBytes[below(sizeof kInterestingBytes)]);
            }
            break;
        case 2:  // cut the end off
            data.resize(at());
            break;
        case 3: {  // cut a span out of the middle
            const size_t from = at();
            data.erase(from, below(data.size() - from + 1));
            break;
        }
        case 4: {  // splice: our head, another seed's tail
            const std::string& other = seeds[below(seeds.size())];
            const size_t from = other.empty() ? 0 : below(other.size());
            data = data.substr(0, at()) + other.substr(from);
            break;
        }
        case 5:  // random bytes inserted
            data.insert(at(), random_bytes(16));
            break;
        case 6: {  // a span repeated
            const size_t from = at();
            const std::string span = data.substr(from, below(64));
            const size_t times = 1 + below(8);
            for (size_t i = 0; i < times; ++i) data.insert(from, span);
            break;
        }
        default:  // a little nesting dropped in
            data.insert(at(), deep_nesting(8));
            break;
    }
}

std::string Mutator::mutate(std::span<const std::string> seeds) {
    std::string data = seeds[below(seeds.size())];
    const size_t rounds = 1 + below(4);
    for (size_t i = 0; i < rounds; ++i) mutate_once(data, seeds);
    return data;
}

}  // namespace tarn::fuzz

#pragma once

// The seed corpus: a few small valid files per target, made by the test helpers' writers (and so
// the same on every run), from which the fuzzers start and which the replay test reads too.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace tov {
namespace fuzz {

// One seed: a file name (without folder) and its bytes.
struct SFuzzSeed {
    std::string name;
    std::vector<uint8_t> bytes;
};

// The seeds of the target of that name; empty for a name no target has.
std::vector<SFuzzSeed> makeFuzzSeeds(const std::string& target);

} // namespace fuzz
} // namespace tov

// Writes the seed corpus: make_fuzz_seeds <folder> [target ...] puts each target's seeds into
// <folder>/<target>/ (every target when none is named). Exits 1 when a folder or file cannot be
// written or a named target has no seeds.

#include "fuzz/FuzzSeeds.h"
#include "fuzz/FuzzTargets.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <folder> [target ...]\n", argv[0]);
        return 1;
    }
    std::vector<std::string> targets(argv + 2, argv + argc);
    if (targets.empty()) {
        for (const tov::fuzz::SFuzzTarget& target : tov::fuzz::getFuzzTargets()) {
            targets.push_back(target.name);
        }
    }
    for (const std::string& target : targets) {
        const std::vector<tov::fuzz::SFuzzSeed> seeds = tov::fuzz::makeFuzzSeeds(target);
        if (seeds.empty()) {
            std::fprintf(stderr, "ERR: no seeds for fuzz target %s\n", target.c_str());
            return 1;
        }
        const std::filesystem::path folder = std::filesystem::path(argv[1]) / target;
        std::error_code error;
        std::filesystem::create_directories(folder, error);
        for (const tov::fuzz::SFuzzSeed& seed : seeds) {
            std::ofstream out(folder / seed.name, std::ios::binary | std::ios::trunc);
            out.write(reinterpret_cast<const char*>(seed.bytes.data()),
                      static_cast<std::streamsize>(seed.bytes.size()));
            if (!out) {
                std::fprintf(stderr, "ERR: cannot write %s\n", (folder / seed.name).c_str());
                return 1;
            }
        }
        std::printf("%s: %zu seeds\n", target.c_str(), seeds.size());
    }
    return 0;
}

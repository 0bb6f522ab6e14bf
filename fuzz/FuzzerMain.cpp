// The libFuzzer program of one target, chosen at build time by TOV_FUZZ_TARGET (its name).

#include "engine/core/Logger.h"
#include "fuzz/FuzzTargets.h"

#include <cstdio>
#include <cstdlib>

namespace {

const tov::fuzz::SFuzzTarget* g_target = nullptr;

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    g_target = tov::fuzz::findFuzzTarget(TOV_FUZZ_TARGET);
    if (!g_target) {
        std::fprintf(stderr, "ERR: no fuzz target named %s\n", TOV_FUZZ_TARGET);
        std::exit(1);
    }
    // Every rejected input logs why; millions of such lines would only slow the search.
    // TOV_FUZZ_LOG=1 keeps them, to see what a saved input does.
    const char* log = std::getenv("TOV_FUZZ_LOG");
    if (!log || *log != '1') {
        tov::core::getLogger()->setThreshold(tov::core::LOG_USER);
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return g_target->run(data, size);
}

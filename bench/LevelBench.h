#pragma once

// What the level-tick benchmarks share: the play scene world of the test helpers (a play scene of
// the game's own classes with its template collection, a road of points in a line) and the timed
// runs of one tick against the frame budget.

#include "bench/BenchSupport.h"
#include "engine/core/Logger.h"
#include "tests/support/BusyLevel.h"

#include <cstdint>
#include <functional>
#include <string>
#include <utility>

namespace tov {
namespace bench {

// A frame of the game's loop at 60 frames a second.
constexpr uint32_t kTickMs = 15;
// What one tick may take: a millisecond of a 15 ms frame.
constexpr double kTickGoalSeconds = 0.001;

using SBenchLevelWorld = test::STemplatedPlayWorld;
using test::setRoadLine;

// Registers comparison against the tick goal: every run of the benchmark first calls prepare,
// untimed (it may build a level, or find the one it built before), and times the step it returns,
// one tick each.
inline void addTickComparison(const std::string& comparison, std::function<std::function<void()>()> prepare) {
    itemUnits()[comparison] = "ticks";
    addGoal(comparison, kTickGoalSeconds, "ticks");
    benchmark::RegisterBenchmark((comparison + "/" + kOurs).c_str(), [prepare](benchmark::State& state) {
        const std::function<void()> step = prepare();
        for (auto _ : state) {
            step();
        }
        state.SetItemsProcessed(state.iterations());
    })->Unit(benchmark::kMicrosecond);
}

// Runs the registered tick comparisons; INF lines (the units' and towers' searches log one per
// candidate) are off while they run.
inline int runTickComparisons(int argc, char** argv) {
    core::getLogger()->setThreshold(core::LOG_WARNING);
    const int result = runComparisons(argc, argv);
    core::getLogger()->setThreshold(core::LOG_INFO);
    return result;
}

// Times step, one tick each, against the tick goal under comparison.
inline int runTickComparison(int argc, char** argv, const std::string& comparison,
                             std::function<void()> step) {
    addTickComparison(comparison, [step]() { return step; });
    return runTickComparisons(argc, argv);
}

} // namespace bench
} // namespace tov

#pragma once

// Side-by-side runs: every benchmark is registered as "<comparison>/<side>", where side is "ours"
// for the engine's code and any other word for a peer doing the same work on the same input.
// After the runs, one "COMPARE" line per peer gives both rates and how many times longer ours
// took (above 1: ours is slower), which tools/bench gathers into its table; a comparison with a
// goal instead of a peer prints the goal in the peer's place (addGoal). A program run with
// repetitions compares the medians of the runs.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace tov {
namespace bench {

// The side that names the engine's own code.
inline const char* const kOurs = "ours";

// What the items of each comparison are ("docs", "quads", ...), for the printed rates.
inline std::map<std::string, std::string>& itemUnits() {
    static std::map<std::string, std::string> units;
    return units;
}

// Registers fn as the benchmark comparison/side; every iteration does one unit of work of
// bytes bytes and items items called itemUnit (0: not counted), the rates' units.
inline void addSide(const std::string& comparison, const std::string& side, int64_t bytes, int64_t items,
                    const std::string& itemUnit, std::function<void()> fn) {
    itemUnits()[comparison] = itemUnit;
    benchmark::RegisterBenchmark((comparison + "/" + side).c_str(), [=](benchmark::State& state) {
        for (auto _ : state) {
            fn();
        }
        if (bytes > 0) {
            state.SetBytesProcessed(state.iterations() * bytes);
        }
        if (items > 0) {
            state.SetItemsProcessed(state.iterations() * items);
        }
    })->Unit(benchmark::kMicrosecond);
}

// The goals of comparisons that have no peer: what one iteration may take, in seconds, and the
// name of its items. printComparisons prints a goal in the peer's place.
struct SGoal {
    double seconds;
    std::string itemUnit;
};
inline std::map<std::string, SGoal>& goals() {
    static std::map<std::string, SGoal> registered;
    return registered;
}

// Gives comparison a goal instead of a peer: an iteration of its "ours" side should take at most
// seconds; the comparison's line then shows the goal's rate and how many times the goal ours took
// (above 1: over the goal).
inline void addGoal(const std::string& comparison, double seconds, const std::string& itemUnit) {
    goals()[comparison] = SGoal{seconds, itemUnit};
}

// Keeps every finished run besides printing it as the console does.
class CComparingReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.error_occurred) {
                continue;
            }
            if (run.run_type == Run::RT_Iteration && run.repetitions <= 1) {
                m_runs.push_back(run);
            } else if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median") {
                m_runs.push_back(run);
                // Named by its comparison and side alone, as a single run is.
                m_runs.back().run_type = Run::RT_Iteration;
                m_runs.back().aggregate_name.clear();
            }
        }
    }

    // One line per peer of every comparison that ran with its "ours" side.
    void printComparisons() const {
        std::map<std::string, const Run*> ours;
        std::vector<std::pair<std::string, const Run*>> peers;
        for (const Run& run : m_runs) {
            const std::string name = run.benchmark_name();
            const size_t slash = name.rfind('/');
            if (slash == std::string::npos) {
                continue;
            }
            const std::string comparison = name.substr(0, slash);
            if (name.compare(slash + 1, std::string::npos, kOurs) == 0) {
                ours[comparison] = &run;
            } else {
                peers.emplace_back(name, &run);
            }
        }
        for (const auto& [comparison, our] : ours) {
            const auto goal = goals().find(comparison);
            if (goal == goals().end()) {
                continue;
            }
            const double seconds =
                our->GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(our->time_unit);
            std::printf("COMPARE %s vs goal | %s | %s | %.2f\n", comparison.c_str(), rateText(*our).c_str(),
                        perSecondText(1.0 / goal->second.seconds, goal->second.itemUnit).c_str(),
                        seconds / goal->second.seconds);
        }
        for (const auto& [name, peer] : peers) {
            const size_t slash = name.rfind('/');
            const auto found = ours.find(name.substr(0, slash));
            if (found == ours.end()) {
                continue;
            }
            const Run& our = *found->second;
            const double ratio = our.GetAdjustedRealTime() / peer->GetAdjustedRealTime();
            std::printf("COMPARE %s vs %s | %s | %s | %.2f\n", name.substr(0, slash).c_str(),
                        name.substr(slash + 1).c_str(), rateText(our).c_str(), rateText(*peer).c_str(),
                        ratio);
        }
        std::fflush(stdout);
    }

private:
    // MB/s when the run counted bytes, then items per second when it counted items (large numbers
    // with a k, M or G suffix); runs per second when it counted neither.
    static std::string rateText(const Run& run) {
        std::string text;
        char chunk[64];
        const auto bytes = run.counters.find("bytes_per_second");
        if (bytes != run.counters.end()) {
            std::snprintf(chunk, sizeof(chunk), "%.1f MB/s", bytes->second.value / 1e6);
            text = chunk;
        }
        const auto items = run.counters.find("items_per_second");
        double value = 0.0;
        std::string unit = "runs";
        if (items != run.counters.end()) {
            value = items->second.value;
            const std::string name = run.benchmark_name();
            unit = itemUnits()[name.substr(0, name.rfind('/'))];
        } else if (bytes == run.counters.end()) {
            const double seconds =
                run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
            value = seconds > 0 ? 1.0 / seconds : 0.0;
        } else {
            return text;
        }
        return text + (text.empty() ? "" : ", ") + perSecondText(value, unit);
    }

    // value units per second, a large value with a k, M or G suffix.
    static std::string perSecondText(double value, const std::string& unit) {
        const char* suffix = "";
        for (const char* next : {"k", "M", "G"}) {
            if (value < 1000.0) {
                break;
            }
            value /= 1000.0;
            suffix = next;
        }
        char chunk[64];
        std::snprintf(chunk, sizeof(chunk), "%.3g%s %s/s", value, suffix, unit.c_str());
        return chunk;
    }

    std::vector<Run> m_runs;
};

// The program's main once every side is registered: runs them and prints the comparisons. With
// repetitions above 1, each side runs that many times, the sides' runs shuffled together so that
// other work on the machine sways both alike, and the medians are compared.
inline int runComparisons(int argc, char** argv, int repetitions = 1) {
    std::vector<char*> arguments(argv, argv + argc);
    std::string repeat = "--benchmark_repetitions=" + std::to_string(repetitions);
    char interleave[] = "--benchmark_enable_random_interleaving=true";
    if (repetitions > 1) {
        // Before the caller's own arguments, which may override them.
        arguments.insert(arguments.begin() + 1, {&repeat[0], interleave});
    }
    argc = int(arguments.size());
    argv = arguments.data();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    CComparingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printComparisons();
    benchmark::Shutdown();
    return 0;
}

} // namespace bench
} // namespace tov

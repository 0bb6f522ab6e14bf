#pragma once

// Side-by-side runs: every benchmark is registered as "<comparison>/<side>", where side is "ours"
// for the engine's code and any other word for a peer doing the same work on the same input.
// After the runs, one "COMPARE" line per peer gives both rates and how many times longer ours
// took (above 1: ours is slower), which tools/bench gathers into its table; a comparison with a
// goal instead of a peer prints the goal in the peer's place (addGoal). A program run with
// repetitions compares the medians of the runs. A comparison made by addAlternating runs both
// sides by turns in one benchmark instead, and its line gives the median of its rounds.

#include <benchmark/benchmark.h>
#include <sched.h>

#include <cstdio>
#include <ctime>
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

// The processors the calling thread may run on.
inline int allowedCores() {
    cpu_set_t allowed;
    return sched_getaffinity(0, sizeof allowed, &allowed) == 0 ? CPU_COUNT(&allowed) : 1;
}

// Keeps the calling thread, and the threads it starts meanwhile, on the first count processors
// it may run on (0: on all of them; kThisCore: on the one it runs on now) while it lives; then
// gives the thread its old mask back.
class CCpuPin {
public:
    static constexpr int kThisCore = -1;

    explicit CCpuPin(int count) {
        sched_getaffinity(0, sizeof m_old, &m_old);
        cpu_set_t pinned;
        CPU_ZERO(&pinned);
        const int current = count == kThisCore ? sched_getcpu() : -1;
        if (current >= 0) {
            CPU_SET(current, &pinned);
            m_cores = 1;
        }
        for (int cpu = 0; current < 0 && cpu < CPU_SETSIZE && (count <= 0 || m_cores < count); ++cpu) {
            if (CPU_ISSET(cpu, &m_old)) {
                CPU_SET(cpu, &pinned);
                ++m_cores;
            }
        }
        sched_setaffinity(0, sizeof pinned, &pinned);
    }
    ~CCpuPin() { sched_setaffinity(0, sizeof m_old, &m_old); }
    CCpuPin(const CCpuPin&) = delete;
    CCpuPin& operator=(const CCpuPin&) = delete;

    // The processors the thread runs on.
    int cores() const { return m_cores; }

private:
    cpu_set_t m_old;
    int m_cores = 0;
};

// The processor time the calling thread has used, in seconds: time that other work on the
// machine takes from it is not counted.
inline double threadSeconds() {
    timespec now;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

// A comparison whose two sides run by turns in one benchmark (addAlternating).
struct SAlternation {
    std::string comparison;
    std::string peer;
    int64_t bytes;
    int64_t items;
    std::string itemUnit;
};
inline std::map<std::string, SAlternation>& alternations() {
    static std::map<std::string, SAlternation> registered;
    return registered;
}

// Registers comparison as one benchmark whose every iteration calls ours once and peer once (by
// turns which goes first), each timed by threadSeconds on one core, on the same work of bytes
// bytes and items itemUnit (0: not counted). It runs in rounds of the usual length; the
// comparison's line gives each side's median time per call and the median over the rounds of
// our time over the peer's, so that a busy moment of the machine sways one round of both sides
// alike rather than one side.
inline void addAlternating(const std::string& comparison, const std::string& peer, int64_t bytes,
                           int64_t items, const std::string& itemUnit, int rounds, std::function<void()> ours,
                           std::function<void()> peerFn) {
    const std::string name = comparison + "/" + kOurs + " by turns with " + peer;
    alternations()[name] = SAlternation{comparison, peer, bytes, items, itemUnit};
    const auto byTurns = [=](benchmark::State& state) {
        const CCpuPin pin(CCpuPin::kThisCore);
        double oursSeconds = 0.0;
        double peerSeconds = 0.0;
        bool oursFirst = true;
        for (auto _ : state) {
            const double start = threadSeconds();
            (oursFirst ? ours : peerFn)();
            const double middle = threadSeconds();
            (oursFirst ? peerFn : ours)();
            const double end = threadSeconds();
            (oursFirst ? oursSeconds : peerSeconds) += middle - start;
            (oursFirst ? peerSeconds : oursSeconds) += end - middle;
            oursFirst = !oursFirst;
            state.SetIterationTime(end - start);
        }
        const double calls = double(state.iterations());
        state.counters["ours_s"] = oursSeconds / calls;
        state.counters["peer_s"] = peerSeconds / calls;
        state.counters["ratio"] = peerSeconds > 0.0 ? oursSeconds / peerSeconds : 0.0;
    };
    benchmark::RegisterBenchmark(name.c_str(), byTurns)
        ->UseManualTime()
        ->Repetitions(rounds)
        ->Unit(benchmark::kMicrosecond);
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

// A comparison run by turns: the rounds' ratios of our time over the peer's, then the COMPARE line
// with both sides' rates (as text) and the median ratio.
inline void printRoundsComparison(const std::string& comparison, const std::string& peer,
                                  const std::vector<double>& ratios, const std::string& ourRate,
                                  const std::string& peerRate, double ratio) {
    std::string rounds;
    for (const double each : ratios) {
        char chunk[32];
        std::snprintf(chunk, sizeof(chunk), " %.3f", each);
        rounds += chunk;
    }
    std::printf("%s vs %s: our time over the peer's in %zu rounds:%s\n", comparison.c_str(), peer.c_str(),
                ratios.size(), rounds.c_str());
    std::printf("COMPARE %s vs %s, median of %zu rounds by turns | %s | %s | %.2f\n", comparison.c_str(),
                peer.c_str(), ratios.size(), ourRate.c_str(), peerRate.c_str(), ratio);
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
            if (alternations().count(run.run_name.function_name) != 0) {
                keepAlternation(run);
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
        for (const auto& [name, rounds] : m_alternations) {
            if (!rounds.hasMedians) {
                continue;
            }
            const SAlternation& alternation = alternations()[name];
            printRoundsComparison(alternation.comparison, alternation.peer, rounds.ratios,
                                  alternationRate(alternation, rounds.ours),
                                  alternationRate(alternation, rounds.peer), rounds.ratio);
        }
        std::fflush(stdout);
    }

private:
    // The counters of an alternating benchmark's rounds and of their medians.
    void keepAlternation(const Run& run) {
        SAlternationRounds& rounds = m_alternations[run.run_name.function_name];
        if (run.run_type == Run::RT_Iteration) {
            rounds.ratios.push_back(counterValue(run, "ratio"));
        } else if (run.aggregate_name == "median") {
            rounds.ours = counterValue(run, "ours_s");
            rounds.peer = counterValue(run, "peer_s");
            rounds.ratio = counterValue(run, "ratio");
            rounds.hasMedians = true;
        }
    }

    static double counterValue(const Run& run, const char* name) {
        const auto found = run.counters.find(name);
        return found == run.counters.end() ? 0.0 : found->second.value;
    }

    // The rate of one side of an alternation that took seconds per call.
    static std::string alternationRate(const SAlternation& alternation, double seconds) {
        const double calls = seconds > 0.0 ? 1.0 / seconds : 0.0;
        std::string text;
        if (alternation.bytes > 0) {
            char chunk[64];
            std::snprintf(chunk, sizeof(chunk), "%.1f MB/s, ", calls * double(alternation.bytes) / 1e6);
            text = chunk;
        }
        return alternation.items > 0
                   ? text + perSecondText(calls * double(alternation.items), alternation.itemUnit)
                   : text + perSecondText(calls, "runs");
    }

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
    // Our time over the peer's in each round of an alternation; the medians over the rounds of
    // each side's seconds per call and of that ratio.
    struct SAlternationRounds {
        std::vector<double> ratios;
        double ours = 0.0;
        double peer = 0.0;
        double ratio = 0.0;
        bool hasMedians = false;
    };
    // By benchmark name.
    std::map<std::string, SAlternationRounds> m_alternations;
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

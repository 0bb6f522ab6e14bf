#pragma once

// Sides of a drawing comparison run by turns in one process: rounds in a shuffled order (a fixed
// seed), each side a turn of several frames per round on the cores its cell pinned, every frame
// timed on the wall clock (the sides draw on several threads). A side's figure is the median of
// its rounds; a comparison's ratio is the median over the rounds of our time over the peer's, so
// that a busy moment of the machine sways one round of both sides alike rather than one side.

#include "bench/BenchSupport.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <random>
#include <regex>
#include <string>
#include <vector>

namespace bench {

// One side: a name and one frame of its work.
struct STurnSide {
    std::string name;
    std::function<void()> frame;
};

// Seconds per frame of every side in every round: [side][round].
using TTurnTimes = std::vector<std::vector<double>>;

inline double medianOf(std::vector<double> values) {
    if (values.empty()) {
        return 0.0;
    }
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : 0.5 * (values[middle - 1] + values[middle]);
}

// Runs every side once to warm it up and to size its turn (frames enough for turnSeconds, at
// least 3), then rounds rounds of one turn per side in a shuffled order.
inline TTurnTimes runByTurns(const std::vector<STurnSide>& sides, int rounds, double turnSeconds) {
    using TClock = std::chrono::steady_clock;
    auto seconds = [](TClock::time_point from, TClock::time_point to) {
        return std::chrono::duration<double>(to - from).count();
    };
    std::vector<int> frames(sides.size(), 3);
    for (size_t s = 0; s < sides.size(); ++s) {
        sides[s].frame();
        const TClock::time_point start = TClock::now();
        sides[s].frame();
        const double once = std::max(seconds(start, TClock::now()), 1e-6);
        frames[s] = std::max(3, int(turnSeconds / once));
    }
    TTurnTimes times(sides.size());
    std::vector<size_t> order(sides.size());
    for (size_t s = 0; s < order.size(); ++s) {
        order[s] = s;
    }
    std::mt19937 random(1234);
    for (int round = 0; round < rounds; ++round) {
        std::shuffle(order.begin(), order.end(), random);
        for (size_t s : order) {
            const TClock::time_point start = TClock::now();
            for (int f = 0; f < frames[s]; ++f) {
                sides[s].frame();
            }
            times[s].push_back(seconds(start, TClock::now()) / frames[s]);
        }
    }
    return times;
}

// The COMPARE line tools/bench gathers (our frame rate, the peer's, the median over the rounds of
// our time over the peer's) and the rounds' ratios before it.
inline void printTurnComparison(const std::string& comparison, const std::string& peer,
                                const std::vector<double>& ours, const std::vector<double>& peerTimes) {
    std::vector<double> ratios;
    for (size_t round = 0; round < ours.size() && round < peerTimes.size(); ++round) {
        ratios.push_back(peerTimes[round] > 0.0 ? ours[round] / peerTimes[round] : 0.0);
    }
    auto rate = [](const std::vector<double>& seconds) {
        char text[32];
        std::snprintf(text, sizeof text, "%.1f fps", 1.0 / medianOf(seconds));
        return std::string(text);
    };
    tov::bench::printRoundsComparison(comparison, peer, ratios, rate(ours), rate(peerTimes),
                                      medianOf(ratios));
    std::fflush(stdout);
}

// The regex of --benchmark_filter=... among the arguments (tools/bench passes its filter so);
// every comparison when there is none.
inline std::regex comparisonFilter(int argc, char** argv) {
    const std::string flag = "--benchmark_filter=";
    std::string pattern = ".";
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument.compare(0, flag.size(), flag) == 0) {
            pattern = argument.substr(flag.size());
        }
    }
    return std::regex(pattern);
}

} // namespace bench

// One tick of a running level's units against the frame budget the game logic gets: the human
// controller's (its workers and warriors, serving queued requests), the enemy controller's (its
// spawn schedule and its enemies walking, acting on fields, fighting warriors) and the level
// objects' updates, in the play scene's order. The level at 1x: 100 road points, 40 level objects
// (20 fields worked by workers, 20 idle buildings), 20 workers with 10 more requests queued, 3
// warriors and 30 enemies of five kinds, kept so: every 1000 ticks the dead enemies are replaced
// and the broken fields grow again and ask for a worker. At 2x, 4x and 8x every count is that
// many times larger (53 to 424 units), so that a tick that grows faster than its level shows. The
// play scene, its controllers and its units are the game's own classes, bound as a level load
// binds them (tests/support/BusyLevel.h).

#include "bench/LevelBench.h"

#include <cstdio>
#include <memory>
#include <string>

namespace {

using namespace tov;

// One level at a time: a benchmark's runs find the level its first run built.
std::unique_ptr<test::SBusyLevel> g_level;
uint32_t g_ticks = 0;

test::SBusyLevel* levelOfScale(uint32_t scale) {
    if (g_level == nullptr || g_level->options.scale != scale) {
        if (g_level != nullptr) {
            std::printf("After: %s\n", g_level->describe().c_str());
        }
        g_level.reset();
        test::SBusyLevelOptions options;
        options.scale = scale;
        g_level = std::make_unique<test::SBusyLevel>(options);
        g_ticks = 0;
        if (g_level->scene != nullptr) {
            std::printf("Level %ux: %s\n", scale, g_level->describe().c_str());
        }
    }
    return g_level->scene != nullptr ? g_level.get() : nullptr;
}

} // namespace

int main(int argc, char** argv) {
    for (uint32_t scale : {1u, 2u, 4u, 8u}) {
        const uint32_t units = 53 * scale;
        const std::string comparison = "units tick " + std::to_string(scale) + "x, " + std::to_string(units) +
                                       " units, " + std::to_string(40 * scale) + " objects";
        bench::addTickComparison(comparison, [scale]() -> std::function<void()> {
            test::SBusyLevel* level = levelOfScale(scale);
            if (level == nullptr) {
                std::fprintf(stderr, "ERR: the %ux level did not load\n", scale);
                return [] {};
            }
            return [level]() {
                level->tick();
                // Every 15 s of play.
                if (++g_ticks % 1000 == 0) {
                    level->topUp();
                }
            };
        });
    }
    const int result = bench::runTickComparisons(argc, argv);
    if (g_level != nullptr && g_level->scene != nullptr) {
        std::printf("After: %s\n", g_level->describe().c_str());
    }
    g_level.reset();
    return result;
}

#pragma once

// The world warriors and enemies are tested in together: the units' world with a real enemy
// controller beside the human controller, the enemy kinds' looks and the level's spawn records.

#include "engine/core/ReferenceCounted.h"
#include "game/units/EnemyControllerNode.h"
#include "game/units/EnemyNode.h"
#include "game/units/WarriorNode.h"
#include "tests/support/UnitSupport.h"

#include <cstdint>
#include <string>

namespace tov {
namespace test {

// The units' world whose scene answers a real enemy controller, held under the level node at
// (0, 0), so that enemies and warriors stand at their graph positions. Every enemy look ("ogre",
// "golem", "golem_fire", "birdman", "evil_flower", "spirit", "shaman", "goblin", "snowman",
// "yetti", "boss_warrior", "monkey") holds the probes "worker", "n1", "blast", "arrow" and "anim",
// the hidden probes "g1" and "frost", the hidden bar "timing" (80 x 10 "full") and the 40 x 40
// probe "zone" at (-20, -20).
struct SEnemyWorld {
    explicit SEnemyWorld(const std::string& objectsXml = "<GameConfiguration></GameConfiguration>");
    ~SEnemyWorld();
    SEnemyWorld(const SEnemyWorld&) = delete;
    SEnemyWorld& operator=(const SEnemyWorld&) = delete;

    // Adds the "Enemy" elements (text) to the level's spawn records (before startLevel).
    void addSpawns(const std::string& enemyElements);
    // The level starts: the human controller (unless withoutHumans, which leaves the scene without
    // one), then the enemy controller are bound to the scene.
    void startLevel(int32_t levelNumber = 5, bool withoutHumans = false);
    // times ticks of ms: the human controller's, then the enemy controller's, with every unit's
    // absolute place brought up to date after each, as a drawn frame would.
    void tick(uint32_t ms, int times = 1);
    // Ticks of ms until done() holds, at most limit of them; whether it held.
    template <class F> bool tickUntil(F done, uint32_t ms = 30, int limit = 3000) {
        for (int i = 0; i < limit && !done(); ++i) {
            tick(ms);
        }
        return done();
    }
    // A new enemy of kind at point, as the controller spawns it; borrowed.
    game::CNewEnemyNode* spawn(const char* kind, int32_t point);
    // A new warrior of the human controller; borrowed.
    game::CWarriorNode* addWarrior();
    // Brings every unit's absolute place up to date.
    void place();

    SUnitWorld units;
    core::CRefHolder<game::CEnemyControllerNode> enemies;
};

// Whether the probe part was asked for state since the last look (the engine's own focus states
// aside); the notes are cleared.
bool playedSince(scene::CBaseNode* probe, const char* state);

} // namespace test
} // namespace tov

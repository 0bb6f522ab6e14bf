#pragma once

// A running level kept busy, for the units' benchmarks and for the test that follows every unit
// of it tick by tick: a play scene of the game's own classes with a template collection, a road
// zig-zagging over the play field, fields worked by workers, idle buildings, warriors on patrol
// and enemies of five kinds on the roads, each count times a scale.

#include "engine/core/MathTypes.h"
#include "engine/core/ReferenceCounted.h"
#include "engine/scene/TemplateCollectionNode.h"
#include "tests/support/PlaySceneSupport.h"
#include "tests/support/SceneFileWriter.h"

#include <cstdint>
#include <functional>
#include <string>

namespace tov {
namespace test {

// The play scene world with a template collection the scene manager looks templates up in.
struct STemplatedPlayWorld {
    STemplatedPlayWorld();

    // Loads root and adds it to the collection; a root that does not load is left out.
    void addTemplate(const SSceneNodeDesc& root);

    SPlaySceneWorld world;
    core::CRefHolder<scene::CTemplateCollectionNode> templates;
    // Held by the world; null until a level loaded.
    CTestPlayScene* scene = nullptr;
};

// Replaces the level's road by count points at pointAt (index), each linked to the one before.
void setRoadLine(SPlayLevel& level, uint32_t count, const std::function<core::CVector3d(uint32_t)>& pointAt);

// What a busy level holds besides its units.
struct SBusyLevelOptions {
    // Every count of the level times this: 100 road points, 20 fields, 20 buildings, 20 workers
    // with 10 more requests queued, 3 warriors, 30 enemies.
    uint32_t scale = 1;
    // Also roads past every other point, and after the fields and buildings, per scale: two
    // dangerous rocks (their first part stops everyone, their "enemy_zone" the enemies), a
    // teleport (its "image" and "second" stop every enemy) and a gate whose "second_port" stops
    // the enemies.
    bool dangers = false;
};

// The level, loaded, bound as a level load binds it, seeded and under way after 3 s of ticks:
// workers at their fields, warriors on patrol, enemies on the roads.
struct SBusyLevel : STemplatedPlayWorld {
    explicit SBusyLevel(const SBusyLevelOptions& options = SBusyLevelOptions());

    // Keeps the level busy: as many enemies as at the start (the dead replaced at the far end of
    // the road), and every field an enemy broke growing again with a worker asked for it.
    void topUp();
    // The units' part of a running level's tick, in the play scene's order (the human controller,
    // the enemy controller, the level objects); the units' absolute places brought up to date as
    // a drawn frame would.
    void tick();
    // How many workers work, warriors fight and enemies walk, on one line.
    std::string describe() const;

    const SBusyLevelOptions options;
    const uint32_t roadPoints;
    const uint32_t fields;
    const uint32_t buildings;
    const uint32_t workers;
    const uint32_t queued;
    const uint32_t warriors;
    const uint32_t enemies;
    SSeededRandom random{1234};
};

// The point of the busy level's road at index: rows of 25, 40 apart, every other one 20 lower.
core::CVector3d busyRoadPoint(uint32_t index);

} // namespace test
} // namespace tov

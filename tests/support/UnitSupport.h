#pragma once

// The world the units and the human controller are tested in: the level objects' world with a
// real human controller of the level, the play scene's worker template and the warriors'
// template, and the interface's "arrow_top".

#include "engine/core/MathTypes.h"
#include "engine/core/ReferenceCounted.h"
#include "game/units/HumanControllerNode.h"
#include "game/units/WorkerNode.h"
#include "tests/support/LevelFiles.h"
#include "tests/support/LevelObjectSupport.h"

#include <cstdint>
#include <string>
#include <vector>

namespace tov {
namespace test {

// The level objects' world (road points 0 (0, 0), 1 (100, 0), 2 (200, 100), 3 (300, 100)) whose
// scene answers a real human controller named "0" (home point 0) at (10, 20) under the level
// node. Its template "controller" holds the "door" at (5, 5), so that units stand at home at the
// offset (15, 25); the button "add_warrior_button" at (30, 40); the picture "image" with the
// hidden "1", "2" and "3"; three "workers" indicators; two "warriors" indicators, each with a
// "timing" probe. The worker template holds the probes "worker" and "dust", "timing" with the
// 80 x 10 sprite "full", and the hidden "health", "aura" and "aura_slow". The template "warrior"
// and the skins' "warrior_sun", "warrior_rain", "warrior_wind", "warrior_lightning" and
// "warrior_snow" hold the probes "worker", "arrow" and "anim", the hidden probes "health" and
// "ring", the bar "timing" and the 40 x 60 sprite "zone_weather" at (-20, -40). The interface holds the probe
// "arrow_top". The enemy controller is the world's fake.
struct SUnitWorld {
    explicit SUnitWorld(const std::string& objectsXml = "<GameConfiguration></GameConfiguration>");
    ~SUnitWorld();
    SUnitWorld(const SUnitWorld&) = delete;
    SUnitWorld& operator=(const SUnitWorld&) = delete;

    // The level starts at levelNumber: the controller is bound to the scene (initLevel).
    game::CHumanControllerNode* startLevel(int32_t levelNumber = 5);
    // Replaces the road graph (before startLevel and before objects are set up).
    void setRoads(const std::vector<core::CVector3d>& points, const std::vector<RoadEdge>& edges);
    // times updates of the controller by ms each, every unit's absolute place brought up to date
    // after each, as a drawn frame would.
    void tick(uint32_t ms, int times = 1);
    // Ticks of ms until the worker is in state, at most limit of them; whether it got there.
    bool tickUntilState(game::CWorkerNode* worker, int32_t state, uint32_t ms = 30, int limit = 2000);
    // The interface's "arrow_top".
    scene::CBaseNode* arrowTop() const;

    SLevelObjectWorld objects;
    core::CRefHolder<game::CHumanControllerNode> humans;
    // Held by the objects' world.
    scene::CBaseNode* workerTemplate = nullptr;
};

} // namespace test
} // namespace tov

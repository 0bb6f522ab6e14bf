#pragma once

// What the level-tick benchmarks share: a play scene of the game's own classes with its template
// collection, a road of points in a line, and the timed run of one tick against the frame budget.

#include "bench/BenchSupport.h"
#include "engine/core/Logger.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/TemplateCollectionNode.h"
#include "game/shell/GameController.h"
#include "tests/support/LogCapture.h"
#include "tests/support/PlaySceneSupport.h"
#include "tests/support/SceneSupport.h"

#include <cstdint>
#include <functional>
#include <string>

namespace tov {
namespace bench {

// A frame of the game's loop at 60 frames a second.
constexpr uint32_t kTickMs = 15;
// What one tick may take: a millisecond of a 15 ms frame.
constexpr double kTickGoalSeconds = 0.001;

// The play scene world with a template collection the scene manager looks templates up in.
struct SBenchLevelWorld {
    SBenchLevelWorld() {
        templates.set(new scene::CTemplateCollectionNode(content::CCreationParams(), nullptr, nullptr));
        world.controller->getSceneManager()->setTemplateCollection(templates.get());
    }

    // Loads root and adds it to the collection; a root that does not load is left out.
    void addTemplate(const test::SSceneNodeDesc& root) {
        core::CRefHolder<scene::CBaseNode> node(
            new scene::CBaseNode(content::CCreationParams(), nullptr, nullptr));
        if (test::loadSceneText(node.get(), test::writeSceneFile(root), world.factory.get())) {
            templates->addTemplate(node.get());
        }
    }

    test::SPlaySceneWorld world;
    core::CRefHolder<scene::CTemplateCollectionNode> templates;
    test::CTestPlayScene* scene = nullptr;
};

// Replaces the level's road by count points at pointAt (index), each linked to the one before.
inline void setRoadLine(test::SPlayLevel& level, uint32_t count,
                        const std::function<core::CVector3d(uint32_t)>& pointAt) {
    level.points.clear();
    level.edges.clear();
    for (uint32_t i = 0; i < count; ++i) {
        level.points.push_back(pointAt(i));
        if (i > 0) {
            level.edges.emplace_back(i - 1, i);
        }
    }
}

// Times step, one tick each, against the tick goal under comparison; INF lines (the units' and
// towers' searches log one per candidate) are off while it runs.
inline int runTickComparison(int argc, char** argv, const std::string& comparison,
                             std::function<void()> step) {
    addSide(comparison, kOurs, 0, 1, "ticks", std::move(step));
    addGoal(comparison, kTickGoalSeconds, "ticks");
    core::getLogger()->setThreshold(core::LOG_WARNING);
    const int result = runComparisons(argc, argv);
    core::getLogger()->setThreshold(core::LOG_INFO);
    return result;
}

} // namespace bench
} // namespace tov

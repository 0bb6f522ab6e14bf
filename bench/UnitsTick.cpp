// One tick of a running level's units against the frame budget the game logic gets: the human
// controller's (its workers and warriors, serving queued requests), the enemy controller's (its
// spawn schedule and its enemies walking, acting on fields, fighting warriors) and the level
// objects' updates, in the play scene's order. The level: 100 road points, 40 level objects (20
// fields worked by workers, 20 idle buildings), 20 workers with 10 more requests queued, 3
// warriors and 30 enemies of five kinds, kept so: every 1000 ticks the dead enemies are replaced
// and the broken fields grow again and ask for a worker. The play scene, its controllers and its units are
// the game's own classes, bound as a level load binds them.

#include "bench/LevelBench.h"
#include "game/units/WorkerNode.h"
#include "tests/support/LevelObjectSupport.h"

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace tov;
using bench::kTickMs;
using test::keyXml;
using test::objectXml;
using test::SSceneNodeDesc;
using test::stageXml;

constexpr uint32_t kRoadPoints = 100;
constexpr uint32_t kFields = 20;
constexpr uint32_t kBuildings = 20;
constexpr uint32_t kWorkers = 20;
constexpr uint32_t kQueued = 10;
constexpr uint32_t kWarriors = 3;
constexpr uint32_t kEnemies = 30;
const char* const kKinds[] = {"ogre", "goblin", "stone_golem", "spirit", "fire_golem"};
const char* const kLooks[] = {"warrior", "ogre", "goblin", "golem", "spirit", "golem_fire"};

std::string objectsXml() {
    return "<GameConfiguration>" +
           objectXml("pump_field",
                     stageXml("grow", keyXml("worker_count", "1") + keyXml("work_time", "1000000000")) +
                         stageXml("simple_broken_stage") + stageXml("reset_stage") + stageXml("water_stage") +
                         stageXml("start_fire_stage") + stageXml("fire_broken_stage")) +
           objectXml("building", stageXml("default", keyXml("food", "50"))) + "</GameConfiguration>";
}

// A road zig-zagging over the play field, marked for patrols.
core::CVector3d roadPoint(uint32_t i) {
    return core::CVector3d(40.0f * static_cast<float>(i % 25),
                           60.0f * static_cast<float>(i / 25) + (i % 2 == 0 ? 0.0f : 20.0f), 1.0f);
}

struct SBusyLevel : bench::SBenchLevelWorld {
    SBusyLevel() {
        test::CLogCapture quiet;
        addTemplate(
            SSceneNodeDesc("BaseNode", "bar", {},
                           {SSceneNodeDesc("SpriteNode", "full", {{"vector3d", "Bounds", "80;10;0"}})}));
        for (const char* look : kLooks) {
            addTemplate(
                SSceneNodeDesc("BaseNode", look, {},
                               {SSceneNodeDesc("BaseNode", "worker"), SSceneNodeDesc("BaseNode", "g1"),
                                SSceneNodeDesc("BaseNode", "n1"), SSceneNodeDesc("BaseNode", "health"),
                                SSceneNodeDesc("ControlNode", "timing", {{"string", "TemplateName", "bar"}}),
                                SSceneNodeDesc("BaseNode", "zone",
                                               {{"vector3d", "Position", "-20;-20;0"},
                                                {"vector3d", "Bounds", "40;40;0"}})}));
        }

        test::SPlayLevel level;
        bench::setRoadLine(level, kRoadPoints, [](uint32_t i) { return roadPoint(i); });
        level.objects = objectsXml();
        for (uint32_t i = 0; i < kFields + kBuildings; ++i) {
            const core::CVector3d place = roadPoint(10 + 2 * i);
            level.levelObjects.push_back(
                test::levelObjectDesc(i < kFields ? "pump_field" : "building", place.x, place.y));
        }
        scene = world.load(level);
        if (scene == nullptr) {
            return;
        }
        game::CHumanControllerNode* humans = scene->getHumanController();
        for (uint32_t i = 1; i < kWorkers; ++i) {
            humans->addWorker(0);
        }
        for (uint32_t i = 0; i < kWarriors; ++i) {
            humans->addWarrior();
        }
        for (uint32_t i = 0; i < kFields + kQueued; ++i) {
            humans->sendNearestWorker(scene->getLevelObject(i % kFields), false);
        }
        topUp();
        scene->callUpdateAbsoluteTransform();
        // Under way: workers at their fields, warriors on patrol, enemies on the roads.
        for (uint32_t ms = 0; ms < 3000; ms += kTickMs) {
            tick();
        }
    }

    // Keeps the level busy: as many enemies as at the start (the dead replaced at the far end of
    // the road), and every field an enemy broke growing again with a worker asked for it.
    void topUp() {
        game::CEnemyControllerNode* enemies = scene->getEnemyController();
        for (uint32_t i = enemies->getEnemyCount(); i < kEnemies; ++i) {
            enemies->spawnEnemy(core::CString(kKinds[i % 5]), static_cast<int32_t>(kRoadPoints - 1 - 2 * i));
        }
        for (uint32_t i = 0; i < kFields; ++i) {
            game::CUniversalObjectNode* field = scene->getLevelObject(i);
            if (field->getStageName() != "grow") {
                field->setStage(core::CString("grow"));
                scene->getHumanController()->sendNearestWorker(field, false);
            }
        }
    }

    // The units' part of a running level's tick, in the play scene's order; the units' absolute
    // places brought up to date as a drawn frame would.
    void tick() {
        scene->getHumanController()->update(kTickMs);
        scene->getEnemyController()->update(kTickMs);
        for (uint32_t i = 0; i < scene->getLevelObjectCount(); ++i) {
            scene->getLevelObject(i)->update(kTickMs);
        }
        scene->getHumanController()->callUpdateAbsoluteTransform();
        scene->getEnemyController()->callUpdateAbsoluteTransform();
    }

    // How many workers work, warriors fight and enemies walk.
    void describe() const {
        const game::CHumanControllerNode* humans = scene->getHumanController();
        const game::CEnemyControllerNode* enemies = scene->getEnemyController();
        uint32_t working = 0;
        uint32_t fighting = 0;
        uint32_t walking = 0;
        for (uint32_t i = 0; i < humans->getWorkerCount(); ++i) {
            working += humans->getWorker(i)->getState() == 2 ? 1 : 0;
        }
        for (uint32_t i = 0; i < humans->getWarriorCount(); ++i) {
            fighting += humans->getWarrior(i)->getState() == 5 ? 1 : 0;
        }
        for (uint32_t i = 0; i < enemies->getEnemyCount(); ++i) {
            const int32_t state = enemies->getEnemy(i)->getState();
            walking += state == 0 || state == 1 ? 1 : 0;
        }
        std::printf(
            "Level: %u road points, %u objects, %u workers (%u working, %u requests queued), %u warriors "
            "(%u fighting), %u enemies (%u walking)\n",
            kRoadPoints, scene->getLevelObjectCount(), humans->getWorkerCount(), working,
            humans->getPendingWorkerCount(), humans->getWarriorCount(), fighting, enemies->getEnemyCount(),
            walking);
    }

    test::SSeededRandom random{1234};
};

} // namespace

int main(int argc, char** argv) {
    std::unique_ptr<SBusyLevel> level(new SBusyLevel());
    if (level->scene == nullptr) {
        std::fprintf(stderr, "ERR: the level did not load\n");
        return 1;
    }
    level->describe();
    const std::string comparison = "units tick, 20 workers, 3 warriors, 30 enemies";
    SBusyLevel* running = level.get();
    uint32_t ticks = 0;
    const int result = tov::bench::runTickComparison(argc, argv, comparison, [running, &ticks]() {
        running->tick();
        // Every 15 s of play.
        if (++ticks % 1000 == 0) {
            running->topUp();
        }
    });
    level->describe();
    level.reset();
    return result;
}

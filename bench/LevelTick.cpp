// One tick of a running level against the frame budget the game logic gets: the units' updates
// (workers, warriors, the enemy schedule and the enemies), every level object's update, every
// weather tower's update, then the advance of every selectable cloud, which hands a cloud at the
// end of its weather tick back to the towers of its kind. The level: 47 road points, 40 level
// objects (8 towers shooting at the enemies and 12 fields worked by workers, with their bars and
// frame animations; 20 idle buildings testing their readiness markers), 5 weather towers whose
// clouds fly, 12 workers, 6 warriors and 15 enemies (those the towers kill replaced every 1000
// ticks). The play scene, its controllers and its units are the game's own classes, bound as a
// level load binds them.

#include "bench/LevelBench.h"
#include "game/level/GraphMov.h"
#include "game/objects/WeatherNode.h"
#include "game/objects/WeatherTowerNode.h"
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

constexpr uint32_t kRoadPoints = 47;
constexpr uint32_t kTowers = 8;
constexpr uint32_t kFields = 12;
constexpr uint32_t kBuildings = 20;
constexpr uint32_t kWorkers = 12;
constexpr uint32_t kWarriors = 6;
constexpr uint32_t kEnemies = 15;
// A work that outlasts any run.
const std::string kForever = "1000000000";

const char* const kTowerStages[] = {"lightning_tower_default", "wind_tower_default", "sun_tower_default"};
const char* const kAltars[] = {"altar_rain", "altar_lightning", "altar_sun", "altar_wind", "altar_snow"};

std::string objectsXml() {
    std::string towers;
    for (const char* stage : kTowerStages) {
        towers += objectXml(std::string("tower_") + stage,
                            stageXml(stage, keyXml("work_time", kForever) + keyXml("micro_work_time", "100") +
                                                keyXml("specific_mid_function", "tower_attack")));
    }
    return "<GameConfiguration>" + towers +
           objectXml("field", stageXml("grow", keyXml("worker_count", "1") + keyXml("work_time", kForever) +
                                                   "<common_anim A=\"crop\"/>")) +
           objectXml("building", stageXml("default", keyXml("food", "50") + keyXml("wood", "20"))) +
           "</GameConfiguration>";
}

SSceneNodeDesc at(const std::string& name, uint32_t point, std::vector<SSceneNodeDesc> children = {},
                  const char* templateName = nullptr) {
    const core::CVector3d position = test::SLevelObjectWorld::roadPoint(static_cast<int32_t>(point));
    SSceneNodeDesc object = test::levelObjectDesc(name, position.x, position.y);
    if (templateName != nullptr) {
        object.properties.push_back({"string", "TemplateName", templateName});
    }
    object.children = std::move(children);
    return object;
}

// The level, bound and running, with its units placed and its clouds flying.
struct SRunningLevel : bench::SBenchLevelWorld {
    SRunningLevel() {
        test::CLogCapture quiet;
        addTemplate(
            SSceneNodeDesc("BaseNode", "bar", {},
                           {SSceneNodeDesc("SpriteNode", "full", {{"vector3d", "Bounds", "80;10;0"}})}));
        addTemplate(
            SSceneNodeDesc("BaseNode", "towerParts", {},
                           {test::flightDesc("bullet", "fire"), SSceneNodeDesc("BaseNode", "blast1")}));

        test::SPlayLevel level;
        bench::setRoadLine(level, kRoadPoints, [](uint32_t i) {
            return test::SLevelObjectWorld::roadPoint(static_cast<int32_t>(i));
        });
        level.objects = objectsXml();
        uint32_t point = 0;
        for (uint32_t i = 0; i < kTowers; ++i) {
            level.levelObjects.push_back(
                at(std::string("tower_") + kTowerStages[i % 3], point++, {}, "towerParts"));
        }
        for (uint32_t i = 0; i < kFields; ++i) {
            std::vector<SSceneNodeDesc> frames;
            for (int frame = 0; frame < 5; ++frame) {
                frames.push_back(SSceneNodeDesc("BaseNode", "f" + std::to_string(frame),
                                                {{"bool", "Visible", frame == 0 ? "true" : "false"}}));
            }
            level.levelObjects.push_back(
                at("field", point++,
                   {SSceneNodeDesc("ControlNode", "timing", {{"string", "TemplateName", "bar"}}),
                    SSceneNodeDesc("BaseNode", "crop", {}, frames)}));
        }
        for (uint32_t i = 0; i < kBuildings; ++i) {
            level.levelObjects.push_back(at("building", point++, {SSceneNodeDesc("BaseNode", "marker")}));
        }
        for (const char* altar : kAltars) {
            level.towers.push_back(at("tower", point++, {}, altar));
            level.towers.back().type = "GWeatherTowerNode";
        }
        scene = world.load(level);
        if (scene == nullptr) {
            return;
        }
        game::CHumanControllerNode* humans = scene->getHumanController();
        for (uint32_t i = 0; i < kWorkers; ++i) {
            humans->addWorker(0);
        }
        for (uint32_t i = 0; i < kWarriors; ++i) {
            humans->addWarrior();
        }
        game::CEnemyControllerNode* enemies = scene->getEnemyController();
        for (uint32_t i = 0; i < kEnemies; ++i) {
            enemies->spawnEnemy(core::CString("ogre"), static_cast<int32_t>(i));
            // Along the roads, among the towers.
            enemies->getEnemy(i)->setPosition(core::CVector3d(60.0f * i, 40.0f * (i % 4), 0.0f));
        }
        scene->callUpdateAbsoluteTransform();

        // The towers and the fields work; the buildings wait for the player.
        for (uint32_t i = 0; i < kTowers + kFields; ++i) {
            game::CUniversalObjectNode* object = scene->getLevelObject(i);
            if (i < kTowers) {
                object->startStage(nullptr);
            } else {
                object->startStage(humans->getWorker(i - kTowers));
            }
        }
        // The weather towers charge their first clouds.
        for (uint32_t ms = 0; ms < 6000; ms += kTickMs) {
            tick();
        }
        launchParkedClouds();
    }

    // The tick of a running level, in the play scene's order: the units (the human controller's
    // workers and warriors, the enemy controller's schedule and enemies), the level objects, the
    // weather towers and the clouds; the units' absolute places brought up to date as a drawn frame
    // would.
    void tick() {
        scene->getHumanController()->update(kTickMs);
        scene->getEnemyController()->update(kTickMs);
        for (uint32_t i = 0; i < scene->getLevelObjectCount(); ++i) {
            scene->getLevelObject(i)->update(kTickMs);
        }
        for (uint32_t i = 0; i < scene->getWeatherTowerCount(); ++i) {
            scene->getWeatherTower(i)->update(kTickMs);
        }
        for (uint32_t i = 0; i < scene->getWeatherCloudCount(); ++i) {
            game::GWeatherNode* cloud = scene->getWeatherCloud(i);
            if (cloud->isActive() && cloud->advance(kTickMs)) {
                for (uint32_t t = 0; t < scene->getWeatherTowerCount(); ++t) {
                    game::GWeatherTowerNode* tower = scene->getWeatherTower(t);
                    if (tower->getWeatherType() == cloud->getWeatherType()) {
                        tower->recallCloud(cloud);
                    }
                }
            }
        }
        scene->getHumanController()->callUpdateAbsoluteTransform();
        scene->getEnemyController()->callUpdateAbsoluteTransform();
    }

    // As many enemies as at the start: the towers' dead replaced, along the roads.
    void topUp() {
        game::CEnemyControllerNode* enemies = scene->getEnemyController();
        for (uint32_t i = enemies->getEnemyCount(); i < kEnemies; ++i) {
            enemies->spawnEnemy(core::CString("ogre"), static_cast<int32_t>(i));
        }
    }

    // The player throws every ready cloud across the field again, so that clouds keep flying.
    void launchParkedClouds() {
        for (uint32_t i = 0; i < scene->getWeatherCloudCount(); ++i) {
            game::GWeatherNode* cloud = scene->getWeatherCloud(i);
            if (cloud->isActive() && cloud->isParked()) {
                cloud->setParked(false);
                cloud->flyTowards(700, 300);
            }
        }
    }

    // The level objects whose stage works, and the towers among them that shot (their first shot
    // sets their weather's interval).
    uint32_t countWorking(bool shooting) const {
        uint32_t count = 0;
        for (uint32_t i = 0; i < scene->getLevelObjectCount(); ++i) {
            const game::CUniversalObjectNode* object = scene->getLevelObject(i);
            const game::ObjectDesc desc = object->getObjectDesc();
            const game::StageDesc& stage = desc.stages[0];
            const bool shot = stage.specificMidFunction == "tower_attack" && stage.microWorkTime != 100;
            count += object->isWorking() && (!shooting || shot) ? 1 : 0;
        }
        return count;
    }

    // What works, shoots, flies and walks, on one line after heading.
    void describe(const char* heading) const {
        const game::CEnemyControllerNode* enemies = scene->getEnemyController();
        uint32_t walking = 0;
        for (uint32_t i = 0; i < enemies->getEnemyCount(); ++i) {
            walking += enemies->getEnemy(i)->getState() <= 1 ? 1 : 0;
        }
        std::printf("%s: %u objects (%u working, %u towers shooting), %u weather towers, %u clouds ready (%u "
                    "flying), %u workers, %u warriors, %u enemies (%u walking, %d killed); units: the game's "
                    "unit nodes; INF lines off while timed\n",
                    heading, scene->getLevelObjectCount(), countWorking(false), countWorking(true),
                    scene->getWeatherTowerCount(), countClouds(false), countClouds(true),
                    scene->getHumanController()->getWorkerCount(),
                    scene->getHumanController()->getWarriorCount(), enemies->getEnemyCount(), walking,
                    enemies->getKilledCount());
    }

    uint32_t countClouds(bool flying) const {
        uint32_t count = 0;
        for (uint32_t i = 0; i < scene->getWeatherCloudCount(); ++i) {
            const game::GWeatherNode* cloud = scene->getWeatherCloud(i);
            count += cloud->isActive() && (!flying || !cloud->isParked()) ? 1 : 0;
        }
        return count;
    }
};

} // namespace

int main(int argc, char** argv) {
    std::unique_ptr<SRunningLevel> level(new SRunningLevel());
    if (level->scene == nullptr) {
        std::fprintf(stderr, "ERR: the level did not load\n");
        return 1;
    }
    level->describe("Level");
    const std::string comparison = "level tick, 40 objects, 33 units";
    SRunningLevel* running = level.get();
    uint32_t ticks = 0;
    const int result = tov::bench::runTickComparison(argc, argv, comparison, [running, &ticks]() {
        running->tick();
        running->launchParkedClouds();
        // Every 15 s of play.
        if (ticks % 1000 == 999) {
            running->topUp();
        }
        // The cues the shots played are noted by the fake sound driver: forget them now and then.
        if (++ticks % 4096 == 0) {
            running->world.takeCues();
        }
    });
    level->describe("After");
    // The world's own capture keeps the destruction lines out of the output.
    level.reset();
    return result;
}

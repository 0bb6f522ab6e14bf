/*
 * Builds a level with plenty going on and advances it in fixed steps of 15 ms. The constructor
 * registers the templates, lays out road and objects, loads the level, then adds units and
 * requests and runs the first ticks. Level objects are found again by index, so the fields have to
 * stay first in the list: sending workers and topUp() both count on it. tick() replaces no losses,
 * so a caller who wants a steady load calls topUp() between ticks. When the load fails, scene
 * stays null and no units are added.
 */
#include "tests/support/BusyLevel.h"

#include "engine/scene/BaseNode.h"
#include "engine/scene/SceneManager.h"
#include "game/objects/UniversalObjectNode.h"
#include "game/shell/GameController.h"
#include "game/units/EnemyControllerNode.h"
#include "game/units/EnemyNode.h"
#include "game/units/HumanControllerNode.h"
#include "game/units/WarriorNode.h"
#include "game/units/WorkerNode.h"
#include "tests/support/LevelObjectSupport.h"
#include "tests/support/LogCapture.h"
#include "tests/support/SceneSupport.h"

#include <cstdio>
#include <vector>

namespace tov {
namespace test {

namespace {

// A frame of the game's loop at 60 frames a second.
constexpr uint32_t kTickMs = 15;

// topUp() picks from these with i % 5, so the modulus has to follow the number of entries.
const char* const kKinds[] = {"ogre", "goblin", "stone_golem", "spirit", "fire_golem"};
const char* const kLooks[] = {"warrior", "ogre", "goblin", "golem", "spirit", "golem_fire"};

// The object names have to match those the constructor gives to objectAt(), and "grow" is the
// stage topUp() puts a field back to.
std::string objectsXml() {
    return "<GameConfiguration>" +
           objectXml("pump_field",
                     stageXml("grow", keyXml("worker_count", "1") + keyXml("work_time", "1000000000")) +
                         stageXml("simple_broken_stage") + stageXml("reset_stage") + stageXml("water_stage") +
                         stageXml("start_fire_stage") + stageXml("fire_broken_stage")) +
           objectXml("building", stageXml("default", keyXml("food", "50"))) +
           objectXml("rock", stageXml("stand"), keyXml("start_stage", "1") + keyXml("danger", "true")) +
           objectXml("teleport", stageXml("open"), keyXml("start_stage", "1")) +
           objectXml("gate", stageXml("open"), keyXml("start_stage", "1")) + "</GameConfiguration>";
}

// A part of size x size centred on the object's place.
SSceneNodeDesc squarePart(const std::string& name, float size, float dx = 0.0f, float dy = 0.0f) {
    // Position is the corner, not the centre: size 30 with dy 60 gives -15 and 45, so the part
    // spans 45 to 75 downwards.
    const std::string corner = std::to_string(dx - size / 2) + ";" + std::to_string(dy - size / 2) + ";0";
    return SSceneNodeDesc("BaseNode", name,
                          {{"vector3d", "Position", corner},
                           {"vector3d", "Bounds", std::to_string(size) + ";" + std::to_string(size) + ";0"}});
}

SSceneNodeDesc objectAt(const std::string& name, uint32_t point, std::vector<SSceneNodeDesc> parts = {}) {
    const core::CVector3d place = busyRoadPoint(point);
    SSceneNodeDesc object = levelObjectDesc(name, place.x, place.y);
    object.children = std::move(parts);
    return object;
}

} // namespace

core::CVector3d busyRoadPoint(uint32_t index) {
    // Index 31 is column 6 of row 1: x = 240, y = 60 + 20 = 80. The zigzag follows the index and
    // not the column, and as a row has 25 points, the second row starts on an odd index, at y =
    // 80.
    return core::CVector3d(40.0f * static_cast<float>(index % 25),
                           60.0f * static_cast<float>(index / 25) + (index % 2 == 0 ? 0.0f : 20.0f), 1.0f);
}

STemplatedPlayWorld::STemplatedPlayWorld() {
    templates.set(new scene::CTemplateCollectionNode(content::CCreationParams(), nullptr, nullptr));
    world.controller->getSceneManager()->setTemplateCollection(templates.get());
}

void STemplatedPlayWorld::addTemplate(const SSceneNodeDesc& root) {
    core::CRefHolder<scene::CBaseNode> node(
        new scene::CBaseNode(content::CCreationParams(), nullptr, nullptr));
    if (loadSceneText(node.get(), writeSceneFile(root), world.factory.get())) {
        templates->addTemplate(node.get());
    }
}

void setRoadLine(SPlayLevel& level, uint32_t count, const std::function<core::CVector3d(uint32_t)>& pointAt) {
    level.points.clear();
    level.edges.clear();
    for (uint32_t i = 0; i < count; ++i) {
        level.points.push_back(pointAt(i));
        // The first point has none before it, and i - 1 would wrap around there. Three points give
        // the edges 0-1 and 1-2.
        if (i > 0) {
            level.edges.emplace_back(i - 1, i);
        }
    }
}

SBusyLevel::SBusyLevel(const SBusyLevelOptions& levelOptions)
    : options(levelOptions), roadPoints(100 * options.scale), fields(20 * options.scale),
      buildings(20 * options.scale), workers(20 * options.scale), queued(10 * options.scale),
      warriors(3 * options.scale), enemies(30 * options.scale) {
    // Lives until the constructor returns, so it spans the load and the first ticks as well as the
    // templates.
    CLogCapture quiet;
    addTemplate(SSceneNodeDesc("BaseNode", "bar", {},
                               {SSceneNodeDesc("SpriteNode", "full", {{"vector3d", "Bounds", "80;10;0"}})}));
    for (const char* look : kLooks) {
        addTemplate(SSceneNodeDesc(
            "BaseNode", look, {},
            {SSceneNodeDesc("BaseNode", "worker"), SSceneNodeDesc("BaseNode", "g1"),
             SSceneNodeDesc("BaseNode", "n1"), SSceneNodeDesc("BaseNode", "health"),
             SSceneNodeDesc("ControlNode", "timing", {{"string", "TemplateName", "bar"}}),
             SSceneNodeDesc("BaseNode", "zone",
                            {{"vector3d", "Position", "-20;-20;0"}, {"vector3d", "Bounds", "40;40;0"}})}));
    }

    SPlayLevel level;
    setRoadLine(level, roadPoints, busyRoadPoint);
    level.objects = objectsXml();
    // Fields come first, then buildings, on even points only: at scale 1 the fields take 10 to 48
    // and the buildings 50 to 88. The odd points stay free for the dangers below.
    for (uint32_t i = 0; i < fields + buildings; ++i) {
        level.levelObjects.push_back(objectAt(i < fields ? "pump_field" : "building", 10 + 2 * i));
    }
    if (options.dangers) {
        // Ways past every odd point, so that a blocked one leaves a way around.
        for (uint32_t i = 0; i + 2 < roadPoints; i += 2) {
            level.edges.emplace_back(i, i + 2);
        }
        for (uint32_t s = 0; s < options.scale; ++s) {
            // The base is even, so 31, 51, 61 and 71 past it are odd points; the edge 30-32, for
            // example, leads around the rock at 31.
            const uint32_t base = 100 * s;
            for (uint32_t point : {base + 31, base + 71}) {
                level.levelObjects.push_back(
                    objectAt("rock", point, {squarePart("body", 50.0f), squarePart("enemy_zone", 120.0f)}));
            }
            level.levelObjects.push_back(objectAt(
                "teleport", base + 51, {squarePart("image", 40.0f), squarePart("second", 30.0f, 0, 60)}));
            level.levelObjects.push_back(objectAt("gate", base + 61, {squarePart("second_port", 40.0f)}));
        }
    }
    scene = world.load(level);
    // Without a scene there is nothing to fill. topUp(), tick() and describe() use scene
    // unchecked, so a caller has to test it first.
    if (scene == nullptr) {
        return;
    }
    game::CHumanControllerNode* humans = scene->getHumanController();
    // Starts at 1 and so adds 19 workers at scale 1; the full 20 need one that the loaded level
    // already has.
    for (uint32_t i = 1; i < workers; ++i) {
        humans->addWorker(0);
    }
    for (uint32_t i = 0; i < warriors; ++i) {
        humans->addWarrior();
    }
    // At scale 1 this makes 30 requests for 20 workers. The index wraps at the fields, so the
    // first ten fields are asked for twice.
    for (uint32_t i = 0; i < fields + queued; ++i) {
        humans->sendNearestWorker(scene->getLevelObject(i % fields), false);
    }
    topUp();
    // Places the whole scene once before the first tick, because tick() refreshes only what is
    // under the two controllers.
    scene->callUpdateAbsoluteTransform();
    for (uint32_t ms = 0; ms < 3000; ms += kTickMs) {
        tick();
    }
}

void SBusyLevel::topUp() {
    game::CEnemyControllerNode* controller = scene->getEnemyController();
    // Starts at the current count, so a full level gets no enemy. With 28 left at scale 1, i is 28
    // and 29, which gives a spirit at point 43 and a fire_golem at 41. The point cannot go
    // negative: the lowest is 40 * scale + 1.
    for (uint32_t i = controller->getEnemyCount(); i < enemies; ++i) {
        controller->spawnEnemy(core::CString(kKinds[i % 5]), static_cast<int32_t>(roadPoints - 1 - 2 * i));
    }
    for (uint32_t i = 0; i < fields; ++i) {
        game::CUniversalObjectNode* field = scene->getLevelObject(i);
        // Only a field out of its growing stage gets a new request; asking for the others too
        // would pile up requests with each call.
        if (field->getStageName() != "grow") {
            field->setStage(core::CString("grow"));
            scene->getHumanController()->sendNearestWorker(field, false);
        }
    }
}

void SBusyLevel::tick() {
    scene->getHumanController()->update(kTickMs);
    scene->getEnemyController()->update(kTickMs);
    for (uint32_t i = 0; i < scene->getLevelObjectCount(); ++i) {
        scene->getLevelObject(i)->update(kTickMs);
    }
    scene->getHumanController()->callUpdateAbsoluteTransform();
    scene->getEnemyController()->callUpdateAbsoluteTransform();
}

std::string SBusyLevel::describe() const {
    const game::CHumanControllerNode* humans = scene->getHumanController();
    const game::CEnemyControllerNode* controller = scene->getEnemyController();
    uint32_t working = 0;
    uint32_t fighting = 0;
    uint32_t walking = 0;
    for (uint32_t i = 0; i < humans->getWorkerCount(); ++i) {
        working += humans->getWorker(i)->getState() == 2 ? 1 : 0;
    }
    for (uint32_t i = 0; i < humans->getWarriorCount(); ++i) {
        fighting += humans->getWarrior(i)->getState() == 5 ? 1 : 0;
    }
    for (uint32_t i = 0; i < controller->getEnemyCount(); ++i) {
        const int32_t state = controller->getEnemy(i)->getState();
        walking += state == 0 || state == 1 ? 1 : 0;
    }
    // Room enough: nine numbers of at most ten digits and the words between them stay below 200
    // characters.
    char line[256];
    std::snprintf(line, sizeof(line),
                  "%u road points, %u objects, %u workers (%u working, %u requests queued), %u warriors "
                  "(%u fighting), %u enemies (%u walking)",
                  roadPoints, scene->getLevelObjectCount(), humans->getWorkerCount(), working,
                  humans->getPendingWorkerCount(), humans->getWarriorCount(), fighting,
                  controller->getEnemyCount(), walking);
    return line;
}

} // namespace test
} // namespace tov

/*
 * Sets up a level in which real enemies and warriors act on each other. The constructor registers
 * one template for each enemy look, spawn records are loaded next, and startLevel then creates the
 * enemy controller that tick and spawn work through. Both controllers hang on the shared scene,
 * and place refreshes the absolute transforms after each step that makes or moves units.
 */
#include "tests/support/EnemySupport.h"

#include "game/level/GraphMov.h"
#include "tests/support/LogCapture.h"
#include "tests/support/XmlSupport.h"

namespace tov {
namespace test {

SEnemyWorld::SEnemyWorld(const std::string& objectsXml) : units(objectsXml) {
    for (const char* look : {"ogre", "golem", "golem_fire", "birdman", "evil_flower", "spirit", "shaman",
                             "goblin", "snowman", "yetti", "boss_warrior", "monkey"}) {
        units.objects.addTemplate(SSceneNodeDesc(
            "BaseNode", look, {},
            {probeDesc("worker"), probeDesc("n1"), probeDesc("blast"), probeDesc("arrow"), probeDesc("anim"),
             SSceneNodeDesc("StateProbe", "g1", {{"bool", "Visible", "false"}}),
             SSceneNodeDesc("StateProbe", "frost", {{"bool", "Visible", "false"}}),
             SSceneNodeDesc("ControlNode", "timing",
                            {{"string", "TemplateName", "bar"}, {"bool", "Visible", "false"}}),
             partDesc("StateProbe", "zone", -20, -20, 0, {{"vector3d", "Bounds", "40;40;0"}})}));
    }
}

SEnemyWorld::~SEnemyWorld() {
    CLogCapture quiet;
    // The scene gets the controller of units.objects back before the real one is released. The
    // units member is destroyed after this body, and its teardown must not meet a scene that still
    // points at a released node.
    units.objects.scene.enemyController = &units.objects.enemies;
    enemies.set(nullptr);
}

void SEnemyWorld::addSpawns(const std::string& enemyElements) {
    core::CRefHolder<io::CXmlReader> reader(readerOf("<LevelPaths>" + enemyElements + "</LevelPaths>"));
    units.objects.graph->loadConfig(reader.get());
}

void SEnemyWorld::startLevel(int32_t levelNumber, bool withoutHumans) {
    if (withoutHumans) {
        // units.startLevel is skipped on this path, so the level number is written to the scene by
        // hand.
        units.objects.scene.levelNumber = levelNumber;
        units.objects.scene.humanController = nullptr;
    } else {
        units.startLevel(levelNumber);
    }
    enemies.set(new game::CEnemyControllerNode(content::CCreationParams(), units.objects.level.get(),
                                               units.objects.manager.get()));
    units.objects.scene.enemyController = enemies.get();
    enemies->initLevel(&units.objects.scene);
    place();
}

void SEnemyWorld::place() {
    if (units.humans.get() != nullptr) {
        units.humans->callUpdateAbsoluteTransform();
    }
    if (enemies.get() != nullptr) {
        enemies->callUpdateAbsoluteTransform();
    }
}

void SEnemyWorld::tick(uint32_t ms, int times) {
    for (int i = 0; i < times; ++i) {
        if (units.humans.get() != nullptr) {
            units.humans->update(ms);
        }
        // Placed between the two updates so that the enemies see where the warriors went in this
        // same tick, not in the last one.
        place();
        enemies->update(ms);
        place();
    }
}

game::CNewEnemyNode* SEnemyWorld::spawn(const char* kind, int32_t point) {
    enemies->spawnEnemy(core::CString(kind), point);
    place();
    // Takes the last entry of the controller's list, which relies on spawnEnemy having appended
    // the new enemy there.
    return enemies->getEnemy(enemies->getEnemyCount() - 1);
}

game::CWarriorNode* SEnemyWorld::addWarrior() {
    units.humans->addWarrior();
    place();
    return units.humans->getWarrior(units.humans->getWarriorCount() - 1);
}

bool playedSince(scene::CBaseNode* probe, const char* state) {
    // Blanks on both ends make the search match whole words: "walk" is found in " idle walk " but
    // not in " walk_left ".
    const std::string shown = " " + takeShown(probe) + " ";
    return shown.find(std::string(" ") + state + " ") != std::string::npos;
}

} // namespace test
} // namespace tov

/*
 * Sets up a level world in two stages: the constructor supplies the templates and the interface,
 * then startLevel creates the human controller that uses them. After that, tick drives the
 * controller and its units by hand. setRoads has to come before startLevel when a test wants other
 * roads. The scene in objects is the shared state through which the controller is given the level
 * number, the graph and the worker template.
 */
#include "tests/support/UnitSupport.h"

#include "engine/core/Name.h"
#include "game/level/GraphMov.h"
#include "game/units/WarriorNode.h"

namespace tov {
namespace test {

using core::CName;

namespace {

SSceneNodeDesc hidden(const std::string& type, const std::string& name,
                      std::vector<SSceneNodeDesc> children = {}) {
    return SSceneNodeDesc(type, name, {{"bool", "Visible", "false"}}, std::move(children));
}

// The indicator itself is hidden, but its "timing" probe carries no such property of its own.
SSceneNodeDesc warriorIndicator(const std::string& name) {
    return hidden("BaseNode", name, {probeDesc("timing")});
}

} // namespace

SUnitWorld::SUnitWorld(const std::string& objectsXml) : objects(objectsXml) {
    objects.addTemplate(SSceneNodeDesc(
        "BaseNode", "controller", {},
        {partDesc("BaseNode", "door", 5, 5), partDesc("ButtonNode", "add_warrior_button", 30, 40),
         SSceneNodeDesc("BaseNode", "image", {},
                        {hidden("BaseNode", "1"), hidden("BaseNode", "2"), hidden("BaseNode", "3")}),
         SSceneNodeDesc("BaseNode", "workers", {},
                        {hidden("BaseNode", "w0"), hidden("BaseNode", "w1"), hidden("BaseNode", "w2")}),
         SSceneNodeDesc("BaseNode", "warriors", {}, {warriorIndicator("h0"), warriorIndicator("h1")})}));
    // The plain look and the five skins get the same parts, so a test can switch the look without
    // a part going missing.
    for (const char* look :
         {"warrior", "warrior_sun", "warrior_rain", "warrior_wind", "warrior_lightning", "warrior_snow"}) {
        objects.addTemplate(SSceneNodeDesc(
            "BaseNode", look, {},
            {probeDesc("worker"), probeDesc("arrow"),
             SSceneNodeDesc("ControlNode", "timing", {{"string", "TemplateName", "bar"}}),
             hidden("StateProbe", "health"), hidden("StateProbe", "ring"), probeDesc("anim"),
             partDesc("SpriteNode", "zone_weather", -20, -40, 0, {{"vector3d", "Bounds", "40;60;0"}})}));
    }
    // Unlike the templates above, this one is loaded into a node at once, because the scene is
    // handed the node and not a template name.
    workerTemplate = objects.load(SSceneNodeDesc(
        "BaseNode", "worker_new", {},
        {probeDesc("worker"), probeDesc("dust"),
         SSceneNodeDesc("BaseNode", "timing", {},
                        {SSceneNodeDesc("SpriteNode", "full", {{"vector3d", "Bounds", "80;10;0"}})}),
         hidden("StateProbe", "health"), hidden("BaseNode", "aura"), hidden("BaseNode", "aura_slow")}));
    objects.scene.workerTemplate = workerTemplate;
    objects.setInterface(SSceneNodeDesc("SceneNode", "interface", {}, {probeDesc("arrow_top")}));
}

SUnitWorld::~SUnitWorld() {
    // The controller is let go here, while the log capture is still in scope and before objects,
    // which holds its level and manager, is destroyed.
    CLogCapture quiet;
    humans.set(nullptr);
}

void SUnitWorld::setRoads(const std::vector<core::CVector3d>& points, const std::vector<RoadEdge>& edges) {
    objects.graph = loadedFromXml(writeRoads(points, edges), &game::GGraphMov::loadRoads);
    // The scene is given the new graph's pointer at once, so it does not go on naming the graph
    // just replaced.
    objects.scene.graph = objects.graph.get();
}

game::CHumanControllerNode* SUnitWorld::startLevel(int32_t levelNumber) {
    objects.scene.levelNumber = levelNumber;
    humans.set(new game::CHumanControllerNode(content::CCreationParams(), objects.level.get(),
                                              objects.manager.get()));
    humans->setName(CName("0"));
    humans->setPosition(core::CVector3d(10, 20, 0));
    // Must match the name the constructor gave the controller's template.
    humans->setTemplateName(CName("controller"));
    // The level number and this pointer are set before initLevel, which receives the scene and so
    // finds both in place.
    objects.scene.humanController = humans.get();
    humans->initLevel(&objects.scene);
    return humans.get();
}

void SUnitWorld::tick(uint32_t ms, int times) {
    for (int i = 0; i < times; ++i) {
        humans->update(ms);
        // The counts are read after the update and again on each pass, so a unit the update added
        // has its transform refreshed in the same tick.
        for (uint32_t w = 0; w < humans->getWorkerCount(); ++w) {
            humans->getWorker(w)->callUpdateAbsoluteTransform();
        }
        for (uint32_t w = 0; w < humans->getWarriorCount(); ++w) {
            humans->getWarrior(w)->callUpdateAbsoluteTransform();
        }
    }
}

bool SUnitWorld::tickUntilState(game::CWorkerNode* worker, int32_t state, uint32_t ms, int limit) {
    // The state is checked before each tick, so a worker already there costs no time. With the
    // defaults the wait ends after 2000 ticks of 30 ms, 60000 ms of game time.
    for (int i = 0; i < limit && worker->getState() != state; ++i) {
        tick(ms);
    }
    return worker->getState() == state;
}

scene::CBaseNode* SUnitWorld::arrowTop() const {
    return objects.interfacePart("arrow_top");
}

} // namespace test
} // namespace tov

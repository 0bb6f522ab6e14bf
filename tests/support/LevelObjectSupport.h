#pragma once

// The world level objects, buildings and weather towers are tested in: a scene manager with
// templates, a road graph, an object configuration, the recording play scene with its two
// controllers and award record, the play scene's interface and scene layer, and nodes loaded from
// scene-file descriptions.

#include "engine/core/MathTypes.h"
#include "engine/core/ReferenceCounted.h"
#include "game/objects/UniversalObjectNode.h"
#include "game/story/AwardStats.h"
#include "tests/support/LevelFakes.h"
#include "tests/support/LevelFiles.h"
#include "tests/support/LogCapture.h"
#include "tests/support/SceneFileWriter.h"

#include <memory>
#include <string>
#include <vector>

namespace game {
class CObjectConfig;
class GBaseScene;
class GGraphMov;
} // namespace game

namespace tov {
namespace scene {
class CNodeFactory;
class CSceneManager;
class CSceneNode;
class CTemplateCollectionNode;
} // namespace scene

namespace test {

// A universal level object that notes the states played on itself and its mid-stage steps.
class CProbedLevelObject : public game::CUniversalObjectNode {
public:
    using game::CUniversalObjectNode::CUniversalObjectNode;

    void applyState(core::CName state, scene::StateFallbackFunction fallback, core::CName reported) override;
    void runMidStageFunction(uint32_t elapsedMs) override;
    // Makes cloud (not owned) the one working the stage, as a drop on the picture does, without
    // starting the stage.
    void holdCloud(game::GWeatherNode* cloud) { m_weatherCloud = cloud; }

    // The states played on the object, in order.
    std::vector<std::string> shown;
    // The elapsed ms of each mid-stage step.
    std::vector<uint32_t> midStageSteps;

protected:
    ~CProbedLevelObject() override = default;
};

// A scene-file part of class type named name at (x, y, z), with further properties.
SSceneNodeDesc partDesc(const std::string& type, const std::string& name, float x = 0, float y = 0,
                        float z = 0, std::vector<SSceneProperty> properties = {});
// A "StateProbe" part (a node noting the states played on it) at (x, y, z).
SSceneNodeDesc probeDesc(const std::string& name, float x = 0, float y = 0, float z = 0);
// A probe part named name whose state flies it over keys key frames on its Position (0: a state
// without animations): the first at (0, 0, 0), the others 400 ms apart at (5, 5, 0).
SSceneNodeDesc flightDesc(const std::string& name, const std::string& state, int keys = 2);
// The text of the first value of the second key of the first action of node's state ("x;y;z"),
// where its flight ends; "none" when a link is missing.
std::string flightEnd(const scene::CBaseNode* node, const char* state);
// A property "Position" of (x, y, z).
SSceneProperty positionProperty(float x, float y, float z = 0);

// The object configuration's text, written compactly: a "Stage" element with its "stage_name" and
// further key elements; a key element with its "Value"; an "Object" element with its "name",
// further object keys and its stages; the "GameConfiguration" root around objects.
std::string stageXml(const std::string& name, const std::string& keys = "");
std::string keyXml(const std::string& element, const std::string& value);
std::string objectXml(const std::string& name, const std::string& stages, const std::string& keys = "");
std::string configXml(const std::string& objects);

// A level object named name at (x, y) (point 1 for the default) holding parts.
SSceneNodeDesc objectDesc(const std::string& name, std::vector<SSceneNodeDesc> parts = {}, float x = 100,
                          float y = 0);
// The direct child named name of object's parts root, borrowed; null when none.
scene::CBaseNode* partOf(const game::CUniversalObjectNode* object, const char* name);
// The "START " and "FINISH " lines among the captured ones.
std::vector<std::string> stageLines(CLogCapture& log);

// The states a probe part was asked for since the last call, separated by spaces; "none" when
// node is no probe. The notes are cleared.
std::string takeShown(scene::CBaseNode* node);

// The world. Its factory knows the engine's classes, "StateProbe", "CUniversalObjectNode" (a
// CProbedLevelObject), "GBuildingNode", "GWeatherTowerNode" and the fake people node; its
// template collection holds "bar", a bar whose "full" sprite is 80 x 10. The road points are 0
// (0, 0), 1 (100, 0), 2 (200, 100) and 3 (300, 100), linked in that order. The play scene and the
// controllers share one call log, each walker keeps its own. The scene answers the level number 5
// and the world's award record, graph, configuration, controllers, interface and scene layer.
struct SLevelObjectWorld {
    // objectsXml: the object configuration's text ("GameConfiguration" root).
    explicit SLevelObjectWorld(const std::string& objectsXml = "<GameConfiguration></GameConfiguration>");
    ~SLevelObjectWorld();
    SLevelObjectWorld(const SLevelObjectWorld&) = delete;
    SLevelObjectWorld& operator=(const SLevelObjectWorld&) = delete;

    // Replaces the road graph, before objects are set up, with count points, point k at
    // roadPoint(k), linked by edges.
    void useRoads(uint32_t count, const std::vector<RoadEdge>& edges = {});
    // Where useRoads puts point k: (100 * (k % 10), 100 * (k / 10), 1), in rows of ten.
    static core::CVector3d roadPoint(int32_t index);
    // An enemy node at field position (x, y) under the level node (which holds it), listed with
    // the enemy controller, its absolute transform made with the manager's scale of the time;
    // borrowed.
    CFakeEnemyNode* enemyAt(float x, float y, int32_t kind = 0, int32_t state = 0);

    // Scales the play field as the letterbox does (the scene manager's scale and the field's),
    // with the absolute transforms made again.
    void setLetterboxScale(float scale);

    // Adds the template root (named by root's name) to the collection.
    void addTemplate(const SSceneNodeDesc& root);
    // Loads the children of root into the play scene's interface node.
    void setInterface(const SSceneNodeDesc& root);
    // The node of desc, made by the factory as the child of a node under the scene manager (which
    // holds it); borrowed, null when it does not load.
    scene::CBaseNode* load(const SSceneNodeDesc& desc);
    // The object of desc set up in the scene and added to its level objects and to the objects by
    // place; borrowed, null when it does not load.
    CProbedLevelObject* setUp(const SSceneNodeDesc& desc);
    // A fake worker (standing at targetOffset) or warrior, owned by the world.
    CFakeWorker* worker(const core::CVector3d& targetOffset = core::CVector3d());
    CFakeWarrior* warrior();
    // A real cloud of weatherType under a level node of the scene manager (which holds it);
    // borrowed.
    game::GWeatherNode* cloud(int32_t weatherType);
    // The interface's direct child named name, borrowed; null when none.
    scene::CBaseNode* interfacePart(const char* name) const;
    // Puts the holder of a loaded node under the scene manager, whose letterbox becomes scale (x
    // and y) and the x offset, and brings the absolute transforms up to date.
    void letterbox(scene::CBaseNode* node, float scale, float offsetX);
    // The calls logged since the last call, then forgotten.
    std::vector<std::string> takeCalls();

    core::CRefHolder<scene::CNodeFactory> factory;
    core::CRefHolder<scene::CSceneManager> manager;
    core::CRefHolder<scene::CTemplateCollectionNode> collection;
    core::CRefHolder<game::GGraphMov> graph;
    core::CRefHolder<game::CObjectConfig> config;
    SCallLog log;
    CFakePlayScene scene;
    CFakeHumanController humans;
    CFakeEnemyController enemies;
    game::AwardStats stats;
    core::CRefHolder<game::GBaseScene> interfaceNode;
    core::CRefHolder<scene::CSceneNode> sceneLayer;
    // The play field: the objects, the level node and the enemies are under it, so that their
    // absolute positions take its scale, the letterbox's.
    core::CRefHolder<scene::CBaseNode> field;
    core::CRefHolder<scene::CBaseNode> level;

private:
    std::vector<core::CRefHolder<scene::CBaseNode>> m_holders;
    std::vector<std::unique_ptr<CFakeWalker>> m_walkers;
};

} // namespace test
} // namespace tov

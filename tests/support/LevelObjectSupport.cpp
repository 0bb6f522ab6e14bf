/*
 * Builds a small level around the object under test and records what that object does. Node
 * descriptions are written out as scene text and loaded through the world's factory, which creates
 * recording classes under the ordinary type names. The constructor connects graph, configuration,
 * fake controllers and nodes to one scene record, which setUp hands to each loaded object. Fakes
 * share one call log that takeCalls empties, while probes keep their own lists of shown states.
 * Roads, templates and interface parts that an object needs during setup must be in place before
 * setUp.
 */
#include "tests/support/LevelObjectSupport.h"

#include "engine/scene/Animator.h"
#include "engine/scene/KeyFrame.h"
#include "engine/scene/NodeFactory.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/SceneNode.h"
#include "engine/scene/TemplateCollectionNode.h"
#include "game/level/GraphMov.h"
#include "game/level/ObjectConfig.h"
#include "game/objects/BuildingNode.h"
#include "game/objects/WeatherNode.h"
#include "game/objects/WeatherTowerNode.h"
#include "game/shell/BaseScene.h"
#include "tests/support/ControlSupport.h"
#include "tests/support/LevelFiles.h"
#include "tests/support/LogCapture.h"
#include "tests/support/SceneSupport.h"

#include <cstdio>

namespace tov {
namespace test {

using content::CCreationParams;
using core::CName;
using core::CRefHolder;
using core::CVector3d;
using scene::CBaseNode;

// The name is recorded before the base class acts, so the list holds the state that was asked for,
// even if a fallback is shown instead.
void CProbedLevelObject::applyState(CName state, scene::StateFallbackFunction fallback, CName reported) {
    shown.push_back(state.getString().c_str());
    game::CUniversalObjectNode::applyState(state, fallback, reported);
}

void CProbedLevelObject::runMidStageFunction(uint32_t elapsedMs) {
    midStageSteps.push_back(elapsedMs);
    game::CUniversalObjectNode::runMidStageFunction(elapsedMs);
}

// Three floats of at most 15 characters and two separators fit easily in the buffer, and nine
// digits keep each float exact.
SSceneProperty positionProperty(float x, float y, float z) {
    char text[96];
    std::snprintf(text, sizeof(text), "%.9g;%.9g;%.9g", x, y, z);
    return {"vector3d", "Position", text};
}

// The position goes in front of the caller's properties, so a "Position" among those comes later
// in the written text.
SSceneNodeDesc partDesc(const std::string& type, const std::string& name, float x, float y, float z,
                        std::vector<SSceneProperty> properties) {
    properties.insert(properties.begin(), positionProperty(x, y, z));
    return SSceneNodeDesc(type, name, std::move(properties));
}

SSceneNodeDesc probeDesc(const std::string& name, float x, float y, float z) {
    return partDesc("StateProbe", name, x, y, z);
}

// With keys at 0 the state has no animator at all, and with 1 it has a single key at time 0. With
// 2 a second key at 400 moves the part to 5;5;0. Higher counts repeat that last key.
SSceneNodeDesc flightDesc(const std::string& name, const std::string& state, int keys) {
    std::string animators;
    if (keys > 0) {
        animators = "<Animator Type=\"KeyFrame\" Name=\"flight\"><Properties>"
                    "<vector3d Name=\"Position\" Value=\"0;0;0\" /></Properties>";
        for (int key = 0; key < keys; ++key) {
            animators += key == 0 ? "<KeyFrame t=\"0\" Value0=\"0;0;0\" />"
                                  : "<KeyFrame t=\"400\" Value0=\"5;5;0\" />";
        }
        animators += "</Animator>";
    }
    SSceneNodeDesc part = probeDesc(name);
    part.states.push_back({state, "", animators});
    return part;
}

// Reads the first value of the second key in the animator's first action, which for flightDesc
// with two keys is the position at 400. A missing node or animator, another kind of action or a
// single key all give "none".
std::string flightEnd(const CBaseNode* node, const char* state) {
    const scene::CAnimator* animator = node != nullptr ? node->getStateAnimator(CName(state)) : nullptr;
    const scene::CKeyFrame* keys =
        animator != nullptr ? castTo<const scene::CKeyFrame>(animator->getAction(0)) : nullptr;
    if (keys == nullptr || keys->getEntries().size() < 2 || keys->getEntries()[1].values.empty()) {
        return "none";
    }
    return keys->getEntries()[1].values[0].toString().c_str();
}

// These builders nest: keyXml makes a stage's keys, stageXml the stages, objectXml an object and
// configXml the document. Text is inserted as it is, so names and values must not contain
// characters that XML reserves.
std::string stageXml(const std::string& name, const std::string& keys) {
    return "<Stage><stage_name Value=\"" + name + "\"/>" + keys + "</Stage>";
}

std::string keyXml(const std::string& element, const std::string& value) {
    return "<" + element + " Value=\"" + value + "\"/>";
}

// Keys are written before the stages, although the parameters come in the opposite order.
std::string objectXml(const std::string& name, const std::string& stages, const std::string& keys) {
    return "<Object><name Value=\"" + name + "\"/>" + keys + stages + "</Object>";
}

std::string configXml(const std::string& objects) {
    return "<GameConfiguration>" + objects + "</GameConfiguration>";
}

// The type name is the ordinary one, but SLevelObjectWorld registers CProbedLevelObject under it,
// so the loaded node records its states.
SSceneNodeDesc objectDesc(const std::string& name, std::vector<SSceneNodeDesc> parts, float x, float y) {
    return SSceneNodeDesc("CUniversalObjectNode", name, {positionProperty(x, y)}, std::move(parts));
}

CBaseNode* partOf(const game::CUniversalObjectNode* object, const char* name) {
    return object->getPartsRoot() != nullptr ? object->getPartsRoot()->findChildByName(CName(name), 1)
                                             : nullptr;
}

// The space after each word is part of the match, so "STARTED" alone does not count. Matching
// lines keep their order.
std::vector<std::string> stageLines(CLogCapture& log) {
    std::vector<std::string> lines;
    for (const std::string& line : log.lines()) {
        if (line.find("START ") != std::string::npos || line.find("FINISH ") != std::string::npos) {
            lines.push_back(line);
        }
    }
    return lines;
}

// States are joined by spaces and then cleared, so each call reports only what was shown since the
// last one. An empty string means a probe that showed nothing, whereas "none" means a null node or
// one that is not a probe.
std::string takeShown(CBaseNode* node) {
    CStateProbe* probe = dynamic_cast<CStateProbe*>(node);
    if (probe == nullptr) {
        return "none";
    }
    std::string states;
    for (const std::string& state : probe->shown) {
        states += (states.empty() ? "" : " ") + state;
    }
    probe->shown.clear();
    return states;
}

namespace {

// Default roads form a single chain, 0-1-2-3, until useRoads replaces them.
const std::vector<CVector3d> kPoints = {{0, 0, 1}, {100, 0, 1}, {200, 100, 1}, {300, 100, 1}};

// Adapts a constructor to the function that registerClass takes. The node starts without parent or
// manager.
template <class T> CBaseNode* createNode(const CCreationParams& params) {
    return new T(params, nullptr, nullptr);
}

} // namespace

// The answers of both load calls are dropped here, so a configuration that fails to load does not
// stop construction and shows up only in later checks.
SLevelObjectWorld::SLevelObjectWorld(const std::string& objectsXml)
    : factory(new scene::CNodeFactory()),
      manager(new scene::CSceneManager(CCreationParams(), nullptr, nullptr)),
      collection(new scene::CTemplateCollectionNode(CCreationParams(), nullptr, nullptr)),
      graph(loadedFromXml(writeRoads(kPoints, {{0, 1}, {1, 2}, {2, 3}}), &game::GGraphMov::loadRoads)),
      config(loadedFromXml(objectsXml, &game::CObjectConfig::load)) {
    // Classes are registered before the first addTemplate, since loading scene text looks types up
    // in this factory.
    factory->registerClass(core::CStringW(u"StateProbe"), &createNode<CStateProbe>);
    factory->registerClass(core::CStringW(u"CUniversalObjectNode"), &createNode<CProbedLevelObject>);
    factory->registerClass(game::GBuildingNode::getStaticClassName(), &game::GBuildingNode::create);
    factory->registerClass(game::GWeatherTowerNode::getStaticClassName(), &game::GWeatherTowerNode::create);
    registerFakePeopleNode(factory.get());

    addTemplate(SSceneNodeDesc("BaseNode", "bar", {},
                               {SSceneNodeDesc("SpriteNode", "full", {{"vector3d", "Bounds", "80;10;0"}})}));
    manager->setTemplateCollection(collection.get());

    interfaceNode.set(new game::GBaseScene(CCreationParams(), nullptr, manager.get()));
    sceneLayer.set(new scene::CSceneNode(CCreationParams(), nullptr, manager.get()));
    sceneLayer->setName(CName("Scene"));
    field.set(new CBaseNode(CCreationParams(), nullptr, manager.get()));
    level.set(new CBaseNode(CCreationParams(), field.get(), manager.get()));

    // One shared log keeps the order of calls across the scene and both controllers, which
    // separate logs would lose.
    scene.shareLog(log);
    humans.shareLog(log);
    enemies.shareLog(log);
    scene.graph = graph.get();
    scene.objectConfig = config.get();
    scene.humanController = &humans;
    scene.enemyController = &enemies;
    scene.levelNumber = 5;
    scene.levelStats = &stats;
    scene.interfaceNode = interfaceNode.get();
    scene.levelSceneNode = sceneLayer.get();
}

SLevelObjectWorld::~SLevelObjectWorld() {
    // The destruction lines are one test's subject only.
    CLogCapture quiet;
    // Nodes are let go here, not left to the member destructors, because those run after the local
    // log capture has ended. Detaching comes first, since a parent may still hold the node: the
    // field, or the manager after letterbox.
    for (CRefHolder<CBaseNode>& holder : m_holders) {
        holder->detachFromParent();
    }
    m_holders.clear();
    level->detachFromParent();
    level.set(nullptr);
    field.set(nullptr);
    interfaceNode.set(nullptr);
}

// Points 0 to count - 1 take their places from roadPoint, so the edges must use indexes below
// count. Call it before setting up objects that are to use the new roads.
void SLevelObjectWorld::useRoads(uint32_t count, const std::vector<RoadEdge>& edges) {
    std::vector<CVector3d> points;
    for (uint32_t i = 0; i < count; ++i) {
        points.push_back(roadPoint(static_cast<int32_t>(i)));
    }
    graph = loadedFromXml(writeRoads(points, edges), &game::GGraphMov::loadRoads);
    // The scene was given the previous graph, so it must be pointed at the replacement.
    scene.graph = graph.get();
}

// Ten points make a row, 100 apart both ways: index 23 lies at x 300, y 200. The third coordinate
// is always 1.
CVector3d SLevelObjectWorld::roadPoint(int32_t index) {
    return CVector3d(static_cast<float>(100 * (index % 10)), static_cast<float>(100 * (index / 10)), 1.0f);
}

CFakeEnemyNode* SLevelObjectWorld::enemyAt(float x, float y, int32_t kind, int32_t state) {
    auto* enemy = new CFakeEnemyNode(CCreationParams(), level.get(), manager.get());
    // Drops the creation reference. The level node, passed as parent, keeps the enemy alive, so
    // the returned pointer must not be released by the caller.
    enemy->release();
    enemy->setPosition(CVector3d(x, y, 0.0f));
    // Brings the absolute position up to date at once, as no frame update has run yet.
    enemy->callUpdateAbsoluteTransform();
    enemy->kind = kind;
    enemy->state = state;
    enemies.enemies.push_back(enemy);
    return enemy;
}

void SLevelObjectWorld::setLetterboxScale(float scale) {
    const CVector3d scales(scale, scale, 1.0f);
    manager->setScale(scales);
    // The field is not a child of the manager, so it needs the same scale set separately.
    field->setScale(scales);
    field->callUpdateAbsoluteTransform();
}

void SLevelObjectWorld::addTemplate(const SSceneNodeDesc& root) {
    CRefHolder<CBaseNode> node(new CBaseNode(CCreationParams(), nullptr, nullptr));
    // A description that does not load adds no template and reports nothing.
    if (loadSceneText(node.get(), writeSceneFile(root), factory.get())) {
        collection->addTemplate(node.get());
    }
}

void SLevelObjectWorld::setInterface(const SSceneNodeDesc& root) {
    loadSceneText(interfaceNode.get(), writeSceneFile(root), factory.get());
}

CBaseNode* SLevelObjectWorld::load(const SSceneNodeDesc& desc) {
    // Every call gets its own holder, kept until the world is destroyed, even when loading fails
    // and null is returned.
    m_holders.emplace_back(new CBaseNode(CCreationParams(), field.get(), manager.get()));
    CBaseNode* holder = m_holders.back().get();
    // The wrapper's root describes the holder itself, which leaves the wanted node as its only
    // child.
    const SSceneNodeDesc wrapped("BaseNode", "level_objects", {}, {desc});
    if (!loadSceneText(holder, writeSceneFile(wrapped), factory.get()) || holder->getChildCount() != 1) {
        return nullptr;
    }
    return holder->getChild(0);
}

CProbedLevelObject* SLevelObjectWorld::setUp(const SSceneNodeDesc& desc) {
    CProbedLevelObject* object = dynamic_cast<CProbedLevelObject*>(load(desc));
    if (object == nullptr) {
        return nullptr;
    }
    // Setup runs before the object joins the scene's lists, so during it those lists contain only
    // objects set up earlier. The place is read afterwards.
    object->setUp(&scene);
    scene.levelObjects.push_back(object);
    scene.objectsByPlace.emplace(object->getPlace(), object);
    return object;
}

// The world keeps the walker in m_walkers, so the pointer is valid only as long as the world is.
CFakeWorker* SLevelObjectWorld::worker(const CVector3d& targetOffset) {
    auto* made = new CFakeWorker();
    m_walkers.emplace_back(made);
    made->targetOffset = targetOffset;
    return made;
}

CFakeWarrior* SLevelObjectWorld::warrior() {
    auto* made = new CFakeWarrior();
    m_walkers.emplace_back(made);
    return made;
}

game::GWeatherNode* SLevelObjectWorld::cloud(int32_t weatherType) {
    auto* made = new game::GWeatherNode(CCreationParams(), level.get(), manager.get(), weatherType);
    // As in enemyAt, the level node is left as the owner. The cloud enters no list, so the
    // returned pointer is the test's way to it.
    made->release();
    return made;
}

CBaseNode* SLevelObjectWorld::interfacePart(const char* name) const {
    return interfaceNode->findChildByName(CName(name), 1);
}

void SLevelObjectWorld::letterbox(CBaseNode* node, float scale, float offsetX) {
    manager->setScale(CVector3d(scale, scale, 1));
    manager->setPosition(CVector3d(offsetX, 0, 0));
    // The node must come straight from load or setUp, so that its parent is the holder. Moving the
    // holder from the field to the manager puts the object under the scale and offset set above.
    CBaseNode* holder = node->getParent();
    holder->setParent(manager.get());
    holder->setSceneManager(manager.get(), nullptr);
    // Updating comes last, so the absolute transforms include the new parent.
    manager->callUpdateAbsoluteTransform();
}

std::vector<std::string> SLevelObjectWorld::takeCalls() {
    std::vector<std::string> calls;
    // Swapping leaves the shared list empty but in place, so the fakes go on writing to it and the
    // next call returns only newer entries.
    calls.swap(log.calls);
    return calls;
}

} // namespace test
} // namespace tov

#pragma once

// What the tests of the menu and overlay scenes share: scene files whose scenes show the
// transitions they play, a control's press as the scene hears it, and the chain of scenes a
// navigation left behind.

#include "engine/core/ReferenceCounted.h"
#include "engine/scene/BaseNode.h"
#include "tests/support/SceneFileWriter.h"

#include <string>
#include <vector>

namespace tov {

class CEvent;

namespace scene {
class CBaseNode;
class CSceneNode;
} // namespace scene

namespace test {

class CShellTestWorld;

// A node "t" holding the transition states without animators: it keeps the last one its scene
// played as its current state.
SSceneNodeDesc transitionProbe();
// A scene of class type named name whose first child is a transition probe, then children.
SSceneNodeDesc probedScene(const char* name, std::vector<SSceneNodeDesc> children = {},
                           const char* type = "GBaseSceneNode");
// The transition the probe of scene played last; empty without a probe.
std::string probeState(const scene::CBaseNode* scene);
// One frame drawn through the device, which brings every node's absolute transform up to date.
void drawFrame(CShellTestWorld& world);
// The Names of the current scene and of the scenes back along its previous-scene links.
std::vector<std::string> sceneChain(const CShellTestWorld& world);

// Offers a new event to the scene's own handler, as the scene hears it from a child, then lets the
// world's managers run twice; whether the scene took it.
bool offerToScene(CShellTestWorld& world, scene::CBaseNode* scene, CEvent* event);
// The press notification of control offered to scene as offerToScene does.
bool notifyPress(CShellTestWorld& world, scene::CBaseNode* scene, scene::CBaseNode* control);
// A key released, offered to scene as offerToScene does.
bool keyUpIn(CShellTestWorld& world, scene::CBaseNode* scene, uint32_t keyCode);

// The tree of the scene file at path (under "assets"), loaded through the controller's content
// manager; null when it does not load.
core::CRefHolder<scene::CBaseNode> loadSceneTree(CShellTestWorld& world, const std::string& path);

// A scene of class T that no scene file can name, built as its clone builds one: a new T gets a
// copy of the tree of the scene file at path (a root of any scene class), then its post-load step.
// Held by the result; null when the file does not load.
template <class T> core::CRefHolder<T> buildUnregistered(CShellTestWorld& world, const std::string& path) {
    const core::CRefHolder<scene::CBaseNode> tree = loadSceneTree(world, path);
    if (!tree) {
        return core::CRefHolder<T>();
    }
    core::CRefHolder<T> built(new T(tree->getCreationParams(), nullptr, nullptr));
    built->copyFrom(tree.get(), nullptr);
    built->onPostLoad();
    return built;
}

} // namespace test
} // namespace tov

/*
 * Describes scenes that carry a transition probe and drives them in a shell world. Events go
 * straight to a scene's own handler, then the world is ticked so that their consequences take
 * effect before the test looks at the probe or the scene chain.
 */
#include "tests/support/MenuSceneSupport.h"

#include "engine/io/ContentManager.h"
#include "engine/platform/DeviceEvents.h"
#include "engine/scene/SceneEvents.h"
#include "engine/scene/SceneNode.h"
#include "game/shell/GameController.h"
#include "tests/support/HostForms.h"
#include "tests/support/ShellSupport.h"

#include <utility>

namespace tov {
namespace test {

SSceneNodeDesc transitionProbe() {
    return SSceneNodeDesc("BaseNode", "t", {}, {}, transitionStates());
}

SSceneNodeDesc probedScene(const char* name, std::vector<SSceneNodeDesc> children, const char* type) {
    // Put in front, so the probe is the first child whatever the test adds.
    children.insert(children.begin(), transitionProbe());
    return SSceneNodeDesc(type, name, {}, std::move(children));
}

std::string probeState(const scene::CBaseNode* scene) {
    return currentState(findPath(scene, "t"));
}

void drawFrame(CShellTestWorld& world) {
    CEvent* event = new CEventRender();
    world.device()->postEvent(event);
    // Gives up the reference held since creation, once the event is posted.
    event->release();
}

std::vector<std::string> sceneChain(const CShellTestWorld& world) {
    std::vector<std::string> names;
    const scene::CSceneNode* current = world.current();
    // Without a current scene the chain is empty.
    if (current == nullptr) {
        return names;
    }
    names.push_back(nameOf(current));
    for (const scene::CSceneNode* scene : current->getPreviousSceneChain()) {
        names.push_back(nameOf(scene));
    }
    return names;
}

bool offerToScene(CShellTestWorld& world, scene::CBaseNode* scene, CEvent* event) {
    // The answer is kept before the ticks, which may change or replace the scene; scene is not
    // touched after them.
    const bool taken = scene->dispatch(EVENT_PHASE_HANDLER_ONLY, event);
    event->release();
    world.tick(0);
    // The second tick gives work queued during the first a chance to run.
    world.tick(0);
    return taken;
}

bool notifyPress(CShellTestWorld& world, scene::CBaseNode* scene, scene::CBaseNode* control) {
    return offerToScene(world, scene, new CEventSceneNotifyPress(control));
}

bool keyUpIn(CShellTestWorld& world, scene::CBaseNode* scene, uint32_t keyCode) {
    return offerToScene(world, scene, new CEventKeyUp(0, keyCode, false, false, false));
}

core::CRefHolder<scene::CBaseNode> loadSceneTree(CShellTestWorld& world, const std::string& path) {
    return core::CRefHolder<scene::CBaseNode>(
        world.controller()->getContentManager()->createContent<scene::CBaseNode>(wide(path), true));
}

} // namespace test
} // namespace tov

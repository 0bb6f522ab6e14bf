/*
 * Finds named parts of the level's scene tree and changes their state, visibility or animation.
 * The finders narrow down to tov::scene::findPart and give null when a scene or part is missing,
 * and the helpers that act on a node accept that null, so callers such as GBuildingNode can pass a
 * result straight on. No state is kept between calls.
 */
#include "game/objects/LevelParts.h"

#include "engine/core/Name.h"
#include "engine/core/PropertyDataVector.h"
#include "engine/gui/SpriteNode.h"
#include "engine/gui/WidgetParts.h"
#include "engine/scene/Animator.h"
#include "engine/scene/BaseNode.h"
#include "engine/scene/ControlNode.h"
#include "engine/scene/KeyFrame.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/SceneNode.h"
#include "game/level/PlayScene.h"
#include "game/objects/UniversalObjectNode.h"
#include "game/shell/BaseScene.h"

namespace game {

tov::scene::CBaseNode* findDirectChild(const tov::scene::CBaseNode* node, const char* name) {
    return findDirectChild(node, tov::core::CName(name));
}

tov::scene::CBaseNode* findDirectChild(const tov::scene::CBaseNode* node, tov::core::CName name) {
    return tov::scene::findPart<tov::scene::CBaseNode>(node, name);
}

tov::scene::CBaseNode* findInterfacePart(const IGamePlayScene* scene, const char* name) {
    return scene != nullptr ? findDirectChild(scene->getInterfaceNode(), name) : nullptr;
}

tov::scene::CBaseNode* findSceneLayerPart(const IGamePlayScene* scene, const char* name) {
    return scene != nullptr ? findDirectChild(scene->getLevelSceneNode(), name) : nullptr;
}

// Unlike the finders above, this needs a scene that is not null. An object of another class gives
// null, so the result must be checked.
CUniversalObjectNode* levelObjectAt(const IGamePlayScene* scene, uint32_t index) {
    return dynamic_cast<CUniversalObjectNode*>(scene->getLevelObject(index));
}

// The sprite "full" is looked for under the control's template root, not among the bar's own
// children; a bar that is not a control gives null.
tov::scene::CSpriteNode* findBarSprite(const tov::scene::CBaseNode* bar) {
    const tov::scene::CControlNode* control = tov::castTo<const tov::scene::CControlNode>(bar);
    return control != nullptr ? tov::scene::findPart<tov::scene::CSpriteNode>(control->getTemplateRoot(),
                                                                              tov::core::CName("full"))
                              : nullptr;
}

// The null test comes first so that no name is built for a missing node.
void playState(tov::scene::CBaseNode* node, const char* state) {
    if (node != nullptr) {
        playState(node, tov::core::CName(state));
    }
}

void playState(tov::scene::CBaseNode* node, tov::core::CName state) {
    if (node != nullptr) {
        node->applyState(state, nullptr, tov::core::CName());
    }
}

void setVisibleIfAny(tov::scene::CBaseNode* node, bool visible) {
    if (node != nullptr) {
        node->setVisible(visible);
    }
}

tov::scene::CAnimator* findStateAnimator(const tov::scene::CBaseNode* node, const char* state) {
    return node != nullptr ? node->getStateAnimator(tov::core::CName(state)) : nullptr;
}

// Retargets a flight by replacing the first value of the second key, entry 1; the start in entry 0
// stays. Only action 0 is looked at, and it must be a key frame action. On false nothing has been
// changed.
bool setFlightEnd(tov::scene::CAnimator* animator, const tov::core::CVector3d& value) {
    tov::scene::CKeyFrame* keys =
        animator != nullptr ? tov::castTo<tov::scene::CKeyFrame>(animator->getAction(0)) : nullptr;
    if (keys == nullptr || keys->getEntries().size() < 2 || keys->getEntries()[1].values.empty()) {
        return false;
    }
    // The slot gets a new value object instead of an edit of the old one, so the old value's type
    // does not matter.
    keys->getEntries()[1].values[0] = tov::CPropertyDataPtr(new tov::CPropertyDataVector3d(value));
    return true;
}

// Falls back to a scale of 1 on each axis, so a caller can multiply or divide by the result
// without a manager.
tov::core::CVector3d getSceneScale(const tov::scene::CBaseNode* node) {
    const tov::scene::CSceneManager* manager = node != nullptr ? node->getSceneManager() : nullptr;
    return manager != nullptr ? manager->getScale() : tov::core::CVector3d(1.0f, 1.0f, 1.0f);
}

} // namespace game

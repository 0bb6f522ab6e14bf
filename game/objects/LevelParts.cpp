#include "game/objects/LevelParts.h"

#include "engine/core/Name.h"
#include "engine/gui/SpriteNode.h"
#include "engine/gui/WidgetParts.h"
#include "engine/scene/BaseNode.h"
#include "engine/scene/ControlNode.h"
#include "engine/scene/SceneNode.h"
#include "game/level/PlayScene.h"
#include "game/shell/BaseScene.h"

namespace game {

tov::scene::CBaseNode* findDirectChild(const tov::scene::CBaseNode* node, const char* name) {
    return tov::scene::findPart<tov::scene::CBaseNode>(node, tov::core::CName(name));
}

tov::scene::CBaseNode* findInterfacePart(const IGamePlayScene* scene, const char* name) {
    return scene != nullptr ? findDirectChild(scene->getInterfaceNode(), name) : nullptr;
}

tov::scene::CBaseNode* findSceneLayerPart(const IGamePlayScene* scene, const char* name) {
    return scene != nullptr ? findDirectChild(scene->getLevelSceneNode(), name) : nullptr;
}

tov::scene::CSpriteNode* findBarSprite(const tov::scene::CBaseNode* bar) {
    const tov::scene::CControlNode* control = tov::castTo<const tov::scene::CControlNode>(bar);
    return control != nullptr ? tov::scene::findPart<tov::scene::CSpriteNode>(control->getTemplateRoot(),
                                                                              tov::core::CName("full"))
                              : nullptr;
}

void playState(tov::scene::CBaseNode* node, const char* state) {
    if (node != nullptr) {
        node->applyState(tov::core::CName(state), nullptr, tov::core::CName());
    }
}

void setVisibleIfAny(tov::scene::CBaseNode* node, bool visible) {
    if (node != nullptr) {
        node->setVisible(visible);
    }
}

} // namespace game

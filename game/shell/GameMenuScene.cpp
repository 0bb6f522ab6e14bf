#include "game/shell/GameMenuScene.h"

namespace game {

TOV_GAME_CLASS_NAME(GGameMenuScene, u"GGameMenuScene")

GGameMenuScene::GGameMenuScene(const tov::content::CCreationParams& params, tov::scene::CBaseNode* parent,
                               tov::scene::CSceneManager* sceneManager)
    : GBaseScene(params, parent, sceneManager) {
    setKeyNavigation(true);
}

} // namespace game

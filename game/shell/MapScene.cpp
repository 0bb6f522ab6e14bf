#include "game/shell/MapScene.h"

namespace game {

TOV_GAME_CLASS_NAME(GMapScene, u"GMapScene")

GMapScene::GMapScene(const tov::content::CCreationParams& params, tov::scene::CBaseNode* parent,
                     tov::scene::CSceneManager* sceneManager)
    : GBaseScene(params, parent, sceneManager) {
    setKeyNavigation(true);
}

} // namespace game

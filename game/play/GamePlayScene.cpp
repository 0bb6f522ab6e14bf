#include "game/play/GamePlayScene.h"

namespace game {

TOV_GAME_CLASS_NAME(GGamePlayScene, u"GGamePlayScene")

GGamePlayScene::GGamePlayScene(const tov::content::CCreationParams& params, tov::scene::CBaseNode* parent,
                               tov::scene::CSceneManager* sceneManager)
    : GBaseScene(params, parent, sceneManager) {}

} // namespace game

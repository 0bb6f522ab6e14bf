#include "game/shell/DeletePlayerScene.h"

namespace game {

TOV_GAME_CLASS_NAME(GDeletePlayerScene, u"GDeletePlayerScene")

GDeletePlayerScene::GDeletePlayerScene(const tov::content::CCreationParams& params,
                                       tov::scene::CBaseNode* parent, tov::scene::CSceneManager* sceneManager)
    : GBaseScene(params, parent, sceneManager) {}

} // namespace game

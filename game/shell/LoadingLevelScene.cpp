#include "game/shell/LoadingLevelScene.h"

namespace game {

TOV_GAME_CLASS_NAME(GLoadingLevelScene, u"GLoadingLevelScene")

GLoadingLevelScene::GLoadingLevelScene(const tov::content::CCreationParams& params,
                                       tov::scene::CBaseNode* parent, tov::scene::CSceneManager* sceneManager)
    : GBaseScene(params, parent, sceneManager) {}

} // namespace game

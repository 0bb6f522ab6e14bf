#include "game/shell/StartLevelScene.h"

namespace game {

TOV_GAME_CLASS_NAME(GStartLevelScene, u"GStartLevelScene")

GStartLevelScene::GStartLevelScene(const tov::content::CCreationParams& params, tov::scene::CBaseNode* parent,
                                   tov::scene::CSceneManager* sceneManager)
    : GBaseScene(params, parent, sceneManager) {}

} // namespace game

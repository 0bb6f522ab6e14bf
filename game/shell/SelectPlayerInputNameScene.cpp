#include "game/shell/SelectPlayerInputNameScene.h"

namespace game {

TOV_GAME_CLASS_NAME(GSelectPlayerInputNameScene, u"GSelectPlayerInputNameScene")

GSelectPlayerInputNameScene::GSelectPlayerInputNameScene(const tov::content::CCreationParams& params,
                                                         tov::scene::CBaseNode* parent,
                                                         tov::scene::CSceneManager* sceneManager)
    : GBaseScene(params, parent, sceneManager) {}

} // namespace game

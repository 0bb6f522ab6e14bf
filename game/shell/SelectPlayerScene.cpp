#include "game/shell/SelectPlayerScene.h"

namespace game {

TOV_GAME_CLASS_NAME(GSelectPlayerScene, u"GSelectPlayerScene")

GSelectPlayerScene::GSelectPlayerScene(const tov::content::CCreationParams& params,
                                       tov::scene::CBaseNode* parent, tov::scene::CSceneManager* sceneManager)
    : GBaseScene(params, parent, sceneManager) {}

} // namespace game

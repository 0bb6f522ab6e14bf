#include "game/shell/OptionsScene.h"

namespace game {

TOV_GAME_CLASS_NAME(GOptionsScene, u"GOptionsScene")

GOptionsScene::GOptionsScene(const tov::content::CCreationParams& params, tov::scene::CBaseNode* parent,
                             tov::scene::CSceneManager* sceneManager)
    : GBaseScene(params, parent, sceneManager) {}

} // namespace game

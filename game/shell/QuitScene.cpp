#include "game/shell/QuitScene.h"

namespace game {

TOV_GAME_CLASS_NAME(GQuitScene, u"GQuitScene")

GQuitScene::GQuitScene(const tov::content::CCreationParams& params, tov::scene::CBaseNode* parent,
                       tov::scene::CSceneManager* sceneManager)
    : GBaseScene(params, parent, sceneManager) {}

} // namespace game

#include "game/story/CartoonScene.h"

namespace game {

TOV_GAME_CLASS_NAME(GCartoonScene, u"GCartoonScene")

GCartoonScene::GCartoonScene(const tov::content::CCreationParams& params, tov::scene::CBaseNode* parent,
                             tov::scene::CSceneManager* sceneManager)
    : GBaseScene(params, parent, sceneManager) {}

} // namespace game

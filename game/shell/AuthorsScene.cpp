#include "game/shell/AuthorsScene.h"

namespace game {

TOV_GAME_CLASS_NAME(GAuthorsScene, u"GAuthorsScene")

GAuthorsScene::GAuthorsScene(const tov::content::CCreationParams& params, tov::scene::CBaseNode* parent,
                             tov::scene::CSceneManager* sceneManager)
    : GBaseScene(params, parent, sceneManager) {}

} // namespace game

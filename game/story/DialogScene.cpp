#include "game/story/DialogScene.h"

namespace game {

TOV_GAME_CLASS_NAME(GDialogScene, u"GDialogScene")

GDialogScene::GDialogScene(const tov::content::CCreationParams& params, tov::scene::CBaseNode* parent,
                           tov::scene::CSceneManager* sceneManager)
    : GBaseScene(params, parent, sceneManager) {}

void GDialogScene::startDialog(const tov::core::CString&) {}

void GDialogScene::setPortraits(const tov::core::CStringW&, const tov::core::CStringW&) {}

} // namespace game

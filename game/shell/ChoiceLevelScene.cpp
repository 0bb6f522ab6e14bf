#include "game/shell/ChoiceLevelScene.h"

namespace game {

TOV_GAME_CLASS_NAME(GChoiceLevelScene, u"GChoiceLevelScene")

GChoiceLevelScene::GChoiceLevelScene(const tov::content::CCreationParams& params,
                                     tov::scene::CBaseNode* parent, tov::scene::CSceneManager* sceneManager)
    : GBaseScene(params, parent, sceneManager) {
    setKeyNavigation(true);
}

} // namespace game

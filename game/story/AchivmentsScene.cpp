#include "game/story/AchivmentsScene.h"

namespace game {

TOV_GAME_CLASS_NAME(GAchivmentsScene, u"GAchivmentsScene")

GAchivmentsScene::GAchivmentsScene(const tov::content::CCreationParams& params, tov::scene::CBaseNode* parent,
                                   tov::scene::CSceneManager* sceneManager)
    : GBaseScene(params, parent, sceneManager) {}

} // namespace game

#include "game/shell/IntroScene.h"

namespace game {

TOV_GAME_CLASS_NAME(GIntroScene, u"GIntroScene")

GIntroScene::GIntroScene(const tov::content::CCreationParams& params, tov::scene::CBaseNode* parent,
                         tov::scene::CSceneManager* sceneManager)
    : GBaseScene(params, parent, sceneManager) {}

void GIntroScene::setLoadingMode(int32_t mode, const tov::core::CString& target) {
    m_loadingMode = mode;
    m_loadingTarget = target;
}

} // namespace game

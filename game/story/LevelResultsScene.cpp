#include "game/story/LevelResultsScene.h"

namespace game {

TOV_GAME_CLASS_NAME(GLevelResultsScene, u"GLevelResultsScene")

GLevelResultsScene::GLevelResultsScene(const tov::content::CCreationParams& params,
                                       tov::scene::CBaseNode* parent, tov::scene::CSceneManager* sceneManager)
    : GBaseScene(params, parent, sceneManager) {}

} // namespace game

#pragma once

#include "game/shell/BaseScene.h"

namespace game {

// The results of a won level: medals and awards. "GLevelResultsScene", type id 1173.
class GLevelResultsScene : public GBaseScene {
    TOV_GAME_CLASS(GLevelResultsScene, GBaseScene, 1173)

    GLevelResultsScene(const tov::content::CCreationParams& params, tov::scene::CBaseNode* parent,
                       tov::scene::CSceneManager* sceneManager);

protected:
    ~GLevelResultsScene() override = default;
};

} // namespace game

#pragma once

#include "game/shell/BaseScene.h"

namespace game {

// The scene of a running level. "GGamePlayScene", type id 1121.
class GGamePlayScene : public GBaseScene {
    TOV_GAME_CLASS(GGamePlayScene, GBaseScene, 1121)

    GGamePlayScene(const tov::content::CCreationParams& params, tov::scene::CBaseNode* parent,
                   tov::scene::CSceneManager* sceneManager);

protected:
    ~GGamePlayScene() override = default;
};

} // namespace game

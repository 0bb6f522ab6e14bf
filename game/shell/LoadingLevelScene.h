#pragma once

#include "game/shell/BaseScene.h"

namespace game {

// The screen shown while a level loads. "GLoadingLevelScene", type id 1120.
class GLoadingLevelScene : public GBaseScene {
    TOV_GAME_CLASS(GLoadingLevelScene, GBaseScene, 1120)

    GLoadingLevelScene(const tov::content::CCreationParams& params, tov::scene::CBaseNode* parent,
                       tov::scene::CSceneManager* sceneManager);

protected:
    ~GLoadingLevelScene() override = default;
};

} // namespace game

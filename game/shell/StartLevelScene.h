#pragma once

#include "game/shell/BaseScene.h"

namespace game {

// The screen before a level starts. "GStartLevelScene", type id 1176.
class GStartLevelScene : public GBaseScene {
    TOV_GAME_CLASS(GStartLevelScene, GBaseScene, 1176)

    GStartLevelScene(const tov::content::CCreationParams& params, tov::scene::CBaseNode* parent,
                     tov::scene::CSceneManager* sceneManager);

protected:
    ~GStartLevelScene() override = default;
};

} // namespace game

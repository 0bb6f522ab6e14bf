#pragma once

#include "game/shell/BaseScene.h"

namespace game {

// The main menu. Escape and Enter go back. "GChoiceLevelScene", type id 1172.
class GChoiceLevelScene : public GBaseScene {
    TOV_GAME_CLASS(GChoiceLevelScene, GBaseScene, 1172)

    GChoiceLevelScene(const tov::content::CCreationParams& params, tov::scene::CBaseNode* parent,
                      tov::scene::CSceneManager* sceneManager);

protected:
    ~GChoiceLevelScene() override = default;
};

} // namespace game

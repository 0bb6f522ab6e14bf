#pragma once

#include "game/shell/BaseScene.h"

namespace game {

// The pause menu over a running level. Escape and Enter go back. "GGameMenuScene", type id 1175.
class GGameMenuScene : public GBaseScene {
    TOV_GAME_CLASS(GGameMenuScene, GBaseScene, 1175)

    GGameMenuScene(const tov::content::CCreationParams& params, tov::scene::CBaseNode* parent,
                   tov::scene::CSceneManager* sceneManager);

protected:
    ~GGameMenuScene() override = default;
};

} // namespace game

#pragma once

#include "game/shell/BaseScene.h"

namespace game {

// The quit question and the other confirmations. "GQuitScene", type id 1170.
class GQuitScene : public GBaseScene {
    TOV_GAME_CLASS(GQuitScene, GBaseScene, 1170)

    GQuitScene(const tov::content::CCreationParams& params, tov::scene::CBaseNode* parent,
               tov::scene::CSceneManager* sceneManager);

protected:
    ~GQuitScene() override = default;
};

} // namespace game

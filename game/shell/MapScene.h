#pragma once

#include "game/shell/BaseScene.h"

namespace game {

// The world map of the campaign's levels. Escape and Enter go back. "GMapScene", type id 1117.
class GMapScene : public GBaseScene {
    TOV_GAME_CLASS(GMapScene, GBaseScene, 1117)

    GMapScene(const tov::content::CCreationParams& params, tov::scene::CBaseNode* parent,
              tov::scene::CSceneManager* sceneManager);

protected:
    ~GMapScene() override = default;
};

} // namespace game

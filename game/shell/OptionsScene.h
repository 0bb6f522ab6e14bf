#pragma once

#include "game/shell/BaseScene.h"

namespace game {

// The options screen: volumes, fullscreen, cursor and tutorial. "GOptionsScene", type id 1111.
class GOptionsScene : public GBaseScene {
    TOV_GAME_CLASS(GOptionsScene, GBaseScene, 1111)

    GOptionsScene(const tov::content::CCreationParams& params, tov::scene::CBaseNode* parent,
                  tov::scene::CSceneManager* sceneManager);

protected:
    ~GOptionsScene() override = default;
};

} // namespace game

#pragma once

#include "game/shell/BaseScene.h"

namespace game {

// The player selection screen. "GSelectPlayerScene", type id 1109.
class GSelectPlayerScene : public GBaseScene {
    TOV_GAME_CLASS(GSelectPlayerScene, GBaseScene, 1109)

    GSelectPlayerScene(const tov::content::CCreationParams& params, tov::scene::CBaseNode* parent,
                       tov::scene::CSceneManager* sceneManager);

protected:
    ~GSelectPlayerScene() override = default;
};

} // namespace game

#pragma once

#include "game/shell/BaseScene.h"

namespace game {

// The screen where a new player enters a name. "GSelectPlayerInputNameScene", type id 1110.
class GSelectPlayerInputNameScene : public GBaseScene {
    TOV_GAME_CLASS(GSelectPlayerInputNameScene, GBaseScene, 1110)

    GSelectPlayerInputNameScene(const tov::content::CCreationParams& params, tov::scene::CBaseNode* parent,
                                tov::scene::CSceneManager* sceneManager);

protected:
    ~GSelectPlayerInputNameScene() override = default;
};

} // namespace game

#pragma once

#include "game/shell/BaseScene.h"

namespace game {

// The question before a player is deleted. "GDeletePlayerScene", type id 1177.
class GDeletePlayerScene : public GBaseScene {
    TOV_GAME_CLASS(GDeletePlayerScene, GBaseScene, 1177)

    GDeletePlayerScene(const tov::content::CCreationParams& params, tov::scene::CBaseNode* parent,
                       tov::scene::CSceneManager* sceneManager);

protected:
    ~GDeletePlayerScene() override = default;
};

} // namespace game

#pragma once

#include "game/shell/BaseScene.h"

namespace game {

// The credits. "GAuthorsScene", type id 1178.
class GAuthorsScene : public GBaseScene {
    TOV_GAME_CLASS(GAuthorsScene, GBaseScene, 1178)

    GAuthorsScene(const tov::content::CCreationParams& params, tov::scene::CBaseNode* parent,
                  tov::scene::CSceneManager* sceneManager);

protected:
    ~GAuthorsScene() override = default;
};

} // namespace game

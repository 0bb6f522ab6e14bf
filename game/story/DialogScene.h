#pragma once

#include "game/shell/BaseScene.h"

namespace game {

// A character dialogue over the current scene. "GDialogScene", type id 1180.
class GDialogScene : public GBaseScene {
    TOV_GAME_CLASS(GDialogScene, GBaseScene, 1180)

    GDialogScene(const tov::content::CCreationParams& params, tov::scene::CBaseNode* parent,
                 tov::scene::CSceneManager* sceneManager);

protected:
    ~GDialogScene() override = default;
};

} // namespace game

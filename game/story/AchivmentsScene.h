#pragma once

#include "game/shell/BaseScene.h"

namespace game {

// The achievements screen. "GAchivmentsScene", type id 1235.
class GAchivmentsScene : public GBaseScene {
    TOV_GAME_CLASS(GAchivmentsScene, GBaseScene, 1235)

    GAchivmentsScene(const tov::content::CCreationParams& params, tov::scene::CBaseNode* parent,
                     tov::scene::CSceneManager* sceneManager);

protected:
    ~GAchivmentsScene() override = default;
};

} // namespace game

#pragma once

#include "game/shell/BaseScene.h"

namespace game {

// The comic-strip cartoon between levels. "GCartoonScene", type id 1236.
class GCartoonScene : public GBaseScene {
    TOV_GAME_CLASS(GCartoonScene, GBaseScene, 1236)

    GCartoonScene(const tov::content::CCreationParams& params, tov::scene::CBaseNode* parent,
                  tov::scene::CSceneManager* sceneManager);

protected:
    ~GCartoonScene() override = default;
};

} // namespace game

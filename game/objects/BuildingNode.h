#pragma once

#include "engine/core/Task.h"
#include "engine/scene/ControlNode.h"
#include "game/shell/GameClass.h"

#include <cstdint>

namespace game {

// The base of the game's building nodes (the weather tower's among them): a control node that is
// also a task, driven by the play scene. Not registered: scene files cannot create it. Type id 1179.
class GBuildingNode : public tov::core::ITask, public tov::scene::CControlNode {
    TOV_GAME_CLASS(GBuildingNode, tov::scene::CControlNode, 1179)

    GBuildingNode(const tov::content::CCreationParams& params, tov::scene::CBaseNode* parent,
                  tov::scene::CSceneManager* sceneManager);

    // The task's step; stays scheduled.
    bool run(uint32_t elapsed) override;

protected:
    ~GBuildingNode() override = default;
};

} // namespace game

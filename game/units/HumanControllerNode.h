#pragma once

#include "engine/core/Task.h"
#include "engine/scene/ControlNode.h"
#include "game/shell/GameClass.h"

#include <cstdint>

namespace game {

// The player's units of a level: a control node that is also a task. Type id 1181.
class CHumanControllerNode : public tov::core::ITask, public tov::scene::CControlNode {
    TOV_GAME_CLASS(CHumanControllerNode, tov::scene::CControlNode, 1181)

    CHumanControllerNode(const tov::content::CCreationParams& params, tov::scene::CBaseNode* parent,
                         tov::scene::CSceneManager* sceneManager);

    // The task's step; stays scheduled.
    bool run(uint32_t elapsed) override;

protected:
    ~CHumanControllerNode() override = default;
};

} // namespace game

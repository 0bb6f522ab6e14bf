#pragma once

#include "engine/core/Task.h"
#include "engine/scene/ControlNode.h"
#include "game/shell/GameClass.h"

#include <cstdint>

namespace game {

// The walker of the level's road graph, the base of workers, warriors and enemies: a control node
// that is also a task. Type id 1182.
class GPeopleNode : public tov::core::ITask, public tov::scene::CControlNode {
    TOV_GAME_CLASS(GPeopleNode, tov::scene::CControlNode, 1182)

    GPeopleNode(const tov::content::CCreationParams& params, tov::scene::CBaseNode* parent,
                tov::scene::CSceneManager* sceneManager);

    // The task's step; stays scheduled.
    bool run(uint32_t elapsed) override;

protected:
    ~GPeopleNode() override = default;
};

} // namespace game

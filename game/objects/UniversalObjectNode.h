#pragma once

#include "engine/core/Task.h"
#include "engine/scene/ControlNode.h"
#include "game/shell/GameClass.h"

#include <cstdint>

namespace game {

// The data-driven level object: a control node that is also a task, placed by the level's scene
// file. Type id 1191.
class CUniversalObjectNode : public tov::core::ITask, public tov::scene::CControlNode {
    TOV_GAME_CLASS(CUniversalObjectNode, tov::scene::CControlNode, 1191)

    CUniversalObjectNode(const tov::content::CCreationParams& params, tov::scene::CBaseNode* parent,
                         tov::scene::CSceneManager* sceneManager);

    // The task's step; stays scheduled.
    bool run(uint32_t elapsed) override;

protected:
    ~CUniversalObjectNode() override = default;
};

} // namespace game

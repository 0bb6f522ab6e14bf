#pragma once

#include "game/shell/GameClass.h"
#include "game/units/PeopleNode.h"

#include <cstdint>

namespace game {

// A worker of the human controller; registered as "GWorkerNode". Type id 1183.
class CWorkerNode : public GPeopleNode {
    TOV_GAME_CLASS(CWorkerNode, GPeopleNode, 1183)

    CWorkerNode(const tov::content::CCreationParams& params, tov::scene::CBaseNode* parent,
                tov::scene::CSceneManager* sceneManager);

protected:
    ~CWorkerNode() override = default;
};

} // namespace game

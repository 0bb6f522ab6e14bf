#pragma once

#include "game/shell/GameClass.h"
#include "game/units/PeopleNode.h"

#include <cstdint>

namespace game {

// A warrior of the human controller. Type id 1184.
class CWarriorNode : public GPeopleNode {
    TOV_GAME_CLASS(CWarriorNode, GPeopleNode, 1184)

    CWarriorNode(const tov::content::CCreationParams& params, tov::scene::CBaseNode* parent,
                 tov::scene::CSceneManager* sceneManager);

protected:
    ~CWarriorNode() override = default;
};

} // namespace game

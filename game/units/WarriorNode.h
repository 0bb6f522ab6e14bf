#pragma once

#include "game/level/Units.h"
#include "game/shell/GameClass.h"
#include "game/units/PeopleNode.h"

#include <cstdint>

namespace game {

// A warrior of the human controller. Type id 1184. Patrols, fights and skins are not built yet:
// it keeps its state and weather skin.
class CWarriorNode : public GPeopleNode, public IWarrior {
    TOV_GAME_CLASS(CWarriorNode, GPeopleNode, 1184)

    // Patrolling (state 1), no skin.
    CWarriorNode(const tov::content::CCreationParams& params, tov::scene::CBaseNode* parent,
                 tov::scene::CSceneManager* sceneManager);

    // The WarriorType of its skin; 0 for none.
    int32_t getWeatherType() const override { return m_weatherType; }
    // No health is kept yet: never beaten (false).
    bool takeHit(int32_t damage) override;

    int32_t getState() const { return m_state; }
    void setState(int32_t state) { m_state = state; }

protected:
    ~CWarriorNode() override = default;

    int32_t m_state = 1;
    int32_t m_weatherType = 0;
};

} // namespace game

#pragma once

#include "game/level/Units.h"
#include "game/shell/GameClass.h"
#include "game/units/PeopleNode.h"

#include <cstdint>

namespace game {

// A worker of the human controller; registered as "GWorkerNode". Type id 1183. Its work and
// deliveries are not built yet: it keeps its state, timer and cargo.
class CWorkerNode : public GPeopleNode, public IWorker {
    TOV_GAME_CLASS(CWorkerNode, GPeopleNode, 1183)

    // At home (state 0), no cargo, no timer.
    CWorkerNode(const tov::content::CCreationParams& params, tov::scene::CBaseNode* parent,
                tov::scene::CSceneManager* sceneManager);

    // Duration ms (-1: none), elapsed 0.
    void setWorkTime(int32_t durationMs) override;
    void setState(int32_t state) override { m_state = state; }
    int32_t getState() const { return m_state; }
    void setCargo(int32_t food, int32_t wood, int32_t gold) override;
    // Nothing yet.
    void stopWork() override;

    int32_t getWorkDuration() const { return m_workDuration; }
    int32_t getCargoFood() const { return m_food; }
    int32_t getCargoWood() const { return m_wood; }
    int32_t getCargoGold() const { return m_gold; }

protected:
    ~CWorkerNode() override = default;

    int32_t m_state = 0;
    int32_t m_workDuration = 0;
    int32_t m_workElapsed = 0;
    int32_t m_food = 0;
    int32_t m_wood = 0;
    int32_t m_gold = 0;
};

} // namespace game

#pragma once

#include "engine/core/Array.h"
#include "engine/core/Strings.h"
#include "engine/core/Task.h"
#include "engine/scene/ControlNode.h"
#include "game/level/Units.h"
#include "game/shell/GameClass.h"
#include "game/units/EnemyNode.h"

#include <cstdint>

namespace game {

class IGamePlayScene;

// The enemies of one level ("CEnemyControllerNode", type id 1234): a control node that is also a
// task, the parent of its enemies, which it lists in spawn order with one reference each. Only the
// play scene makes it, so it is not registered with the node factory. The spawn schedule is not
// built yet: enemies come only from spawnEnemy.
class CEnemyControllerNode : public tov::core::ITask,
                             public tov::scene::CControlNode,
                             public IEnemyController {
    TOV_GAME_CLASS(CEnemyControllerNode, tov::scene::CControlNode, 1234)

    // No enemies, counters 0, no scene, not frozen.
    CEnemyControllerNode(const tov::content::CCreationParams& params, tov::scene::CBaseNode* parent,
                         tov::scene::CSceneManager* sceneManager);

    // Binds the controller to scene (not owned) at level load.
    virtual void initLevel(IGamePlayScene* scene);
    // The task's step: update (elapsed).
    bool run(uint32_t elapsed) override;
    // One tick, elapsed ms: each enemy's update, from the last to the first; true.
    virtual bool update(uint32_t elapsedMs);

    uint32_t getEnemyCount() const override { return m_enemies.size(); }
    // The enemy at index in spawn order, borrowed; null outside the list.
    CNewEnemyNode* getEnemy(uint32_t index) const override;
    int32_t getKilledCount() const override { return m_killedCount; }
    // A new enemy under the controller, set up with the kind at point and named "enemy" + the
    // number of enemies spawned so far in the level (enemy1, enemy2, ...).
    void spawnEnemy(const tov::core::CString& kind, int32_t point) override;
    // Not built yet: nothing.
    void spawnAtPoint(int32_t point) override;
    void spawnAtAllPoints() override;
    void showEnemyArrows() override;

    // The freeze skill: while set, spawn timers stand still.
    void setFrozen(bool frozen) { m_frozen = frozen; }
    bool isFrozen() const { return m_frozen; }
    IGamePlayScene* getScene() const { return m_scene; }

protected:
    // Detaches and releases every enemy, the last first.
    ~CEnemyControllerNode() override;

    // One reference each.
    tov::core::CArray<CNewEnemyNode*> m_enemies;
    int32_t m_spawnCounter = 0;
    int32_t m_killedCount = 0;
    // Not owned.
    IGamePlayScene* m_scene = nullptr;
    bool m_frozen = false;
};

} // namespace game

#pragma once

#include "engine/core/Array.h"
#include "engine/core/Strings.h"
#include "engine/core/Task.h"
#include "engine/scene/ControlNode.h"
#include "engine/scene/NodeBoxIndex.h"
#include "game/level/Units.h"
#include "game/shell/GameClass.h"
#include "game/units/EnemyNode.h"

#include <cstdint>

namespace game {

class IGamePlayScene;

// One spawn record of the schedule: a level's "Enemy" element and its running counts.
struct EnemyScheduleDesc {
    // The spawn point.
    int32_t point = -1;
    // ms between two spawns; ms since the last one (-1 before the first).
    int32_t timing = 0;
    int32_t timer = -1;
    // Most enemies of the record alive at once; those not yet removed.
    int32_t limit = 0;
    int32_t count = 0;
    // Most timed and first-ready spawns in the whole level (0: no limit); those so far.
    int32_t fullLimit = 0;
    int32_t total = 0;
    // A carried artefact a timed spawn needs, or whose possession stops it; empty: none.
    tov::core::CString needObject;
    tov::core::CString stopObject;
    // Not 0: one spawn at level start.
    int32_t firstReady = 0;
    // The kind names a spawn picks one from at random.
    tov::core::CArray<tov::core::CString> kinds;
};

// The enemies of one level ("CEnemyControllerNode", type id 1234): a control node that is also a
// task, the parent of its enemies, which it lists in spawn order with one reference each. Only the
// play scene makes it, so it is not registered with the node factory. It turns the level's spawn
// records into a schedule, spawns on timers with limits and artefact conditions, ticks its enemies
// and removes the dead ones after their death, counting them. Lists are walked by index with the
// size read again, since an enemy's or an object's operation may spawn. Main thread only.
class CEnemyControllerNode : public tov::core::ITask,
                             public tov::scene::CControlNode,
                             public IEnemyController {
    TOV_GAME_CLASS(CEnemyControllerNode, tov::scene::CControlNode, 1234)

    // No enemies, counters 0, no scene, not frozen.
    CEnemyControllerNode(const tov::content::CCreationParams& params, tov::scene::CBaseNode* parent,
                         tov::scene::CSceneManager* sceneManager);

    // Binds the controller to scene (not owned) at level load: one schedule record per spawn
    // record of the level's graph (a point without a level object is blocked for spawning), then
    // the first-ready spawns.
    virtual void initLevel(IGamePlayScene* scene);
    // The task's step: update (elapsed).
    bool run(uint32_t elapsed) override;
    // One tick, elapsed ms: the timed spawns of the records whose point is blocked and whose count
    // is below the limit (timers stand while frozen), then each enemy's update from the last to
    // the first; an enemy whose death is over is counted, forgotten by the level and released.
    // True.
    virtual bool update(uint32_t elapsedMs);

    uint32_t getEnemyCount() const override { return m_enemies.size(); }
    // The enemy at index in spawn order, borrowed; null outside the list.
    CNewEnemyNode* getEnemy(uint32_t index) const override;
    // Asks only the enemies whose "zone" may hold point, by an index of the zones' boxes.
    int32_t findEnemyInZone(const tov::core::CVector3d& point,
                            const std::function<bool(IEnemy*)>& accept) const override;
    int32_t getKilledCount() const override { return m_killedCount; }
    // A new enemy under the controller, set up with the kind at point and named "enemy" + the
    // number of enemies spawned so far in the level (enemy1, enemy2, ...).
    void spawnEnemy(const tov::core::CString& kind, int32_t point) override;
    // A forced spawn of the first record of point, whatever its counts; none without a record.
    void spawnAtPoint(int32_t point) override;
    // A forced spawn at every record whose point is blocked and whose count is below its limit;
    // the total, the full limit, the frozen flag and the artefacts are not consulted.
    void spawnAtAllPoints() override;
    // Plays "show" on the "arrow" part of every enemy that has one.
    void showEnemyArrows() override;

    // The freeze skill: while set, spawn timers stand still.
    void setFrozen(bool frozen) { m_frozen = frozen; }
    bool isFrozen() const { return m_frozen; }
    IGamePlayScene* getScene() const { return m_scene; }
    // The schedule, one record per spawn record of the level.
    uint32_t getScheduleCount() const { return m_schedule.size(); }
    // The record at index; index must be below the count.
    const EnemyScheduleDesc& getSchedule(uint32_t index) const { return m_schedule[index]; }

protected:
    // Detaches and releases every enemy, the last first.
    ~CEnemyControllerNode() override;

    // One enemy of a random kind of the record at its point; a record without kinds or whose
    // point is no road point spawns nothing (one WRN line for the record). True when one came.
    bool spawnFromRecord(uint32_t index);
    // Whether the record's point is blocked for spawning.
    bool isRecordActive(const EnemyScheduleDesc& record) const;
    // The timed spawn of one record in a tick of elapsed ms.
    void tickRecord(uint32_t index, uint32_t elapsedMs);
    // Removes the enemy at index: its records' counts, the killed count, the level's
    // "enemy_kill", and every pointer the level keeps to it.
    void removeEnemy(uint32_t index);

    // One reference each.
    tov::core::CArray<CNewEnemyNode*> m_enemies;
    // The enemies by the boxes of their "zone" parts.
    mutable tov::scene::CNodeBoxIndex<CNewEnemyNode> m_zoneIndex;
    int32_t m_spawnCounter = 0;
    int32_t m_killedCount = 0;
    // Not owned.
    IGamePlayScene* m_scene = nullptr;
    tov::core::CArray<EnemyScheduleDesc> m_schedule;
    bool m_frozen = false;
    // Records already reported as unable to spawn.
    tov::core::CArray<uint32_t> m_reportedRecords;
};

} // namespace game

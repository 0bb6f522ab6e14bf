#pragma once

#include "engine/core/Array.h"
#include "engine/core/MathTypes.h"
#include "engine/core/Task.h"
#include "engine/scene/ControlNode.h"
#include "game/level/Units.h"
#include "game/shell/GameClass.h"
#include "game/units/WarriorNode.h"

#include <cstdint>
#include <set>

namespace tov {
namespace scene {
class CButtonNode;
} // namespace scene
} // namespace tov

namespace game {

class CNewEnemyNode;
class CWorkerNode;
class IGamePlayScene;

// The player's units of a level: a control node that is also a task, placed at the home, the
// parent of its workers and warriors, which it lists in creation order with one reference each
// and never removes during the level. Type id 1181. It makes units at its template's "door",
// sends the nearest free one to an object or an enemy (the shortest road route, the earlier unit
// on a tie, a route of 1000 points or more never), keeps first-come queues of what no unit could
// take, withdraws what cannot be served, runs the workers' speed skill and slow effect and keeps
// the home's indicators. Unit lists are walked by index with the size read at each step, since a
// unit's or an object's operation may add a unit. Main thread only.
class CHumanControllerNode : public tov::core::ITask,
                             public tov::scene::CControlNode,
                             public IHumanController {
    TOV_GAME_CLASS(CHumanControllerNode, tov::scene::CControlNode, 1181)

    // No units, home point 0, work speed factor 1, skill duration 10000 ms.
    CHumanControllerNode(const tov::content::CCreationParams& params, tov::scene::CBaseNode* parent,
                         tov::scene::CSceneManager* sceneManager);

    // Binds the controller to scene (not owned) at level load: the home point is the node's Name
    // read as a decimal number; the add-warrior button moves into the level's scene node (depth
    // 400; hidden below level 3), the warrior-count picture shows the level's limit and the first
    // worker waits hidden at home. A home point outside the road graph is logged at ERR and makes
    // no worker.
    virtual void initLevel(IGamePlayScene* scene);
    // The task's step: update (elapsed).
    bool run(uint32_t elapsed) override;
    // One tick, elapsed ms: the speed skill's clock, then each worker's update (a false one serves
    // a worker request) and its home indicator, then each warrior's (a false one serves a warrior
    // request); true.
    virtual bool update(uint32_t elapsedMs);

    uint32_t getWorkerCount() const override { return m_workers.size(); }
    uint32_t getWarriorCount() const override { return m_warriors.size(); }
    // The unit at index in creation order, borrowed; null outside the list.
    CWorkerNode* getWorker(uint32_t index) const;
    CWarriorNode* getWarrior(uint32_t index) const override;
    int32_t getHomePoint() const override { return m_homePoint; }
    IGamePlayScene* getScene() const { return m_scene; }
    float getWorkSpeedFactor() const override { return m_workSpeedFactor; }
    // ms the speed skill has run (it starts at 1); 0 while it is off.
    float getSkillTimer() const { return m_skillTimer; }
    bool isSlowEffectOn() const { return m_slowEffect; }
    // The "add_warrior_button" moved into the level, borrowed; null without one.
    tov::scene::CButtonNode* getAddWarriorButton() const { return m_addWarriorButton; }
    // The requests waiting for a unit, oldest first; borrowed.
    uint32_t getPendingWorkerCount() const { return m_pendingWorkers.size(); }
    CUniversalObjectNode* getPendingWorker(uint32_t index) const;
    uint32_t getPendingWarriorCount() const { return m_pendingWarriors.size(); }
    uint32_t getPendingEnemyCount() const { return m_pendingEnemies.size(); }

    // A new worker that appears at a road point and walks home; it takes a waiting request.
    void addWorker(int32_t fromPoint) override;
    // A new warrior at the door, named "warrior" + the number of warriors before it; it takes a
    // waiting request. The level's limit hides the add-warrior button: one warrior below level 12,
    // two up to level 29, three from level 30.
    virtual void addWarrior();

    // Whether the road route from home to point crosses no blocked point; with mark the blocking
    // object gets the interface's "arrow_top".
    bool isPathFromHomeFree(int32_t point, bool mark) override;
    // True when the road route between the two points crosses no blocked point, the to point
    // itself untested; with mark "arrow_top" is placed on the level object standing on the first
    // blocked point (none when no object stands there) and plays "micro_work". False, as for a
    // blocked route, when a point is not a road point or no road joins two different points (one
    // WRN line per such to point).
    bool findPathBlocker(int32_t fromPoint, int32_t toPoint, bool mark);
    // With pay the object first pays its stage's cost; then the nearest free worker (at home or
    // walking home, without cargo) goes to one of its stand places, or the object waits in the
    // queue. True.
    bool sendNearestWorker(CUniversalObjectNode* object, bool pay) override;
    // The same with a patrolling or returning warrior, the one whose skin the object asks for
    // first. True.
    bool sendNearestWarrior(CUniversalObjectNode* object, bool pay) override;
    // Sends the warrior nearest to the enemy after it, or queues the enemy (holding a reference
    // while it waits); false when the enemy fights or dies, no warrior exists, the enemy cannot be
    // reached from home or stands on a blocked point, or refuses the mark.
    bool sendWarriorToEnemy(CNewEnemyNode* enemy);
    // Every queue entry of the enemy withdrawn (its mark off), then a warrior request served.
    void cancelEnemyTarget(CNewEnemyNode* enemy);
    // The object's waiting requests withdrawn (the stage's cost refunded) and the units on their
    // way to it sent back: all of them, or only the newest entry or unit of each kind.
    void releaseWorkersOf(CUniversalObjectNode* object, bool all) override;
    void dropUnreachableRequests() override;
    // At most one waiting request served by the first free unit, no distance compared.
    void dispatchWorkerRequest();
    void dispatchWarriorRequest();
    void recallUndeliverableWorkers() override;
    void scareAllWorkers() override;
    // Changes the workers' speeds only when the flag changes.
    void setSlowEffect(bool on) override;
    // On again during the skill adds the bonus again; off takes back what each worker carries.
    void setSpeedSkill(bool on) override;
    void setWarriorsWeather(int32_t warriorType) override;
    void showWarriorArrows() override;
    // The warrior's healing indicator at home: the "warriors" part's child of its index shown, its
    // "timing" playing "work_fast" (fast) or "work"; hidden again. Nothing without that child.
    void showWarriorHealing(const CWarriorNode* warrior, bool fast);
    void hideWarriorHealing(const CWarriorNode* warrior);

protected:
    // Logs "CHumanControllerNode DESTRUCT " at INF; detaches and releases the workers, then the
    // warriors, each from the last to the first; lets the waiting enemies go.
    ~CHumanControllerNode() override;

    // The level's road graph; null without a scene.
    GGraphMov* getGraph() const;
    // Whether id is a road point of the level; an id outside them is logged at ERR once.
    bool checkPoint(int32_t id);
    // Where units stand at home: the door's place in the level's frame less the home point's
    // position (third component 0). The path offset of every unit: Position less PivotPoint.
    tov::core::CVector3d computeHomeOffset() const;
    tov::core::CVector3d computePathOffset() const;
    // A new worker at home as initLevel and addWorker make it, in state.
    CWorkerNode* createWorker(int32_t state);
    // The start of a request for object: with pay its stage's cost paid; false for no object or
    // one whose place is no road point.
    bool acceptRequest(CUniversalObjectNode* object, bool pay);
    // The object's entries of queue withdrawn, newest first: each refunds the stage and counts
    // one unit less (a warrior entry then serves a warrior request); true when only one was to go.
    bool withdrawRequests(tov::core::CArray<CUniversalObjectNode*>& queue, CUniversalObjectNode* object,
                          bool all, bool warriors);
    // Sends worker or warrior to one of object's stand places.
    void sendWorker(CWorkerNode* worker, CUniversalObjectNode* object);
    void sendWarrior(CWarriorNode* warrior, CUniversalObjectNode* object);
    void sendWarriorAfter(CWarriorNode* warrior, CNewEnemyNode* enemy, int32_t point);
    // A free unit: a worker at home or walking home without cargo; a patrolling or returning
    // warrior.
    static bool isFreeWorker(const CWorkerNode* worker);
    static bool isFreeWarrior(const CWarriorNode* warrior);
    // The template root's direct child named name, borrowed; null when none.
    tov::scene::CBaseNode* findPart(const char* name) const;
    tov::scene::CBaseNode* findPart(tov::core::CName name) const;

    // One reference each.
    tov::core::CArray<CWarriorNode*> m_warriors;
    tov::core::CArray<CWorkerNode*> m_workers;
    // Not owned.
    IGamePlayScene* m_scene = nullptr;
    int32_t m_homePoint = 0;
    // Not owned; objects live as long as the level.
    tov::core::CArray<CUniversalObjectNode*> m_pendingWorkers;
    float m_workSpeedFactor = 1.0f;
    float m_skillTimer = 0.0f;
    float m_skillDuration = 10000.0f;
    bool m_slowEffect = false;
    // A node of the level scene, not owned.
    tov::scene::CButtonNode* m_addWarriorButton = nullptr;
    tov::core::CArray<CUniversalObjectNode*> m_pendingWarriors;
    // One reference each: an enemy may leave the level while it waits.
    tov::core::CArray<CNewEnemyNode*> m_pendingEnemies;
    // Point ids already reported as outside the road graph, and as out of reach of the roads.
    std::set<int32_t> m_reportedPoints;
    std::set<int32_t> m_unreachablePoints;
};

} // namespace game

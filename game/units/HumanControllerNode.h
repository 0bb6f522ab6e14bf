#pragma once

#include "engine/core/Array.h"
#include "engine/core/Task.h"
#include "engine/scene/ControlNode.h"
#include "game/level/Units.h"
#include "game/shell/GameClass.h"
#include "game/units/WarriorNode.h"

#include <cstdint>

namespace game {

class CWorkerNode;
class IGamePlayScene;

// The player's units of a level: a control node that is also a task, the parent of its workers
// and warriors, which it lists in creation order with one reference each. Type id 1181. Dispatch,
// requests, skills and the home's indicators are not built yet: the requests and queries answer
// as for a level where nothing is sent.
class CHumanControllerNode : public tov::core::ITask,
                             public tov::scene::CControlNode,
                             public IHumanController {
    TOV_GAME_CLASS(CHumanControllerNode, tov::scene::CControlNode, 1181)

    // No units, home point 0, work speed factor 1.
    CHumanControllerNode(const tov::content::CCreationParams& params, tov::scene::CBaseNode* parent,
                         tov::scene::CSceneManager* sceneManager);

    // Binds the controller to scene (not owned) at level load; the home point is the node's Name
    // read as a decimal number.
    virtual void initLevel(IGamePlayScene* scene);
    // The task's step: update (elapsed).
    bool run(uint32_t elapsed) override;
    // One tick of the units, elapsed ms: each worker's, then each warrior's update; true.
    virtual bool update(uint32_t elapsedMs);

    uint32_t getWorkerCount() const override { return m_workers.size(); }
    uint32_t getWarriorCount() const override { return m_warriors.size(); }
    // The unit at index in creation order, borrowed; null outside the list.
    CWorkerNode* getWorker(uint32_t index) const;
    CWarriorNode* getWarrior(uint32_t index) const override;
    int32_t getHomePoint() const override { return m_homePoint; }
    IGamePlayScene* getScene() const { return m_scene; }
    float getWorkSpeedFactor() const override { return m_workSpeedFactor; }

    // A new worker under the controller, appended to the workers.
    void addWorker(int32_t fromPoint) override;
    // A new warrior under the controller named "warrior" + the number of warriors before it,
    // appended to the warriors.
    virtual void addWarrior();

    // Not built yet: true, the road taken as free.
    bool isPathFromHomeFree(int32_t point, bool mark) override;
    // Not built yet: nothing is sent or queued; true.
    bool sendNearestWorker(CUniversalObjectNode* object, bool pay) override;
    bool sendNearestWarrior(CUniversalObjectNode* object, bool pay) override;
    // Not built yet: nothing.
    void releaseWorkersOf(CUniversalObjectNode* object, bool all) override;
    void recallUndeliverableWorkers() override;
    void scareAllWorkers() override;
    void setSlowEffect(bool on) override;
    void setSpeedSkill(bool on) override;
    void setWarriorsWeather(int32_t warriorType) override;
    void showWarriorArrows() override;

protected:
    // Logs "CHumanControllerNode DESTRUCT " at INF; detaches and releases the workers, then the
    // warriors, each from the last to the first.
    ~CHumanControllerNode() override;

    // One reference each.
    tov::core::CArray<CWarriorNode*> m_warriors;
    tov::core::CArray<CWorkerNode*> m_workers;
    // Not owned.
    IGamePlayScene* m_scene = nullptr;
    int32_t m_homePoint = 0;
    float m_workSpeedFactor = 1.0f;
};

} // namespace game

#pragma once

#include "engine/core/MathTypes.h"
#include "game/level/Units.h"
#include "game/shell/GameClass.h"
#include "game/units/PeopleNode.h"

#include <cstdint>

namespace tov {
namespace scene {
class CSpriteNode;
} // namespace scene
} // namespace tov

namespace game {

class CUniversalObjectNode;
class IGamePlayScene;

// A worker of the human controller; registered as "GWorkerNode". Type id 1183. It walks to a level
// object, works there while the object's stage runs, carries the stage's cargo to the delivery
// building of its kind (mill, lumber camp, mine) or home, and flees home from enemies. Its parts
// are direct children cloned from the play scene's worker template: "worker" (animations),
// "timing" with "full" (the work bar), "health", "dust", "aura" and "aura_slow". Its speed is
// always base speed + speed bonus. Main thread only.
class CWorkerNode : public GPeopleNode, public IWorker {
    TOV_GAME_CLASS(CWorkerNode, GPeopleNode, 1183)

    // The worker states.
    enum State : int32_t {
        STATE_HOME = 0,
        STATE_TO_OBJECT = 1,
        STATE_WORKING = 2,
        STATE_DONE = 3,
        STATE_RETURNING = 4,
        STATE_FLEEING = 5,
    };

    // At home (state 0), no cargo, no timer, not hittable; logs "worker Node constructor".
    CWorkerNode(const tov::content::CCreationParams& params, tov::scene::CBaseNode* parent,
                tov::scene::CSceneManager* sceneManager);

    // The per-tick state machine, elapsed ms: true when the controller has nothing to do; false
    // when the worker may have become free or changed course.
    bool update(uint32_t elapsedMs) override;
    // Binds the worker to scene (not owned): its parts cloned from the scene's worker template,
    // the work bar read, base speed and speed 6.0, no bonus.
    virtual void bindToScene(IGamePlayScene* scene);

    // Duration ms (-1: none), elapsed 0.
    void setWorkTime(int32_t durationMs) override;
    void setState(int32_t state) override { m_state = state; }
    int32_t getState() const { return m_state; }
    void setCargo(int32_t food, int32_t wood, int32_t gold) override;
    // True when food + wood + gold is 0.
    bool isCargoEmpty() const { return m_food + m_wood + m_gold == 0; }
    // Leaves the object's work: no own timer (-1), action sound stopped, "timing" hidden, "dust"
    // plays "stop", no target object.
    void stopWork() override;

    // The stand place at home, relative to the home point; also the target offset.
    void setHomeOffset(const tov::core::CVector3d& offset);
    const tov::core::CVector3d& getHomeOffset() const { return m_homeOffset; }
    // Base speed only; the speed is not recomputed.
    void setBaseSpeed(float speed) { m_baseSpeed = speed; }
    // Bonus up or down by amount; speed := base speed + bonus.
    void addSpeedBonus(float amount);
    void removeSpeedBonus(float amount);
    // The speed skill's bonus: added, and remembered so that taking it back leaves no change.
    void addSkillBonus(float amount);
    void takeBackSkillBonus();
    float getSkillBonus() const { return m_skillBonus; }

    // The level object it is sent to or works at; not owned.
    void setTargetObject(CUniversalObjectNode* object) { m_targetObject = object; }
    CUniversalObjectNode* getTargetObject() const { return m_targetObject; }
    // A level object not taken as an obstacle until the next arrival; not owned.
    void setIgnoredObject(CUniversalObjectNode* object) { m_ignoredObject = object; }
    CUniversalObjectNode* getIgnoredObject() const { return m_ignoredObject; }
    // Walking to a delivery building with cargo.
    bool isDelivering() const { return m_delivering; }
    // A delivering worker whose cargo has a kind without its building in the level goes home
    // with it.
    void recallIfUndeliverable();
    // Flees home unless idle or fleeing already: "Scary", "health" shown, its object given up.
    void scare();

    int32_t getWorkDuration() const { return m_workDuration; }
    int32_t getWorkElapsed() const { return m_workElapsed; }
    bool isSelfTimed() const { return m_selfTimed; }
    int32_t getCargoFood() const { return m_food; }
    int32_t getCargoWood() const { return m_wood; }
    int32_t getCargoGold() const { return m_gold; }
    IGamePlayScene* getScene() const { return m_scene; }

protected:
    // Logs ">>>>>>>>>>> REMOVE WORKER".
    ~CWorkerNode() override;

    // Flees home from the first enemy whose zone holds the worker.
    void fleeFromEnemies();
    // Gives up the target object and turns home, fleeing.
    void fleeHome();
    // Walks home to its stand place.
    void goHome();
    // The state steps.
    bool updateToObject();
    bool updateWorking(uint32_t elapsedMs);
    bool updateDone(uint32_t elapsedMs);
    bool updateReturning();
    // Starts the walk to the delivery building of the first kind carried that has one; false
    // when it goes home instead.
    bool goDeliver();
    // The direct child named name shown or hidden, when it exists.
    void showChild(const char* name, bool visible);
    void showChild(tov::core::CName name, bool visible);

    // Not owned.
    IGamePlayScene* m_scene = nullptr;
    int32_t m_state = STATE_HOME;
    tov::core::CVector3d m_homeOffset;
    // Not owned.
    CUniversalObjectNode* m_targetObject = nullptr;
    CUniversalObjectNode* m_ignoredObject = nullptr;
    int32_t m_workDuration = 0;
    int32_t m_workElapsed = 0;
    tov::core::CVector3d m_fullBounds;
    // A part of the worker, borrowed.
    tov::scene::CSpriteNode* m_fullBar = nullptr;
    float m_baseSpeed = 0.0f;
    float m_speedBonus = 0.0f;
    float m_skillBonus = 0.0f;
    int32_t m_food = 0;
    int32_t m_wood = 0;
    int32_t m_gold = 0;
    bool m_selfTimed = false;
    bool m_delivering = false;
};

} // namespace game

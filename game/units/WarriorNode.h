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

class CHumanControllerNode;
class CNewEnemyNode;
class CUniversalObjectNode;
class GWeatherNode;
class IGamePlayScene;

// A warrior of the human controller; registered as "CWarriorNode". Type id 1184. Its parts are
// direct children of its template root ("warrior", or a weather skin's). It patrols between home
// and random road points, runs to objects that need a guard and to enemies the player points at,
// fights the enemies it meets, runs home to heal when beaten or pressed while wounded, and wears a
// weather skin for 10000 ms that makes it stronger against the kinds that weather beats. Enemies,
// objects and the scene are borrowed; the enemy controller clears the target enemy before an enemy
// leaves the level. Main thread only.
class CWarriorNode : public GPeopleNode, public IWarrior {
    TOV_GAME_CLASS(CWarriorNode, GPeopleNode, 1184)

    // The warrior states the controller reads and sets.
    enum State : int32_t {
        STATE_WAITING = 0,
        STATE_PATROLLING = 1,
        STATE_RETURNING = 2,
        STATE_TO_OBJECT = 3,
        STATE_CHASING = 4,
        STATE_FIGHTING = 5,
        STATE_GUARDING = 6,
        STATE_WOUNDED = 7,
        STATE_HEALING = 8,
    };

    // Patrolling (state 1), no skin, walk speed 1.5, run speed 5.0, health 100.
    CWarriorNode(const tov::content::CCreationParams& params, tov::scene::CBaseNode* parent,
                 tov::scene::CSceneManager* sceneManager);

    // One tick, elapsed ms: the skin clock, enemy contact, then the state's work; false when the
    // warrior has just become free or changed course (the controller then serves a request).
    bool update(uint32_t elapsedMs) override;
    // Binds the warrior to scene (not owned) and starts its first patrol: the health bar read from
    // "timing"'s template, walk speed 1.5, run speed 5.0, state 1 at walk speed, the move
    // animation, a walk from home to road point 1; health 100 of 100, damage 10 every 500 ms.
    virtual void bindToScene(IGamePlayScene* scene);

    // The WarriorType of its skin; 0 for none.
    int32_t getWeatherType() const override { return m_weatherType; }
    // Health falls by the damage taken (getDamageTaken); true when this hit beats the warrior: it
    // leaves its object (a guarded one finishes its stage and becomes "attack_object") and runs
    // home to heal for 8000 ms.
    bool takeHit(int32_t damage) override;
    // A blow's damage against the target enemy: damage without a skin or a target, else
    // damage + 5, times 2 (times 100 for wind) against the kinds the skin beats.
    int32_t getAttackDamage(int32_t damage) const;
    // A hit's damage from the target enemy: damage without a skin or a target; half (none for
    // wind) from the kinds the skin beats.
    int32_t getDamageTaken(int32_t damage) const;
    // The pointer enters (on) or leaves the warrior: its health bar and the heal cursor.
    void onHover(bool on);
    // The player's press: a wounded patrolling or returning warrior runs home to heal 1500 ms.
    void onPress();
    // A dropped cloud (borrowed) at point (absolute): true when the warrior took its weather as a
    // skin; the cloud then ends and the scene removes it. Weathers open by level: rain from 13,
    // sun 18, wind 23, lightning 28, snow 40.
    bool applyWeather(GWeatherNode* cloud, const tov::core::CVector3d& point);
    // While a cloud is dragged: shows "ring" (true) when dropping it at point would be accepted.
    bool previewWeather(GWeatherNode* cloud, const tov::core::CVector3d& point, bool show);
    // Forgets enemy when it is the target; a warrior chasing or fighting it walks home.
    void forgetEnemy(const CNewEnemyNode* enemy);

    int32_t getState() const { return m_state; }
    void setState(int32_t state) { m_state = state; }
    // Not owned.
    void setTargetObject(CUniversalObjectNode* object) { m_targetObject = object; }
    CUniversalObjectNode* getTargetObject() const { return m_targetObject; }
    // The enemy it chases or fights, not owned; the next chase aims at the enemy's next point.
    void setTargetEnemy(CNewEnemyNode* enemy);
    CNewEnemyNode* getTargetEnemy() const { return m_targetEnemy; }
    // A level object not taken as an obstacle until the next arrival; not owned.
    void setIgnoredObject(CUniversalObjectNode* object) { m_ignoredObject = object; }
    CUniversalObjectNode* getIgnoredObject() const { return m_ignoredObject; }
    // The stand place at home, relative to the home point; also the target offset.
    void setHomeOffset(const tov::core::CVector3d& offset);
    // Timer duration ms, elapsed 0.
    void setTimer(int32_t durationMs);
    // Speed := walk speed or run speed.
    void useWalkSpeed() { setSpeed(m_walkSpeed); }
    void useRunSpeed() { setSpeed(m_runSpeed); }
    // State 2, no prefix, the move animation, a walk home at walk speed.
    void returnHome();
    // Wears the skin of a WarriorType (1 sun to 5 snow) for 10000 ms, noted on the play scene;
    // 0 takes it off.
    void setWeatherSkin(int32_t kind);

    int32_t getHealth() const { return m_health; }
    int32_t getMaxHealth() const { return m_maxHealth; }
    IGamePlayScene* getScene() const { return m_scene; }

protected:
    // The action sound goes with the people node.
    ~CWarriorNode() override = default;

    GGraphMov* getGraph() const;
    // The level's human controller, and as its node (for the home indicators); null without one.
    IHumanController* getHumans() const;
    CHumanControllerNode* getHumansNode() const;
    bool isPartShown(const char* name) const;
    bool isPartShown(tov::core::CName name) const;
    // Engages the first enemy whose zone holds the warrior (only the target while chasing).
    void checkEnemyContact();
    void startFight();
    void startHealing();
    // A random road point: one whose mark is not 0 when marked, the home point when none is.
    int32_t drawPatrolPoint(bool marked) const;
    // Walks home at walk speed after a fight (state 2).
    void leaveFight();
    // The health bar at health / max health of its full width.
    void scaleHealthBar();
    // Whether the target enemy is of a kind the skin beats.
    bool beatsTarget() const;
    // The weather test of applyWeather's steps 2 and 3: 0 open, 1 not open yet, 2 held back by
    // the level's object.
    int32_t weatherRefusal(const GWeatherNode* cloud) const;

    bool updateWalking();
    bool updateWalkingHome();
    bool updateFighting(uint32_t elapsedMs);
    bool updateGuarding();
    bool updateHealing(uint32_t elapsedMs);
    bool updateWaiting();

    // Not owned.
    IGamePlayScene* m_scene = nullptr;
    int32_t m_state = STATE_PATROLLING;
    int32_t m_weatherType = 0;
    tov::core::CVector3d m_homeOffset;
    // Not owned.
    CNewEnemyNode* m_targetEnemy = nullptr;
    CUniversalObjectNode* m_targetObject = nullptr;
    CUniversalObjectNode* m_ignoredObject = nullptr;
    int32_t m_timerDuration = 0;
    int32_t m_timerElapsed = 0;
    tov::core::CVector3d m_fullBounds;
    // A part of the template, borrowed.
    tov::scene::CSpriteNode* m_fullBar = nullptr;
    float m_walkSpeed = 1.5f;
    float m_runSpeed = 5.0f;
    int32_t m_damage = 10;
    int32_t m_maxHealth = 100;
    int32_t m_health = 100;
    int32_t m_attackPeriod = 500;
    int32_t m_attackTimer = 0;
    bool m_chaseToggle = true;
    int32_t m_skinPeriod = 10000;
    int32_t m_skinTimer = 0;
};

} // namespace game

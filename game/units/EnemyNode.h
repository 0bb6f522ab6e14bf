#pragma once

#include "engine/core/Array.h"
#include "engine/core/MathTypes.h"
#include "engine/core/Strings.h"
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
class CWarriorNode;
class IGamePlayScene;

// One enemy of a level ("GEnemyNode", type id 1233), made only by the enemy controller, so not
// registered with the node factory. Its kind (a row of the kind table) gives its look (a level
// template), speed, health, damage and attack period. It chooses a target (a field to break, a
// free road point to settle on or the workers' home), walks there, turns back from dangerous
// objects, acts on its target by its kind's rule, fights the warriors that engage it and dies after
// a 2800 ms death. Parts are direct children of its template root. Objects, warriors and the
// scene are borrowed: they outlive the enemy or clear what they point at. Main thread only.
class CNewEnemyNode : public GPeopleNode, public IEnemy {
    TOV_GAME_CLASS(CNewEnemyNode, GPeopleNode, 1233)

    // The enemy kinds.
    enum Kind : int32_t {
        KIND_OGRE = 0,
        KIND_GOLEM = 1,
        KIND_FIRE_GOLEM = 2,
        KIND_EVIL_FLOWER = 3,
        KIND_BIRDMAN = 4,
        KIND_SPIRIT = 5,
        KIND_SHAMAN = 6,
        KIND_GOBLIN = 7,
        KIND_SNOWMAN = 8,
        KIND_YETI = 9,
        KIND_OTHER = 10,
        KIND_BOSS = 11,
    };
    // The enemy states.
    enum State : int32_t {
        STATE_WALKING = 0,
        STATE_WALKING_BACK = 1,
        STATE_IDLE = 2,
        STATE_ACTION = 3,
        STATE_FIGHTING = 4,
        STATE_DYING = 5,
        STATE_HIDDEN = 6,
    };

    // Kind 0, idle (state 2), no scene, no health.
    CNewEnemyNode(const tov::content::CCreationParams& params, tov::scene::CBaseNode* parent,
                  tov::scene::CSceneManager* sceneManager);

    // Binds the enemy to scene (not owned) at its spawn point, takes the kind table's row of kind
    // (an unknown name sets nothing: it stays idle with speed 0 and dies of its first hit),
    // chooses a target and starts walking from the spawn point to it.
    virtual void setUpByKind(IGamePlayScene* scene, const tov::core::CString& kind, int32_t spawnPoint);
    // One tick, elapsed ms: the scare pause, the state's work, the delayed hits; false once the
    // death is over (the controller then removes the enemy).
    bool update(uint32_t elapsedMs) override;

    int32_t getKind() const override { return m_kind; }
    int32_t getState() const override { return m_state; }
    // The kind's next-action rule for the state it is in.
    void attackTarget() override;
    // With a blast delay the hit waits ("start" on "blast") until later ticks add up to it;
    // without one the health falls, and at 0 the enemy starts dying. True when it was dying
    // already or dies of this hit.
    bool takeHit(int32_t damage, int32_t blastDelayMs) override;
    // The "zone" part's point test; false in states 4 and 5, while hidden, while frozen unless
    // ignoreFrozen, and without the part.
    bool isPointInZone(const tov::core::CVector3d& point, bool ignoreFrozen) override;
    // A box of the level's plane outside which isPointInZone is false; empty without a "zone"
    // part. The nodes it was read from are watched on channel (CBaseNode::watch), so that an index
    // of these boxes knows when to read them again.
    tov::core::SPlaneBox getZoneBox(uint32_t channel);
    // In states 0 and 1: the scare pause starts (at 1 ms) and the "fight_" animation plays.
    void pauseForScare() override;
    // A warrior (borrowed) engages the enemy: it is remembered in every case; an enemy walking, or
    // a boss in a timed action, turns to it and fights (state 4).
    void startFight(CWarriorNode* warrior);
    // On: true when this call switched the mark on ("open" on "g1", "n1" hidden); false when "g1"
    // shows already. Off: "g1" hidden, "open" on "n1", false. A birdman (kind 4) has no marks:
    // nothing, false.
    bool setWarriorMark(bool on);
    // The pointer enters (on) or leaves the enemy: its health bar and the attack cursor.
    void onHover(bool on);
    // The frozen look: "worker" stops and "frost" shows; off plays the move animation again.
    void setFrozen(bool frozen);
    // Picks the kind's target: a field, a free road point or none (the home point).
    void chooseTarget();
    // Forgets the warrior when it is the opponent (it may not be hit any more).
    void forgetOpponent(const CWarriorNode* warrior);

    IGamePlayScene* getScene() const { return m_scene; }
    int32_t getSpawnPoint() const { return m_spawnPoint; }
    // The point a spirit settled on; -1 when none.
    int32_t getSettledPoint() const { return m_settledPoint; }
    // ms the scare pause has run; 0 when not paused.
    int32_t getScarePause() const { return m_scarePause; }
    bool isFrozen() const { return m_frozen; }
    int32_t getHealth() const { return m_health; }
    int32_t getMaxHealth() const { return m_maxHealth; }
    int32_t getDamage() const { return m_damage; }
    int32_t getAttackPeriod() const { return m_attackPeriod; }
    int32_t getSavedState() const { return m_savedState; }
    int32_t getActionDuration() const { return m_actionDuration; }
    int32_t getTargetPoint() const { return m_targetPoint; }
    // Borrowed; null when none.
    CUniversalObjectNode* getTargetObject() const { return m_targetObject; }
    CUniversalObjectNode* getVictimObject() const { return m_victimObject; }
    CWarriorNode* getOpponent() const { return m_opponent; }
    uint32_t getPendingHitCount() const { return m_pendingHits.size(); }

    // Test and tool access.
    void setState(int32_t state) { m_state = state; }
    void setKind(int32_t kind) { m_kind = kind; }
    void setTargetObject(CUniversalObjectNode* object) { m_targetObject = object; }
    void setTargetPoint(int32_t point) { m_targetPoint = point; }

protected:
    ~CNewEnemyNode() override = default;

    void playOnPart(const char* name, const char* state) const;
    void playOnPart(tov::core::CName name, const char* state) const;
    GGraphMov* getGraph() const;
    // The workers' home point; 0 in a level without a human controller.
    int32_t getHomePointOfLevel() const;
    // The scene's level object at index, borrowed; null when it is none.
    CUniversalObjectNode* getObject(uint32_t index) const;
    // The next 32-bit draw of the engine's random generator.
    static uint32_t drawRandom();

    // The walks of the rules, with a zero offset.
    void walkTo(int32_t point);
    void walkBackToSpawn();
    // The first level object that turns the walking enemy back; null when none does.
    CUniversalObjectNode* findDanger() const;
    // The health bar at health / maximum of its full width.
    void scaleHealthBar();
    void die();

    void chooseRandomField();
    void chooseRandomFreePoint();
    void chooseDynamitePlace();

    // The next-action rules by kind.
    void ruleOfFieldBreaker();
    void ruleOfWanderer();
    void ruleOfSettler();
    void ruleOfBirdman();
    void ruleOfBoss();
    // The shared steps of the rules.
    bool isTargetBroken() const;
    void startAttack(int32_t durationMs, const char* prefix);
    void runObjectSequence();
    void plainLook();
    void restOrSettle(const char* prefix);
    void goToTargetOrBack();
    void goToTargetOrHome();
    void pauseLevelTimer();
    void regroup();

    // Not owned.
    IGamePlayScene* m_scene = nullptr;
    int32_t m_state = STATE_IDLE;
    int32_t m_savedState = STATE_IDLE;
    int32_t m_kind = KIND_OGRE;
    int32_t m_spawnPoint = 0;
    int32_t m_damage = 0;
    int32_t m_maxHealth = 0;
    int32_t m_health = 0;
    int32_t m_attackPeriod = 0;
    int32_t m_fightTimer = 0;
    // {elapsed ms, delay ms, damage}.
    tov::core::CArray<tov::core::CVector3d> m_pendingHits;
    // Not owned.
    CUniversalObjectNode* m_targetObject = nullptr;
    int32_t m_targetPoint = 0;
    CUniversalObjectNode* m_avoidedObject = nullptr;
    CUniversalObjectNode* m_victimObject = nullptr;
    CWarriorNode* m_opponent = nullptr;
    int32_t m_actionDuration = 0;
    int32_t m_actionTimer = 0;
    int32_t m_scarePause = 0;
    tov::core::CVector3d m_fullBarBounds;
    // A part of the template, borrowed.
    tov::scene::CSpriteNode* m_healthBar = nullptr;
    float m_kindSpeed = 0.0f;
    bool m_frozen = false;
    int32_t m_settledPoint = -1;
};

} // namespace game

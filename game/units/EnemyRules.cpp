// What each enemy kind does when a walk, a timed action or a fight ends.
#include "engine/core/Name.h"
#include "game/level/GraphMov.h"
#include "game/level/PlayScene.h"
#include "game/objects/UniversalObjectNode.h"
#include "game/shell/SoundCueNames.h"
#include "game/units/EnemyNode.h"

namespace game {

using tov::core::CName;
using tov::core::CString;

namespace {

// Durations are in ms and end up in m_actionDuration. The boss's blast damage is set against its
// 1000 health: 200 a blast means the fifth one kills it if nothing else has hurt it.
const int32_t kAttackMs = 3000;
const int32_t kGoblinAttackMs = 1500;
const int32_t kBirdmanHideMs = 10000;
const int32_t kBossBlastDamage = 200;
const int32_t kBossBlastPauseMs = 1000;

} // namespace

// update calls this without changing m_state first, so each rule switches on the state that has
// just ended and must itself set the next one. A state a rule has no case for is left as it is.
void CNewEnemyNode::attackTarget() {
    switch (m_kind) {
    case KIND_OGRE:
    case KIND_FIRE_GOLEM:
    case KIND_EVIL_FLOWER:
    case KIND_GOBLIN:
    case KIND_SNOWMAN:
    case KIND_YETI:
        ruleOfFieldBreaker();
        break;
    case KIND_GOLEM:
    case KIND_OTHER:
        ruleOfWanderer();
        break;
    case KIND_BIRDMAN:
        ruleOfBirdman();
        break;
    case KIND_SPIRIT:
    case KIND_SHAMAN:
        ruleOfSettler();
        break;
    case KIND_BOSS:
        ruleOfBoss();
        break;
    default:
        break;
    }
}

// Needs a target: the pointer is used unchecked, so callers test m_targetObject first.
bool CNewEnemyNode::isTargetBroken() const {
    return m_targetObject->getStageName().find("broken") >= 0;
}

// The object goes through its stages at the start of the attack, not at its end; the duration only
// holds the enemy in place while it animates. Since the stage has changed by then, other enemies
// choosing a field already see it as broken where the stage name says so. m_targetObject must not
// be null.
void CNewEnemyNode::startAttack(int32_t durationMs, const char* prefix) {
    m_state = STATE_ACTION;
    m_actionTimer = 0;
    m_actionDuration = durationMs;
    setAnimationPrefix(CString(prefix));
    playMoveAnimation();
    runObjectSequence();
}

namespace {

// The stages an attack puts its target through: first, finished, then second (or, with third,
// second finished too, then third).
void breakObject(CUniversalObjectNode* target, const char* first, const char* second,
                 const char* third = nullptr) {
    target->interruptWork();
    target->removeAttachedWeather();
    target->setStage(CString(first));
    // Finishing the first stage before setting the next runs the stages in sequence. For a goblin
    // that gives "simple_broken_stage", finish, "reset_stage", finish, "water_stage".
    target->finishStage(nullptr);
    target->setStage(CString(second));
    if (third != nullptr) {
        target->finishStage(nullptr);
        target->setStage(CString(third));
    }
}

} // namespace

void CNewEnemyNode::runObjectSequence() {
    // Held as a plain pointer across the object's operations: objects live as long as the level.
    CUniversalObjectNode* target = m_targetObject;
    switch (m_kind) {
    case KIND_OGRE:
        target->setStage(CString("simple_broken_stage"));
        target->finishStage(nullptr);
        target->interruptWork();
        target->removeAttachedWeather();
        // Remembered apart from m_targetObject, which later rules may clear, so that die can still
        // restore this field.
        m_victimObject = target;
        break;
    case KIND_FIRE_GOLEM:
    // Boss and fire golem put the object through the same fire stages, but only the golem plays
    // the cue.
    case KIND_BOSS:
        breakObject(target, "start_fire_stage", "fire_broken_stage");
        if (m_kind == KIND_FIRE_GOLEM) {
            playSoundCue(CName("Magma_Golem_Fire"));
        }
        break;
    case KIND_EVIL_FLOWER:
        breakObject(target, "start_roots_stage", "roots_broken_stage");
        break;
    case KIND_SNOWMAN:
    case KIND_YETI:
        breakObject(target, "start_freeze_stage", "freeze_broken_stage");
        break;
    case KIND_GOBLIN:
    case KIND_BIRDMAN:
        // Ends in "water_stage", which does not contain "broken", so chooseRandomField may offer
        // the same field again. ruleOfFieldBreaker has an extra test for goblins because of this.
        breakObject(target, "simple_broken_stage", "reset_stage", "water_stage");
        break;
    default:
        break;
    }
}

void CNewEnemyNode::plainLook() {
    setAnimationPrefix(CString());
    playMoveAnimation();
}

// update has no work for the idle state beyond delayed hits, and startFight does not draw an idle
// enemy into a fight, so it stays where it is until something outside changes its state.
void CNewEnemyNode::restOrSettle(const char* prefix) {
    m_state = STATE_IDLE;
    setAnimationPrefix(CString(prefix));
    setDirection(CString());
    playMoveAnimation();
}

// The target branch keeps the current state, so the caller must already be in STATE_WALKING; the
// other branch switches to STATE_WALKING_BACK by itself.
void CNewEnemyNode::goToTargetOrBack() {
    if (m_targetObject != nullptr) {
        walkTo(m_targetObject->getPlace());
    } else {
        walkBackToSpawn();
    }
}

void CNewEnemyNode::goToTargetOrHome() {
    walkTo(m_targetObject != nullptr ? m_targetObject->getPlace() : getHomePointOfLevel());
}

void CNewEnemyNode::ruleOfFieldBreaker() {
    switch (m_state) {
    case STATE_WALKING: {
        // The target is tested again on arrival because another enemy may have broken it during
        // the walk. A goblin also turns down a field in a "water" stage.
        const bool usable = m_targetObject != nullptr && !isTargetBroken() &&
                            !(m_kind == KIND_GOBLIN && m_targetObject->getStageName().find("water") >= 0);
        if (usable) {
            startAttack(m_kind == KIND_GOBLIN ? kGoblinAttackMs : kAttackMs,
                        m_kind == KIND_OGRE || m_kind == KIND_GOBLIN || m_kind == KIND_SNOWMAN ||
                                m_kind == KIND_YETI
                            ? "fight_"
                            : "work_");
            return;
        }
        m_targetObject = nullptr;
        chooseTarget();
        goToTargetOrBack();
        return;
    }
    case STATE_ACTION:
        // An ogre breaks one field and then rests on it, while the other kinds here look for the
        // next one.
        if (m_kind == KIND_OGRE) {
            restOrSettle("before_relax");
            return;
        }
        plainLook();
        m_targetObject = nullptr;
        chooseTarget();
        if (m_targetObject != nullptr) {
            // The timed action has ended, so the state has to return to walking before the walk
            // starts, or update would keep running the action timer instead of moving the enemy.
            m_state = STATE_WALKING;
            walkTo(m_targetObject->getPlace());
        } else {
            walkBackToSpawn();
        }
        return;
    // The return may have ended at the spawn or at the point a danger sent the enemy back to; both
    // lead to a new target. With no field left the enemy goes to the home point, finds nothing
    // there and returns, and so paces between the two.
    case STATE_WALKING_BACK:
        m_state = STATE_WALKING;
        chooseTarget();
        goToTargetOrHome();
        return;
    case STATE_FIGHTING:
        if (m_kind == KIND_OGRE && (m_savedState == STATE_ACTION || m_savedState == STATE_IDLE)) {
            restOrSettle("before_relax");
            return;
        }
        plainLook();
        m_targetObject = nullptr;
        m_state = STATE_WALKING;
        chooseTarget();
        goToTargetOrHome();
        return;
    default:
        return;
    }
}

void CNewEnemyNode::ruleOfBirdman() {
    switch (m_state) {
    case STATE_WALKING:
        if (m_targetObject != nullptr && !isTargetBroken()) {
            startAttack(kAttackMs, "work_");
            return;
        }
        m_targetObject = nullptr;
        walkBackToSpawn();
        return;
    case STATE_WALKING_BACK:
        // A danger can send the birdman back to a point other than its spawn. It then walks on to
        // the spawn first, because it hides only there.
        if (getDestinationPoint() != m_spawnPoint) {
            walkTo(m_spawnPoint);
            return;
        }
        // Hiding borrows STATE_ACTION and its timer. Clearing the target is what lets the action
        // case tell the end of hiding from the end of an attack.
        m_targetObject = nullptr;
        setVisible(false);
        m_state = STATE_ACTION;
        m_actionTimer = 0;
        m_actionDuration = kBirdmanHideMs;
        return;
    case STATE_ACTION: {
        // A target is still set, so the action that ended was an attack: the birdman goes back to
        // its spawn. With no target it was the hiding time.
        if (m_targetObject != nullptr) {
            plainLook();
            m_targetObject = nullptr;
            walkBackToSpawn();
            return;
        }
        const GGraphMov* graph = getGraph();
        const GLevelPoint* spawn = graph != nullptr ? graph->getPoint(m_spawnPoint) : nullptr;
        if (spawn == nullptr || !spawn->isBlocked()) {
            m_state = STATE_IDLE;
            return;
        }
        setVisible(true);
        chooseTarget();
        m_state = STATE_WALKING;
        walkPath(m_spawnPoint, m_targetObject != nullptr ? m_targetObject->getPlace() : getHomePointOfLevel(),
                 getGraph(), tov::core::CVector3d());
        return;
    }
    default:
        return;
    }
}

// Never attacks an object. It goes to the home point, back to the spawn and out again, and resumes
// the way home after a fight.
void CNewEnemyNode::ruleOfWanderer() {
    switch (m_state) {
    case STATE_WALKING:
        m_targetObject = nullptr;
        walkBackToSpawn();
        return;
    case STATE_WALKING_BACK:
        m_state = STATE_WALKING;
        walkTo(getHomePointOfLevel());
        return;
    case STATE_FIGHTING:
        plainLook();
        m_targetObject = nullptr;
        m_state = STATE_WALKING;
        walkTo(getHomePointOfLevel());
        return;
    default:
        return;
    }
}

void CNewEnemyNode::ruleOfSettler() {
    switch (m_state) {
    case STATE_WALKING:
        // Checked on arrival because chooseRandomFreePoint looks at level objects only and does
        // not know where other spirits have settled. An unsettled spirit reports -1, which matches
        // no target point. If the point is taken, clearing it makes the code below draw another
        // one.
        if (m_kind == KIND_SPIRIT && m_scene != nullptr) {
            IEnemyController* enemies = m_scene->getEnemyController();
            for (uint32_t i = 0; enemies != nullptr && i < enemies->getEnemyCount(); ++i) {
                const CNewEnemyNode* other = dynamic_cast<const CNewEnemyNode*>(enemies->getEnemy(i));
                if (other != nullptr && other != this && other->getSettledPoint() == m_targetPoint) {
                    m_targetPoint = 0;
                    break;
                }
            }
        }
        // Zero here means that the point was taken or that the enemy had only been heading for the
        // home point. Otherwise it stays, and a spirit also publishes the point so that later
        // spirits avoid it.
        if (m_targetPoint != 0) {
            if (m_kind == KIND_SPIRIT) {
                m_settledPoint = m_targetPoint;
            }
            restOrSettle("work_bottom");
            return;
        }
        chooseTarget();
        if (m_targetPoint != 0) {
            walkTo(m_targetPoint);
        } else {
            walkBackToSpawn();
        }
        return;
    case STATE_WALKING_BACK:
        m_state = STATE_WALKING;
        chooseTarget();
        // The home point is only a stopover: on arrival m_targetPoint is still 0, so the walking
        // case draws again.
        walkTo(m_targetPoint != 0 ? m_targetPoint : getHomePointOfLevel());
        return;
    case STATE_FIGHTING:
        if (m_savedState == STATE_IDLE) {
            restOrSettle("work_bottom");
            return;
        }
        m_state = STATE_WALKING;
        plainLook();
        chooseTarget();
        walkTo(m_targetPoint != 0 ? m_targetPoint : getHomePointOfLevel());
        return;
    default:
        return;
    }
}

void CNewEnemyNode::pauseLevelTimer() {
    for (uint32_t i = 0; m_scene != nullptr && i < m_scene->getLevelObjectCount(); ++i) {
        CUniversalObjectNode* object = getObject(i);
        if (object != nullptr && object->getConfigName() == "17_level_timer") {
            object->setStage(CString("stage_pause"));
            object->finishStage(nullptr);
            // Only the first timer in scene order is paused.
            return;
        }
    }
}

// Only a dynamite place is followed from here. If the search came up with a field, it is dropped
// and the boss returns to its spawn, where the case for walking back searches once more. The state
// is set to walking before the branches because walkBackToSpawn replaces it where needed.
void CNewEnemyNode::regroup() {
    m_targetObject = nullptr;
    chooseTarget();
    m_state = STATE_WALKING;
    if (m_targetObject != nullptr) {
        m_targetObject = nullptr;
        walkBackToSpawn();
    } else if (m_targetPoint != 0) {
        walkTo(m_targetPoint);
    } else {
        walkBackToSpawn();
    }
}

void CNewEnemyNode::ruleOfBoss() {
    switch (m_state) {
    case STATE_WALKING:
        if (m_targetObject != nullptr) {
            if (isTargetBroken()) {
                regroup();
            } else {
                startAttack(kAttackMs, "fight_");
            }
            return;
        }
        // No object but a point means the boss has reached a dynamite place. It sets off the
        // place's stage and takes the blast itself: from 1000 health the first one leaves 800.
        if (m_targetPoint != 0) {
            if (CUniversalObjectNode* place =
                    m_scene != nullptr ? m_scene->getObjectByPlace(m_targetPoint) : nullptr) {
                place->finishStage(nullptr);
            }
            // True means the blast killed the boss and die has already set STATE_DYING and its
            // timer. Going on would overwrite them with the pause and bring the boss back to life.
            if (takeHit(kBossBlastDamage, 0)) {
                return;
            }
            m_state = STATE_ACTION;
            m_actionTimer = 0;
            m_actionDuration = kBossBlastPauseMs;
            setAnimationPrefix(CString("fight_"));
            playSoundCue(CName("Boom"));
            playMoveAnimation();
            return;
        }
        regroup();
        return;
    case STATE_WALKING_BACK:
        m_targetObject = nullptr;
        chooseTarget();
        m_state = STATE_WALKING;
        // From the spawn the boss sets out again only for a dynamite place. When the search gives
        // a field or nothing, it hides and the level timer is paused.
        if (m_targetObject == nullptr && m_targetPoint != 0) {
            walkTo(m_targetPoint);
            return;
        }
        m_targetObject = nullptr;
        // update does nothing for this state except count down delayed hits, so the boss stays
        // hidden until attackTarget is called from elsewhere.
        m_state = STATE_HIDDEN;
        setVisible(false);
        pauseLevelTimer();
        return;
    // Both the attack on a field and the pause after a blast end here.
    case STATE_ACTION:
        plainLook();
        regroup();
        return;
    case STATE_FIGHTING:
        plainLook();
        m_targetObject = nullptr;
        m_state = STATE_WALKING;
        chooseTarget();
        // Unlike regroup, this follows a field as well as a dynamite place.
        if (m_targetObject != nullptr) {
            walkTo(m_targetObject->getPlace());
        } else if (m_targetPoint != 0) {
            walkTo(m_targetPoint);
        } else {
            walkBackToSpawn();
        }
        return;
    case STATE_HIDDEN:
        // Brings the boss back with the same "anim" start as in setUpByKind, then sends it to a
        // field, a dynamite place or, with neither, the home point.
        setVisible(true);
        playOnPart(TOV_NAME("anim"), "work");
        m_state = STATE_WALKING;
        m_targetObject = nullptr;
        chooseTarget();
        if (m_targetObject != nullptr) {
            walkTo(m_targetObject->getPlace());
        } else {
            walkTo(m_targetPoint != 0 ? m_targetPoint : getHomePointOfLevel());
        }
        return;
    default:
        return;
    }
}

} // namespace game

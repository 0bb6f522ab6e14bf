/*
 * Turns one row of the kind table into a walking, fighting enemy and advances it tick by tick.
 * setUpByKind comes first: it binds the scene, fills in speed, health and damage, picks a target
 * and starts the walk. From then on update runs a state machine on m_state, and when a walk, a
 * timed action or a won fight ends it calls attackTarget, where the kind's rule reads the state
 * that just ended and sets the next one. A target is either an object in m_targetObject or a road
 * point in m_targetPoint, where 0 means none. Hits, fights, scares and freezing come in between
 * ticks and change the same fields that update reads.
 */
#include "game/units/EnemyNode.h"

#include "engine/core/Logger.h"
#include "engine/core/Name.h"
#include "engine/core/Random.h"
#include "engine/gui/SpriteNode.h"
#include "engine/platform/EngineServices.h"
#include "engine/scene/Animator.h"
#include "engine/scene/SceneNode.h"
#include "game/level/GraphMov.h"
#include "game/level/PlayScene.h"
#include "game/objects/LevelParts.h"
#include "game/objects/UniversalObjectNode.h"
#include "game/units/WarriorNode.h"

namespace game {

using tov::core::CName;
using tov::core::CString;
using tov::core::CVector3d;

namespace {

// One kind's starting values, copied into the enemy by setUpByKind. The name serves only the
// lookup, while kind selects the behaviour; attackPeriod is the time in ms between two blows of a
// fight.
struct SKindRow {
    const char* name;
    const char* templateName;
    int32_t kind;
    float speed;
    int32_t health;
    int32_t damage;
    int32_t attackPeriod;
};

// The first row with a matching name wins, so names must stay unique, but rows may share a kind:
// "monkey" follows the golem's rules with its own template and 11 damage instead of 10. A new kind
// also needs cases in attackTarget, in runObjectSequence if it attacks objects, and in
// chooseTarget unless a random field suits it.
const SKindRow kKinds[] = {
    {"ogre", "ogre", CNewEnemyNode::KIND_OGRE, 1.5f, 100, 10, 1000},
    {"stone_golem", "golem", CNewEnemyNode::KIND_GOLEM, 0.8f, 100, 10, 1300},
    {"fire_golem", "golem_fire", CNewEnemyNode::KIND_FIRE_GOLEM, 1.0f, 100, 15, 600},
    {"birdman", "birdman", CNewEnemyNode::KIND_BIRDMAN, 4.0f, 50, 1000, 100},
    {"evil_flower", "evil_flower", CNewEnemyNode::KIND_EVIL_FLOWER, 0.5f, 100, 20, 700},
    {"spirit", "spirit", CNewEnemyNode::KIND_SPIRIT, 1.0f, 150, 1000, 1800},
    {"shaman", "shaman", CNewEnemyNode::KIND_SHAMAN, 1.0f, 100, 20, 600},
    {"goblin", "goblin", CNewEnemyNode::KIND_GOBLIN, 0.8f, 100, 15, 600},
    {"snowman", "snowman", CNewEnemyNode::KIND_SNOWMAN, 1.0f, 100, 15, 600},
    {"yetti", "yetti", CNewEnemyNode::KIND_YETI, 0.8f, 100, 12, 600},
    {"boss_warrior", "boss_warrior", CNewEnemyNode::KIND_BOSS, 1.5f, 1000, 50, 1000},
    {"monkey", "monkey", CNewEnemyNode::KIND_GOLEM, 0.8f, 100, 11, 1300},
};

const int32_t kDeathMs = 2800;
// The pause counter starts at 1, so ticks of 100 ms bring it to 1101 and end the pause on the
// eleventh tick.
const int32_t kScarePauseEndMs = 1100;

// The direction that faces a warrior looking the given way.
const char* oppositeDirection(const CString& direction) {
    static const char* const pairs[][2] = {
        {"top", "bottom"}, {"bottom", "top"}, {"right_top", "left_bottom"}, {"left_bottom", "right_top"},
        {"right", "left"}, {"left", "right"}, {"right_bottom", "left_top"}, {"left_top", "right_bottom"},
    };
    for (const auto& pair : pairs) {
        if (direction == pair[0]) {
            return pair[1];
        }
    }
    // Reached for a direction outside the table, such as the empty string startFight passes when
    // it has no warrior.
    return "bottom";
}

} // namespace

TOV_GAME_CLASS_NAME(CNewEnemyNode, u"GEnemyNode")

CNewEnemyNode::CNewEnemyNode(const tov::content::CCreationParams& params, tov::scene::CBaseNode* parent,
                             tov::scene::CSceneManager* sceneManager)
    : GPeopleNode(params, parent, sceneManager) {}

void CNewEnemyNode::playOnPart(const char* name, const char* state) const {
    playOnPart(CName(name), state);
}

void CNewEnemyNode::playOnPart(CName name, const char* state) const {
    playState(findPart(name), state);
}

GGraphMov* CNewEnemyNode::getGraph() const {
    return m_scene != nullptr ? m_scene->getGraph() : nullptr;
}

int32_t CNewEnemyNode::getHomePointOfLevel() const {
    const IHumanController* humans = m_scene != nullptr ? m_scene->getHumanController() : nullptr;
    return humans != nullptr ? humans->getHomePoint() : 0;
}

CUniversalObjectNode* CNewEnemyNode::getObject(uint32_t index) const {
    return m_scene != nullptr ? dynamic_cast<CUniversalObjectNode*>(m_scene->getLevelObject(index)) : nullptr;
}

uint32_t CNewEnemyNode::drawRandom() {
    return tov::getEngineServices()->getRandom()->next();
}

// Leaves m_state alone. The rules tell an outward walk from a return by m_state and not by the
// route, so the caller has to set the state that fits this walk.
void CNewEnemyNode::walkTo(int32_t point) {
    goToPoint(point, getGraph(), CVector3d());
}

void CNewEnemyNode::walkBackToSpawn() {
    m_state = STATE_WALKING_BACK;
    walkTo(m_spawnPoint);
}

void CNewEnemyNode::setUpByKind(IGamePlayScene* scene, const CString& kind, int32_t spawnPoint) {
    m_scene = scene;
    m_spawnPoint = spawnPoint;
    for (const SKindRow& row : kKinds) {
        if (kind != row.name) {
            continue;
        }
        // The template is set before the part lookups below, because parts such as "timing" are
        // children of the template root.
        setTemplateName(CName(row.templateName));
        setPathOffset(getPosition());
        m_state = STATE_WALKING;
        m_kind = row.kind;
        m_kindSpeed = row.speed;
        setSpeed(row.speed);
        m_health = m_maxHealth = row.health;
        m_damage = row.damage;
        m_attackPeriod = row.attackPeriod;
        if (row.kind == KIND_BOSS) {
            playOnPart(TOV_NAME("anim"), "work");
        }
        break;
    }
    setAnimationPrefix(CString());
    m_healthBar = findBarSprite(findPart(TOV_NAME("timing")));
    if (m_healthBar != nullptr) {
        // Kept once at full size: scaleHealthBar shrinks the sprite itself, so the original width
        // could not be read back from it later.
        m_fullBarBounds = m_healthBar->getBoundsRef();
    }
    setSpeed(m_kindSpeed);
    chooseTarget();
    // A target object gives its place, otherwise the walk leads to the home point, and a non-zero
    // target point overrides both. A shaman that drew point 7 has no object, so the home point is
    // taken first and then replaced by 7.
    int32_t destination = m_targetObject != nullptr ? m_targetObject->getPlace() : getHomePointOfLevel();
    if (m_targetPoint != 0) {
        destination = m_targetPoint;
    }
    walkPath(m_spawnPoint, destination, getGraph(), CVector3d());
}

// The searches do not reset the same fields. The random field search writes m_targetObject and
// leaves m_targetPoint as it was, while the free point and dynamite searches clear both before
// they look.
void CNewEnemyNode::chooseTarget() {
    switch (m_kind) {
    case KIND_GOLEM:
    case KIND_OTHER:
        m_targetObject = nullptr;
        break;
    case KIND_SPIRIT:
    case KIND_SHAMAN:
        chooseRandomFreePoint();
        break;
    case KIND_BOSS:
        chooseDynamitePlace();
        break;
    default:
        chooseRandomField();
        break;
    }
}

void CNewEnemyNode::chooseRandomField() {
    tov::core::CArray<CUniversalObjectNode*> fields;
    for (uint32_t i = 0; m_scene != nullptr && i < m_scene->getLevelObjectCount(); ++i) {
        CUniversalObjectNode* object = getObject(i);
        if (object == nullptr) {
            continue;
        }
        const CString name = object->getConfigName();
        // find gives a negative index when the text is absent, so a field counts only while its
        // stage name does not contain "broken".
        if ((name == "pump_field" || name == "tr_field" || name == "m_field") &&
            object->getStageName().find("broken") < 0) {
            fields.push_back(object);
        }
    }
    // The empty test also keeps the modulo from dividing by zero. With 3 fields, a draw of 7 picks
    // index 1.
    m_targetObject = fields.empty() ? nullptr : fields[drawRandom() % fields.size()];
}

void CNewEnemyNode::chooseRandomFreePoint() {
    m_targetObject = nullptr;
    m_targetPoint = 0;
    const GGraphMov* graph = getGraph();
    const int32_t count = graph != nullptr ? static_cast<int32_t>(graph->getPointCount()) : 0;
    tov::core::CArray<int32_t> candidates;
    // Entry i holds id i, so the next loop can strike out a point by using an object's place as
    // the index. Erasing must wait until that loop is done, or places and indexes would no longer
    // agree. A struck entry becomes 0, which also means point 0 is never offered, in line with 0
    // meaning no target point.
    for (int32_t id = 0; id < count; ++id) {
        candidates.push_back(id);
    }
    for (uint32_t i = 0; m_scene != nullptr && i < m_scene->getLevelObjectCount(); ++i) {
        const CUniversalObjectNode* object = getObject(i);
        // An object off the road graph takes no point away.
        if (object != nullptr && object->getStageIndex() != -1 && object->getPlace() >= 0 &&
            object->getPlace() < count) {
            candidates[static_cast<uint32_t>(object->getPlace())] = 0;
        }
    }
    // Runs from the end so that erasing never shifts an entry still to be tested. With five points
    // and an object on point 2, the list 0, 1, 0, 3, 4 shrinks to 1, 3, 4 if those three have a
    // non-zero z; a draw of 7 then gives index 1, point 3.
    for (uint32_t i = candidates.size(); i-- > 0;) {
        if (candidates[i] == 0 || graph->getPoint(candidates[i])->getPosition().z == 0.0f) {
            candidates.erase(i);
        }
    }
    // No free point leaves 0: the enemy heads for the home point.
    if (!candidates.empty()) {
        m_targetPoint = candidates[drawRandom() % candidates.size()];
    }
    CString line("shaman target pos............ ");
    line.appendInt(m_targetPoint);
    tov::core::getLogger()->log(line, tov::core::LOG_INFO);
}

// The first "ready" place in scene order wins, and only its point is stored. Without one the boss
// falls back to a random field, so ruleOfBoss can tell the two errands apart by whether the object
// or the point is set.
void CNewEnemyNode::chooseDynamitePlace() {
    m_targetObject = nullptr;
    m_targetPoint = 0;
    for (uint32_t i = 0; m_scene != nullptr && i < m_scene->getLevelObjectCount(); ++i) {
        const CUniversalObjectNode* object = getObject(i);
        if (object != nullptr && object->getConfigName() == "17_level_dinamit_place" &&
            object->getStageName() == "ready") {
            m_targetPoint = object->getPlace();
            return;
        }
    }
    chooseRandomField();
}

CUniversalObjectNode* CNewEnemyNode::findDanger() const {
    if (m_scene == nullptr) {
        return nullptr;
    }
    const CVector3d position = getAbsolutePosition();
    const int32_t from = getFromPoint();
    const int32_t destination = getDestinationPoint();
    return m_scene->findBlockingObject(position, [&](CUniversalObjectNode* object) {
        // The object just fled from is ignored, or the retreat would be turned back again at once.
        // Objects on the walk's start and destination are ignored too, so that a target does not
        // scare off the enemy sent to it.
        if (object == m_avoidedObject || object->getPlace() == from || object->getPlace() == destination) {
            return false;
        }
        return m_kind == KIND_SPIRIT ? object->isBlockingSpiritAt(position)
                                     : object->isBlockingAt(position, true);
    });
}

tov::core::SPlaneBox CNewEnemyNode::getZoneBox(uint32_t channel) {
    // The enemy for a new template root, the root for its parts, the zone for its place.
    watch(channel);
    if (tov::scene::CControlNode* root = getTemplateRoot()) {
        root->watch(channel);
    }
    tov::scene::CBaseNode* zone = findPart(TOV_NAME("zone"));
    // The enemy and its root are already watched here, so an empty box can be read again once a
    // template brings the part.
    if (zone == nullptr) {
        return tov::core::SPlaneBox();
    }
    zone->watch(channel);
    return zone->getHitBox();
}

bool CNewEnemyNode::update(uint32_t elapsedMs) {
    // Freezing holds back everything below, timers and delayed hits included. A hit without delay
    // still lands on a frozen enemy, since takeHit does not look at m_frozen.
    if (m_frozen) {
        return true;
    }
    if (m_scarePause > 0) {
        m_scarePause += static_cast<int32_t>(elapsedMs);
        if (m_scarePause >= kScarePauseEndMs) {
            m_scarePause = 0;
            setAnimationPrefix(CString());
            playMoveAnimation();
        }
        return true;
    }
    switch (m_state) {
    case STATE_WALKING:
    case STATE_WALKING_BACK:
        // Tested before the step, so the enemy turns round without moving closer. It returns to
        // the point it came from, not to its spawn, and the rule for walking back decides what
        // follows there.
        if (CUniversalObjectNode* danger = findDanger()) {
            if (m_kind != KIND_SPIRIT) {
                CString line("Enemy problem pos = ");
                line.appendInt(danger->getPlace());
                tov::core::getLogger()->log(line, tov::core::LOG_INFO);
            } else {
                m_targetPoint = 0;
            }
            m_avoidedObject = danger;
            m_targetObject = nullptr;
            m_state = STATE_WALKING_BACK;
            walkTo(getFromPoint());
            return true;
        }
        // False marks the end of the walk. The avoided object is forgotten before the rule starts
        // the next walk, so it can turn the enemy back again.
        if (!GPeopleNode::update(elapsedMs)) {
            m_avoidedObject = nullptr;
            attackTarget();
        }
        break;
    case STATE_ACTION:
        m_actionTimer += static_cast<int32_t>(elapsedMs);
        if (m_actionTimer >= m_actionDuration) {
            attackTarget();
        }
        break;
    case STATE_FIGHTING:
        m_fightTimer += static_cast<int32_t>(elapsedMs);
        // The timer restarts from 0 and drops the excess: with a period of 1000 ms and ticks of
        // 600 ms, blows fall every 1200 ms. When the opponent's takeHit returns true the fight is
        // over and the rule picks what comes next; without an opponent the timer just starts
        // again.
        if (m_fightTimer >= m_attackPeriod) {
            m_fightTimer = 0;
            if (m_opponent != nullptr && m_opponent->takeHit(m_damage)) {
                attackTarget();
            }
        }
        break;
    case STATE_DYING:
        m_actionTimer += static_cast<int32_t>(elapsedMs);
        if (m_actionTimer >= m_actionDuration) {
            return false;
        }
        break;
    default:
        break;
    }
    // Each entry gathers time in x until it reaches the delay in y: a 250 ms delay with 100 ms
    // ticks lands on the third tick, at 300. The walk is backward because landed hits are erased
    // on the way.
    for (uint32_t i = m_pendingHits.size(); i-- > 0;) {
        if (i >= m_pendingHits.size()) {
            continue;
        }
        CVector3d& hit = m_pendingHits[i];
        hit.x += static_cast<float>(elapsedMs);
        if (hit.y <= hit.x) {
            // Read before the erase, because hit refers to the element that is removed. The zero
            // delay then makes takeHit apply the damage instead of queueing it again.
            const int32_t damage = static_cast<int32_t>(hit.z);
            m_pendingHits.erase(i);
            takeHit(damage, 0);
        }
    }
    return true;
}

bool CNewEnemyNode::takeHit(int32_t damage, int32_t blastDelayMs) {
    // Keeps die from running twice: hits still queued when death begins are answered here and
    // change nothing.
    if (m_state == STATE_DYING) {
        return true;
    }
    if (blastDelayMs != 0) {
        playOnPart(TOV_NAME("blast"), "start");
        m_pendingHits.push_back(
            CVector3d(0.0f, static_cast<float>(blastDelayMs), static_cast<float>(damage)));
        return false;
    }
    showPart(TOV_NAME("timing"), true);
    m_health -= damage;
    if (m_health > 0) {
        scaleHealthBar();
        return false;
    }
    die();
    return true;
}

void CNewEnemyNode::scaleHealthBar() {
    if (m_healthBar == nullptr || m_maxHealth == 0) {
        return;
    }
    CVector3d bounds = m_fullBarBounds;
    // Always scaled from the full bounds, so successive hits do not multiply up: 75 of 100 health
    // gives three quarters of the full width, whatever the bar showed before.
    bounds.x *= static_cast<float>(m_health) / static_cast<float>(m_maxHealth);
    m_healthBar->setBounds(bounds);
    m_healthBar->callUpdateAbsoluteTransform();
}

void CNewEnemyNode::die() {
    // A frozen update returns before it reaches the death timer, so the enemy has to thaw first or
    // it would never be removed. This comes before the "death_" prefix because thawing replays the
    // current move animation.
    if (m_frozen) {
        setFrozen(false);
    }
    showPart(TOV_NAME("timing"), false);
    setAnimationPrefix(CString("death_"));
    setDirection(CString());
    showPart(TOV_NAME("g1"), false);
    playMoveAnimation();
    CVector3d position = getPosition();
    position.z = 20.0f;
    setPosition(position);
    setCanBeHit(false);
    m_actionTimer = 0;
    m_actionDuration = kDeathMs;
    m_state = STATE_DYING;
    // The field this ogre broke, remembered by runObjectSequence, is reset and left in
    // "water_stage" when the ogre dies. Other kinds do not set m_victimObject.
    if (m_kind == KIND_OGRE && m_victimObject != nullptr) {
        m_victimObject->setStage(CString("reset_stage"));
        m_victimObject->finishStage(nullptr);
        m_victimObject->setStage(CString("water_stage"));
    }
    if (m_kind == KIND_BOSS) {
        for (uint32_t i = 0; m_scene != nullptr && i < m_scene->getLevelObjectCount(); ++i) {
            CUniversalObjectNode* object = getObject(i);
            if (object == nullptr) {
                continue;
            }
            const CString name = object->getConfigName();
            if (name == "17_level_artef" || name == "17_level_prison") {
                object->finishStage(nullptr);
            } else if (name == "17_level_man") {
                object->setVisible(false);
            }
        }
    }
}

void CNewEnemyNode::startFight(CWarriorNode* warrior) {
    // Stored before the state test, so even an enemy that does not turn to fight knows its warrior
    // until forgetOpponent clears it.
    m_opponent = warrior;
    const bool walking = m_state == STATE_WALKING || m_state == STATE_WALKING_BACK;
    if (!walking && !(m_kind == KIND_BOSS && m_state == STATE_ACTION)) {
        return;
    }
    setAnimationPrefix(CString("fight_"));
    setDirection(CString(oppositeDirection(warrior != nullptr ? warrior->getDirection() : CString())));
    if (!m_frozen) {
        playMoveAnimation();
    }
    // Ends a running scare, because update would otherwise stay in the pause and the fight timer
    // would not advance.
    m_scarePause = 0;
    m_fightTimer = 0;
    // Kept for the rules, which consult it when the fight is over to choose between resting and
    // walking on.
    m_savedState = m_state;
    m_state = STATE_FIGHTING;
    showPart(TOV_NAME("timing"), true);
    showPart(TOV_NAME("g1"), false);
}

void CNewEnemyNode::forgetOpponent(const CWarriorNode* warrior) {
    if (m_opponent == warrior) {
        m_opponent = nullptr;
    }
}

bool CNewEnemyNode::isPointInZone(const CVector3d& point, bool ignoreFrozen) {
    if (m_state == STATE_FIGHTING || m_state == STATE_DYING || !isVisible() || (m_frozen && !ignoreFrozen)) {
        return false;
    }
    tov::scene::CBaseNode* zone = findPart(TOV_NAME("zone"));
    return zone != nullptr && zone->containsPoint(point);
}

void CNewEnemyNode::pauseForScare() {
    if (m_state != STATE_WALKING && m_state != STATE_WALKING_BACK) {
        return;
    }
    // Starts at 1 because 0 means no pause. A second scare during a pause sets it back to 1 and so
    // lengthens it.
    m_scarePause = 1;
    setAnimationPrefix(CString("fight_"));
    playMoveAnimation();
}

bool CNewEnemyNode::setWarriorMark(bool on) {
    if (m_kind == KIND_BIRDMAN) {
        return false;
    }
    tov::scene::CBaseNode* marked = findPart(TOV_NAME("g1"));
    if (!on) {
        setVisibleIfAny(marked, false);
        playOnPart(TOV_NAME("n1"), "open");
        return false;
    }
    // A mark that shows already gives false, so repeated calls report the switch only once.
    // Without a "g1" part this test is skipped and the call returns true.
    if (marked != nullptr && marked->isVisible()) {
        return false;
    }
    playState(marked, "open");
    showPart(TOV_NAME("n1"), false);
    return true;
}

void CNewEnemyNode::onHover(bool on) {
    if (m_scene == nullptr) {
        return;
    }
    if (m_state == STATE_FIGHTING || m_state == STATE_DYING) {
        m_scene->setCursor(0);
        return;
    }
    if (!on) {
        showPart(TOV_NAME("timing"), false);
        m_scene->setCursor(0);
        return;
    }
    // The spawn point's number doubles as a node name: for spawn point 12 the path is
    // "level_objects", then "12", then "under". If that "under" node cannot be hit, the hover
    // shows neither bar nor cursor.
    CString spawnName;
    spawnName.appendInt(m_spawnPoint);
    tov::scene::CBaseNode* spawnObject = findDirectChild(
        findDirectChild(m_scene->getLevelSceneNode(), TOV_NAME("level_objects")), spawnName.c_str());
    tov::scene::CBaseNode* under = findDirectChild(spawnObject, TOV_NAME("under"));
    if (under != nullptr && !under->getCanBeHit()) {
        return;
    }
    showPart(TOV_NAME("timing"), true);
    m_scene->setCursor(4);
}

void CNewEnemyNode::setFrozen(bool frozen) {
    m_frozen = frozen;
    if (frozen) {
        tov::scene::CBaseNode* worker = findWorkerPart();
        // Only the animator is stopped here; the standstill itself comes from update, which
        // returns early while m_frozen is set.
        if (worker != nullptr && worker->getCurrentStateAnimator() != nullptr) {
            worker->getCurrentStateAnimator()->stop(false);
        }
        showPart(TOV_NAME("frost"), true);
    } else {
        playMoveAnimation();
        showPart(TOV_NAME("frost"), false);
    }
}

} // namespace game

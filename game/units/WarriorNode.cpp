/*
 * Drives a warrior as a state machine over the walker. update first ages the weather skin and
 * looks for contact with an enemy, then hands the tick to the current state's method; walking
 * states take one step and change when GPeopleNode::update reports arrival. Patrol and return
 * alternate until an enemy, an object or a wound breaks the cycle, and a wound leads through
 * healing back to patrol. Each false from update leaves the warrior patrolling or returning, and
 * so free for the request the controller then serves.
 */
#include "game/units/WarriorNode.h"

#include "engine/audio/SoundCue.h"
#include "engine/core/Logger.h"
#include "engine/core/Name.h"
#include "engine/core/Random.h"
#include "engine/gui/SpriteNode.h"
#include "engine/platform/EngineServices.h"
#include "game/level/GraphMov.h"
#include "game/level/PlayScene.h"
#include "game/objects/LevelParts.h"
#include "game/objects/UniversalObjectNode.h"
#include "game/objects/WeatherNode.h"
#include "game/shell/SoundCueNames.h"
#include "game/units/EnemyNode.h"
#include "game/units/HumanControllerNode.h"

namespace game {

using tov::core::CName;
using tov::core::CString;
using tov::core::CVector3d;

namespace {

// Healing takes 8000 ms after a lost fight and 1500 ms when a press sent the warrior home.
// kFastHealMs is no duration but the limit up to which startHealing asks for the fast indicator,
// so only the 1500 qualifies.
const int32_t kBeatenHealMs = 8000;
const int32_t kPressedHealMs = 1500;
const int32_t kFastHealMs = 2000;

// The skin (WarriorType) that a cloud's weather (WeatherType) gives, its template and the level
// from which the weather is open.
struct SSkin {
    int32_t weather;
    int32_t warriorType;
    int32_t openLevel;
};
// Weather and skin numbers differ: weather 3 gives skin 1, "warrior_sun", from level 18 on. The
// skin number, not the weather's, goes to setWeatherSkin and ends up in m_weatherType.
const SSkin kSkins[] = {{1, 2, 13}, {3, 1, 18}, {4, 3, 23}, {2, 4, 28}, {5, 5, 40}};
const char* const kSkinTemplates[] = {"warrior",      "warrior_sun",       "warrior_rain",
                                      "warrior_wind", "warrior_lightning", "warrior_snow"};

// Whether a skin (WarriorType) beats an enemy kind.
bool skinBeats(int32_t skin, int32_t kind) {
    // One table serves both directions: it raises the damage dealt and lowers the damage taken.
    // Skin 0 falls to the default and beats nothing.
    switch (skin) {
    case 1:
        return kind == CNewEnemyNode::KIND_GOBLIN || kind == CNewEnemyNode::KIND_OGRE;
    case 2:
        return kind == CNewEnemyNode::KIND_GOLEM || kind == CNewEnemyNode::KIND_FIRE_GOLEM;
    case 3:
        return kind == CNewEnemyNode::KIND_BIRDMAN || kind == CNewEnemyNode::KIND_SPIRIT;
    case 4:
        return kind == CNewEnemyNode::KIND_SHAMAN || kind == CNewEnemyNode::KIND_YETI;
    case 5:
        return kind == CNewEnemyNode::KIND_SNOWMAN;
    default:
        return false;
    }
}

const int32_t kWindSkin = 3;

} // namespace

TOV_GAME_CLASS_NAME(CWarriorNode, u"CWarriorNode")

CWarriorNode::CWarriorNode(const tov::content::CCreationParams& params, tov::scene::CBaseNode* parent,
                           tov::scene::CSceneManager* sceneManager)
    : GPeopleNode(params, parent, sceneManager) {}

GGraphMov* CWarriorNode::getGraph() const {
    return m_scene != nullptr ? m_scene->getGraph() : nullptr;
}

IHumanController* CWarriorNode::getHumans() const {
    return m_scene != nullptr ? m_scene->getHumanController() : nullptr;
}

CHumanControllerNode* CWarriorNode::getHumansNode() const {
    return dynamic_cast<CHumanControllerNode*>(getHumans());
}

bool CWarriorNode::isPartShown(const char* name) const {
    return isPartShown(tov::core::CName(name));
}

bool CWarriorNode::isPartShown(tov::core::CName name) const {
    const tov::scene::CBaseNode* part = findPart(name);
    return part != nullptr && part->isVisible();
}

// The home point and path offset must be set before this, since walkPath plans the first patrol,
// from home to point 1, with them.
void CWarriorNode::bindToScene(IGamePlayScene* scene) {
    m_scene = scene;
    m_fullBar = findBarSprite(findPart(TOV_NAME("timing")));
    if (m_fullBar != nullptr) {
        // The unscaled size is the base for scaleHealthBar; scaling the current bounds instead
        // would compound from call to call.
        m_fullBounds = m_fullBar->getBoundsRef();
    }
    m_walkSpeed = 1.5f;
    m_runSpeed = 5.0f;
    m_state = STATE_PATROLLING;
    useWalkSpeed();
    setAnimationPrefix(CString());
    playMoveAnimation();
    walkPath(getHomePoint(), 1, getGraph(), CVector3d());
    m_maxHealth = 100;
    m_health = 100;
    m_damage = 10;
    m_attackPeriod = 500;
    m_chaseToggle = true;
}

void CWarriorNode::setTargetEnemy(CNewEnemyNode* enemy) {
    m_targetEnemy = enemy;
    m_chaseToggle = true;
}

void CWarriorNode::setHomeOffset(const CVector3d& offset) {
    m_homeOffset = offset;
    setTargetOffset(offset);
}

void CWarriorNode::setTimer(int32_t durationMs) {
    m_timerDuration = durationMs;
    m_timerElapsed = 0;
}

void CWarriorNode::returnHome() {
    m_state = STATE_RETURNING;
    setAnimationPrefix(CString());
    playMoveAnimation();
    goToPoint(getHomePoint(), getGraph(), CVector3d());
    useWalkSpeed();
}

void CWarriorNode::scaleHealthBar() {
    if (m_fullBar == nullptr || m_maxHealth == 0) {
        return;
    }
    CVector3d bounds = m_fullBounds;
    bounds.x *= static_cast<float>(m_health) / static_cast<float>(m_maxHealth);
    m_fullBar->setBounds(bounds);
    m_fullBar->callUpdateAbsoluteTransform();
}

int32_t CWarriorNode::drawPatrolPoint(bool marked) const {
    const GGraphMov* graph = getGraph();
    const uint32_t count = graph != nullptr ? graph->getPointCount() : 0;
    bool anyMarked = false;
    for (uint32_t i = 0; i < count && !anyMarked; ++i) {
        anyMarked = graph->getPoint(static_cast<int32_t>(i))->getPosition().z != 0.0f;
    }
    // Without a point to draw the draw would never end.
    if (count == 0 || (marked && !anyMarked)) {
        return getHomePoint();
    }
    tov::core::CRandom* random = tov::getEngineServices()->getRandom();
    // Point ids run from 0 to count - 1, so a remainder is an id: a draw of 93 with 40 points
    // gives 13. A marked draw is repeated while the point's third coordinate is 0, the mark of
    // stretches that walkStep skips.
    int32_t point = static_cast<int32_t>(random->next() % count);
    while (marked && graph->getPoint(point)->getPosition().z == 0.0f) {
        point = static_cast<int32_t>(random->next() % count);
    }
    return point;
}

bool CWarriorNode::beatsTarget() const {
    return m_targetEnemy != nullptr && skinBeats(m_weatherType, m_targetEnemy->getKind());
}

int32_t CWarriorNode::getAttackDamage(int32_t damage) const {
    // With the damage of 10 set in bindToScene: 10 without a skin, 15 with a skin that does not
    // beat the enemy, 30 with one that does, and 1500 with the wind skin against its kinds.
    if (m_weatherType == 0 || m_targetEnemy == nullptr) {
        return damage;
    }
    if (!beatsTarget()) {
        return damage + 5;
    }
    return (damage + 5) * (m_weatherType == kWindSkin ? 100 : 2);
}

int32_t CWarriorNode::getDamageTaken(int32_t damage) const {
    // Depends on m_targetEnemy, so takeHit must call this before it clears the target. A beating
    // skin halves in whole numbers, 9 becoming 4, except that the wind skin takes nothing.
    if (m_weatherType == 0 || !beatsTarget()) {
        return damage;
    }
    return m_weatherType == kWindSkin ? 0 : damage / 2;
}

void CWarriorNode::checkEnemyContact() {
    IEnemyController* enemies = m_scene != nullptr ? m_scene->getEnemyController() : nullptr;
    // In the other states, such as guarding or walking to an object, the warrior passes enemies
    // by. A chasing one accepts only its own target, and a birdman is not fought on contact in any
    // state.
    if (enemies == nullptr ||
        (m_state != STATE_PATROLLING && m_state != STATE_RETURNING && m_state != STATE_CHASING)) {
        return;
    }
    const CVector3d position = getAbsolutePosition();
    CNewEnemyNode* met = nullptr;
    enemies->findEnemyInZone(position, [&](IEnemy* candidate) {
        CNewEnemyNode* enemy = dynamic_cast<CNewEnemyNode*>(candidate);
        if (enemy == nullptr || enemy->getKind() == CNewEnemyNode::KIND_BIRDMAN ||
            !enemy->isPointInZone(position, true) || (m_state == STATE_CHASING && enemy != m_targetEnemy)) {
            return false;
        }
        met = enemy;
        return true;
    });
    if (met == nullptr) {
        return;
    }
    m_targetEnemy = met;
    tov::core::getLogger()->log("testEnemyPos Start", tov::core::LOG_INFO);
    startFight();
}

void CWarriorNode::startFight() {
    // Needs m_targetEnemy set. The attack timer starts at 0, so the first hit waits for a full
    // m_attackPeriod, counted from this tick, as update goes on to updateFighting at once.
    m_state = STATE_FIGHTING;
    m_attackTimer = 0;
    setAnimationPrefix(CString("work_"));
    playMoveAnimation();
    m_targetEnemy->startFight(this);
    stopActionSound();
    m_actionSound = playSoundCue(getSoundCueNames().Warrior_Attack);
    tov::IReferenceCounted::addRefIfNotNull(m_actionSound);
}

void CWarriorNode::startHealing() {
    // m_timerDuration was set by takeHit or onPress when the walk home began. Health is full from
    // the start of the stay, and hiding the "health" part matters because updateWaiting reads it
    // as the sign of a wounded warrior.
    if (CHumanControllerNode* humans = getHumansNode()) {
        humans->showWarriorHealing(this, m_timerDuration <= kFastHealMs);
    }
    m_health = m_maxHealth;
    m_state = STATE_HEALING;
    showPart(TOV_NAME("health"), false);
    setVisible(false);
    scaleHealthBar();
}

bool CWarriorNode::update(uint32_t elapsedMs) {
    // 0 means no skin is running, so setWeatherSkin starts the clock at 1 to get it counting. At
    // m_skinPeriod the plain look returns.
    if (m_skinTimer != 0) {
        m_skinTimer += static_cast<int32_t>(elapsedMs);
        if (m_skinTimer >= m_skinPeriod) {
            setWeatherSkin(0);
        }
    }
    checkEnemyContact();
    switch (m_state) {
    case STATE_WAITING:
        return updateWaiting();
    case STATE_PATROLLING:
    case STATE_TO_OBJECT:
    case STATE_CHASING:
        return updateWalking();
    case STATE_RETURNING:
    case STATE_WOUNDED:
        return updateWalkingHome();
    case STATE_FIGHTING:
        return updateFighting(elapsedMs);
    case STATE_GUARDING:
        return updateGuarding();
    case STATE_HEALING:
        return updateHealing(elapsedMs);
    default:
        return true;
    }
}

bool CWarriorNode::updateWaiting() {
    // Stands still until nothing blocks the spot. The "health" part then tells a wounded warrior,
    // which runs home and returns true so that no request reaches it, from a free one, which walks
    // home and returns false.
    if (findObstacle(m_scene, nullptr) != nullptr) {
        return true;
    }
    m_ignoredObject = nullptr;
    if (isPartShown(TOV_NAME("health"))) {
        m_state = STATE_WOUNDED;
        setAnimationPrefix(CString("fast_"));
        useRunSpeed();
        goToPoint(getHomePoint(), getGraph(), m_homeOffset);
        return true;
    }
    useWalkSpeed();
    setAnimationPrefix(CString());
    m_state = STATE_RETURNING;
    goToPoint(getHomePoint(), getGraph(), m_homeOffset);
    setTimer(0);
    return false;
}

bool CWarriorNode::updateWalking() {
    GGraphMov* graph = getGraph();
    if (CUniversalObjectNode* obstacle = findObstacle(m_scene, m_ignoredObject)) {
        // The object met is remembered so that it does not stop the warrior again while it walks
        // away; arrival forgets it.
        m_ignoredObject = obstacle;
        IHumanController* humans = getHumans();
        if (humans != nullptr) {
            humans->dropUnreachableRequests();
        }
        // A patrolling warrior turns back in any case. One with a task stays put when the road
        // between home and its current point is blocked, and keeps its target while it waits.
        if (m_state != STATE_PATROLLING && humans != nullptr &&
            !humans->isPathFromHomeFree(getCurrentPathPoint(graph), false)) {
            m_state = STATE_WAITING;
            playStaticAnimation(CString());
            return true;
        }
        m_state = STATE_RETURNING;
        setAnimationPrefix(CString());
        playMoveAnimation();
        useWalkSpeed();
        goToPoint(getHomePoint(), graph, CVector3d());
        if (m_targetEnemy != nullptr) {
            m_targetEnemy->setWarriorMark(false);
            m_targetEnemy = nullptr;
        }
        return false;
    }
    if (m_state == STATE_CHASING) {
        if (m_targetEnemy == nullptr || m_targetEnemy->getState() == CNewEnemyNode::STATE_DYING ||
            m_targetEnemy->getState() == CNewEnemyNode::STATE_HIDDEN) {
            m_targetEnemy = nullptr;
            m_state = STATE_RETURNING;
            goToPoint(getHomePoint(), graph, CVector3d());
            useWalkSpeed();
            setAnimationPrefix(CString());
            return false;
        }
        const int32_t ahead = m_targetEnemy->getNextPathPoint(graph);
        // While m_chaseToggle is true the route follows each change of the enemy's next point.
        // While it is false the warrior first finishes its walk to the point behind the enemy;
        // replanning then would turn it round before it got there. Each arrival swaps the two,
        // starting with true.
        if (ahead != getDestinationPoint() && m_chaseToggle) {
            goToPoint(ahead, graph, CVector3d());
        }
    }
    if (GPeopleNode::update(0)) {
        return true;
    }
    m_ignoredObject = nullptr;
    switch (m_state) {
    case STATE_PATROLLING:
        m_state = STATE_RETURNING;
        goToPoint(getHomePoint(), graph, CVector3d());
        return false;
    case STATE_CHASING:
        if (m_chaseToggle) {
            goToPoint(m_targetEnemy->getCurrentPathPoint(graph), graph, CVector3d());
        } else {
            goToPoint(m_targetEnemy->getNextPathPoint(graph), graph, CVector3d());
        }
        m_chaseToggle = !m_chaseToggle;
        return true;
    default:
        if (m_targetObject == nullptr) {
            returnHome();
            return false;
        }
        m_state = STATE_GUARDING;
        m_targetObject->setStage(CString("fight"));
        m_targetObject->startStage(this);
        m_timerDuration = -1;
        setAnimationPrefix(CString("work_"));
        playMoveAnimation();
        return true;
    }
}

bool CWarriorNode::updateWalkingHome() {
    if (GPeopleNode::update(0)) {
        return true;
    }
    m_ignoredObject = nullptr;
    // A wounded warrior returns true because it must not be given a request before it has healed,
    // while a returning one is free and goes on to the next patrol point.
    if (m_state == STATE_WOUNDED) {
        startHealing();
        return true;
    }
    setAnimationPrefix(CString());
    playMoveAnimation();
    goToPoint(drawPatrolPoint(true), getGraph(), CVector3d());
    m_state = STATE_PATROLLING;
    return false;
}

void CWarriorNode::leaveFight() {
    showPart(TOV_NAME("timing"), false);
    m_targetEnemy = nullptr;
    useWalkSpeed();
    setAnimationPrefix(CString());
    playMoveAnimation();
    goToPoint(getHomePoint(), getGraph(), m_homeOffset);
    m_state = STATE_RETURNING;
    stopActionSound();
}

bool CWarriorNode::updateFighting(uint32_t elapsedMs) {
    m_attackTimer += static_cast<int32_t>(elapsedMs);
    if (m_attackTimer < m_attackPeriod) {
        return true;
    }
    // The rest is dropped: with ticks of 16 ms and a period of 500, a hit falls every 32 ticks,
    // 512 ms.
    m_attackTimer = 0;
    if (m_targetEnemy == nullptr || m_targetEnemy->takeHit(getAttackDamage(m_damage), 0)) {
        leaveFight();
        return false;
    }
    return true;
}

bool CWarriorNode::updateGuarding() {
    if (m_targetObject != nullptr && m_targetObject->getStageIndex() == -1) {
        m_targetObject->hideWorkerMarks();
        m_targetObject = nullptr;
        returnHome();
        return false;
    }
    return true;
}

bool CWarriorNode::updateHealing(uint32_t elapsedMs) {
    m_timerElapsed += static_cast<int32_t>(elapsedMs);
    if (m_timerElapsed < m_timerDuration) {
        return true;
    }
    m_timerElapsed = 0;
    if (CHumanControllerNode* humans = getHumansNode()) {
        humans->hideWarriorHealing(this);
    }
    setVisible(true);
    useWalkSpeed();
    setAnimationPrefix(CString());
    playMoveAnimation();
    goToPoint(drawPatrolPoint(false), getGraph(), CVector3d());
    m_state = STATE_PATROLLING;
    return false;
}

bool CWarriorNode::takeHit(int32_t damage) {
    showPart(TOV_NAME("timing"), true);
    // At health 30 a plain warrior hit for 10 keeps 20 and the method returns false; at 10 it is
    // beaten and returns true. Health then stays at 0 or below until startHealing refills it.
    m_health -= getDamageTaken(damage);
    if (m_health > 0) {
        scaleHealthBar();
        return false;
    }
    showPart(TOV_NAME("timing"), false);
    showPart(TOV_NAME("health"), true);
    setAnimationPrefix(CString("fast_"));
    m_targetEnemy = nullptr;
    m_timerElapsed = 0;
    m_timerDuration = kBeatenHealMs;
    stopActionSound();
    playSoundCue(getSoundCueNames().Warrior_Scary);
    if (CUniversalObjectNode* object = m_targetObject) {
        object->clearUnits();
        object->hideWorkerMarks();
        // Must be asked before m_state changes below: only a warrior already guarding ends the
        // object's stage and sets it to "attack_object". One still on the way just clears the
        // object's units and marks.
        if (m_state == STATE_GUARDING) {
            object->finishStage(nullptr);
            object->setStage(CString("attack_object"));
        }
        m_targetObject = nullptr;
    }
    m_state = STATE_WOUNDED;
    useRunSpeed();
    goToPoint(getHomePoint(), getGraph(), CVector3d());
    return true;
}

void CWarriorNode::forgetEnemy(const CNewEnemyNode* enemy) {
    // m_targetEnemy is a bare pointer set without taking a reference, so it has to be cleared
    // before the enemy is destroyed. A fight also needs its bar and sound ended, a chase its route
    // turned home; other states only lose the pointer.
    if (enemy == nullptr || m_targetEnemy != enemy) {
        return;
    }
    if (m_state == STATE_FIGHTING) {
        leaveFight();
        return;
    }
    m_targetEnemy = nullptr;
    if (m_state == STATE_CHASING) {
        m_state = STATE_RETURNING;
        goToPoint(getHomePoint(), getGraph(), CVector3d());
        useWalkSpeed();
        setAnimationPrefix(CString());
    }
}

void CWarriorNode::onHover(bool on) {
    if (m_state == STATE_FIGHTING || m_state == STATE_WOUNDED || m_state == STATE_WAITING ||
        m_scene == nullptr) {
        return;
    }
    if (!on) {
        showPart(TOV_NAME("timing"), false);
        m_scene->setCursor(0);
        return;
    }
    playState(findPart(TOV_NAME("timing")), "micro_visible");
    if (m_health < m_maxHealth && (m_state == STATE_PATROLLING || m_state == STATE_RETURNING)) {
        m_scene->setCursor(5);
    }
}

void CWarriorNode::onPress() {
    if ((m_state != STATE_PATROLLING && m_state != STATE_RETURNING) || m_health >= m_maxHealth) {
        return;
    }
    if (m_scene != nullptr) {
        m_scene->setCursor(0);
    }
    showPart(TOV_NAME("timing"), false);
    showPart(TOV_NAME("health"), true);
    setAnimationPrefix(CString("fast_"));
    m_targetEnemy = nullptr;
    m_timerElapsed = 0;
    m_timerDuration = kPressedHealMs;
    m_state = STATE_WOUNDED;
    useRunSpeed();
    goToPoint(getHomePoint(), getGraph(), CVector3d());
    showPart(TOV_NAME("arrow"), false);
}

void CWarriorNode::setWeatherSkin(int32_t kind) {
    m_weatherType = kind;
    if (kind < 0 || kind > 5) {
        return;
    }
    // Read before the template changes, since the parts belong to the look being replaced; the new
    // look gets the same "health" visibility below.
    const bool wounded = isPartShown(TOV_NAME("health"));
    m_skinTimer = kind == 0 ? 0 : 1;
    setTemplateName(CName(kSkinTemplates[kind]));
    if (kind != 0 && m_scene != nullptr) {
        m_scene->setWeatherWarriorUsed(kind);
    }
    playMoveAnimation();
    if (m_state == STATE_WAITING) {
        playStaticAnimation(CString());
    } else {
        playMoveAnimation();
    }
    // The bar sprite belonged to the old look, so the pointer and the full size are taken again
    // before scaleHealthBar uses them.
    m_fullBar = findBarSprite(findPart(TOV_NAME("timing")));
    if (m_fullBar != nullptr) {
        m_fullBounds = m_fullBar->getBoundsRef();
    }
    showPart(TOV_NAME("health"), wounded);
    playState(findPart(TOV_NAME("anim")), "work");
    scaleHealthBar();
}

int32_t CWarriorNode::weatherRefusal(const GWeatherNode* cloud) const {
    // 0 accepts, 1 means the level is too low, 2 that a certain object of the level still has a
    // stage index other than -1. Level 17 with weather 3 gives 1, as 17 < 18. Both callers test
    // cloud for null first.
    const int32_t level = m_scene != nullptr ? m_scene->getLevelNumber() : 1;
    const int32_t weather = cloud->getWeatherType();
    for (const SSkin& skin : kSkins) {
        if (skin.weather == weather && level < skin.openLevel) {
            return 1;
        }
    }
    // holder is set only at level 13 or 40, which needs a scene, so m_scene is not null in the
    // loop.
    const char* holder = level == 13 && weather == 1   ? "artef_box"
                         : level == 40 && weather == 5 ? "40_level_prison"
                                                       : nullptr;
    for (uint32_t i = 0; holder != nullptr && i < m_scene->getLevelObjectCount(); ++i) {
        const ILevelObject* object = m_scene->getLevelObject(i);
        if (object != nullptr && object->getConfigName() == holder && object->getStageIndex() != -1) {
            return 2;
        }
    }
    return 0;
}

bool CWarriorNode::applyWeather(GWeatherNode* cloud, const CVector3d& point) {
    if (cloud == nullptr || m_state == STATE_WOUNDED || m_state == STATE_HEALING ||
        weatherRefusal(cloud) != 0) {
        return false;
    }
    tov::scene::CBaseNode* zone = findPart(TOV_NAME("zone_weather"));
    if (zone == nullptr || !zone->containsPoint(point)) {
        return false;
    }
    for (const SSkin& skin : kSkins) {
        if (skin.weather == cloud->getWeatherType()) {
            setWeatherSkin(skin.warriorType);
        }
    }
    cloud->endEffect();
    if (m_scene != nullptr) {
        m_scene->removeWeatherNode(cloud);
    }
    // Looked up after the skin change, so this hides the ring of the new look.
    showPart(TOV_NAME("ring"), false);
    return true;
}

bool CWarriorNode::previewWeather(GWeatherNode* cloud, const CVector3d& point, bool show) {
    if (cloud == nullptr) {
        return false;
    }
    const int32_t refusal = weatherRefusal(cloud);
    if (refusal != 0) {
        if (refusal == 1) {
            showPart(TOV_NAME("ring"), false);
        }
        return false;
    }
    tov::scene::CBaseNode* zone = findPart(TOV_NAME("zone_weather"));
    const bool inside = show && zone != nullptr && zone->containsPoint(point);
    showPart(TOV_NAME("ring"), inside);
    return inside;
}

} // namespace game

/*
 * Runs one home on the level's road graph: it creates the home's workers and warriors, hands them
 * jobs and chases, and keeps requests waiting while no unit is free. initLevel must run first,
 * since it supplies the scene, the home road point and the first worker. A request goes through a
 * sendNearest method or sendWarriorToEnemy, which picks a free unit by road length or appends to a
 * pending queue. The dispatch methods later drain those queues from the front, when update sees a
 * unit finish or when units are added or released. The skill and slow effects are kept as
 * controller state, so that workers created later get them too.
 */
#include "game/units/HumanControllerNode.h"

#include "engine/core/Logger.h"
#include "engine/gui/ButtonNode.h"
#include "engine/scene/SceneNode.h"
#include "game/level/GraphMov.h"
#include "game/level/PlayScene.h"
#include "game/objects/LevelParts.h"
#include "game/objects/UniversalObjectNode.h"
#include "game/shell/SoundCueNames.h"
#include "game/units/EnemyNode.h"
#include "game/units/WorkerNode.h"

namespace game {

using namespace tov;
using core::CString;
using core::CVector3d;

namespace {

// Detaches and releases every unit of the list, the last first, and empties it.
template <class T> void dropUnits(core::CArray<T*>& units) {
    // The entry leaves the list before the unit is let go, so the list never holds a unit whose
    // reference is already given up. Detaching gives back the parent's hold, and release then
    // gives back the creation reference that the list kept.
    while (units.size() != 0) {
        T* unit = units.back();
        units.erase(units.size() - 1);
        unit->detachFromParent();
        unit->release();
    }
}

// A road route of this many points or more is never the nearest.
const int32_t kNoRoute = 1000;
// The skill and slow amounts are shared by the methods that switch an effect and by addWorker, so
// a worker created during an effect gets the same change as the others.
const float kSkillBonus = 2.0f;
const float kSlowMalus = 2.5f;
const float kSkillWorkFactor = 1.8f;

// The unit of units whose road route to point, from the point fromPoint gives it, is the
// shortest, the earlier one on a tie; among those isFree accepts; null when none has a route of
// fewer than kNoRoute points. Read by index: the list may grow meanwhile.
template <class T, class Free, class From>
T* findNearest(const core::CArray<T*>& units, GGraphMov* graph, int32_t point, Free isFree, From fromPoint) {
    T* best = nullptr;
    // Starting at kNoRoute with a strict comparison rejects routes of 1000 points or more and
    // keeps the earlier unit on a tie. With sizes 0, 7 and 7 the lengths are 1000, 7 and 7, so the
    // second unit wins. A null graph skips the loop and gives null.
    int32_t bestLength = kNoRoute;
    for (uint32_t i = 0; graph != nullptr && i < units.size(); ++i) {
        T* unit = units[i];
        if (!isFree(unit)) {
            continue;
        }
        const uint32_t size = graph->getPathIds(point, fromPoint(unit)).size();
        // No route is no road distance.
        const int32_t length = size == 0 ? kNoRoute : static_cast<int32_t>(size);
        if (bestLength > length) {
            best = unit;
            bestLength = length;
        }
    }
    return best;
}

} // namespace

TOV_GAME_CLASS_NAME(CHumanControllerNode, u"CHumanControllerNode")

CHumanControllerNode::CHumanControllerNode(const content::CCreationParams& params, scene::CBaseNode* parent,
                                           scene::CSceneManager* sceneManager)
    : scene::CControlNode(params, parent, sceneManager) {}

CHumanControllerNode::~CHumanControllerNode() {
    core::getLogger()->log("CHumanControllerNode DESTRUCT ", core::LOG_INFO);
    dropUnits(m_workers);
    dropUnits(m_warriors);
    // Only waiting enemies carry a reference taken by this class, in sendWarriorToEnemy. The
    // object queues hold plain pointers, so there is nothing to release for them.
    for (uint32_t i = 0; i < m_pendingEnemies.size(); ++i) {
        m_pendingEnemies[i]->release();
    }
}

scene::CBaseNode* CHumanControllerNode::findPart(const char* name) const {
    return findPart(core::CName(name));
}

scene::CBaseNode* CHumanControllerNode::findPart(core::CName name) const {
    return findDirectChild(getTemplateRoot(), name);
}

GGraphMov* CHumanControllerNode::getGraph() const {
    return m_scene != nullptr ? m_scene->getGraph() : nullptr;
}

// Valid ids run from 0 to the point count less one: with 40 points, 39 passes while 40 and -1
// fail. Without a scene or graph each id fails. Callers treat true as proof that getGraph is not
// null.
bool CHumanControllerNode::checkPoint(int32_t id) {
    const GGraphMov* graph = getGraph();
    if (graph != nullptr && id >= 0 && static_cast<uint32_t>(id) < graph->getPointCount()) {
        return true;
    }
    // The set lets each bad id be logged once, however often it is asked for.
    if (m_reportedPoints.insert(id).second) {
        CString line("Human controller: point ");
        line.appendInt(id);
        line.append(" is not a road point of the level");
        core::getLogger()->log(line, core::LOG_ERROR);
    }
    return false;
}

// Shift from coordinates inside this node to those of the level: the position less the pivot in x
// and y, with the position's own z kept.
CVector3d CHumanControllerNode::computePathOffset() const {
    const core::CVector2d& pivot = getPivotPoint();
    return getPosition() - CVector3d(pivot.x, pivot.y, 0.0f);
}

// Distance from the home road point to the door, which units get as their home and stand offset.
// With a door at (30, 20), a path offset of (100, 200) and a home point at (120, 210), the door
// lies at (130, 220) and the result is (10, 10). A missing door or point counts as zero, and z is
// cleared.
CVector3d CHumanControllerNode::computeHomeOffset() const {
    const scene::CBaseNode* door = findPart(TOV_NAME("door"));
    const CVector3d doorPlace = (door != nullptr ? door->getPosition() : CVector3d()) + computePathOffset();
    CVector3d home;
    if (const GGraphMov* graph = getGraph()) {
        if (const GLevelPoint* point = graph->getPoint(m_homePoint)) {
            home = point->getPosition();
        }
    }
    const CVector3d offset = doorPlace - home;
    return CVector3d(offset.x, offset.y, 0.0f);
}

void CHumanControllerNode::initLevel(IGamePlayScene* scene) {
    m_scene = scene;
    // The node's own name is read as the number of its home road point, so renaming the node in a
    // level moves its home.
    m_homePoint = getName().getString().toInt();
    const int32_t level = scene != nullptr ? scene->getLevelNumber() : 1;

    m_addWarriorButton = castTo<scene::CButtonNode>(findPart(TOV_NAME("add_warrior_button")));
    // The button moves from the template to the level's node, so its position needs the path
    // offset added to stay at the same place. From then on it is reached through
    // m_addWarriorButton, being no longer a direct child for findPart.
    if (m_addWarriorButton != nullptr && scene != nullptr && scene->getLevelSceneNode() != nullptr) {
        m_addWarriorButton->setParent(scene->getLevelSceneNode());
        m_addWarriorButton->setVisible(true);
        m_addWarriorButton->setPosition(m_addWarriorButton->getPosition() + computePathOffset());
        m_addWarriorButton->setPositionZ(400.0f);
    }
    if (level < 3) {
        setVisibleIfAny(m_addWarriorButton, false);
    }
    scene::CBaseNode* picture = findPart(TOV_NAME("image"));
    // Picture "1" serves levels up to 11, "2" serves 12 to 30 and "3" serves 31 and above.
    if (level < 12) {
        setVisibleIfAny(findDirectChild(picture, TOV_NAME("1")), true);
    } else {
        setVisibleIfAny(findDirectChild(picture, TOV_NAME("1")), false);
        setVisibleIfAny(findDirectChild(picture, level <= 30 ? "2" : "3"), true);
    }

    // A home that is off the road graph gets its looks but no worker; addWorker and addWarrior
    // make the same test.
    if (!checkPoint(m_homePoint)) {
        return;
    }
    m_workers.push_back(createWorker(CWorkerNode::STATE_HOME));
}

// Builds a worker at the door, hidden and in the given state, but does not add it to m_workers;
// the caller must do that, as the destructor releases only what is listed.
CWorkerNode* CHumanControllerNode::createWorker(int32_t state) {
    const CVector3d homeOffset = computeHomeOffset();
    // The list keeps the creation reference; the controller holds its own as the parent.
    CWorkerNode* worker = new CWorkerNode(content::CCreationParams(), this, getSceneManager());
    worker->bindToScene(m_scene);
    worker->setPathOffset(computePathOffset());
    worker->setStandPosition(homeOffset);
    worker->setHomeOffset(homeOffset);
    worker->playStaticAnimation(CString());
    worker->setState(state);
    worker->setHomePoint(m_homePoint);
    worker->setBaseSpeed(6.0f);
    worker->setSpeed(6.0f);
    worker->setCanBeHit(false);
    // A worker starts out of sight inside the home; addWorker and sendWorker show it when it goes
    // out on the road.
    worker->setVisible(false);
    return worker;
}

// Creates a worker that walks home from fromPoint. If fromPoint is not a road point the worker is
// still added and shown, only without the walk.
void CHumanControllerNode::addWorker(int32_t fromPoint) {
    if (!checkPoint(m_homePoint)) {
        return;
    }
    CWorkerNode* worker = createWorker(CWorkerNode::STATE_RETURNING);
    // Effects that are already running were applied to the workers listed at the time, so a
    // newcomer has to be given them here.
    if (m_slowEffect) {
        setVisibleIfAny(findDirectChild(worker, TOV_NAME("aura_slow")), true);
        worker->removeSpeedBonus(kSlowMalus);
    }
    // A timer other than zero is the sign that the speed skill is on.
    if (m_skillTimer != 0.0f) {
        setVisibleIfAny(findDirectChild(worker, TOV_NAME("aura")), true);
        worker->addSkillBonus(kSkillBonus);
    }
    // Listing comes before the dispatch below, which looks for free workers in m_workers.
    // Returning with empty cargo counts as free, so the newcomer can be turned round at once for a
    // waiting request.
    m_workers.push_back(worker);
    if (checkPoint(fromPoint)) {
        worker->walkPath(fromPoint, m_homePoint, getGraph(), worker->getHomeOffset());
    }
    worker->setVisible(true);
    dispatchWorkerRequest();
}

void CHumanControllerNode::addWarrior() {
    if (!checkPoint(m_homePoint)) {
        return;
    }
    const CVector3d homeOffset = computeHomeOffset();
    CWarriorNode* warrior = new CWarriorNode(content::CCreationParams(), this, getSceneManager());
    warrior->setTemplateName(core::CName("warrior"));
    CString name("warrior");
    // The suffix is the count before this warrior is added, so the first one is named warrior0 and
    // the next warrior1.
    name.appendUInt(m_warriors.size());
    warrior->setName(core::CName(name));
    warrior->setPathOffset(computePathOffset());
    warrior->setHomeOffset(homeOffset);
    warrior->setHomePoint(m_homePoint);
    warrior->bindToScene(m_scene);
    playSoundCue(getSoundCueNames().Add_Warrior);
    warrior->setStandPosition(homeOffset);
    m_warriors.push_back(warrior);

    const int32_t level = m_scene != nullptr ? m_scene->getLevelNumber() : 1;
    // One warrior up to level 11, two for levels 12 to 29 and three from level 30. Reaching the
    // limit hides the button; the count is not tested before a warrior is created.
    const uint32_t limit = level < 12 ? 1 : level < 30 ? 2 : 3;
    if (m_warriors.size() >= limit) {
        setVisibleIfAny(m_addWarriorButton, false);
    }
    // The new warrior is already listed, so a waiting enemy or object can get it if its state
    // counts as free.
    dispatchWarriorRequest();
}

bool CHumanControllerNode::run(uint32_t elapsed) {
    return update(elapsed);
}

bool CHumanControllerNode::update(uint32_t elapsedMs) {
    // Zero means the skill is off, and setSpeedSkill starts the count at 1. With a duration of
    // 5000 and frames of 20 ms the timer goes 1, 21, 41 and so on, and reaches 5001 on the 250th
    // frame, which ends the skill.
    if (m_skillTimer != 0.0f) {
        m_skillTimer += static_cast<float>(elapsedMs);
        if (m_skillTimer >= m_skillDuration) {
            m_skillTimer = 0.0f;
            setSpeedSkill(false);
        }
    }
    scene::CBaseNode* indicators = findPart(TOV_NAME("workers"));
    for (uint32_t i = 0; i < m_workers.size(); ++i) {
        // A false result from a unit's update is the cue to offer the oldest waiting request
        // again.
        if (!m_workers[i]->update(elapsedMs)) {
            dispatchWorkerRequest();
        }
        // Indicator i belongs to worker i and is lit while that worker is at home. Workers beyond
        // the number of indicators have none.
        if (indicators != nullptr && i < indicators->getChildCount()) {
            indicators->getChild(i)->setVisible(m_workers[i]->getState() == CWorkerNode::STATE_HOME);
        }
    }
    for (uint32_t i = 0; i < m_warriors.size(); ++i) {
        if (!m_warriors[i]->update(elapsedMs)) {
            dispatchWarriorRequest();
        }
    }
    return true;
}

CWorkerNode* CHumanControllerNode::getWorker(uint32_t index) const {
    return index < m_workers.size() ? m_workers[index] : nullptr;
}

CWarriorNode* CHumanControllerNode::getWarrior(uint32_t index) const {
    return index < m_warriors.size() ? m_warriors[index] : nullptr;
}

CUniversalObjectNode* CHumanControllerNode::getPendingWorker(uint32_t index) const {
    return index < m_pendingWorkers.size() ? m_pendingWorkers[index] : nullptr;
}

// A returning worker that still carries cargo is not free, so it is not turned away before it has
// brought the cargo in.
bool CHumanControllerNode::isFreeWorker(const CWorkerNode* worker) {
    const int32_t state = worker->getState();
    return (state == CWorkerNode::STATE_HOME || state == CWorkerNode::STATE_RETURNING) &&
           worker->isCargoEmpty();
}

bool CHumanControllerNode::isFreeWarrior(const CWarriorNode* warrior) {
    const int32_t state = warrior->getState();
    return state == CWarriorNode::STATE_PATROLLING || state == CWarriorNode::STATE_RETURNING;
}

// Tests the road from this home; true means the way is clear, false that it is blocked, missing or
// ends at a bad point.
bool CHumanControllerNode::isPathFromHomeFree(int32_t point, bool mark) {
    return findPathBlocker(m_homePoint, point, mark);
}

// Despite its name this returns true when no blocker is found. With mark set, the first blocking
// object on the way is shown by the arrow.
bool CHumanControllerNode::findPathBlocker(int32_t fromPoint, int32_t toPoint, bool mark) {
    // No unit can get there: a press must not pay for a stage that no one will ever work.
    if (!checkPoint(fromPoint) || !checkPoint(toPoint)) {
        return false;
    }
    // Both points have passed checkPoint, so the graph, and with it m_scene, is not null from here
    // on.
    GGraphMov* graph = getGraph();
    const core::CArray<int32_t> ids = graph->getPathIds(toPoint, fromPoint);
    // An empty route counts as a missing road only between two different points; from a point to
    // itself it falls through to true. The warning is written once for each target point.
    if (ids.empty() && fromPoint != toPoint) {
        if (m_unreachablePoints.insert(toPoint).second) {
            CString line("Human controller: no road leads from point ");
            line.appendInt(fromPoint);
            line.append(" to point ");
            line.appendInt(toPoint);
            core::getLogger()->log(line, core::LOG_WARNING);
        }
        return false;
    }
    // From the from end up to, not including, the to point.
    for (uint32_t i = 0; i + 1 < ids.size(); ++i) {
        const GLevelPoint* point = graph->getPoint(ids[i]);
        if (point == nullptr || !point->isBlocked()) {
            continue;
        }
        if (mark) {
            // A spawn point blocks with no object on it: nothing to mark there.
            if (const CUniversalObjectNode* blocker = m_scene->getObjectByPlace(ids[i])) {
                if (scene::CBaseNode* arrow = findInterfacePart(m_scene, "arrow_top")) {
                    arrow->setPosition(blocker->getPosition());
                    playState(arrow, "micro_work");
                }
            }
        }
        return false;
    }
    return true;
}

// Shared entry of both sendNearest methods for objects; false tells them to stop with neither a
// unit sent nor a request queued.
bool CHumanControllerNode::acceptRequest(CUniversalObjectNode* object, bool pay) {
    if (object == nullptr) {
        return false;
    }
    if (pay) {
        object->payStageCost();
    }
    return checkPoint(object->getPlace());
}

// Takes requests for the object out of a queue, the newest first. Without all it stops at the
// first match and returns true. With all it returns false even after removals, so that
// releaseWorkersOf goes on to the units already on their way.
bool CHumanControllerNode::withdrawRequests(core::CArray<CUniversalObjectNode*>& queue,
                                            CUniversalObjectNode* object, bool all, bool warriors) {
    // Each entry leaves its queue before the object is told, so that what the object does
    // meanwhile finds the queue as it stands.
    for (uint32_t i = queue.size(); i-- > 0;) {
        // The calls below can shrink the queue through a dispatch, so the index is tested again
        // before each use.
        if (i >= queue.size() || queue[i] != object) {
            continue;
        }
        queue.erase(i);
        object->cancelStage();
        // A queued request has not taken a stand place, which happens only when a unit is sent, so
        // a zero offset goes with it.
        object->changeWorkerCount(false, CVector3d());
        if (warriors) {
            dispatchWarriorRequest();
        }
        if (!all) {
            return true;
        }
    }
    return false;
}

void CHumanControllerNode::sendWorker(CWorkerNode* worker, CUniversalObjectNode* object) {
    worker->setVisible(true);
    worker->setState(CWorkerNode::STATE_TO_OBJECT);
    worker->setTargetObject(object);
    worker->setAnimationPrefix(CString());
    // Each unit sent asks the object for its own stand place, and walks to the object's road point
    // plus that offset.
    const CVector3d offset = object->takeFreeStandPlace();
    worker->goToPoint(object->getPlace(), getGraph(), offset);
}

// Sends the free worker with the shortest road to the object, or queues the object when there is
// none. The result is true in both cases, and also when acceptRequest turns the object down.
bool CHumanControllerNode::sendNearestWorker(CUniversalObjectNode* object, bool pay) {
    if (!acceptRequest(object, pay)) {
        return true;
    }
    GGraphMov* graph = getGraph();
    CWorkerNode* best =
        findNearest(m_workers, graph, object->getPlace(), &isFreeWorker,
                    [graph](const CWorkerNode* worker) { return worker->getCurrentPathPoint(graph); });
    if (best != nullptr) {
        sendWorker(best, object);
    } else {
        // Appending here and taking from index 0 in dispatchWorkerRequest serves requests in the
        // order they came.
        m_pendingWorkers.push_back(object);
    }
    return true;
}

void CHumanControllerNode::sendWarrior(CWarriorNode* warrior, CUniversalObjectNode* object) {
    warrior->useRunSpeed();
    warrior->setTargetObject(object);
    warrior->setAnimationPrefix(CString("fast_"));
    warrior->setState(CWarriorNode::STATE_TO_OBJECT);
    const CVector3d offset = object->takeFreeStandPlace();
    warrior->goToPoint(object->getPlace(), getGraph(), offset);
}

bool CHumanControllerNode::sendNearestWarrior(CUniversalObjectNode* object, bool pay) {
    if (!acceptRequest(object, pay)) {
        return true;
    }
    // A free warrior in the skin the object asks for goes whatever the distance.
    const int32_t wanted = object->getObjectDesc().warriorType;
    CWarriorNode* best = nullptr;
    for (uint32_t i = 0; wanted != 0 && best == nullptr && i < m_warriors.size(); ++i) {
        if (isFreeWarrior(m_warriors[i]) && m_warriors[i]->getWeatherType() == wanted) {
            best = m_warriors[i];
        }
    }
    if (best == nullptr) {
        // The distance is measured from the point the warrior is heading for, not from where it is
        // now.
        best = findNearest(m_warriors, getGraph(), object->getPlace(), &isFreeWarrior,
                           [](const CWarriorNode* warrior) { return warrior->getDestinationPoint(); });
    }
    if (best != nullptr) {
        sendWarrior(best, object);
    } else {
        m_pendingWarriors.push_back(object);
    }
    return true;
}

// The warrior goes to a road point and not to the enemy's own position, hence the zero offset.
void CHumanControllerNode::sendWarriorAfter(CWarriorNode* warrior, CNewEnemyNode* enemy, int32_t point) {
    warrior->setState(CWarriorNode::STATE_CHASING);
    warrior->useRunSpeed();
    warrior->setTargetEnemy(enemy);
    warrior->setAnimationPrefix(CString("fast_"));
    warrior->goToPoint(point, getGraph(), CVector3d());
}

// Aims at the enemy's next road point, or at its current one when the next cannot be reached from
// home. True means a warrior was sent or the enemy was queued; false means neither.
bool CHumanControllerNode::sendWarriorToEnemy(CNewEnemyNode* enemy) {
    if (enemy == nullptr || enemy->getState() == 4 || enemy->getState() == 5) {
        return false;
    }
    if (m_warriors.empty()) {
        enemy->setWarriorMark(false);
        return false;
    }
    GGraphMov* graph = getGraph();
    if (graph == nullptr) {
        return false;
    }
    core::CLogger* logger = core::getLogger();
    const int32_t next = enemy->getNextPathPoint(graph);
    const int32_t reported = enemy->getCurrentPathPoint(graph);
    // A reported current point of 0 is replaced by the next one: reported 0 and next 14 give 14
    // for both, while reported 9 and next 14 keep 9 as the fallback.
    const int32_t current = reported != 0 ? reported : next;
    int32_t target = next;
    logger->log("-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=", core::LOG_INFO);
    const bool nextFree = isPathFromHomeFree(next, true);
    if (!nextFree) {
        logger->log("- enemy_next_pos == false", core::LOG_INFO);
        if (!isPathFromHomeFree(current, true)) {
            logger->log("- enemy_current_pos == false", core::LOG_INFO);
            enemy->setWarriorMark(false);
            return false;
        }
        logger->log("+ enemy_current_pos == true", core::LOG_INFO);
        const GLevelPoint* currentPoint = graph->getPoint(current);
        // The road test leaves out its last point, so a block on the target itself has to be
        // looked up separately.
        if (currentPoint != nullptr && currentPoint->isBlocked()) {
            enemy->setWarriorMark(false);
            logger->log("----- ---- -----", core::LOG_INFO);
            return false;
        }
        CString currentLine("~current = ");
        currentLine.appendInt(current);
        CString nextLine("~next = ");
        nextLine.appendInt(next);
        logger->log("~~~~~~~~~~~~~~~~~", core::LOG_INFO);
        logger->log(currentLine, core::LOG_INFO);
        logger->log(nextLine, core::LOG_INFO);
        logger->log("~~~~~~~~~~~~~~~~~", core::LOG_INFO);
        target = current;
    } else {
        logger->log("+ enemy_next_pos == true", core::LOG_INFO);
        const GLevelPoint* nextPoint = graph->getPoint(next);
        // A blocked next point is accepted only if it is a dead end.
        if (nextPoint != nullptr && nextPoint->isBlocked() && !nextPoint->isDeadEnd()) {
            enemy->setWarriorMark(false);
            return false;
        }
    }
    CWarriorNode* best =
        findNearest(m_warriors, graph, target, &isFreeWarrior,
                    [graph](const CWarriorNode* warrior) { return warrior->getNextPathPoint(graph); });
    // The enemy can refuse the mark, and then it is neither chased nor queued.
    if (!enemy->setWarriorMark(true)) {
        return false;
    }
    if (best != nullptr) {
        sendWarriorAfter(best, enemy, target);
    } else {
        // The queue keeps its own reference so that the enemy stays valid while it waits. It is
        // given back by dispatchWarriorRequest, cancelEnemyTarget or the destructor.
        enemy->addRef();
        m_pendingEnemies.push_back(enemy);
    }
    return true;
}

// Takes the enemy out of the waiting queue, each entry giving back its reference; warriors already
// chasing it are not touched.
void CHumanControllerNode::cancelEnemyTarget(CNewEnemyNode* enemy) {
    for (uint32_t i = m_pendingEnemies.size(); i-- > 0;) {
        if (m_pendingEnemies[i] != enemy) {
            continue;
        }
        m_pendingEnemies.erase(i);
        // The mark is changed before the release, which may drop the last reference to the enemy.
        enemy->setWarriorMark(false);
        enemy->release();
    }
    dispatchWarriorRequest();
}

// Gives the oldest waiting object to the first free worker in list order, without comparing
// distances. One call serves at most one request.
void CHumanControllerNode::dispatchWorkerRequest() {
    if (m_pendingWorkers.empty()) {
        return;
    }
    for (uint32_t i = 0; i < m_workers.size(); ++i) {
        if (isFreeWorker(m_workers[i])) {
            CUniversalObjectNode* object = m_pendingWorkers[0];
            m_pendingWorkers.erase(0);
            sendWorker(m_workers[i], object);
            return;
        }
    }
}

// Waiting enemies go before waiting objects, so an object gets a warrior only once the enemy queue
// is empty. One call serves at most one request.
void CHumanControllerNode::dispatchWarriorRequest() {
    if (m_pendingEnemies.empty() && m_pendingWarriors.empty()) {
        return;
    }
    CWarriorNode* free = nullptr;
    for (uint32_t i = 0; i < m_warriors.size() && free == nullptr; ++i) {
        if (isFreeWarrior(m_warriors[i])) {
            free = m_warriors[i];
        }
    }
    if (free == nullptr) {
        return;
    }
    if (!m_pendingEnemies.empty()) {
        CNewEnemyNode* enemy = m_pendingEnemies[0];
        m_pendingEnemies.erase(0);
        // The next point is asked for anew, since the enemy may have moved on while it waited. The
        // queue's reference is released only after the last use of the enemy.
        sendWarriorAfter(free, enemy, enemy->getNextPathPoint(getGraph()));
        enemy->release();
        return;
    }
    CUniversalObjectNode* object = m_pendingWarriors[0];
    m_pendingWarriors.erase(0);
    sendWarrior(free, object);
}

// Takes units off an object in a fixed order: queued worker requests, workers on their way, queued
// warrior requests, warriors on their way. Without all, the first one found ends the search.
// Workers already working and warriors already guarding are left in place.
void CHumanControllerNode::releaseWorkersOf(CUniversalObjectNode* object, bool all) {
    if (object == nullptr) {
        return;
    }
    if (withdrawRequests(m_pendingWorkers, object, all, false)) {
        return;
    }
    for (uint32_t i = 0; i < m_workers.size(); ++i) {
        CWorkerNode* worker = m_workers[i];
        if (worker->getTargetObject() != object || worker->getState() == CWorkerNode::STATE_WORKING) {
            continue;
        }
        object->cancelStage();
        // The object's count is corrected with the worker's offset while the worker still points
        // at the object; the target is cleared after that.
        object->changeWorkerCount(false, worker->getTargetOffset());
        worker->setIgnoredObject(object);
        worker->setTargetObject(nullptr);
        worker->playStaticAnimation(CString());
        worker->setState(CWorkerNode::STATE_DONE);
        worker->stopWork();
        if (!all) {
            return;
        }
    }
    if (withdrawRequests(m_pendingWarriors, object, all, true)) {
        return;
    }
    for (uint32_t i = 0; i < m_warriors.size(); ++i) {
        CWarriorNode* warrior = m_warriors[i];
        if (warrior->getTargetObject() != object || warrior->getState() == CWarriorNode::STATE_GUARDING) {
            continue;
        }
        object->cancelStage();
        object->changeWorkerCount(false, warrior->getTargetOffset());
        warrior->setIgnoredObject(object);
        warrior->setTargetObject(nullptr);
        warrior->returnHome();
        // Having been sent home, this warrior may count as free again, so a waiting request is
        // offered straight away.
        dispatchWarriorRequest();
        if (!all) {
            return;
        }
    }
}

// Gives up jobs whose road from home is no longer clear. The tests pass false for mark, so this
// sweep does not move the arrow.
void CHumanControllerNode::dropUnreachableRequests() {
    for (uint32_t i = m_pendingWorkers.size(); i-- > 0;) {
        // Cancelling a stage can call back and shorten the queue, hence the second test of the
        // index.
        if (i >= m_pendingWorkers.size()) {
            continue;
        }
        CUniversalObjectNode* object = m_pendingWorkers[i];
        if (isPathFromHomeFree(object->getPlace(), false)) {
            continue;
        }
        m_pendingWorkers.erase(i);
        object->cancelStage();
        object->changeWorkerCount(false, CVector3d());
    }
    for (uint32_t i = 0; i < m_workers.size(); ++i) {
        CWorkerNode* worker = m_workers[i];
        CUniversalObjectNode* target = worker->getTargetObject();
        // A worker that has begun its work has arrived already, so a block on the road behind it
        // does not cancel the job.
        if (target == nullptr || worker->getState() == CWorkerNode::STATE_WORKING ||
            isPathFromHomeFree(target->getPlace(), false)) {
            continue;
        }
        target->cancelStage();
        target->changeWorkerCount(false, worker->getTargetOffset());
        worker->setTargetObject(nullptr);
        worker->playStaticAnimation(CString());
        worker->setState(CWorkerNode::STATE_DONE);
        worker->stopWork();
    }
    for (uint32_t i = 0; i < m_warriors.size(); ++i) {
        CWarriorNode* warrior = m_warriors[i];
        CUniversalObjectNode* target = warrior->getTargetObject();
        if (target == nullptr || warrior->getState() == CWarriorNode::STATE_GUARDING ||
            isPathFromHomeFree(target->getPlace(), false)) {
            continue;
        }
        target->cancelStage();
        target->changeWorkerCount(false, warrior->getTargetOffset());
        warrior->setTargetObject(nullptr);
    }
}

void CHumanControllerNode::recallUndeliverableWorkers() {
    for (uint32_t i = 0; i < m_workers.size(); ++i) {
        if (m_workers[i]->isDelivering()) {
            m_workers[i]->recallIfUndeliverable();
        }
    }
}

void CHumanControllerNode::scareAllWorkers() {
    for (uint32_t i = 0; i < m_workers.size(); ++i) {
        m_workers[i]->scare();
    }
}

// Switches the skill for the workers listed now and starts or clears the timer that update counts.
// Only switching off plays a sound here.
void CHumanControllerNode::setSpeedSkill(bool on) {
    for (uint32_t i = 0; i < m_workers.size(); ++i) {
        CWorkerNode* worker = m_workers[i];
        setVisibleIfAny(findDirectChild(worker, TOV_NAME("aura")), on);
        if (on) {
            worker->addSkillBonus(kSkillBonus);
        } else {
            worker->takeBackSkillBonus();
        }
    }
    if (!m_workers.empty()) {
        CString line("SPEEEEEED = ");
        line.append(CString(static_cast<double>(m_workers[0]->getSpeed())).c_str());
        core::getLogger()->log(line, core::LOG_INFO);
    }
    if (on) {
        m_workSpeedFactor = kSkillWorkFactor;
        // The start value is 1 because zero stands for a skill that is off; with 0 update would
        // never count and the skill would not end.
        m_skillTimer = 1.0f;
    } else {
        m_workSpeedFactor = 1.0f;
        m_skillTimer = 0.0f;
        playSoundCue(getSoundCueNames().Skill_Stop);
    }
}

void CHumanControllerNode::setSlowEffect(bool on) {
    // Repeated calls with the same value must do nothing: a second switch on would take kSlowMalus
    // from each worker twice, and one switch off gives it back once.
    if (on == m_slowEffect) {
        return;
    }
    m_slowEffect = on;
    for (uint32_t i = 0; i < m_workers.size(); ++i) {
        CWorkerNode* worker = m_workers[i];
        setVisibleIfAny(findDirectChild(worker, TOV_NAME("aura_slow")), on);
        if (on) {
            worker->removeSpeedBonus(kSlowMalus);
        } else {
            worker->addSpeedBonus(kSlowMalus);
        }
    }
}

void CHumanControllerNode::setWarriorsWeather(int32_t warriorType) {
    for (uint32_t i = 0; i < m_warriors.size(); ++i) {
        m_warriors[i]->setWeatherSkin(warriorType);
    }
}

void CHumanControllerNode::showWarriorArrows() {
    for (uint32_t i = 0; i < m_warriors.size(); ++i) {
        playState(findDirectChild(m_warriors[i]->getTemplateRoot(), TOV_NAME("arrow")), "show");
    }
}

// Warrior i in the list uses child i of the "warriors" part. A warrior that is not listed, or has
// no indicator, is passed over silently.
void CHumanControllerNode::showWarriorHealing(const CWarriorNode* warrior, bool fast) {
    // The cast only fits the list's element type for the search; the warrior is not changed
    // through it.
    const int32_t index = m_warriors.indexOf(const_cast<CWarriorNode*>(warrior));
    const scene::CBaseNode* indicators = findPart(TOV_NAME("warriors"));
    if (index < 0 || indicators == nullptr || static_cast<uint32_t>(index) >= indicators->getChildCount()) {
        return;
    }
    scene::CBaseNode* indicator = indicators->getChild(static_cast<uint32_t>(index));
    indicator->setVisible(true);
    playState(findDirectChild(indicator, TOV_NAME("timing")), fast ? "work_fast" : "work");
}

void CHumanControllerNode::hideWarriorHealing(const CWarriorNode* warrior) {
    const int32_t index = m_warriors.indexOf(const_cast<CWarriorNode*>(warrior));
    const scene::CBaseNode* indicators = findPart(TOV_NAME("warriors"));
    if (index >= 0 && indicators != nullptr && static_cast<uint32_t>(index) < indicators->getChildCount()) {
        indicators->getChild(static_cast<uint32_t>(index))->setVisible(false);
    }
}

} // namespace game

/*
 * Walks a unit along road points, a fixed distance per update, and turns its animation towards the
 * next point. walkPath and goToPoint plan a route, shift its last point, then call startWalk and
 * take one walkStep at once; later steps come from update until enterNextSegment finds no further
 * point and clears m_moving. Route points are stored less m_pathOffset, so it is added back before
 * a graph lookup. The route and its indices outlive the walk, and goToPoint reads them to find
 * where the next one starts.
 */
#include "game/units/PeopleNode.h"

#include "engine/audio/SoundCue.h"
#include "engine/core/Logger.h"
#include "engine/core/Name.h"
#include "game/level/GraphMov.h"
#include "game/level/PlayScene.h"
#include "game/objects/LevelParts.h"
#include "game/objects/UniversalObjectNode.h"

namespace game {

using tov::core::CString;
using tov::core::CVector3d;

TOV_GAME_CLASS_NAME(GPeopleNode, u"GPeopleNode")

namespace {

// The name of a move into one quadrant: the straight names unless the shorter distance is more
// than half the longer.
const char* quadrantName(float h, float v, const char* horizontal, const char* diagonal,
                         const char* vertical) {
    // With h = 4 and v = 10 the shorter is at most 5, so the move is vertical; with h = 6 it is
    // diagonal. Equal distances come out diagonal, and no move at all (0, 0) vertical.
    if (v >= h) {
        return h <= v / 2.0f ? vertical : diagonal;
    }
    return v <= h / 2.0f ? horizontal : diagonal;
}

// A segment whose ends share x and y: passed at once, never divided by.
bool isZeroLength(float dx, float dy) {
    return dx == 0.0f && dy == 0.0f;
}

} // namespace

GPeopleNode::GPeopleNode(const tov::content::CCreationParams& params, tov::scene::CBaseNode* parent,
                         tov::scene::CSceneManager* sceneManager)
    : tov::scene::CControlNode(params, parent, sceneManager) {
    tov::core::getLogger()->log("people node constructor", tov::core::LOG_INFO);
}

GPeopleNode::~GPeopleNode() {
    stopActionSound();
}

void GPeopleNode::stopActionSound() {
    if (m_actionSound != nullptr) {
        m_actionSound->stop(0);
        tov::releaseAndClear(m_actionSound);
    }
}

tov::scene::CBaseNode* GPeopleNode::findPart(const char* name) const {
    return findPart(tov::core::CName(name));
}

tov::scene::CBaseNode* GPeopleNode::findPart(tov::core::CName name) const {
    return findDirectChild(getTemplateRoot(), name);
}

void GPeopleNode::showPart(const char* name, bool visible) const {
    showPart(tov::core::CName(name), visible);
}

void GPeopleNode::showPart(tov::core::CName name, bool visible) const {
    setVisibleIfAny(findPart(name), visible);
}

CUniversalObjectNode* GPeopleNode::findObstacle(const IGamePlayScene* scene,
                                                const CUniversalObjectNode* ignored) const {
    if (scene == nullptr) {
        return nullptr;
    }
    const CVector3d position = getAbsolutePosition();
    return scene->findBlockingObject(position, [&](CUniversalObjectNode* object) {
        // Without the two place tests a unit sent to an object would be stopped by the very object
        // it heads for, or by the one it is just leaving.
        return object != ignored && object->getPlace() != m_fromPoint &&
               object->getPlace() != m_destinationPoint && object->isBlockingAt(position, false);
    });
}

bool GPeopleNode::run(uint32_t elapsed) {
    return update(elapsed);
}

const char* GPeopleNode::getDirectionName(float dx, float dy) {
    const float h = dx < 0.0f ? -dx : dx;
    const float v = dy < 0.0f ? -dy : dy;
    const char* name = "bottom";
    // The right-up test first; the right-down test always runs and overrides.
    if (dx >= 0.0f && dy <= 0.0f) {
        name = quadrantName(h, v, "right", "right_top", "top");
    } else if (dx <= 0.0f && dy <= 0.0f) {
        name = quadrantName(h, v, "left", "left_top", "top");
    } else if (dx <= 0.0f && dy >= 0.0f) {
        name = quadrantName(h, v, "left", "left_bottom", "bottom");
    }
    // The tests overlap on the axes. A move of (5, 0) gives "right" in both, but (0, 0) passes the
    // first test as "top" and only becomes "bottom" here.
    if (dx >= 0.0f && dy >= 0.0f) {
        name = quadrantName(h, v, "right", "right_bottom", "bottom");
    }
    return name;
}

tov::scene::CBaseNode* GPeopleNode::findWorkerPart() const {
    if (tov::scene::CBaseNode* own = findDirectChild(this, TOV_NAME("worker"))) {
        return own;
    }
    return findDirectChild(getTemplateRoot(), TOV_NAME("worker"));
}

void GPeopleNode::playMoveAnimation() {
    playState(findWorkerPart(), (m_animationPrefix + m_direction).c_str());
}

void GPeopleNode::playStaticAnimation(const CString& prefix) {
    // Uses the prefix passed in, not m_animationPrefix, and no direction. The route and the
    // indices stay, so a later goToPoint can still tell which segment the walker stopped on.
    playState(findWorkerPart(), (prefix + "static").c_str());
    m_moving = false;
}

void GPeopleNode::faceTowards(const CVector3d& point) {
    const CVector3d place = m_position + m_pathOffset;
    m_direction = getDirectionName(point.x - place.x, point.y - place.y);
}

void GPeopleNode::setPathOffset(const CVector3d& offset) {
    // The zero matters: this offset is subtracted from whole road points, and their third
    // coordinate carries the layer mark that walkStep compares with 0 and 1.
    m_pathOffset = CVector3d(offset.x, offset.y, 0.0f);
}

void GPeopleNode::setSpeed(float speed) {
    m_speed = speed;
    // beginSegment copies m_speed only at the next segment; setting m_step too makes the new speed
    // act on the one being walked.
    m_step = speed;
}

void GPeopleNode::setStandPosition(const CVector3d& position) {
    m_position = position;
    placeNode();
}

void GPeopleNode::placeNode() {
    setPosition(m_position);
}

int32_t GPeopleNode::getDestinationPoint() const {
    return m_route.empty() ? m_homePoint : m_destinationPoint;
}

int32_t GPeopleNode::getCurrentPathPoint(const GGraphMov* graph) const {
    if (m_route.empty() || graph == nullptr) {
        return 0;
    }
    return graph->findPointByPosition(m_route[static_cast<uint32_t>(m_currentIndex)] + m_pathOffset);
}

int32_t GPeopleNode::getNextPathPoint(const GGraphMov* graph) const {
    if (graph == nullptr) {
        return 0;
    }
    const CVector3d position =
        m_route.empty() ? CVector3d() : m_route[static_cast<uint32_t>(m_nextIndex)] + m_pathOffset;
    return graph->findPointByPosition(position);
}

void GPeopleNode::beginSegment() {
    const CVector3d& from = m_route[static_cast<uint32_t>(m_currentIndex)];
    const CVector3d& to = m_route[static_cast<uint32_t>(m_nextIndex)];
    m_segmentDy = to.y - from.y;
    m_segmentDx = to.x - from.x;
    m_segmentLength = tov::core::squareRoot(m_segmentDx * m_segmentDx + m_segmentDy * m_segmentDy);
    const CString direction(getDirectionName(m_segmentDx, m_segmentDy));
    playState(findWorkerPart(), (m_animationPrefix + direction).c_str());
    m_direction = direction;
    m_step = m_speed;
    // One step is credited in advance and walkStep adds before it places: at speed 1.5 the first
    // walkStep of a segment puts the walker 3 units from its start.
    m_progress = m_step;
}

void GPeopleNode::startWalk() {
    m_currentIndex = 0;
    m_nextIndex = 0;
    m_lastIndex = 0;
    // Nothing to walk: the walk is over at once, where the walker stands.
    if (m_route.size() < 2) {
        m_moving = false;
        return;
    }
    m_moving = true;
    m_position = m_route[0];
    m_nextIndex = 1;
    m_lastIndex = static_cast<int32_t>(m_route.size()) - 1;
    beginSegment();
}

void GPeopleNode::enterNextSegment() {
    ++m_currentIndex;
    m_nextIndex = m_currentIndex + 1;
    if (m_currentIndex >= m_lastIndex) {
        m_nextIndex = m_currentIndex;
        m_moving = false;
        return;
    }
    beginSegment();
    const bool zero = isZeroLength(m_segmentDx, m_segmentDy);
    // A unit vector: the walker is placed one unit into the new segment, whatever its speed, and
    // the next walkStep moves it on by m_progress.
    m_offsetX = zero ? 0.0f : m_segmentDx / m_segmentLength;
    m_offsetY = zero ? 0.0f : m_segmentDy / m_segmentLength;
    const CVector3d& from = m_route[static_cast<uint32_t>(m_currentIndex)];
    m_position = CVector3d(from.x + m_offsetX, from.y + m_offsetY, from.z);
    m_position.z = (m_position.y + m_pathOffset.y) / 100.0f + 100.0f;
    placeNode();
}

void GPeopleNode::walkStep() {
    m_progress += m_step;
    const CVector3d& from = m_route[static_cast<uint32_t>(m_currentIndex)];
    const CVector3d& to = m_route[static_cast<uint32_t>(m_nextIndex)];
    if (isZeroLength(m_segmentDx, m_segmentDy)) {
        m_offsetX = 0.0f;
        m_offsetY = 0.0f;
    } else {
        m_offsetX = m_segmentDx * m_progress / m_segmentLength;
        m_offsetY = m_segmentDy * m_progress / m_segmentLength;
    }
    m_position.x = from.x + m_offsetX;
    m_position.y = from.y + m_offsetY;
    // The marks of both ends choose the depth: 1 and 1 give 10, 0 and 0 skip the segment, and
    // other pairs follow the height on the screen, so a y plus offset of 300 gives 300 / 10 + 80 =
    // 110. Each skipped segment still uses up one step.
    if (from.z == 1.0f && to.z == 1.0f) {
        m_position.z = 10.0f;
    } else if (from.z == 0.0f && to.z == 0.0f) {
        // Crossed without a visible step: the next segment places the walker.
        enterNextSegment();
        if (!m_moving) {
            placeNode();
        }
        return;
    } else {
        m_position.z = (m_position.y + m_pathOffset.y) / 10.0f + 80.0f;
    }
    // Whole units are compared: a segment of 10.7 counts as walked at a progress of 10.2. A
    // zero-length segment passes at its first step because its length truncates to 0.
    if (tov::core::truncateToInt(m_progress) >= tov::core::truncateToInt(m_segmentLength)) {
        enterNextSegment();
        if (m_moving) {
            return;
        }
    }
    placeNode();
}

bool GPeopleNode::update(uint32_t) {
    // CWarriorNode takes this false as arrival. A route with fewer than two points gives the same
    // answer, so an unreachable destination also counts as reached.
    if (!m_moving) {
        return false;
    }
    walkStep();
    return true;
}

void GPeopleNode::planRoute(GGraphMov* graph, int32_t toPoint, int32_t fromPoint) {
    m_route.clear();
    if (graph == nullptr) {
        return;
    }
    m_route = graph->getPath(toPoint, fromPoint);
    for (uint32_t i = 0; i < m_route.size(); ++i) {
        m_route[i] = m_route[i] - m_pathOffset;
    }
}

void GPeopleNode::applyTargetOffset(const CVector3d& offset) {
    m_targetOffset = CVector3d(offset.x, offset.y, 0.0f);
    if ((offset.x != 0.0f || offset.y != 0.0f) && !m_route.empty()) {
        const uint32_t last = m_route.size() - 1;
        m_route[last] = m_route[last] + m_targetOffset;
    }
}

void GPeopleNode::walkPath(int32_t fromPoint, int32_t toPoint, GGraphMov* graph, const CVector3d& offset) {
    m_destinationPoint = toPoint;
    m_fromPoint = fromPoint;
    planRoute(graph, toPoint, fromPoint);
    applyTargetOffset(offset);
    startWalk();
    if (m_moving) {
        walkStep();
    }
}

void GPeopleNode::goToPoint(int32_t destination, GGraphMov* graph, const CVector3d& offset) {
    m_destinationPoint = destination;
    CVector3d ahead;
    if (graph == nullptr) {
        return;
    }
    if (!m_route.empty()) {
        const uint32_t current = static_cast<uint32_t>(m_currentIndex);
        if (m_currentIndex == m_lastIndex) {
            // At the route's end the old target offset is taken off first, or the shifted point
            // might not match a road point. This must happen before applyTargetOffset stores the
            // new one.
            m_fromPoint = graph->findPointByPosition(m_route[current] - m_targetOffset + m_pathOffset);
        } else {
            // Walking the first segment, route[0] is the walker's own place: it comes from the
            // segment's end.
            const uint32_t from = m_currentIndex != 0 ? current : 1;
            m_fromPoint = graph->findPointByPosition(m_route[from] + m_pathOffset);
            ahead = m_route[static_cast<uint32_t>(m_nextIndex)];
        }
    } else {
        m_fromPoint = m_homePoint;
        if (const GLevelPoint* home = graph->getPoint(m_homePoint)) {
            m_position = home->getPosition() - m_pathOffset + m_targetOffset;
        }
    }
    CString line("continue to_ ");
    line.appendInt(destination);
    line.append(" from_ ");
    line.appendInt(m_fromPoint);
    tov::core::getLogger()->log(line, tov::core::LOG_INFO);

    planRoute(graph, destination, m_fromPoint);
    // Not back to the point behind: the route goes on through the point ahead.
    if (m_route.size() >= 2 && m_route[1] == ahead) {
        // Walking from point 2 to 3 with a new route 2, 3, 4, the 2 goes and the walker's own
        // place is put before 3. With a new route 2, 1 it stays, and the walker first turns back
        // to 2.
        m_route.erase(0);
    }
    if (m_fromPoint == m_homePoint && !m_route.empty()) {
        m_route.erase(0);
    }
    m_route.push_front(m_position);
    applyTargetOffset(offset);
    // Already at the destination's point: the route becomes one straight segment from the walker
    // to the stand place. It uses m_targetOffset, which applyTargetOffset has just set, and
    // replaces the route that call shifted.
    if (m_fromPoint == destination) {
        m_route.clear();
        m_route.push_back(m_position);
        CVector3d end = m_position;
        if (const GLevelPoint* point = graph->getPoint(destination)) {
            end = point->getPosition() - m_pathOffset + m_targetOffset;
        }
        m_route.push_back(end);
    }
    startWalk();
    if (m_moving) {
        walkStep();
    }
}

} // namespace game

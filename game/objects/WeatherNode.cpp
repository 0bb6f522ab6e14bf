/*
 * Moves a weather cloud in straight segments across a bounded area, bouncing it off the edges, and
 * runs the timed effect of a cloud in use. A flight sets a start, an end and a step, then calls
 * beginSegment, which prepares the length and the bounce after this one; advance moves the cloud
 * and rolls over to the next segment. The flights from a screen point, and the height of flyRight,
 * rely on the coordinates last stored by setScreenPosition. An effect goes through startEffect,
 * tickEffect and endEffect; tickEffect only reports that the time is up, and the caller has to end
 * it.
 */
#include "game/objects/WeatherNode.h"

#include "engine/audio/SoundCue.h"
#include "engine/core/Logger.h"
#include "engine/core/Random.h"
#include "engine/platform/EngineServices.h"
#include "engine/scene/SceneManager.h"
#include "game/level/WeatherNames.h"
#include "game/objects/LevelParts.h"
#include "game/shell/SoundCueNames.h"

#include <cmath>

namespace game {

using tov::core::CName;
using tov::core::CString;
using tov::core::CVector3d;
using tov::scene::CBaseNode;
using tov::scene::CSceneManager;

namespace {

// The number the next cloud is named with.
uint32_t s_nextCloudNumber = 0;

// Depth of the points the flights compute.
constexpr float SEGMENT_DEPTH = 10.0f;
// Width and height of "timing_full" while the whole effect remains.
constexpr float TIMER_BAR_WIDTH = 72.0f;
constexpr float TIMER_BAR_HEIGHT = 14.0f;

// The line through two points as a x + b y + c = 0.
struct SLine {
    float a;
    float b;
    float c;

    // The points (0, 0) and (4, 2) give a = -2, b = 4 and c = 0, so xAt(1) is 2 and yAt(2) is 1.
    SLine(const CVector3d& p1, const CVector3d& p2)
        : a(p1.y - p2.y), b(p2.x - p1.x), c(p1.x * p2.y - p2.x * p1.y) {}
    // Undefined for a horizontal line, like yAt for a vertical one: callers rule both out.
    float xAt(float y) const { return (-c - b * y) / a; }
    float yAt(float x) const { return (-c - a * x) / b; }
};

// Where a ray leaves the bounds, and whether that is at the left or right bound (rather than the
// top or bottom one).
struct SBoundExit {
    CVector3d point;
    // Decides which part of the direction a bounce mirrors: x at a side, y at the top or bottom.
    bool atSide;
};

} // namespace

GWeatherNode::GWeatherNode(const tov::content::CCreationParams& params, CBaseNode* parent,
                           CSceneManager* sceneManager, int32_t weatherType)
    : CControlNode(params, parent, sceneManager), m_weatherType(weatherType) {
    CString name("weather");
    // The running number gives each cloud built here its own name, "weather0", "weather1" and so
    // on, until the counter is reset.
    name.appendUInt(s_nextCloudNumber++);
    setName(CName(name));

    WeatherNameTable& names = getWeatherNameTable();
    const WeatherNameTable::CIterator kind = names.find(weatherType);
    // A type missing from the table falls back to the "emptyCloud" template.
    setTemplateName(kind != names.end() ? CName(kind.getNode()->getValue()) : CName("emptyCloud"));

    // Truncated like every position of the flight.
    tov::core::CRandom* random = tov::getEngineServices()->getRandom();
    const int32_t x = tov::core::truncateToInt(random->range(m_minX, m_maxX - 50.0f));
    const int32_t y = tov::core::truncateToInt(random->range(m_minY + 50.0f, m_maxY - 50.0f));
    m_segmentStart = CVector3d(static_cast<float>(x), static_cast<float>(y), SEGMENT_DEPTH);
    // The first segment leads to this fixed point; the bounces after it are computed from the
    // bounds.
    m_segmentEnd = CVector3d(0.0f, 500.0f, SEGMENT_DEPTH);
    m_step = 1.0f;
    beginSegment();
    setFocus(false);
}

// Sets no name, template or flight and uses up no cloud number.
GWeatherNode::GWeatherNode(const tov::content::CCreationParams& params, CBaseNode* parent,
                           CSceneManager* sceneManager)
    : CControlNode(params, parent, sceneManager) {}

GWeatherNode::~GWeatherNode() {
    // Covers a cloud destroyed while its effect runs; after endEffect the reference is already
    // cleared.
    tov::releaseAndClear(m_effectCue);
}

CBaseNode* GWeatherNode::clone(CBaseNode* parent, CSceneManager* sceneManager) const {
    return cloneAs(this, parent, sceneManager);
}

const tov::core::CStringW& GWeatherNode::getClassName() const {
    static const tov::core::CStringW s_name(u"GWeatherNode");
    return s_name;
}

const tov::core::CStringW& GWeatherNode::getTypeName() const {
    return getClassName();
}

void GWeatherNode::onPostLoad() {
    CControlNode::onPostLoad();
    tov::core::getLogger()->log("---------------update in CloudNode------------------", tov::core::LOG_INFO);
}

bool GWeatherNode::run(uint32_t) {
    return true;
}

// Living clouds keep their names, so the numbering should restart only when they are gone, or
// names can repeat.
void GWeatherNode::resetNameCounter() {
    s_nextCloudNumber = 0;
}

void GWeatherNode::setSelectable(bool selectable) {
    m_selectable = selectable;
    setCanBeHit(selectable);
}

void GWeatherNode::setHighlighted(bool highlighted) {
    if (CBaseNode* hit = findPart(TOV_NAME("hit"))) {
        hit->setVisible(highlighted);
        hit->applyState(CName(highlighted ? "work" : "default"), nullptr, CName());
    }
}

// Converts a screen point to scene coordinates and keeps the result for later flights. Only x is
// corrected by the manager's position: at scale 2 and offset 100, a screen x of 300 becomes 150 -
// 50 = 100. Without a manager the point is used unchanged.
void GWeatherNode::setScreenPosition(int32_t x, int32_t y) {
    float scaleX = 1.0f;
    float scaleY = 1.0f;
    float offsetX = 0.0f;
    if (const CSceneManager* manager = getSceneManager()) {
        scaleX = manager->getScale().x;
        scaleY = manager->getScale().y;
        offsetX = manager->getPosition().x;
    }
    m_screenX = tov::core::truncateToInt(static_cast<float>(x) / scaleX - offsetX / scaleX);
    m_screenY = tov::core::truncateToInt(static_cast<float>(y) / scaleY);
    setPosition(CVector3d(static_cast<float>(m_screenX), static_cast<float>(m_screenY), getPosition().z));
}

// Sends the cloud on from a point 40 units left of and above the target. The direction is the line
// from the old segment start through that point, extended to the bounds.
void GWeatherNode::flyTowards(int32_t x, int32_t y) {
    const float aimX = static_cast<float>(x) - 40.0f;
    const float aimY = static_cast<float>(y) - 40.0f;
    CVector3d aim(aimX, aimY, SEGMENT_DEPTH);
    // Moves the aim aside so that the line is not vertical and the flight keeps a sideways part.
    if (aim.x == m_segmentStart.x) {
        aim.x -= 10.0f;
    }
    m_segmentEnd = extendToBounds(m_segmentStart, aim);
    if (m_segmentEnd.x == m_segmentStart.x) {
        m_segmentEnd.x -= 10.0f;
    }
    // The start may change only after the end is computed, because the old start gives the
    // direction.
    m_segmentStart.x = aimX;
    m_segmentStart.y = aimY;
    m_step = 1.0f;
    beginSegment();
}

void GWeatherNode::flyUpLeft() {
    // Only the direction of the offset matters, since the end is extended to the bounds; the step
    // sets the speed.
    flyFromScreenPoint(-5.0f, -5.0f, 2.0f);
}

void GWeatherNode::flyDownRight() {
    flyFromScreenPoint(5.0f, 5.0f, 1.0f);
}

void GWeatherNode::flyRight() {
    // Unlike the other directed flights, this one enters from the left bound and takes only its
    // height from the stored screen point.
    m_segmentStart.x = m_minX;
    m_segmentStart.y = static_cast<float>(m_screenY);
    m_segmentEnd = extendToBounds(m_segmentStart, m_segmentStart + CVector3d(5.0f, 0.0f, 0.0f));
    m_step = 2.0f;
    beginSegment();
}

void GWeatherNode::flyLeft() {
    flyFromScreenPoint(-5.0f, 0.0f, 2.0f);
}

void GWeatherNode::flyFromScreenPoint(float dx, float dy, float step) {
    m_segmentStart.x = static_cast<float>(m_screenX);
    m_segmentStart.y = static_cast<float>(m_screenY);
    m_segmentEnd = extendToBounds(m_segmentStart, m_segmentStart + CVector3d(dx, dy, 0.0f));
    m_step = step;
    beginSegment();
}

// Must run after every change of start, end or step, because advance works from the values cached
// here. The bounce is computed one segment ahead, so the next end is ready when this segment is
// done.
void GWeatherNode::beginSegment() {
    m_deltaX = m_segmentEnd.x - m_segmentStart.x;
    m_deltaY = m_segmentEnd.y - m_segmentStart.y;
    m_segmentLength = std::sqrt(m_deltaX * m_deltaX + m_deltaY * m_deltaY);
    m_nextBounce = nextBouncePoint(m_segmentStart, m_segmentEnd);
    m_travelled = m_step;
}

// Moves the cloud by one step per call, whatever the elapsed time, which only feeds the tick.
// Returns true when a tick is complete; that call does not move the cloud. A parked cloud neither
// moves nor collects tick time.
bool GWeatherNode::advance(uint32_t elapsed) {
    if (m_parked) {
        return false;
    }
    m_tickElapsed += elapsed;
    if (m_tickElapsed >= WEATHER_TICK_MS) {
        m_tickElapsed = 0;
        return true;
    }
    m_travelled += m_step;
    CVector3d position(m_segmentStart.x, m_segmentStart.y, m_depth);
    // A segment of no length moves nothing and bounces at once.
    if (m_segmentLength > 0.0f) {
        // With a delta of (30, 40) the length is 50, so 10 units travelled put the cloud (6, 8)
        // from the start.
        position.x += m_deltaX * m_travelled / m_segmentLength;
        position.y += m_deltaY * m_travelled / m_segmentLength;
    }
    if (tov::core::truncateToInt(m_travelled) >= tov::core::truncateToInt(m_segmentLength)) {
        // The old end becomes the start before the prepared bounce becomes the end; beginSegment
        // then prepares the following one. The step returns to 1, so a faster flight lasts for one
        // segment.
        m_segmentStart = m_segmentEnd;
        m_segmentEnd = m_nextBounce;
        m_step = 1.0f;
        beginSegment();
    }
    // The bounce shows from the next update on.
    setPosition(position);
    return false;
}

namespace {

// Finds where the ray from one point through another meets the bounds; the start is expected to
// lie within them.
SBoundExit exitOfBounds(float minX, float maxX, float minY, float maxY, const CVector3d& from,
                        const CVector3d& through) {
    const float dx = through.x - from.x;
    const float dy = through.y - from.y;
    if (dx == 0.0f && dy == 0.0f) {
        return {CVector3d(from.x, from.y, SEGMENT_DEPTH), false};
    }
    // Horizontal and vertical rays are answered directly because SLine would divide by zero for
    // them.
    if (dy == 0.0f) {
        return {CVector3d(dx < 0.0f ? minX : maxX, from.y, SEGMENT_DEPTH), true};
    }
    if (dx == 0.0f) {
        return {CVector3d(from.x, dy < 0.0f ? minY : maxY, SEGMENT_DEPTH), false};
    }
    const SLine line(from, through);
    const float edgeX = dx < 0.0f ? minX : maxX;
    const float edgeY = dy < 0.0f ? minY : maxY;
    const float xAtEdge = line.xAt(edgeY);
    // If the ray meets the top or bottom line beyond the side bound, it leaves through the side
    // first. With bounds of 0 to 100, the ray from (50, 50) through (60, 55) would reach y = 100
    // at x = 150, so it exits at (100, 75). An exact corner counts as a side.
    if (dx < 0.0f ? xAtEdge <= minX : xAtEdge >= maxX) {
        return {CVector3d(edgeX, line.yAt(edgeX), SEGMENT_DEPTH), true};
    }
    return {CVector3d(xAtEdge, edgeY, SEGMENT_DEPTH), false};
}

} // namespace

CVector3d GWeatherNode::extendToBounds(const CVector3d& from, const CVector3d& through) const {
    return exitOfBounds(m_minX, m_maxX, m_minY, m_maxY, from, through).point;
}

CVector3d GWeatherNode::nextBouncePoint(const CVector3d& start, const CVector3d& end) const {
    const bool atSide = exitOfBounds(m_minX, m_maxX, m_minY, m_maxY, start, end).atSide;
    const float dx = end.x - start.x;
    const float dy = end.y - start.y;
    // With bounds of 0 to 100, a segment from (50, 50) to (100, 75) ends at a side, so its
    // direction (50, 25) turns into (-50, 25) and the next bounce is at (50, 100).
    const CVector3d mirrored = atSide ? CVector3d(-dx, dy, 0.0f) : CVector3d(dx, -dy, 0.0f);
    return extendToBounds(end, end + mirrored);
}

// Picks the sound by weather type, with the sun cue for types not listed, and starts with the full
// duration remaining.
void GWeatherNode::startEffect(float duration) {
    const SoundCueNames& cues = getSoundCueNames();
    CName cue = cues.Use_Sun;
    switch (m_weatherType) {
    case WEATHER_RAIN:
    case WEATHER_LIGHTNING:
        cue = cues.Use_Rain;
        break;
    case WEATHER_WIND:
    case WEATHER_SNOW:
        cue = cues.Use_Wind;
        break;
    default:
        break;
    }
    tov::assignReference(m_effectCue, playSoundCue(cue));

    m_effectTotal = m_effectRemaining = duration;
    for (const char* part : {"timing_empty", "timing_full"}) {
        if (CBaseNode* node = findPart(part)) {
            node->setVisible(true);
        }
    }
    playOnPart(TOV_NAME("effect"), "work");
}

// Returns true once the time is used up, but leaves sound and bar running until endEffect.
bool GWeatherNode::tickEffect(float elapsed) {
    m_effectRemaining -= elapsed;
    if (CBaseNode* bar = findPart(TOV_NAME("timing_full"))) {
        // With 2500 of 10000 left the bar is 18 wide. The test avoids a division by zero when the
        // total is zero, as it is after endEffect.
        const float width =
            m_effectTotal != 0.0f ? TIMER_BAR_WIDTH * m_effectRemaining / m_effectTotal : 0.0f;
        bar->setBounds(CVector3d(width, TIMER_BAR_HEIGHT, 0.0f));
        bar->callUpdateAbsoluteTransform();
    }
    return m_effectRemaining <= 0.0f;
}

void GWeatherNode::endEffect() {
    // The cue is stopped while the reference is still held, then released.
    if (m_effectCue != nullptr) {
        m_effectCue->stop(0);
        tov::releaseAndClear(m_effectCue);
    }
    m_effectTotal = m_effectRemaining = 0.0f;
    setSelectable(true);
    setFocus(false);
    for (const char* part : {"timing_empty", "timing_full"}) {
        if (CBaseNode* node = findPart(part)) {
            node->setVisible(false);
        }
    }
    playOnPart(TOV_NAME("effect"), "default");
}

CBaseNode* GWeatherNode::findPart(const char* name) const {
    return findPart(tov::core::CName(name));
}

CBaseNode* GWeatherNode::findPart(tov::core::CName name) const {
    // Searches only the direct children of the template root, so a part nested deeper is not
    // found.
    return findDirectChild(getTemplateRoot(), name);
}

void GWeatherNode::playOnPart(const char* part, const char* state) const {
    playOnPart(tov::core::CName(part), state);
}

void GWeatherNode::playOnPart(tov::core::CName part, const char* state) const {
    playState(findPart(part), state);
}

} // namespace game

#pragma once

#include "engine/core/MathTypes.h"
#include "engine/core/Name.h"
#include "engine/core/Task.h"
#include "engine/scene/ControlNode.h"

#include <cstdint>

namespace tov {
namespace audio {
class CSoundCue;
} // namespace audio
} // namespace tov

namespace game {

// The weather cloud the player casts ("GWeatherNode", type id 1161): a control of one weather kind
// whose template gives its picture, its effect and its timer bar. Only the play scene makes clouds,
// so the class is not registered with the node factory. Released over open ground a cloud flies
// straight segments that bounce inside its bounds, one step per advance whatever the elapsed time,
// and every 2000 ms of flight it gives a weather tick; taken by a level object it plays its effect
// with a draining timer bar. Parts are the direct children of the template root. Main thread only.
class GWeatherNode : public tov::core::ITask, public tov::scene::CControlNode {
    TOV_NODE_TYPE(GWeatherNode, tov::scene::CControlNode, 1161)

    // A cloud of weatherType (a WeatherType; another value gives the empty cloud) under parent
    // (which then holds it; count 1 for the caller either way): named "weather" + the process's
    // next cloud number, its template the kind's name ("emptyCloud" for another value), its first
    // segment from a random point of the flight bounds (two draws of the engine's generator) to
    // (0, 500), not focused.
    GWeatherNode(const tov::content::CCreationParams& params, tov::scene::CBaseNode* parent,
                 tov::scene::CSceneManager* sceneManager, int32_t weatherType);
    // A cloud without a weather kind (0), as clones are made: no name, template or drawn start.
    GWeatherNode(const tov::content::CCreationParams& params, tov::scene::CBaseNode* parent,
                 tov::scene::CSceneManager* sceneManager);

    using tov::scene::CControlNode::clone;
    // A cloud without a weather kind that copies the node (not the flight), then onPostLoad.
    tov::scene::CBaseNode* clone(tov::scene::CBaseNode* parent,
                                 tov::scene::CSceneManager* sceneManager) const override;
    // "GWeatherNode". Static storage.
    const tov::core::CStringW& getClassName() const override;
    const tov::core::CStringW& getTypeName() const override;
    // Logs "---------------update in CloudNode------------------" at INF.
    void onPostLoad() override;
    // The task step: nothing; stays scheduled (true).
    bool run(uint32_t elapsed) override;

    // Sets the number the next cloud is named with back to 0, for tests.
    static void resetNameCounter();

    // The kind given at construction (a WeatherType, or what was given).
    int32_t getWeatherType() const { return m_weatherType; }
    // The node's Name, which the play scene compares with pressed and hovered controls.
    tov::core::CName getNodeName() const { return getName(); }
    // Whether the player can press the cloud; only such clouds fly (the play scene advances them).
    bool isActive() const { return m_selectable; }
    // Stores the flag and gives CanBeHit the same value.
    void setSelectable(bool selectable);
    // A parked cloud neither moves nor counts flight time.
    void setParked(bool parked) { m_parked = parked; }
    bool isParked() const { return m_parked; }
    // Shows ("work") or hides ("default") the "hit" part.
    void setHighlighted(bool highlighted);
    // Moves the cloud to a window point (pixels) taken into scene coordinates with the scene
    // manager's scale and letterbox offset (none without a scene manager), each truncated; the
    // point is kept for the flights that start from it. The depth stays.
    void setScreenPosition(int32_t x, int32_t y);

    // Flights; each sets the segment, its bounce and the step (distance per advance).
    // From the point aimed at, (x - 40, y - 40) in scene coordinates, on along the line from the
    // last segment's start through it to the bounds; step 1. An aim or an end with the start's x
    // moves 10 to the left, so the line is never vertical.
    void flyTowards(int32_t x, int32_t y);
    // From the screen point up-left, step 2; down-right, step 1.
    void flyUpLeft();
    void flyDownRight();
    // From the screen point's height at the left bound to the right, step 2; from the screen point
    // to the left, step 2.
    void flyRight();
    void flyLeft();

    // One update of the flight. A parked cloud: false. Otherwise the flight time grows by elapsed
    // ms; reaching 2000 it starts again from 0 and the answer is true, the cloud staying where it
    // is. Otherwise the cloud moves step further along its segment (at the flight depth, 1000),
    // bouncing on to the next segment at step 1 once the segment's whole length is covered; false.
    bool advance(uint32_t elapsed);

    // Starts the weather effect on a level object for duration ms: the kind's cue ("Use_Rain" for
    // rain and lightning, "Use_Wind" for wind and snow, "Use_Sun" otherwise), held until
    // endEffect; the timer bar ("timing_empty", "timing_full") shown and "effect" playing "work".
    void startEffect(float duration);
    // Drains the effect by elapsed ms; "timing_full" becomes 72 x remaining / duration wide (0 for
    // an effect of no duration) and 14 high. True once nothing remains.
    bool tickEffect(float elapsed);
    // Ends the effect: the cue stopped at once and released, the timer bar hidden, "effect" back
    // to "default"; the cloud selectable and hittable again, not focused.
    void endEffect();

    // The point where the ray from `from` through `through` leaves the flight bounds, in the
    // direction of travel, at depth 10. A ray along an axis runs straight to the bound ahead; a
    // ray without a direction gives `from`.
    tov::core::CVector3d extendToBounds(const tov::core::CVector3d& from,
                                        const tov::core::CVector3d& through) const;
    // The end of the segment that follows the bounce at end of the segment from start to end:
    // the direction mirrored at the bound the segment meets (left and right flip x, top and
    // bottom flip y), extended from end to the bounds.
    tov::core::CVector3d nextBouncePoint(const tov::core::CVector3d& start,
                                         const tov::core::CVector3d& end) const;

    // The flight as it stands, for the play scene's tools and tests.
    const tov::core::CVector3d& getSegmentStart() const { return m_segmentStart; }
    const tov::core::CVector3d& getSegmentEnd() const { return m_segmentEnd; }
    const tov::core::CVector3d& getNextBounce() const { return m_nextBounce; }
    float getStep() const { return m_step; }
    float getTravelled() const { return m_travelled; }
    // Flight time since the last weather tick, ms.
    uint32_t getTickElapsed() const { return m_tickElapsed; }
    // The effect's time left and duration, ms.
    float getEffectRemaining() const { return m_effectRemaining; }
    float getEffectTotal() const { return m_effectTotal; }
    // The playing cue of the effect, borrowed; null when none.
    tov::audio::CSoundCue* getEffectCue() const { return m_effectCue; }

    // The flight bounds: x 175 to 1184, y 70 to 690.
    static constexpr float FLIGHT_MIN_X = 175.0f;
    static constexpr float FLIGHT_MAX_X = 1184.0f;
    static constexpr float FLIGHT_MIN_Y = 70.0f;
    static constexpr float FLIGHT_MAX_Y = 690.0f;
    // Flight time between two weather ticks, ms.
    static constexpr uint32_t WEATHER_TICK_MS = 2000;

protected:
    // Releases the effect's cue.
    ~GWeatherNode() override;

private:
    // The direct child of the template root named name, borrowed; null when none.
    tov::scene::CBaseNode* findPart(const char* name) const;
    tov::scene::CBaseNode* findPart(tov::core::CName name) const;
    // Plays state on the part when it exists.
    void playOnPart(const char* part, const char* state) const;
    void playOnPart(tov::core::CName part, const char* state) const;
    // The segment's deltas and length, its bounce and travelled = step, after a flight set the
    // segment and the step.
    void beginSegment();
    // A flight from the screen point along direction (dx, dy) with step.
    void flyFromScreenPoint(float dx, float dy, float step);

    uint32_t m_tickElapsed = 0;
    float m_depth = 1000.0f;
    int32_t m_weatherType = 0;
    int32_t m_screenX = 0;
    int32_t m_screenY = 0;
    float m_effectRemaining = 0.0f;
    float m_effectTotal = 0.0f;
    bool m_selectable = true;
    tov::core::CVector3d m_segmentStart;
    tov::core::CVector3d m_segmentEnd;
    tov::core::CVector3d m_nextBounce;
    float m_deltaY = 0.0f;
    float m_deltaX = 0.0f;
    float m_segmentLength = 0.0f;
    float m_travelled = 1.0f;
    float m_step = 1.0f;
    float m_minX = FLIGHT_MIN_X;
    float m_maxX = FLIGHT_MAX_X;
    float m_minY = FLIGHT_MIN_Y;
    float m_maxY = FLIGHT_MAX_Y;
    // One reference.
    tov::audio::CSoundCue* m_effectCue = nullptr;
    bool m_parked = false;
};

} // namespace game

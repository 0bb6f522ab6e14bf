#pragma once

#include "engine/core/Array.h"
#include "engine/core/MathTypes.h"
#include "engine/core/Strings.h"
#include "engine/core/Task.h"
#include "engine/scene/ControlNode.h"
#include "game/level/Units.h"
#include "game/shell/GameClass.h"

#include <cstdint>

namespace tov {
namespace audio {
class CSoundCue;
} // namespace audio
} // namespace tov

namespace game {

class CUniversalObjectNode;
class GGraphMov;
class IGamePlayScene;

// The walker of the level's road graph, the base of workers, warriors and enemies: a control node
// that is also a task. Type id 1182. It walks a route of road points (graph positions less the
// path offset, so that the node sits in its parent's frame) by a fixed step per update, takes its
// depth from the road's layer marks (the third coordinate of a road point) and its height on the
// screen, and turns its "worker" part's animation towards the next point. Main thread only.
class GPeopleNode : public tov::core::ITask, public tov::scene::CControlNode, public virtual IWalker {
    TOV_GAME_CLASS(GPeopleNode, tov::scene::CControlNode, 1182)

    // Speed 1, direction "right", no prefix, no offsets, no route; logs "people node constructor".
    GPeopleNode(const tov::content::CCreationParams& params, tov::scene::CBaseNode* parent,
                tov::scene::CSceneManager* sceneManager);

    // The task's step: update (elapsed).
    bool run(uint32_t elapsed) override;

    // One walk step while moving, and true (also for the step that ends the walk); false, and
    // nothing else, while not moving. The elapsed ms are not used: a step is a fixed distance.
    bool update(uint32_t elapsedMs) override;
    // Plans the road route from fromPoint to toPoint and starts walking it with one step at once;
    // the route's last point moves by the offset when its x or y is not 0. A route of fewer than
    // two points (not connected, or a point outside the graph) ends the walk at once.
    void walkPath(int32_t fromPoint, int32_t toPoint, GGraphMov* graph,
                  const tov::core::CVector3d& offset) override;
    // Plans a new route from where the walker is (its home stand place when it never walked) to
    // destination and starts walking it with one step at once; it goes on forward when the new
    // route passes the point ahead. Logs "continue to_ " + destination + " from_ " + the from point.
    void goToPoint(int32_t destination, GGraphMov* graph, const tov::core::CVector3d& offset) override;
    void setAnimationPrefix(const tov::core::CString& prefix) override { m_animationPrefix = prefix; }
    void setDirection(const tov::core::CString& direction) override { m_direction = direction; }
    // Turns the direction towards a point in graph coordinates; plays nothing.
    void faceTowards(const tov::core::CVector3d& point) override;
    // Plays prefix + direction on the "worker" part.
    void playMoveAnimation() override;
    // Plays prefix + "static" on the "worker" part and stops the walk where it is.
    void playStaticAnimation(const tov::core::CString& prefix) override;
    // Keeps x and y; the third component becomes 0.
    void setPathOffset(const tov::core::CVector3d& offset) override;
    // The speed and the current step, in units per update.
    void setSpeed(float speed) override;
    tov::core::CVector3d getTargetOffset() const override { return m_targetOffset; }
    void setTargetOffset(const tov::core::CVector3d& offset) { m_targetOffset = offset; }

    // The destination while a route is planned, else the home point.
    int32_t getDestinationPoint() const;
    // The graph point at the route's current (start of the segment walked) or next point; the
    // current one is 0 without a route, the next one that of (0, 0, 0). A position that is no
    // road point gives 0.
    int32_t getCurrentPathPoint(const GGraphMov* graph) const;
    int32_t getNextPathPoint(const GGraphMov* graph) const;

    // The direction name of a move by (dx, dy), y growing downwards: one of "right_top", "right",
    // "top", "left_top", "left", "left_bottom", "bottom", "right_bottom"; a diagonal only when the
    // shorter distance is more than half the longer; no move gives "bottom".
    static const char* getDirectionName(float dx, float dy);

    // The walker's position (its node's Position) at once, without a walk.
    void setStandPosition(const tov::core::CVector3d& position);
    const tov::core::CVector3d& getWalkPosition() const { return m_position; }

    const tov::core::CString& getAnimationPrefix() const { return m_animationPrefix; }
    const tov::core::CString& getDirection() const { return m_direction; }
    float getSpeed() const { return m_speed; }
    const tov::core::CVector3d& getPathOffset() const { return m_pathOffset; }
    int32_t getFromPoint() const { return m_fromPoint; }
    void setHomePoint(int32_t point) { m_homePoint = point; }
    int32_t getHomePoint() const { return m_homePoint; }
    bool isMoving() const { return m_moving; }
    // The route being walked, in the parent's frame.
    const tov::core::CArray<tov::core::CVector3d>& getRoute() const { return m_route; }

    // The part that carries the walk and stand animations: the direct child "worker", else the
    // template root's; borrowed, null without one.
    tov::scene::CBaseNode* findWorkerPart() const;

protected:
    // Stops (at once) and releases the action sound when one is held.
    ~GPeopleNode() override;

    // Stops (at once) and releases the action sound; nothing without one.
    void stopActionSound();
    // The look's part named name: a direct child of the template root, borrowed; null when none.
    tov::scene::CBaseNode* findPart(const char* name) const;
    tov::scene::CBaseNode* findPart(tov::core::CName name) const;
    // Sets that part's Visible; nothing without it.
    void showPart(const char* name, bool visible) const;
    void showPart(tov::core::CName name, bool visible) const;
    // The first of the scene's level objects, other than ignored (may be null) and those on the
    // points the walk leaves and heads for, that blocks the walker where it stands; null without one
    // or without a scene.
    CUniversalObjectNode* findObstacle(const IGamePlayScene* scene,
                                       const CUniversalObjectNode* ignored) const;

    // Starts walking the route from its first point; a route of fewer than two points ends at once.
    void startWalk();
    // One step along the current segment.
    void walkStep();
    // Moves on to the segment after the current one, or ends the walk at the last point.
    void enterNextSegment();
    // The segment's direction played and stored, its extent measured.
    void beginSegment();
    // The route's last point moved by the offset (x and y) when either is not 0.
    void applyTargetOffset(const tov::core::CVector3d& offset);
    // The route from fromPoint to toPoint in the parent's frame.
    void planRoute(GGraphMov* graph, int32_t toPoint, int32_t fromPoint);
    // Writes the position into the node's Position.
    void placeNode();

    int32_t m_fromPoint = 0;
    int32_t m_destinationPoint = 0;
    // One reference; a looping sound of the unit's action.
    tov::audio::CSoundCue* m_actionSound = nullptr;
    bool m_moving = false;
    tov::core::CArray<tov::core::CVector3d> m_route;
    tov::core::CVector3d m_position;
    tov::core::CVector3d m_pathOffset;
    int32_t m_currentIndex = 0;
    int32_t m_nextIndex = 0;
    int32_t m_lastIndex = 0;
    float m_segmentDy = 0.0f;
    float m_segmentDx = 0.0f;
    float m_segmentLength = 0.0f;
    float m_offsetY = 0.0f;
    float m_offsetX = 0.0f;
    float m_progress = 0.0f;
    float m_step = 0.0f;
    float m_speed = 1.0f;
    tov::core::CString m_animationPrefix;
    tov::core::CString m_direction = "right";
    tov::core::CVector3d m_targetOffset;
    int32_t m_homePoint = 0;
};

} // namespace game

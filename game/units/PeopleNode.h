#pragma once

#include "engine/core/MathTypes.h"
#include "engine/core/Strings.h"
#include "engine/core/Task.h"
#include "engine/scene/ControlNode.h"
#include "game/level/Units.h"
#include "game/shell/GameClass.h"

#include <cstdint>

namespace game {

class GGraphMov;

// The walker of the level's road graph, the base of workers, warriors and enemies: a control node
// that is also a task. Type id 1182. The walk itself (routes, steps, animations) is not built yet:
// the walker keeps what it is told and never moves.
class GPeopleNode : public tov::core::ITask, public tov::scene::CControlNode, public virtual IWalker {
    TOV_GAME_CLASS(GPeopleNode, tov::scene::CControlNode, 1182)

    // Speed 1, direction "right", no prefix, no offsets.
    GPeopleNode(const tov::content::CCreationParams& params, tov::scene::CBaseNode* parent,
                tov::scene::CSceneManager* sceneManager);

    // The task's step: update (elapsed).
    bool run(uint32_t elapsed) override;

    // The walk step, elapsed ms: false, nothing walks yet.
    bool update(uint32_t elapsedMs) override;
    // Keep the destination and from points and the stand offset (its third component 0).
    void walkPath(int32_t fromPoint, int32_t toPoint, GGraphMov* graph,
                  const tov::core::CVector3d& offset) override;
    void goToPoint(int32_t destination, GGraphMov* graph, const tov::core::CVector3d& offset) override;
    void setAnimationPrefix(const tov::core::CString& prefix) override { m_animationPrefix = prefix; }
    void setDirection(const tov::core::CString& direction) override { m_direction = direction; }
    // Nothing yet.
    void faceTowards(const tov::core::CVector3d& point) override;
    void playMoveAnimation() override;
    void playStaticAnimation(const tov::core::CString& prefix) override;
    // Keeps x and y; the third component becomes 0.
    void setPathOffset(const tov::core::CVector3d& offset) override;
    void setSpeed(float speed) override { m_speed = speed; }
    tov::core::CVector3d getTargetOffset() const override { return m_targetOffset; }

    const tov::core::CString& getAnimationPrefix() const { return m_animationPrefix; }
    const tov::core::CString& getDirection() const { return m_direction; }
    float getSpeed() const { return m_speed; }
    const tov::core::CVector3d& getPathOffset() const { return m_pathOffset; }
    int32_t getFromPoint() const { return m_fromPoint; }
    int32_t getDestinationPoint() const { return m_destinationPoint; }
    void setHomePoint(int32_t point) { m_homePoint = point; }
    int32_t getHomePoint() const { return m_homePoint; }

protected:
    ~GPeopleNode() override = default;

    int32_t m_fromPoint = 0;
    int32_t m_destinationPoint = 0;
    tov::core::CVector3d m_pathOffset;
    float m_speed = 1.0f;
    tov::core::CString m_animationPrefix;
    tov::core::CString m_direction = "right";
    tov::core::CVector3d m_targetOffset;
    int32_t m_homePoint = 0;
};

} // namespace game

#include "game/units/PeopleNode.h"

namespace game {

TOV_GAME_CLASS_NAME(GPeopleNode, u"GPeopleNode")

GPeopleNode::GPeopleNode(const tov::content::CCreationParams& params, tov::scene::CBaseNode* parent,
                         tov::scene::CSceneManager* sceneManager)
    : tov::scene::CControlNode(params, parent, sceneManager) {}

bool GPeopleNode::run(uint32_t elapsed) {
    return update(elapsed);
}

bool GPeopleNode::update(uint32_t) {
    return false;
}

void GPeopleNode::walkPath(int32_t fromPoint, int32_t toPoint, GGraphMov*,
                           const tov::core::CVector3d& offset) {
    m_fromPoint = fromPoint;
    m_destinationPoint = toPoint;
    m_targetOffset = tov::core::CVector3d(offset.x, offset.y, 0.0f);
}

void GPeopleNode::goToPoint(int32_t destination, GGraphMov*, const tov::core::CVector3d& offset) {
    m_destinationPoint = destination;
    m_targetOffset = tov::core::CVector3d(offset.x, offset.y, 0.0f);
}

void GPeopleNode::faceTowards(const tov::core::CVector3d&) {}

void GPeopleNode::playMoveAnimation() {}

void GPeopleNode::playStaticAnimation(const tov::core::CString&) {}

void GPeopleNode::setPathOffset(const tov::core::CVector3d& offset) {
    m_pathOffset = tov::core::CVector3d(offset.x, offset.y, 0.0f);
}

} // namespace game

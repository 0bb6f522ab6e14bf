#include "engine/scene/SceneNode.h"

namespace tov {
namespace scene {

namespace {

bool buildSceneNodeList(PropertyList& list) {
    appendPropertyList(list, CControlNode::getStaticPropertyList());
    return true;
}

} // namespace

CSceneNode::CSceneNode(const content::CCreationParams& params, CBaseNode* parent, CSceneManager* sceneManager)
    : CControlNode(params, parent, sceneManager) {}

const PropertyList& CSceneNode::getPropertyList() const {
    return getStaticPropertyList();
}

const PropertyList& CSceneNode::getStaticPropertyList() {
    static PropertyList s_list;
    static const bool s_built = buildSceneNodeList(s_list);
    (void)s_built;
    return s_list;
}

CBaseNode* CSceneNode::clone(CBaseNode* parent, CSceneManager* sceneManager) const {
    return cloneAs(this, parent, sceneManager);
}

const core::CStringW& CSceneNode::getClassName() const {
    static const core::CStringW s_name(u"SceneNode");
    return s_name;
}

const core::CStringW& CSceneNode::getTypeName() const {
    return getClassName();
}

} // namespace scene
} // namespace tov

#include "engine/scene/NodeFactory.h"

#include "engine/scene/BaseNode.h"
#include "engine/scene/ControlNode.h"
#include "engine/scene/SceneNode.h"

namespace tov {
namespace scene {

namespace {

template <class T> CBaseNode* createNodeOf(const content::CCreationParams& params) {
    return new T(params, nullptr, nullptr);
}

} // namespace

CNodeFactory::CNodeFactory() {
    registerClass(core::CStringW(u"BaseNode"), &createNodeOf<CBaseNode>);
    registerClass(core::CStringW(u"ControlNode"), &createNodeOf<CControlNode>);
    registerClass(core::CStringW(u"SceneNode"), &createNodeOf<CSceneNode>);
}

void CNodeFactory::registerClass(const core::CStringW& className, NodeCreator creator) {
    if (creator != nullptr) {
        m_classes.insert(className, creator);
    }
}

CBaseNode* CNodeFactory::createNode(const core::CStringW& className, const content::CCreationParams& params) {
    const core::CMap<core::CStringW, NodeCreator>::CIterator found = m_classes.find(className);
    return found == m_classes.end() ? nullptr : found.getNode()->getValue()(params);
}

} // namespace scene
} // namespace tov

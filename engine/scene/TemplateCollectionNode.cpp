/*
 * Keeps named template subtrees and copies them into target nodes. Templates enter the map through
 * addTemplate, which onPostLoad calls for the children, and are found again by name id. The map
 * holds one reference per entry, taken in addTemplate and given back in the destructor, so a
 * template stays alive even if it leaves the tree.
 */
#include "engine/scene/TemplateCollectionNode.h"

namespace tov {
namespace scene {

CTemplateCollectionNode::CTemplateCollectionNode(const content::CCreationParams& params, CBaseNode* parent,
                                                 CSceneManager* sceneManager)
    : CBaseNode(params, parent, sceneManager) {
    // Every request shares the one collection, so that all trees see the same templates.
    setContentFlags(content::CONTENT_FLAG_SHARE);
}

CTemplateCollectionNode::~CTemplateCollectionNode() {
    // The map holds plain pointers, so the references must go before clear drops the entries.
    for (core::CMap<int32_t, CBaseNode*>::CIterator entry = m_templates.begin(); entry != m_templates.end();
         ++entry) {
        entry.getNode()->getValue()->release();
    }
    m_templates.clear();
}

CBaseNode* CTemplateCollectionNode::clone(CBaseNode* parent, CSceneManager* sceneManager) const {
    return cloneAs(this, parent, sceneManager);
}

const core::CStringW& CTemplateCollectionNode::getClassName() const {
    static const core::CStringW s_name(u"TemplateCollectionNode");
    return s_name;
}

const core::CStringW& CTemplateCollectionNode::getTypeName() const {
    return getClassName();
}

void CTemplateCollectionNode::onPostLoad() {
    for (uint32_t i = 0; i < getChildCount(); ++i) {
        addTemplate(getChild(i));
    }
}

bool CTemplateCollectionNode::addTemplate(CBaseNode* node) {
    // The insert fails on a taken name and keeps the first node. The reference is taken after
    // success only, which balances the destructor's one release per entry.
    if (node == nullptr || !m_templates.insert(node->getName().getId(), node).second) {
        return false;
    }
    node->addRef();
    return true;
}

CBaseNode* CTemplateCollectionNode::findTemplate(core::CName name) const {
    const core::CMap<int32_t, CBaseNode*>::CIterator found = m_templates.find(name.getId());
    return found == m_templates.end() ? nullptr : found.getNode()->getValue();
}

bool CTemplateCollectionNode::applyTemplateTo(core::CName name, CBaseNode* target) const {
    if (target == nullptr) {
        return false;
    }
    // Stopped while still attached, since removeAllChildren below puts the children out of this
    // loop's reach.
    for (uint32_t i = 0; i < target->getChildCount(); ++i) {
        target->getChild(i)->stopStateAnimators(0);
    }
    target->stopStateAnimators(0);
    target->removeAllChildren();
    target->removeAllStates();
    // Tested ahead of the lookup, so that merely emptying a target counts as success and not as a
    // missing template.
    if (name.empty()) {
        return true;
    }
    const CBaseNode* found = findTemplate(name);
    if (found == nullptr) {
        return false;
    }
    found->cloneChildrenAndStatesTo(target);
    target->setBounds(found->getBoundsRef());
    return true;
}

} // namespace scene
} // namespace tov

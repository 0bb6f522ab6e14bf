#pragma once

#include "engine/scene/BaseNode.h"

namespace tov {
namespace scene {

// A collection of named templates ("TemplateCollectionNode", type id 21): node subtrees that
// controls copy under their template roots. The templates of a scene file are its children, each
// registered under its Name; further templates can be added by code. A content object that the
// content manager shares instead of cloning. Main thread only.
class CTemplateCollectionNode : public CBaseNode {
    TOV_NODE_TYPE(CTemplateCollectionNode, CBaseNode, 21)

    // An empty collection with the base node's defaults, shared as content; count 1 for the caller.
    CTemplateCollectionNode(const content::CCreationParams& params, CBaseNode* parent,
                            CSceneManager* sceneManager);

    using CBaseNode::clone;
    // A new collection holding copies of the children, registered again (see onPostLoad).
    CBaseNode* clone(CBaseNode* parent, CSceneManager* sceneManager) const override;
    // "TemplateCollectionNode". Static storage.
    const core::CStringW& getClassName() const override;
    const core::CStringW& getTypeName() const override;
    // Registers every child under its Name, in child order; a name registered already keeps its
    // first template, and the later child stays a plain child.
    void onPostLoad() override;

    // Registers node under its Name, with a reference of the collection's; false, with nothing
    // registered, for a null node or a name that is taken.
    bool addTemplate(CBaseNode* node);
    // The template registered under name, borrowed; null when none.
    CBaseNode* findTemplate(core::CName name) const;
    // Empties target (its animators stopped, its children and states removed), then, unless name
    // is empty, fills it with copies of the template's children and states and the template's
    // Bounds. False for a null target and for a name no template has (target stays empty).
    bool applyTemplateTo(core::CName name, CBaseNode* target) const;
    uint32_t getTemplateCount() const { return m_templates.size(); }

protected:
    // Releases the registered templates.
    ~CTemplateCollectionNode() override;

private:
    // Name id to template, one reference each. Mutable only because the map's search is not const.
    mutable core::CMap<int32_t, CBaseNode*> m_templates;
};

} // namespace scene
} // namespace tov

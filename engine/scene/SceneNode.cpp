/*
 * Implements a scene as a control that adds previous-scene links and navigation requests to the
 * control's behaviour. The requests only choose the scenes involved and hand them to the scene
 * manager, which makes every change to the tree, so each fails quietly when the scene has no
 * manager. Backward requests find their target by following the links the manager set when scenes
 * entered. A finished state travels the other way, from the control's handling up to the parent,
 * which is how the manager learns that a transition half is done.
 */
#include "engine/scene/SceneNode.h"

#include "engine/io/ContentManager.h"
#include "engine/scene/SceneEvents.h"
#include "engine/scene/SceneManager.h"

namespace tov {
namespace scene {

namespace {

bool buildSceneNodeList(PropertyList& list) {
    appendPropertyList(list, CControlNode::getStaticPropertyList());
    return true;
}

// Stops each child's animator of state with a jump to the end.
void stopStateOfChildren(CBaseNode* parent, core::CName state) {
    // The count is read on each pass because a stop can report at once and handlers may change the
    // children; the reference keeps the child alive until its own stop returns.
    for (uint32_t i = 0; i < parent->getChildCount(); ++i) {
        CBaseNode* child = parent->getChild(i);
        child->addRef();
        child->stopStateAnimator(state, 1);
        child->release();
    }
}

} // namespace

CSceneNode::CSceneNode(const content::CCreationParams& params, CBaseNode* parent, CSceneManager* sceneManager)
    : CControlNode(params, parent, sceneManager) {}

const PropertyList& CSceneNode::getPropertyList() const {
    return getStaticPropertyList();
}

const PropertyList& CSceneNode::getStaticPropertyList() {
    static PropertyList s_list;
    // Initialising a static from the builder's result fills the list exactly once, on the first
    // call; later calls return the same list.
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

bool CSceneNode::OnEventSceneStateFinished(CEventSceneStateFinished* event) {
    if (CControlNode::OnEventSceneStateFinished(event)) {
        return true;
    }
    // The scene manager completes its transitions from here.
    return passToParent(EVENT_PHASE_HANDLER_THEN_PARENT, event);
}

core::CArray<CSceneNode*> CSceneNode::getPreviousSceneChain() const {
    core::CArray<CSceneNode*> chain;
    // This scene is never put in the chain, so it needs its own test beside the search for
    // repeats. With links from this scene to B, B to C and C back to B, the result is B, C.
    for (CSceneNode* scene = m_previousScene; scene != nullptr && scene != this;
         scene = scene->m_previousScene) {
        if (chain.indexOf(scene) >= 0) {
            break;
        }
        chain.push_back(scene);
    }
    return chain;
}

bool CSceneNode::navigateTo(CSceneNode* target, bool keepFromVisible, core::CName fromState,
                            core::CName toState) {
    CSceneManager* manager = getSceneManager();
    if (target == nullptr || manager == nullptr) {
        return false;
    }
    return manager->navigateTo(manager->getCurrentScene(), target, fromState, toState, keepFromVisible);
}

CSceneNode* CSceneNode::navigateToFile(const core::CStringW& path, bool keepFromVisible,
                                       core::CName fromState, core::CName toState) {
    content::CContentManager* contents = getCreationParams().getOwner();
    if (path.empty() || contents == nullptr) {
        return nullptr;
    }
    CBaseNode* root = contents->createContent<CBaseNode>(path, true);
    CSceneNode* scene = castTo<CSceneNode>(root);
    // The manager holds an accepted scene; the request's reference goes either way.
    const bool accepted = scene != nullptr && navigateTo(scene, keepFromVisible, fromState, toState);
    // The root is tested rather than the scene, so content of another kind is released too.
    if (root != nullptr) {
        root->release();
    }
    return accepted ? scene : nullptr;
}

bool CSceneNode::navigateBack(uint32_t extraLevels, core::CName fromState, core::CName toState) {
    CSceneNode* target = m_previousScene;
    // With links to B and then C, 0 extra levels gives B, 1 gives C and 2 gives null, which the
    // manager refuses.
    for (uint32_t i = 0; i < extraLevels && target != nullptr; ++i) {
        target = target->m_previousScene;
    }
    return navigateBackTo(target, fromState, toState);
}

bool CSceneNode::navigateBackTo(CSceneNode* scene, core::CName fromState, core::CName toState) {
    CSceneManager* manager = getSceneManager();
    // The scene left is this one, whereas navigateTo leaves the manager's current scene.
    return manager != nullptr && manager->navigateBack(this, scene, fromState, toState);
}

bool CSceneNode::navigateBackToType(int32_t typeId, core::CName fromState, core::CName toState) {
    for (CSceneNode* scene : getPreviousSceneChain()) {
        // Ids are compared for equality and the nearest match decides: if the manager refuses it,
        // no further scene is tried.
        if (scene->getTypeId() == typeId) {
            return navigateBackTo(scene, fromState, toState);
        }
    }
    return false;
}

CMessageBoxNode* CSceneNode::showMessageBox(core::CName templateName,
                                            const core::CArray<core::CStringW>& buttonTexts,
                                            const core::CStringW& titleText, const core::CStringW& bodyText) {
    CSceneManager* manager = getSceneManager();
    return manager != nullptr ? manager->showMessageBox(this, templateName, buttonTexts, titleText, bodyText)
                              : nullptr;
}

void CSceneNode::stopChildState(core::CName state) {
    // Held across the stops, whose reports may end the transition and release the scene.
    addRef();
    if (CBaseNode* parts = getTemplateRoot()) {
        stopStateOfChildren(parts, state);
    }
    stopStateOfChildren(this, state);
    // This may drop the last reference, so no member may be used after it.
    release();
}

} // namespace scene
} // namespace tov

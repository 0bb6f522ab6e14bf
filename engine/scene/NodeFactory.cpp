/*
 * Creates scene nodes and actions from their names. Two maps, one for nodes and one for actions,
 * hold a creator function per name; the constructor fills them with the built-in types, and more
 * can be registered afterwards. A request looks its name up through findCreator() and calls the
 * creator found, or gives null when there is none.
 */
#include "engine/scene/NodeFactory.h"

#include "engine/audio/SoundNode.h"
#include "engine/gui/ButtonNode.h"
#include "engine/gui/CheckBoxNode.h"
#include "engine/gui/EditNode.h"
#include "engine/gui/ListNode.h"
#include "engine/gui/NineGridSpriteNode.h"
#include "engine/gui/ParticleSystemNode.h"
#include "engine/gui/ProgressBarNode.h"
#include "engine/gui/SliderNode.h"
#include "engine/gui/SpawnerNode.h"
#include "engine/gui/SpriteNode.h"
#include "engine/gui/TabSceneNode.h"
#include "engine/gui/TextNode.h"
#include "engine/scene/BaseNode.h"
#include "engine/scene/ControlNode.h"
#include "engine/scene/KeyFrame.h"
#include "engine/scene/SceneNode.h"
#include "engine/scene/SetProps.h"
#include "engine/scene/SetStates.h"
#include "engine/scene/TemplateCollectionNode.h"

namespace tov {
namespace scene {

namespace {

// One instance per node type gives all constructors the same plain function signature, which is
// what the map stores. A type registered this way needs a constructor that takes the creation
// parameters and two pointers, both null here.
template <class T> CBaseNode* createNodeOf(const content::CCreationParams& params) {
    return new T(params, nullptr, nullptr);
}

// Needs a default constructor: an action starts out empty, as CKeyFrame does with no keys and no
// set, and gets its content later.
template <class T> CBaseAction* createActionOf() {
    return new T();
}

// The creator registered under name, or null.
template <class Creator>
Creator findCreator(core::CMap<core::CStringW, Creator>& creators, const core::CStringW& name) {
    const typename core::CMap<core::CStringW, Creator>::CIterator found = creators.find(name);
    return found == creators.end() ? nullptr : found.getNode()->getValue();
}

} // namespace

// A new built-in type needs its header included above and a line here; without the line its name
// gives null.
CNodeFactory::CNodeFactory() {
    registerClass(core::CStringW(u"BaseNode"), &createNodeOf<CBaseNode>);
    registerClass(core::CStringW(u"TemplateCollectionNode"), &createNodeOf<CTemplateCollectionNode>);
    registerClass(core::CStringW(u"SpriteNode"), &createNodeOf<CSpriteNode>);
    registerClass(core::CStringW(u"NineGridSpriteNode"), &createNodeOf<CNineGridSpriteNode>);
    registerClass(core::CStringW(u"TextNode"), &createNodeOf<CTextNode>);
    registerClass(core::CStringW(u"ControlNode"), &createNodeOf<CControlNode>);
    registerClass(core::CStringW(u"ButtonNode"), &createNodeOf<CButtonNode>);
    registerClass(core::CStringW(u"BackButtonNode"), &createNodeOf<CBackButtonNode>);
    registerClass(core::CStringW(u"CheckBoxNode"), &createNodeOf<CCheckBoxNode>);
    registerClass(core::CStringW(u"EditNode"), &createNodeOf<CEditNode>);
    registerClass(core::CStringW(u"ListNode"), &createNodeOf<CListNode>);
    registerClass(core::CStringW(u"SliderNode"), &createNodeOf<CSliderNode>);
    registerClass(core::CStringW(u"ProgressBarNode"), &createNodeOf<CProgressBarNode>);
    registerClass(core::CStringW(u"SceneNode"), &createNodeOf<CSceneNode>);
    registerClass(core::CStringW(u"TabSceneNode"), &createNodeOf<CTabSceneNode>);
    registerClass(core::CStringW(u"ParticleSystemNode"), &createNodeOf<CParticleSystemNode>);
    registerClass(core::CStringW(u"SoundNode"), &createNodeOf<CSoundNode>);
    registerClass(core::CStringW(u"SpawnerNode"), &createNodeOf<CSpawnerNode>);

    // Actions have a map of their own, so an action and a node type may share a name. The text
    // here is the one CKeyFrame::getClassName() returns, and the two should stay equal.
    registerAction(core::CStringW(u"KeyFrame"), &createActionOf<CKeyFrame>);
    registerAction(core::CStringW(u"SetProps"), &createActionOf<CSetProps>);
    registerAction(core::CStringW(u"SetStates"), &createActionOf<CSetStates>);
}

void CNodeFactory::registerClass(const core::CStringW& className, NodeCreator creator) {
    // A null creator is ignored, so a creator found in the map can be called, and a null cannot
    // replace an earlier registration.
    if (creator != nullptr) {
        m_classes.insert(className, creator);
    }
}

void CNodeFactory::registerAction(const core::CStringW& name, ActionCreator creator) {
    if (creator != nullptr) {
        m_actions.insert(name, creator);
    }
}

// An unknown name is not an error here, so the caller has to check for null. Otherwise it receives
// an object made with new.
CBaseNode* CNodeFactory::createNode(const core::CStringW& className, const content::CCreationParams& params) {
    const NodeCreator creator = findCreator(m_classes, className);
    return creator != nullptr ? creator(params) : nullptr;
}

// The parameters are unnamed because action creators take none; they have no effect on the action
// made.
CBaseAction* CNodeFactory::createAction(const core::CStringW& name, const content::CCreationParams&) {
    const ActionCreator creator = findCreator(m_actions, name);
    return creator != nullptr ? creator() : nullptr;
}

} // namespace scene
} // namespace tov

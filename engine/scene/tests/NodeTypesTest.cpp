/*
 * Holds the node factory and the node classes to fixed expectations on names, type ids, kind
 * tests, casts, defaults, ownership and cloning. One table of classes drives both the creation
 * test and the cast test, so isKindOf and castTo answer to the same flags. Each test builds its
 * own factory or nodes, and none needs another to have run first. The later tests rest on
 * reference counting: a parent holds one reference per child, and a fresh clone has a single
 * reference, which belongs to its caller or, when it is cloned under a parent, to that parent.
 */
#include "engine/core/ReferenceCounted.h"
#include "engine/gui/ButtonNode.h"
#include "engine/scene/Animator.h"
#include "engine/scene/BaseAction.h"
#include "engine/scene/BaseNode.h"
#include "engine/scene/ControlNode.h"
#include "engine/scene/NodeFactory.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/SceneNode.h"
#include "tests/support/XmlSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using tov::content::CCreationParams;
using tov::core::CName;
using tov::core::CRefHolder;
using tov::core::CStringW;
using tov::core::CVector3d;
using tov::scene::CBaseAction;
using tov::scene::CBaseNode;
using tov::scene::CControlNode;
using tov::scene::CNodeFactory;
using tov::scene::CSceneNode;
using tov::test::units;

// One row per registered class: the exact name the factory knows, the id an instance reports, and
// the answers it must give to isKindOf for 0, 5, 6 and 9. The cast test reads the last three flags
// as "the cast succeeds", so a changed flag changes the demands of two tests.
struct SClassCase {
    const char16_t* className;
    int32_t typeId;
    bool kindOf0;
    bool kindOf5;
    bool kindOf6;
    bool kindOf9;
};

// An id names the class itself, while the flags also follow its bases. CheckBoxNode has id 11 yet
// answers true to 0, 5 and 9, so it counts as a button and a control; ListNode, id 14, answers
// true to 0 and 5 only. A class added here needs both its own id and the flags of every base that
// is tested.
const SClassCase kClasses[] = {
    {u"BaseNode", 0, true, false, false, false},
    {u"TemplateCollectionNode", 21, true, false, false, false},
    {u"TextNode", 2, true, false, false, false},
    {u"SpriteNode", 3, true, false, false, false},
    {u"NineGridSpriteNode", 4, true, false, false, false},
    {u"ControlNode", 5, true, true, false, false},
    {u"ButtonNode", 9, true, true, false, true},
    {u"BackButtonNode", 10, true, true, false, true},
    {u"CheckBoxNode", 11, true, true, false, true},
    {u"ListNode", 14, true, true, false, false},
    {u"SliderNode", 17, true, true, false, false},
    {u"ProgressBarNode", 16, true, true, false, false},
    {u"SceneNode", 6, true, true, true, false},
    {u"EditNode", 12, true, true, false, false},
    {u"TabSceneNode", 8, true, true, true, false},
    {u"ParticleSystemNode", 18, true, false, false, false},
    {u"SoundNode", 19, true, false, false, false},
    {u"SpawnerNode", 20, true, false, false, false},
};

// Failure messages go to a narrow stream, so the UTF-16 names are turned into UTF-8 first.
std::string label(const char16_t* text) {
    return tov::test::utf8(text);
}

// The caller gets the creator's reference along with the pointer and must put it in a holder,
// unless it expects null.
CBaseNode* newNode(CNodeFactory* factory, const char16_t* className) {
    return factory->createNode(CStringW(className), CCreationParams());
}

TEST(NodeTypesTest, FactoryCreatesTheRegisteredClassesByExactName) {
    CRefHolder<CNodeFactory> factory(new CNodeFactory());
    // A recognisable name in the parameters lets the loop check that the factory hands them on to
    // the node it makes.
    const CCreationParams params(nullptr, CStringW(u"scenes/Menu.tscn"));
    for (const SClassCase& c : kClasses) {
        CRefHolder<CBaseNode> node(factory->createNode(CStringW(c.className), params));
        // Stops the test here on null, since the checks below go through the pointer.
        ASSERT_NE(node.get(), nullptr) << label(c.className);
        EXPECT_EQ(node->getTypeId(), c.typeId) << label(c.className);
        EXPECT_EQ(units(node->getClassName()), c.className) << label(c.className);
        EXPECT_EQ(units(node->getTypeName()), c.className) << label(c.className);
        EXPECT_EQ(node->isKindOf(0), c.kindOf0) << label(c.className);
        EXPECT_EQ(node->isKindOf(5), c.kindOf5) << label(c.className);
        EXPECT_EQ(node->isKindOf(6), c.kindOf6) << label(c.className);
        // No row has id 1, so this must be false for every class; it catches a kind test that
        // answers true too freely.
        EXPECT_FALSE(node->isKindOf(1)) << label(c.className);
        EXPECT_EQ(node->isKindOf(9), c.kindOf9) << label(c.className);
        // The count stays at 1 because the holder takes over the creator's reference and does not
        // add its own.
        EXPECT_EQ(node->getReferenceCount(), 1) << label(c.className);
        EXPECT_EQ(node->getParent(), nullptr) << label(c.className);
        EXPECT_EQ(node->getSceneManager(), nullptr) << label(c.className);
        EXPECT_EQ(units(node->getCreationParams().getName()), u"scenes/Menu.tscn") << label(c.className);
    }
    // Near misses of real names: other letter case, a space inside or at the end, a C++ class
    // name, a shortened name, the empty string. Each must give null, which rules out trimming,
    // case folding and prefix matching.
    const char16_t* unknown[] = {
        u"basenode",           u"BASENODE",       u"Scene Node", u"SceneNode ",   u"",
        u"spritenode",         u"MessageBoxNode", u"CBaseNode",  u"SceneManager", u"Base",
        u"BaseProgressBarNode"};
    for (const char16_t* name : unknown) {
        EXPECT_EQ(newNode(factory.get(), name), nullptr) << label(name);
    }
    EXPECT_EQ(newNode(factory.get(), u"BaseListNode"), nullptr) << "only the base of the list";
}

// Registers creators that clash with an engine name, are new, or are null, and tells them apart by
// the type id of what comes out.
TEST(NodeTypesTest, RegistrationKeepsTheFirstCreator) {
    CRefHolder<CNodeFactory> factory(new CNodeFactory());
    // A second creator under an engine name changes nothing; a new name and a null creator.
    factory->registerClass(CStringW(u"BaseNode"), [](const CCreationParams& p) -> CBaseNode* {
        // Makes a scene node on purpose: had this creator replaced the engine's, the node would
        // report 6 and not the expected 0.
        return new CSceneNode(p, nullptr, nullptr);
    });
    factory->registerClass(CStringW(u"GMenuScene"), [](const CCreationParams& p) -> CBaseNode* {
        return new CSceneNode(p, nullptr, nullptr);
    });
    factory->registerClass(CStringW(u"GNothing"), nullptr);
    struct Case {
        const char16_t* name;
        // Here -1 means that no node was made, as for the name registered with a null creator.
        int32_t typeId;
    } cases[] = {{u"BaseNode", 0}, {u"GMenuScene", 6}, {u"GNothing", -1}};
    for (const Case& c : cases) {
        CRefHolder<CBaseNode> node(newNode(factory.get(), c.name));
        EXPECT_EQ(node ? node->getTypeId() : -1, c.typeId) << label(c.name);
    }
}

// The creators below are lambdas without captures, so they report their calls through these
// counters.
int s_firstActionMade = 0;
int s_secondActionMade = 0;

// Covers the action side of the factory with the same rules as for nodes: exact names, and the
// first registration wins.
TEST(NodeTypesTest, ActionsAreMadeByTheirFirstRegisteredCreator) {
    CRefHolder<CNodeFactory> factory(new CNodeFactory());
    const CCreationParams params(nullptr, CStringW(u"scenes/Menu.tscn"));
    const struct {
        const char16_t* name;
        int32_t typeId;
    } engineActions[] = {{u"KeyFrame", 1}, {u"SetProps", 2}, {u"SetStates", 3}};
    for (const auto& c : engineActions) {
        CRefHolder<CBaseAction> action(factory->createAction(CStringW(c.name), params));
        ASSERT_NE(action.get(), nullptr) << label(c.name);
        EXPECT_EQ(action->getTypeId(), c.typeId) << label(c.name);
        EXPECT_EQ(units(action->getClassName()), c.name);
        EXPECT_EQ(action->getReferenceCount(), 1) << label(c.name);
    }
    // Wrong case, a shortened name, the name of a node class and an empty name all make no action.
    for (const char16_t* name : {u"keyframe", u"Base", u"BaseNode", u""}) {
        EXPECT_EQ(factory->createAction(CStringW(name), params), nullptr) << label(name);
    }
    // Set back to zero so that the exact counts below also hold when the test is repeated within
    // one process.
    s_firstActionMade = 0;
    s_secondActionMade = 0;
    factory->registerAction(CStringW(u"Fade"), []() -> CBaseAction* {
        ++s_firstActionMade;
        return nullptr;
    });
    factory->registerAction(CStringW(u"Fade"), []() -> CBaseAction* {
        ++s_secondActionMade;
        return nullptr;
    });
    // Shares the counter of the second "Fade" creator, so a single check for zero covers both late
    // registrations.
    factory->registerAction(CStringW(u"KeyFrame"), []() -> CBaseAction* {
        ++s_secondActionMade;
        return nullptr;
    });
    factory->registerAction(CStringW(u"Nothing"), nullptr);
    // The "Fade" creator returns null, so there is no reference to release and the result can be
    // dropped. Of these calls only this one may count: if "fade" matched too, the first counter
    // would reach 2.
    factory->createAction(CStringW(u"Fade"), params);
    factory->createAction(CStringW(u"fade"), params);
    factory->createAction(CStringW(u"Nothing"), params);
    CRefHolder<CBaseAction> keyFrame(factory->createAction(CStringW(u"KeyFrame"), params));
    EXPECT_EQ(s_firstActionMade, 1);
    EXPECT_EQ(s_secondActionMade, 0);
    ASSERT_NE(keyFrame.get(), nullptr) << "the engine's creator stays";
    EXPECT_EQ(keyFrame->getTypeId(), 1);
    // The two maps are apart: a node class name makes no action, an action name no node.
    EXPECT_EQ(newNode(factory.get(), u"Fade"), nullptr);
    EXPECT_EQ(newNode(factory.get(), u"KeyFrame"), nullptr);
}

// The manager is built directly, not by the factory, and must answer to the base id and its own id
// alone.
TEST(NodeTypesTest, TheSceneManagerIsANodeOfItsOwnKindOnly) {
    CRefHolder<tov::scene::CSceneManager> manager(
        new tov::scene::CSceneManager(CCreationParams(), nullptr, nullptr));
    EXPECT_EQ(units(manager->getClassName()), u"SceneManager");
    EXPECT_EQ(units(manager->getTypeName()), u"SceneManager");
    EXPECT_EQ(manager->getTypeId(), 23);
    // The range takes in all ids of the class table, 0 to 21, with some room on both sides, so a
    // kind test that wrongly accepts 5 or 6 shows up along with the id concerned.
    for (int32_t id = -1; id <= 30; ++id) {
        EXPECT_EQ(manager->isKindOf(id), id == 0 || id == 23) << id;
    }
    EXPECT_EQ(manager->getEventCategoryMask(), 0x102Fu);
    EXPECT_EQ(manager->getPeriod(), 0u);
    EXPECT_FALSE(manager->isDepthSorting());
    // Even through a base pointer, the clone must still be a scene manager, which the cast on the
    // next line proves.
    CRefHolder<CBaseNode> copy(manager->clone(nullptr, nullptr));
    EXPECT_NE(tov::castTo<tov::scene::CSceneManager>(copy.get()), nullptr);
}

// Goes through the class table again and compares each cast with the flag of the matching kind
// test.
TEST(NodeTypesTest, CastsFollowTheKindTests) {
    CRefHolder<CNodeFactory> factory(new CNodeFactory());
    for (const SClassCase& c : kClasses) {
        CRefHolder<CBaseNode> node(newNode(factory.get(), c.className));
        EXPECT_EQ(tov::castTo<CBaseNode>(node.get()), node.get()) << label(c.className);
        EXPECT_EQ(tov::castTo<CControlNode>(node.get()) != nullptr, c.kindOf5) << label(c.className);
        EXPECT_EQ(tov::castTo<CSceneNode>(node.get()) != nullptr, c.kindOf6) << label(c.className);
        EXPECT_EQ(tov::castTo<tov::scene::CButtonNode>(node.get()) != nullptr, c.kindOf9)
            << label(c.className);
        // Going up again from the control pointer must lead to the same object the cast started
        // from.
        if (CControlNode* control = tov::castTo<CControlNode>(node.get())) {
            EXPECT_EQ(static_cast<CBaseNode*>(control), node.get()) << label(c.className);
        }
    }
    // A null pointer casts to null, so callers may cast first and test afterwards.
    EXPECT_EQ(tov::castTo<CControlNode>(static_cast<CBaseNode*>(nullptr)), nullptr);
    // These constants are the ids behind the kindOf0, kindOf5 and kindOf6 columns, so the table
    // and the casts cannot drift apart unnoticed.
    EXPECT_EQ(CBaseNode::getStaticTypeId(), 0);
    EXPECT_EQ(CControlNode::getStaticTypeId(), 5);
    EXPECT_EQ(CSceneNode::getStaticTypeId(), 6);
}

// Values a node has when nothing was set on it. Changing a default changes every node that leaves
// the property alone.
TEST(NodeTypesTest, NewNodesHoldTheirDefaults) {
    CRefHolder<CSceneNode> scene(new CSceneNode(CCreationParams(), nullptr, nullptr));
    CRefHolder<CBaseNode> base(new CBaseNode(CCreationParams(), nullptr, nullptr));
    EXPECT_EQ(base->getEventCategoryMask(), 0x1023u);
    // The scene node's mask is the base mask with one more bit: 0x1023 | 0x8 = 0x102B.
    EXPECT_EQ(scene->getEventCategoryMask(), 0x102Bu);
    // An id of -1 shows that the name was not set.
    EXPECT_EQ(base->getName().getId(), -1);
    EXPECT_TRUE(base->isVisible());
    EXPECT_TRUE(base->getPosition() == CVector3d());
    EXPECT_TRUE(base->getRotation() == CVector3d());
    // Unlike position and rotation, scale starts at one, since a zero scale would flatten the
    // node.
    EXPECT_TRUE(base->getScale() == CVector3d(1, 1, 1));
    EXPECT_TRUE(base->getBounds() == CVector3d(100, 100, 0));
    EXPECT_TRUE(base->getPivotPoint() == tov::core::CVector2d());
    EXPECT_EQ(base->getTintColor().color, 0xFFFFFFFFu);
    EXPECT_EQ(base->getNodeLayout(), 0u);
    EXPECT_TRUE(base->getDefaultState().empty());
    EXPECT_TRUE(base->getCanBeHit());
    EXPECT_FALSE(base->isChildrenClipped());
    EXPECT_FALSE(base->isDebugDataVisible());
    EXPECT_FALSE(base->isBubbleAnimStateEvents());
    EXPECT_TRUE(scene->isEnabled());
    EXPECT_TRUE(scene->isWantFocus());
    EXPECT_TRUE(scene->isHoverTrack());
    EXPECT_FALSE(scene->isFocusOnHover());
    EXPECT_EQ(scene->getPressMode(), 0);
    EXPECT_EQ(scene->getTaskManager(), nullptr);
    EXPECT_EQ(base->getContentType(), tov::content::makeContentType("snod"));
    EXPECT_EQ(scene->getContentFlags(), 0u);
}

// Follows one child through attaching, moving, removing and the end of its parent, and checks the
// count after each step.
TEST(NodeTypesTest, ParentsHoldOneReferencePerChild) {
    CRefHolder<CBaseNode> first(new CBaseNode(CCreationParams(), nullptr, nullptr));
    CRefHolder<CBaseNode> second(new CBaseNode(CCreationParams(), nullptr, nullptr));
    // Attached by its constructor: the parent's reference and the creator's.
    CRefHolder<CBaseNode> child(new CControlNode(CCreationParams(), first.get(), nullptr));
    EXPECT_EQ(child->getParent(), first.get());
    EXPECT_EQ(first->getChildCount(), 1u);
    EXPECT_EQ(child->getReferenceCount(), 2);
    // Moving it keeps the count; the old parent no longer lists it.
    second->addChild(child.get());
    EXPECT_EQ(child->getParent(), second.get());
    EXPECT_EQ(first->getChildCount(), 0u);
    EXPECT_EQ(second->getChildCount(), 1u);
    EXPECT_EQ(child->getReferenceCount(), 2);
    // Null and the node itself are ignored.
    second->addChild(nullptr);
    second->addChild(second.get());
    EXPECT_EQ(second->getChildCount(), 1u);
    // The former parent must refuse, because the move already took the child off its list; only
    // the current parent can remove it.
    EXPECT_FALSE(first->removeChild(child.get()));
    EXPECT_TRUE(second->removeChild(child.get()));
    EXPECT_EQ(child->getParent(), nullptr);
    // With the parent's reference gone, the holder's is the only one left, and it keeps the child
    // alive for the next step.
    EXPECT_EQ(child->getReferenceCount(), 1);
    // A parent's end releases its children.
    second->addChild(child.get());
    // This drops the only reference to the parent and so destroys it. The child goes from 2
    // references back to 1 and must not keep a pointer to the dead parent.
    second.set(nullptr);
    EXPECT_EQ(child->getParent(), nullptr);
    EXPECT_EQ(child->getReferenceCount(), 1);
}

// Builds a scene with a control, a plain node below that and one animation state, then clones it
// and checks that each part was copied, not shared.
TEST(NodeTypesTest, ContentCloneCopiesTheTree) {
    CRefHolder<CSceneNode> scene(
        new CSceneNode(CCreationParams(nullptr, CStringW(u"a.tscn")), nullptr, nullptr));
    scene->setName(CName("root"));
    scene->setPosition(CVector3d(1, 2, 3));
    scene->setPressMode(2);
    scene->setEnabled(false);
    scene->setDefaultState(CName("Shown"));
    // Attached by its constructor, the node has two references. The release further down gives up
    // the creator's, and the pointer stays usable for as long as the scene keeps its child.
    CBaseNode* button = new CControlNode(CCreationParams(), scene.get(), nullptr);
    button->setName(CName("button"));
    button->setTintColor(tov::video::CColor(0x80FFFFFFu));
    button->release();
    // Within this test the variable hides the label() function above.
    CBaseNode* label = new CBaseNode(CCreationParams(), button, nullptr);
    label->setName(CName("label"));
    label->setNodeLayout(0x12345600u);
    label->release();
    // The scene takes a reference of its own in addState, so the creator's can be released
    // straight after.
    tov::scene::CAnimator* state = new tov::scene::CAnimator(CName("Shown"));
    state->setNextState(CName("Idle"));
    scene->addState(state);
    state->release();

    // The clone without arguments returns the content interface, hence the dynamic_cast to get
    // back to a node.
    tov::content::IContentObject* content = scene->clone();
    ASSERT_NE(content, nullptr);
    CRefHolder<CBaseNode> copy(dynamic_cast<CBaseNode*>(content));
    ASSERT_NE(copy.get(), nullptr);
    EXPECT_NE(copy.get(), static_cast<CBaseNode*>(scene.get()));
    EXPECT_EQ(copy->getReferenceCount(), 1);
    EXPECT_EQ(copy->getParent(), nullptr);
    ASSERT_NE(tov::castTo<CSceneNode>(copy.get()), nullptr);
    CSceneNode* sceneCopy = tov::castTo<CSceneNode>(copy.get());
    EXPECT_EQ(sceneCopy->getName(), CName("root"));
    EXPECT_TRUE(sceneCopy->getPosition() == CVector3d(1, 2, 3));
    EXPECT_EQ(sceneCopy->getPressMode(), 2);
    EXPECT_FALSE(sceneCopy->isEnabled());
    EXPECT_EQ(sceneCopy->getDefaultState(), CName("Shown"));
    EXPECT_EQ(units(sceneCopy->getCreationParams().getName()), u"a.tscn");
    ASSERT_EQ(sceneCopy->getStateCount(), 1u);
    // Different animators with the same next state: a shared one would let a change in the copy
    // reach the source.
    EXPECT_NE(sceneCopy->getStateAnimator(CName("Shown")), scene->getStateAnimator(CName("Shown")));
    EXPECT_EQ(sceneCopy->getStateAnimator(CName("Shown"))->getNextState(), CName("Idle"));
    ASSERT_EQ(sceneCopy->getChildCount(), 1u);
    CBaseNode* buttonCopy = sceneCopy->getChild(0);
    EXPECT_NE(buttonCopy, button);
    EXPECT_EQ(buttonCopy->getParent(), copy.get());
    // The child was made as a control, and its copy must be one too, not a plain base node.
    EXPECT_EQ(buttonCopy->getTypeId(), 5);
    // Only the copied parent holds this child; cloning leaves no creator's reference behind to
    // release.
    EXPECT_EQ(buttonCopy->getReferenceCount(), 1);
    EXPECT_EQ(buttonCopy->getTintColor().color, 0x80FFFFFFu);
    ASSERT_EQ(buttonCopy->getChildCount(), 1u);
    EXPECT_EQ(buttonCopy->getChild(0)->getName(), CName("label"));
    EXPECT_EQ(buttonCopy->getChild(0)->getNodeLayout(), 0x12345600u);
    EXPECT_EQ(buttonCopy->getChild(0)->getTypeId(), 0);
    // The source is untouched.
    EXPECT_EQ(scene->getChildCount(), 1u);
    EXPECT_EQ(button->getChildCount(), 1u);
}

// Compares the three ways to clone: without a parent, under a parent, and as content.
TEST(NodeTypesTest, ClonesTakeTheSceneManagerTheyAreGiven) {
    // Scene managers are only compared here, never used: any two distinct addresses serve.
    int places[2];
    tov::scene::CSceneManager* own = reinterpret_cast<tov::scene::CSceneManager*>(&places[0]);
    tov::scene::CSceneManager* other = reinterpret_cast<tov::scene::CSceneManager*>(&places[1]);
    CRefHolder<CControlNode> control(new CControlNode(CCreationParams(), nullptr, own));
    // No manager is passed, so the node takes that of its parent. After the release, the control
    // alone keeps it alive.
    CBaseNode* child = new CBaseNode(CCreationParams(), control.get(), nullptr);
    child->release();
    EXPECT_EQ(child->getSceneManager(), own) << "a child takes its parent's";

    // A null manager means "keep the source's", for the node and for its children.
    CRefHolder<CBaseNode> same(control->clone(nullptr, nullptr));
    EXPECT_EQ(same->getSceneManager(), own);
    EXPECT_EQ(same->getChild(0)->getSceneManager(), own);
    // A given manager replaces the old one in the whole copied tree, not just at its top.
    CRefHolder<CBaseNode> moved(control->clone(nullptr, other));
    EXPECT_EQ(moved->getSceneManager(), other);
    EXPECT_EQ(moved->getChild(0)->getSceneManager(), other);
    // Under a parent the copy is the parent's alone.
    CRefHolder<CBaseNode> parent(new CBaseNode(CCreationParams(), nullptr, nullptr));
    // Kept as a plain pointer on purpose: the single reference is the parent's, and a holder here
    // would release it a second time.
    CBaseNode* adopted = control->clone(parent.get(), nullptr);
    EXPECT_EQ(adopted->getParent(), parent.get());
    EXPECT_EQ(adopted->getReferenceCount(), 1);
    // Content copies belong to no tree.
    CRefHolder<CBaseNode> content(dynamic_cast<CBaseNode*>(control->clone()));
    ASSERT_NE(content.get(), nullptr);
    // Here the manager is dropped, whereas clone(nullptr, nullptr) above kept it.
    EXPECT_EQ(content->getSceneManager(), nullptr);
    EXPECT_EQ(content->getChild(0)->getSceneManager(), nullptr);
}

} // namespace

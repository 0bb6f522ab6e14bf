/*
 * Checks the structure of the node tree: searching by name, placing children, moving them between
 * parents, and what saving and cloning take along. The tests compare the children's names in order
 * and also read parents, scene managers and reference counts, because attaching takes a reference
 * and detaching gives it back. Nodes made under a parent belong to that parent alone, while roots
 * and separately kept nodes sit in a CRefHolder, which takes over the creation reference without
 * adding another.
 */
#include "engine/core/ReferenceCounted.h"
#include "engine/scene/Animator.h"
#include "engine/scene/BaseNode.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/SceneNode.h"
#include "tests/support/SceneSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using tov::content::CCreationParams;
using tov::core::CName;
using tov::core::CRefHolder;
using tov::scene::CAnimator;
using tov::scene::CBaseNode;
using tov::scene::CSceneManager;
using tov::scene::CSceneNode;
using tov::test::childNames;

using tov::test::newNode;

// After the release the node's reference is the only one, so the animator lives and dies with the
// node's list of states.
void addState(CBaseNode* node, const char* name) {
    CAnimator* animator = new CAnimator(CName(name));
    node->addState(animator);
    animator->release();
}

// The search compares all direct children first and only then descends into them one by one, in
// order. It is therefore not a pure breadth-first search: a deep match under an early child beats
// a shallower one under a later child.
TEST(NodeTreeTest, NamesAreFoundNearestLevelFirstAndEarlierSubtreesFirst) {
    // root: a (a1 (target, dup)), b (target), dup
    CRefHolder<CBaseNode> root(newNode(nullptr, "root"));
    CBaseNode* a = newNode(root.get(), "a");
    CBaseNode* b = newNode(root.get(), "b");
    CBaseNode* dup = newNode(root.get(), "dup");
    CBaseNode* a1 = newNode(a, "a1");
    CBaseNode* deepTarget = newNode(a1, "target");
    newNode(a1, "dup");
    CBaseNode* shallowTarget = newNode(b, "target");
    struct Case {
        const char* name;
        int32_t depth;
        CBaseNode* expected;
    };
    // A depth of 1 means direct children only, and -1 sets no limit. "target" at depth 2 cannot
    // reach below a1, so the one under b is found; at depth 3 the subtree of a is searched first
    // and its deeper one wins. "dup" is a direct child of root and is found before any descent.
    // The node searched from is never a result.
    const Case cases[] = {
        {"b", 1, b},
        {"a1", 1, nullptr},
        {"a1", 2, a1},
        {"a1", -1, a1},
        {"target", 2, shallowTarget},
        {"target", 3, deepTarget},
        {"target", -1, deepTarget},
        {"dup", -1, dup},
        {"root", -1, nullptr},
        {"missing", -1, nullptr},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(root->findChildByName(CName(c.name), c.depth), c.expected)
            << c.name << " depth " << c.depth;
    }
}

// A null sibling and a sibling from elsewhere are different requests: the first puts the node in
// front, the second at the end.
TEST(NodeTreeTest, ChildrenGoWhereTheyAreInserted) {
    struct Case {
        const char* label;
        const char* sibling;
        const char* expected;
    };
    const Case cases[] = {
        {"no sibling: first", nullptr, "new a b c"},
        {"after the middle one", "b", "a b new c"},
        {"after the last one", "c", "a b c new"},
        {"not a child: last", "stranger", "a b c new"},
    };
    for (const Case& c : cases) {
        CRefHolder<CBaseNode> parent(newNode(nullptr, "parent"));
        newNode(parent.get(), "a");
        newNode(parent.get(), "b");
        newNode(parent.get(), "c");
        CRefHolder<CBaseNode> stranger(newNode(nullptr, "stranger"));
        CRefHolder<CBaseNode> other(newNode(nullptr, "other"));
        // The new node comes from another parent, which lets it go.
        CBaseNode* node = newNode(other.get(), "new");
        // A depth of 1 keeps the lookup to the parent's own children, the only valid siblings.
        CBaseNode* sibling = c.sibling == nullptr ? nullptr
                             : std::string(c.sibling) == "stranger"
                                 ? stranger.get()
                                 : parent->findChildByName(CName(c.sibling), 1);
        parent->insertChildAfter(node, sibling);
        EXPECT_EQ(childNames(parent.get()), c.expected) << c.label;
        EXPECT_EQ(node->getParent(), parent.get()) << c.label;
        EXPECT_EQ(other->getChildCount(), 0u) << c.label;
        // The new parent's reference has replaced the old one's. A count of 2 would leak the node,
        // and the move must not let it drop to zero on the way.
        EXPECT_EQ(node->getReferenceCount(), 1) << c.label;
    }
}

// Follows two unlisted nodes whose flag is set at different moments. Both stay out of saved text
// and copies, but only the one flagged before attaching is also missing from the list of children.
TEST(NodeTreeTest, AnUnlistedNodeIsNeitherSavedNorCopied) {
    CRefHolder<CSceneManager> manager(new CSceneManager(CCreationParams(), nullptr, nullptr));
    CRefHolder<CBaseNode> parent(new CBaseNode(CCreationParams(), nullptr, manager.get()));
    parent->setName(CName("parent"));
    newNode(parent.get(), "listed");
    // Flagged after attaching: still a child, drawn and searched.
    CBaseNode* after = newNode(parent.get(), "after");
    after->setUnlisted(true);
    // Flagged before: a parent and a reference, but no place among the children.
    CBaseNode* before = new CBaseNode(CCreationParams(), nullptr, nullptr);
    before->setName(CName("before"));
    before->setUnlisted(true);
    // The flag is read at this point: the node gets its parent, scene manager and reference, but
    // is not put into the list.
    parent->addChild(before);
    EXPECT_EQ(childNames(parent.get()), "listed after");
    EXPECT_EQ(before->getParent(), parent.get());
    EXPECT_EQ(before->getSceneManager(), manager.get());
    // One reference from creation and one taken by addChild.
    EXPECT_EQ(before->getReferenceCount(), 2);
    EXPECT_EQ(parent->findChildByName(CName("after"), 1), after);
    EXPECT_EQ(parent->findChildByName(CName("before"), -1), nullptr);

    const std::string saved = tov::test::savedSceneText(parent.get());
    EXPECT_NE(saved.find("listed"), std::string::npos);
    EXPECT_EQ(saved.find("after"), std::string::npos) << saved;
    EXPECT_EQ(saved.find("before"), std::string::npos) << saved;
    // The copy has just the one child, so the flag is honoured even for a node that is in the
    // list.
    CRefHolder<CBaseNode> copy(parent->clone(nullptr, nullptr));
    EXPECT_EQ(childNames(copy.get()), "listed");
    EXPECT_EQ(tov::test::savedSceneText(before), "");

    // Its maker lets it go: the reference the parent took and its own.
    before->release();
    // The second release ends the node while its parent is still alive. No list entry points to
    // it, so nothing in the list of children is left dangling.
    before->release();
}

// Scene manager and owning scene are handed down on attaching and cleared on detaching, through
// the whole subtree and not just for the node moved.
TEST(NodeTreeTest, DetachedSubtreesLeaveTheirSceneManagerAndScene) {
    CRefHolder<CSceneManager> manager(new CSceneManager(CCreationParams(), nullptr, nullptr));
    CRefHolder<CSceneNode> scene(new CSceneNode(CCreationParams(), nullptr, manager.get()));
    // Makes the scene its own owning scene, which is what its descendants then inherit.
    scene->setSceneManager(manager.get(), scene.get());
    // The creator's reference is kept; the grandchild lives through the child.
    CBaseNode* child = new CBaseNode(CCreationParams(), scene.get(), nullptr);
    CRefHolder<CBaseNode> held(child);
    CBaseNode* grandchild = newNode(child, "grandchild");
    // The child was built with a null manager, so both values came down from the scene by way of
    // the child.
    EXPECT_EQ(grandchild->getSceneManager(), manager.get());
    EXPECT_EQ(grandchild->getOwningScene(), scene.get());

    scene->removeAllChildren();
    EXPECT_EQ(child->getParent(), nullptr);
    // The parent's reference has gone and the holder's remains. Without the holder the child would
    // have been destroyed by the removal.
    EXPECT_EQ(child->getReferenceCount(), 1);
    EXPECT_EQ(child->getSceneManager(), nullptr);
    EXPECT_EQ(child->getOwningScene(), nullptr);
    EXPECT_EQ(grandchild->getSceneManager(), nullptr);
    EXPECT_EQ(grandchild->getOwningScene(), nullptr);
    // Only the link to the scene is cut; the detached subtree keeps its own shape.
    EXPECT_EQ(grandchild->getParent(), child);

    // Moving between parents keeps one parent's reference; no parent leaves the holder's.
    child->setParent(scene.get());
    EXPECT_EQ(child->getParent(), scene.get());
    EXPECT_EQ(grandchild->getOwningScene(), scene.get());
    // The holder's reference and the scene's.
    EXPECT_EQ(child->getReferenceCount(), 2);
    child->setParent(nullptr);
    EXPECT_EQ(scene->getChildCount(), 0u);
    EXPECT_EQ(child->getReferenceCount(), 1);
    scene->addChild(child);
    child->detachFromParent();
    EXPECT_EQ(child->getParent(), nullptr);
    EXPECT_EQ(child->getReferenceCount(), 1);
}

// Cloning copies the subtree along with its states, and then puts each node that has a default
// state into it.
TEST(NodeTreeTest, ACloneCopiesChildrenAndStatesAndTakesItsDefaultState) {
    CRefHolder<CBaseNode> node(newNode(nullptr, "node"));
    node->setDefaultState(CName("Shown"));
    addState(node.get(), "Shown");
    addState(node.get(), "Hidden");
    newNode(node.get(), "a");
    CBaseNode* b = newNode(node.get(), "b");
    addState(b, "Shown");
    b->setDefaultState(CName("Shown"));
    newNode(node.get(), "c");

    CRefHolder<CBaseNode> copy(node->clone(nullptr, nullptr));
    EXPECT_EQ(childNames(copy.get()), "a b c");
    ASSERT_EQ(copy->getStateCount(), 2u);
    CAnimator* shown = copy->getStateAnimator(CName("Shown"));
    ASSERT_NE(shown, nullptr);
    // The copy has an animator of its own. Sharing one would make the two nodes play, stop and own
    // the same object.
    EXPECT_NE(shown, node->getStateAnimator(CName("Shown")));
    EXPECT_EQ(shown->getOwner(), copy.get());
    EXPECT_EQ(copy->getStateAnimator(CName("Hidden"))->getOwner(), copy.get());
    // The default state is applied although the copy is in no scene.
    EXPECT_EQ(copy->getCurrentStateAnimator(), shown);
    EXPECT_EQ(shown->getPlayingState(), CName("Shown"));
    // Each child's copy has its own states and took its own default state.
    CBaseNode* bCopy = copy->getChild(1);
    // Looked up by index: b is the second child, and the names checked above show that the order
    // was kept.
    ASSERT_EQ(bCopy->getStateCount(), 1u);
    EXPECT_EQ(bCopy->getCurrentStateAnimator(), bCopy->getStateAnimator(CName("Shown")));
    EXPECT_EQ(bCopy->getStateAnimator(CName("Shown"))->getOwner(), bCopy);
    // The source is untouched: its states were never applied.
    EXPECT_EQ(node->getCurrentStateAnimator(), nullptr);
    // Copying must not hand the source's animators over to the copy.
    EXPECT_EQ(node->getStateAnimator(CName("Shown"))->getOwner(), node.get());
}

} // namespace

/*
 * Checks how a node tree becomes transforms, depths, colours, hits and draws. The tests build
 * small trees, let callUpdateAbsoluteTransform or collectRenderEntries bring the absolute values
 * up to date, and then read world points, list entries or hit results. CLeafNode supplies nodes
 * that register an entry and batch a quad, since plain nodes add no entries of their own here. The
 * clipping tests call render on the clipped node itself and read the order of driver calls and
 * draws from a recording driver.
 */
#include "engine/core/PropertyData.h"
#include "engine/core/ReferenceCounted.h"
#include "engine/scene/BaseNode.h"
#include "engine/scene/SceneManager.h"
#include "engine/video/Material.h"
#include "engine/video/QuadBatcher.h"
#include "tests/support/RecordingDriver.h"
#include "tests/support/SceneSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using tov::content::CCreationParams;
using tov::core::CName;
using tov::core::CRefHolder;
using tov::core::CVector2d;
using tov::core::CVector3d;
using tov::scene::CBaseNode;
using tov::scene::CRenderEntry;
using tov::scene::CRenderList;

using tov::test::newNode;

// A node with content of its own: one render entry, hit inside its box, and a quad batched when it
// draws.
class CLeafNode : public CBaseNode {
public:
    // With a parent the creation reference is given up at once, so the parent's reference alone
    // keeps the leaf alive and tests may keep a raw pointer to it. Without a parent the caller
    // still owns the creation reference.
    explicit CLeafNode(CBaseNode* parent) : CBaseNode(CCreationParams(), parent, nullptr) {
        if (parent != nullptr) {
            release();
        }
    }

    // The leaf's own entry goes in before those of its children, so a list reads parent first.
    // When the helper returns false the base call is skipped and the whole subtree stays out of
    // the list.
    void collectRenderEntries(CRenderList& list) override {
        if (tov::test::appendOwnRenderEntry(this, list)) {
            CBaseNode::collectRenderEntries(list);
        }
    }
    // The quad carries the leaf's own material, which lets a test tell from the recorded draws
    // which leaf was drawn, or see that leaves with equal materials shared one draw.
    void render(tov::video::IDriver* driver) override {
        tov::video::SQuadRecord quad;
        quad.material = &material;
        driver->getQuadBatcher()->addQuad(quad);
    }
    bool hitTest(const CVector3d& point) override { return containsPoint(point); }

    tov::video::CMaterial material;

protected:
    ~CLeafNode() override = default;
};

// Where a node is put. The scale starts at one, so an empty {} in a case table means an unmoved,
// unturned and unscaled node rather than one flattened to nothing.
struct SPlacement {
    CVector3d position;
    CVector3d rotation;
    CVector3d scale{1, 1, 1};
    CVector2d pivot;
};

void place(CBaseNode* node, const SPlacement& placement) {
    node->setPosition(placement.position);
    node->setRotation(placement.rotation);
    node->setScale(placement.scale);
    node->setPivotPoint(placement.pivot);
}

// Takes a local point through a child and its parent. The steps the expected values follow are:
// subtract the pivot, scale, turn, add the position, and then repeat this for the parent.
TEST(NodeRenderTest, LocalPointsLandWhereTheTransformsPutThem) {
    struct Case {
        const char* label;
        SPlacement parent;
        SPlacement node;
        CVector3d local;
        CVector3d expected;
    };
    // For the turn about the pivot, (6, 0) less the pivot (5, 0) is (1, 0), a quarter turn makes
    // it (0, 1), and the position (10, 20) gives (10, 21). Under the turned, scaled parent, the
    // child's origin (10, 5) is doubled to (20, 10), turned to (-10, 20) and moved by 100 to (90,
    // 20), while its depth is 2 + 3 = 5 in spite of the parent's z scale of 4.
    const Case cases[] = {
        {"untransformed", {}, {}, {7, 8, 0}, {7, 8, 0}},
        {"the pivot lands on the position",
         {},
         {{10, 20, 0}, {0, 0, 90}, {1, 1, 1}, {5, 0}},
         {5, 0, 0},
         {10, 20, 0}},
        {"turned a quarter about the pivot",
         {},
         {{10, 20, 0}, {0, 0, 90}, {1, 1, 1}, {5, 0}},
         {6, 0, 0},
         {10, 21, 0}},
        {"scaled before it is moved", {}, {{1, 1, 0}, {}, {2, 3, 1}, {}}, {1, 1, 0}, {3, 4, 0}},
        {"scaled about the pivot", {}, {{100, 50, 0}, {}, {2, 2, 1}, {10, 10}}, {20, 10, 0}, {120, 50, 0}},
        {"turned half about x", {}, {{0, 0, 0}, {180, 0, 0}, {1, 1, 1}, {}}, {3, 4, 0}, {3, -4, 0}},
        {"turned half about y", {}, {{0, 0, 0}, {0, 180, 0}, {1, 1, 1}, {}}, {3, 4, 0}, {-3, 4, 0}},
        {"under a scaled parent",
         {{100, 0, 2}, {}, {2, 2, 1}, {}},
         {{10, 5, 3}, {}, {1, 1, 1}, {}},
         {0, 0, 0},
         {120, 10, 5}},
        {"under a turned, scaled parent",
         {{100, 0, 2}, {0, 0, 90}, {2, 2, 4}, {}},
         {{10, 5, 3}, {}, {1, 1, 1}, {}},
         {0, 0, 0},
         {90, 20, 5}},
        {"a turned child under a turned parent",
         {{100, 0, 0}, {0, 0, 90}, {1, 1, 1}, {}},
         {{0, 0, 0}, {0, 0, 90}, {1, 1, 1}, {}},
         {1, 0, 0},
         {99, 0, 0}},
    };
    for (const Case& c : cases) {
        CRefHolder<CBaseNode> parent(newNode(nullptr));
        CBaseNode* node = newNode(parent.get());
        place(parent.get(), c.parent);
        place(node, c.node);
        // One call on the parent has to reach the child too: the child is never updated directly,
        // yet its dirty flag must be down before its transform is read.
        parent->callUpdateAbsoluteTransform();
        EXPECT_FALSE(node->isTransformDirty()) << c.label;
        CVector3d world = c.local;
        node->getAbsoluteTransform().applyToPoint(world);
        EXPECT_NEAR(world.x, c.expected.x, 1e-4) << c.label;
        EXPECT_NEAR(world.y, c.expected.y, 1e-4) << c.label;
        // The depth of a local point on a child adds the depths along the path, whatever the
        // ancestors' turns and scales.
        EXPECT_NEAR(node->getAbsolutePosition().z, c.expected.z, 1e-4) << c.label;
    }
}

// Depth is a plain sum of z positions, untouched by the parent's turn of 30 degrees and z scale of
// 4. The child comes to 2 + 3 = 5 and the grandchild to 5 - 1 = 4.
TEST(NodeRenderTest, RenderDepthsAddUpAlongThePath) {
    CRefHolder<CBaseNode> parent(newNode(nullptr));
    place(parent.get(), {{5, 5, 2}, {0, 0, 30}, {2, 2, 4}, {}});
    CLeafNode* child = new CLeafNode(parent.get());
    child->setPosition(CVector3d(1, 1, 3));
    CLeafNode* grandchild = new CLeafNode(child);
    grandchild->setPositionZ(-1);
    CRenderList list;
    parent->collectRenderEntries(list);
    // Two entries for three nodes, because the plain parent registers none. They stand in tree
    // order, the child at 5 before the grandchild at 4: collecting does not sort by depth.
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].node, child);
    EXPECT_FLOAT_EQ(list[0].depth, 5.0f);
    EXPECT_EQ(list[1].node, grandchild);
    EXPECT_FLOAT_EQ(list[1].depth, 4.0f);
    // No update was called in this test, so the cleared flags show that collecting brings the
    // transforms up to date along the way.
    EXPECT_FALSE(parent->isTransformDirty());
    EXPECT_FALSE(grandchild->isTransformDirty());
}

// The edges of the box, which runs from 0 to 100 on both axes, count as outside. Only x and y
// decide; the depth of the point has no say.
TEST(NodeRenderTest, PointsStrictlyInsideTheBoxHit) {
    struct Case {
        const char* label;
        CVector3d point;
        bool inside;
    };
    const Case cases[] = {
        {"the middle", {50, 50, 0}, true},       {"near the origin", {0.5f, 0.5f, 0}, true},
        {"the left line", {0, 50, 0}, false},    {"the top line", {50, 0, 0}, false},
        {"the right line", {100, 50, 0}, false}, {"the bottom line", {50, 100, 0}, false},
        {"beyond", {150, 50, 0}, false},         {"any depth", {50, 50, -7}, true},
    };
    CRefHolder<CBaseNode> node(newNode(nullptr));
    node->callUpdateAbsoluteTransform();
    for (const Case& c : cases) {
        EXPECT_EQ(node->containsPoint(c.point), c.inside) << c.label;
    }
    // Moved and scaled, the box follows.
    place(node.get(), {{10, 10, 0}, {}, {0.5f, 2, 1}, {}});
    // The box now runs from 10 to 10 + 100 x 0.5 = 60 across and from 10 to 10 + 100 x 2 = 210
    // down, so (59, 209) is just inside and x = 61 just outside.
    node->callUpdateAbsoluteTransform();
    EXPECT_TRUE(node->containsPoint(CVector3d(59, 209, 0)));
    EXPECT_FALSE(node->containsPoint(CVector3d(61, 50, 0)));
}

// A scale of zero squeezes the box into one point and leaves no way back from world to local
// coordinates. Such a node must answer false, even for its own origin.
TEST(NodeRenderTest, AFlatTransformHitsNothing) {
    CRefHolder<CBaseNode> node(newNode(nullptr));
    node->callUpdateAbsoluteTransform();
    // Establishes that the point hits before the scale changes, so that the later miss can only
    // come from the scale.
    ASSERT_TRUE(node->containsPoint(CVector3d(50, 50, 0)));
    node->setScale(CVector3d(0, 0, 0));
    node->callUpdateAbsoluteTransform();
    EXPECT_FALSE(node->containsPoint(CVector3d(50, 50, 0)));
    EXPECT_FALSE(node->containsPoint(CVector3d(0, 0, 0)));
    // A scale of another kind reads as (0, 0, 0) too.
    CRefHolder<CBaseNode> other(newNode(nullptr));
    tov::findProperty(other->getPropertyList(), "Scale")->set(other.get(), tov::makePropertyData(int32_t(1)));
    other->callUpdateAbsoluteTransform();
    EXPECT_FALSE(other->containsPoint(CVector3d(50, 50, 0)));
}

// A node's absolute colour is its tint multiplied, channel by channel, with its parent's absolute
// colour. Collecting render entries refreshes it.
TEST(NodeRenderTest, ColoursModulateDownTheTree) {
    CRefHolder<CBaseNode> parent(newNode(nullptr));
    parent->setTintColor(tov::video::CColor(0x80FF0000u));
    CBaseNode* child = newNode(parent.get());
    child->setTintColor(tov::video::CColor(0x80FFFFFFu));
    CBaseNode* grandchild = newNode(child);
    CRenderList list;
    parent->collectRenderEntries(list);
    EXPECT_EQ(parent->getAbsoluteColor().color, 0x80FF0000u);
    // Alpha is 0x80 x 0x80 / 0xFF = 128 x 128 / 255, about 64, or 0x40. Red stays full, and the
    // parent's zero green and blue wipe out the child's. The grandchild, left at its initial tint,
    // takes the same colour unchanged.
    EXPECT_EQ(child->getAbsoluteColor().color, 0x40FF0000u);
    EXPECT_EQ(grandchild->getAbsoluteColor().color, 0x40FF0000u);
    EXPECT_FALSE(child->isColorDirty());
    // A new tint is taken at the next collection.
    parent->setTintColor(tov::video::CColor(0xFFFFFFFFu));
    parent->collectRenderEntries(list);
    EXPECT_EQ(child->getAbsoluteColor().color, 0x80FFFFFFu);
}

// Being hidden takes a subtree out of both drawing and hits, while setCanBeHit(false) takes it out
// of hits alone.
TEST(NodeRenderTest, AnInvisibleParentHidesItsSubtree) {
    CRefHolder<CBaseNode> root(newNode(nullptr));
    CBaseNode* parent = newNode(root.get());
    CLeafNode* leaf = new CLeafNode(parent);
    CLeafNode* sibling = new CLeafNode(root.get());
    // Moves the sibling's box to x 200 to 300, clear of the leaf's 0 to 100, so each probe point
    // can belong to one leaf only.
    sibling->setPosition(CVector3d(200, 0, 0));
    CRenderList list;
    root->collectRenderEntries(list);
    EXPECT_EQ(list.size(), 2u);
    EXPECT_EQ(root->findNodeAtPoint(CVector3d(50, 50, 0)), leaf);
    EXPECT_EQ(root->findNodeAtPoint(CVector3d(250, 50, 0)), sibling);

    parent->setVisible(false);
    // The move dirties the transform of a node that is already hidden. Since collecting turns back
    // at a hidden node before updating it, the flag must still be up afterwards and the move is
    // caught up once the node shows again.
    parent->setPosition(CVector3d(1, 0, 0));
    CRenderList hidden;
    root->collectRenderEntries(hidden);
    ASSERT_EQ(hidden.size(), 1u);
    EXPECT_EQ(hidden[0].node, sibling);
    EXPECT_TRUE(parent->isTransformDirty()) << "a hidden node's flags stay";
    EXPECT_EQ(root->findNodeAtPoint(CVector3d(50, 50, 0)), nullptr);
    EXPECT_EQ(root->findNodeAtPoint(CVector3d(250, 50, 0)), sibling);
    // Nodes that cannot be hit hide their subtree from hits only.
    parent->setVisible(true);
    parent->setCanBeHit(false);
    CRenderList shown;
    root->collectRenderEntries(shown);
    EXPECT_EQ(shown.size(), 2u);
    EXPECT_EQ(root->findNodeAtPoint(CVector3d(50, 50, 0)), nullptr);
    // A plain node is never the one hit.
    EXPECT_EQ(root->findNodeAtPoint(CVector3d(150, 150, 0)), nullptr);
}

// A clipped node stands in the render list for its whole subtree and draws it from its own render
// call, between switching the clip rectangle on and off.
TEST(NodeRenderTest, AClippedNodeDrawsItsSubtreeInsideItsBox) {
    CRefHolder<tov::test::CRecordingDriver> driver(new tov::test::CRecordingDriver());
    CRefHolder<CBaseNode> root(newNode(nullptr));
    CBaseNode* clipped = newNode(root.get());
    clipped->setChildrenClipped(true);
    clipped->setPosition(CVector3d(-10.7f, 20.2f, 1));
    clipped->setScale(CVector3d(2, 1, 1));
    clipped->setBounds(CVector3d(50.9f, 30.5f, 0));
    // Without children it neither registers nor draws.
    CRenderList empty;
    root->collectRenderEntries(empty);
    EXPECT_EQ(empty.size(), 0u);
    clipped->render(driver.get());
    EXPECT_TRUE(driver->calls.empty());

    CLeafNode* first = new CLeafNode(clipped);
    // The pointer can be dropped because the constructor leaves the leaf to its parent. Both
    // leaves keep the same initial material, so their quads can go out in one draw.
    new CLeafNode(clipped);
    CRenderList list;
    root->collectRenderEntries(list);
    ASSERT_EQ(list.size(), 1u) << "the children are drawn through the clipped node";
    EXPECT_EQ(list[0].node, clipped);
    EXPECT_FLOAT_EQ(list[0].depth, 1.0f);

    // A quad batched before: drawn before the clip is set.
    tov::video::CMaterial other;
    // A material type unlike the leaves', so this quad cannot be merged with theirs and must
    // appear as a draw of its own.
    other.materialType = 25;
    tov::video::SQuadRecord earlier;
    earlier.material = &other;
    driver->getQuadBatcher()->addQuad(earlier);
    // Empties the record only. The quad added above is still waiting in the batcher, and is the
    // first drawPrimitiveList expected below.
    driver->clearRecord();
    clipped->render(driver.get());
    std::vector<std::string> calls;
    // Material changes are left out, since the order of draws and clip calls is what matters here.
    for (const std::string& call : driver->calls) {
        if (call != "setMaterial") {
            calls.push_back(call);
        }
    }
    const std::vector<std::string> expected = {"drawPrimitiveList", "setClipRect", "enableClipRect on",
                                               "drawPrimitiveList", "enableClipRect off"};
    EXPECT_EQ(calls, expected);
    ASSERT_EQ(driver->draws.size(), 2u);
    // Two quads of two triangles each.
    EXPECT_EQ(driver->draws[1].primitiveCount, 4u) << "both children's quads, drawn clipped";
    EXPECT_EQ(driver->draws[1].material.materialType, first->material.materialType);
    ASSERT_EQ(driver->clipRects.size(), 1u);
    // (-10.7, 20.2) to (-10.7 + 2 x 50.9, 20.2 + 30.5), truncated toward zero.
    const tov::core::CRect<int32_t>& clip = driver->clipRects[0];
    // Truncation shows at the left edge, where -10.7 becomes -10 and not -11. The right edge is
    // -10.7 + 101.8 = 91.1, cut to 91, and the bottom 50.7, cut to 50.
    EXPECT_EQ(clip.x1, -10);
    EXPECT_EQ(clip.y1, 20);
    EXPECT_EQ(clip.x2, 91);
    EXPECT_EQ(clip.y2, 50);
}

// Draws the same two children with the manager's depth sorting off and on. The deeper child is
// added first, so tree order and depth order disagree.
TEST(NodeRenderTest, AClippedNodeSortsItsEntriesWhenItsManagerSortsByDepth) {
    CRefHolder<tov::test::CRecordingDriver> driver(new tov::test::CRecordingDriver());
    for (bool sorting : {false, true}) {
        CRefHolder<tov::scene::CSceneManager> manager(
            new tov::scene::CSceneManager(CCreationParams(), nullptr, nullptr));
        manager->setDepthSorting(sorting);
        // Declared after the manager, so the node is released before the manager's holder is.
        CRefHolder<CBaseNode> clipped(new CBaseNode(CCreationParams(), nullptr, manager.get()));
        clipped->setChildrenClipped(true);
        CLeafNode* deep = new CLeafNode(clipped.get());
        deep->setPositionZ(5);
        deep->material.materialType = 25;
        CLeafNode* shallow = new CLeafNode(clipped.get());
        shallow->setPositionZ(-5);
        shallow->material.materialType = 24;
        driver->clearRecord();
        clipped->render(driver.get());
        // One draw per material change: the drawing order shows in the materials' order.
        ASSERT_EQ(driver->draws.size(), 2u) << sorting;
        // Unsorted, the child added first (material 25, depth 5) is drawn first. Sorted, the lower
        // depth goes first, which is the child at -5 with material 24.
        EXPECT_EQ(driver->draws[0].material.materialType, sorting ? 24u : 25u) << sorting;
    }
}

} // namespace

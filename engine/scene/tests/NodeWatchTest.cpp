// What indexes of hit tests rely on: a node's hit box holds every point its hit test takes, a
// watched node counts every change its hit tests and part look-ups could see (and nothing else),
// and an index over nodes by their boxes finds what a walk over them finds while the nodes move,
// resize, rename and lose or gain parts.

#include "engine/core/ReferenceCounted.h"
#include "engine/scene/BaseNode.h"
#include "engine/scene/ControlNode.h"
#include "engine/scene/NodeBoxIndex.h"
#include "tests/support/SceneSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>
#include <vector>

namespace {

using tov::content::CCreationParams;
using tov::core::CName;
using tov::core::CRefHolder;
using tov::core::CVector2d;
using tov::core::CVector3d;
using tov::core::SPlaneBox;
using tov::scene::CBaseNode;

using tov::test::newNode;

// The direct child named name; null when none.
CBaseNode* childNamed(const CBaseNode* node, const char* name) {
    // The depth of 1 stops at direct children, so a node further down is reached by chaining
    // calls, as the grandchild case below does.
    return node->findChildByName(CName(name), 1);
}

} // namespace

// Random places, turns, scales (flat and mirrored ones too) and pivots of a child under a parent:
// every point the hit test takes lies in the box, and a box that is empty takes none.
TEST(NodeWatchTest, TheHitBoxHoldsEveryPointTheHitTestTakes) {
    // A fixed seed makes a failure repeatable, and the trace prints it with each failed check.
    const uint32_t seed = 20250302;
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
    uint32_t hits = 0;
    for (int round = 0; round < 300; ++round) {
        CRefHolder<CBaseNode> parent(newNode(nullptr));
        CBaseNode* node = newNode(parent.get());
        // Parent and child both get random transforms, so the box must be right for two transforms
        // combined.
        for (CBaseNode* n : {parent.get(), node}) {
            n->setPosition(CVector3d(500 * unit(random), 500 * unit(random), 50 * unit(random)));
            // About one node in ten is also turned about x, which takes its plane out of the xy
            // plane.
            const bool tilted = random() % 10 == 0;
            n->setRotation(CVector3d(tilted ? 180 * unit(random) : 0, 0, 180 * unit(random)));
            // Kind 0 makes the x scale exactly zero and kind 1 makes the y scale tiny; the rest
            // range from -2 to 2, where a negative factor mirrors the node.
            const uint32_t scaleKind = random() % 8;
            const float flat = scaleKind == 0 ? 0.0f : 1.0f;
            n->setScale(CVector3d(2 * unit(random) * flat, scaleKind == 1 ? 1e-4f : 2 * unit(random), 1));
            n->setPivotPoint(CVector2d(20 * unit(random), 20 * unit(random)));
        }
        // Each side falls between -80 and 120, so negative bounds are tried as well.
        node->setBounds(CVector3d(100 * unit(random) + 20, 100 * unit(random) + 20, 0));
        // Must come before the box is read, as setters alone do not bring the absolute transform
        // up to date.
        parent->callUpdateAbsoluteTransform();
        const SPlaneBox box = node->getHitBox();
        // Points about the node's box, its edges included, where the box has some size.
        const CVector3d origin = node->getAbsolutePosition();
        // An empty, unbounded or huge box gives no useful area to sample, so points are then
        // spread up to 400 units around the node's position.
        const bool sized =
            !box.isEmpty() && !box.unbounded && box.maxX - box.minX < 1e4f && box.maxY - box.minY < 1e4f;
        const float cx = sized ? (box.minX + box.maxX) / 2 : origin.x;
        const float cy = sized ? (box.minY + box.maxY) / 2 : origin.y;
        // Reaches past the edges: a box 50 wide gives 0.6 * 50 + 1 = 31 to each side of the
        // centre, 6 more than its half width of 25.
        const float rx = sized ? (box.maxX - box.minX) * 0.6f + 1 : 400;
        const float ry = sized ? (box.maxY - box.minY) * 0.6f + 1 : 400;
        for (int p = 0; p < 400; ++p) {
            const CVector3d point(cx + rx * unit(random), cy + ry * unit(random), 100 * unit(random));
            // The check goes one way only. The box may hold points that the hit test refuses, but
            // never the reverse, or an index would miss hits.
            if (node->containsPoint(point)) {
                ++hits;
                EXPECT_TRUE(!box.isEmpty() && box.holds(point.x, point.y))
                    << "round " << round << ", point " << point.x << ", " << point.y;
            }
        }
    }
    // Without a floor on the hits among the 120000 points, the test would pass even if
    // containsPoint took nothing.
    EXPECT_GT(hits, 1000u) << "the rounds hit something";

    // Turned about x, the box's y reaches into the depth: any point may be hit.
    CRefHolder<CBaseNode> tilted(newNode(nullptr));
    tilted->setRotation(CVector3d(30, 0, 0));
    tilted->callUpdateAbsoluteTransform();
    EXPECT_TRUE(tilted->getHitBox().unbounded);
}

// Applies one change per case to a fresh tree and looks at whether the count of the watched
// channel moved.
TEST(NodeWatchTest, AWatchedNodeCountsWhatItsHitTestsAndPartLookUpsSee) {
    struct Case {
        const char* label;
        std::function<void(CBaseNode* parent, CBaseNode* node)> change;
        // True when the change could alter a hit test or a part look-up of the watched node, so
        // its count must differ afterwards.
        bool counted;
    };
    const Case cases[] = {
        {"moved",
         [](CBaseNode* parent, CBaseNode* node) {
             node->setPosition(CVector3d(5, 0, 0));
             // The recomputation is what gets counted: the case further down that only sets the
             // position expects no change.
             parent->callUpdateAbsoluteTransform();
         },
         true},
        {"moved with its parent",
         [](CBaseNode* parent, CBaseNode*) {
             parent->setPosition(CVector3d(0, 5, 0));
             parent->callUpdateAbsoluteTransform();
         },
         true},
        {"moved, transform not yet computed",
         [](CBaseNode*, CBaseNode* node) { node->setPosition(CVector3d(5, 0, 0)); }, false},
        {"transform computed again, unchanged",
         [](CBaseNode* parent, CBaseNode*) { parent->callUpdateAbsoluteTransform(); }, false},
        {"resized", [](CBaseNode*, CBaseNode* node) { node->setBounds(CVector3d(7, 7, 0)); }, true},
        {"given the same bounds", [](CBaseNode*, CBaseNode* node) { node->setBounds(node->getBoundsRef()); },
         false},
        {"renamed", [](CBaseNode*, CBaseNode* node) { node->setName(CName("other")); }, true},
        {"given its own name", [](CBaseNode*, CBaseNode* node) { node->setName(CName("watched")); }, false},
        {"a child renamed",
         [](CBaseNode*, CBaseNode* node) { childNamed(node, "part")->setName(CName("zone")); }, true},
        {"a grandchild renamed",
         [](CBaseNode*, CBaseNode* node) {
             // Part look-ups see direct children only, so a name two levels down does not matter
             // to the watched node.
             childNamed(childNamed(node, "part"), "inner")->setName(CName("zone"));
         },
         false},
        {"a child added", [](CBaseNode*, CBaseNode* node) { newNode(node); }, true},
        {"a child removed", [](CBaseNode*, CBaseNode* node) { node->removeChild(childNamed(node, "part")); },
         true},
        {"its children removed", [](CBaseNode*, CBaseNode* node) { node->removeAllChildren(); }, true},
        {"a child moved under another node",
         [](CBaseNode* parent, CBaseNode* node) { childNamed(node, "part")->setParent(parent); }, true},
        {"a sibling added", [](CBaseNode* parent, CBaseNode*) { newNode(parent); }, false},
        {"a sibling changed",
         [](CBaseNode* parent, CBaseNode*) {
             // Neither new bounds nor a new name on a sibling may count, since the sibling is not
             // watched.
             childNamed(parent, "sibling")->setBounds(CVector3d(3, 3, 0));
             childNamed(parent, "sibling")->setName(CName("zone"));
         },
         false},
        {"destroyed", [](CBaseNode* parent, CBaseNode* node) { parent->removeChild(node); }, true},
    };
    for (const Case& c : cases) {
        CRefHolder<CBaseNode> parent(newNode(nullptr));
        newNode(parent.get())->setName(CName("sibling"));
        CBaseNode* node = newNode(parent.get());
        node->setName(CName("watched"));
        CBaseNode* part = newNode(node);
        part->setName(CName("part"));
        newNode(part)->setName(CName("inner"));
        // Transforms are settled before watching starts, so the case that computes them again
        // really finds nothing changed.
        parent->callUpdateAbsoluteTransform();
        node->watch(3);
        // Counts belong to the class and run on from case to case, so each case compares with a
        // value read just before its change.
        const uint32_t before = CBaseNode::getWatchCount(3);
        const uint32_t otherChannel = CBaseNode::getWatchCount(4);
        c.change(parent.get(), node);
        // Only whether the count moved is checked, not by how much; one change may count more than
        // once.
        EXPECT_EQ(CBaseNode::getWatchCount(3) != before, c.counted) << c.label;
        EXPECT_EQ(CBaseNode::getWatchCount(4), otherChannel) << c.label << ": another channel";
    }

    // A control whose template root goes.
    CRefHolder<tov::scene::CControlNode> control(
        new tov::scene::CControlNode(CCreationParams(), nullptr, nullptr));
    control->watch(3);
    const uint32_t before = CBaseNode::getWatchCount(3);
    control->detachTemplateRoot();
    EXPECT_NE(CBaseNode::getWatchCount(3), before) << "template root detached";
}

// An index over nodes by their "zone" child's box, against the walk over every node, while the
// nodes and their zones change between searches.
TEST(NodeWatchTest, AnIndexFindsWhatTheWalkFinds) {
    const uint32_t seed = 20250303;
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> place(0.0f, 1000.0f);
    CRefHolder<CBaseNode> root(newNode(nullptr));
    // Plain pointers, valid throughout because the root keeps the nodes and no step removes one of
    // them, only their zones.
    tov::core::CArray<CBaseNode*> nodes;
    for (int i = 0; i < 60; ++i) {
        CBaseNode* node = newNode(root.get());
        node->setPosition(CVector3d(place(random), place(random), 0));
        CBaseNode* zone = newNode(node);
        zone->setName(CName("zone"));
        zone->setBounds(CVector3d(40, 40, 0));
        nodes.push_back(node);
    }
    root->callUpdateAbsoluteTransform();
    const auto zoneBox = [](CBaseNode* node, uint32_t channel) {
        // Watched before the zone is looked up, so a node without one is still noticed when it
        // gains a zone or a child is renamed to "zone".
        node->watch(channel);
        CBaseNode* zone = childNamed(node, "zone");
        if (zone == nullptr) {
            return SPlaneBox();
        }
        // The zone needs a watch of its own, as its box also changes with its own bounds.
        zone->watch(channel);
        return zone->getHitBox();
    };
    tov::scene::CNodeBoxIndex<CBaseNode> index(5);
    uint32_t found = 0;
    for (int step = 0; step < 400; ++step) {
        CBaseNode* node = nodes[random() % nodes.size()];
        // A node here has at most one child, so the first is the zone, even while it is named
        // "other".
        CBaseNode* zone = node->getChildCount() > 0 ? node->getChild(0) : nullptr;
        // Values 5 to 7 change nothing, so about three steps in eight search again over an
        // unchanged tree.
        switch (random() % 8) {
        case 0:
            node->setPosition(CVector3d(place(random), place(random), 0));
            root->callUpdateAbsoluteTransform();
            break;
        case 1:
            if (zone != nullptr) {
                zone->setBounds(CVector3d(place(random) / 5, place(random) / 5, 0));
            }
            break;
        case 2:
            if (zone != nullptr) {
                // Switches the name back and forth, so the node drops out of the searches and
                // later returns.
                zone->setName(CName(zone->getName() == CName("zone") ? "other" : "zone"));
            }
            break;
        case 3:
            if (zone != nullptr) {
                node->removeChild(zone);
            } else {
                CBaseNode* added = newNode(node);
                added->setName(CName("zone"));
                added->setBounds(CVector3d(60, 60, 0));
                // The new zone has no absolute transform yet, and both the box and the hit test
                // depend on it.
                root->callUpdateAbsoluteTransform();
            }
            break;
        case 4:
            // Another list, the same nodes in another order.
            std::swap(nodes[random() % nodes.size()], nodes[random() % nodes.size()]);
            break;
        default:
            break;
        }
        for (int q = 0; q < 20; ++q) {
            const CVector3d point(place(random), place(random), 0);
            const auto accept = [&](CBaseNode* candidate) {
                // The zone is looked up afresh for each candidate, so the walk follows the tree as
                // it is now, whatever the index remembers.
                CBaseNode* part = childNamed(candidate, "zone");
                return part != nullptr && part->containsPoint(point);
            };
            // The walk stops at the first match. If nodes 4 and 17 both accept the point, the
            // index must also answer 4, and -1 when none does.
            int32_t walked = -1;
            for (uint32_t i = 0; i < nodes.size() && walked < 0; ++i) {
                walked = accept(nodes[i]) ? static_cast<int32_t>(i) : -1;
            }
            EXPECT_EQ(index.find(nodes, point.x, point.y, zoneBox, accept), walked)
                << "step " << step << ", point " << point.x << ", " << point.y;
            found += walked >= 0 ? 1 : 0;
        }
    }
    // Guards against 8000 searches that agree only because both sides find nothing.
    EXPECT_GT(found, 100u) << "the searches found something";
}

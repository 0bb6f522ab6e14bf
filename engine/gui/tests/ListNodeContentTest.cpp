/*
 * Drives a list node through its public calls and checks the slots it builds, the items it stores
 * and the scene text it reads and writes. Two layers are kept apart throughout: items hold the
 * texts, images, data and flags, while slots are clones of an Element that take on an item's
 * content when the list is refreshed. Tests of what is shown build a small world with an Element;
 * tests of items, copies and keys use a bare list node, which has no Element and so no sprites
 * that add references. Reference counts serve as the measure of ownership, so a changed count
 * means an owner was gained or lost.
 */
#include "engine/gui/ListNode.h"

#include "engine/core/Properties.h"
#include "engine/core/PropertyDataStringWArray.h"
#include "engine/gui/CheckBoxNode.h"
#include "engine/gui/SpriteNode.h"
#include "engine/gui/TextNode.h"
#include "engine/scene/NodeFactory.h"
#include "engine/video/AtlasTexture.h"
#include "tests/support/ContentLoaderSupport.h"
#include "tests/support/GuiSupport.h"
#include "tests/support/LogCapture.h"
#include "tests/support/ListSupport.h"
#include "tests/support/MathPrinters.h"
#include "tests/support/PropertySupport.h"
#include "tests/support/SceneSupport.h"
#include "tests/support/XmlSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

using tov::CProperties;
using tov::content::CCreationParams;
using tov::core::CName;
using tov::core::CRefHolder;
using tov::core::CStringW;
using tov::core::CVector3d;
using tov::scene::CBaseNode;
using tov::scene::CControlNode;
using tov::scene::CListNode;
using tov::scene::CSpriteNode;
using tov::scene::CTextNode;
using tov::scene::SAtlasTexture;
using tov::test::SListSetup;
using tov::test::SListWorld;
using tov::test::units;
using tov::test::utf8;
using tov::test::wideList;

// Joins the slot positions in slot order as "x,y" pairs with one space between them, and gives an
// empty string for a list without slots. The cast drops fractions, so expected values should be
// whole numbers: a slot at 45.9 would read as 45.
std::string positions(const CListNode* list) {
    std::string text;
    for (int32_t i = 0; i < list->getSlotCount(); ++i) {
        const CVector3d at = list->getSlotPosition(i);
        text += (text.empty() ? "" : " ") + std::to_string(static_cast<int>(at.x)) + "," +
                std::to_string(static_cast<int>(at.y));
    }
    return text;
}

// The text child k of slot i shows.
std::string slotText(const CListNode* list, int32_t slot, uint32_t child) {
    // The child index counts the Element's children, not its text columns. In the default world
    // child 1 is a sprite, so callers pass 0 for text column 0 and 2 for text column 1.
    return utf8(units(tov::castTo<CTextNode>(list->getSlot(slot)->getChild(child))->getText()));
}

// The slot count comes from dividing the list's Bounds by the Element's and dropping the
// remainder. Sizes that give no whole Element, or far too many, give no slots at all instead of an
// error or a shortened list.
TEST(ListNodeContentTest, TheSlotsAreLaidOutAsAGridOfWholeElements) {
    // One layout to build and the positions it should give. A separationIndex of -1 means no gap;
    // otherwise the gap follows that slot. The separatorWidth is a multiple of the Element's size
    // along the list, not a distance.
    struct Case {
        const char* label;
        CVector3d listBounds;
        CVector3d elementBounds;
        int32_t orientation;
        int32_t separationIndex;
        float separatorWidth;
        const char* positions;
    };
    // In the first case 100 / 30 leaves 3 whole slots. A gap of 0.5 after slot 0 adds 0.5 * 30 =
    // 15, so slot 1 moves from 30 to 45 and slot 2 from 60 to 75; the count stays 3 although the
    // last slot now ends at 105. In the row, a gap of 1.0 after slot 1 moves slot 2 from 200 to
    // 300. The grids have 300 / 100 = 3 columns and 100 / 50 = 2 rows, and the gap of 5.0 does not
    // move their slots. The last two cases ask for about a million slots per axis and for 5000 in
    // a column.
    const Case cases[] = {
        {"one column", {100, 100, 0}, {100, 30, 0}, 0, -1, 0.0f, "0,0 0,30 0,60"},
        {"one column with a gap after slot 0", {100, 100, 0}, {100, 30, 0}, 0, 0, 0.5f, "0,0 0,45 0,75"},
        {"one row with a gap after slot 1", {300, 100, 0}, {100, 50, 0}, 1, 1, 1.0f, "0,0 100,0 300,0"},
        {"a grid filled by columns",
         {300, 100, 0},
         {100, 50, 0},
         2,
         0,
         5.0f,
         "0,0 0,50 100,0 100,50 200,0 200,50"},
        {"a grid filled by rows",
         {300, 100, 0},
         {100, 50, 0},
         3,
         -1,
         0.0f,
         "0,0 100,0 200,0 0,50 100,50 200,50"},
        {"a wide Element still gives one column", {100, 100, 0}, {500, 30, 0}, 0, -1, 0.0f, "0,0 0,30 0,60"},
        {"an Element of no height", {100, 100, 0}, {100, 0, 0}, 0, -1, 0.0f, ""},
        {"a list smaller than its Element", {100, 20, 0}, {100, 30, 0}, 0, -1, 0.0f, ""},
        {"a list of negative Bounds", {-300, 100, 0}, {100, 50, 0}, 3, -1, 0.0f, ""},
        {"more slots than any screen holds", {1000, 1000, 0}, {0.001f, 0.001f, 0}, 2, -1, 0.0f, ""},
        {"a column too long for any screen", {100, 5000, 0}, {100, 1, 0}, 0, -1, 0.0f, ""},
    };
    // A new world for each case keeps one layout's slots and separation from reaching the next.
    for (const Case& c : cases) {
        SListSetup setup;
        setup.listBounds = c.listBounds;
        setup.elementBounds = c.elementBounds;
        setup.orientation = c.orientation;
        SListWorld w(setup);
        // The gap is set on a list that already has its slots, so the positions are read after
        // refreshItems has run with the new values.
        w.list->setSeparationItemIndex(c.separationIndex);
        w.list->setSeparatorWidth(c.separatorWidth);
        w.list->refreshItems();
        EXPECT_EQ(positions(w.list), c.positions) << c.label;
    }

    // The slots are named clones of the Element, which itself is neither shown nor hit.
    SListWorld w;
    // The loop below dereferences slots 0 to 2, so a wrong count has to end the test here.
    ASSERT_EQ(w.list->getSlotCount(), 3);
    for (int32_t i = 0; i < 3; ++i) {
        const CBaseNode* slot = w.list->getSlot(i);
        EXPECT_EQ(slot->getName(), CName(("Element" + std::to_string(i)).c_str())) << i;
        EXPECT_TRUE(slot->isVisible() && slot->getCanBeHit()) << i;
        EXPECT_EQ(slot->getParent(), w.list->getItemsContainer()) << i;
    }
    // The Element stays in the list as the pattern for the clones. If it kept its visibility or
    // hits, it would show up and take input in addition to the slots.
    EXPECT_FALSE(w.list->getElement()->isVisible());
    EXPECT_FALSE(w.list->getElement()->getCanBeHit());
    // Indexes outside the slots are allowed: one past the end gives a null slot, and a negative
    // one gives the zero position.
    EXPECT_EQ(w.list->getSlot(3), nullptr);
    EXPECT_EQ(w.list->getSlotPosition(-1), CVector3d());
    // The column lists map a column number to a child index of the Element. Text column 1 is child
    // 2 because child 1 is the sprite, which is image column 0.
    EXPECT_EQ(w.list->getTextColumns().size(), 2u);
    EXPECT_EQ(w.list->getTextColumns()[1], 2);
    ASSERT_EQ(w.list->getImageColumns().size(), 1u);
    EXPECT_EQ(w.list->getImageColumns()[0], 1);

    // A new orientation makes new slots, left unfilled; applying the template again fills them.
    const CBaseNode* before = w.list->getSlot(0);
    // Orientations run from 0 to 3, and 7 falls back to 0. The slots are still replaced, so a slot
    // pointer taken before this call must not be dereferenced afterwards.
    w.list->setOrientation(7);
    EXPECT_EQ(w.list->getOrientation(), 0) << "out of range";
    EXPECT_NE(w.list->getSlot(0), before);
    EXPECT_EQ(slotText(w.list, 0, 0), "");
    w.list->setTemplateName(CName("List"));
    EXPECT_EQ(w.shown(), "0 1 2");

    // An Element of no height gives no slots, yet the items and the selection work.
    SListSetup flat;
    // Zero height would be a division by zero when counting rows. The list ends up with no slots,
    // and selecting item 3 of 5 must not depend on a slot that shows it.
    flat.elementBounds = CVector3d(100, 0, 0);
    SListWorld none(flat);
    none.list->selectItem(3);
    EXPECT_EQ(none.list->getSelectedIndex(), 3);
    EXPECT_EQ(none.list->getItemCount(), 5);
}

// Follows item content from the setters to the slots. The order of the steps matters: counts and
// texts carry over from one block to the next, and several checks sit on purpose between a setter
// and the refresh that makes it visible.
TEST(ListNodeContentTest, ItemsShowTheirTextsImagesFlagsAndTemplatesAfterARefresh) {
    SListWorld w;
    // Replaces the world's five items with two, which leaves the third of the three slots without
    // an item.
    w.list->setStrings(wideList({u"a", u"b"}));
    EXPECT_EQ(w.shown(), "a b -") << "a slot without an item is hidden";

    // Item 1 had one text: column 2 adds an empty column 1.
    w.list->setItemText(1, 2, CStringW(u"c"));
    EXPECT_EQ(utf8(units(w.list->getItemText(1, 0))), "b");
    EXPECT_TRUE(w.list->getItemText(1, 1).empty());
    EXPECT_EQ(utf8(units(w.list->getItemText(1, 2))), "c");
    w.list->setItemText(1, 1, CStringW(u"second"));
    EXPECT_EQ(slotText(w.list, 1, 2), "") << "not shown before the refresh";
    w.list->refreshItems();
    // Text column 2, holding "c", has no child to show it, since the Element has two text columns.
    // It stays stored in the item and is read back through getItemText alone.
    EXPECT_EQ(slotText(w.list, 1, 2), "second") << "text column 1 is the Element's child 2";

    // An item without texts gets every column up to the one set, the first ones empty.
    w.list->setItemCount(3);
    // The new item starts without any texts, so setting column 2 first has to create columns 0 and
    // 1. Setting column 1 afterwards must fill that gap without moving "z" out of column 2.
    w.list->setItemText(2, 2, CStringW(u"z"));
    w.list->setItemText(2, 1, CStringW(u"y"));
    EXPECT_TRUE(w.list->getItemText(2, 0).empty());
    EXPECT_EQ(utf8(units(w.list->getItemText(2, 2))), "z");
    EXPECT_EQ(slotText(w.list, 2, 2), "") << "not shown before the refresh";
    w.list->refreshItems();
    EXPECT_EQ(slotText(w.list, 2, 2), "y");
    EXPECT_EQ(w.list->getStrings().size(), 3u);
    // Back to two items, so that index 2 is the first one past the end in the range checks further
    // down.
    w.list->setItemCount(2);

    CRefHolder<SAtlasTexture> frame(tov::test::makeFrameWithoutTexture());
    w.list->setItemImage(0, 0, frame.get());
    // One reference is the holder's and one is the item's. The slot's sprite has none yet, because
    // the image reaches it with the refresh.
    EXPECT_EQ(frame->getReferenceCount(), 2);
    EXPECT_EQ(w.list->getItemImage(0, 0), frame.get());
    w.list->setItemEnabled(1, false);
    w.list->setItemTemplate(0, CName("Row"));
    w.list->refreshItems();
    CBaseNode* slot0 = w.list->getSlot(0);
    // The refresh writes to each slot from its own item: slot 1 keeps a null image and becomes
    // disabled, while slot 0 gets the frame and the template and stays enabled.
    EXPECT_EQ(tov::castTo<CSpriteNode>(slot0->getChild(1))->getAtlasTexture(), frame.get());
    EXPECT_EQ(tov::castTo<CSpriteNode>(w.list->getSlot(1)->getChild(1))->getAtlasTexture(), nullptr);
    EXPECT_EQ(tov::castTo<CControlNode>(slot0)->getTemplateName(), CName("Row"));
    EXPECT_TRUE(tov::castTo<CControlNode>(slot0)->isEnabled());
    EXPECT_FALSE(tov::castTo<CControlNode>(w.list->getSlot(1))->isEnabled());

    // Past either end the setters do nothing and the getters give nothing.
    w.list->setItemText(2, 0, CStringW(u"x"));
    w.list->setItemText(-1, 0, CStringW(u"x"));
    w.list->setItemText(0, -1, CStringW(u"x"));
    // These calls pass a real frame, so a setter that took a reference before checking its range
    // would show up in the count below.
    w.list->setItemImage(5, 0, frame.get());
    w.list->setItemImage(0, -2, frame.get());
    w.list->setItemTemplate(9, CName("Row"));
    w.list->setItemChecked(9, true);
    EXPECT_TRUE(w.list->getItemText(5, 0).empty());
    EXPECT_TRUE(w.list->getItemText(0, -1).empty());
    // Item 0 exists but has one image, so column 1 is past its end and gives null, as an item out
    // of range does.
    EXPECT_EQ(w.list->getItemImage(0, 1), nullptr);
    EXPECT_EQ(w.list->getItemImage(-1, 0), nullptr);
    EXPECT_TRUE(w.list->getItemTemplate(9).empty());
    EXPECT_FALSE(w.list->isItemChecked(9));
    EXPECT_FALSE(w.list->isItemEnabled(9));
    EXPECT_EQ(frame->getReferenceCount(), 3) << "the holder's, the item's and the slot's sprite's";
    EXPECT_EQ(w.list->getItemCount(), 2);

    // The references are released in two steps. Clearing the item drops the count from 3 to 2, and
    // the refresh that clears the sprite drops it to 1, leaving the holder's.
    w.list->setItemImage(0, 0, nullptr);
    EXPECT_EQ(frame->getReferenceCount(), 2) << "the slot's sprite still shows it";
    w.list->refreshItems();
    EXPECT_EQ(frame->getReferenceCount(), 1);
}

// Uses a list without an Element, since item storage and its limits need no slots.
TEST(ListNodeContentTest, ItemCountsAndInsertionsStayInsideTheItems) {
    CRefHolder<CListNode> list(new CListNode(CCreationParams(), nullptr, nullptr));
    list->setStrings(wideList({u"a", u"b", u"c"}));
    // Writes an empty item as "_", so that an inserted item can be seen in the result. The mark
    // also keeps the separator right: without it, an empty first item would leave the text empty
    // and the next item would get no space before it.
    auto texts = [&] {
        std::string text;
        for (const CStringW& s : list->getStrings()) {
            text += (text.empty() ? "" : " ") + (s.empty() ? std::string("_") : utf8(units(s)));
        }
        return text;
    };
    struct Case {
        const char* label;
        std::function<void()> change;
        const char* texts;
    };
    // The cases share one list and each starts from the texts the one before it left, so they
    // can't be reordered or run alone. Inserting accepts an index equal to the count, which
    // appends: with 3 items, 3 is valid and 4 is ignored. Removing needs an existing item, so with
    // 5 items index 5 is ignored. A negative count acts as 0.
    const Case cases[] = {
        {"insert past the end", [&] { list->insertItem(4); }, "a b c"},
        {"insert before the start", [&] { list->insertItem(-1); }, "a b c"},
        {"insert at the end", [&] { list->insertItem(3); }, "a b c _"},
        {"insert at the start", [&] { list->insertItem(0); }, "_ a b c _"},
        {"remove past the end", [&] { list->removeItem(5); }, "_ a b c _"},
        {"remove before the start", [&] { list->removeItem(-1); }, "_ a b c _"},
        {"remove the first", [&] { list->removeItem(0); }, "a b c _"},
        {"fewer", [&] { list->setItemCount(2); }, "a b"},
        {"a negative count", [&] { list->setItemCount(-3); }, ""},
    };
    for (const Case& c : cases) {
        c.change();
        EXPECT_EQ(texts(), c.texts) << c.label;
    }
    // 1 << 20 is 1048576, which is above the limit. The count is held at MAX_ITEMS, so a huge
    // request can't make the list allocate that many items.
    list->setItemCount(1 << 20);
    EXPECT_EQ(list->getItemCount(), CListNode::MAX_ITEMS);
    list->setItemCount(0);

    // Items hold their images and data with a reference until they go.
    CRefHolder<SAtlasTexture> frame(tov::test::makeFrameWithoutTexture());
    CRefHolder<CBaseNode> data(new CBaseNode(CCreationParams(), nullptr, nullptr));
    list->setItemCount(2);
    // Image column 3 on an item without images creates columns 0 to 2 as null, in the same way as
    // texts are padded.
    list->setItemImage(1, 3, frame.get());
    list->setItemData(1, data.get());
    // Setting the same object again must leave the count at 2, one for the holder and one for the
    // item. A second reference would leak, and a reference released before the new one is taken
    // could destroy an object with no other owner.
    list->setItemData(1, data.get());
    EXPECT_EQ(list->getItemData(1), data.get());
    EXPECT_EQ(list->getItemData(2), nullptr);
    EXPECT_EQ(list->getItemImage(1, 2), nullptr);
    EXPECT_EQ(data->getReferenceCount(), 2);
    // Removing the item drops both its image and its data, so the holders are left with the last
    // references.
    list->removeItem(1);
    EXPECT_EQ(frame->getReferenceCount(), 1);
    EXPECT_EQ(data->getReferenceCount(), 1);
}

// Gives the source values that differ from a new list's, such as not circular and orientation 3,
// so that a setting lost in the copy can't pass by matching its default.
TEST(ListNodeContentTest, ACopyHasItsOwnItemsAndSettings) {
    CRefHolder<CListNode> list(new CListNode(CCreationParams(), nullptr, nullptr));
    CRefHolder<SAtlasTexture> frame(tov::test::makeFrameWithoutTexture());
    CRefHolder<CBaseNode> data(new CBaseNode(CCreationParams(), nullptr, nullptr));
    list->setCircular(false);
    list->setOrientation(3);
    list->setSelectWhileListingOn(true);
    list->setStrings(wideList({u"a", u"b", u"c"}));
    list->setItemImage(1, 0, frame.get());
    list->setItemData(2, data.get());
    list->setItemChecked(0, true);
    list->setItemEnabled(1, false);
    list->setItemTemplate(2, CName("Row"));
    list->setSelectedIndex(2, false);
    list->setSeparationItemIndex(1);
    list->setSeparatorWidth(0.25f);

    // The holder owns the clone, and copy is a plain pointer into it that is valid as long as
    // copyNode keeps its reference.
    CRefHolder<CBaseNode> copyNode(list->clone(nullptr, nullptr));
    CListNode* copy = tov::castTo<CListNode>(copyNode.get());
    ASSERT_NE(copy, nullptr);
    EXPECT_FALSE(copy->isCircular());
    EXPECT_EQ(copy->getOrientation(), 3);
    EXPECT_TRUE(copy->isSelectWhileListingOn());
    EXPECT_EQ(copy->getSelectedIndex(), 2);
    EXPECT_EQ(copy->getSeparationItemIndex(), 1);
    EXPECT_EQ(copy->getSeparatorWidth(), 0.25f);
    EXPECT_EQ(copy->getStrings().size(), 3u);
    EXPECT_EQ(copy->getItemImage(1, 0), frame.get());
    EXPECT_EQ(copy->getItemData(2), data.get());
    EXPECT_TRUE(copy->isItemChecked(0));
    EXPECT_FALSE(copy->isItemEnabled(1));
    EXPECT_EQ(copy->getItemTemplate(2), CName("Row"));
    // The three references are the holder's, the source item's and the copied item's. The copy
    // shares the image and data objects but has its own items, which is why changing its text
    // leaves the source at "a".
    EXPECT_EQ(frame->getReferenceCount(), 3);
    EXPECT_EQ(data->getReferenceCount(), 3);
    copy->setItemText(0, 0, CStringW(u"changed"));
    EXPECT_EQ(utf8(units(list->getItemText(0, 0))), "a");
    // Drops the last reference and destroys the copy, which must give back exactly the references
    // its items took. The copy pointer is dangling from here on.
    copyNode.set(nullptr);
    EXPECT_EQ(frame->getReferenceCount(), 2);
    EXPECT_EQ(data->getReferenceCount(), 2);
}

// A key is left out when its value equals the default, so saved files stay short and a missing key
// has to read back as that default.
TEST(ListNodeContentTest, TheKeysAreWrittenWhereTheyDifferFromTheDefaults) {
    // The setup takes the list as an argument because a new list is made for each case. The key is
    // looked up in what that list serializes.
    struct Case {
        const char* label;
        std::function<void(CListNode*)> set;
        const char* key;
        bool written;
    };
    // A gap of 0.0000005 is not written, so the width is compared with zero within a small
    // tolerance; -0.5 is well outside it and is written. A separation index of 0 must be written,
    // because the default is -1 and 0 means a gap after the first slot. Items without texts still
    // write Strings, as they count as empty strings.
    const Case cases[] = {
        {"an empty list has no count", [](CListNode*) {}, "ItemsCount", false},
        {"an empty list has no strings", [](CListNode*) {}, "Strings", false},
        {"items give a count", [](CListNode* l) { l->setItemCount(3); }, "ItemsCount", true},
        {"items give strings", [](CListNode* l) { l->setItemCount(3); }, "Strings", true},
        {"a tiny gap", [](CListNode* l) { l->setSeparatorWidth(0.0000005f); }, "SeparatorWidth", false},
        {"a negative gap", [](CListNode* l) { l->setSeparatorWidth(-0.5f); }, "SeparatorWidth", true},
        {"no separation", [](CListNode*) {}, "SeparationItemIndex", false},
        {"a separation after slot 0", [](CListNode* l) { l->setSeparationItemIndex(0); },
         "SeparationItemIndex", true},
        {"circular", [](CListNode*) {}, "Circular", false},
        {"not circular", [](CListNode* l) { l->setCircular(false); }, "Circular", true},
        {"a selection",
         [](CListNode* l) {
             l->setStrings(wideList({u"a", u"b"}));
             l->selectItem(1);
         },
         "SelectedItem", true},
        {"a top item",
         [](CListNode* l) {
             l->setItemCount(5);
             l->setTopItem(2);
         },
         "TopItem", true},
        {"an orientation", [](CListNode* l) { l->setOrientation(2); }, "Orientation", true},
        {"selecting while listing", [](CListNode* l) { l->setSelectWhileListingOn(true); },
         "IsSelectWhileListingOn", true},
    };
    for (const Case& c : cases) {
        CRefHolder<CListNode> list(new CListNode(CCreationParams(), nullptr, nullptr));
        c.set(list.get());
        CRefHolder<CProperties> properties(new CProperties(nullptr));
        list->serialize(properties.get());
        EXPECT_EQ(properties->hasProperty(c.key), c.written) << c.label;
    }

    // Three items without texts write three empty strings.
    CRefHolder<CListNode> list(new CListNode(CCreationParams(), nullptr, nullptr));
    list->setItemCount(3);
    const std::string text = tov::test::savedSceneText(list.get());
    EXPECT_NE(text.find("<int Name=\"ItemsCount\" Value=\"3\" />"), std::string::npos) << text;
    // The match is exact, including the CRLF line ends and the tabs for the nesting depth, so a
    // change to the writer's layout fails here even if the values are right.
    const std::string strings = "<stringwArray Name=\"Strings\">\r\n\t\t\t<stringw Value=\"\" />\r\n"
                                "\t\t\t<stringw Value=\"\" />\r\n\t\t\t<stringw Value=\"\" />\r\n"
                                "\t\t</stringwArray>";
    EXPECT_NE(text.find(strings), std::string::npos) << text;
}

// A list's items cost a scene file's load as nodes do: a small file that includes a long list
// twice (the second a copy from the cache) stops at the load's bound.
TEST(ListNodeContentTest, AFileOfLongListsStopsAtTheLoadsBound) {
    // The count is the largest 32-bit integer, which the list holds at MAX_ITEMS. The cost of a
    // load therefore comes from the held count, not from the number in the file.
    const std::string list = "<SceneNode Type=\"BaseNode\"><SceneNode Type=\"ListNode\"><Properties>"
                             "<int Name=\"ItemsCount\" Value=\"2147483647\"/></Properties></SceneNode></SceneNode>";
    tov::test::SLoaderWorld world;
    world.addFile(u"lists/long.tscn", list);
    world.addFile(u"lists/top.tscn", "<SceneNode Type=\"BaseNode\"><SceneNode File=\"long.tscn\"/>"
                                     "<SceneNode File=\"long.tscn\"/></SceneNode>");
    {
        // Loading the long list alone first proves that a single one is accepted, so the failure
        // below can come only from the two together. The braces release this reference before the
        // second load.
        CRefHolder<CBaseNode> alone(
            dynamic_cast<CBaseNode*>(world.request(tov::content::CONTENT_TYPE_SCENE_NODE, u"lists/long.tscn")));
        ASSERT_NE(alone.get(), nullptr) << "a list of the most items fits one load";
        EXPECT_EQ(tov::castTo<CListNode>(alone->getChild(0))->getItemCount(), CListNode::MAX_ITEMS);
    }
    // Capture starts after the first load, so the lines compared below belong to the load of
    // top.tscn.
    tov::test::CLogCapture capture;
    tov::content::IContentObject* top = world.request(tov::content::CONTENT_TYPE_SCENE_NODE, u"lists/top.tscn");
    EXPECT_EQ(top, nullptr) << "two lists of the most items are past the bound";
    EXPECT_EQ(capture.lines(), std::vector<std::string>{"ERR: Scene file makes more than 100000 nodes: lists/top.tscn"});
    // The request should have failed. If it did not, the raw pointer carries a reference that has
    // to be given back, or the failed test would leak the whole tree too.
    if (top != nullptr) {
        top->release();
    }
}

TEST(ListNodeContentTest, AFileSetsTheListInKeyOrder) {
    CRefHolder<tov::scene::CNodeFactory> factory(new tov::scene::CNodeFactory());
    CRefHolder<CBaseNode> root(new CBaseNode(CCreationParams(), nullptr, nullptr));
    // Three lists are read from one text: one with valid keys, one whose keys have the wrong type
    // or range, and one with counts at the largest integer. In the first, Strings follows
    // ItemsCount and SelectedItem, so it replaces the five items after the selection was made.
    const char* const scene = R"(<SceneNode Type="BaseNode"><SceneNode Type="ListNode"><Properties>
  <string Name="Name" Value="list"/><int Name="ItemsCount" Value="5"/><int Name="SelectedItem" Value="4"/>
  <bool Name="Circular" Value="false"/><int Name="Orientation" Value="3"/><int Name="TopItem" Value="1"/>
  <stringwArray Name="Strings"><stringw Value="one"/><stringw Text="two"/></stringwArray>
  <bool Name="IsSelectWhileListingOn" Value="true"/><int Name="SeparationItemIndex" Value="2"/>
  <float Name="SeparatorWidth" Value="0.5"/>
</Properties></SceneNode>
<SceneNode Type="ListNode"><Properties><string Name="Name" Value="broken"/>
  <string Name="Circular" Value="true"/><int Name="Orientation" Value="4"/><string Name="ItemsCount" Value="3"/>
  <int Name="Strings" Value="3"/><float Name="TopItem" Value="1"/>
</Properties></SceneNode>
<SceneNode Type="ListNode"><Properties><string Name="Name" Value="huge"/>
  <int Name="ItemsCount" Value="2147483647"/><int Name="SelectedItem" Value="2147483647"/>
</Properties></SceneNode></SceneNode>)";
    // The properties of the text's outermost node go to the node passed in, and its children are
    // added below it. That is why the lists are looked up under root.
    ASSERT_TRUE(tov::test::loadSceneText(root.get(), scene, factory.get()));
    auto listNamed = [&](const char* name) {
        return tov::castTo<CListNode>(root->findChildByName(CName(name), 1));
    };

    const CListNode* list = listNamed("list");
    ASSERT_NE(list, nullptr);
    // Strings sets the count as well: the five items from ItemsCount become two.
    EXPECT_EQ(list->getItemCount(), 2) << "the strings come after the count";
    EXPECT_EQ(utf8(units(list->getItemText(1, 0))), "two") << "the text of an attribute of another name";
    EXPECT_FALSE(list->isCircular());
    EXPECT_EQ(list->getOrientation(), 3);
    EXPECT_TRUE(list->isSelectWhileListingOn());
    EXPECT_EQ(list->getSelectedIndex(), 1) << "4 of 5, held at the end of the 2 strings";
    EXPECT_EQ(list->getSeparationItemIndex(), 2);
    EXPECT_EQ(list->getSeparatorWidth(), 0.5f);

    const CListNode* broken = listNamed("broken");
    ASSERT_NE(broken, nullptr);
    // A new list is circular, so false here shows that the mistyped value was applied as false and
    // not skipped. The other bad values end at 0: orientation 4 is one past the range, and the
    // count, strings and top item have the wrong type.
    EXPECT_FALSE(broken->isCircular()) << "a string is read as false";
    EXPECT_EQ(broken->getOrientation(), 0);
    EXPECT_EQ(broken->getItemCount(), 0);
    EXPECT_EQ(broken->getTopItem(), 0);

    const CListNode* huge = listNamed("huge");
    ASSERT_NE(huge, nullptr);
    EXPECT_EQ(huge->getItemCount(), CListNode::MAX_ITEMS);
    // The selection is held at the last item instead of wrapping, although this list is circular
    // by default. With the count held at MAX_ITEMS, the last index is one less.
    EXPECT_EQ(huge->getSelectedIndex(), CListNode::MAX_ITEMS - 1);

    // What the list writes reads back the same.
    CRefHolder<CListNode> again(new CListNode(CCreationParams(), nullptr, nullptr));
    // Here the saved list is itself the outermost node, so its keys are loaded straight into the
    // new list. The same text has to restore the strings before the selection can be compared.
    ASSERT_TRUE(tov::test::loadSceneText(again.get(), tov::test::savedSceneText(list), factory.get()));
    EXPECT_TRUE(tov::CPropertyDataStringWArray::valuesEqual(again->getStrings(), list->getStrings()));
    EXPECT_EQ(again->getSelectedIndex(), list->getSelectedIndex());
    EXPECT_EQ(again->getOrientation(), 3);
    EXPECT_EQ(again->getSeparatorWidth(), 0.5f);
}

TEST(ListNodeContentTest, ThePropertiesReachTheListThroughItsOperations) {
    const tov::PropertyList& properties = CListNode::getStaticPropertyList();
    // The list's property table begins with the properties of its control base, so its own nine
    // start at this offset. Counting from the base's size keeps the test valid when the base gains
    // a property.
    const uint32_t control = CControlNode::getStaticPropertyList().size();
    const char* const names[] = {
        "Circular",   "Orientation", "IsSelectWhileListingOn", "SelectedItem",  "TopItem",
        "ItemsCount", "Strings",     "SeparationItemIndex",    "SeparatorWidth"};
    ASSERT_EQ(properties.size(), control + 9);
    // Checks the order as well as the names.
    for (uint32_t i = 0; i < 9; ++i) {
        EXPECT_EQ(std::string(properties[control + i].getName().c_str()), names[i]) << i;
    }

    CRefHolder<CListNode> list(new CListNode(CCreationParams(), nullptr, nullptr));
    // Sets a value by property name, the way generic code does, so the checks below cover the link
    // from the table to the list's own operations and their range rules.
    auto set = [&](const char* name, const tov::CPropertyDataPtr& value) {
        tov::findProperty(properties, name)->set(list.get(), value);
    };
    auto get = [&](const char* name) { return tov::findProperty(properties, name)->get(list.get()); };
    set("Strings", tov::makePropertyData(wideList({u"x", u"y", u"z"})));
    EXPECT_EQ(list->getItemCount(), 3);
    EXPECT_EQ(tov::getPropertyStringWArray(get("Strings")).size(), 3u);
    set("SelectedItem", tov::makePropertyData(int32_t(-1)));
    // With three items in a circular list, -1 wraps to the last one, index 2. A plain assignment
    // would have stored -1.
    EXPECT_EQ(list->getSelectedIndex(), 2) << "selected through selectItem, wrapped";
    set("Orientation", tov::makePropertyData(int32_t(9)));
    EXPECT_EQ(list->getOrientation(), 0);
    set("ItemsCount", tov::makePropertyData(int32_t(1)));
    EXPECT_EQ(tov::getPropertyInt(get("ItemsCount")), 1);
    set("Strings", tov::makePropertyData(u"not a list"));
    // The list still had one item from the count set before. A value of the wrong type reads as an
    // empty string list, which removes that item instead of leaving the list unchanged.
    EXPECT_EQ(list->getItemCount(), 0);
}

} // namespace

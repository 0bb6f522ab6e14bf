/*
 * Drives a list through presses, keys, hovers and its slider, then compares the top item, the
 * selected index, the text of the slots and the events posted. The top item is the one in slot 0,
 * and buttons, slider and selections move it under the same rule: a circular list wraps, another
 * stops at its last page. run returns the events since its last call, so a bare call drops those
 * of the setup. notifyPress calls the list directly, while click, moveTo and keyDown go through a
 * delivery, which changes the order in which posted events come out.
 */
#include "engine/gui/ListNode.h"

#include "engine/gui/ButtonNode.h"
#include "engine/gui/CheckBoxNode.h"
#include "engine/gui/SliderNode.h"
#include "engine/platform/DeviceEvents.h"
#include "engine/scene/SceneEvents.h"
#include "tests/support/ControlSupport.h"
#include "tests/support/ListSupport.h"
#include "tests/support/NodeClassSupport.h"
#include "tests/support/SceneSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

using tov::core::CName;
using tov::core::CRefHolder;
using tov::core::CVector3d;
using tov::scene::CBaseListNode;
using tov::scene::CBaseNode;
using tov::scene::CControlNode;
using tov::scene::CListNode;
using tov::test::addNode;
using tov::test::deliverInput;
using tov::test::SListSetup;
using tov::test::SListWorld;

// The list's own button, as a control.
CControlNode* button(const SListWorld& w, bool next) {
    return tov::castTo<CControlNode>(next ? w.list->getNextButton() : w.list->getPrevButton());
}

// Offers list the press notification of pressed; whether the list took it.
bool notifyPress(CListNode* list, CBaseNode* pressed) {
    // The event starts with one reference, which is given up only after the list has answered. As
    // the list is called directly, with no routing through parents, the result is the list's own
    // answer.
    tov::CEventSceneNotifyPress* press = new tov::CEventSceneNotifyPress(pressed);
    const bool taken = list->handleEvent(press);
    press->release();
    return taken;
}

bool keyDown(CBaseNode* node, uint32_t key) {
    return deliverInput(node, new tov::CEventKeyDown(0, key, false, false, false));
}

// The labels of the arrow key test print these as numbers: "key 38" in a failure is kUp.
constexpr uint32_t kLeft = 37;
constexpr uint32_t kUp = 38;
constexpr uint32_t kRight = 39;
constexpr uint32_t kDown = 40;

// Vertical lists of 3 and 4 rows and a grid of 3 columns by 2 rows.
SListSetup rowsSetup(int32_t rows, bool circular, int32_t items) {
    SListSetup setup;
    // Thirty units of height for each row give that many slots: rows 3 makes 90, and rows 0 makes
    // a list without slots for the clamp case. Element and orientation stay as the setup has them.
    setup.listBounds = CVector3d(100, 30.0f * rows, 0);
    setup.circular = circular;
    setup.items = items;
    return setup;
}

SListSetup gridSetup(int32_t orientation, bool circular, int32_t items) {
    SListSetup setup;
    // 300 by 100 over an Element of 100 by 50 gives 6 slots in orientations 2 and 3. In
    // orientation 0 the same sizes give one column of 2, in orientation 1 one row of 3.
    setup.listBounds = CVector3d(300, 100, 0);
    setup.elementBounds = CVector3d(100, 50, 0);
    setup.orientation = orientation;
    setup.circular = circular;
    setup.items = items;
    return setup;
}

TEST(ListNodeTest, TheListIsAControlOfItsOwnKindWithAnUnlistedItemsContainer) {
    CRefHolder<CListNode> list(new CListNode(tov::content::CCreationParams(), nullptr, nullptr));
    tov::test::expectNodeClass(list.get(), 14, 13, 17, u"ListNode");
    EXPECT_TRUE(list->isKindOf(5));
    CRefHolder<CBaseListNode> base(new CBaseListNode(tov::content::CCreationParams(), nullptr, nullptr));
    tov::test::expectNodeClass(base.get(), 13, 5, 14, u"BaseListNode");

    EXPECT_TRUE(list->isFocusOnHover());
    EXPECT_TRUE(list->isCircular());
    EXPECT_EQ(list->getSeparationItemIndex(), -1);
    ASSERT_EQ(list->getChildCount(), 1u);
    CBaseNode* container = list->getItemsContainer();
    EXPECT_EQ(list->getChild(0), container);
    EXPECT_TRUE(container->isUnlisted());
    EXPECT_EQ(container->getParent(), list.get());

    // Neither copied nor saved: a clone has a container of its own and no other child.
    CRefHolder<CBaseNode> copy(list->clone(nullptr, nullptr));
    // A container copied along with the children would make this 2, as the clone already makes its
    // own.
    ASSERT_EQ(copy->getChildCount(), 1u);
    EXPECT_NE(tov::castTo<CListNode>(copy.get())->getItemsContainer(), container);
    EXPECT_EQ(tov::test::savedSceneText(list.get()).find("<SceneNode Type=\"BaseNode\""), std::string::npos);
    // Removing every child leaves the list's own reference to its container.
    list->removeAllChildren();
    // The container is still valid here because the list holds a reference besides the one its
    // children had; only the parent is gone.
    EXPECT_EQ(list->getItemsContainer()->getParent(), nullptr);
    EXPECT_EQ(list->getSlotCount(), 0);
}

TEST(ListNodeTest, TheWindowWrapsOrStopsAtTheEnds) {
    enum EAction { SET_TOP, SELECT, SCROLL_TO, PRESS_PREV, PRESS_NEXT, SLIDER, COUNT };
    struct Case {
        const char* label;
        SListSetup setup;
        int32_t topFirst;
        EAction action;
        // A float for the sake of the slider case; the other actions use it cut to a whole number,
        // and the presses ignore it.
        float argument;
        int32_t top;
        int32_t selected;
        const char* shown;
    };
    // With 10 items and 4 slots the last page starts at 6, so a top of 9 ends there. Scrolling to
    // an item selects it and makes it the top before the clamp: item 8 gives top 6 and selection
    // 8. In a circular list of 5, selecting -1 gives item 4 and, as that was not shown, top 4. A
    // press moves the top by one line, which is 3 items in orientation 3 and 2 in orientation 2.
    const Case cases[] = {
        {"circular, the window wraps", rowsSetup(3, true, 5), 0, SET_TOP, 3, 3, 0, "3 4 0"},
        {"circular, fewer items than slots", rowsSetup(5, true, 3), 0, SET_TOP, 2, 0, 0, "0 1 2 - -"},
        {"not circular, the top stops at the last page", rowsSetup(4, false, 10), 0, SET_TOP, 9, 6, 0,
         "6 7 8 9"},
        {"not circular, a negative top", rowsSetup(4, false, 10), 6, SET_TOP, -3, 0, 0, "0 1 2 3"},
        {"a selection past the end is held and scrolled in", rowsSetup(3, false, 5), 0, SELECT, 7, 2, 4,
         "2 3 4"},
        {"a shown selection keeps the window", rowsSetup(3, true, 5), 0, SELECT, 2, 0, 2, "0 1 2"},
        {"circular, a selection before the start", rowsSetup(3, true, 5), 0, SELECT, -1, 4, 4, "4 0 1"},
        {"scrolling to an item clamps the top only", rowsSetup(4, false, 10), 0, SCROLL_TO, 8, 6, 8,
         "6 7 8 9"},
        {"circular, the previous line of the top is the last", rowsSetup(3, true, 5), 0, PRESS_PREV, 0, 4, 0,
         "4 0 1"},
        {"not circular, no line before the first", rowsSetup(3, false, 5), 0, PRESS_PREV, 0, 0, 0, "0 1 2"},
        {"not circular, no line after the last page", rowsSetup(4, false, 10), 6, PRESS_NEXT, 0, 6, 0,
         "6 7 8 9"},
        {"a grid scrolls by a row of columns", gridSetup(3, false, 20), 0, PRESS_NEXT, 0, 3, 0,
         "3 4 5 6 7 8"},
        {"a grid of columns scrolls by a column of rows", gridSetup(2, false, 20), 0, PRESS_NEXT, 0, 2, 0,
         "2 3 4 5 6 7"},
        {"the slider's whole lines", gridSetup(3, false, 20), 0, SLIDER, 2.7f, 6, 0, "6 7 8 9 10 11"},
        {"fewer items pull the top back", rowsSetup(4, false, 10), 6, COUNT, 6, 2, 0, "2 3 4 5"},
        {"an empty list", rowsSetup(4, false, 10), 6, COUNT, 0, 0, 0, "- - - -"},
    };
    for (const Case& c : cases) {
        SListWorld w(c.setup);
        w.list->setTopItem(c.topFirst);
        ASSERT_EQ(w.list->getTopItem(), c.topFirst) << c.label;
        const int32_t value = static_cast<int32_t>(c.argument);
        switch (c.action) {
        case SET_TOP:
            w.list->setTopItem(value);
            break;
        case SELECT:
            w.list->setSelectedIndex(value, true);
            break;
        case SCROLL_TO:
            w.list->scrollToItem(value);
            break;
        case PRESS_PREV:
        case PRESS_NEXT:
            EXPECT_TRUE(notifyPress(w.list, button(w, c.action == PRESS_NEXT))) << c.label;
            break;
        case SLIDER: {
            w.list->getSlider()->setValue(c.argument);
            tov::CEventSceneNotifyValueChanged* changed =
                new tov::CEventSceneNotifyValueChanged(w.list->getSlider());
            EXPECT_TRUE(w.list->handleEvent(changed)) << c.label;
            changed->release();
            break;
        }
        case COUNT:
            w.list->setItemCount(value);
            break;
        }
        EXPECT_EQ(w.list->getTopItem(), c.top) << c.label;
        EXPECT_EQ(w.list->getSelectedIndex(), c.selected) << c.label;
        EXPECT_EQ(w.shown(), c.shown) << c.label;
    }
}

TEST(ListNodeTest, ItemsMapToSlotsThroughTheWrappedWindow) {
    struct Case {
        const char* label;
        SListSetup setup;
        int32_t top;
        std::function<int32_t(CListNode*)> query;
        int32_t expected;
    };
    // Each of these takes a number and returns a function that is run later, on the list built for
    // its case.
    auto slotOf = [](int32_t item) { return [item](CListNode* list) { return list->getSlotOfItem(item); }; };
    auto wrap = [](int32_t index) { return [index](CListNode* list) { return list->wrapIndex(index); }; };
    auto clamp = [](int32_t top) { return [top](CListNode* list) { return list->clampTopItem(top); }; };
    const Case cases[] = {
        {"slot of the first item after the wrap", rowsSetup(3, true, 5), 3, slotOf(0), 2},
        {"slot of an item outside the window", rowsSetup(3, true, 5), 3, slotOf(2), -1},
        {"slot of the top item", rowsSetup(3, true, 5), 3, slotOf(3), 0},
        {"slot of an item below the window", rowsSetup(3, false, 10), 0, slotOf(7), 7},
        {"slot of an item above the window", rowsSetup(3, false, 10), 5, slotOf(2), -3},
        {"slot of a negative item", rowsSetup(3, true, 5), 3, slotOf(-1), -1},
        {"slot in an empty list", rowsSetup(3, true, 0), 0, slotOf(0), -1},
        {"circular wrap of minus the count", rowsSetup(3, true, 5), 0, wrap(-5), 0},
        {"circular wrap of minus one", rowsSetup(3, true, 5), 0, wrap(-1), 4},
        {"circular wrap past the end", rowsSetup(3, true, 5), 0, wrap(12), 2},
        {"held at the start", rowsSetup(3, false, 5), 0, wrap(-5), 0},
        {"held at the start from minus one", rowsSetup(3, false, 5), 0, wrap(-1), 0},
        {"held at the end", rowsSetup(3, false, 5), 0, wrap(9), 4},
        {"wrap in an empty list", rowsSetup(3, true, 0), 0, wrap(3), 0},
        {"clamp to the last page", rowsSetup(4, false, 10), 0, clamp(9), 6},
        {"clamp inside", rowsSetup(4, false, 10), 0, clamp(5), 5},
        {"clamp of a circular list wraps", rowsSetup(4, true, 10), 0, clamp(-1), 9},
        {"clamp of a grid to its last page", gridSetup(3, false, 20), 0, clamp(16), 15},
        {"clamp of a grid is not rounded to a row", gridSetup(3, false, 20), 0, clamp(14), 14},
        {"clamp without slots", rowsSetup(0, false, 10), 0, clamp(5), 0},
    };
    for (const Case& c : cases) {
        SListWorld w(c.setup);
        w.list->setTopItem(c.top);
        EXPECT_EQ(c.query(w.list), c.expected) << c.label;
    }

    SListWorld grid(gridSetup(3, false, 20));
    int32_t visible, perLine, lines;
    grid.list->getPageMetrics(visible, perLine, lines);
    EXPECT_EQ(visible, 2);
    EXPECT_EQ(perLine, 3);
    // 20 items at 3 to a line fill 6 lines and start a seventh, so the division rounds up. The
    // slider counts in lines, not items: 7 at most, a page of 2, and for top item 7 the value 7 /
    // 3, rounded down to 2.
    EXPECT_EQ(lines, 7);
    EXPECT_EQ(grid.list->getSlider()->getMaxValue(), 7.0f);
    EXPECT_EQ(grid.list->getSlider()->getPageSize(), 2.0f);
    grid.list->setTopItem(7);
    EXPECT_EQ(grid.list->getSlider()->getValue(), 2.0f) << "the top item's line";
}

TEST(ListNodeTest, TheScrollButtonsAreEnabledWhereTheyCanScroll) {
    SListWorld w(rowsSetup(4, false, 10));
    struct Case {
        int32_t top;
        bool prev;
        bool next;
    };
    // 10 items in 4 slots leave 6 as the last top, so that is where the next button goes off; the
    // previous one is off at 0 only.
    for (const Case& c : {Case{0, false, true}, Case{3, true, true}, Case{6, true, false}}) {
        w.list->setTopItem(c.top);
        EXPECT_EQ(button(w, false)->isEnabled(), c.prev) << "top " << c.top;
        EXPECT_EQ(button(w, true)->isEnabled(), c.next) << "top " << c.top;
    }
    // A circular list leaves them as they are.
    SListWorld circular(rowsSetup(4, true, 10));
    EXPECT_TRUE(button(circular, false)->isEnabled());
    w.list->setNavigationButtonsVisible(false);
    EXPECT_FALSE(w.list->getPrevButton()->isVisible());
    EXPECT_FALSE(w.list->getNextButton()->isVisible());
}

TEST(ListNodeTest, ArrowKeysStepTheSelectionAlongTheOrientation) {
    struct Case {
        int32_t orientation;
        uint32_t key;
        int32_t from;
        int32_t to;
    };
    // A 3 x 2 grid (one column or one row for the line orientations) of 20 items.
    const Case cases[] = {
        {0, kUp, 5, 4},    {0, kDown, 5, 6},   {0, kLeft, 5, 5}, {0, kRight, 5, 5},  {1, kLeft, 5, 4},
        {1, kRight, 5, 6}, {1, kUp, 5, 5},     {1, kDown, 5, 5}, {2, kLeft, 5, 3},   {2, kRight, 5, 7},
        {2, kUp, 5, 4},    {2, kDown, 5, 6},   {3, kLeft, 5, 4}, {3, kRight, 5, 6},  {3, kUp, 5, 2},
        {3, kDown, 5, 8},  {0, kDown, 19, 19}, {0, kUp, 0, 0},   {3, kDown, 18, 19}, {2, kRight, 19, 19},
    };
    for (const Case& c : cases) {
        const std::string label = "orientation " + std::to_string(c.orientation) + " key " +
                                  std::to_string(c.key) + " from " + std::to_string(c.from);
        SListWorld w(gridSetup(c.orientation, false, 20));
        w.list->setSelectedIndex(c.from, true);
        w.run();
        // A key that cannot move the selection has to come back as not taken and post nothing, so
        // that a parent can use it to move the focus.
        EXPECT_EQ(keyDown(w.list, c.key), c.to != c.from) << label;
        EXPECT_EQ(w.list->getSelectedIndex(), c.to) << label;
        EXPECT_TRUE(w.list->isItemVisible(c.to)) << label << ": scrolled in";
        EXPECT_EQ(w.run(), c.to != c.from ? "69 " + std::to_string(c.to) : "") << label;
    }
}

TEST(ListNodeTest, DownOnTheLastItemLeavesTheListUnlessItIsCircular) {
    for (bool circular : {false, true}) {
        SCOPED_TRACE(circular ? "circular" : "not circular");
        SListWorld w(rowsSetup(3, circular, 5));
        // The list and a button below it in a form that moves the focus between them.
        CControlNode* form = addNode<CControlNode>(w.world.panel(), "form");
        form->setDefaultFocusObject(CName("list"));
        w.list->setParent(form);
        CControlNode* below = addNode<CControlNode>(form, "below");
        w.list->setNavDownObjectName(CName("below"));
        // The top is set before the selection so that item 4 is already shown, in slot 2, and the
        // window stays. Selected from top 0 in the circular list, it would become the top and sit
        // in slot 0.
        w.list->setTopItem(2);
        w.list->setSelectedIndex(4, true);
        form->setFocus(true);
        ASSERT_TRUE(w.list->isFocused());
        CControlNode* lastSlot = tov::castTo<CControlNode>(w.list->getSlot(2));
        EXPECT_TRUE(lastSlot->isFocused()) << "the selected item's slot has the focus";

        // The key goes in at the form. A list that is not circular cannot step past item 4 and
        // leaves the key, so the focus moves to the control named for down; a circular one takes
        // it and wraps to item 0.
        EXPECT_TRUE(keyDown(form, kDown));
        EXPECT_EQ(below->isFocused(), !circular);
        EXPECT_EQ(w.list->isFocused(), circular);
        EXPECT_EQ(w.list->getSelectedIndex(), circular ? 0 : 4);
        EXPECT_EQ(w.list->getTopItem(), circular ? 0 : 2);
        if (circular) {
            EXPECT_TRUE(tov::castTo<CControlNode>(w.list->getSlot(0))->isFocused())
                << "scrolled in and focused";
        }
    }
}

TEST(ListNodeTest, PressingASlotSelectsItsItemWithoutTheSelectionEvent) {
    SListWorld w(rowsSetup(3, true, 5));
    w.run();
    w.click(w.slotCentre(1));
    // Posted 70, then 68; what a delivery posts arrives last first.
    EXPECT_EQ(w.run(), "68 70 1 Element1");
    EXPECT_EQ(w.list->getSelectedIndex(), 1);
    EXPECT_EQ(w.ids.find("65"), std::string::npos) << "the slot's click is consumed: " << w.ids;
    EXPECT_EQ(w.ids.find("67"), std::string::npos) << "and its press: " << w.ids;

    w.click(w.slotCentre(1));
    EXPECT_EQ(w.run(), "70 1 Element1") << "the selection stays: no 68";

    // The slots show the window: slot 2 of the window from item 3 is item 0.
    w.list->setTopItem(3);
    w.run();
    w.click(w.slotCentre(2));
    EXPECT_EQ(w.run(), "68 70 0 Element2");
    EXPECT_EQ(w.list->getSelectedIndex(), 0);

    // A press of another control inside a slot selects as the slot does, with its own name.
    CBaseNode* face = w.list->getSlot(0)->findChildByName(CName("face"), 1);
    EXPECT_TRUE(notifyPress(w.list, face));
    EXPECT_EQ(w.run(), "70 3 face 68") << "posted outside a delivery, in order";
    // Presses of controls the list does not know rise further.
    EXPECT_FALSE(notifyPress(w.list, w.list));
    EXPECT_FALSE(notifyPress(w.list, w.list->getSlider()));
    EXPECT_EQ(w.run(), "");
}

TEST(ListNodeTest, TheCheckBoxOfASlotChecksItsItemOnly) {
    SListWorld w(rowsSetup(3, true, 5));
    // A shown selection: taking the focus scrolls the selection in.
    w.list->scrollToItem(1);
    w.run();
    w.click(w.checkBoxCentre(1));
    EXPECT_EQ(w.run(), "71 2 1");
    EXPECT_TRUE(w.list->isItemChecked(2));
    EXPECT_EQ(w.list->getSelectedIndex(), 1);
    EXPECT_EQ(w.list->getTopItem(), 1);
    EXPECT_NE(w.ids.find("68"), std::string::npos) << "the check box's own 68 rises past the list: " << w.ids;

    w.click(w.checkBoxCentre(1));
    EXPECT_EQ(w.run(), "71 2 0");
    EXPECT_FALSE(w.list->isItemChecked(2));

    // Refreshing shows each item's flag in its slot's check box.
    w.list->setItemChecked(3, true);
    // The flag alone does not reach the check box. With the top at 1, item 3 is in slot 2.
    w.list->refreshItems();
    auto boxOf = [&](int32_t slot) {
        return tov::castTo<tov::scene::CCheckBoxNode>(
            w.list->getSlot(slot)->findChildByName(CName("CheckBox"), 1));
    };
    EXPECT_FALSE(boxOf(1)->isChecked());
    EXPECT_TRUE(boxOf(2)->isChecked());
}

TEST(ListNodeTest, TheScrollButtonsSelectTheNewTopItemWhenAsked) {
    struct Case {
        const char* label;
        bool selectWhileListing;
        bool next;
        const char* events;
        int32_t selected;
    };
    // When asked, the selection follows the new top: next gives item 1, and prev from 0 wraps to
    // item 4 because the list is circular. Otherwise the window moves and the selection stays at
    // 0.
    const Case cases[] = {
        {"next, selecting", true, true, "68 69 1", 1},
        {"next", false, true, "68", 0},
        {"prev, selecting", true, false, "68 69 4", 4},
    };
    for (const Case& c : cases) {
        SListWorld w(rowsSetup(3, true, 5));
        w.list->setSelectWhileListingOn(c.selectWhileListing);
        w.run();
        w.click(w.partCentre(button(w, c.next)));
        EXPECT_EQ(w.run(), c.events) << c.label;
        EXPECT_EQ(w.list->getSelectedIndex(), c.selected) << c.label;
    }
    // A button that cannot scroll posts nothing.
    SListWorld w(rowsSetup(3, false, 5));
    w.run();
    // The press is still taken at the end of the list, so it does not rise to a parent as if the
    // button were unknown.
    EXPECT_TRUE(notifyPress(w.list, button(w, false)));
    EXPECT_EQ(w.run(), "");
}

TEST(ListNodeTest, HoveringASlotTellsItsItem) {
    SListWorld w(rowsSetup(3, true, 5));
    w.list->scrollToItem(2);
    w.run();
    w.moveTo(w.slotCentre(1));
    // Item 2 is at the top, so slot 1 is item 3. Moving on to slot 2 first reports leaving item 3
    // and then entering item 4.
    EXPECT_EQ(w.run(), "72 3");
    w.moveTo(w.slotCentre(2));
    EXPECT_EQ(w.run(), "73 3 72 4");
    w.moveTo(tov::core::CVector2d(300, 300));
    EXPECT_EQ(w.run(), "73 4");

    // A control inside a slot hovers its slot, which alone tells its item.
    w.moveTo(w.checkBoxCentre(0));
    EXPECT_EQ(w.run(), "72 2");
    CBaseNode* box = w.list->getSlot(0)->findChildByName(CName("CheckBox"), 1);
    tov::CEventSceneNotifyHoverSet* hover = new tov::CEventSceneNotifyHoverSet(nullptr, box);
    // The hover of the inner control is left alone; if the list answered it too, the item would be
    // told twice.
    EXPECT_FALSE(w.list->handleEvent(hover));
    hover->release();
    EXPECT_EQ(w.run(), "");

    // A slot without items still takes its hover, telling nothing.
    w.list->setItemCount(0);
    w.run();
    hover = new tov::CEventSceneNotifyHoverSet(nullptr, w.list->getSlot(0));
    // Slot objects outlive their items, so a hover can arrive for a slot that stands for no item
    // and must not report an index.
    EXPECT_TRUE(w.list->handleEvent(hover));
    hover->release();
    EXPECT_EQ(w.run(), "");
}

TEST(ListNodeTest, ADisabledOrHiddenListTakesNoInputOnItsParts) {
    enum EState { ENABLED, DISABLED, HIDDEN };
    for (EState state : {ENABLED, DISABLED, HIDDEN}) {
        const bool takes = state == ENABLED;
        SCOPED_TRACE(takes ? "enabled" : state == DISABLED ? "disabled" : "hidden");
        SListWorld w(rowsSetup(3, true, 5));
        // The hover is set while the list still takes input. The clicks below do not move it, so
        // slot 1 is still hovered at the end in all three states.
        w.moveTo(w.slotCentre(1));
        EXPECT_EQ(w.run(), "72 1");
        w.list->setEnabled(state != DISABLED);
        w.list->setVisible(state != HIDDEN);
        w.click(w.slotCentre(1));
        w.click(w.partCentre(w.list->getNextButton()));
        EXPECT_EQ(w.run(), takes ? "68 70 1 Element1 68" : "");
        EXPECT_EQ(w.list->getTopItem(), takes ? 1 : 0);
        // Events other than input still reach the parts: the slot's hover is dropped.
        ASSERT_TRUE(tov::castTo<CControlNode>(w.list->getSlot(1))->isHovered());
        tov::CEventSceneHoverKill* kill = new tov::CEventSceneHoverKill(nullptr, nullptr);
        // If the state of the list stopped this event as it stops input, a slot hovered before the
        // list was disabled or hidden would stay hovered.
        w.list->passToChildren(tov::EVENT_PHASE_HANDLER_ONLY, kill);
        kill->release();
        EXPECT_FALSE(tov::castTo<CControlNode>(w.list->getSlot(1))->isHovered());
    }
}

TEST(ListNodeTest, TheSliderMovesTheWindowAndOtherValueChangesRise) {
    SListWorld w(rowsSetup(3, false, 10));
    w.list->setSelectWhileListingOn(true);
    w.run();
    tov::scene::CSliderNode* slider = w.list->getSlider();
    ASSERT_NE(slider, nullptr);
    EXPECT_EQ(slider->getMaxValue(), 10.0f);
    EXPECT_EQ(slider->getPageSize(), 3.0f);
    // The slider's key step through the list's routing, as the player drags it.
    slider->setDeltaValue(4);
    // One key step moves the slider by its delta of 4, and with one item to a line that is top
    // item 4. The selection follows because selecting while listing is on.
    EXPECT_TRUE(keyDown(slider, kRight));
    EXPECT_EQ(w.run(), "69 4");
    EXPECT_EQ(w.list->getTopItem(), 4);
    EXPECT_EQ(w.list->getSelectedIndex(), 4);

    // The sender decides: a value change from anything but the list's own slider is not taken.
    tov::CEventSceneNotifyValueChanged* other = new tov::CEventSceneNotifyValueChanged(w.list->getSlot(0));
    EXPECT_FALSE(w.list->handleEvent(other));
    other->release();
}

} // namespace

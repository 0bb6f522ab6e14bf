/*
 * Drives controls through setters, pointer moves, buttons and keys, then compares the flags and
 * event mask of the control, the states its part shows and the notification ids it sends. Most
 * controls hang below the panel of a CControlWorld, which keeps them alive, so the raw pointers
 * hold only as long as that world and their place in it. Notifications wait in the world's queue:
 * a test acts first and runs the queue afterwards to read the ids, and that run also empties it
 * for the next action. Table-driven tests that need a world build a new one for each row, so no
 * focus, hover or queued event carries over.
 */
#include "engine/scene/ControlNode.h"
#include "engine/core/ReferenceCounted.h"
#include "engine/platform/DeviceEvents.h"
#include "engine/scene/Animator.h"
#include "engine/scene/SceneEvents.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/SceneNode.h"
#include "tests/support/ControlSupport.h"
#include "tests/support/SceneSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

using tov::CEvent;
using tov::content::CCreationParams;
using tov::core::CName;
using tov::core::CRefHolder;
using tov::scene::CBaseNode;
using tov::scene::CControlNode;
using tov::test::CControlWorld;
using tov::test::CStateProbe;
using tov::test::deliverInput;

using Strings = std::vector<std::string>;

// A control named name under parent, which holds its only reference; borrowed.
CControlNode* newControl(CBaseNode* parent, const char* name) {
    // Starts with the creator's reference; passing parent to the constructor also attaches the
    // control, which gives the parent a reference of its own.
    CControlNode* control = new CControlNode(CCreationParams(), parent, nullptr);
    control->setName(CName(name));
    // Drops the creator's reference. The parent must not be null, since this would then be the
    // last reference and the returned pointer would dangle.
    control->release();
    return control;
}

// Returns whether the node took the key. The three false arguments stay the same for every key, so
// only the key code varies between callers.
bool keyDown(CBaseNode* node, uint32_t key) {
    return deliverInput(node, new tov::CEventKeyDown(0, key, false, false, false));
}

// Reads the mask instead of the focus flag, so a test can check that the two agree, or show a case
// where a setter changes one of them alone.
bool hasKeyboard(const CControlNode* control) {
    return (control->getEventCategoryMask() & tov::EVENT_CATEGORY_KEYBOARD) != 0;
}

TEST(ControlNodeTest, TheMaskTakesPointerAndSceneEventsAndKeysOnlyWhileFocused) {
    CRefHolder<CControlNode> control(new CControlNode(CCreationParams(), nullptr, nullptr));
    // The whole mask is compared below, not single bits, so a category that is added by mistake
    // fails the test just as a lost one does.
    const uint32_t unfocused = tov::scene::NODE_EVENT_CATEGORY_MASK | tov::EVENT_CATEGORY_MOUSE;
    EXPECT_EQ(control->getEventCategoryMask(), unfocused);
    control->setFocus(true);
    EXPECT_EQ(control->getEventCategoryMask(), unfocused | tov::EVENT_CATEGORY_KEYBOARD);
    // Disabling keeps the focus, and so the keys.
    control->setEnabled(false);
    EXPECT_TRUE(hasKeyboard(control.get()));
    control->setFocus(false);
    EXPECT_EQ(control->getEventCategoryMask(), unfocused);

    CRefHolder<CControlNode> refusing(new CControlNode(CCreationParams(), nullptr, nullptr));
    // The refusal has to be in place before the focus is asked for. The request is then dropped
    // without an error, leaving both the flag and the keyboard bit unset.
    refusing->setWantFocus(false);
    refusing->setFocus(true);
    EXPECT_FALSE(refusing->isFocused());
    EXPECT_FALSE(hasKeyboard(refusing.get()));
}

TEST(ControlNodeTest, StatesFallBackAlongTheTable) {
    using Getter = CName (*)();
    // The getters are static, so plain function pointers to them fit in a table. Parts look states
    // up by these exact names, which is why the spelling is pinned here.
    const std::pair<const char*, Getter> names[] = {
        {"Normal", &CControlNode::getNormalStateId},
        {"Focus", &CControlNode::getFocusStateId},
        {"KillFocus", &CControlNode::getKillFocusStateId},
        {"NormalDisable", &CControlNode::getNormalDisableStateId},
        {"FocusDisable", &CControlNode::getFocusDisableStateId},
        {"Pressed", &CControlNode::getPressedStateId},
        {"KillPressed", &CControlNode::getKillPressedStateId},
        {"Press", &CControlNode::getPressStateId},
        {"NormalHover", &CControlNode::getNormalHoverStateId},
        {"NormalKillHover", &CControlNode::getNormalKillHoverStateId},
        {"FocusHover", &CControlNode::getFocusHoverStateId},
        {"FocusKillHover", &CControlNode::getFocusKillHoverStateId},
    };
    for (const auto& name : names) {
        EXPECT_EQ(name.second(), CName(name.first)) << name.first;
    }
    // Each row is one step, and longer searches come from repeating it: FocusDisable leads to
    // NormalDisable, which leads to Normal, and Pressed leads to Focus and then Normal. FocusHover
    // goes to NormalHover and not to Focus, so the hover look wins over the focus look.
    const std::pair<const char*, const char*> fallbacks[] = {
        {"Normal", ""},
        {"Focus", "Normal"},
        {"KillFocus", "Normal"},
        {"NormalDisable", "Normal"},
        {"FocusDisable", "NormalDisable"},
        {"Pressed", "Focus"},
        {"KillPressed", "Focus"},
        {"Press", "Focus"},
        {"NormalHover", ""},
        {"NormalKillHover", "Normal"},
        {"FocusHover", "NormalHover"},
        {"FocusKillHover", "Focus"},
        {"Shown", ""},
        {"", ""},
    };
    for (const auto& fallback : fallbacks) {
        EXPECT_EQ(CControlNode::getFallbackState(CName(fallback.first)), CName(fallback.second))
            << fallback.first;
    }
}

TEST(ControlNodeTest, APartWithOnlyNormalPlaysItForPressedAndReportsPressed) {
    CControlWorld world(true);
    CControlNode* control = newControl(world.panel(), "control");
    CStateProbe* part = CStateProbe::create(control, "part");
    tov::scene::CAnimator* normal = new tov::scene::CAnimator(CName("Normal"));
    part->addState(normal);
    // The part holds the animator from here on; the raw pointer stays usable for the comparison
    // below because the part lives until the world goes.
    normal->release();
    Strings log;
    // Both listeners write into the same vector, so the log shows the order of events across the
    // two nodes and not just within each.
    CRefHolder<tov::test::CEventLog> partLog(new tov::test::CEventLog(&log, "part"));
    CRefHolder<tov::test::CEventLog> controlLog(new tov::test::CEventLog(&log, "control"));
    part->addPreListener(partLog.get());
    control->addPreListener(controlLog.get());

    control->setPressedDown(true);
    // The part is asked for each name along the fallback chain until one exists: Pressed and Focus
    // are missing, Normal is found and the search ends.
    EXPECT_EQ(part->tried, (Strings{"Pressed", "Focus", "Normal"}));
    EXPECT_EQ(part->getCurrentStateAnimator(), normal);
    // The control's 82 comes before the part's two events, and its 80 and 84 follow them. All five
    // carry the requested name Pressed, although the animator that plays is Normal, so listeners
    // need not know about the fallback.
    const Strings expected = {"control 82 Pressed", "part 76 Pressed", "part 77 Pressed",
                              "control 80 Pressed", "control 84 Pressed"};
    EXPECT_EQ(log, expected);
    // The world is declared first and therefore outlives the listeners and the log. Detaching them
    // here keeps events during its teardown from reaching objects that are already gone.
    part->removePreListener(partLog.get());
    control->removePreListener(controlLog.get());
}

// Pointer sequences over a control whose one part (100 x 100 at its origin) is where it is hit:
// "over" and "off" move the pointer to (50, 50) and (150, 150), "down", "up over" and "up out"
// press and release the left button there, "finish" ends a "Press" that takes time. Each step
// expects whether the control took the input and the notifications the queue's next run brings.
TEST(ControlNodeTest, PressModesTurnPointerSequencesIntoStatesAndNotifications) {
    struct Step {
        const char* what;
        const char* expected; // "taken: ids", "passed: ids", or for "finish" the ids alone
    };
    struct Case {
        const char* label;
        int32_t mode;
        // When true, the part holds the Press state until "finish", so 67 comes in a later run
        // than 65. When false, Press ends within the same input and both ids arrive together.
        bool pressTakesTime;
        std::vector<Step> steps;
        // Every state the part shows over the whole sequence, compared once after the last step.
        Strings shown;
    };
    // The modes differ in when 65, the press itself, is sent. Mode 0 sends it on a release over
    // the part, and a release outside brings 55 instead. Mode 1 sends it on the button down, and
    // the release adds nothing. Mode 2 does everything on the release over the part, so a release
    // outside leaves no trace. Mode 3 presses on both down and up, but while the first Press still
    // runs the second one brings only 53. The 61 is the focus gained by pressing, so it is missing
    // from the second press.
    const Case cases[] = {
        {"mode 0, released over",
         0,
         true,
         {{"over", "taken: 57"}, {"down", "taken: 53 61"}, {"up over", "passed: 65"}, {"finish", "67"}},
         {"NormalHover", "Pressed", "Press", "FocusHover"}},
        {"mode 0, released over, Press at once",
         0,
         false,
         {{"over", "taken: 57"}, {"down", "taken: 53 61"}, {"up over", "passed: 65 67"}},
         {"NormalHover", "Pressed", "Press", "FocusHover"}},
        {"mode 0, moved off and released outside",
         0,
         true,
         {{"over", "taken: 57"}, {"down", "taken: 53 61"}, {"off", "passed: 59"}, {"up out", "passed: 55"}},
         {"NormalHover", "Pressed", "KillPressed"}},
        {"mode 1, released over",
         1,
         true,
         {{"over", "taken: 57"}, {"down", "taken: 53 61 65"}, {"up over", "passed: "}, {"finish", "67"}},
         {"NormalHover", "Pressed", "Press", "FocusHover"}},
        {"mode 1, moved off and released outside",
         1,
         true,
         {{"over", "taken: 57"},
          {"down", "taken: 53 61 65"},
          {"off", "passed: 59"},
          {"up out", "passed: "},
          {"finish", "67"}},
         {"NormalHover", "Pressed", "Press", "FocusKillHover"}},
        {"mode 2, released over",
         2,
         true,
         {{"over", "taken: 57"}, {"down", "taken: "}, {"up over", "taken: 53 61 65"}, {"finish", "67"}},
         {"NormalHover", "Pressed", "Press", "FocusHover"}},
        {"mode 2, moved off and released outside",
         2,
         true,
         {{"over", "taken: 57"}, {"down", "taken: "}, {"off", "passed: 59"}, {"up out", "passed: "}},
         {"NormalHover", "NormalKillHover"}},
        {"mode 3, Press takes time: one press",
         3,
         true,
         {{"over", "taken: 57"}, {"down", "taken: 53 61 65"}, {"up over", "taken: 53"}, {"finish", "67"}},
         {"NormalHover", "Pressed", "Press", "Pressed"}},
        {"mode 3, Press at once: two presses",
         3,
         false,
         {{"over", "taken: 57"}, {"down", "taken: 53 61 65 67"}, {"up over", "taken: 53 65 67"}},
         {"NormalHover", "Pressed", "Press", "FocusHover", "Pressed", "Press", "FocusHover"}},
        {"mode 3, moved off and released outside",
         3,
         true,
         {{"over", "taken: 57"},
          {"down", "taken: 53 61 65"},
          {"off", "passed: 59"},
          {"up out", "passed: "},
          {"finish", "67"}},
         {"NormalHover", "Pressed", "Press", "FocusKillHover"}},
    };
    for (const Case& c : cases) {
        CControlWorld world(false);
        CControlNode* control = newControl(world.panel(), "control");
        control->setPressMode(c.mode);
        CStateProbe* part = CStateProbe::create(control, "part");
        if (c.pressTakesTime) {
            // Set before any input, because with "Press at once" left as the default the first
            // press would already be over.
            part->held = CControlNode::getPressStateId();
        }
        // The pointer is tested against world positions, so they must be current before the first
        // move arrives.
        control->updateWorldTransform();
        for (const Step& step : c.steps) {
            // Copied into a std::string so that the comparisons below compare text and not the
            // addresses of literals.
            const std::string what = step.what;
            std::string result;
            if (what == "finish") {
                // Also proves that Press was really being held at this point, and not finished
                // earlier or never begun.
                EXPECT_TRUE(part->finishHeldState()) << c.label;
                result = world.runQueue();
            } else {
                // The conditional applies to the whole "or" expression: either name gives 150,
                // outside the part on both axes, and the other names give its middle.
                const int32_t at = what == "off" || what == "up out" ? 150 : 50;
                CEvent* event = nullptr;
                if (what == "over" || what == "off") {
                    event = new tov::CEventMouseMove(at, at);
                } else if (what == "down") {
                    event = new tov::CEventMouseLeftButtonDown(at, at);
                } else {
                    // Takes both "up over" and "up out"; only the position chosen above tells them
                    // apart.
                    event = new tov::CEventMouseLeftButtonUp(at, at);
                }
                // Delivery has to finish before the queue runs, hence the separate variable. A
                // step without notifications leaves the bare prefix with its trailing space, which
                // the table repeats.
                const bool taken = deliverInput(control, event);
                result = std::string(taken ? "taken: " : "passed: ") + world.runQueue();
            }
            EXPECT_EQ(result, step.expected) << c.label << ", " << what;
        }
        EXPECT_EQ(part->shown, c.shown) << c.label;
        // A press must not stay pending after the sequence, whether it was finished, abandoned
        // outside or overlapped by a second one.
        EXPECT_FALSE(control->isPressPending()) << c.label;
    }
}

TEST(ControlNodeTest, ADisabledControlShowsItsDisabledStateIgnoresButtonsAndStillHovers) {
    // The focus decides which disabled state is wanted, so both values run through the same steps.
    for (bool focused : {false, true}) {
        CControlWorld world(false);
        CControlNode* control = newControl(world.panel(), "control");
        CStateProbe* part = CStateProbe::create(control, "part");
        control->updateWorldTransform();
        control->setFocus(focused);
        // Focusing may queue notifications and show states of its own. Both are cleared so that
        // the checks below see only what disabling causes.
        world.runQueue();
        part->shown.clear();

        control->setEnabled(false);
        const Strings disabled = {focused ? "FocusDisable" : "NormalDisable"};
        EXPECT_EQ(part->shown, disabled) << focused;
        // Pressing over the part would be taken by an enabled control, as would some releases;
        // here both pass through and leave no pressed flag, pending press or notification.
        EXPECT_FALSE(deliverInput(control, new tov::CEventMouseLeftButtonDown(50, 50))) << focused;
        EXPECT_FALSE(deliverInput(control, new tov::CEventMouseLeftButtonUp(50, 50))) << focused;
        EXPECT_FALSE(control->isPressedDown()) << focused;
        EXPECT_FALSE(control->isPressPending()) << focused;
        EXPECT_EQ(world.runQueue(), "") << focused;
        // Moves still hover it and notify; the disabled state stays shown.
        EXPECT_TRUE(deliverInput(control, new tov::CEventMouseMove(50, 50))) << focused;
        EXPECT_TRUE(control->isHovered()) << focused;
        EXPECT_EQ(world.runQueue(), "57") << focused;
        EXPECT_EQ(part->shown, disabled) << focused;
    }
}

TEST(ControlNodeTest, HoverChangesNotifyOnceAndReachTheControlAncestors) {
    CControlWorld world(false);
    CControlNode* lone = newControl(world.panel(), "lone");
    // The second call changes nothing and so sends nothing, which leaves a single 57 for the pair.
    lone->setHovered(true);
    lone->setHovered(true);
    EXPECT_EQ(world.runQueue(), "57");
    lone->setHovered(false);
    EXPECT_EQ(world.runQueue(), "59");

    CControlNode* outer = newControl(world.panel(), "outer");
    // Two children under one control, so that hovering one of them has both an ancestor and a
    // sibling to affect.
    CControlNode* left = newControl(outer, "left");
    CControlNode* right = newControl(outer, "right");
    left->setHovered(true);
    // The outer control's, then the left one's.
    EXPECT_EQ(world.runQueue(), "57 57");
    EXPECT_TRUE(outer->isHovered());
    EXPECT_TRUE(world.scene()->isHovered());

    // Hovering a sibling unhovers the other child of the control between them.
    right->setHovered(true);
    EXPECT_FALSE(left->isHovered());
    EXPECT_TRUE(right->isHovered());
    // The ids are the left control's 59 and the right one's 57. The outer control stays hovered
    // throughout, so it sends nothing this time.
    EXPECT_EQ(world.runQueue(), "59 57");

    // Without hover tracking, moves are left alone.
    right->setHoverTrack(false);
    // Gives the control an area to hit. The move below lands outside it, where a tracking control
    // would lose its hover; this one keeps it, which shows that the move was ignored.
    CStateProbe::create(right, "part");
    right->updateWorldTransform();
    EXPECT_FALSE(deliverInput(right, new tov::CEventMouseMove(150, 150)));
    EXPECT_TRUE(right->isHovered());

    // Focus on hover.
    CControlNode* eager = newControl(world.panel(), "eager");
    // Has to be set before the hover, since the focus is taken at the moment the hover changes.
    eager->setFocusOnHover(true);
    eager->setHovered(true);
    EXPECT_TRUE(eager->isFocused());
}

TEST(ControlNodeTest, FocusIsAChainWithOneFocusedChildUnderEachControl) {
    CControlWorld world(false);
    CControlNode* parent = newControl(world.panel(), "parent");
    CControlNode* first = newControl(parent, "first");
    CControlNode* grandchild = newControl(first, "grandchild");
    CControlNode* second = newControl(parent, "second");

    // Only the innermost control is focused by hand. The focus travels upwards from it, and each
    // control on the way records the child it came through.
    grandchild->setFocus(true);
    EXPECT_TRUE(grandchild->isFocused());
    EXPECT_TRUE(first->isFocused());
    EXPECT_TRUE(parent->isFocused());
    EXPECT_EQ(first->getFocusedChild(), grandchild);
    EXPECT_EQ(parent->getFocusedChild(), first);
    EXPECT_EQ(world.runQueue(), "61 61 61") << "each control of the chain, below the panel";

    // Changes one link of the chain: the parent swaps its focused child from first to second and
    // stays focused itself, so only 63 for first and 61 for second are sent.
    second->setFocus(true);
    EXPECT_TRUE(second->isFocused());
    EXPECT_FALSE(first->isFocused()) << "the focused sibling is unfocused";
    EXPECT_FALSE(hasKeyboard(first));
    // The flag of a single control therefore doesn't prove that it lies on the active chain. The
    // links from the top, followed through getFocusedChild, have to be checked as well.
    EXPECT_TRUE(grandchild->isFocused()) << "its own focused child keeps its flag";
    EXPECT_TRUE(hasKeyboard(grandchild));
    EXPECT_EQ(parent->getFocusedChild(), second);
    EXPECT_EQ(world.runQueue(), "63 61");
}

TEST(ControlNodeTest, TakingTheFocusOffersItToTheDefaultChildElseTheLastChild) {
    struct Case {
        const char* label;
        const char* defaultChild;
        const char* refusing; // a child that does not want the focus
        bool lastIsPlainNode;
        const char* focused; // the child that ends focused, "" for none
    };
    // The offer goes to one child and a refusal ends it: with b named and b refusing, c is not
    // tried. Only a node that isn't a control is skipped, so with a plain c the offer moves back
    // to b.
    const Case cases[] = {
        {"no default: the last child", "", "", false, "c"},
        {"the named child", "a", "", false, "a"},
        {"a name no child has: the last child", "missing", "", false, "c"},
        {"a named child that refuses takes the offer away", "b", "b", false, ""},
        {"a last child that refuses takes the offer away", "", "c", false, ""},
        {"a plain node passes the offer on", "", "", true, "b"},
    };
    for (const Case& c : cases) {
        CControlWorld world(false);
        CControlNode* parent = newControl(world.panel(), "parent");
        // The name is looked up when the focus is taken, so it can be set before the children
        // exist.
        parent->setDefaultFocusObject(CName(c.defaultChild));
        std::vector<CControlNode*> children;
        // Creation order matters: c is added last and is therefore the last child.
        for (const char* name : {"a", "b", "c"}) {
            if (c.lastIsPlainNode && std::string(name) == "c") {
                // The plain node is left out of the list of children, because it has no focus flag
                // to check.
                CStateProbe::create(parent, name);
                continue;
            }
            children.push_back(newControl(parent, name));
            children.back()->setWantFocus(std::string(name) != c.refusing);
        }
        parent->setFocus(true);
        std::string focused;
        for (CControlNode* child : children) {
            if (child->isFocused()) {
                // Names are appended, so two focused children would give a joined name such as
                // "ab" and fail the comparison.
                focused += child->getName().getString().c_str();
            }
        }
        EXPECT_EQ(focused, c.focused) << c.label;
        // The parent keeps its own focus even when the offer to a child is refused.
        EXPECT_TRUE(parent->isFocused()) << c.label;
    }

    // A focus-set addressed to a control that refuses it is still taken.
    CRefHolder<CControlNode> refusing(new CControlNode(CCreationParams(), nullptr, nullptr));
    refusing->setWantFocus(false);
    // Sent straight to the control, without a queue, so the test holds the event and releases it
    // itself after handling.
    CEvent* offer = new tov::CEventSceneFocusSet(nullptr, refusing.get());
    EXPECT_TRUE(refusing->handleEvent(offer));
    offer->release();
    EXPECT_FALSE(refusing->isFocused());
}

TEST(ControlNodeTest, ArrowKeysMoveTheFocusToTheNamedSiblingThatWantsIt) {
    struct Case {
        const char* label;
        uint32_t key;
        bool taken;
        const char* focused; // the sibling focused afterwards, "" for none
    };
    // Only the first row moves the focus. In the others the key is not taken and the focus stays
    // where it was, even when the named sibling exists but refuses it or can't have it.
    const Case cases[] = {
        {"left: a control", 37, true, "left"},   {"right: a control that refuses the focus", 39, false, ""},
        {"up: a plain node", 38, false, ""},     {"down: a name no child has", 40, false, ""},
        {"enter: no navigation", 13, false, ""},
    };
    for (const Case& c : cases) {
        CControlWorld world(false);
        CControlNode* parent = newControl(world.panel(), "parent");
        CControlNode* from = newControl(parent, "from");
        // All four names are set in every row, so the key alone picks the one that is looked up.
        // Nothing is created under the name "down".
        from->setNavLeftObjectName(CName("left"));
        from->setNavRightObjectName(CName("right"));
        from->setNavUpObjectName(CName("up"));
        from->setNavDownObjectName(CName("down"));
        CControlNode* left = newControl(parent, "left");
        CControlNode* right = newControl(parent, "right");
        right->setWantFocus(false);
        CStateProbe::create(parent, "up");
        from->setFocus(true);
        // The key goes to the parent, which uses the names of its focused child. Without that
        // child the rows that expect no move would pass for the wrong reason.
        ASSERT_EQ(parent->getFocusedChild(), from) << c.label;

        EXPECT_EQ(keyDown(parent, c.key), c.taken) << c.label;
        const std::string focused = left->isFocused() ? "left" : right->isFocused() ? "right" : "";
        EXPECT_EQ(focused, c.focused) << c.label;
        // The old control loses its focus exactly when the key was taken, so a failed move never
        // leaves the group without a focused child.
        EXPECT_EQ(from->isFocused(), !c.taken) << c.label;
    }
}

TEST(ControlNodeTest, AFocusedChildThatLeftIsNeverUsedAgain) {
    // Reports its own destruction through an outside flag, since the pointer to it can't be used
    // to ask once it may be gone.
    struct CFlaggedControl : CControlNode {
        explicit CFlaggedControl(bool* destroyed)
            : CControlNode(CCreationParams(), nullptr, nullptr), m_destroyed(destroyed) {}
        ~CFlaggedControl() override { *m_destroyed = true; }
        bool* m_destroyed;
    };
    CControlWorld world(false);
    CControlNode* parent = newControl(world.panel(), "parent");
    bool destroyed = false;
    CControlNode* leaving = new CFlaggedControl(&destroyed);
    leaving->setName(CName("leaving"));
    // Points at a sibling that exists and wants the focus, so if the parent still used the removed
    // child, the left key would be taken and move the focus there.
    leaving->setNavLeftObjectName(CName("other"));
    parent->addChild(leaving);
    // Leaves the parent as the owner, so that removing the child can destroy it.
    leaving->release();
    CControlNode* other = newControl(parent, "other");
    leaving->setFocus(true);
    ASSERT_EQ(parent->getFocusedChild(), leaving);
    // Delivered, so that the queue holds the child no longer.
    world.runQueue();

    parent->removeChild(leaving);
    // No focused child remains to supply a name, so the key passes through and the sibling is left
    // alone.
    EXPECT_FALSE(keyDown(parent, 37));
    EXPECT_TRUE(destroyed);
    EXPECT_EQ(parent->getFocusedChild(), nullptr);
    EXPECT_FALSE(other->isFocused());
}

} // namespace

/*
 * Checks how a tab scene finds its tabs and buttons by name, switches between them, routes input
 * and render entries, and saves its settings. The fixture puts one tab scene under the panel of a
 * control world and hangs listeners on the panel and on the tabs and buttons it adds, all writing
 * to one shared trace. Children and the tab count must come first, then onPostLoad, which does the
 * lookup, then the attach event, which starts a stored active tab. Some tab events travel through
 * the deferred queue, so take() runs it before handing over the trace. Probe parts inside the tabs
 * let a test hold a transition open and end it by hand.
 */
#include "engine/gui/TabSceneNode.h"

#include "engine/core/Properties.h"
#include "engine/gui/ButtonNode.h"
#include "engine/platform/DeviceEvents.h"
#include "engine/platform/TaskManager.h"
#include "engine/scene/NodeFactory.h"
#include "engine/scene/SceneEvents.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/SceneNode.h"
#include "tests/support/ControlSupport.h"
#include "tests/support/LogCapture.h"
#include "tests/support/SceneSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

namespace {

using tov::CEvent;
using tov::content::CCreationParams;
using tov::core::CName;
using tov::core::CRefHolder;
using tov::core::CString;
using tov::core::CStringW;
using tov::scene::CBaseNode;
using tov::scene::CControlNode;
using tov::scene::CSceneNode;
using tov::scene::CTabSceneNode;
using tov::test::CStateProbe;

using Log = std::vector<std::string>;

// A null node gives "-", so a first selection logs as "->Tab2": the dash is the absent old tab and
// the ">" is the separator, not an arrow.
std::string nameOf(const CBaseNode* node) {
    return node == nullptr ? "-" : node->getName().getString().c_str();
}

// Writes the tab events its node is offered as "<who> <id> <old>><new>" and input events as
// "<who> <id>"; consumes the ids in consumed.
class CTabLog : public tov::IEventHandler {
public:
    CTabLog(Log* log, std::string who) : m_log(log), m_who(std::move(who)) {}

    // An id in consumed returns true even when the event is of a kind that is not logged.
    bool handleEvent(CEvent* event) override {
        const int32_t id = event->getTypeId();
        if (const tov::CEventSceneTabChange* tab = tov::castTo<const tov::CEventSceneTabChange>(event)) {
            // With who "Tab1", id 49, old tab Tab1 and new tab Tab3 this writes "Tab1 49
            // Tab1>Tab3".
            m_log->push_back(m_who + " " + std::to_string(id) + " " + nameOf(tab->getOldTab()) + ">" +
                             nameOf(tab->getNewTab()));
        } else if (event->isKindOf(tov::CEventInput::getStaticTypeId())) {
            m_log->push_back(m_who + " " + std::to_string(id));
        }
        return consumed.count(id) != 0;
    }

    std::set<int32_t> consumed;

private:
    // Private, so a log can be neither put on the stack nor deleted directly; it ends when its
    // last reference is released.
    ~CTabLog() override = default;

    Log* m_log;
    std::string m_who;
};

// A tab scene under the panel of a control world with a task manager; tabs, buttons and the
// panel log what reaches them into one log.
class TabScene : public ::testing::Test {
protected:
    // The panel takes its own reference when the scene is constructed under it, so the creation
    // reference can be released at once and tabs stays valid as a plain pointer for as long as the
    // panel keeps the child.
    void SetUp() override {
        tabs = new CTabSceneNode(CCreationParams(), world.panel(), nullptr);
        tabs->setName(CName("tabs"));
        tabs->release();
        listen(world.panel(), "panel");
    }

    // The listeners come off before the world is destroyed, so nothing its teardown sends can
    // reach the logs.
    void TearDown() override {
        for (auto& entry : listeners) {
            entry.first->removePreListener(entry.second.get());
        }
    }

    // The holders take over a reference instead of adding one: a new log already brings its own,
    // while the node needs an extra one first. The returned pointer is borrowed from listeners.
    CTabLog* listen(CBaseNode* node, const char* who) {
        CRefHolder<CTabLog> log(new CTabLog(&trace, who));
        node->addPreListener(log.get());
        listeners.emplace_back(CRefHolder<CBaseNode>(tov::IReferenceCounted::addRefIfNotNull(node)), log);
        return log.get();
    }

    // The listener of node; null when it has none.
    CTabLog* logOf(const CBaseNode* node) const {
        for (const auto& entry : listeners) {
            if (entry.first.get() == node) {
                return entry.second.get();
            }
        }
        return nullptr;
    }

    // "Tab<n>" under the tab scene with a probe part "Tab<n>.part" (none when bare).
    CBaseNode* addTab(int n, bool bare = false) {
        const std::string name = "Tab" + std::to_string(n);
        CBaseNode* tab = new CBaseNode(CCreationParams(), tabs, nullptr);
        tab->setName(CName(name.c_str()));
        tab->release();
        if (!bare) {
            CStateProbe::create(tab, (name + ".part").c_str());
        }
        listen(tab, name.c_str());
        return tab;
    }

    // The name is the only link between a button and its tab: "Tab2Button" becomes the button at
    // index 1, next to "Tab2".
    CControlNode* addButton(int n) {
        const std::string name = "Tab" + std::to_string(n) + "Button";
        CControlNode* button = new tov::scene::CButtonNode(CCreationParams(), tabs, nullptr);
        button->setName(CName(name.c_str()));
        button->release();
        listen(button, name.c_str());
        return button;
    }

    // Tabs 1 to count, each with its part and its button.
    void addTabs(int count) {
        // All tabs are added before the first button, which fixes the child order as Tab1 Tab2
        // Tab1Button Tab2Button. The strings from visibility() and the expected event orders
        // depend on it.
        for (int n = 1; n <= count; ++n) {
            addTab(n);
        }
        for (int n = 1; n <= count; ++n) {
            addButton(n);
        }
    }

    // ActiveTabIndex as a scene file gives it: stored without a switch.
    void storeActive(int32_t index) {
        // setActiveTabIndex has no effect before the lookup, so a start tab has to come in this
        // way. The set holds just this one entry, and the tests count on a TabsCount set earlier
        // surviving the call.
        CRefHolder<tov::CProperties> properties(new tov::CProperties(nullptr));
        properties->setInt("ActiveTabIndex", index);
        tabs->deserialize(properties.get());
    }

    // The cast is unchecked: the tab must have a probe as its first child, so this must not be
    // used on a bare tab or a button.
    static CStateProbe* part(const CBaseNode* tab) { return static_cast<CStateProbe*>(tab->getChild(0)); }

    // Looks the tabs up and attaches the tab scene to the manager (42).
    void attach() {
        // The lookup has to come before the attach event, because the stored index can only be
        // turned into a tab once the tabs are known.
        tabs->onPostLoad();
        tov::CEventSceneManagerAttach* attaching = new tov::CEventSceneManagerAttach(world.manager());
        tabs->dispatch(tov::EVENT_PHASE_HANDLER_THEN_CHILDREN, attaching);
        attaching->release();
    }

    // Runs the deferred queue; what was logged since the last take.
    Log take() {
        // The queue runs first because part of the tab events are posted and not delivered on the
        // spot; without this they would show up in a later take. The swap leaves the trace empty
        // for the next step.
        world.runQueue();
        Log taken;
        taken.swap(trace);
        return taken;
    }

    // Lists the direct children in child order and marks hidden ones with "!", as in "Tab1 !Tab2
    // Tab1Button".
    std::string visibility() const {
        std::string shown;
        for (uint32_t i = 0; i < tabs->getChildCount(); ++i) {
            const CBaseNode* child = tabs->getChild(i);
            shown += std::string(shown.empty() ? "" : " ") + (child->isVisible() ? "" : "!") + nameOf(child);
        }
        return shown;
    }

    // Declared first and so destroyed last, since the logs hold a plain pointer to it.
    Log trace;
    // Each node held until its listener is removed.
    std::vector<std::pair<CRefHolder<CBaseNode>, CRefHolder<CTabLog>>> listeners;
    tov::test::CControlWorld world{true};
    // Held by the panel.
    CTabSceneNode* tabs = nullptr;
};

// The transition state played when a tab is selected and there is no previous tab to name.
const char* const kDefault = "Default";

} // namespace

// With no stored index the scene stays at -1: no tab is hidden, no event goes out and the parts
// are never asked to show a state.
TEST_F(TabScene, WithoutAnActiveTabAttachingSelectsNothing) {
    addTabs(3);
    tabs->setTabsCount(3);
    attach();
    EXPECT_EQ(tabs->getTabCount(), 3u);
    EXPECT_EQ(tabs->getActiveTabIndex(), -1);
    EXPECT_EQ(visibility(), "Tab1 Tab2 Tab3 Tab1Button Tab2Button Tab3Button");
    EXPECT_EQ(take(), Log());
    EXPECT_TRUE(part(tabs->getTab(0))->shown.empty());
}

TEST_F(TabScene, ASceneFileWithAnActiveTabShowsItAloneAndReportsWhenItsDefaultEnds) {
    const char* const text = R"(<SceneNode Type="TabSceneNode"><Properties>
  <string Name="Name" Value="tabs"/><int Name="TabsCount" Value="3"/><int Name="ActiveTabIndex" Value="1"/>
</Properties>
<SceneNode Type="BaseNode"><Properties><string Name="Name" Value="Tab1"/></Properties>
  <SceneNode Type="BaseNode"><States><State Name="Default"/></States></SceneNode></SceneNode>
<SceneNode Type="BaseNode"><Properties><string Name="Name" Value="Tab2"/></Properties>
  <SceneNode Type="BaseNode"><States><State Name="Default"><Animator Type="KeyFrame">
    <Properties><vector3d Name="Position" Value="0;0;0"/></Properties>
    <KeyFrame t="0" Value0="0;0;0"/><KeyFrame t="200" Value0="10;0;0"/></Animator></State></States>
  </SceneNode></SceneNode>
<SceneNode Type="BaseNode"><Properties><string Name="Name" Value="Tab3"/></Properties>
  <SceneNode Type="BaseNode"/></SceneNode>
<SceneNode Type="ControlNode"><Properties><string Name="Name" Value="Tab2Button"/></Properties></SceneNode>
</SceneNode>)";
    CRefHolder<tov::scene::CNodeFactory> factory(new tov::scene::CNodeFactory());
    // The panel held the fixture's scene, so tabs must not be used from here until it is pointed
    // at the loaded one.
    tabs->detachFromParent();
    CRefHolder<CBaseNode> root(factory->createNode(CStringW(u"TabSceneNode"), CCreationParams()));
    ASSERT_TRUE(tov::test::loadSceneText(root.get(), text, factory.get()));
    tabs = tov::castTo<CTabSceneNode>(root.get());
    ASSERT_NE(tabs, nullptr);
    EXPECT_EQ(tabs->getActiveTabIndex(), 1) << "read without a switch";
    ASSERT_EQ(tabs->getTabCount(), 3u) << "looked up after loading";
    // The file has a button for Tab2 only; the lookup accepts a tab without one and gives null.
    EXPECT_EQ(tabs->getTabButton(0), nullptr);
    listen(tabs->getTab(1), "Tab2");
    // attach() is not used here because loading has already done the lookup; only the attach event
    // is still due.
    world.panel()->addChild(tabs);
    tov::CEventSceneManagerAttach* attaching = new tov::CEventSceneManagerAttach(world.manager());
    tabs->dispatch(tov::EVENT_PHASE_HANDLER_THEN_CHILDREN, attaching);
    attaching->release();

    EXPECT_EQ(visibility(), "!Tab1 Tab2 !Tab3 Tab2Button");
    EXPECT_EQ(tabs->getTransitionState(), CName(kDefault));
    EXPECT_EQ(tabs->getPreviousTabIndex(), -1);
    EXPECT_EQ(take(), (Log{"Tab2 49 ->Tab2", "Tab2 51 ->Tab2", "panel 51 ->Tab2"}));
    // Tab2's animation runs to t=200. After 100 it is half way, and the next step brings the total
    // to 250, past the end, which lets the state finish and the 50 events go out.
    static_cast<tov::core::CTaskManager*>(world.scene()->getTaskManager())->update(100);
    EXPECT_EQ(take(), Log()) << "Tab2's Default still plays";
    static_cast<tov::core::CTaskManager*>(world.scene()->getTaskManager())->update(150);
    EXPECT_EQ(take(), (Log{"Tab2 50 ->Tab2", "panel 50 ->Tab2"}));
    EXPECT_TRUE(tabs->getTransitionState().empty());
    EXPECT_EQ(tabs->getPendingCount(), 0);
    tabs->detachFromParent();
}

TEST_F(TabScene, ASwitchPlaysItsTransitionOnBothTabsAndHidesTheOldOneWhenItEnds) {
    addTabs(3);
    tabs->setTabsCount(3);
    // Ignored, not remembered: the same call has to be made again after onPostLoad.
    tabs->setActiveTabIndex(0);
    EXPECT_EQ(tabs->getActiveTabIndex(), -1) << "no tabs looked up yet";
    tabs->onPostLoad();
    tabs->setActiveTabIndex(0);
    EXPECT_EQ(tabs->getPendingCount(), 0) << "parts without the state finish at once";
    EXPECT_EQ(visibility(), "Tab1 !Tab2 !Tab3 Tab1Button Tab2Button Tab3Button");
    EXPECT_EQ(take(), (Log{"Tab1 49 ->Tab1", "Tab1 51 ->Tab1", "panel 51 ->Tab1", "Tab1 50 ->Tab1",
                           "panel 50 ->Tab1"}));

    // The state name is built from tab numbers that start at 1, so going from index 0 to index 2
    // plays "1To3". Setting held makes a probe keep that state running until finishHeldState().
    part(tabs->getTab(0))->held = CName("1To3");
    part(tabs->getTab(2))->held = CName("1To3");
    tabs->setActiveTabIndex(2);
    EXPECT_EQ(part(tabs->getTab(0))->shown.back(), "1To3");
    EXPECT_EQ(part(tabs->getTab(2))->shown.back(), "1To3");
    EXPECT_EQ(tabs->getPreviousTabIndex(), 0);
    // One is counted for each tab of the switch whose state is still running, here the old and the
    // new one.
    EXPECT_EQ(tabs->getPendingCount(), 2);
    EXPECT_EQ(visibility(), "Tab1 !Tab2 Tab3 Tab1Button Tab2Button Tab3Button")
        << "the old tab stays while it plays";
    // Event 49 goes to the old tab and then the new one and stays with them, while 51 also rises
    // from each tab to the panel, which therefore logs it twice.
    EXPECT_EQ(take(), (Log{"Tab1 49 Tab1>Tab3", "Tab3 49 Tab1>Tab3", "Tab1 51 Tab1>Tab3",
                           "panel 51 Tab1>Tab3", "Tab3 51 Tab1>Tab3", "panel 51 Tab1>Tab3"}));

    // The old tab is hidden as soon as its own part is done, but no 50 goes out while the new tab
    // still plays. The count must reach 0 first, and then both tabs get theirs.
    ASSERT_TRUE(part(tabs->getTab(0))->finishHeldState());
    EXPECT_EQ(visibility(), "!Tab1 !Tab2 Tab3 Tab1Button Tab2Button Tab3Button");
    EXPECT_EQ(tabs->getPendingCount(), 1);
    EXPECT_EQ(take(), Log());
    ASSERT_TRUE(part(tabs->getTab(2))->finishHeldState());
    EXPECT_EQ(take(),
              (Log{"Tab1 50 Tab1>Tab3", "panel 50 Tab1>Tab3", "Tab3 50 Tab1>Tab3", "panel 50 Tab1>Tab3"}));
    EXPECT_TRUE(tabs->getTransitionState().empty());

    // A report of another state, or from a tab the switch does not involve, counts for nothing.
    part(tabs->getTab(1))->held = CName("3To2");
    // Only the new tab's part holds "3To2". Tab3 finishes within this call and is hidden right
    // away, which leaves a count of 1.
    tabs->setActiveTabIndex(1);
    EXPECT_EQ(tabs->getTransitionState(), CName("3To2"));
    EXPECT_EQ(tabs->getPendingCount(), 1) << "Tab3's part lacks the state";
    EXPECT_EQ(visibility(), "!Tab1 Tab2 !Tab3 Tab1Button Tab2Button Tab3Button");
    struct Report {
        int32_t tab;
        const char* state;
    } reports[] = {{1, "Other"}, {0, "3To2"}, {2, "3To2"}};
    // In turn: the new tab with a wrong state, an uninvolved tab with the right state, and the old
    // tab, which has already finished and must not be counted again. Each leaves the count at 1.
    for (const Report& r : reports) {
        tov::CEventSceneStateFinished* finished =
            new tov::CEventSceneStateFinished(tabs->getTab(r.tab), CName(r.state));
        tabs->handleEvent(finished);
        finished->release();
        EXPECT_EQ(tabs->getPendingCount(), 1) << r.tab << " " << r.state;
    }
    take();
}

TEST_F(TabScene, ThePressOfATabButtonSelectsItsTabAndGoesOnToTheScene) {
    addTabs(2);
    tabs->setTabsCount(2);
    storeActive(0);
    attach();
    take();
    CControlNode* second = static_cast<CControlNode*>(tabs->getTabButton(1));
    ASSERT_TRUE(second->click());
    // Posted while the queue runs, the tabs' events come right after the press, the last first.
    EXPECT_EQ(world.runQueue(), "65 67 50 50 51 51") << "the press rises past the tab scene";
    EXPECT_EQ(tabs->getActiveTabIndex(), 1);
    trace.clear();

    // The active tab's button changes nothing.
    ASSERT_TRUE(second->click());
    // No tab events follow, and the previous index stays 0 instead of becoming 1, so selecting the
    // active tab again does not count as a switch.
    EXPECT_EQ(world.runQueue(), "65 67");
    EXPECT_EQ(tabs->getActiveTabIndex(), 1);
    EXPECT_EQ(tabs->getPreviousTabIndex(), 0);
}

TEST_F(TabScene, TheActiveTabAndButtonDrawInTheLastPlaces) {
    addTabs(3);
    tabs->setTabsCount(3);
    storeActive(0);
    attach();
    // Every tab shown, so that each part adds its entry.
    for (int i = 0; i < 3; ++i) {
        // Selecting Tab1 hid the other two, and a hidden tab would add no entries to the list.
        tabs->getTab(i)->setVisible(true);
        CStateProbe* buttonPart = CStateProbe::create(tabs->getTabButton(i), "");
        buttonPart->setName(CName((nameOf(tabs->getTabButton(i)) + ".part").c_str()));
    }
    // A child that is neither a tab nor a button; its entry comes after both groups.
    CBaseNode* extra = CStateProbe::create(tabs, "extra");
    (void)extra;
    tov::scene::CRenderList list;
    tabs->collectRenderEntries(list);
    std::string order;
    for (const tov::scene::CRenderEntry& entry : list) {
        order += (order.empty() ? "" : " ") + nameOf(entry.node);
    }
    // Tabs come first, then buttons, each group in index order except that the active one moves to
    // its end. With index 0 active that gives 2, 3, 1 in both groups, so the active tab is drawn
    // over the other tabs.
    EXPECT_EQ(order, "Tab2.part Tab3.part Tab1.part Tab2Button.part Tab3Button.part Tab1Button.part extra");

    tabs->setVisible(false);
    // Emptied so that the check below sees only what the hidden scene adds.
    list.clear();
    tabs->collectRenderEntries(list);
    EXPECT_TRUE(list.empty());
}

TEST_F(TabScene, HidingTheActiveButtonShowsThePreviousOneAgain) {
    addTabs(3);
    tabs->setTabsCount(3);
    tabs->setHideTabButtonOnSelect(true);
    storeActive(1);
    // attach() does the lookup again, but it has to run here already so that getTabButton(0) has a
    // button to return.
    tabs->onPostLoad();
    // Hidden beforehand to show that once attached, the button of a tab that is not active is
    // visible again, even though there is no previous tab at that point.
    tabs->getTabButton(0)->setVisible(false);
    attach();
    EXPECT_EQ(visibility(), "!Tab1 Tab2 !Tab3 Tab1Button !Tab2Button Tab3Button");
    // The old tab's button returns and the new one's goes, so just one button is hidden after the
    // switch.
    tabs->setActiveTabIndex(2);
    EXPECT_EQ(visibility(), "!Tab1 !Tab2 Tab3 Tab1Button Tab2Button !Tab3Button");
}

TEST_F(TabScene, MissingTabsLeaveNullEntriesThatCannotBeSelected) {
    addTab(1);
    addTab(3);
    addButton(1);
    addButton(2);
    // The count asks for Tab1 to Tab4. Tab2 is missing between existing tabs and keeps a null
    // entry at index 1; Tab4 is missing at the end and gets no entry, which makes the count 3.
    tabs->setTabsCount(4);
    storeActive(0);
    attach();
    take();
    ASSERT_EQ(tabs->getTabCount(), 3u) << "nothing is named after Tab3";
    EXPECT_EQ(nameOf(tabs->getTab(0)), "Tab1");
    EXPECT_EQ(tabs->getTab(1), nullptr);
    EXPECT_EQ(nameOf(tabs->getTab(2)), "Tab3") << "later tabs keep their indices";
    EXPECT_EQ(tabs->getTabButton(2), nullptr);

    tabs->setActiveTabIndex(1);
    EXPECT_EQ(tabs->getActiveTabIndex(), 0) << "a missing tab is not selected";
    // Tab2Button exists without a Tab2. Its press still goes on to the scene, but it selects
    // nothing.
    static_cast<CControlNode*>(tabs->getTabButton(1))->click();
    EXPECT_EQ(world.runQueue(), "65 67");
    EXPECT_EQ(tabs->getActiveTabIndex(), 0);
    EXPECT_EQ(visibility(), "Tab1 !Tab3 Tab1Button Tab2Button");

    // A tab without a button is selected through ActiveTabIndex.
    tov::test::CStateProbe* probe =
        tov::castTo<CBaseNode>(tabs->getTab(2)) != nullptr ? part(tabs->getTab(2)) : nullptr;
    ASSERT_NE(probe, nullptr);
    // Setting the property by name switches at once, unlike the same entry read by deserialize,
    // which only stores the index.
    tov::IObjectWithProperties::setPropertyByName(tabs, CString("ActiveTabIndex"), tov::makePropertyData(2));
    EXPECT_EQ(tabs->getActiveTabIndex(), 2);
    EXPECT_EQ(visibility(), "!Tab1 Tab3 Tab1Button Tab2Button");
    // Below the range, just past the last index 2, and far past it: all are ignored and the active
    // tab stays.
    for (int index : {-1, 3, 400}) {
        tabs->setActiveTabIndex(index);
        EXPECT_EQ(tabs->getActiveTabIndex(), 2) << index;
    }
}

TEST_F(TabScene, TabsWithNothingToPlayFinishAtOnce) {
    // A bare base node and a bare scene node (which reports to its parent as well) as tabs.
    addTab(1, true);
    CSceneNode* second = new CSceneNode(CCreationParams(), tabs, nullptr);
    second->setName(CName("Tab2"));
    second->release();
    listen(second, "Tab2");
    addTab(3, true);
    tabs->setTabsCount(3);
    tabs->onPostLoad();
    tabs->setActiveTabIndex(1);
    // With no part to wait for, the count is back at 0 before setActiveTabIndex returns, and the
    // 50 events are posted by the same call.
    EXPECT_EQ(tabs->getPendingCount(), 0);
    EXPECT_TRUE(tabs->getTransitionState().empty());
    EXPECT_EQ(take(), (Log{"Tab2 49 ->Tab2", "Tab2 51 ->Tab2", "panel 51 ->Tab2", "Tab2 50 ->Tab2",
                           "panel 50 ->Tab2"}));
    tabs->setActiveTabIndex(0);
    EXPECT_EQ(tabs->getPendingCount(), 0);
    EXPECT_EQ(visibility(), "Tab1 !Tab2 !Tab3");
    const Log switched = take();
    // Tab2 is a scene node whose finish also reaches the tab scene as its parent; that second
    // report must not bring out a further round of 50 events.
    EXPECT_EQ(std::count(switched.begin(), switched.end(), "panel 50 Tab2>Tab1"), 2) << "once from each tab";
}

TEST_F(TabScene, InputWaitsForTheTransitionThenGoesToTheActiveTabAndTheButtons) {
    addTabs(3);
    tabs->setTabsCount(3);
    storeActive(1);
    tabs->onPostLoad();
    // The hold must be in place before attach(), which starts the Default state; otherwise the
    // transition would be over at once. That is why the lookup runs separately beforehand.
    part(tabs->getTab(1))->held = CName(kDefault);
    attach();
    take();
    // Hands a mouse move straight to the tab scene and returns whether something consumed it.
    auto move = [this]() { return tov::test::deliverInput(tabs, new tov::CEventMouseMove(500, 500)); };
    EXPECT_FALSE(move());
    EXPECT_EQ(take(), Log()) << "no input while the transition runs";
    part(tabs->getTab(1))->finishHeldState();
    take();
    EXPECT_FALSE(move());
    // The active tab is asked first, then its button, then the other buttons in index order. The
    // hidden tabs get nothing.
    EXPECT_EQ(take(), (Log{"Tab2 26", "Tab2Button 26", "Tab1Button 26", "Tab3Button 26"}));

    // Tab1Button now consumes the move, so the round stops there and Tab3Button is not asked.
    logOf(tabs->getTabButton(0))->consumed.insert(26);
    EXPECT_TRUE(move());
    EXPECT_EQ(take(), (Log{"Tab2 26", "Tab2Button 26", "Tab1Button 26"}));

    tabs->setEnabled(false);
    EXPECT_FALSE(move());
    EXPECT_EQ(take(), Log()) << "a disabled tab scene passes no input on";
}

TEST_F(TabScene, OtherEventsReachEveryChildInOrder) {
    addTabs(2);
    tabs->setTabsCount(2);
    attach();
    Log order;
    // The fixture's own listeners write only tab and input events, so a click notification needs
    // separate logs.
    std::vector<CRefHolder<tov::test::CEventLog>> logs;
    for (uint32_t i = 0; i < tabs->getChildCount(); ++i) {
        logs.emplace_back(new tov::test::CEventLog(&order, nameOf(tabs->getChild(i)).c_str()));
        tabs->getChild(i)->addPreListener(logs.back().get());
    }
    tov::CEventSceneNotifyClick* click = new tov::CEventSceneNotifyClick(nullptr);
    // Passed down directly, without the scene's own handling. The result is false because no child
    // consumed the event, which is also why all four are reached.
    EXPECT_FALSE(tabs->passToChildren(tov::EVENT_PHASE_HANDLER_ONLY, click));
    click->release();
    EXPECT_EQ(order, (Log{"Tab1 65", "Tab2 65", "Tab1Button 65", "Tab2Button 65"}));
    // These logs write to the local order, so they have to come off before it goes out of scope.
    for (uint32_t i = 0; i < tabs->getChildCount(); ++i) {
        tabs->getChild(i)->removePreListener(logs[i].get());
    }
}

TEST_F(TabScene, TheSceneKeepsItsOwnStatesAndReportsThemAsAnyScene) {
    addTabs(2);
    tabs->setTabsCount(2);
    storeActive(0);
    attach();
    take();
    std::vector<std::string> log;
    CRefHolder<tov::test::CEventLog> panelLog(new tov::test::CEventLog(&log, "panel"));
    world.panel()->addPreListener(panelLog.get());
    // The state is set on the tab scene itself, not on a tab. The scene has no "NavTo" and so
    // finishes it at once, and that report must rise to the panel and not be taken for the end of
    // a tab's transition.
    tabs->setState(CName("NavTo"), nullptr);
    // Removed here because the log writes to a local vector.
    world.panel()->removePreListener(panelLog.get());
    EXPECT_NE(std::find(log.begin(), log.end(), "panel 84 NavTo"), log.end())
        << "the scene's own finish goes up";
}

TEST_F(TabScene, FilesCopiesAndPropertiesKeepTheSettings) {
    addTabs(2);
    tabs->setTabsCount(2);
    tabs->setHideTabButtonOnSelect(true);
    tabs->onPostLoad();
    tabs->setActiveTabIndex(1);
    take();
    const std::string saved = tov::test::savedSceneText(tabs);
    EXPECT_NE(saved.find(R"(<int Name="TabsCount" Value="2")"), std::string::npos) << saved;
    EXPECT_NE(saved.find(R"(<int Name="ActiveTabIndex" Value="1")"), std::string::npos) << saved;
    EXPECT_NE(saved.find(R"(<bool Name="HideTabButtonOnSelect" Value="true")"), std::string::npos) << saved;

    // The clone has no parent, so this holder is what keeps it alive.
    CRefHolder<CBaseNode> copy(tabs->clone(nullptr, nullptr));
    const CTabSceneNode* cloned = tov::castTo<CTabSceneNode>(copy.get());
    ASSERT_NE(cloned, nullptr);
    EXPECT_EQ(cloned->getTabsCount(), 2);
    EXPECT_EQ(cloned->getActiveTabIndex(), 1);
    EXPECT_TRUE(cloned->isHideTabButtonOnSelect());
    ASSERT_EQ(cloned->getTabCount(), 2u) << "looked up again";
    // The copy must list its own children; pointers copied from the original would still have the
    // original as parent.
    EXPECT_EQ(cloned->getTab(1)->getParent(), cloned);

    // Defaults write nothing; values of other kinds read as 0 and false; the TabsCount entry only
    // stores.
    CRefHolder<CTabSceneNode> plain(new CTabSceneNode(CCreationParams(), nullptr, nullptr));
    const std::string plainText = tov::test::savedSceneText(plain.get());
    EXPECT_EQ(plainText.find("Tab"), plainText.find("TabSceneNode")) << plainText;
    CRefHolder<tov::CProperties> wrong(new tov::CProperties(nullptr));
    // An entry of the wrong kind is not skipped like a missing one: ActiveTabIndex ends up as 0
    // and not at its default of -1.
    wrong->setString("TabsCount", CString("3"));
    wrong->setString("ActiveTabIndex", CString("1"));
    wrong->setInt("HideTabButtonOnSelect", 1);
    plain->deserialize(wrong.get());
    EXPECT_EQ(plain->getTabsCount(), 0);
    EXPECT_EQ(plain->getActiveTabIndex(), 0);
    EXPECT_FALSE(plain->isHideTabButtonOnSelect());
    tov::IObjectWithProperties::setPropertyByName(plain.get(), CString("TabsCount"),
                                                  tov::makePropertyData(5));
    EXPECT_EQ(plain->getTabsCount(), 5);
    // The new count takes effect only at the next lookup, which has not run here.
    EXPECT_EQ(plain->getTabCount(), 0u);
}

TEST_F(TabScene, AHugeTabsCountLooksUpOnlyTheTabsThatExist) {
    addTabs(2);
    // Close to the 32-bit limit but still within it. The lookup must be bounded by the children
    // that exist, since an entry for each number up to the count would take gigabytes.
    tabs->setTabsCount(2000000000);
    tabs->onPostLoad();
    EXPECT_EQ(tabs->getTabCount(), 2u);
    CBaseNode* far = new CBaseNode(CCreationParams(), tabs, nullptr);
    // The number lies within TabsCount, so it is the limit of 1024 and not the count that excludes
    // this tab.
    far->setName(CName("Tab1999999999"));
    far->release();
    // Starts just before the second lookup, the one expected to report the ignored tab.
    tov::test::CLogCapture log;
    tabs->onPostLoad();
    // Still 2 after a second lookup: the list is rebuilt each time and not added to.
    EXPECT_EQ(tabs->getTabCount(), 2u);
    const std::vector<std::string> lines = log.lines();
    EXPECT_TRUE(tov::test::containsLine(lines, "ERR: Tab scene ignores the tabs numbered above 1024: tabs"))
        << log.take();
}

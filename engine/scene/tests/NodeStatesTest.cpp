/*
 * Checks how a state set on a node reaches its children, how their finishes are reported back, and
 * when a next state follows. Nodes made by the fixture write the events they hear into one shared
 * log as "name id state", so most tests compare whole event sequences. An animator without content
 * finishes at once inside a scene but stays unfinished outside one. Tests therefore either call
 * enterScene, or stay outside and send the finish events by hand to control their moment and
 * order.
 */
#include "engine/core/ReferenceCounted.h"
#include "engine/platform/TaskManager.h"
#include "engine/scene/Animator.h"
#include "engine/scene/BaseNode.h"
#include "engine/scene/SceneEvents.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/SceneNode.h"
#include "tests/support/LogCapture.h"
#include "tests/support/SceneSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using tov::CEvent;
using tov::content::CCreationParams;
using tov::core::CName;
using tov::core::CRefHolder;
using tov::scene::CAnimator;
using tov::scene::CBaseNode;
using tov::scene::CSceneManager;
using tov::scene::CSceneNode;

using Log = std::vector<std::string>;
using tov::test::CEventLog;

// A tree of nodes with logs, optionally inside a scene with a task manager.
class NodeStatesTest : public ::testing::Test {
protected:
    // A named node under parent (the parent holds its only reference; a root is kept by the fixture),
    // logging into the shared log.
    CBaseNode* node(CBaseNode* parent, const char* name) {
        CBaseNode* made = new CBaseNode(CCreationParams(), parent, nullptr);
        made->setName(CName(name));
        // Either way one reference remains after this, the parent's or the fixture's, so the raw
        // pointer returned is good for as long as that owner keeps the node.
        if (parent != nullptr) {
            made->release();
        } else {
            m_roots.push_back(CRefHolder<CBaseNode>(made));
        }
        listen(made, name);
        return made;
    }
    // Adds one more listener to the target, which may already have the one from node(). The
    // fixture keeps the creation reference, so a test can still set consumed, onEventId or onEvent
    // on the returned pointer.
    CEventLog* listen(CBaseNode* target, const char* name) {
        CEventLog* listener = new CEventLog(&log, name);
        m_listeners.push_back(CRefHolder<CEventLog>(listener));
        target->addPreListener(listener);
        return listener;
    }
    // Puts root into a scene that runs a task manager.
    void enterScene(CBaseNode* root) { m_scene.enter(root); }

    // Declared first and so destroyed last: the listeners hold a pointer to it. In the same way
    // the scene goes before the roots, and the roots before the listeners attached to them.
    Log log;

private:
    std::vector<CRefHolder<CEventLog>> m_listeners;
    std::vector<CRefHolder<CBaseNode>> m_roots;
    tov::test::STaskScene m_scene;
};

// Gives the target an animator for the named state, followed by next if one is given. The creation
// reference is released once the node has taken its own, so the returned pointer lasts only while
// the node keeps the state.
CAnimator* addState(CBaseNode* target, const char* name, const char* next = nullptr) {
    CAnimator* animator = new CAnimator(CName(name));
    if (next != nullptr) {
        animator->setNextState(CName(next));
    }
    target->addState(animator);
    animator->release();
    return animator;
}

// Hands the parent a finish report as if it came from child, without any animator having run. The
// parent logs it as event 80.
void sendNotifyFinished(CBaseNode* parent, CBaseNode* child, const char* state) {
    tov::CEventSceneNotifyStateFinished* event = new tov::CEventSceneNotifyStateFinished(child, CName(state));
    parent->handleEvent(event);
    event->release();
}

// With no children to wait for, 82 at the start is followed directly by 84. Bubbling is switched
// on to show that it does not carry these two events to the parent.
TEST_F(NodeStatesTest, AChildlessNodeStartsAndFinishesAtOnce) {
    CBaseNode* parent = node(nullptr, "parent");
    CBaseNode* lone = node(parent, "lone");
    lone->setBubbleAnimStateEvents(true);
    lone->setState(CName("Open"), nullptr);
    EXPECT_EQ(log, (Log{"lone 82 Open", "lone 84 Open"})) << "the parent hears nothing of it";
}

// A parent counts the children that still owe it a finish and ends its own state when the last one
// has reported.
TEST_F(NodeStatesTest, OutsideASceneOnlyTheChildWithoutTheStateReports) {
    CBaseNode* parent = node(nullptr, "parent");
    CBaseNode* a = node(parent, "a");
    CBaseNode* b = node(parent, "b");
    CBaseNode* c = node(parent, "c");
    addState(a, "Open");
    addState(c, "Open");
    parent->setState(CName("Open"), nullptr);
    // Child b lacks the state, so 78 and 80 are sent for it on the spot, between the starts of a
    // and c. That settles one of three. The animators of a and c have started but cannot finish
    // here, so no 84 follows.
    EXPECT_EQ(log, (Log{"parent 82 Open", "a 76 Open", "parent 78 Open", "parent 80 Open", "c 76 Open"}));
    // Two are still pending: the parent finishes only with the second report.
    log.clear();
    sendNotifyFinished(parent, a, "Open");
    EXPECT_EQ(log, (Log{"parent 80 Open"}));
    sendNotifyFinished(parent, c, "Open");
    // The first line is still that of a, as the log was not cleared in between. The report of c is
    // the last one owed, and brings the 84.
    EXPECT_EQ(log, (Log{"parent 80 Open", "parent 80 Open", "parent 84 Open"}));
    // Later reports, and reports of other states or from strangers, count for nothing.
    log.clear();
    sendNotifyFinished(parent, c, "Open");
    sendNotifyFinished(parent, c, "Shut");
    CBaseNode* stranger = node(nullptr, "stranger");
    parent->setState(CName("Open"), nullptr);
    log.clear();
    sendNotifyFinished(parent, stranger, "Open");
    EXPECT_EQ(log, (Log{"parent 80 Open"}));
    EXPECT_EQ(b->getCurrentStateAnimator(), nullptr);
}

// The same three children as outside a scene, but here the animators of a and c finish by
// themselves.
TEST_F(NodeStatesTest, InASceneTheParentHearsOfEveryChildOnce) {
    CBaseNode* parent = node(nullptr, "parent");
    CBaseNode* a = node(parent, "a");
    node(parent, "b");
    CBaseNode* c = node(parent, "c");
    addState(a, "Open");
    CAnimator* open = addState(c, "Open");
    enterScene(parent);
    // Entering the scene may log events of its own, which do not belong to the sequence under
    // test.
    log.clear();
    parent->setState(CName("Open"), nullptr);
    // Children are handled one after another: a starts (76), finishes (77) and is reported (80)
    // before b is looked at. There is one 80 for each child, and 84 comes only after the third.
    EXPECT_EQ(log, (Log{"parent 82 Open", "a 76 Open", "a 77 Open", "parent 80 Open", "parent 78 Open",
                        "parent 80 Open", "c 76 Open", "c 77 Open", "parent 80 Open", "parent 84 Open"}));
    // A finished animator stays the node's current one when no next state takes over.
    EXPECT_EQ(c->getCurrentStateAnimator(), open);
    EXPECT_EQ(open->getOwner(), c);
}

// The walk over the children calls listeners that may change the very list it walks. It must
// neither step past the end nor touch a child that has gone.
TEST_F(NodeStatesTest, ChildrenRemovedWhileTheStateStartsAreLeftAlone) {
    struct Case {
        const char* label;
        bool removeAll;
        const char* expectedChildren;
    };
    // With one child going per report the walk visits every other one.
    const Case cases[] = {{"the reporting child goes", false, "b"}, {"every child goes", true, ""}};
    // In the first case a goes at index 0, leaving b and c. Index 1 is now c, which goes too, and
    // the walk ends with b never visited.
    for (const Case& c : cases) {
        CBaseNode* parent = node(nullptr, "parent");
        node(parent, "a");
        node(parent, "b");
        node(parent, "c");
        CEventLog* listener = listen(parent, "watch");
        listener->onEventId = 78;
        // Runs inside the setState call below, so capturing the loop's locals by reference is
        // sound. The cast relies on onEventId letting only event 78 through, which is a
        // CEventSceneNotifyStateStarted.
        listener->onEvent = [&](CEvent* event) {
            if (c.removeAll) {
                parent->removeAllChildren();
            } else {
                parent->removeChild(static_cast<tov::CEventSceneNotifyStateStarted*>(event)->getNode());
            }
        };
        parent->setState(CName("Open"), nullptr);
        EXPECT_EQ(tov::test::childNames(parent), c.expectedChildren) << c.label;
    }
}

// When a state finishes the node first reports to its parent. It goes on to the next state only if
// the animator was not stopped and the parent left the report unconsumed.
TEST_F(NodeStatesTest, TheNextStateFollowsOnlyANormalUnconsumedFinish) {
    struct Case {
        const char* label;
        bool withParent;
        bool parentConsumes;
        int32_t stopped;
        const char* expectedCurrent;
    };
    const Case cases[] = {
        {"finished, the parent lets it pass", true, false, 0, "Closed"},
        {"finished, without a parent", false, false, 0, "Closed"},
        {"finished, the parent consumes it", true, true, 0, "Open"},
        {"stopped", true, false, 1, "Open"},
    };
    for (const Case& c : cases) {
        CBaseNode* parent = node(nullptr, "parent");
        CBaseNode* child = c.withParent ? node(parent, "child") : node(nullptr, "child");
        CEventLog* parentListener = listen(parent, "consumer");
        // Consuming 80 is how a parent holds a child in its finished state.
        if (c.parentConsumes) {
            parentListener->consumed.insert(80);
        }
        CAnimator* open = addState(child, "Open", "Closed");
        addState(child, "Closed");
        // Outside a scene the state never finishes by itself: the finish is sent by hand.
        child->applyState(CName("Open"), nullptr, CName());
        ASSERT_EQ(child->getCurrentStateAnimator(), open) << c.label;
        // The creation reference is the test's to release; handing the event to handleEvent does
        // not use it up.
        tov::CEventSceneAnimatorFinished* finished =
            new tov::CEventSceneAnimatorFinished(open, CName("Open"), c.stopped);
        log.clear();
        child->handleEvent(finished);
        finished->release();
        EXPECT_EQ(child->getCurrentStateAnimator()->getStateName(), tov::core::CString(c.expectedCurrent))
            << c.label;
        // The report goes out in the stopped and consumed cases as well, so only the step to the
        // next state depends on them. Without a parent link the separate parent node hears
        // nothing.
        EXPECT_EQ(std::count(log.begin(), log.end(), "parent 80 Open"), c.withParent ? 1 : 0) << c.label;
    }
}

// A finish counts only if it comes from the animator that is current. Otherwise a late event from
// an earlier state could push the node out of the state it has since taken.
TEST_F(NodeStatesTest, FinishesOfOtherAnimatorsAreIgnored) {
    CBaseNode* parent = node(nullptr, "parent");
    CBaseNode* child = node(parent, "child");
    CAnimator* open = addState(child, "Open", "Closed");
    addState(child, "Closed");
    tov::CEventSceneAnimatorFinished* finished = new tov::CEventSceneAnimatorFinished(open, CName("Open"), 0);
    // No state has been applied yet, so there is no current animator to match and the next state
    // must not start.
    child->handleEvent(finished);
    EXPECT_EQ(child->getCurrentStateAnimator(), nullptr);
    child->applyState(CName("Closed"), nullptr, CName());
    log.clear();
    child->handleEvent(finished);
    finished->release();
    EXPECT_EQ(child->getCurrentStateAnimator()->getStateName(), tov::core::CString("Closed"));
    // The child hears the event, but no 80 goes to the parent and nothing starts.
    EXPECT_EQ(log, (Log{"child 77 Open"}));
}

// The report to the parent can destroy the reporting node. The node has to notice this before it
// goes on to its next state.
TEST_F(NodeStatesTest, ANodeLetGoWhileItReportsStartsNothing) {
    CBaseNode* parent = node(nullptr, "parent");
    CBaseNode* child = node(parent, "child");
    CAnimator* open = addState(child, "Open", "Closed");
    CRefHolder<CAnimator> closed(addState(child, "Closed"));
    // addState returns a pointer held only by the node, and the holder takes over a reference
    // without adding one. This extra reference is the holder's own, and keeps the animator alive
    // to be examined after the child has gone.
    closed->addRef();
    CEventLog* listener = listen(parent, "remover");
    listener->onEventId = 80;
    listener->onEvent = [&](CEvent*) { parent->removeChild(child); };
    child->applyState(CName("Open"), nullptr, CName());
    // The parent drops the child's last reference during the report: the child ends with it,
    // starting nothing.
    tov::CEventSceneAnimatorFinished* finished = new tov::CEventSceneAnimatorFinished(open, CName("Open"), 0);
    // From here on child is a dangling pointer, so the checks below use only the parent and the
    // animator held separately.
    child->handleEvent(finished);
    finished->release();
    EXPECT_EQ(parent->getChildCount(), 0u);
    EXPECT_TRUE(closed->getPlayingState().empty()) << "the next state was not played";
    EXPECT_EQ(closed->getOwner(), nullptr);
    // The child's reference is gone and only the holder's is left.
    EXPECT_EQ(closed->getReferenceCount(), 1);
}

// Without bubbling a child's reports stop at its parent. With it they climb on until some listener
// consumes them.
TEST_F(NodeStatesTest, ReportsClimbPastTheParentWhenTheyBubble) {
    struct Case {
        const char* label;
        bool bubble;
        bool parentConsumes80;
        Log expected;
    };
    const Case cases[] = {
        {"not bubbling", false, false, {"parent 78 Shut", "parent 80 Shut"}},
        {"bubbling",
         true,
         false,
         {"parent 78 Shut", "grandparent 78 Shut", "parent 80 Shut", "grandparent 80 Shut"}},
        {"bubbling, the parent takes the finish",
         true,
         true,
         {"parent 78 Shut", "grandparent 78 Shut", "parent 80 Shut"}},
    };
    for (const Case& c : cases) {
        log.clear();
        CBaseNode* grandparent = node(nullptr, "grandparent");
        CBaseNode* parent = node(grandparent, "parent");
        // Made without the fixture's helper so that the child's own events stay out of the log. It
        // has no "Shut" state, so 78 and 80 are sent at once, without a scene.
        CBaseNode* child = new CBaseNode(CCreationParams(), parent, nullptr);
        child->release();
        if (c.parentConsumes80) {
            listen(parent, "taker")->consumed.insert(80);
        }
        child->setBubbleAnimStateEvents(c.bubble);
        child->applyState(CName("Shut"), nullptr, CName());
        Log seen;
        for (const std::string& line : log) {
            // Drops the lines of the consuming listener, which logs under its own name, so that
            // all three cases compare the same two nodes.
            if (line.rfind("taker", 0) != 0) {
                seen.push_back(line);
            }
        }
        EXPECT_EQ(seen, c.expected) << c.label;
    }
}

// Maps two states to "Normal" and answers any other with a default-constructed name, which means
// there is no fallback.
tov::core::CName fallBackToNormal(tov::core::CName state) {
    return state == CName("Focus") || state == CName("FocusHover") ? CName("Normal") : CName();
}

// A fallback changes which animator plays but not the name in the events, so a parent waiting for
// "Focus" still sees that name come back.
TEST_F(NodeStatesTest, AFallbackIsReportedUnderTheStateAskedFor) {
    CBaseNode* parent = node(nullptr, "parent");
    CBaseNode* child = node(parent, "child");
    CAnimator* normal = addState(child, "Normal");
    enterScene(parent);
    log.clear();
    child->applyState(CName("Focus"), &fallBackToNormal, CName());
    EXPECT_EQ(log, (Log{"child 76 Focus", "child 77 Focus", "parent 80 Focus"}));
    EXPECT_EQ(child->getCurrentStateAnimator(), normal);
    // A state without a fallback is reported missing under its own name.
    log.clear();
    parent->setState(CName("Press"), &fallBackToNormal);
    // The child has no "Press" and gets no fallback for it, so it is reported as started and
    // finished at once. Its current animator is left as it was.
    EXPECT_EQ(log, (Log{"parent 82 Press", "parent 78 Press", "parent 80 Press", "parent 84 Press"}));
    EXPECT_EQ(child->getCurrentStateAnimator(), normal);
}

// Follows the current animator of a child through entering a scene, being stopped, taking its
// default state again and losing its states.
TEST_F(NodeStatesTest, DefaultStatesAreTakenOnEnteringAScene) {
    CBaseNode* parent = node(nullptr, "parent");
    CBaseNode* child = node(parent, "child");
    CAnimator* shown = addState(child, "Shown");
    child->setDefaultState(CName("Shown"));
    parent->setSceneManager(nullptr, nullptr);
    EXPECT_EQ(child->getCurrentStateAnimator(), nullptr) << "outside a scene nothing is applied";
    enterScene(parent);
    EXPECT_EQ(child->getCurrentStateAnimator(), shown);
    // Stopping the children's animators clears them.
    parent->stopChildStateAnimators(0);
    EXPECT_EQ(child->getCurrentStateAnimator(), nullptr);
    // Dropping the states leaves no current animator behind.
    child->applyDefaultState();
    EXPECT_EQ(child->getCurrentStateAnimator(), shown);
    // The node held the only reference to its animators, so shown must not be used after this. A
    // current pointer left in place would point at a destroyed animator.
    child->removeAllStates();
    EXPECT_EQ(child->getCurrentStateAnimator(), nullptr);
    EXPECT_EQ(child->getStateCount(), 0u);
}

// Inside a scene both states finish at once, so Ping leads to Pong and back within a single
// applyState call. Without a limit that call would never return.
TEST_F(NodeStatesTest, StatesThatFollowEachOtherAtOnceWithoutEndAreCutOff) {
    CBaseNode* root = node(nullptr, "root");
    addState(root, "Ping", "Pong");
    addState(root, "Pong", "Ping");
    enterScene(root);
    tov::test::CLogCapture capture;
    root->applyState(CName("Ping"), nullptr, CName());
    const std::vector<std::string> lines = capture.lines();
    // Which of the two names is current at the cut depends on where the limit falls, so the counts
    // are added: exactly one error, for either name.
    EXPECT_EQ(tov::test::countLine(lines, "ERR: States follow each other without end at: Pong") +
                  tov::test::countLine(lines, "ERR: States follow each other without end at: Ping"),
              1u);
    // Cutting the chain off leaves the node in one of the two states rather than in none.
    ASSERT_NE(root->getCurrentStateAnimator(), nullptr);
}

} // namespace

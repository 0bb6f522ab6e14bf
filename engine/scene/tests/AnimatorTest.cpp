/*
 * Tests how an animator plays, finishes and stops its start, timed and end actions, and which
 * events its owner and the owner's parent see. The checks compare logs: recording actions and
 * event listeners write into one shared list of strings, so an expected list fixes the order
 * across both. The first fixture drives an animator directly with a bare owner node, while the
 * second loads states from XML into a small stage and moves time by ticks. Most tests are tables
 * of steps, in which a step starts from the state the one before it left.
 */
#include "engine/scene/Animator.h"
#include "engine/core/PropertyData.h"
#include "engine/core/ReferenceCounted.h"
#include "engine/platform/TaskManager.h"
#include "engine/scene/BaseAction.h"
#include "engine/scene/BaseNode.h"
#include "engine/scene/KeyFrame.h"
#include "engine/scene/NodeFactory.h"
#include "engine/scene/SceneEvents.h"
#include "engine/scene/SetProps.h"
#include "engine/scene/SetStates.h"
#include "tests/support/SceneSupport.h"
#include "tests/support/XmlSupport.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

using tov::content::CCreationParams;
using tov::core::CName;
using tov::core::CRefHolder;
using tov::core::CVector3d;
using tov::scene::CAnimator;
using tov::scene::CBaseAction;
using tov::scene::CBaseNode;

using Log = std::vector<std::string>;

// An action that writes what is done to it into a log ("<name> apply", "start", "stop", "stop
// jump") and reports its completion when the test says so.
class CRecordingAction : public CBaseAction {
public:
    // The log is borrowed and must outlive the action and its clones, which write to it under the
    // same label.
    CRecordingAction(Log* log, const std::string& name) : m_log(log), m_label(name) {}

    void apply(float time, bool withValues) override {
        // A time other than 0 adds "late" and a call without values adds "bare". The expected logs
        // hold neither, so they also prove that play applies its actions at time 0 with values.
        m_log->push_back(m_label + " apply" + (time != 0.0f ? " late" : "") + (withValues ? "" : " bare"));
    }
    float getPosition() const override { return 0.0f; }
    int32_t getDuration() const override { return 0; }
    bool start(tov::core::ITaskManager* taskManager) override {
        // Logged before the base call, so that the action's own line precedes whatever the base
        // class reports. The same order in stop gives "T1 stop" before "owner 75" when a running
        // action is removed.
        m_log->push_back(m_label + " start");
        return CBaseAction::start(taskManager);
    }
    bool stop(bool jumpToEnd, bool notify) override {
        m_log->push_back(m_label + (jumpToEnd ? " stop jump" : " stop"));
        return CBaseAction::stop(jumpToEnd, notify);
    }
    bool loadFromXml(tov::io::IXmlReader*, tov::content::CContentManager*,
                     const tov::core::CStringW&) override {
        return true;
    }
    void saveToXml(tov::io::IXmlWriter*, const tov::core::CStringW&) const override {}
    CBaseAction* clone() const override { return new CRecordingAction(m_log, m_label); }

private:
    Log* m_log;
    std::string m_label;
};

class AnimatorTest : public ::testing::Test {
protected:
    AnimatorTest() { owner->addPreListener(listener.get()); }

    // Declared first and so destroyed last, because the listener keeps a pointer to it.
    Log log;
    CRefHolder<CBaseNode> owner{new CBaseNode(CCreationParams(), nullptr, nullptr)};
    // Lines read "owner", the event's number, then details. In the expected logs 75 is an action's
    // report, 76 the begin of a play and 77 its end, with "stopped" added when a stop cut it
    // short.
    CRefHolder<tov::test::CEventLog> listener{new tov::test::CEventLog(&log, "owner")};
    CRefHolder<tov::core::CTaskManager> tasks{new tov::core::CTaskManager()};
};

// An animator without actions has nothing to wait for, so with a task manager its end follows its
// begin within the same play call. Without one the begin is reported alone.
TEST_F(AnimatorTest, APlayIsReportedToTheOwnerAndOverAtOnceInsideAScene) {
    struct Case {
        const char* label;
        bool withTasks;
        const char* reported;
        Log expected;
    };
    const Case cases[] = {
        {"outside a scene", false, nullptr, {"owner 76 Fade"}},
        {"inside a scene", true, nullptr, {"owner 76 Fade", "owner 77 Fade"}},
        {"reported under another name", true, "Focus", {"owner 76 Focus", "owner 77 Focus"}},
    };
    for (const Case& c : cases) {
        log.clear();
        CRefHolder<CAnimator> animator(new CAnimator(CName("Fade")));
        animator->setOwner(owner.get());
        // An empty name makes the animator report its own, "Fade". With "Focus" both events and
        // getPlayingState carry that name instead, although the animator is still the one for
        // Fade.
        animator->play(c.withTasks ? tasks.get() : nullptr,
                       c.reported != nullptr ? CName(c.reported) : CName());
        EXPECT_EQ(log, c.expected) << c.label;
        EXPECT_EQ(animator->getPlayingState(), CName(c.reported != nullptr ? c.reported : "Fade")) << c.label;
        EXPECT_FALSE(animator->isRunning()) << c.label;
        // Nothing runs, so a stop reports nothing.
        log.clear();
        animator->stop(true);
        animator->stop(false);
        EXPECT_TRUE(log.empty()) << c.label;
    }
}

TEST_F(AnimatorTest, WithoutAnOwnerEventsGoNowhere) {
    CRefHolder<CAnimator> animator(new CAnimator(CName("Fade")));
    // With no owner set there is nobody to report to, and play must still run through.
    animator->play(tasks.get());
    EXPECT_TRUE(log.empty());
    // An owner that takes no scene events is not offered them.
    animator->setOwner(owner.get());
    // The owner now accepts mouse events alone, so its listener must not see the begin or the end
    // of the second play.
    owner->setEventCategoryMask(tov::EVENT_CATEGORY_MOUSE);
    animator->play(tasks.get());
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(animator->getEventCategoryMask(), 0x1020u);
}

TEST_F(AnimatorTest, ActionReportsAreForwardedToTheOwner) {
    CRefHolder<CAnimator> animator(new CAnimator(CName("Fade")));
    animator->setOwner(owner.get());
    // The event is made with a reference of the test's own, which is released once the animator
    // has handled it.
    tov::CEventSceneActionFinished* finished = new tov::CEventSceneActionFinished(nullptr, 250.0f, false);
    // False comes back although the owner receives the event: forwarding does not count as
    // consuming.
    EXPECT_FALSE(animator->handleEvent(finished));
    finished->release();
    // Nothing was running: no finish of the animator follows.
    EXPECT_EQ(log, (Log{"owner 75"}));
}

TEST_F(AnimatorTest, AnAnimatorIsNamedThroughItsProperty) {
    CRefHolder<CAnimator> animator(new CAnimator(CName("Fade")));
    const tov::PropertyList& list = animator->getPropertyList();
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].getName(), tov::core::CString("Name"));
    EXPECT_EQ(tov::getPropertyName(list[0].get(animator.get())), CName("Fade"));
    // Writing through the property list must reach the same name that the three getters below
    // read, so the animator is then known as Glow everywhere.
    list[0].set(animator.get(), tov::makePropertyData(tov::core::CString("Glow")));
    EXPECT_EQ(animator->getStateNameId(), CName("Glow"));
    EXPECT_EQ(animator->getStateId(), CName("Glow"));
    EXPECT_EQ(animator->getStateName(), tov::core::CString("Glow"));
}

TEST_F(AnimatorTest, AClonePlaysTheSameStateForAnotherOwner) {
    // The state carries one action in each of the three lists, each of a different type. The loop
    // below can therefore expect an action at index 0, null at index 1 and a type that tells the
    // lists apart.
    const std::string text = "<SceneNode Type=\"BaseNode\"><States>"
                             "<State Name=\"Fade\" NextState=\"Idle\"><Animator Type=\"KeyFrame\"/>"
                             "<StartAnimator Type=\"SetProps\" Name=\"in\"/>"
                             "<EndAnimator Type=\"SetStates\" Name=\"out\"/></State>"
                             "</States></SceneNode>";
    CRefHolder<CBaseNode> node(new CBaseNode(CCreationParams(), nullptr, nullptr));
    ASSERT_TRUE(tov::test::loadSceneText(node.get(), text, nullptr));
    CAnimator* loaded = node->getStateAnimator(CName("Fade"));
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->getOwner(), node.get());
    CRefHolder<CAnimator> copy(loaded->clone());
    EXPECT_EQ(copy->getReferenceCount(), 1);
    // A clone takes over the state name, the next state and the actions, but not the owner.
    EXPECT_EQ(copy->getOwner(), nullptr);
    EXPECT_EQ(copy->getStateNameId(), CName("Fade"));
    EXPECT_EQ(copy->getNextState(), CName("Idle"));
    struct List {
        const char* label;
        // A pointer to a member function lets one loop check all three lists: in the "start" row
        // the call with 0 is getStartAction(0).
        CBaseAction* (CAnimator::*at)(uint32_t) const;
        int32_t typeId;
        const char* name;
    };
    const List lists[] = {
        {"timed", &CAnimator::getAction, tov::scene::CKeyFrame::getStaticTypeId(), ""},
        {"start", &CAnimator::getStartAction, tov::scene::CSetProps::getStaticTypeId(), "in"},
        {"end", &CAnimator::getEndAction, tov::scene::CSetStates::getStaticTypeId(), "out"},
    };
    for (const List& list : lists) {
        CBaseAction* original = (loaded->*list.at)(0);
        CBaseAction* copied = (copy.get()->*list.at)(0);
        ASSERT_NE(original, nullptr) << list.label;
        ASSERT_NE(copied, nullptr) << list.label;
        EXPECT_NE(copied, original) << list.label;
        EXPECT_EQ(copied->getTypeId(), list.typeId) << list.label;
        EXPECT_EQ(original->getTypeId(), list.typeId) << list.label;
        EXPECT_EQ(copied->getName(), CName(list.name)) << list.label;
        // The copied actions must point to the copy; a link back to the loaded animator would send
        // their reports to the wrong one.
        EXPECT_EQ(copied->getAnimator(), copy.get()) << list.label;
        // Without an owner the copies have no target yet, while the originals keep theirs.
        EXPECT_EQ(copied->getTarget(), nullptr) << list.label;
        EXPECT_EQ(original->getTarget(), node.get()) << list.label;
        EXPECT_EQ((loaded->*list.at)(1), nullptr) << list.label;
    }
    // Given an owner, every copied action acts on it.
    CRefHolder<CBaseNode> other(new CBaseNode(CCreationParams(), nullptr, nullptr));
    // Adding the state makes the node the animator's owner, and the owner is passed on to the
    // actions of all three lists as their target.
    EXPECT_TRUE(other->addState(copy.get()));
    EXPECT_EQ(copy->getOwner(), other.get());
    EXPECT_EQ(copy->getAction(0)->getTarget(), other.get());
    EXPECT_EQ(copy->getStartAction(0)->getTarget(), other.get());
    EXPECT_EQ(copy->getEndAction(0)->getTarget(), other.get());
}

// A script of plays, stops and action reports on an animator with recording actions: S1.. start,
// T1.. timed, E1.. end actions.
TEST_F(AnimatorTest, PlaysStopsAndReportsFollowTheirRules) {
    // The op is "play", "stop" or "stop jump" for the animator, or "finish", "wrap" or "remove"
    // followed by the timed action it concerns. The expected log covers that step alone.
    struct Step {
        const char* op;
        Log expected;
    };
    // The three counts say how many recording actions go into each list; withTasks decides whether
    // play gets a task manager. Without one, timed actions are applied but not started, and a
    // finish report from one leads to neither end actions nor event 77.
    struct Case {
        const char* label;
        int starts;
        int timed;
        int ends;
        bool withTasks;
        std::vector<Step> steps;
    };
    // In "timed actions finishing", T1 and T2 are both applied before either starts. The first
    // finish logs 75 alone; the second leaves no timed action running, so E1 is applied and 77
    // follows. The stop after it still reaches T1 and T2 but repeats neither E1 nor 77. With start
    // and end actions only, 77 comes within play and E1 waits for the stop. A wrapped report also
    // gives 77 without E1, because a looping action goes on until it is stopped.
    const Case cases[] = {
        {"only start and end actions",
         2,
         0,
         1,
         true,
         {{"play", {"owner 76 Run", "S1 apply", "S2 apply", "owner 77 Run"}},
          {"stop", {"E1 apply"}},
          {"stop", {}},
          {"play", {"owner 76 Run", "S1 apply", "S2 apply", "owner 77 Run"}},
          {"stop jump", {"E1 apply"}}}},
        {"timed actions finishing",
         1,
         2,
         1,
         true,
         {{"play", {"owner 76 Run", "S1 apply", "T1 apply", "T2 apply", "T1 start", "T2 start"}},
          {"finish T1", {"owner 75"}},
          {"finish T2", {"owner 75", "E1 apply", "owner 77 Run"}},
          {"stop", {"T1 stop", "T2 stop"}},
          {"finish T1", {"owner 75"}}}},
        {"stopped while running, twice",
         0,
         1,
         1,
         true,
         {{"play", {"owner 76 Run", "T1 apply", "T1 start"}},
          {"stop jump", {"T1 stop jump", "E1 apply", "owner 77 Run stopped"}},
          {"stop", {"T1 stop"}}}},
        {"a wrapped report finishes without ending",
         0,
         1,
         1,
         true,
         {{"play", {"owner 76 Run", "T1 apply", "T1 start"}},
          {"wrap T1", {"owner 75 wrapped", "owner 77 Run"}},
          {"stop", {"T1 stop", "E1 apply"}}}},
        {"outside a scene",
         1,
         1,
         1,
         false,
         {{"play", {"owner 76 Run", "S1 apply", "T1 apply"}},
          {"finish T1", {"owner 75"}},
          {"stop", {"T1 stop", "E1 apply"}}}},
        {"a removed timed action reports as it goes",
         0,
         2,
         1,
         true,
         {{"play", {"owner 76 Run", "T1 apply", "T2 apply", "T1 start", "T2 start"}},
          {"remove T1", {"T1 stop", "owner 75"}},
          {"finish T2", {"owner 75", "E1 apply", "owner 77 Run"}},
          {"play", {"owner 76 Run", "T2 apply", "T2 start"}}}},
    };
    for (const Case& c : cases) {
        CRefHolder<CAnimator> animator(new CAnimator(CName("Run")));
        animator->setOwner(owner.get());
        // Kept because later steps address timed actions by number. The holder also keeps T1 valid
        // after the animator has dropped its reference.
        std::vector<CRefHolder<CRecordingAction>> timed;
        for (int i = 1; i <= c.starts; ++i) {
            CRefHolder<CRecordingAction> action(new CRecordingAction(&log, "S" + std::to_string(i)));
            animator->addStartAction(action.get());
        }
        for (int i = 1; i <= c.timed; ++i) {
            timed.emplace_back(new CRecordingAction(&log, "T" + std::to_string(i)));
            animator->addAction(timed.back().get());
        }
        for (int i = 1; i <= c.ends; ++i) {
            CRefHolder<CRecordingAction> action(new CRecordingAction(&log, "E" + std::to_string(i)));
            animator->addEndAction(action.get());
        }
        // One animator goes through all steps of a case, so that a second stop or play meets what
        // the earlier steps left behind.
        for (const Step& step : c.steps) {
            log.clear();
            const std::string op = step.op;
            if (op == "play") {
                animator->play(c.withTasks ? tasks.get() : nullptr);
            } else if (op == "stop" || op == "stop jump") {
                animator->stop(op == "stop jump");
            } else {
                // The last character picks the action: for "finish T2", '2' - '1' is 1, the second
                // holder. This works for one digit, T1 to T9.
                CRecordingAction* action = timed[static_cast<size_t>(op.back() - '1')].get();
                if (op.rfind("remove", 0) == 0) {
                    // Removing a running action stops it, and its report still reaches the owner.
                    // T2 is then the last one running, so its finish alone ends the play.
                    animator->removeAction(action);
                    EXPECT_EQ(action->getAnimator(), nullptr) << c.label;
                } else {
                    // The second argument is true for "wrap" steps only and marks the report as a
                    // loop's wrap rather than an end.
                    action->notifyFinished(10.0f, op.rfind("wrap", 0) == 0);
                }
            }
            EXPECT_EQ(log, step.expected) << c.label << ", " << op;
        }
    }
}

TEST_F(AnimatorTest, ActionsAreFoundByNameAndLeaveWithTheirLinks) {
    CRefHolder<CAnimator> animator(new CAnimator(CName("Run")));
    animator->setOwner(owner.get());
    CRefHolder<CRecordingAction> a(new CRecordingAction(&log, "a"));
    CRefHolder<CRecordingAction> b(new CRecordingAction(&log, "b"));
    CRefHolder<CRecordingAction> c(new CRecordingAction(&log, "c"));
    // Two timed actions share a name on purpose, and the third name exists among the start actions
    // only. This shows that the first one added wins and that a search stays within its own list.
    a->setName(CName("one"));
    b->setName(CName("one"));
    c->setName(CName("two"));
    animator->addAction(a.get());
    animator->addAction(b.get());
    animator->addStartAction(c.get());
    // A null action is ignored, as the end action count of 0 below shows.
    animator->addEndAction(nullptr);
    EXPECT_EQ(animator->findAction(CName("one")), a.get()) << "the first of a name";
    EXPECT_EQ(animator->findAction(CName("two")), nullptr);
    EXPECT_EQ(animator->findStartAction(CName("two")), c.get());
    EXPECT_EQ(animator->findEndAction(CName("two")), nullptr);
    EXPECT_EQ(animator->getEndActionCount(), 0u);
    // One reference is the holder's and one the animator's.
    EXPECT_EQ(a->getReferenceCount(), 2);
    EXPECT_EQ(a->getAnimator(), animator.get());
    EXPECT_EQ(a->getTarget(), owner.get());
    // A start action leaves without being stopped.
    animator->removeAction(c.get());
    // The second removal finds nothing: the count stays at 1, the holder's, and is not lowered
    // twice.
    animator->removeAction(c.get());
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(c->getReferenceCount(), 1);
    EXPECT_EQ(c->getTarget(), nullptr);
    // Clearing stops the timed actions silently.
    animator->clearActions();
    EXPECT_EQ(log, (Log{"a stop", "b stop"}));
    EXPECT_EQ(animator->getActionCount(), 0u);
    EXPECT_EQ(a->getReferenceCount(), 1);
    EXPECT_EQ(b->getAnimator(), nullptr);
}

// The states of one node n under a parent p, both logging, read from a file; the node is in a
// scene with a task manager unless a case keeps it outside.
class AnimatorStatesTest : public ::testing::Test {
protected:
    // The node's position x, rotation z and scale x: what the cases' actions set.
    std::string values() const {
        // Default stream formatting drops trailing zeros, so a whole 5 prints as "5" and the scale
        // after a wrap as "1.2", which is how the expected strings are written.
        std::ostringstream out;
        const CBaseNode* node = stage.node;
        out << "x " << node->getPosition().x << " r " << node->getRotation().z << " s " << node->getScale().x;
        return out.str();
    }

    // Must come before the stage, which is given its address on construction.
    Log log;
    tov::test::SStateStage stage{&log};
};

// Focus falls back to Normal, as a control's table does.
CName focusFallback(CName state) {
    // The empty name for other states means that they have no fallback.
    return state == CName("Focus") ? CName("Normal") : CName();
}

// Steps are "apply" or "fallback" with a state name, "tick" with a number of milliseconds, and
// "stop" for the current state's animator. After each one both the events and the node's values
// are compared, since an end action may show in the rotation without logging anything.
TEST_F(AnimatorStatesTest, StatesOnANodeStartFinishAndFollowEachOther) {
    // Start actions move x, end actions turn r, the timed key frame scales s from 1 to 3 over 100 ms.
    const std::string startAndEnd =
        R"(<StartAnimator Type="SetProps"><vector3d Name="Position" Value="5;0;0" /></StartAnimator>)"
        R"(<EndAnimator Type="SetProps"><vector3d Name="Rotation" Value="0;0;90" /></EndAnimator>)";
    // The animator element is left open, so that a case can either close it or add another key
    // frame first. With these two frames the scale is 1 + 2 * t / 100: 1.8 at 40 ms and 3 at 100
    // ms.
    const std::string scaling =
        R"(<Animator Type="KeyFrame"><Properties><vector3d Name="Scale" Value="1;1;1" />)"
        R"(</Properties><KeyFrame t="0" Value0="1;1;1" /><KeyFrame t="100" i="0" )"
        R"(Value0="3;1;1" />)";
    struct Step {
        const char* op;
        Log expected;
        const char* values;
    };
    // In "NextState chaining" one apply logs both states: In moves x to 1, finishes at once and
    // starts Idle, which moves x to 5. Rotation stays 0 because Idle has not been stopped. A stop
    // breaks such a chain, so in "no chaining after a stop" Open never starts and x stays 0.
    struct Case {
        const char* label;
        std::string states;
        bool inScene;
        std::vector<Step> steps;
    };
    // The looping case runs 1 to 3 and back to 1, 100 ms each way, as the second t of 100 counts
    // from the frame before. The ticks reach 50 ms (scale 2, rising), 150 ms (2, falling) and 210
    // ms, which wraps to 10 ms and gives 1 + 2 * 10 / 100 = 1.2. That wrap reports 75, 77 and the
    // parent's 80, yet rotation stays 0 until the stop applies the end action.
    const Case cases[] = {
        {"only start and end actions",
         "<States><State Name=\"Open\">" + startAndEnd + "</State><State Name=\"Shut\" /></States>",
         true,
         {{"apply Open", {"n 76 Open", "n 77 Open", "p 80 Open"}, "x 5 r 0 s 1"},
          {"stop", {}, "x 5 r 90 s 1"},
          {"stop", {}, "x 5 r 90 s 1"}}},
        {"a later state stops the finished one",
         "<States><State Name=\"Open\">" + startAndEnd + "</State><State Name=\"Shut\" /></States>",
         true,
         {{"apply Open", {"n 76 Open", "n 77 Open", "p 80 Open"}, "x 5 r 0 s 1"},
          {"apply Shut", {"n 76 Shut", "n 77 Shut", "p 80 Shut"}, "x 5 r 90 s 1"}}},
        {"a looping key frame",
         "<States><State Name=\"Pulse\">" + startAndEnd + scaling +
             R"(<KeyFrame t="100" i="0" g="0" Value0="1;1;1" /></Animator></State></States>)",
         true,
         {{"apply Pulse", {"n 76 Pulse"}, "x 5 r 0 s 1"},
          {"tick 50", {}, "x 5 r 0 s 2"},
          {"tick 100", {}, "x 5 r 0 s 2"},
          {"tick 60", {"n 75 wrapped", "n 77 Pulse", "p 80 Pulse"}, "x 5 r 0 s 1.2"},
          {"tick 140", {}, "x 5 r 0 s 2"},
          {"stop", {}, "x 5 r 90 s 2"}}},
        {"a key frame that ends",
         "<States><State Name=\"Grow\">" + startAndEnd + scaling + "</Animator></State></States>",
         true,
         {{"apply Grow", {"n 76 Grow"}, "x 5 r 0 s 1"},
          {"tick 40", {}, "x 5 r 0 s 1.8"},
          {"tick 60", {"n 75", "n 77 Grow", "p 80 Grow"}, "x 5 r 90 s 3"},
          {"stop", {}, "x 5 r 90 s 3"}}},
        {"outside a scene",
         "<States><State Name=\"Grow\">" + startAndEnd + scaling + "</Animator></State></States>",
         false,
         {{"apply Grow", {"n 76 Grow"}, "x 5 r 0 s 1"}, {"tick 500", {}, "x 5 r 0 s 1"}}},
        {"NextState chaining",
         R"(<States><State Name="In" NextState="Idle"><StartAnimator Type="SetProps">)"
         R"(<vector3d Name="Position" Value="1;0;0" /></StartAnimator></State><State Name="Idle">)" +
             startAndEnd + "</State></States>",
         true,
         {{"apply In",
           {"n 76 In", "n 77 In", "p 80 In", "n 76 Idle", "n 77 Idle", "p 80 Idle"},
           "x 5 r 0 s 1"}}},
        {"no chaining after a stop",
         "<States><State Name=\"Grow\" NextState=\"Open\">" + scaling +
             "</Animator></State><State Name=\"Open\">" + startAndEnd + "</State></States>",
         true,
         {{"apply Grow", {"n 76 Grow"}, "x 0 r 0 s 1"},
          {"stop", {"n 77 Grow stopped", "p 80 Grow"}, "x 0 r 0 s 1"}}},
        {"a fallback state reported under the name asked for",
         "<States><State Name=\"Normal\">" + startAndEnd + scaling + "</Animator></State></States>",
         true,
         {{"fallback Focus", {"n 76 Focus"}, "x 5 r 0 s 1"},
          {"tick 100", {"n 75", "n 77 Focus", "p 80 Focus"}, "x 5 r 90 s 3"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        ASSERT_TRUE(stage.build(c.states, c.inScene));
        // Fetched after the build, since each case builds its own states and expects fresh
        // starting values.
        CBaseNode* node = stage.node;
        for (const Step& step : c.steps) {
            log.clear();
            const std::string op = step.op;
            // For "stop" find gives npos, and adding 1 wraps to 0, so the argument is the whole
            // word; that branch does not use it.
            const std::string argument = op.substr(op.find(' ') + 1);
            if (op.rfind("apply", 0) == 0) {
                node->applyState(CName(argument.c_str()), nullptr, CName());
            } else if (op.rfind("fallback", 0) == 0) {
                // The file has no Focus, so the Normal state's actions run, while the events keep
                // the name Focus.
                node->applyState(CName(argument.c_str()), focusFallback, CName());
            } else if (op.rfind("tick", 0) == 0) {
                stage.tick(static_cast<uint32_t>(std::stoul(argument)));
            } else {
                // Each case begins by applying a state, so there is a current animator here. It
                // stays current after finishing, which lets a late stop still apply waiting end
                // actions.
                node->getCurrentStateAnimator()->stop(false);
            }
            EXPECT_EQ(log, step.expected) << op;
            EXPECT_EQ(values(), step.values) << op;
        }
    }
}

TEST_F(AnimatorStatesTest, AParentThatTakesTheReportKeepsTheNextStateFromStarting) {
    ASSERT_TRUE(
        stage.build(R"(<States><State Name="In" NextState="Idle" /><State Name="Idle" /></States>)", true));
    CBaseNode* node = stage.node;
    // Makes the parent's listener consume event 80, the report that a state of its child is over.
    stage.parentLog->consumed.insert(80);
    node->applyState(CName("In"), nullptr, CName());
    // The parent still logs the report it takes. Left unconsumed, it would be followed by "n 76
    // Idle", as in the chaining case above.
    EXPECT_EQ(log, (Log{"n 76 In", "n 77 In", "p 80 In"}));
    // The finished state remains the current one, because nothing has replaced it.
    EXPECT_EQ(node->getCurrentStateAnimator(), node->getStateAnimator(CName("In")));
}

} // namespace

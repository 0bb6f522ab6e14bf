/*
 * Checks how the scene manager switches between scenes, goes forward and back along their chain,
 * and refuses calls it cannot carry out. The tests step through three phases: the navigation call
 * itself, the end of each scene's half of the transition, and the next run, which delivers queued
 * events and drops the scenes that are done. Events, focus changes and states are recorded in one
 * trace, whose order is part of what is checked. Taking the trace empties it, so a later check
 * sees only what came after. Scenes made with the default child stay in transition until they are
 * finished by hand, while childless ones complete inside the call.
 */
#include "engine/core/ReferenceCounted.h"
#include "engine/platform/DeviceEvents.h"
#include "engine/scene/NodeFactory.h"
#include "engine/scene/SceneEvents.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/SceneNode.h"
#include "engine/scene/TemplateCollectionNode.h"
#include "tests/support/NavigationSupport.h"
#include "tests/support/SceneSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using tov::CEvent;
using tov::content::CCreationParams;
using tov::core::CName;
using tov::core::CRefHolder;
using tov::scene::CBaseNode;
using tov::scene::CSceneNode;
using tov::test::childNames;
using tov::test::CTraceScene;
using tov::test::SNavigationStage;
using tov::test::Trace;

// Scenes get their task managers from the device.
class NavigationTest : public ::testing::Test {
protected:
    // Built before the test body and destroyed after it, so a stage, being a local of the body,
    // lives entirely within the device's lifetime.
    tov::test::SSceneDeviceWorld world;
};

// False both for a scene with no task manager and for one whose task manager is paused. A test
// that must tell the two apart also has to look at the task manager itself.
bool isActive(SNavigationStage& stage, const CSceneNode* scene) {
    tov::core::ITaskManager* taskManager = stage.manager->getSceneTaskManager(scene);
    return taskManager != nullptr && taskManager->isActive();
}

// A switch has no exit half: the scenes left are told at once and dropped in the next run, and
// only the entry of the new scene is a transition.
TEST_F(NavigationTest, SwitchingReplacesEveryChildAndEntersTheScene) {
    SNavigationStage stage;
    CTraceScene* a = stage.scene("A");
    stage.enterChain({a});
    // Passing the manager as parent makes the node its child, without a separate addChild. The
    // holder keeps it alive after the manager drops it, so that its parent can still be read then.
    CBaseNode* plain = new CBaseNode(CCreationParams(), stage.manager.get(), nullptr);
    plain->setName(CName("P"));
    CRefHolder<CBaseNode> heldPlain(plain);

    CTraceScene* b = stage.scene("B");
    ASSERT_TRUE(stage.manager->switchToScene(b));
    // An entry names the receiver, the event number and the scenes as from>to, with a dash for no
    // scene: "A 45 A>-" tells A that it is left for none, "B 45 ->B" tells B that it is entered
    // from none. The scene left hears both events before the new one is attached (42), and the
    // state starts last.
    EXPECT_EQ(stage.take(), (Trace{"A 45 A>-", "A 47 A>-", "B focus off", "B 42", "B.c 42", "B 45 ->B",
                                   "B 47 ->B", "B state NavTo"}));
    EXPECT_EQ(stage.manager->getCurrentScene(), b);
    ASSERT_EQ(stage.manager->getTransitions().size(), 1u) << "only the entry";
    EXPECT_EQ(stage.manager->getTransitions()[0].from, nullptr);
    EXPECT_EQ(childNames(stage.manager.get()), "A P B") << "the old children stay until the next run";

    stage.run();
    EXPECT_EQ(childNames(stage.manager.get()), "B");
    EXPECT_EQ(plain->getParent(), nullptr);
    EXPECT_EQ(a->getTaskManager(), nullptr);
    EXPECT_EQ(stage.manager->getSceneTaskManager(a), nullptr);
    EXPECT_TRUE(stage.take().empty());

    // Ending the half turns the focus on and clears the transition within this call. Event 46 and
    // the mouse move are only queued, so they show up after the next run.
    ASSERT_TRUE(stage.finish(b));
    EXPECT_EQ(stage.take(), Trace{"B focus on"});
    EXPECT_FALSE(stage.manager->isInTransition(b));
    stage.run();
    EXPECT_EQ(stage.take(), (Trace{"B 46 ->B", "B.c 26 12,34", "B 26 12,34"}))
        << "the mouse move reaches the children first";
}

// The same steps run with and without the keep flag, which makes a difference only once A's own
// half has ended.
TEST_F(NavigationTest, NavigatingForwardHidesTheSceneLeftWithItsChainUnlessKept) {
    for (bool keep : {false, true}) {
        SCOPED_TRACE(keep ? "kept visible" : "hidden");
        SNavigationStage stage;
        CTraceScene* z = stage.scene("Z");
        CTraceScene* a = stage.scene("A");
        CTraceScene* b = stage.scene("B");
        stage.enterChain({z, a});
        // Going from Z to A has already hidden Z, so its state below shows whether keeping A also
        // brings back the scenes behind it.
        ASSERT_FALSE(z->isVisible());

        ASSERT_TRUE(stage.manager->navigateTo(a, b, CName(), CName(), keep));
        // Both rounds expect the same lines here, because the trace shows the keep flag on event
        // 46 alone. Both scenes have been told before either state starts.
        EXPECT_EQ(stage.take(), (Trace{"A focus off", "A 45 A>B", "A 47 A>B", "B focus off", "B 42", "B.c 42",
                                       "B 45 A>B", "B 47 A>B", "A state NavFrom", "B state NavTo"}));
        EXPECT_EQ(stage.manager->getTransitions().size(), 2u) << "both halves run";
        EXPECT_EQ(stage.manager->getCurrentScene(), b);
        EXPECT_EQ(b->getPreviousScene(), a);
        EXPECT_EQ(childNames(stage.manager.get()), "Z A B");
        // Separate task managers let A be paused while B goes on running.
        EXPECT_NE(b->getTaskManager(), a->getTaskManager());

        const std::string kept = keep ? " keep" : "";
        // B's half is ended first to show that the two are independent: B gets its focus and its
        // 46 while A is still leaving.
        ASSERT_TRUE(stage.finish(b));
        EXPECT_EQ(stage.take(), Trace{"B focus on"});
        stage.run();
        EXPECT_EQ(stage.take(), (Trace{"B 46 A>B" + kept, "B.c 26 12,34", "B 26 12,34"}));
        EXPECT_TRUE(a->isVisible()) << "until its own half finished";
        EXPECT_TRUE(isActive(stage, a));

        ASSERT_TRUE(stage.finish(a));
        EXPECT_TRUE(stage.take().empty());
        // With keep false A is hidden and its tasks are paused; with keep true both stay on. Z is
        // hidden in either round, as the flag covers only the scene being left.
        EXPECT_EQ(a->isVisible(), keep);
        EXPECT_EQ(isActive(stage, a), keep);
        EXPECT_FALSE(z->isVisible());
        EXPECT_FALSE(isActive(stage, z));
        EXPECT_TRUE(stage.manager->getTransitions().empty());
        stage.run();
        EXPECT_EQ(stage.take(), Trace{"A 46 A>B" + kept});
        EXPECT_EQ(childNames(stage.manager.get()), "Z A B") << "scenes left forward stay in the tree";
    }
}

// The chain is A, B, C with C current. Going back two steps leaves B with no part in the
// transition, so it is dropped sooner than C, which first plays its exit.
TEST_F(NavigationTest, NavigatingBackReleasesTheScenesBetweenAndTheSceneLeft) {
    SNavigationStage stage;
    CTraceScene* a = stage.scene("A");
    CTraceScene* b = stage.scene("B");
    CTraceScene* c = stage.scene("C");
    stage.enterChain({a, b, c});
    ASSERT_FALSE(a->isVisible());
    ASSERT_FALSE(isActive(stage, a));
    // Fetched now, because B no longer reports a task manager once it has been released.
    tov::core::ITaskManager* bTasks = b->getTaskManager();

    // The index counts from the nearest previous scene: 0 would be B, 1 is A.
    ASSERT_TRUE(c->navigateBack(1));
    // Unlike forward, both scenes lose the focus first, and each event goes to both before the
    // next one is sent. There is no 42 for A, since it never left the tree.
    EXPECT_EQ(stage.take(),
              (Trace{"C focus off", "A focus off", "C 45 C>A back", "A 45 C>A back", "C 47 C>A back",
                     "A 47 C>A back", "C state NavBackFrom", "A state NavBackTo"}));
    EXPECT_TRUE(a->isVisible());
    EXPECT_TRUE(isActive(stage, a));
    EXPECT_EQ(stage.manager->getCurrentScene(), a);
    // The link of C now skips B, so nothing on the chain names the scene about to be released.
    EXPECT_EQ(c->getPreviousScene(), a);
    EXPECT_EQ(stage.manager->getTransitions().size(), 2u);

    stage.run();
    EXPECT_EQ(childNames(stage.manager.get()), "A C");
    // The lookup needs somewhere to put a priority; the value itself is not checked.
    int32_t priority = 0;
    EXPECT_FALSE(world.device->findReceiver(bTasks, priority));
    EXPECT_EQ(b->getTaskManager(), nullptr);

    ASSERT_TRUE(stage.finish(a));
    EXPECT_EQ(stage.take(), Trace{"A focus on"});
    stage.run();
    EXPECT_EQ(stage.take(), (Trace{"A 46 C>A back", "A.c 26 12,34", "A 26 12,34"}));
    EXPECT_EQ(childNames(stage.manager.get()), "A C") << "C plays its exit";

    ASSERT_TRUE(stage.finish(c));
    stage.run();
    EXPECT_EQ(stage.take(), Trace{"C 46 C>A back"});
    EXPECT_EQ(childNames(stage.manager.get()), "A") << "released in the run that told it";
    EXPECT_EQ(c->getTaskManager(), nullptr);
}

TEST_F(NavigationTest, ClosingAMessageBoxPlaysOnlyItsExit) {
    SNavigationStage stage;
    CTraceScene* owner = stage.scene("A");
    CTraceScene* box = stage.scene("M", true, 7);
    stage.enterChain({owner});
    ASSERT_TRUE(stage.manager->navigateTo(owner, box, CName(), CName(), true));
    // Completes the opening and leaves the trace empty, so the lines below come from the closing
    // alone.
    stage.settle();
    ASSERT_TRUE(owner->isVisible());

    ASSERT_TRUE(box->navigateBack(0));
    EXPECT_EQ(stage.take(), (Trace{"M focus off", "A focus off", "M state NavBackFrom"}))
        << "no 45 or 47, no state for the owner";
    EXPECT_EQ(stage.manager->getTransitions().size(), 1u);
    EXPECT_EQ(stage.manager->getCurrentScene(), owner);
    ASSERT_TRUE(stage.finish(box));
    stage.run();
    EXPECT_EQ(stage.take(), Trace{"A 48 0"})
        << "no 46 for the box; the owner learns the result (none pressed)";
    EXPECT_EQ(childNames(stage.manager.get()), "A");
}

// Unlike a switch, a forward navigation with no scene to leave keeps the manager's other children:
// P stays and A is added after it.
TEST_F(NavigationTest, WithoutAFromSceneTheTargetBecomesCurrent) {
    for (bool withChild : {false, true}) {
        SCOPED_TRACE(withChild ? "after the last child" : "as the only child");
        SNavigationStage stage;
        // The holder takes over the count of 1 from the creation, so P is released at the end of
        // each round whether or not it was added.
        CRefHolder<CBaseNode> plain(new CBaseNode(CCreationParams(), nullptr, nullptr));
        plain->setName(CName("P"));
        if (withChild) {
            stage.manager->addChild(plain.get());
        }
        CTraceScene* a = stage.scene("A");
        ASSERT_TRUE(stage.manager->navigateTo(nullptr, a));
        EXPECT_EQ(stage.take(),
                  (Trace{"A focus off", "A 42", "A.c 42", "A 45 ->A", "A 47 ->A", "A state NavTo"}));
        EXPECT_EQ(childNames(stage.manager.get()), withChild ? "P A" : "A");
        EXPECT_EQ(stage.manager->getCurrentScene(), a);
        EXPECT_EQ(stage.manager->getTransitions().size(), 1u);
        EXPECT_EQ(a->getPreviousScene(), nullptr);
        ASSERT_TRUE(stage.finish(a));
        EXPECT_EQ(stage.take(), Trace{"A focus on"});
    }
}

// With no child to play a state there is nothing to wait for, so the focus comes on before the
// call returns.
TEST_F(NavigationTest, AChildlessSceneCompletesItsHalvesInsideTheCall) {
    SNavigationStage stage;
    CTraceScene* a = stage.scene("A", false);
    CTraceScene* b = stage.scene("B", false);
    ASSERT_TRUE(stage.manager->switchToScene(a));
    EXPECT_EQ(stage.take(),
              (Trace{"A focus off", "A 42", "A 45 ->A", "A 47 ->A", "A state NavTo", "A focus on"}));
    EXPECT_FALSE(stage.manager->isInTransition(a));
    // 46 and the mouse move wait for the run.
    stage.run();
    EXPECT_EQ(stage.take(), (Trace{"A 46 ->A", "A 26 12,34"}));

    ASSERT_TRUE(stage.manager->navigateTo(a, b));
    const Trace trace = stage.take();
    // Guards the iterator arithmetic below, which would step before the start of a shorter trace.
    ASSERT_GE(trace.size(), 2u);
    EXPECT_EQ(Trace(trace.end() - 2, trace.end()), (Trace{"B state NavTo", "B focus on"}));
    EXPECT_TRUE(stage.manager->getTransitions().empty());
    EXPECT_FALSE(a->isVisible()) << "hidden inside the call";
    stage.run();
    // Each half queued its 46 when it ended. A's ended first, so A is told first, and the mouse
    // move for the entered scene comes last.
    EXPECT_EQ(stage.take(), (Trace{"A 46 A>B", "B 46 A>B", "B 26 12,34"}));
}

// A child whose state takes a second: a key frame moving it from x 0 to 100.
CBaseNode* addMovingChild(CBaseNode* parent, const char* state, tov::scene::CNodeFactory* factory) {
    CBaseNode* child = new CBaseNode(CCreationParams(), nullptr, nullptr);
    const std::string text =
        std::string("<SceneNode Type=\"BaseNode\"><States><State Name=\"") + state +
        "\"><Animator Type=\"KeyFrame\"><Properties><vector3d Name=\"Position\" "
        "Value=\"0;0;0\" /></Properties><KeyFrame t=\"0\" Value0=\"0;0;0\" /><KeyFrame "
        "t=\"1000\" i=\"0\" Value0=\"100;0;0\" /></Animator></State></States></SceneNode>";
    // The failure is only recorded, not returned on, because the fatal assertion macros need a
    // function that returns void.
    EXPECT_TRUE(tov::test::loadSceneText(child, text, factory));
    parent->addChild(child);
    // The parent holds its own reference, so giving up the one from the creation leaves the
    // returned pointer borrowed from the parent.
    child->release();
    return child;
}

TEST_F(NavigationTest, NavigatingOnFromASceneStillEnteringEndsItsTransitionAtOnce) {
    CRefHolder<tov::scene::CNodeFactory> factory(new tov::scene::CNodeFactory());
    SNavigationStage stage;
    CTraceScene* z = stage.scene("Z", false);
    CTraceScene* a = stage.scene("A", false);
    CTraceScene* b = stage.scene("B", false);
    // The states carry the default names of the exit and the entry, so the navigation below starts
    // them without being given names, and each half lasts as long as its key frames.
    CBaseNode* leaving = addMovingChild(z, "NavFrom", factory.get());
    CBaseNode* entering = addMovingChild(a, "NavTo", factory.get());
    stage.enterChain({z});
    ASSERT_TRUE(stage.manager->navigateTo(z, a));
    // Half of the 1000 ms animation: x is 100 * 500 / 1000 = 50 in both children, which proves
    // that neither half has ended by itself.
    CEvent* tick = new tov::CEventTimeTick(500);
    world.device->postEvent(tick);
    tick->release();
    EXPECT_FLOAT_EQ(entering->getPosition().x, 50.0f);
    EXPECT_FLOAT_EQ(leaving->getPosition().x, 50.0f);
    ASSERT_TRUE(stage.manager->isInTransition(a));
    // Drops the lines of the first navigation, so that the next trace begins with the forced end
    // of A's entry.
    stage.take();

    // A's entry jumps to its end, and so does the exit of Z, from which A was entering.
    ASSERT_TRUE(stage.manager->navigateTo(a, b));
    EXPECT_FLOAT_EQ(entering->getPosition().x, 100.0f);
    EXPECT_FLOAT_EQ(leaving->getPosition().x, 100.0f);
    EXPECT_FALSE(z->isVisible());
    const Trace trace = stage.take();
    ASSERT_GE(trace.size(), 3u);
    // "A focus on" is the end of the old entry and "A focus off" the start of the new exit: the
    // old transition is completed before the new one tells anyone anything.
    EXPECT_EQ(Trace(trace.begin(), trace.begin() + 3), (Trace{"A focus on", "A focus off", "A 45 A>B"}));
    EXPECT_EQ(stage.manager->getCurrentScene(), b);
    EXPECT_TRUE(stage.manager->getTransitions().empty()) << "A has no exit state, B no children";
    stage.run();
    // Ending a transition early loses none of its events. The 46 of A and Z and A's mouse move
    // were queued by the forced end, ahead of the pair for A>B, so A still gets the mouse move
    // although B is current by now.
    EXPECT_EQ(stage.take(),
              (Trace{"A 46 Z>A", "A 26 12,34", "Z 46 Z>A", "A 46 A>B", "B 46 A>B", "B 26 12,34"}));
}

// The moving part sits under the template root and not directly below the scene, so ending the
// entry early has to reach that subtree as well.
TEST_F(NavigationTest, TheEntryOfATemplatesPartsEndsAtOnceToo) {
    CRefHolder<tov::scene::CNodeFactory> factory(new tov::scene::CNodeFactory());
    // Declared before the stage and therefore destroyed after it, so the collection is there for
    // as long as the manager uses it.
    CRefHolder<tov::scene::CTemplateCollectionNode> templates(
        new tov::scene::CTemplateCollectionNode(CCreationParams(), nullptr, nullptr));
    CRefHolder<CBaseNode> panel(new CBaseNode(CCreationParams(), nullptr, nullptr));
    panel->setName(CName("Panel"));
    addMovingChild(panel.get(), "NavTo", factory.get());
    ASSERT_TRUE(templates->addTemplate(panel.get()));
    SNavigationStage stage;
    stage.manager->setTemplateCollection(templates.get());
    CTraceScene* a = stage.scene("A", false);
    CTraceScene* b = stage.scene("B", false);
    // Must be set before the switch, since attaching the scene is what copies the template's parts
    // under its root.
    a->setTemplateName(CName("Panel"));
    ASSERT_TRUE(stage.manager->switchToScene(a));
    ASSERT_NE(a->getTemplateRoot(), nullptr);
    ASSERT_EQ(a->getTemplateRoot()->getChildCount(), 1u) << "the parts come with the attach";
    // This is the copy made for the scene, not the child added to the panel, so the positions
    // below have to be read from here.
    CBaseNode* part = a->getTemplateRoot()->getChild(0);
    CEvent* tick = new tov::CEventTimeTick(500);
    world.device->postEvent(tick);
    tick->release();
    EXPECT_FLOAT_EQ(part->getPosition().x, 50.0f);
    ASSERT_TRUE(stage.manager->isInTransition(a));

    ASSERT_TRUE(stage.manager->navigateTo(a, b));
    EXPECT_FLOAT_EQ(part->getPosition().x, 100.0f);
    EXPECT_TRUE(stage.manager->getTransitions().empty());
}

// An empty name selects the default for the kind of navigation: NavFrom and NavTo for forward,
// NavTo for a switch, NavBackFrom and NavBackTo for back.
TEST_F(NavigationTest, TransitionNamesDefaultOrAreUsedAsGiven) {
    struct Case {
        const char* label;
        std::function<bool(SNavigationStage&, CSceneNode*, CSceneNode*, CName, CName)> navigate;
        CName fromState;
        CName toState;
        Trace states;
    };
    // The cases share one signature, so a switch ignores the scene left and its state name; it
    // plays no exit.
    auto toScene = [](SNavigationStage& stage, CSceneNode*, CSceneNode* b, CName, CName to) {
        return stage.manager->switchToScene(b, to);
    };
    auto forward = [](SNavigationStage& stage, CSceneNode* a, CSceneNode* b, CName from, CName to) {
        return stage.manager->navigateTo(a, b, from, to);
    };
    // Has to go forward first to create the link from B to A, always with default names, which is
    // why the expected lists for back begin with NavFrom and NavTo. The way back is accepted
    // straight away only because both scenes are childless and their first transition is already
    // over.
    auto back = [](SNavigationStage& stage, CSceneNode* a, CSceneNode* b, CName from, CName to) {
        return stage.manager->navigateTo(a, b) && stage.manager->navigateBack(b, a, from, to);
    };
    const Case cases[] = {
        {"switch, default", toScene, CName(), CName(), {"B state NavTo"}},
        {"switch, given", toScene, CName(), CName("Open"), {"B state Open"}},
        {"forward, default", forward, CName(), CName(), {"A state NavFrom", "B state NavTo"}},
        {"forward, given", forward, CName("Out"), CName("In"), {"A state Out", "B state In"}},
        {"back, default",
         back,
         CName(),
         CName(),
         {"A state NavFrom", "B state NavTo", "B state NavBackFrom", "A state NavBackTo"}},
        {"back, given",
         back,
         CName("Out"),
         CName("In"),
         {"A state NavFrom", "B state NavTo", "B state Out", "A state In"}},
    };
    for (const Case& c : cases) {
        SNavigationStage stage;
        CTraceScene* a = stage.scene("A", false);
        CTraceScene* b = stage.scene("B", false);
        stage.enterChain({a});
        ASSERT_TRUE(c.navigate(stage, a, b, c.fromState, c.toState)) << c.label;
        Trace states;
        // Keeps only the state lines. The spaces around the word match the form "A state NavTo",
        // so event and focus lines fall out.
        for (const std::string& line : stage.take()) {
            if (line.find(" state ") != std::string::npos) {
                states.push_back(line);
            }
        }
        EXPECT_EQ(states, c.states) << c.label;
        EXPECT_TRUE(stage.manager->getTransitions().empty()) << c.label << ": no node has these states";
    }
}

// A refused call must leave no mark, so besides the result each case checks the trace, the
// children, the current scene, the transitions and the event queue.
TEST_F(NavigationTest, NavigationsOfScenesInATransitionAreRefused) {
    struct Case {
        const char* label;
        std::function<bool(SNavigationStage&, CSceneNode* a, CSceneNode* b, CSceneNode* c)> navigate;
    };
    // In every case A is leaving for B, and both halves still run; C is a scene of its own.
    const Case cases[] = {
        {"switch to the scene entering", [](SNavigationStage& s, CSceneNode*, CSceneNode* b,
                                            CSceneNode*) { return s.manager->switchToScene(b); }},
        {"switch to the scene leaving", [](SNavigationStage& s, CSceneNode* a, CSceneNode*,
                                           CSceneNode*) { return s.manager->switchToScene(a); }},
        {"forward to the scene leaving", [](SNavigationStage& s, CSceneNode* a, CSceneNode* b,
                                            CSceneNode*) { return s.manager->navigateTo(b, a); }},
        {"forward to the scene itself", [](SNavigationStage& s, CSceneNode*, CSceneNode*,
                                           CSceneNode* c) { return s.manager->navigateTo(c, c); }},
        {"forward to no scene", [](SNavigationStage& s, CSceneNode*, CSceneNode* b,
                                   CSceneNode*) { return s.manager->navigateTo(b, nullptr); }},
        {"back from the scene entering", [](SNavigationStage& s, CSceneNode* a, CSceneNode* b,
                                            CSceneNode*) { return s.manager->navigateBack(b, a); }},
        {"back to a scene off the chain", [](SNavigationStage& s, CSceneNode*, CSceneNode*,
                                             CSceneNode* c) { return s.manager->navigateBack(c, c); }},
        {"back from no scene", [](SNavigationStage& s, CSceneNode* a, CSceneNode*,
                                  CSceneNode*) { return s.manager->navigateBack(nullptr, a); }},
    };
    for (const Case& c : cases) {
        SNavigationStage stage;
        // The default child keeps both halves running after the navigation below; with childless
        // scenes they would already be over, and the cases would not meet a transition.
        CTraceScene* a = stage.scene("A");
        CTraceScene* b = stage.scene("B");
        CTraceScene* other = stage.scene("C");
        stage.enterChain({a});
        ASSERT_TRUE(stage.manager->navigateTo(a, b));
        stage.take();
        // The running navigation may have events waiting, so the count is compared with its value
        // before the call and not with zero.
        const uint32_t queued = stage.manager->getQueuedEventCount();
        EXPECT_FALSE(c.navigate(stage, a, b, other)) << c.label;
        EXPECT_TRUE(stage.take().empty()) << c.label;
        EXPECT_EQ(childNames(stage.manager.get()), "A B") << c.label;
        EXPECT_EQ(stage.manager->getCurrentScene(), b) << c.label;
        EXPECT_EQ(stage.manager->getTransitions().size(), 2u) << c.label;
        EXPECT_EQ(stage.manager->getQueuedEventCount(), queued) << c.label;
        // C was never attached, so a task manager here would mean that the refused call had begun
        // to enter it.
        EXPECT_EQ(other->getTaskManager(), nullptr) << c.label;
    }
}

// Both walks along the previous links, the one that hides the chain and the one that looks for the
// way back, must stop at a scene already seen, or they would circle between A and B forever.
TEST_F(NavigationTest, ACycleOfLinksEndsTheHidingAndTheWayBack) {
    SNavigationStage stage;
    CTraceScene* a = stage.scene("A");
    CTraceScene* b = stage.scene("B");
    // Going from A to B links B to A, and going from B to A links A to B. The second entry also
    // moves A behind B in the child order.
    stage.enterChain({a, b, a});
    // Forward to a scene already on the chain: each links to the other.
    ASSERT_EQ(a->getPreviousScene(), b);
    ASSERT_EQ(b->getPreviousScene(), a);
    EXPECT_EQ(stage.manager->getCurrentScene(), a);
    EXPECT_TRUE(a->isVisible()) << "the scene entered is not hidden with the chain";
    EXPECT_TRUE(isActive(stage, a));
    EXPECT_FALSE(b->isVisible());
    EXPECT_EQ(childNames(stage.manager.get()), "B A");

    ASSERT_TRUE(a->navigateBack(0));
    EXPECT_FALSE(a->navigateBack(3)) << "A is in a transition";
    stage.settle();
    EXPECT_EQ(stage.manager->getCurrentScene(), b);
    EXPECT_TRUE(b->isVisible());
    EXPECT_EQ(childNames(stage.manager.get()), "B");
    // A was released: the link naming it went with it.
    EXPECT_EQ(b->getPreviousScene(), nullptr);
    // With its link gone B has an empty chain, so even index 0 finds no scene.
    EXPECT_FALSE(b->navigateBack(0));
}

// Switching to the current scene makes A both an old child due for removal and the scene entered.
// The entry must win, or the run would drop the current scene.
TEST_F(NavigationTest, ASceneEnteringAgainBeforeTheNextRunStays) {
    SNavigationStage stage;
    CTraceScene* a = stage.scene("A", false);
    stage.enterChain({a});
    tov::core::ITaskManager* tasks = a->getTaskManager();
    ASSERT_TRUE(stage.manager->switchToScene(a));
    stage.run();
    EXPECT_EQ(childNames(stage.manager.get()), "A");
    EXPECT_EQ(stage.manager->getCurrentScene(), a);
    EXPECT_EQ(a->getTaskManager(), tasks) << "it keeps its task manager";
}

// A scene that leaves the tree as soon as it is told it is being left (event 45), as a game scene
// cleaning up after itself may; the tree holds its only reference.
class CLeavingScene : public CSceneNode {
public:
    // The trace is borrowed from the stage and has to outlive the scene.
    explicit CLeavingScene(Trace* trace) : CSceneNode(CCreationParams(), nullptr, nullptr), m_trace(trace) {
        setName(CName("L"));
    }

    // The event is traced before the scene detaches, so the line is there even for the event that
    // makes it leave. The base class is still called after the detach, which may have given up the
    // tree's last reference; the sender must therefore hold one until this returns.
    bool handleEvent(CEvent* event) override {
        tov::test::traceNavigationEvent(m_trace, "L", event);
        if (auto* navigate = dynamic_cast<tov::CEventSceneNavigate*>(event)) {
            // When the scene is entered by a switch the from scene is null, so it stays in the
            // tree until it is left itself.
            if (navigate->getFromScene() == this) {
                detachFromParent();
            }
        }
        return CSceneNode::handleEvent(event);
    }

private:
    Trace* m_trace;
};

TEST_F(NavigationTest, SwitchingHoldsTheScenesItTellsWhileTheyHandleTheNews) {
    SNavigationStage stage;
    CSceneNode* leaving = new CLeavingScene(&stage.trace);
    ASSERT_TRUE(stage.manager->switchToScene(leaving));
    // From here the tree holds the only reference, so the detach during event 45 would destroy the
    // scene unless the manager held it.
    leaving->release();
    stage.settle();
    CTraceScene* b = stage.scene("B");
    ASSERT_TRUE(stage.manager->switchToScene(b));
    const Trace trace = stage.take();
    ASSERT_GE(trace.size(), 2u);
    EXPECT_EQ(trace[0], "L 45 L>-");
    EXPECT_EQ(trace[1], "L 47 L>-") << "told both, though it left after the first";
    stage.run();
    EXPECT_EQ(childNames(stage.manager.get()), "B");
}

TEST_F(NavigationTest, LinksToASceneRemovedFromTheTreeGoWithIt) {
    SNavigationStage stage;
    // Made by hand and not through the stage, so that after the release below the tree alone keeps
    // it alive.
    CSceneNode* a = new CSceneNode(CCreationParams(), nullptr, nullptr);
    a->setName(CName("A"));
    CTraceScene* b = stage.scene("B");
    ASSERT_TRUE(stage.manager->switchToScene(a));
    a->release();
    stage.settle();
    ASSERT_TRUE(stage.manager->navigateTo(a, b));
    stage.settle();
    ASSERT_EQ(b->getPreviousScene(), a);
    // Removed straight from the tree, past the pending list: the tree's reference was the last.
    ASSERT_TRUE(stage.manager->removeChild(a));
    // B is still in the tree, so its link must be cleared as A goes; otherwise it would point to a
    // destroyed scene.
    EXPECT_EQ(b->getPreviousScene(), nullptr);
    EXPECT_TRUE(b->getPreviousSceneChain().empty());
    EXPECT_FALSE(b->navigateBack(0));
    // The pointer serves only as a key for the lookup, as the scene behind it no longer exists.
    EXPECT_EQ(stage.manager->getSceneTaskManager(a), nullptr) << "its task manager went with it";
    CTraceScene* c = stage.scene("C");
    ASSERT_TRUE(stage.manager->navigateTo(b, c));
    stage.settle();
    // The walk from C finds B and ends there, because B's link to A was cleared.
    EXPECT_EQ(c->getPreviousSceneChain().size(), 1u);
    EXPECT_FALSE(b->isVisible()) << "hiding the chain behind C reaches B alone";
}

} // namespace

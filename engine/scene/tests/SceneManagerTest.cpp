/*
 * Drives a scene manager through scene changes, event dispatch, task ticks and rendering, and
 * checks what its tree, its device and the driver see of it. A test builds a stage, usually enters
 * a chain of scenes, acts on the manager and then compares the scenes' event trace, a recording
 * driver's calls or reference counts. Leaving a scene is done in two steps: the switch announces
 * it, and a later run of the stage detaches it, so several tests look both before and after that
 * run. Nodes are handed to a parent and then released, which leaves the parent's reference to keep
 * them alive.
 */
#include "engine/scene/SceneManager.h"
#include "engine/core/ReferenceCounted.h"
#include "engine/core/Task.h"
#include "engine/platform/DeviceEvents.h"
#include "engine/platform/TaskManager.h"
#include "engine/scene/SceneEvents.h"
#include "engine/scene/SceneNode.h"
#include "engine/scene/TemplateCollectionNode.h"
#include "engine/video/QuadBatcher.h"
#include "tests/support/NavigationSupport.h"
#include "tests/support/RecordingDriver.h"
#include "tests/support/SceneSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace {

using tov::CEvent;
using tov::content::CCreationParams;
using tov::core::CName;
using tov::core::CRefHolder;
using tov::core::CVector3d;
using tov::scene::CBaseNode;
using tov::scene::CRenderEntry;
using tov::scene::CRenderList;
using tov::scene::CSceneManager;
using tov::scene::CSceneNode;
using tov::test::childNames;
using tov::test::CTraceScene;
using tov::test::SNavigationStage;
using tov::test::Trace;

// The device world is a fixture member, so it is built before a test's body and outlives the
// stages, scenes and task managers that the body holds as locals.
class SceneManagerTest : public ::testing::Test {
protected:
    tov::test::SSceneDeviceWorld world;
};

// A task that counts its runs.
class CCountingTask : public tov::core::ITask {
public:
    // The result is the same on each run; the first test relies on the task still being scheduled
    // when a second tick arrives.
    bool run(uint32_t) override {
        ++runs;
        return true;
    }
    int runs = 0;

protected:
    // Protected, so a task can neither live on the stack nor be deleted directly; it ends when its
    // last reference is released.
    ~CCountingTask() override = default;
};

// A node that notes its end.
class CNotedNode : public CBaseNode {
public:
    // The counter is borrowed and is written to by the destructor, so it must still exist when the
    // last reference to the node goes.
    explicit CNotedNode(int* ends) : CBaseNode(CCreationParams(), nullptr, nullptr), m_ends(ends) {}

protected:
    ~CNotedNode() override { ++*m_ends; }

private:
    int* m_ends;
};

// A node that draws with a texture at a depth: one entry of its own, its name written into a
// shared list and one quad batched when it renders.
class CDrawnNode : public CBaseNode {
public:
    // The parent must not be null: release() gives up the creating reference, so the parent's own
    // is what keeps the node alive. Callers may therefore drop the result of new, or keep it as a
    // borrowed pointer for as long as the parent lives. A null texture is accepted.
    CDrawnNode(CBaseNode* parent, std::vector<std::string>* drawn, const char* name, float depth,
               const tov::video::IDeviceTexture* texture)
        : CBaseNode(CCreationParams(), parent, nullptr), m_drawn(drawn), m_texture(texture) {
        setName(CName(name));
        setPositionZ(depth);
        release();
    }

    void collectRenderEntries(CRenderList& list) override {
        tov::test::appendOwnRenderEntry(this, list, m_texture);
    }
    void render(tov::video::IDriver* driver) override {
        m_drawn->push_back(getName().getString().c_str());
        tov::video::SQuadRecord quad;
        // The quad points at a member, not at a local, because the batch is drawn after render()
        // has returned; the node has to live until then.
        quad.material = &m_material;
        driver->getQuadBatcher()->addQuad(quad);
    }

protected:
    ~CDrawnNode() override = default;

private:
    std::vector<std::string>* m_drawn;
    // Borrowed, and used as a sorting key beside the depth; the test that creates textures keeps
    // them in holders of its own.
    const tov::video::IDeviceTexture* m_texture;
    tov::video::CMaterial m_material;
};

// The driver calls other than material changes.
std::vector<std::string> drawingCalls(const tov::test::CRecordingDriver* driver) {
    std::vector<std::string> calls;
    for (const std::string& call : driver->calls) {
        // Leaving these out lets a test compare the order of flushes and mode changes exactly:
        // setRenderMode2D, setMaterial, drawPrimitiveList becomes setRenderMode2D,
        // drawPrimitiveList.
        if (call != "setMaterial") {
            calls.push_back(call);
        }
    }
    return calls;
}

TEST_F(SceneManagerTest, EachSceneRunsOnATaskManagerOfItsOwnAfterEveryOtherReceiver) {
    SNavigationStage stage;
    CTraceScene* a = stage.scene("A");
    CTraceScene* b = stage.scene("B");
    // After the chain B is current and A stays in the manager, hidden. Both keep a task manager,
    // but A's is inactive, which the tick checks below depend on.
    stage.enterChain({a, b});
    tov::core::ITaskManager* aTasks = a->getTaskManager();
    tov::core::ITaskManager* bTasks = b->getTaskManager();
    ASSERT_NE(aTasks, nullptr);
    ASSERT_NE(bTasks, nullptr);
    EXPECT_NE(aTasks, bTasks);
    EXPECT_EQ(stage.manager->getSceneTaskManager(a), aTasks);
    for (tov::core::ITaskManager* tasks : {aTasks, bTasks}) {
        // Filled in by findReceiver(). Starting from 0 means that a lookup which wrote nothing
        // could not pass the comparison with 1000.
        int32_t priority = 0;
        ASSERT_TRUE(world.device->findReceiver(tasks, priority));
        EXPECT_EQ(priority, 1000);
    }

    // The device's time ticks drive a scene's tasks while its task manager is active.
    CRefHolder<CCountingTask> task(new CCountingTask());
    // With a period of 0 the task is due at each of the two ticks, so the counter goes 0, 1, 2.
    task->setPeriod(0);
    bTasks->addTask(task.get());
    // The test keeps its reference across both posts, which is why the same event can be sent
    // twice and is released only afterwards. Delivery happens inside postEvent(): the counter is
    // read straight after it, with no run of the stage between.
    CEvent* tick = new tov::CEventTimeTick(15);
    world.device->postEvent(tick);
    EXPECT_EQ(task->runs, 1);
    EXPECT_FALSE(aTasks->isActive()) << "A is hidden";
    world.device->postEvent(tick);
    tick->release();
    EXPECT_EQ(task->runs, 2);

    // Released with its scene.
    ASSERT_TRUE(stage.manager->switchToScene(nullptr));
    // The switch to no scene has only scheduled the detaching, so the device still knows the task
    // managers here. After stage.run() the two raw pointers serve as search keys alone and must
    // not be followed, since their objects may be gone.
    int32_t priority = 0;
    EXPECT_TRUE(world.device->findReceiver(bTasks, priority)) << "until the next run";
    stage.run();
    EXPECT_FALSE(world.device->findReceiver(bTasks, priority));
    EXPECT_FALSE(world.device->findReceiver(aTasks, priority));
    EXPECT_EQ(b->getTaskManager(), nullptr);
    EXPECT_EQ(task->getTaskManager(), nullptr) << "the task left with its task manager";
}

TEST_F(SceneManagerTest, BindingTheManagerToATaskManagerMovesOnlyItsOwnTask) {
    SNavigationStage stage;
    CTraceScene* a = stage.scene("A", false);
    stage.enterChain({a});
    tov::core::ITaskManager* sceneTasks = a->getTaskManager();
    CRefHolder<tov::core::CTaskManager> tasks(new tov::core::CTaskManager());
    // From here the manager's queue advances with this task manager rather than the one it had
    // before. The scene's own task manager is a separate object and is not replaced.
    stage.manager->setTaskManager(tasks.get());
    EXPECT_EQ(stage.manager->getTaskManager(), tasks.get());
    EXPECT_EQ(a->getTaskManager(), sceneTasks);
    // Its runs deliver the queue.
    ASSERT_TRUE(stage.manager->switchToScene(stage.scene("B", false)));
    tasks->update(15);
    // A switch treats leaving and entering as two separate changes: A hears A>- and B hears ->B,
    // so neither side learns of the other. A navigation would name both ends in each entry, as in
    // B>C. The old scene is told first, then the new one is attached, shown and focused.
    EXPECT_EQ(stage.take(), (Trace{"A 45 A>-", "A 47 A>-", "B focus off", "B 42", "B 45 ->B", "B 47 ->B",
                                   "B state NavTo", "B focus on", "B 46 ->B", "B 26 12,34"}));
    EXPECT_EQ(childNames(stage.manager.get()), "B");
    stage.manager->setTaskManager(nullptr);
    EXPECT_EQ(stage.manager->getTaskManager(), nullptr);
}

// Gives the manager the last reference to a scene and to a queued event, then destroys it and
// watches both go.
TEST_F(SceneManagerTest, DestructionLetsTheScenesAndTheirTaskManagersGo) {
    SNavigationStage stage;
    int ends = 0;
    CSceneNode* scene = new CSceneNode(CCreationParams(), nullptr, nullptr);
    CBaseNode* noted = new CNotedNode(&ends);
    scene->addChild(noted);
    noted->release();
    ASSERT_TRUE(stage.manager->switchToScene(scene));
    // The manager now holds the scene alone. The raw pointer stays usable for the next lines
    // because of that reference, and is dead once the manager has been dropped.
    scene->release();
    tov::core::ITaskManager* tasks = scene->getTaskManager();
    bool eventEnded = false;
    struct CNotedEvent : tov::CEventScene {
        explicit CNotedEvent(bool* ended) : m_ended(ended) {}
        ~CNotedEvent() override { *m_ended = true; }
        bool* m_ended;
    };
    CEvent* queued = new CNotedEvent(&eventEnded);
    // Nothing runs the queue after this, so the event is still waiting when the manager is
    // destroyed. Its destructor setting the flag proves that an undelivered event is released
    // rather than leaked.
    stage.manager->queueEvent(scene, 0, queued);
    queued->release();

    // Drops the last reference, so the destructor runs inside this call and the checks can follow
    // at once. The tasks pointer is used below as an address to look up, nothing more.
    stage.manager.set(nullptr);
    EXPECT_EQ(ends, 1);
    EXPECT_TRUE(eventEnded);
    int32_t priority = 0;
    EXPECT_FALSE(world.device->findReceiver(tasks, priority));
}

TEST_F(SceneManagerTest, InputReachesOnlyASettledCurrentSceneThatIsADirectChild) {
    struct Case {
        const char* label;
        std::function<void(SNavigationStage&, CTraceScene*)> prepare;
        bool delivered;
    };
    // Each row after the first breaks one condition for input: there must be a current scene, no
    // transition may be under way, and the scene must sit directly under the manager. The last row
    // moves the scene below a plain node to break the third.
    const Case cases[] = {
        {"settled", [](SNavigationStage&, CTraceScene*) {}, true},
        {"no current scene", [](SNavigationStage& s, CTraceScene*) { s.manager->switchToScene(nullptr); },
         false},
        {"in a transition",
         [](SNavigationStage& s, CTraceScene* a) { s.manager->navigateTo(a, s.scene("B")); }, false},
        {"not a direct child",
         [](SNavigationStage& s, CTraceScene* a) {
             CBaseNode* wrapper = new CBaseNode(CCreationParams(), s.manager.get(), nullptr);
             wrapper->release();
             wrapper->addChild(a);
         },
         false},
    };
    for (const Case& c : cases) {
        SNavigationStage stage;
        CTraceScene* a = stage.scene("A");
        stage.enterChain({a});
        // Makes A claim event 27, the button press, but not 37, the key. So dispatch() returns
        // true for a delivered press and false for a key in all the rows; whether the key arrived
        // shows in the trace alone.
        a->consumed.insert(27);
        c.prepare(stage, a);
        // Throws away what the preparation itself traced, such as the events of a switch, so that
        // the final comparison holds input only.
        stage.take();
        CEvent* down = new tov::CEventMouseLeftButtonDown(5, 6);
        CEvent* key = new tov::CEventKeyDown(u'a', 65, false, false, false);
        EXPECT_EQ(stage.manager->dispatch(tov::EVENT_PHASE_HANDLER_THEN_CHILDREN, down), c.delivered)
            << c.label;
        EXPECT_FALSE(stage.manager->dispatch(tov::EVENT_PHASE_HANDLER_THEN_CHILDREN, key)) << c.label;
        down->release();
        key->release();
        const Trace expected = c.delivered ? Trace{"A.c 27 5,6", "A 27 5,6", "A.c 37", "A 37"} : Trace{};
        EXPECT_EQ(stage.take(), expected) << c.label << ": the scene's children first";
    }
}

// Sends a click upwards from a scene's child. A manager at the top of the tree ends the climb and
// reports the event as handled, while one with a parent passes it on, and dispatch() returns false
// because the parent's log does not claim it.
TEST_F(SceneManagerTest, AnEventBubblingOutOfASceneEndsAtTheManagerUnlessItHasAParent) {
    for (bool withParent : {false, true}) {
        SNavigationStage stage;
        CRefHolder<CBaseNode> parent(new CBaseNode(CCreationParams(), nullptr, nullptr));
        std::vector<std::string> log;
        CRefHolder<tov::test::CEventLog> parentLog(new tov::test::CEventLog(&log, "parent"));
        parent->addPreListener(parentLog.get());
        if (withParent) {
            parent->addChild(stage.manager.get());
        }
        CTraceScene* a = stage.scene("A");
        stage.enterChain({a});
        // Entering the chain may already have logged events at the parent, and only the click is
        // wanted.
        log.clear();
        CEvent* click = new tov::CEventSceneNotifyClick(a->getChild(0));
        EXPECT_EQ(a->getChild(0)->dispatch(tov::EVENT_PHASE_HANDLER_THEN_PARENT, click), !withParent);
        click->release();
        EXPECT_EQ(log, withParent ? std::vector<std::string>{"parent 65"} : std::vector<std::string>{});
    }
}

// Tells a manager's own business from that of the manager around it. Events 42 and 43 arriving
// from outside concern the outer manager, so a nested one keeps them from its children; 84 passes,
// and at a root all of the tried kinds go through.
TEST_F(SceneManagerTest, AttachAndTemplateEventsStopAtAManagerInsideAnother) {
    struct Case {
        const char* label;
        bool nested;
        std::function<CEvent*(CSceneManager*)> make;
        bool reached;
    };
    const Case cases[] = {
        {"42, nested", true, [](CSceneManager* m) { return new tov::CEventSceneManagerAttach(m); }, false},
        {"43, nested", true, [](CSceneManager*) { return new tov::CEventSceneTemplatesChanged(nullptr); },
         false},
        {"84, nested", true,
         [](CSceneManager*) { return new tov::CEventSceneStateFinished(nullptr, CName("Open")); }, true},
        {"42, root", false, [](CSceneManager* m) { return new tov::CEventSceneManagerAttach(m); }, true},
        {"43, root", false, [](CSceneManager*) { return new tov::CEventSceneTemplatesChanged(nullptr); },
         true},
    };
    for (const Case& c : cases) {
        SNavigationStage outer;
        CTraceScene* scene = outer.scene("S", false);
        outer.enterChain({scene});
        CSceneManager* inner = new CSceneManager(CCreationParams(), nullptr, nullptr);
        if (c.nested) {
            scene->addChild(inner);
            // Being nested is defined by this link: the inner manager sees the outer one as its
            // scene manager, through the scene it was added to.
            ASSERT_EQ(inner->getSceneManager(), outer.manager.get()) << c.label;
        }
        CBaseNode* child = new CBaseNode(CCreationParams(), inner, nullptr);
        child->release();
        std::vector<std::string> log;
        CRefHolder<tov::test::CEventLog> childLog(new tov::test::CEventLog(&log, "child"));
        child->addPreListener(childLog.get());
        CEvent* event = c.make(inner);
        inner->dispatch(tov::EVENT_PHASE_HANDLER_THEN_CHILDREN, event);
        EXPECT_EQ(!log.empty(), c.reached) << c.label;
        event->release();
        // Its own collection reaches its tree all the same.
        log.clear();
        CRefHolder<tov::scene::CTemplateCollectionNode> templates(
            new tov::scene::CTemplateCollectionNode(CCreationParams(), nullptr, nullptr));
        // Setting the collection sends 43 to the inner manager's children without going through
        // the check that stopped it above, so the child logs it in nested and root rows alike.
        inner->setTemplateCollection(templates.get());
        EXPECT_EQ(log, std::vector<std::string>{"child 43"}) << c.label;
        inner->release();
    }
}

TEST_F(SceneManagerTest, RenderingDrawsInCollectionOrderOrGroupedByDepthAndTexture) {
    CRefHolder<tov::test::CRecordingDriver> driver(new tov::test::CRecordingDriver());
    std::vector<CRefHolder<tov::test::CRecordingTexture>> textures;
    for (int i = 0; i < 2; ++i) {
        textures.emplace_back(new tov::test::CRecordingTexture(0, tov::core::CSize(1, 1)));
    }
    // Two textures make the second sorting key matter. Which of them has the lower address is not
    // known in advance, so the expectations below compare addresses instead of assuming that t1
    // comes before t2.
    const tov::video::IDeviceTexture* t1 = textures[0].get();
    const tov::video::IDeviceTexture* t2 = textures[1].get();
    struct SDrawn {
        const char* name;
        float depth;
        const tov::video::IDeviceTexture* texture;
    };
    // Two scenes, the second hidden: its node is never drawn.
    const std::vector<std::vector<SDrawn>> scenes = {
        {{"a", 1, t1}, {"b", 0, t2}, {"c", 1, t2}, {"d", 1, t1}, {"e", 0, t1}, {"f", 1, t2}},
        {{"g", 0, t2}, {"h", 1, t1}},
        {{"x", 0, t1}},
    };
    for (bool sorting : {false, true}) {
        SCOPED_TRACE(sorting ? "sorted" : "in collection order");
        SNavigationStage stage;
        stage.manager->setDepthSorting(sorting);
        std::vector<std::string> drawn;
        std::map<std::string, SDrawn> byName;
        for (size_t i = 0; i < scenes.size(); ++i) {
            // No scene is made current in this test: rendering goes by the manager's visible
            // children. Hiding index 2 keeps x out, so eight of the nine nodes draw.
            CSceneNode* scene = new CSceneNode(CCreationParams(), stage.manager.get(), nullptr);
            scene->release();
            scene->setVisible(i != 2);
            for (const SDrawn& node : scenes[i]) {
                new CDrawnNode(scene, &drawn, node.name, node.depth, node.texture);
                byName[node.name] = node;
            }
        }
        stage.manager->render(driver.get());
        if (!sorting) {
            EXPECT_EQ(drawn, (std::vector<std::string>{"a", "b", "c", "d", "e", "f", "g", "h"}));
            continue;
        }
        ASSERT_EQ(drawn.size(), 8u);
        // Ascending depth, then texture; equal keys in any order, but side by side.
        std::vector<std::pair<float, const tov::video::IDeviceTexture*>> keys;
        for (const std::string& name : drawn) {
            const SDrawn& node = byName[name];
            // Collapses neighbours with equal keys into one. The eight nodes form four groups: e;
            // b and g; a, d and h; c and f. A group drawn in two pieces would add a fifth key and
            // fail the size check.
            if (keys.empty() || keys.back() != std::make_pair(node.depth, node.texture)) {
                keys.emplace_back(node.depth, node.texture);
            }
        }
        ASSERT_EQ(keys.size(), 4u) << "each (depth, texture) group drawn together";
        for (size_t i = 1; i < keys.size(); ++i) {
            // std::less gives a total order even for pointers to unrelated objects, where the
            // plain < operator promises none. The comparison is strict because equal neighbours
            // were collapsed above.
            EXPECT_TRUE(keys[i - 1].first < keys[i].first ||
                        (keys[i - 1].first == keys[i].first &&
                         std::less<const tov::video::IDeviceTexture*>()(keys[i - 1].second, keys[i].second)))
                << i;
        }
        // Eight more names make 16. A list that kept the last frame's entries would draw 16 this
        // time and bring the count to 24.
        stage.manager->render(driver.get());
        EXPECT_EQ(drawn.size(), 16u) << "the list is built again for every frame";
    }
}

TEST_F(SceneManagerTest, RenderingFlushesBeginsAndEndsTheBatchEvenWhenEmpty) {
    CRefHolder<tov::test::CRecordingDriver> driver(new tov::test::CRecordingDriver());
    SNavigationStage stage;
    // A null driver is accepted, and the call leaves the manager fit for the renders that follow.
    stage.manager->render(nullptr);
    tov::video::CMaterial material;
    tov::video::SQuadRecord earlier;
    earlier.material = &material;
    // Leaves a quad pending in the driver's batcher from outside the manager. Rendering must draw
    // it before switching the mode, and as the manager has no nodes yet, ending its own batch adds
    // no second draw call.
    driver->getQuadBatcher()->addQuad(earlier);
    driver->clearRecord();
    stage.manager->render(driver.get());
    EXPECT_EQ(drawingCalls(driver.get()), (std::vector<std::string>{"drawPrimitiveList", "setRenderMode2D"}))
        << "what was batched before is drawn before the batch begins";

    // The manager's own transform is the outermost one of the tree.
    std::vector<std::string> drawn;
    CSceneNode* scene = new CSceneNode(CCreationParams(), stage.manager.get(), nullptr);
    scene->release();
    CBaseNode* node = new CDrawnNode(scene, &drawn, "n", 0, nullptr);
    node->setPosition(CVector3d(10, 5, 0));
    stage.manager->setPosition(CVector3d(100, 0, 0));
    // Scale applies before the offset: x is 10 * 2 + 100 = 120 and y is 5 * 2 + 0 = 10.
    stage.manager->setScale(CVector3d(2, 2, 1));
    driver->clearRecord();
    stage.manager->render(driver.get());
    EXPECT_EQ(drawingCalls(driver.get()), (std::vector<std::string>{"setRenderMode2D", "drawPrimitiveList"}))
        << "the end of the batch draws the node's quad";
    EXPECT_EQ(drawn, std::vector<std::string>{"n"});
    EXPECT_FLOAT_EQ(node->getAbsolutePosition().x, 120.0f);
    EXPECT_FLOAT_EQ(node->getAbsolutePosition().y, 10.0f);
}

// A manager placed in another manager's scene stands for its whole subtree: the outer list gets
// one entry with the inner manager's own depth of 7, and the inner nodes are drawn when that entry
// renders.
TEST_F(SceneManagerTest, AManagerInsideAnotherTreeIsOneEntryOfIt) {
    CRefHolder<tov::test::CRecordingDriver> driver(new tov::test::CRecordingDriver());
    SNavigationStage outer;
    CSceneNode* scene = new CSceneNode(CCreationParams(), outer.manager.get(), nullptr);
    scene->release();
    CSceneManager* inner = new CSceneManager(CCreationParams(), scene, nullptr);
    inner->release();
    inner->setPositionZ(7);
    std::vector<std::string> drawn;
    CSceneNode* innerScene = new CSceneNode(CCreationParams(), inner, nullptr);
    innerScene->release();
    new CDrawnNode(innerScene, &drawn, "inside", 0, nullptr);
    CRenderList list;
    scene->collectRenderEntries(list);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].node, inner);
    EXPECT_FLOAT_EQ(list[0].depth, 7.0f);
    outer.manager->render(driver.get());
    EXPECT_EQ(drawn, std::vector<std::string>{"inside"});
    inner->setVisible(false);
    // Emptied by hand so that the final check speaks of the second collection alone, where the
    // hidden manager adds nothing.
    list.setCount(0);
    scene->collectRenderEntries(list);
    EXPECT_TRUE(list.empty());
}

TEST_F(SceneManagerTest, AChildScheduledTwiceIsDetachedOnce) {
    SNavigationStage stage;
    CTraceScene* a = stage.scene("A");
    stage.enterChain({a});
    int ends = 0;
    CBaseNode* noted = new CNotedNode(&ends);
    stage.manager->addChild(noted);
    noted->release();
    ASSERT_TRUE(stage.manager->switchToScene(nullptr));
    // A is still a child because no run has happened yet, so it is told of leaving a second time.
    // The trace therefore holds the pair 45, 47 twice, while the detaching that follows must not
    // release it twice.
    ASSERT_TRUE(stage.manager->switchToScene(nullptr));
    EXPECT_EQ(stage.take(), (Trace{"A 45 A>-", "A 47 A>-", "A 45 A>-", "A 47 A>-"}));
    stage.run();
    EXPECT_EQ(childNames(stage.manager.get()), "");
    EXPECT_EQ(ends, 1);
    // The remaining reference is the stage's; a second release by the manager would have destroyed
    // the scene under the test.
    EXPECT_EQ(a->getReferenceCount(), 1) << "the manager let its one reference go";
    stage.run();
    EXPECT_EQ(a->getParent(), nullptr);
}

} // namespace

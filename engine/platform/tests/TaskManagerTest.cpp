/*
 * Checks when the task manager runs its tasks, what elapsed time it passes them and when it lets
 * go of them. Test tasks write their runs and destructions to two global logs, and the fixture
 * advances the manager's clock by hand and compares the logs as text, so no real time passes.
 * Reference counts are checked as well: the creator holds one reference and each entry in the
 * manager another. Many tests turn on the order within an update, where due tasks run first and
 * removed, finished or abandoned ones are released afterwards.
 */
#include "engine/platform/TaskManager.h"

#include "engine/platform/DeviceEvents.h"

#include "tests/support/Joined.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using tov::core::CRefHolder;
using tov::core::CTaskManager;
using tov::core::ITask;
using tov::core::ITaskManager;
using tov::test::joined;

// The logs are global so that a task's destruction can still be read after the task is gone. SetUp
// empties both, which also discards what an earlier test's manager destroyed on its way out.
std::vector<std::string> g_runs;
std::vector<std::string> g_destroyed;

// Logs "name elapsed" for each run and answers true unless its action says otherwise.
class TestTask : public ITask {
public:
    explicit TestTask(std::string name, uint32_t period = 30) : m_name(std::move(name)) { setPeriod(period); }
    ~TestTask() override { g_destroyed.push_back(m_name); }

    bool run(uint32_t elapsed) override {
        g_runs.push_back(m_name + " " + std::to_string(elapsed));
        // With no action set the task stays; false asks the manager to drop it.
        return action ? action() : true;
    }
    std::function<bool()> action;

private:
    std::string m_name;
};

class TaskManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_runs.clear();
        g_destroyed.clear();
    }

    // One update of ms; the runs it made.
    std::string tick(uint32_t ms) {
        g_runs.clear();
        manager->update(ms);
        return joined(g_runs);
    }

    // The runs of count updates of ms each, one entry per update.
    std::vector<std::string> ticks(uint32_t ms, int count) {
        std::vector<std::string> runs;
        for (int i = 0; i < count; ++i) {
            runs.push_back(tick(ms));
        }
        return runs;
    }

    CRefHolder<CTaskManager> manager{new CTaskManager};
};

// Records the calls a task makes on its manager.
class RecordingTaskManager : public ITaskManager {
public:
    // Takes no reference, unlike the real manager, so a task's last outside release destroys it
    // while it still names this manager. The owner has to be set for the task to know whom to
    // tell.
    void addTask(ITask* task) override {
        setOwnerOf(task, this);
        calls.push_back("add");
    }
    void removeTask(ITask* task) override {
        setOwnerOf(task, nullptr);
        calls.push_back("remove");
    }
    void setActive(bool) override {}
    bool isActive() const override { return true; }
    void setSpeed(float) override {}
    float getSpeed() const override { return 1.0f; }
    std::vector<std::string> calls;
};

} // namespace

TEST_F(TaskManagerTest, PeriodsTicksAndSpeeds) {
    struct Case {
        const char* name;
        uint32_t period;
        float speed;
        uint32_t advanceBefore; // clock time that passes before the task is added
        uint32_t tickMs;
        std::vector<std::string> runs;
    };
    // A task runs at the first tick where at least its period has passed since its last run, and
    // the next period counts from that run. With period 30 and 20 ms ticks, clock 20 is too early
    // and clock 40 runs with 40; the next is due at 70 and runs at 80, again with 40. Speed scales
    // the clock, so at 0.5 it takes four ticks of 7.5 to reach 30, and the task sees the scaled
    // time.
    const Case cases[] = {
        {"period 30, 15 ms ticks", 30, 1.0f, 0, 15, {"", "A 30", "", "A 30", "", "A 30"}},
        {"period 30, 10 ms ticks", 30, 1.0f, 0, 10, {"", "", "A 30", "", "", "A 30"}},
        {"period 30, 20 ms ticks", 30, 1.0f, 0, 20, {"", "A 40", "", "A 40"}},
        {"period 45, 16 ms ticks", 45, 1.0f, 0, 16, {"", "", "A 48", "", "", "A 48"}},
        {"period 0 runs every tick", 0, 1.0f, 0, 15, {"A 15", "A 15", "A 15"}},
        {"speed 2: a 15 ms tick is 30", 30, 2.0f, 0, 15, {"A 30", "A 30", "A 30"}},
        {"speed 0.5: 7.5 per tick", 30, 0.5f, 0, 15, {"", "", "", "A 30", "", "", "", "A 30"}},
        {"counted from the addition", 30, 1.0f, 1000, 15, {"", "A 30", "", "A 30"}},
    };
    for (const Case& c : cases) {
        // A new manager for each case starts again at clock 0 with no tasks left from the case
        // before.
        manager.set(new CTaskManager);
        manager->setSpeed(c.speed);
        EXPECT_EQ(manager->getSpeed(), c.speed) << c.name;
        // For most cases this is an update of 0 ms, which leaves the clock where it is.
        tick(c.advanceBefore);
        CRefHolder<TestTask> task(new TestTask("A", c.period));
        manager->addTask(task.get());
        EXPECT_EQ(task->getTaskManager(), manager.get()) << c.name;
        EXPECT_EQ(ticks(c.tickMs, static_cast<int>(c.runs.size())), c.runs) << c.name;
    }
}

TEST_F(TaskManagerTest, InactiveClockStandsStillButCleanUpGoesOn) {
    CRefHolder<TestTask> kept(new TestTask("A"));
    // A plain pointer, so that the test can give up its own reference at a chosen moment. After
    // that release the pointer must not be used.
    TestTask* dropped = new TestTask("B");
    manager->addTask(kept.get());
    manager->addTask(dropped);
    EXPECT_EQ(tick(15), "");

    manager->setActive(false);
    EXPECT_FALSE(manager->isActive());
    dropped->release(); // now only the manager holds it
    // Four updates pass 60 ms that the stopped clock does not count. B is still let go, and
    // without a last run.
    EXPECT_EQ(ticks(15, 4), std::vector<std::string>(4, ""));
    EXPECT_EQ(joined(g_destroyed), "B");

    manager->setActive(true);
    // 15 ms before the pause and 15 after it make the 30; had the pause counted, the elapsed time
    // would be 90.
    EXPECT_EQ(tick(15), "A 30");
}

TEST_F(TaskManagerTest, FalseFromRunDropsTheTaskAtTheEndOfThatUpdate) {
    CRefHolder<TestTask> held(new TestTask("A"));
    TestTask* alone = new TestTask("B");
    ITaskManager* ownerDuringRun = nullptr;
    held->action = [&] {
        ownerDuringRun = held->getTaskManager();
        return false;
    };
    alone->action = [&] {
        // B may not be destroyed while its own run is still on the stack, although the manager
        // holds the last reference.
        EXPECT_TRUE(g_destroyed.empty());
        return false;
    };
    manager->addTask(held.get());
    manager->addTask(alone);
    alone->release();
    // One reference is the test's, the other the manager's.
    EXPECT_EQ(held->getReferenceCount(), 2);

    EXPECT_EQ(tick(30), "A 30, B 30");
    // A task can still reach its manager while it runs, even in the run that ends its membership.
    EXPECT_EQ(ownerDuringRun, manager.get());
    EXPECT_EQ(held->getTaskManager(), nullptr);
    EXPECT_EQ(held->getReferenceCount(), 1);
    EXPECT_EQ(joined(g_destroyed), "B");
    EXPECT_EQ(ticks(30, 3), std::vector<std::string>(3, ""));
}

TEST_F(TaskManagerTest, RemovalsDuringAnUpdate) {
    CRefHolder<TestTask> self(new TestTask("A"));
    CRefHolder<TestTask> remover(new TestTask("B"));
    CRefHolder<TestTask> victim(new TestTask("C"));
    self->action = [&] {
        manager->removeTask(self.get());
        EXPECT_EQ(self->getTaskManager(), nullptr);
        EXPECT_EQ(self->getReferenceCount(), 2); // released only at the end of the update
        // Answering true does not bring the task back, since the removal has already cleared its
        // manager.
        return true;
    };
    remover->action = [&] {
        manager->removeTask(victim.get());
        return true;
    };
    manager->addTask(self.get());
    manager->addTask(remover.get());
    manager->addTask(victim.get());

    // C, removed before its turn, does not run in that update.
    EXPECT_EQ(tick(30), "A 30, B 30");
    EXPECT_EQ(self->getReferenceCount(), 1);
    EXPECT_EQ(victim->getReferenceCount(), 1);
    EXPECT_EQ(victim->getTaskManager(), nullptr);
    // B's action removes C a second time here. C no longer names this manager, so nothing changes
    // and no reference is released twice.
    EXPECT_EQ(tick(30), "B 30");
}

TEST_F(TaskManagerTest, TaskAddedDuringARunJoinsAfterIt) {
    CRefHolder<TestTask> adder(new TestTask("A"));
    CRefHolder<TestTask> added(new TestTask("B"));
    adder->action = [&] {
        // Without this check each run of A would add another entry for B, because addTask accepts
        // duplicates.
        if (added->getTaskManager() == nullptr) {
            manager->addTask(added.get());
        }
        return true;
    };
    manager->addTask(adder.get());
    // B joins at clock 30 and first runs one period later.
    EXPECT_EQ(ticks(15, 4), (std::vector<std::string>{"", "A 30", "", "A 30, B 30"}));
    EXPECT_EQ(added->getReferenceCount(), 2);
}

TEST_F(TaskManagerTest, RemoveAndAddInOneUpdateKeepsTheOldEntry) {
    CRefHolder<TestTask> task(new TestTask("A"));
    // Period 0 makes J run in every update, and being added first it acts before A's turn comes.
    CRefHolder<TestTask> juggler(new TestTask("J", 0));
    bool juggle = false;
    juggler->action = [&] {
        if (juggle) {
            manager->removeTask(task.get());
            manager->addTask(task.get());
        }
        return true;
    };
    manager->addTask(juggler.get());
    manager->addTask(task.get());
    EXPECT_EQ(tick(15), "J 15");
    EXPECT_EQ(tick(15), "J 15, A 30");

    juggle = true;
    EXPECT_EQ(tick(15), "J 15"); // a fresh entry would count from clock 45
    juggle = false;
    EXPECT_EQ(task->getTaskManager(), manager.get());
    EXPECT_EQ(task->getReferenceCount(), 2);
    // At clock 60 A gets the 30 ms since its run at clock 30, so the old entry kept its count. An
    // entry started at clock 45 would not have been due before 75. The count of 2 above shows that
    // the manager still holds a single reference.
    EXPECT_EQ(tick(15), "J 15, A 30");
}

TEST_F(TaskManagerTest, AddTaskKeepsDuplicatesAndRemoveTakesOne) {
    CRefHolder<TestTask> task(new TestTask("A"));
    manager->addTask(task.get());
    manager->addTask(task.get());
    // One for the test and one for each of the two entries, both of which run in the update below.
    EXPECT_EQ(task->getReferenceCount(), 3);
    EXPECT_EQ(tick(30), "A 30, A 30");

    manager->removeTask(task.get());
    EXPECT_EQ(task->getReferenceCount(), 2);
    // The second entry is still listed but its task names no manager: dropped at the next update.
    EXPECT_EQ(tick(30), "");
    EXPECT_EQ(task->getReferenceCount(), 1);
}

TEST_F(TaskManagerTest, RemovalOutsideAnUpdateSwapsInTheLastTask) {
    CRefHolder<TestTask> a(new TestTask("A"));
    CRefHolder<TestTask> b(new TestTask("B"));
    CRefHolder<TestTask> c(new TestTask("C"));
    CRefHolder<TestTask> stranger(new TestTask("S"));
    manager->addTask(a.get());
    manager->addTask(b.get());
    manager->addTask(c.get());
    EXPECT_EQ(tick(30), "A 30, B 30, C 30");

    // Outside an update the entry goes at once, and the last one fills its place: A, B, C becomes
    // C, B. Callers therefore cannot rely on tasks running in the order they were added.
    manager->removeTask(a.get());
    EXPECT_EQ(a->getTaskManager(), nullptr);
    EXPECT_EQ(a->getReferenceCount(), 1);
    // Removing a task that was never added, removing null and adding null all do nothing.
    manager->removeTask(stranger.get());
    manager->removeTask(nullptr);
    manager->addTask(nullptr);
    EXPECT_EQ(stranger->getReferenceCount(), 1);
    EXPECT_EQ(tick(30), "C 30, B 30");
}

TEST_F(TaskManagerTest, LastOutsideReferenceGoneRunsOnceMoreIfDue) {
    TestTask* task = new TestTask("A");
    manager->addTask(task);
    EXPECT_EQ(tick(15), "");
    // Only the manager's reference is left, but it is given up only in an update, so the task
    // survives until then. At clock 30 it is due, and the run comes before the release.
    task->release();
    EXPECT_TRUE(g_destroyed.empty());
    EXPECT_EQ(tick(15), "A 30");
    EXPECT_EQ(joined(g_destroyed), "A");
    EXPECT_EQ(tick(30), "");
}

TEST_F(TaskManagerTest, ClockKeepsAdvancingOverLongRuns) {
    struct Case {
        const char* name;
        std::vector<uint32_t> advance;
    };
    // A clock held as a float has steps of 32 ms at 270000000, so ticks of 15 would round away and
    // it would stand still. 4294967276 is 20 short of 2^32, so a 32-bit counter would wrap between
    // the first and second tick. The last case adds up to more than 2^33.
    const Case cases[] = {
        {"past 2^24 ms", {16777216}},
        {"past 75 hours", {270000000}},
        {"past 80 hours", {288000000}},
        {"just before 2^32 ms", {4294967276u}},
        {"past 2^32 ms", {4294967295u, 4294967295u, 123}},
    };
    for (const Case& c : cases) {
        manager.set(new CTaskManager);
        // The clock is moved before the task joins, so the runs below must follow the same pattern
        // as at clock 0.
        for (uint32_t ms : c.advance) {
            tick(ms);
        }
        CRefHolder<TestTask> task(new TestTask("A"));
        manager->addTask(task.get());
        EXPECT_EQ(ticks(15, 6), (std::vector<std::string>{"", "A 30", "", "A 30", "", "A 30"})) << c.name;
    }
}

TEST_F(TaskManagerTest, TimeTickDrivesTheManagerAndGoesOn) {
    EXPECT_EQ(manager->getEventCategoryMask(), 2u);
    CRefHolder<TestTask> task(new TestTask("A"));
    manager->addTask(task.get());

    CRefHolder<tov::CEvent> tick15(new tov::CEventTimeTick(15));
    CRefHolder<tov::CEvent> render(new tov::CEventRender);
    // This tick moves the clock to 15, too early for A. The render event adds no time, and the
    // tick dispatched below brings the clock to 30, which makes A due. Each call answers false, so
    // the event is not used up here.
    EXPECT_FALSE(manager->handleEvent(tick15.get()));
    EXPECT_FALSE(manager->handleEvent(render.get()));
    EXPECT_TRUE(g_runs.empty());
    EXPECT_FALSE(manager->dispatch(tov::EVENT_PHASE_HANDLER_THEN_CHILDREN, tick15.get()));
    EXPECT_EQ(joined(g_runs), "A 30");
}

TEST_F(TaskManagerTest, SetTaskManagerMovesTheTask) {
    CRefHolder<CTaskManager> other(new CTaskManager);
    CRefHolder<TestTask> task(new TestTask("A"));
    task->setTaskManager(manager.get());
    // Naming the same manager again adds no second entry, whereas a second addTask would; the
    // count stays at 2.
    task->setTaskManager(manager.get());
    EXPECT_EQ(task->getReferenceCount(), 2);

    task->setTaskManager(other.get());
    EXPECT_EQ(task->getTaskManager(), other.get());
    EXPECT_EQ(task->getReferenceCount(), 2);
    EXPECT_EQ(tick(30), "");
    // Updated directly because tick drives only the fixture's manager. The log is empty at this
    // point, as the tick above cleared it and ran nothing.
    other->update(30);
    EXPECT_EQ(joined(g_runs), "A 30");

    task->setTaskManager(nullptr);
    EXPECT_EQ(task->getTaskManager(), nullptr);
    EXPECT_EQ(task->getReferenceCount(), 1);
}

TEST_F(TaskManagerTest, DestroyedTaskLeavesItsManager) {
    CRefHolder<RecordingTaskManager> recorder(new RecordingTaskManager);
    TestTask* task = new TestTask("A");
    task->setTaskManager(recorder.get());
    EXPECT_EQ(task->getTaskManager(), recorder.get());
    // This was the last reference, so the task is destroyed here and its end has to reach the
    // manager as a removal.
    task->release();
    EXPECT_EQ(joined(recorder->calls), "add, remove");

    // A manager that goes first leaves its tasks naming no manager, so they die safely later.
    CRefHolder<TestTask> survivor(new TestTask("B"));
    manager->addTask(survivor.get());
    // Drops the only reference to the manager, which must clear the owner of each task it still
    // lists and release it. A task left with the old pointer would call a destroyed manager when
    // its own end came.
    manager.set(nullptr);
    EXPECT_EQ(survivor->getTaskManager(), nullptr);
    EXPECT_EQ(survivor->getReferenceCount(), 1);
}

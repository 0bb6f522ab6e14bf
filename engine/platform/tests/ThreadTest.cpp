/*
 * Starts real threads through CThread and checks what the owner sees before the start, while the
 * body runs and after the join. Bodies that must stay alive block on a gate, so state checks and
 * priority changes happen while the thread surely exists. The test then opens the gate, joins, and
 * only after that reads the plain result fields, which the join makes visible to it. A join with
 * the gate still shut would wait forever.
 */
#include "engine/platform/Thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <future>
#include <sys/resource.h>

namespace {

using tov::core::CRefHolder;
using tov::os::CThread;

// A body that waits for the test to open its gate, then reports its own nice value and the
// number it was given; the owner reads both after join.
class CReportingThread : public CThread {
public:
    explicit CReportingThread(int input) : m_input(input), m_gate(m_open.get_future()) {}

    void run() override {
        m_gate.wait();
        errno = 0;
        // On Linux this reads the nice value of the calling thread, so it shows what was applied
        // to this body alone.
        m_nice = getpriority(PRIO_PROCESS, 0);
        m_output = m_input * 2;
        ++m_runs;
    }

    void open() { m_open.set_value(); }

    int m_input;
    int m_output = 0;
    // Outside the nice range of -20 to 19, so a body that never ran cannot pass for one with a
    // real priority.
    int m_nice = -100;
    int m_runs = 0;

protected:
    // Joins while the gate and the result fields still exist, because the body uses them until it
    // ends.
    ~CReportingThread() override { join(); }

private:
    std::promise<void> m_open;
    std::shared_future<void> m_gate;
};

std::atomic<uint32_t> g_functionResult{0};

uint32_t doubleIt(uint32_t argument) {
    g_functionResult = argument * 2;
    return 99;
}

} // namespace

TEST(Thread, ABodyRunsAndHandsItsDataBackAtJoin) {
    CRefHolder<CReportingThread> thread(new CReportingThread(21));
    EXPECT_FALSE(thread->isRunning());
    ASSERT_TRUE(thread->start());
    EXPECT_TRUE(thread->isRunning());
    EXPECT_FALSE(thread->isSuspended());
    thread->open();
    thread->join();
    EXPECT_FALSE(thread->isRunning());
    EXPECT_EQ(thread->m_output, 42);
    EXPECT_EQ(thread->m_runs, 1);
}

TEST(Thread, APlainThreadCallsItsFunctionWithItsArgument) {
    g_functionResult = 0;
    CRefHolder<CThread> thread(new CThread(&doubleIt, 1234));
    ASSERT_TRUE(thread->start());
    thread->join();
    EXPECT_EQ(g_functionResult.load(), 2468u);
    // Without a function the body does nothing.
    CRefHolder<CThread> empty(new CThread);
    ASSERT_TRUE(empty->start());
    empty->join();
}

TEST(Thread, ASecondStartIsRefusedUntilJoin) {
    CRefHolder<CReportingThread> thread(new CReportingThread(1));
    ASSERT_TRUE(thread->start());
    // The gate is shut, so the first body cannot have ended yet; the single run counted below
    // shows that the refused start ran nothing.
    EXPECT_FALSE(thread->start());
    thread->open();
    thread->join();
    EXPECT_EQ(thread->m_runs, 1);
}

TEST(Thread, JoinWithoutStartReturnsAtOnce) {
    CRefHolder<CThread> thread(new CThread);
    thread->join();
    thread->join();
    EXPECT_FALSE(thread->isRunning());
}

TEST(Thread, TheLowestPriorityIsAppliedBeforeTheBodyRuns) {
    CRefHolder<CReportingThread> thread(new CReportingThread(0));
    // Without a thread the kind is only stored.
    EXPECT_FALSE(thread->setPriority(CThread::PRIORITY_LOWEST));
    // The kind stored above is applied by this start: the body reports 19 though no later call
    // sets it.
    ASSERT_TRUE(thread->start());
    thread->open();
    thread->join();
    EXPECT_EQ(thread->m_nice, 19);
    // After join there is no thread to apply it to.
    EXPECT_FALSE(thread->setPriority(CThread::PRIORITY_LOWEST));
}

TEST(Thread, PriorityChangesOfARunningBodyReportWhetherTheSystemTookThem) {
    struct Case {
        const char* name;
        int32_t kind;
        int expectedNice;
    };
    const Case cases[] = {
        {"lowest", CThread::PRIORITY_LOWEST, 19},
        {"highest", CThread::PRIORITY_HIGHEST, -20},
        {"normal", 0, 0},
        {"other", 7, 0},
    };
    // On Linux a new thread inherits its creator's nice value, so a refused change must leave the
    // body at this one.
    const int startNice = getpriority(PRIO_PROCESS, 0);
    for (const Case& c : cases) {
        CRefHolder<CReportingThread> thread(new CReportingThread(0));
        ASSERT_TRUE(thread->start()) << c.name;
        // Made before the gate opens, so the body reads its nice value after the change.
        const bool accepted = thread->setPriority(c.kind);
        thread->open();
        thread->join();
        // Lowering never needs a privilege; raising may be refused, and then nothing changed.
        if (c.expectedNice >= startNice) {
            EXPECT_TRUE(accepted) << c.name;
        }
        EXPECT_EQ(thread->m_nice, accepted ? c.expectedNice : startNice) << c.name;
    }
}

TEST(Thread, SuspendResumeAndTerminateDoNothing) {
    CRefHolder<CReportingThread> thread(new CReportingThread(5));
    EXPECT_FALSE(thread->suspend());
    ASSERT_TRUE(thread->start());
    EXPECT_FALSE(thread->suspend());
    EXPECT_FALSE(thread->isSuspended());
    thread->resume();
    thread->terminate();
    EXPECT_TRUE(thread->isRunning());
    thread->open();
    thread->join();
    EXPECT_EQ(thread->m_output, 10);
}

/*
 * Steps the driver's update thread one pass at a time through a controlled sleep, so that its work
 * on a stream can be checked between passes. SetUp returns once the thread waits in its first
 * sleep; pass() then lets it do one round. One test follows a stream through filling, refilling
 * and the join, the other holds a refill halfway while a second thread destroys the stream. The
 * sleep must be opened before the driver is dropped, or the join would wait for a held thread.
 */
#include "engine/audio/OpenALSound.h"
#include "tests/support/AudioTestSupport.h"
#include "tests/support/LogCapture.h"
#include "tests/support/SteppedSleep.h"

#include <gtest/gtest.h>

#include <atomic>
#include <dirent.h>
#include <fstream>
#include <future>
#include <set>
#include <string>
#include <thread>

namespace {

using tov::audio::ISound;
using tov::core::CRefHolder;
using namespace tov::test;

// The ids of this process's threads.
std::set<std::string> threadIds() {
    std::set<std::string> ids;
    DIR* folder = opendir("/proc/self/task");
    while (dirent* entry = folder ? readdir(folder) : nullptr) {
        if (entry->d_name[0] != '.') {
            ids.insert(entry->d_name);
        }
    }
    if (folder) {
        closedir(folder);
    }
    return ids;
}

// The nice value of a thread of this process (field 19 of its stat line).
int niceOf(const std::string& id) {
    std::ifstream stat("/proc/self/task/" + id + "/stat");
    std::string line;
    std::getline(stat, line);
    // The command name stands in parentheses and may itself hold spaces or a ')', so the search
    // runs from the end; what follows the last ')' and a space is field 3.
    std::string rest = line.substr(line.rfind(')') + 2);
    size_t position = 0;
    // Field 3 starts at position 0 and each round steps past one space, so 16 rounds end at the
    // start of field 19.
    for (int field = 3; field < 19; ++field) {
        position = rest.find(' ', position) + 1;
    }
    return std::stoi(rest.substr(position));
}

class OpenALThreadTest : public testing::Test {
protected:
    void SetUp() override {
        m_before = threadIds();
        CLogCapture log;
        ASSERT_TRUE(m_audio.start(true));
        // The thread finished its first pass and waits in its first sleep.
        m_sleep.waitForSleeps(1);
    }

    // A test that stopped early must not leave the thread held while the driver joins it.
    void TearDown() override { m_sleep.open(); }

    CRefHolder<ISound> stream(uint32_t frames) {
        m_audio.driver->setStreamingThreshold(0);
        return m_audio.createSound(makeRampWav(frames, 1));
    }

    // Lets the thread run one more pass and waits until it sleeps again.
    void pass() {
        // The count is taken before the step; read afterwards, it could already include the next
        // sleep, and the wait would ask for one too many.
        const uint32_t sleeps = static_cast<uint32_t>(m_sleep.getRequests().size());
        m_sleep.step();
        m_sleep.waitForSleeps(sleeps + 1);
    }

    std::set<std::string> m_before;
    // Declared before m_audio and so destroyed after it: the thread may use the sleep until the
    // driver has joined it.
    CSteppedSleep m_sleep;
    SFakeAudio m_audio;
};

TEST_F(OpenALThreadTest, TheUpdateThreadRefillsStreamsAndIsJoinedWithTheDriver) {
    std::set<std::string> added;
    for (const std::string& id : threadIds()) {
        if (!m_before.count(id)) {
            added.insert(id);
        }
    }
    ASSERT_EQ(added.size(), 1u);
    EXPECT_EQ(niceOf(*added.begin()), 19);

    CRefHolder<ISound> sound = stream(300000);
    ASSERT_TRUE(sound->play());
    EXPECT_EQ(m_audio.al->countCalls("sourceQueueBuffers"), 0u);
    pass();
    const ALuint source = lastPlayedSource(m_audio.al.get());
    EXPECT_EQ(m_audio.al->getSource(source).queue.size(), 4u);
    EXPECT_EQ(m_audio.al->getSource(source).state, AL_PLAYING);
    m_audio.al->playBuffers(source, 2);
    pass();
    // Four buffers filled the queue and the two played ones were refilled: 4 + 2 = 6.
    EXPECT_EQ(m_audio.al->countCalls("sourceQueueBuffers"), 6u);
    EXPECT_EQ(sound->getState(), tov::audio::SOUND_PLAYING);

    sound.set(nullptr);
    m_sleep.open();
    m_audio.driver.set(nullptr);
    EXPECT_EQ(threadIds(), m_before);
    for (uint32_t ms : m_sleep.getRequests()) {
        EXPECT_EQ(ms, 30u);
    }
}

TEST_F(OpenALThreadTest, DestroyingAStreamDuringItsRefillWaitsForTheRefill) {
    CRefHolder<ISound> sound = stream(300000);
    ASSERT_TRUE(sound->play());
    const std::thread::id mainThread = std::this_thread::get_id();
    std::promise<void> entered;
    std::promise<void> proceed;
    std::shared_future<void> mayProceed = proceed.get_future().share();
    std::atomic<bool> held{false};
    m_audio.al->onBufferData = [&] {
        // Only the first upload off the main thread is held: a promise can be set once, and
        // holding the main thread would leave nobody to release it.
        if (std::this_thread::get_id() != mainThread && !held.exchange(true)) {
            entered.set_value();
            mayProceed.wait();
        }
    };
    // pass() would hang here, as the held thread cannot reach its next sleep.
    m_sleep.step();
    entered.get_future().wait();

    const size_t stopsBefore = m_audio.al->countCalls("sourceStop");
    std::atomic<bool> destroyed{false};
    std::thread destroyer([&] {
        sound.set(nullptr);
        destroyed = true;
    });
    // Room for the destroyer to run ahead if it did not wait; it must not get past the refill.
    for (int i = 0; i < 20000 && !destroyed; ++i) {
        std::this_thread::yield();
    }
    EXPECT_FALSE(destroyed);
    EXPECT_EQ(m_audio.al->countCalls("sourceStop"), stopsBefore);
    proceed.set_value();
    destroyer.join();
    EXPECT_TRUE(destroyed);
    EXPECT_EQ(m_audio.driver->getFreeSourceCount(), 64u);
    EXPECT_EQ(m_audio.driver->getFreeBufferCount(), 512u);
    m_sleep.open();
    m_audio.driver.set(nullptr);
}

} // namespace

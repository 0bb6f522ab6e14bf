/*
 * Checks the byte swaps against fixed words and checks that tov::os::sleep passes its requests to
 * whichever host sleep is installed. The sleep tests install a recording fake through a scope
 * object, so they compare the requested times and never wait for them. The installed sleep is
 * shared by all threads, which lets the worker thread's requests reach the same fake.
 */
#include "engine/platform/OsUtils.h"

#include "engine/platform/Thread.h"
#include "engine/platform/host/HostSleep.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// Makes tov::os::sleep go through a fake for the life of the object.
class CFakeSleepScope {
public:
    // Installing hands back the sleep used before, which the destructor reinstates. Scopes must
    // therefore end in reverse order of creation, and threads that may still sleep must be joined
    // first, as the fake dies with the scope.
    CFakeSleepScope() : m_previous(tov::host::setSleep(&m_fake)) {}
    ~CFakeSleepScope() { tov::host::setSleep(m_previous); }

    tov::host::CFakeSleep m_fake;

private:
    tov::host::IHostSleep* m_previous;
};

// The two requests differ by one, so the record shows both calls and their order.
uint32_t sleepTwice(uint32_t ms) {
    tov::os::sleep(ms);
    tov::os::sleep(ms + 1);
    return 0;
}

} // namespace

TEST(OsUtils, ByteSwapsReverseTheByteOrder) {
    struct Case16 {
        uint16_t in;
        uint16_t out;
    };
    const Case16 cases16[] = {{0x0000, 0x0000}, {0x1234, 0x3412}, {0x00FF, 0xFF00}, {0xFFFE, 0xFEFF}};
    for (const Case16& c : cases16) {
        EXPECT_EQ(tov::os::byteswap16(c.in), c.out) << std::hex << c.in;
        EXPECT_EQ(tov::os::byteswap16(tov::os::byteswap16(c.in)), c.in) << std::hex << c.in;
    }
    struct Case32 {
        uint32_t in;
        uint32_t out;
    };
    const Case32 cases32[] = {
        {0x00000000u, 0x00000000u}, {0x12345678u, 0x78563412u}, {0x000000FFu, 0xFF000000u},
        {0x80000001u, 0x01000080u}, {0xDEADBEEFu, 0xEFBEADDEu},
    };
    for (const Case32& c : cases32) {
        EXPECT_EQ(tov::os::byteswap32(c.in), c.out) << std::hex << c.in;
        EXPECT_EQ(tov::os::byteswap32(tov::os::byteswap32(c.in)), c.in) << std::hex << c.in;
    }
}

TEST(OsUtils, ByteSwappedFloatsReadTheReversedWord) {
    struct Case {
        uint32_t word;
        float value;
    };
    // Words as they arrive from a big-endian source.
    const Case cases[] = {
        {0x0000803Fu, 1.0f}, {0x000000C0u, -2.0f},       {0x0000C03Fu, 1.5f},
        {0x00000000u, 0.0f}, {0xDB0F4940u, 3.14159274f},
    };
    // The word 0x0000803F reversed is 0x3F800000, the bits of 1.0f. Exact comparison is right here
    // because no arithmetic takes place.
    for (const Case& c : cases) {
        EXPECT_EQ(tov::os::byteswapFloat(c.word), c.value) << std::hex << c.word;
    }
    uint32_t bits = 0;
    const float nan = tov::os::byteswapFloat(0x0000C07Fu);
    // A NaN compares unequal even to itself, so the bits are compared instead: 0x0000C07F reversed
    // is 0x7FC00000. Copying with memcpy reads them without breaking the aliasing rules.
    std::memcpy(&bits, &nan, sizeof bits);
    EXPECT_EQ(bits, 0x7FC00000u);
}

TEST(OsUtils, SleepGoesThroughTheReplaceableHostSleep) {
    CFakeSleepScope scope;
    tov::os::sleep(20);
    tov::os::sleep(1);
    tov::os::sleep(0);
    // The request for 0 ms is passed on too, not dropped as needless.
    EXPECT_EQ(scope.m_fake.getRequests(), (std::vector<uint32_t>{20, 1, 0}));
    EXPECT_EQ(&tov::host::getSleep(), &scope.m_fake);
}

TEST(OsUtils, SleepOfAWorkerThreadIsRecordedToo) {
    CFakeSleepScope scope;
    tov::core::CRefHolder<tov::os::CThread> thread(new tov::os::CThread(&sleepTwice, 30));
    ASSERT_TRUE(thread->start());
    // The join must come before the record is read, or the worker could still be adding to it.
    thread->join();
    EXPECT_EQ(scope.m_fake.getRequests(), (std::vector<uint32_t>{30, 31}));
}

TEST(OsUtils, PuttingTheFakeBackRestoresTheSystemSleep) {
    tov::host::IHostSleep* system = &tov::host::getSleep();
    {
        CFakeSleepScope scope;
        EXPECT_NE(&tov::host::getSleep(), system);
    }
    EXPECT_EQ(&tov::host::getSleep(), system);
}

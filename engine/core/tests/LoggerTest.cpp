/*
 * Tests the lines the logger writes for each level, the threshold, logging from several threads,
 * the UTF-16 mirror file, the mutex and logging during process exit. getLogger gives one logger
 * for the whole process, so a changed threshold would reach later tests unless it is restored.
 * CLogCapture collects the output while it exists, and the mirror file tests use a logger of their
 * own.
 */
#include "engine/core/Logger.h"

#include "tests/support/ChildProcess.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

using tov::core::CLogger;
using tov::core::getLogger;

namespace {

// Restores the process-wide threshold whatever a test does with it.
struct ThresholdGuard {
    // Reads the threshold when the guard is created, so the guard has to be declared before the
    // first setThreshold.
    int32_t saved = getLogger()->getThreshold();
    ~ThresholdGuard() { getLogger()->setThreshold(saved); }
};

std::string captured(const char* message, int32_t level) {
    tov::test::CLogCapture capture;
    getLogger()->log(message, level);
    return capture.take();
}

} // namespace

TEST(Logger, LinesAtEachLevelAreByteExact) {
    struct Case {
        int32_t level;
        const char* expected;
    };
    // Level 0 is silent only because of the threshold in force; with a threshold of 0 it writes
    // "DBG: ", as a later test shows. Levels below 0 or above 4 have no prefix and write nothing.
    const Case cases[] = {
        {0, ""},
        {1, "INF: hello\r\n"},
        {2, "WRN: hello\r\n"},
        {3, "ERR: hello\r\n"},
        {4, "USR: hello\r\n"},
        {5, ""},
        {-1, ""},
        {1000, ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(captured("hello", c.level), c.expected) << "level " << c.level;
    }
}

TEST(Logger, MessagesAreNeverFormats) {
    // Used as a format, %s and %n would read and write through arguments that were never passed.
    EXPECT_EQ(captured("100% %s %n %d", 1), "INF: 100% %s %n %d\r\n");
}

TEST(Logger, WideAndNarrowMessagesBecomeUtf8) {
    tov::test::CLogCapture capture;
    getLogger()->log(tov::core::CStringW(u"caf\u00e9 \u263a"), tov::core::LOG_INFO);
    // A narrow byte 0xE9 widens by sign extension to U+FFE9.
    getLogger()->log("\xE9", tov::core::LOG_ERROR);
    getLogger()->log(tov::core::CString("narrow"), tov::core::LOG_WARNING);
    EXPECT_EQ(capture.take(), "INF: caf\xC3\xA9 \xE2\x98\xBA\r\n"
                              "ERR: \xEF\xBF\xA9\r\n"
                              "WRN: narrow\r\n");
}

TEST(Logger, ThresholdDropsLowerLevelsAndIgnoresFiveOrMore) {
    ThresholdGuard guard;
    getLogger()->setThreshold(3);
    EXPECT_EQ(captured("a", 2), "");
    EXPECT_EQ(captured("b", 3), "ERR: b\r\n");
    // 5 is above every level that can be written, so accepting it would silence the logger; the
    // old value 3 stays.
    getLogger()->setThreshold(5);
    EXPECT_EQ(getLogger()->getThreshold(), 3);
    getLogger()->setThreshold(0);
    EXPECT_EQ(captured("c", 0), "DBG: c\r\n");
}

TEST(Logger, DebugLogWritesNothing) {
    tov::test::CLogCapture capture;
    getLogger()->debugLog("trace", tov::core::LOG_ERROR);
    EXPECT_EQ(capture.take(), "");
}

TEST(Logger, LinesOfSeveralThreadsNeverInterleave) {
    tov::test::CLogCapture capture;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([t] {
            // Each thread repeats one letter of its own, so a line mixed from two threads shows a
            // second letter.
            const std::string message(200, static_cast<char>('a' + t));
            for (int i = 0; i < 50; ++i) {
                getLogger()->log(message.c_str(), tov::core::LOG_INFO);
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    const std::vector<std::string> lines = capture.lines();
    ASSERT_EQ(lines.size(), 200u);
    for (const std::string& line : lines) {
        // Five characters of prefix and 200 of message, without the line end. The check also
        // covers the access to line[5] below.
        ASSERT_EQ(line.size(), 205u);
        EXPECT_EQ(line.substr(0, 5), "INF: ");
        EXPECT_EQ(line.find_first_not_of(line[5], 5), std::string::npos) << line;
    }
}

TEST(Logger, MirrorFileHoldsUtf16WithMarkAndBanner) {
    tov::test::CTempFolder folder;
    tov::core::CStringW path(folder.file("log.txt").c_str());
    CLogger* logger = new CLogger;
    logger->openLogFile(path, false);
    {
        tov::test::CLogCapture capture;
        logger->log("mirrored", tov::core::LOG_INFO);
    }
    // Released before the file is read, since text still buffered by the logger would be missing
    // from it.
    logger->release();

    const std::vector<unsigned char> bytes = tov::test::readFileBytes(folder.file("log.txt"));
    ASSERT_EQ(bytes.size() % 2, 0u) << "whole 16-bit units";
    std::u16string units(bytes.size() / 2, u'\0');
    for (size_t i = 0; i < units.size(); ++i) {
        // The low byte comes first: FF FE becomes 0xFE << 8 | 0xFF = 0xFEFF, the byte order mark.
        units[i] = static_cast<char16_t>(bytes[2 * i] | bytes[2 * i + 1] << 8);
    }
    const std::u16string rule = u"\r---------------------------------------------------------------\r";
    ASSERT_GT(units.size(), 1u);
    // The layout is the mark, a rule, 17 units of text, 17 units of time stamp, a second rule and
    // then the messages, which gives the offsets 1, 18 and 35. Only separators of the stamp are
    // compared, as the time varies. Lines in the file end in a single \r.
    EXPECT_EQ(units[0], 0xFEFF);
    EXPECT_EQ(units.substr(1, rule.size()), rule);
    EXPECT_EQ(units.substr(1 + rule.size(), 17), u"Logging started, ");
    // "mm/dd/yy hh:mm:ss"
    const std::u16string stamp = units.substr(18 + rule.size(), 17);
    EXPECT_EQ(stamp[2], u'/');
    EXPECT_EQ(stamp[5], u'/');
    EXPECT_EQ(stamp[8], u' ');
    EXPECT_EQ(stamp[11], u':');
    EXPECT_EQ(units.substr(35 + rule.size(), rule.size()), rule);
    EXPECT_EQ(units.substr(35 + 2 * rule.size()), u"INF: mirrored\r");
}

TEST(Logger, MirrorFileThatCannotOpenLeavesTheLoggerWithoutOne) {
    CLogger* logger = new CLogger;
    // The folder does not exist, so opening fails, and the normal output must go on as before.
    logger->openLogFile(tov::core::CStringW(u"/nonexistent-folder/x/log.txt"), true);
    tov::test::CLogCapture capture;
    logger->log("still", tov::core::LOG_INFO);
    EXPECT_EQ(capture.take(), "INF: still\r\n");
    logger->release();
}

TEST(Mutex, IsReentrantAndTryLockReports) {
    tov::core::CMutex* mutex = new tov::core::CMutex;
    mutex->lock();
    // The second take by the same thread succeeds and counts, so two unlocks are needed before
    // another thread can have the mutex.
    EXPECT_TRUE(mutex->tryLock());
    // Starts as true so that the false below can only come from the other thread.
    bool takenElsewhere = true;
    std::thread other([&] { takenElsewhere = mutex->tryLock(); });
    other.join();
    EXPECT_FALSE(takenElsewhere);
    mutex->unlock();
    mutex->unlock();
    std::thread again([&] {
        takenElsewhere = mutex->tryLock();
        if (takenElsewhere) {
            mutex->unlock();
        }
    });
    again.join();
    EXPECT_TRUE(takenElsewhere);
    mutex->release();
}

namespace {

void logAfterTheLoggersExitRoutine() {
    // Runs after the routine that released the first logger: this must get a fresh one.
    CLogger* logger = getLogger();
    logger->log("late", tov::core::LOG_INFO);
    std::fprintf(stderr, "late logger %s\n", logger ? "alive" : "missing");
    std::fflush(stderr);
    // _Exit skips the remaining exit routines and flushes nothing, hence the fflush. Its code 3
    // replaces the 0 given to std::exit, which proves that this routine ran.
    std::_Exit(logger ? 3 : 4);
}

} // namespace

TEST(LoggerDeathTest, ExitRoutinesRunAfterTheLoggersGetANewOne) {
    // The threadsafe style starts the test program afresh, so no earlier test has created the
    // logger in the child. Exit routines run in reverse order of registration: the one registered
    // here comes before the logger's first use and therefore runs after the logger's own.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            std::atexit(logAfterTheLoggersExitRoutine);
            getLogger()->log("first", tov::core::LOG_INFO);
            std::exit(0);
        },
        testing::ExitedWithCode(3), "late logger alive");
}

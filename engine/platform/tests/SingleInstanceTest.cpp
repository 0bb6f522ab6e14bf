// The single-instance guard within one process: two lock holders conflict here as two
// processes do, so a second guard is a second copy. Each test has its own runtime folder.
#include "engine/platform/SingleInstance.h"

#include "engine/platform/host/HostFakeWindowSystem.h"
#include "engine/platform/host/HostInstanceLock.h"

#include "tests/support/ChildProcess.h"
#include "tests/support/FakeWindows.h"
#include "tests/support/HostForms.h"
#include "tests/support/LogCapture.h"
#include "tests/support/RecordingActivation.h"
#include "tests/support/ScopedVariable.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

using namespace tov;
using namespace tov::host;

namespace {

// The space becomes an underscore in the lock file's name, which is why lockPath spells it
// differently.
const char kName[] = "RizeDudida Instance";
const char kFailure[] = "ERR: Could not create the single-instance guard; starting as the only copy.";

class SingleInstanceTest : public testing::Test {
protected:
    // The initialisers lean on the declaration order below: the folder exists before the variable
    // that names it, the recorder before the activation that uses it, and the window system before
    // the scope that installs it.
    SingleInstanceTest()
        : m_runtime("XDG_RUNTIME_DIR", m_folder.path()), m_activation(m_recorder), m_scoped(m_system) {}

    // The window is made here and not in the constructor because a fatal assertion returns from
    // its function, which a constructor does not allow. A failure here also keeps the test body
    // from running.
    void SetUp() override {
        m_window = test::makeFakeWindow(m_system, SRect{0, 0, 640, 480}, STYLE_CAPTION | STYLE_VISIBLE);
        ASSERT_NE(m_window, 0u);
    }

    std::string lockPath() const { return m_folder.file("RizeDudida_Instance.lock"); }

    // The lock file's bytes.
    std::vector<unsigned char> lockBytes() const { return test::readFileBytes(lockPath()); }

    test::CTempFolder m_folder;
    test::CScopedVariable m_runtime;
    test::CRecordingActivation m_recorder;
    test::CScopedActivation m_activation;
    CFakeWindowSystem m_system;
    test::CScopedWindowSystem m_scoped;
    HostWindow m_window = 0;
};

// Only the path text is computed, so folders such as "/run/user/5" need not exist and the fixture
// is not needed.
TEST(SingleInstanceLockPath, TheRuntimeFolderElseTheTemporaryFolderWithTheUserId) {
    // The effective user id goes into the name only in the temporary folder, which users share;
    // without it, copies run by different users would meet on one file.
    const std::string user = std::to_string(geteuid());
    struct Case {
        const char* name;
        const char* runtime;
        const char* temporary;
        const char* instance;
        std::string path;
    };
    // An absolute runtime folder wins, then an absolute TMPDIR, then "/tmp"; a relative value
    // counts as none. In the instance name each slash, space and non-ASCII byte becomes one
    // underscore while dots, hyphens and underscores stay, so "../a/b c\xC3\xA9.x-y_z" gives
    // ".._a_b_c__.x-y_z", with two underscores for the two bytes of one letter. The name can thus
    // never lead out of its folder.
    const Case cases[] = {
        {"runtime folder", "/run/user/5", nullptr, kName, "/run/user/5/RizeDudida_Instance.lock"},
        {"trailing slashes", "/run/user/5//", nullptr, kName, "/run/user/5/RizeDudida_Instance.lock"},
        {"relative runtime folder", "run/user", nullptr, kName, "/tmp/RizeDudida_Instance-" + user + ".lock"},
        {"no runtime folder", nullptr, nullptr, kName, "/tmp/RizeDudida_Instance-" + user + ".lock"},
        {"TMPDIR", nullptr, "/var/tmp/", kName, "/var/tmp/RizeDudida_Instance-" + user + ".lock"},
        {"relative TMPDIR", "", "tmp", kName, "/tmp/RizeDudida_Instance-" + user + ".lock"},
        {"separators and odd characters", "/r", nullptr, "../a/b c\xC3\xA9.x-y_z",
         "/r/.._a_b_c__.x-y_z.lock"},
        {"empty name", "/r", nullptr, "", "/r/.lock"},
    };
    for (const Case& c : cases) {
        test::CScopedVariable runtime("XDG_RUNTIME_DIR", c.runtime);
        test::CScopedVariable temporary("TMPDIR", c.temporary);
        EXPECT_EQ(getInstanceLockPath(c.instance), c.path) << c.name;
    }
}

TEST_F(SingleInstanceTest, TheFirstCopyHoldsAPrivateLockAndStoresItsWindowThere) {
    os::CSingleInstance first(kName);
    EXPECT_FALSE(first.isAnotherInstanceRunning());
    EXPECT_EQ(test::getMode(lockPath()), 0600u);
    // Four zero bytes mean that the lock is held but no window is stored yet.
    EXPECT_EQ(lockBytes(), (std::vector<unsigned char>{0, 0, 0, 0}));

    first.setWindowHandle(m_window);
    // The file holds the window system's own id, not the handle the guard was given, as four bytes
    // with the lowest first: an id of 0x01020304 would be stored as 04 03 02 01.
    const uint32_t id = m_system.getSystemWindowId(m_window);
    EXPECT_EQ(lockBytes(), (std::vector<unsigned char>{
                               static_cast<unsigned char>(id), static_cast<unsigned char>(id >> 8),
                               static_cast<unsigned char>(id >> 16), static_cast<unsigned char>(id >> 24)}));
    EXPECT_TRUE(m_recorder.getRequests().empty());
}

TEST_F(SingleInstanceTest, ASecondCopyAsksTheFirstCopysWindowForwardOnceItIsStored) {
    struct Case {
        const char* name;
        bool stored;
        bool minimized;
        std::vector<std::string> requests;
    };
    const std::string id = std::to_string(m_system.getSystemWindowId(m_window));
    const Case cases[] = {
        {"before the window is stored", false, false, {}},
        {"shown", true, false, {"activate " + id}},
        {"minimised", true, true, {"activate " + id, "restore " + id}},
    };
    for (const Case& c : cases) {
        // A recorder of its own for each round keeps the requests of one case out of the next; it
        // takes over from the fixture's until the round ends.
        test::CRecordingActivation recorder;
        if (c.minimized) {
            // This has to be set before the second guard exists, since the requests are already
            // expected once that guard has been built.
            recorder.setMinimized(m_system.getSystemWindowId(m_window));
        }
        test::CScopedActivation activation(recorder);
        // Its lock ends with the round, so the next round's first guard is again a first copy.
        os::CSingleInstance first(kName);
        if (c.stored) {
            first.setWindowHandle(m_window);
        }
        // Taken before the second guard exists, so that the comparison below covers its
        // construction, its setWindowHandle call and its destruction.
        const std::vector<unsigned char> stored = lockBytes();
        {
            os::CSingleInstance second(kName);
            EXPECT_TRUE(second.isAnotherInstanceRunning()) << c.name;
            EXPECT_EQ(recorder.getRequests(), c.requests) << c.name;
            // This handle is not the one the first copy stored, so a write would not pass for the
            // first copy's own value.
            second.setWindowHandle(m_window + 1);
        }
        EXPECT_EQ(lockBytes(), stored) << c.name << ": a second copy writes nothing";
        // By now the second guard is gone. Its end must not have freed the lock, which belongs to
        // the first.
        os::CSingleInstance third(kName);
        EXPECT_TRUE(third.isAnotherInstanceRunning()) << c.name << ": the first copy still holds the lock";
        EXPECT_FALSE(first.isAnotherInstanceRunning()) << c.name;
    }
}

TEST_F(SingleInstanceTest, AReleasedOrAbandonedLockMakesTheNextCopyTheFirstWithoutAWindow) {
    {
        // The length is given because the text holds zero bytes. They read as window id 77, lowest
        // byte first, and the inner scope closes the stream so that the bytes are on disk before a
        // guard opens the file.
        std::ofstream stale(lockPath(), std::ios::binary);
        stale.write("\x4D\0\0\0", 4);
    }
    // The mode is widened on purpose, so the 0600 found later can only come from the guard.
    chmod(lockPath().c_str(), 0644);
    auto first = std::make_unique<os::CSingleInstance>(kName);
    EXPECT_FALSE(first->isAnotherInstanceRunning()) << "nobody holds a lock a crashed copy left";
    EXPECT_EQ(lockBytes(), (std::vector<unsigned char>{0, 0, 0, 0})) << "its window is forgotten";
    EXPECT_EQ(test::getMode(lockPath()), 0600u) << "and the file is private again";

    first->setWindowHandle(m_window);
    // The arrow reaches the guard's own release, not that of unique_ptr: the object lives on while
    // its lock is free for the next copy.
    first->release();
    os::CSingleInstance next(kName);
    EXPECT_FALSE(next.isAnotherInstanceRunning());
    // This guard finds the lock held by "next", which has stored no window. It would ask for one
    // only if the released copy's id were still in the file.
    os::CSingleInstance second(kName);
    EXPECT_TRUE(second.isAnotherInstanceRunning());
    EXPECT_TRUE(m_recorder.getRequests().empty()) << "the released copy's window is not asked for";
}

TEST_F(SingleInstanceTest, AGuardThatCannotBeMadeLogsAndLetsTheProgramStart) {
    struct Case {
        const char* name;
        std::string runtime;
        // Prepares the runtime folder; false when the case cannot be set up here.
        bool (*prepare)(const std::string& lock);
    };
    // Each case stops the lock file from being made in a different way. The link's target exists
    // and can be opened, so the guard has to turn down the link itself and not merely fail to open
    // it. A null prepare leaves the folder missing.
    const Case cases[] = {
        {"runtime folder missing", m_folder.file("missing"), nullptr},
        {"a folder in the lock's place", m_folder.path(),
         [](const std::string& lock) { return mkdir(lock.c_str(), 0700) == 0; }},
        {"a link in the lock's place", m_folder.path(),
         [](const std::string& lock) { return symlink("/dev/null", lock.c_str()) == 0; }},
        {"another user's file", m_folder.path(),
         [](const std::string& lock) {
             // The temporary stream closes at the end of this statement, so the file exists before
             // its owner is changed.
             std::ofstream(lock).put('x');
             return chown(lock.c_str(), 12345, 12345) == 0;
         }},
    };
    for (const Case& c : cases) {
        const std::string lock = c.runtime + "/RizeDudida_Instance.lock";
        // The previous case may have left a folder, a link or a file here. Each call removes only
        // its own kind, so both are tried and their failures ignored.
        rmdir(lock.c_str());
        unlink(lock.c_str());
        if (c.prepare && !c.prepare(lock)) {
            // Changing a file's owner needs the rights tests have as root only.
            std::cout << "skipped: " << c.name << "\n";
            continue;
        }
        test::CScopedVariable runtime("XDG_RUNTIME_DIR", c.runtime);
        // Set up before the guards, because they are expected to log while being built.
        test::CLogCapture log;
        {
            os::CSingleInstance guard(kName);
            EXPECT_FALSE(guard.isAnotherInstanceRunning()) << c.name;
            guard.setWindowHandle(m_window);
            // Both guards are alive at once and still neither sees the other, as neither holds a
            // lock. The log therefore has two failure lines, one for each, and storing a window
            // adds none.
            os::CSingleInstance other(kName);
            EXPECT_FALSE(other.isAnotherInstanceRunning()) << c.name << ": no guard, no second copy";
        }
        EXPECT_EQ(log.lines(), (std::vector<std::string>{kFailure, kFailure})) << c.name;
        EXPECT_TRUE(m_recorder.getRequests().empty()) << c.name;
    }
}

} // namespace

/*
 * Checks how the per-user, all-users, working and cache folders are resolved, against real folders
 * made under a temporary one. The fixture first points the environment variables into that folder,
 * and single tests then override one or more of them for their own scope. Expected paths are built
 * from the same temporary folder and compared as UTF-8, because the functions under tov::os hand
 * out wide strings. Tests that change the working folder, which the whole process shares, hold a
 * guard that puts it back.
 */
#include "engine/platform/OsFolders.h"

#include "engine/platform/host/HostFolders.h"
#include "tests/support/HostForms.h"
#include "tests/support/ScopedVariable.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using tov::core::CStringW;
using tov::test::CScopedVariable;
using tov::test::getMode;
using tov::test::isFolder;
using tov::test::utf8;
using tov::test::wide;

// The mask can only be read by setting it, so it is set to 0 and put back at once; a file another
// thread creates between the two calls would get no mask. A mask of 022 gives 0755.
mode_t getDefaultFolderMode() {
    const mode_t mask = umask(0);
    umask(mask);
    return 0777 & ~mask;
}

// Every folder variable points into a fresh temporary folder, so no test touches the real ones.
class OsFoldersTest : public ::testing::Test {
protected:
    OsFoldersTest()
        : m_home("HOME", m_temp.file("home")), m_data("XDG_DATA_HOME", m_temp.file("data/share")),
          m_state("XDG_STATE_HOME", m_temp.file("state")),
          m_common("TOV_COMMON_DATA_HOME", m_temp.file("common/games/all")),
          m_runtime("XDG_RUNTIME_DIR", m_temp.file("run")) {}

    // Must stay the first member: members are built in declaration order, and each variable below
    // takes its path from this folder. They also go in reverse, so the folder outlives the
    // variables that name it.
    tov::test::CTempFolder m_temp;
    CScopedVariable m_home;
    CScopedVariable m_data;
    CScopedVariable m_state;
    CScopedVariable m_common;
    CScopedVariable m_runtime;
};

// Restores the working folder when the test is done with it.
class CWorkingFolderGuard {
public:
    // Create it before the first change of folder, since it remembers the one current at that
    // moment. As a local of the test body it goes before the fixture does, so the process has left
    // the temporary folder by the time that is destroyed.
    CWorkingFolderGuard() { tov::host::getWorkingFolder(m_folder); }
    ~CWorkingFolderGuard() { tov::host::setWorkingFolder(m_folder); }

private:
    std::string m_folder;
};

} // namespace

TEST_F(OsFoldersTest, DataFoldersFollowTheirVariablesAndCreateEveryLevel) {
    struct Case {
        const char* name;
        CStringW (*get)();
        std::string expected;
    };
    const Case cases[] = {
        {"per-user", &tov::os::getAppDataFolder, m_temp.file("data/share")},
        {"all-users", &tov::os::getCommonAppDataFolder, m_temp.file("common/games/all")},
    };
    for (const Case& c : cases) {
        // The folder has to be missing at first, or the check after the call would not prove that
        // the call made it. Both levels of "data/share" are missing here.
        ASSERT_FALSE(isFolder(c.expected)) << c.name;
        EXPECT_EQ(utf8(c.get()), c.expected) << c.name;
        EXPECT_TRUE(isFolder(c.expected)) << c.name;
        EXPECT_EQ(getMode(c.expected), getDefaultFolderMode()) << c.name;
        // A second call finds the folder made and gives the same path.
        EXPECT_EQ(utf8(c.get()), c.expected) << c.name;
    }
}

TEST_F(OsFoldersTest, WithoutVariablesTheFoldersLieUnderTheHome) {
    // A null value stands for an unset variable. HOME keeps the fixture's value, so the fallbacks
    // still land in the temporary folder.
    CScopedVariable noData("XDG_DATA_HOME", nullptr);
    CScopedVariable noState("XDG_STATE_HOME", nullptr);
    CScopedVariable noCommon("TOV_COMMON_DATA_HOME", nullptr);
    const std::string missingShared = m_temp.file("no-shared-games");

    EXPECT_EQ(utf8(tov::os::getAppDataFolder()), m_temp.file("home/.local/share"));
    EXPECT_TRUE(isFolder(m_temp.file("home/.local/share")));
    // The folder passed in does not exist, so the choice falls past it to the state folder, which
    // without its variable lies under the home.
    EXPECT_EQ(tov::host::getCommonDataHome(missingShared), m_temp.file("home/.local/state"));
}

TEST_F(OsFoldersTest, TheAllUsersFolderTakesTheSharedGamesFolderOnlyWhereItIsWritable) {
    CScopedVariable noCommon("TOV_COMMON_DATA_HOME", nullptr);
    const std::string shared = m_temp.file("games");
    struct Case {
        const char* name;
        const char* commonVariable;
        bool sharedExists;
        std::string expected;
    };
    // The order of choice is the variable if absolute, then the shared folder, then the state
    // folder. "/somewhere/common" is returned as text though nothing creates it, while
    // "relative/common" counts as no variable and leaves the choice to the shared folder.
    const Case cases[] = {
        {"variable wins", "/somewhere/common", true, "/somewhere/common"},
        {"trailing slashes dropped", "/somewhere/common//", true, "/somewhere/common"},
        {"writable shared folder", nullptr, true, shared},
        {"relative variable ignored", "relative/common", true, shared},
        {"no shared folder", nullptr, false, m_temp.file("state")},
    };
    for (const Case& c : cases) {
        CScopedVariable common("TOV_COMMON_DATA_HOME", c.commonVariable);
        // Clears what the previous case made, since mkdir fails on an existing folder. The result
        // is ignored because there may be nothing to remove.
        rmdir(shared.c_str());
        if (c.sharedExists) {
            ASSERT_EQ(mkdir(shared.c_str(), 0777), 0) << c.name;
        }
        EXPECT_EQ(tov::host::getCommonDataHome(shared), c.expected) << c.name;
    }
}

TEST_F(OsFoldersTest, RelativeVariablesAreIgnored) {
    CScopedVariable relative("XDG_DATA_HOME", "relative/share");
    EXPECT_EQ(utf8(tov::os::getAppDataFolder()), m_temp.file("home/.local/share"));
}

TEST_F(OsFoldersTest, WorkingFolderCanBeChangedAndReadBack) {
    CWorkingFolderGuard guard;
    // A space and two-byte UTF-8 letters make the path show any loss on the way to wide text and
    // back.
    const std::string folder = m_temp.file("work \xC3\xA9t\xC3\xA9");
    ASSERT_EQ(mkdir(folder.c_str(), 0777), 0);

    EXPECT_TRUE(tov::os::setCurrentDirectory(wide(folder)));
    EXPECT_EQ(utf8(tov::os::getCurrentDirectory()), folder);
    EXPECT_FALSE(tov::os::setCurrentDirectory(wide(m_temp.file("missing"))));
    EXPECT_FALSE(tov::os::setCurrentDirectory(CStringW()));
    // Neither the missing folder nor the empty path may have moved the process, so the earlier
    // folder is still current.
    EXPECT_EQ(utf8(tov::os::getCurrentDirectory()), folder);
    // Engine paths may use backslashes; they reach the system as slashes.
    ASSERT_EQ(mkdir((folder + "/sub").c_str(), 0777), 0);
    EXPECT_TRUE(tov::os::setCurrentDirectory(wide(folder) + "\\sub"));
    EXPECT_EQ(utf8(tov::os::getCurrentDirectory()), folder + "/sub");
}

TEST_F(OsFoldersTest, CacheFolderIsMadeInTheWorkingFolder) {
    CWorkingFolderGuard guard;
    ASSERT_TRUE(tov::host::setWorkingFolder(m_temp.path()));
    // The result is relative, so it names the new folder only while the working folder stays the
    // same.
    EXPECT_EQ(utf8(tov::os::makeCacheFolder()), "cache");
    EXPECT_TRUE(isFolder(m_temp.file("cache")));
    // An existing cache folder is fine.
    EXPECT_EQ(utf8(tov::os::makeCacheFolder()), "cache");
}

TEST_F(OsFoldersTest, GrantingAccessOpensNothingAndReportsWhetherTheFolderExists) {
    const std::string folder = m_temp.file("profiles");
    // The process mask is taken off 0750, so the exact check below needs a mask that leaves these
    // bits alone, as 022 does.
    ASSERT_EQ(mkdir(folder.c_str(), 0750), 0);
    const std::string file = m_temp.file("plain.txt");
    // One check covers both calls: if creat fails it returns -1, and closing -1 fails too.
    ASSERT_EQ(close(creat(file.c_str(), 0600)), 0);

    EXPECT_TRUE(tov::os::grantUsersFullAccess(wide(folder)));
    EXPECT_EQ(getMode(folder), 0750u);
    EXPECT_FALSE(tov::os::grantUsersFullAccess(wide(m_temp.file("missing"))));
    EXPECT_FALSE(tov::os::grantUsersFullAccess(wide(file)));
}

/*
 * Checks where the platform file system puts user data, common data and the cache, and when it
 * creates those folders. Environment variables point the data folders into a temporary folder, and
 * a subclass supplies the publisher and title that become the path below them. Each test asks for
 * a folder, compares the returned text, which is joined with backslashes, and then looks on the
 * disk for the folder itself. The variables must be in place before a folder is asked for, which
 * the fixture ensures.
 */
#include "engine/io/VirtualFileSystemWin32.h"

#include "engine/core/Properties.h"
#include "tests/support/ArchiveSupport.h"
#include "tests/support/ScopedVariable.h"
#include "tests/support/TempFolder.h"
#include "tests/support/WorkingFolder.h"
#include "tests/support/XmlSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

using tov::core::CRefHolder;
using tov::core::CStringW;
using tov::test::CScopedVariable;
using tov::test::units;
using tov::test::utf8;
using tov::test::widePath;

namespace {

// Narrow text lets a returned path be compared with the temporary folder's path, and makes a
// failure readable.
std::string text(const CStringW& wide) {
    return utf8(units(wide));
}

// The platform file system with settings of the test's own in place of a device's.
class CTestFileSystem : public tov::io::CVirtualFileSystemWin32 {
public:
    // The null argument means there is no device, so the names come only from the properties built
    // here. A publisher may contain a backslash, which becomes an extra folder level.
    CTestFileSystem(const char* publisher, const char* title) : CVirtualFileSystemWin32(nullptr) {
        m_settings = new tov::CProperties(nullptr);
        m_settings->setStringW("PublisherName", widePath(publisher));
        m_settings->setStringW("TitleName", widePath(title));
    }

protected:
    // Gives back the reference obtained by new in the constructor. Being protected, it keeps test
    // code from deleting the object or placing it on the stack; the object lives on the heap and
    // ends through its reference count.
    ~CTestFileSystem() override { m_settings->release(); }
    // The pointer stays owned by this object; whoever receives it must not release it.
    tov::CProperties* getSettings() const override { return m_settings; }

private:
    tov::CProperties* m_settings;
};

// A temporary working folder with the data folders redirected into it.
class PlatformFileSystemTest : public ::testing::Test {
protected:
    // m_folder is declared first because every other member is built from its path. Environment
    // variables belong to the whole process, so they are held by members that last exactly as long
    // as the test's fixture.
    PlatformFileSystemTest()
        : m_working(m_folder.path()), m_userData("XDG_DATA_HOME", m_folder.file("user")),
          m_commonData("TOV_COMMON_DATA_HOME", m_folder.file("common")),
          m_runtime("XDG_RUNTIME_DIR", m_folder.file("runtime")) {}

    void SetUp() override { ASSERT_TRUE(m_working.entered()); }

    // Gives false for a missing name as well as for a file, so it can also prove that nothing was
    // created.
    bool isFolder(const std::string& name) const {
        return std::filesystem::is_directory(m_folder.file(name));
    }

    tov::test::CTempFolder m_folder;
    tov::test::CScopedWorkingFolder m_working;
    CScopedVariable m_userData;
    CScopedVariable m_commonData;
    CScopedVariable m_runtime;
};

} // namespace

TEST_F(PlatformFileSystemTest, DataFoldersAreBuiltFromTheSettingsWithEveryLevelMade) {
    // The backslash inside the publisher makes two levels of it: the result ends in
    // \Big\Publisher\The Title, and on the disk that is user/Big/Publisher/The Title. Not even
    // user existed before the call.
    CRefHolder<CTestFileSystem> fileSystem(new CTestFileSystem("Big\\Publisher", "The Title"));
    const CStringW user = fileSystem->getUserDataFolder();
    EXPECT_EQ(text(user), m_folder.file("user") + "\\Big\\Publisher\\The Title");
    EXPECT_TRUE(isFolder("user/Big/Publisher/The Title"));
    const CStringW common = fileSystem->getCommonDataFolder();
    EXPECT_EQ(text(common), m_folder.file("common") + "\\Big\\Publisher\\The Title");
    EXPECT_TRUE(isFolder("common/Big/Publisher/The Title"));
    // Built again on every call, and the same when everything exists.
    EXPECT_EQ(fileSystem->getUserDataFolder(), user);
    EXPECT_EQ(fileSystem->getCommonDataFolder(), common);
    // The qualified name bypasses the override and reads the stored setting directly. It is still
    // empty, so a later change of the settings or variables is not hidden by an earlier result.
    EXPECT_TRUE(fileSystem->CVirtualFileSystem::getUserDataFolder().empty()) << "the result is not stored";

    // A profile file lands inside the made folder.
    CRefHolder<tov::io::IOutputFile> profile(fileSystem->openWriteFile(user + u"/profile.dat", false));
    EXPECT_TRUE(profile);
}

TEST_F(PlatformFileSystemTest, StoredFolderSettingsWinAndCreateNothing) {
    const struct {
        const char* what;
        // Each object is created with the table and taken over by a holder in its own round. The
        // loop uses only non-fatal checks, since leaving it early would leak the objects not yet
        // reached.
        tov::io::CVirtualFileSystem* fileSystem;
    } cases[] = {
        {"base", new tov::io::CVirtualFileSystem(nullptr)},
        {"platform", new CTestFileSystem("Pub", "Title")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CRefHolder<tov::io::CVirtualFileSystem> fileSystem(c.fileSystem);
        fileSystem->setUserDataFolder(u"chosen/user");
        fileSystem->setCommonDataFolder(u"chosen\\common");
        fileSystem->setCacheFolder(u"chosen/cache");
        // A stored folder comes back exactly as it was set, with its slashes unchanged, and takes
        // precedence over the path built from publisher and title.
        EXPECT_EQ(fileSystem->getUserDataFolder(), CStringW(u"chosen/user"));
        EXPECT_EQ(fileSystem->getCommonDataFolder(), CStringW(u"chosen\\common"));
        EXPECT_EQ(fileSystem->getCacheFolder(), CStringW(u"chosen/cache"));
        EXPECT_FALSE(isFolder("user/Pub"));
        EXPECT_FALSE(isFolder("common/Pub"));
        EXPECT_FALSE(isFolder("chosen"));
        EXPECT_FALSE(isFolder("cache"));
    }
}

TEST_F(PlatformFileSystemTest, TheCacheFolderIsMadeInTheWorkingFolder) {
    CRefHolder<CTestFileSystem> fileSystem(new CTestFileSystem("Pub", "Title"));
    EXPECT_FALSE(isFolder("cache"));
    // The returned path is relative, so it means the folder in the working folder. Asking creates
    // it, and the second call below shows that an existing folder is no obstacle.
    EXPECT_EQ(fileSystem->getCacheFolder(), CStringW(u"cache"));
    EXPECT_TRUE(isFolder("cache"));
    EXPECT_EQ(fileSystem->getCacheFolder(), CStringW(u"cache"));
}

TEST_F(PlatformFileSystemTest, WithoutADeviceTheSettingsReadAsEmpty) {
    CRefHolder<tov::io::CVirtualFileSystemWin32> fileSystem(new tov::io::CVirtualFileSystemWin32(nullptr));
    // Publisher and title are both empty but their separators remain, so the text ends in two
    // backslashes. The folder this names on the disk is user itself.
    EXPECT_EQ(text(fileSystem->getUserDataFolder()), m_folder.file("user") + "\\\\");
    EXPECT_TRUE(isFolder("user"));
}

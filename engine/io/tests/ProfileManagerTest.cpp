/*
 * Exercises how CProfileManager stores player settings: the files it writes, what it makes of
 * damaged or odd ones, and which profiles it agrees to save. With a key set, a file is UTF-16 XML
 * text XORed with the repeating key, then the CRC-32 of the plain text in four bytes. The helpers
 * rebuild those bytes on their own, so the tests can compare whole files. The fixture saves two
 * known players with one manager and loads them with a second one over the same folders, so that
 * only the disk carries state between the two. Further tests drive the cipher over memory files
 * and make saves fail at chosen points.
 */
#include "engine/io/ProfileManager.h"

#include "engine/io/MemoryFiles.h"
#include "engine/io/VirtualFileSystem.h"
#include "tests/support/ArchiveSupport.h"
#include "tests/support/FaultyFileSystem.h"
#include "tests/support/LogCapture.h"
#include "tests/support/ProfileSupport.h"
#include "tests/support/XmlSupport.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

using tov::CProfile;
using tov::CProfileManager;
using tov::core::CRefHolder;
using tov::core::CString;
using tov::core::CStringW;
using tov::io::CVirtualFile;
using tov::io::IOutputFile;
using tov::test::CFaultyFileSystem;
using tov::test::CLogCapture;
using tov::test::CProfileFolders;
using tov::test::EWriteFault;
using tov::test::kProfileTestKey;
using tov::test::readDiskFile;
using tov::test::units;
using tov::test::utf8;
using tov::test::writeDiskFile;

namespace {

// Calls zlib directly, so the expected check does not come from the manager's own updateCrc32. The
// running value starts at 0, which makes the result for an empty string 0.
uint32_t zlibCrc(const std::string& bytes) {
    return static_cast<uint32_t>(
        crc32(0, reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uInt>(bytes.size())));
}

// XOR undoes itself, so the same call enciphers and deciphers. The key repeats over the data: with
// "k3y", byte 4 meets key[1], which is '3'. The key must not be empty, because the index is taken
// modulo its length.
std::string xorWithKey(const std::string& bytes, const std::string& key) {
    std::string out = bytes;
    for (size_t i = 0; i < out.size(); ++i) {
        out[i] = static_cast<char>(out[i] ^ key[i % key.size()]);
    }
    return out;
}

// Shifts by 0, 8, 16 and 24 bits, so the result does not depend on the machine's byte order:
// 0xCBF43926 gives the bytes 26 39 F4 CB.
std::string littleEndian(uint32_t value) {
    std::string out;
    for (int i = 0; i < 4; ++i) {
        out += static_cast<char>((value >> (8 * i)) & 0xFF);
    }
    return out;
}

// The UTF-16 little-endian text the XML reader takes, with its byte-order mark.
std::string utf16File(const std::u16string& text) {
    std::string out = "\xFF\xFE";
    // Each unit gives its low byte first: U+0041 becomes 41 00. Surrogates need no special case,
    // as both halves are written as units of their own.
    for (char16_t unit : text) {
        out += static_cast<char>(unit & 0xFF);
        out += static_cast<char>(unit >> 8);
    }
    return out;
}

// Keeps the profile's index order, so comparing the result checks the order of the parameters as
// well as their presence.
std::vector<std::string> parameterNames(const CProfile* profile) {
    std::vector<std::string> names;
    for (uint32_t i = 0; i < profile->getCount(); ++i) {
        names.push_back(profile->getNameAt(i).c_str());
    }
    return names;
}

// The 51 names a new player starts with: 3, then the 44 levels from 2 to 45, then 4 more. Level1
// stands after Level45, not before Level2. Tests compare this list in order, so a changed default
// or a changed position has to be repeated here.
std::vector<std::string> gameDefaultNames() {
    std::vector<std::string> names = {"SoundVolume", "MusicVolume", "Cartoon"};
    for (int level = 2; level <= 45; ++level) {
        names.push_back("Level" + std::to_string(level));
    }
    for (const char* name : {"Level1", "current_level", "WindowsCursor", "TutorialActive"}) {
        names.push_back(name);
    }
    return names;
}

// Names are compared as UTF-16 units in index order, so differences of case and accents count.
std::vector<std::u16string> playerNames(const CProfileManager* manager) {
    std::vector<std::u16string> names;
    for (uint32_t i = 0; i < manager->getProfileCount(); ++i) {
        names.push_back(units(manager->getProfile(i)->getName()));
    }
    return names;
}

// Gives each test fresh folders and one manager with nothing loaded yet. saveTwoPlayers and
// expectTwoPlayers belong together: a value changed in the first has to be changed in the second.
class ProfileManagerTest : public ::testing::Test {
protected:
    ProfileManagerTest() : m_manager(m_folders.makeManager()) {}

    // Two players, the second active, and a changed common profile, saved.
    void saveTwoPlayers(CProfileManager* manager) {
        // An ASSERT macro that fails in this helper only returns from the helper; the calling test
        // runs on. Such macros also need a function that returns void.
        ASSERT_TRUE(manager->addProfile(u"Anna"));
        // The name holds a character outside ASCII and two that XML must escape, so a round trip
        // also covers encoding and escaping.
        ASSERT_TRUE(manager->addProfile(u"Bob \u00e9&<"));
        manager->getProfile(0)->setFloat("SoundVolume", 75.5f);
        manager->getProfile(0)->setString("SavedFileName", "anna.sav");
        manager->getProfile(1)->setInt("Level3", 2);
        // The second player is made active, so a load that merely picked the first one would be
        // noticed.
        ASSERT_TRUE(manager->setActiveProfileByName(u"Bob \u00e9&<"));
        manager->getCommonProfile()->setBool("FullScreen", false);
        ASSERT_TRUE(manager->saveUserProfiles());
    }

    // A second manager, as the next start of the game makes it, loaded.
    CProfileManager* reload(const char* key = kProfileTestKey) {
        // The result is a bare pointer that the callers put straight into a CRefHolder. What load
        // returns is dropped, since it is true even when there are no files; callers look at the
        // loaded state instead.
        CProfileManager* manager = m_folders.makeManager(key);
        manager->load();
        return manager;
    }

    void expectTwoPlayers(const CProfileManager* manager, const char* context) {
        // Adds the context to each failure message below, as several tests share these checks.
        SCOPED_TRACE(context);
        ASSERT_EQ(playerNames(manager), (std::vector<std::u16string>{u"Anna", u"Bob \u00e9&<"}));
        EXPECT_EQ(manager->getActiveProfile(), manager->getProfile(1));
        EXPECT_FLOAT_EQ(manager->getProfile(0)->getFloat("SoundVolume"), 75.5f);
        EXPECT_EQ(CString(manager->getProfile(0)->getString("SavedFileName")), CString("anna.sav"));
        EXPECT_EQ(manager->getProfile(1)->getInt("Level3"), 2);
        // Level1 was not set before saving, so 4 is the game's default coming through beside the
        // changed Level3.
        EXPECT_EQ(manager->getProfile(1)->getInt("Level1"), 4);
        EXPECT_FALSE(manager->getCommonProfile()->getBool("FullScreen"));
    }

    // The order of these two members matters. The constructor builds m_manager from m_folders, and
    // members are destroyed in reverse, so the manager goes before its folders.
    CProfileFolders m_folders;
    CRefHolder<CProfileManager> m_manager;
};

} // namespace

// A missing file makes the two single loads return false, yet load returns true and both validity
// flags stay true: a first start is no error.
TEST_F(ProfileManagerTest, FirstStartWithoutFiles) {
    CLogCapture log;
    const bool user = m_manager->loadUserProfiles();
    const bool global = m_manager->loadGlobalProfile();
    const bool loaded = m_manager->load();
    EXPECT_EQ(log.take(), "") << "loading writes no log lines";
    EXPECT_FALSE(user);
    EXPECT_FALSE(global);
    EXPECT_TRUE(loaded);

    EXPECT_EQ(m_manager->getProfileCount(), 0u);
    EXPECT_EQ(m_manager->getActiveProfile(), nullptr);
    EXPECT_TRUE(m_manager->isFileValid());
    EXPECT_TRUE(m_manager->isGlobalFileValid());
    CProfile* common = m_manager->getCommonProfile();
    ASSERT_EQ(parameterNames(common), std::vector<std::string>{"FullScreen"});
    // Compares the addresses of the value objects, not their contents, so a copy holding the same
    // value would fail.
    EXPECT_EQ(common->getValueAt(0).get(), m_manager->getCommonProfileDefaults()->getValueAt(0).get())
        << "the defaults' value is shared, not copied";
    EXPECT_TRUE(common->getBool("FullScreen"));
    EXPECT_FALSE(readDiskFile(m_folders.userFile())) << "nothing is saved by loading";
}

TEST_F(ProfileManagerTest, EncipheredRoundTripWithTheLayoutOfThePlainText) {
    saveTwoPlayers(m_manager.get());
    // These bytes have to be read now, because the manager without a key saves to the same path a
    // few lines on.
    const auto enciphered = readDiskFile(m_folders.userFile());
    ASSERT_TRUE(enciphered);

    // The same profiles saved without a key give the plain text the enciphered file is made of.
    CRefHolder<CProfileManager> plainManager(m_folders.makeManager(""));
    saveTwoPlayers(plainManager.get());
    const auto plain = readDiskFile(m_folders.userFile());
    ASSERT_TRUE(plain);
    // The four extra bytes are the check. The cipher itself keeps the length, one byte out for one
    // byte in.
    ASSERT_EQ(enciphered->size(), plain->size() + 4);
    // Comparing inside EXPECT_TRUE keeps a mismatch from printing the whole binary file. Only the
    // text is compared with the key applied; the check bytes after it are stored as they are.
    EXPECT_TRUE(enciphered->substr(0, plain->size()) == xorWithKey(*plain, kProfileTestKey));
    EXPECT_EQ(enciphered->substr(plain->size()), littleEndian(zlibCrc(*plain)))
        << "the CRC-32 of the plain text follows, least significant byte first";
    EXPECT_EQ(plain->substr(0, 2), "\xFF\xFE");
    EXPECT_FALSE(std::filesystem::exists(m_folders.userFile() + ".tmp"));

    // Puts the enciphered file back over the plain one, which a manager with a key would report as
    // failing its check.
    writeDiskFile(m_folders.userFile(), *enciphered);
    CRefHolder<CProfileManager> loaded(reload());
    expectTwoPlayers(loaded.get(), "enciphered");
    EXPECT_TRUE(loaded->isFileValid());
    EXPECT_EQ(parameterNames(loaded->getProfile(1)), gameDefaultNames());
    std::vector<std::string> anna = gameDefaultNames();
    // SavedFileName is not among the defaults, so it comes last. SoundVolume is one of them, and
    // setting it left its place unchanged.
    anna.push_back("SavedFileName");
    EXPECT_EQ(parameterNames(loaded->getProfile(0)), anna);
}

TEST_F(ProfileManagerTest, EmptyKeyWritesAndReadsThePlainTextWithoutCheck) {
    CRefHolder<CProfileManager> plainManager(m_folders.makeManager(""));
    saveTwoPlayers(plainManager.get());
    const auto plain = readDiskFile(m_folders.userFile());
    ASSERT_TRUE(plain);
    // The length is given because the literal holds zero bytes. These four are CR and LF in
    // UTF-16, so the text runs to the very end of the file.
    EXPECT_EQ(plain->substr(plain->size() - 4), std::string("\r\0\n\0", 4)) << "no check after the text";

    CRefHolder<CProfileManager> loaded(reload(""));
    expectTwoPlayers(loaded.get(), "plain");
    EXPECT_TRUE(loaded->isFileValid());
}

TEST_F(ProfileManagerTest, GlobalProfileLivesInTheCommonFolderAndItsCheckIsKeptApart) {
    m_manager->getGlobalProfile()->setInt("Machine", 7);
    ASSERT_TRUE(m_manager->saveProfile(m_manager->getGlobalProfile()));
    // Saving the global profile writes the common folder's file only; the user file comes into
    // being with the next call.
    EXPECT_FALSE(readDiskFile(m_folders.userFile()));
    saveTwoPlayers(m_manager.get());

    auto global = readDiskFile(m_folders.commonFile());
    ASSERT_TRUE(global);
    // The last byte is the top byte of the stored CRC. Flipping a bit there leaves the text whole,
    // which is why the value 7 can still be read below.
    global->back() = static_cast<char>(global->back() ^ 0x01);
    writeDiskFile(m_folders.commonFile(), *global);

    CLogCapture log;
    CRefHolder<CProfileManager> loaded(reload());
    const std::string lines = log.take();
    EXPECT_EQ(loaded->getGlobalProfile()->getInt("Machine"), 7) << "read all the same";
    EXPECT_FALSE(loaded->isGlobalFileValid());
    EXPECT_TRUE(loaded->isFileValid()) << "the user file passed its check";
    expectTwoPlayers(loaded.get(), "beside a damaged global file");
    EXPECT_NE(lines.find("ERR: Profile file failed its check: "), std::string::npos) << lines;
    // A log line may name the file but must not give away the key.
    EXPECT_EQ(lines.find(kProfileTestKey), std::string::npos);
}

// A wrong check alone does not make the load fail: loadUserProfiles returns true and the players
// are there, while isFileValid turns false and the bytes as found go to a ".bad" file.
TEST_F(ProfileManagerTest, AFlippedCheckByteKeepsTheTextMarksTheFileInvalidAndKeepsACopy) {
    saveTwoPlayers(m_manager.get());
    const auto good = readDiskFile(m_folders.userFile());
    ASSERT_TRUE(good);
    for (size_t back = 1; back <= 4; ++back) {
        // back counts from the end of the file and the message from the start of the check: back 1
        // is check byte 3, back 4 is check byte 0.
        SCOPED_TRACE("check byte " + std::to_string(4 - back));
        std::string damaged = *good;
        damaged[damaged.size() - back] = static_cast<char>(damaged[damaged.size() - back] ^ 0x20);
        writeDiskFile(m_folders.userFile(), damaged);
        // Removes the copy left by the round before, so the check for ".bad" below proves that
        // this load wrote one.
        std::filesystem::remove(m_folders.userFile() + ".bad");

        CRefHolder<CProfileManager> loaded(m_folders.makeManager());
        CLogCapture log;
        const bool read = loaded->loadUserProfiles();
        const std::string lines = log.take();
        EXPECT_TRUE(read) << "the text itself is whole";
        expectTwoPlayers(loaded.get(), "damaged check");
        EXPECT_FALSE(loaded->isFileValid());
        EXPECT_TRUE(readDiskFile(m_folders.userFile() + ".bad") == damaged) << "the file as found";
        EXPECT_EQ(lines, "ERR: Profile file failed its check: " + m_folders.userFile() + "\r\n");

        // The next save writes a whole file again and leaves the copy.
        ASSERT_TRUE(loaded->saveUserProfiles());
        // Loading and saving without a change gives the same bytes, so parameter order, number
        // format and the active mark all have to survive the trip.
        EXPECT_TRUE(readDiskFile(m_folders.userFile()) == good);
        EXPECT_TRUE(readDiskFile(m_folders.userFile() + ".bad") == damaged);
        CRefHolder<CProfileManager> again(reload());
        EXPECT_TRUE(again->isFileValid());
    }
}

// A manager with a key also takes a file that is plain UTF-16 XML. The file counts as invalid
// because it carries no check, but the load succeeds, logs nothing and leaves no ".bad" copy,
// unlike an enciphered file whose check is wrong.
TEST_F(ProfileManagerTest, APlainXmlFileFailsItsCheckButLoadsItsPlayers) {
    const std::u16string xml =
        u"<?xml version=\"1.0\"?>\r\n<Profiles>\r\n"
        u"<CommonProfile><Parameters><bool Name=\"FullScreen\" Value=\"false\" "
        u"/></Parameters></CommonProfile>\r\n"
        u"<Profile Name=\"Plain\" Active=\"true\"><Parameters><int Name=\"Level2\" Value=\"3\" />"
        u"</Parameters></Profile>\r\n</Profiles>\r\n";
    writeDiskFile(m_folders.userFile(), utf16File(xml));

    CLogCapture log;
    const bool loaded = m_manager->loadUserProfiles();
    EXPECT_EQ(log.take(), "");
    EXPECT_TRUE(loaded);
    ASSERT_EQ(playerNames(m_manager.get()), std::vector<std::u16string>{u"Plain"});
    EXPECT_EQ(m_manager->getActiveProfile(), m_manager->getProfile(0));
    EXPECT_EQ(m_manager->getProfile(0)->getInt("Level2"), 3);
    EXPECT_FALSE(m_manager->getCommonProfile()->getBool("FullScreen"));
    EXPECT_FALSE(m_manager->isFileValid());
    EXPECT_FALSE(std::filesystem::exists(m_folders.userFile() + ".bad")) << "nothing was damaged";
}

TEST_F(ProfileManagerTest, AnEmptyFilePassesItsCheckAndHoldsNoPlayers) {
    // With no bytes there is no text and the check counts as 0; with four zero bytes the text is
    // empty and the stored check is 0. The CRC-32 of empty text is 0, so both pass. An empty file
    // loads with true, where a missing one gives false.
    for (const std::string& bytes : {std::string(), std::string(4, '\0')}) {
        SCOPED_TRACE(std::to_string(bytes.size()) + " bytes");
        writeDiskFile(m_folders.userFile(), bytes);
        CRefHolder<CProfileManager> loaded(m_folders.makeManager());
        CLogCapture log;
        const bool read = loaded->loadUserProfiles();
        EXPECT_EQ(log.take(), "");
        EXPECT_TRUE(read);
        EXPECT_TRUE(loaded->isFileValid());
        EXPECT_EQ(loaded->getProfileCount(), 0u);
    }
}

TEST_F(ProfileManagerTest, ATruncatedFileFailsCleanlyAndKeepsThePlayersBeforeTheCut) {
    saveTwoPlayers(m_manager.get());
    const auto good = readDiskFile(m_folders.userFile());
    ASSERT_TRUE(good);
    // Cut inside the second player's parameters: the first player is whole.
    const size_t cut = good->size() - 300;
    // Of the 300 bytes cut off, 4 are the check and 296 are text. The last 4 bytes left are then
    // taken for the check, so the reader gets 300 bytes less text than was saved, which is 150
    // UTF-16 units. The XML ends in the middle, hence the false below.
    writeDiskFile(m_folders.userFile(), good->substr(0, cut));

    CRefHolder<CProfileManager> loaded(m_folders.makeManager());
    CLogCapture log;
    const bool read = loaded->loadUserProfiles();
    const std::string lines = log.take();
    EXPECT_FALSE(read);
    EXPECT_FALSE(loaded->isFileValid());
    // Only a lower bound, as the cut falls inside the second player and the test leaves open
    // whether that one is kept. What must hold is that Anna, read before the cut, is complete.
    ASSERT_GE(loaded->getProfileCount(), 1u);
    EXPECT_EQ(units(loaded->getProfile(0)->getName()), u"Anna");
    EXPECT_FLOAT_EQ(loaded->getProfile(0)->getFloat("SoundVolume"), 75.5f);
    EXPECT_NE(lines.find("ERR: Profile file failed its check: "), std::string::npos) << lines;
    EXPECT_EQ(lines.find(kProfileTestKey), std::string::npos);
    EXPECT_TRUE(readDiskFile(m_folders.userFile() + ".bad") == good->substr(0, cut));
}

// A plain file of 100000 nested sets, no key needed to make it: the player holding them is read up
// to where the nesting goes too deep, the players after it are read whole, one ERR line says why,
// the load fails and the file as found is kept.
TEST_F(ProfileManagerTest, SetsNestedTooDeeplyFailOnceAndKeepTheOtherPlayers) {
    std::u16string xml = u"<?xml version=\"1.0\"?>\r\n<Profiles>\r\n"
                         u"<Profile Name=\"Deep\"><Parameters><int Name=\"Level1\" Value=\"4\" />";
    for (int level = 0; level < 100000; ++level) {
        xml += u"<properties Name=\"p\">";
    }
    for (int level = 0; level < 100000; ++level) {
        xml += u"</properties>";
    }
    xml += u"</Parameters></Profile>\r\n"
           u"<Profile Name=\"After\" Active=\"true\"><Parameters><int Name=\"Level2\" Value=\"3\" />"
           u"</Parameters></Profile>\r\n</Profiles>\r\n";
    const std::string file = utf16File(xml);
    writeDiskFile(m_folders.userFile(), file);

    CLogCapture log;
    EXPECT_FALSE(m_manager->loadUserProfiles());
    // Comparing the whole list also shows that the nesting is reported once, not once for each
    // level, and that no second line complains about the check.
    EXPECT_EQ(log.lines(),
              std::vector<std::string>{"ERR: Property sets are nested too deeply: properties: profile.dat"});
    ASSERT_EQ(playerNames(m_manager.get()), (std::vector<std::u16string>{u"Deep", u"After"}));
    EXPECT_EQ(m_manager->getProfile(0)->getInt("Level1"), 4) << "read before the nesting";
    EXPECT_EQ(m_manager->getProfile(1)->getInt("Level2"), 3);
    EXPECT_EQ(m_manager->getActiveProfile(), m_manager->getProfile(1));
    EXPECT_TRUE(readDiskFile(m_folders.userFile() + ".bad") == file) << "the file as found";
    // The manager goes on: a save writes a whole file that reads back.
    ASSERT_TRUE(m_manager->saveUserProfiles());
    CRefHolder<CProfileManager> again(reload());
    // The deep player is still listed after the save, so what was read of it was written as a
    // well-formed profile.
    EXPECT_EQ(playerNames(again.get()), (std::vector<std::u16string>{u"Deep", u"After"}));
}

// The text holds one case per line: a player without a name, a normal one, a repeat of its name,
// the same name in other case, a last active one, and a profile after the closing root tag. Three
// of the six become players, and the load still returns true.
TEST_F(ProfileManagerTest, ReadingSkipsNamelessAndRepeatedPlayersAndAppendsTheDefaults) {
    const std::u16string xml =
        u"<?xml version=\"1.0\"?>\r\n<Profiles>\r\n"
        u"<Profile Active=\"true\"><Parameters><int Name=\"Level1\" Value=\"1\" /></Parameters></Profile>\r\n"
        u"<Profile Name=\"First\" Active=\"true\"><Parameters><int Name=\"Level5\" Value=\"2\" />"
        u"<float Name=\"Custom\" Value=\"1.5\" /></Parameters></Profile>\r\n"
        u"<Profile Name=\"First\"><Parameters><int Name=\"Level5\" Value=\"3\" /></Parameters></Profile>\r\n"
        u"<Profile Name=\"first\" Active=\"TRUE\" />\r\n"
        u"<Profile Name=\"Last\" Active=\"true\"><Parameters></Parameters></Profile>\r\n"
        u"</Profiles>\r\n<Profile Name=\"After\" />\r\n";
    writeDiskFile(m_folders.userFile(), utf16File(xml));
    CRefHolder<CProfileManager> loaded(m_folders.makeManager(""));
    EXPECT_TRUE(loaded->loadUserProfiles());

    ASSERT_EQ(playerNames(loaded.get()), (std::vector<std::u16string>{u"First", u"first", u"Last"}));
    EXPECT_EQ(loaded->getActiveProfile(), loaded->getProfile(2)) << "the last active one wins";
    CProfile* first = loaded->getProfile(0);
    EXPECT_EQ(first->getInt("Level5"), 2) << "only the first of a name is read";
    // The file's own parameters keep their order and come first. Level5 is then left out of the 51
    // defaults, which makes 52 names in all.
    std::vector<std::string> expected = {"Level5", "Custom"};
    for (const std::string& name : gameDefaultNames()) {
        if (name != "Level5") {
            expected.push_back(name);
        }
    }
    EXPECT_EQ(parameterNames(first), expected) << "its own parameters, then the missing defaults";
    EXPECT_EQ(parameterNames(loaded->getProfile(1)), gameDefaultNames());
}

// Follows one manager through a chain of changes. Each step relies on the indexes and the active
// player left by the one before, so new steps belong at the end or need the later expectations
// adjusted.
TEST_F(ProfileManagerTest, PlayersAreAddedSelectedAndDeleted) {
    ASSERT_TRUE(m_manager->addProfile(u"Anna"));
    EXPECT_FALSE(m_manager->addProfile(u"Anna"));
    ASSERT_TRUE(m_manager->addProfile(u"anna")) << "case matters";
    ASSERT_TRUE(m_manager->addProfile(u"Carl"));
    EXPECT_EQ(m_manager->getProfileCount(), 3u);
    EXPECT_EQ(m_manager->getActiveProfile(), nullptr) << "adding selects nobody";
    EXPECT_FALSE(readDiskFile(m_folders.userFile())) << "adding saves nothing";

    // A new player holds the game's defaults in their order; setting one changes only that player.
    CProfile* anna = m_manager->findProfile(u"Anna");
    ASSERT_NE(anna, nullptr);
    EXPECT_EQ(parameterNames(anna), gameDefaultNames());
    EXPECT_FLOAT_EQ(anna->getFloat("SoundVolume"), 50.0f);
    EXPECT_EQ(anna->getInt("Level1"), 4);
    EXPECT_EQ(anna->getInt("Level45"), 0);
    EXPECT_EQ(anna->getInt("current_level"), 1);
    EXPECT_TRUE(anna->getBool("TutorialActive"));
    anna->setFloat("SoundVolume", 10.0f);
    // New players may share value objects with the defaults, so a set must replace the value in
    // one player. Writing into a shared value would change the defaults and the other player too.
    EXPECT_FLOAT_EQ(m_manager->getPlayerProfileDefaults()->getFloat("SoundVolume"), 50.0f);
    EXPECT_FLOAT_EQ(m_manager->findProfile(u"anna")->getFloat("SoundVolume"), 50.0f);

    EXPECT_TRUE(m_manager->hasProfile(u"Carl"));
    EXPECT_FALSE(m_manager->hasProfile(u"carl"));
    // With three players the valid indexes are 0 to 2. Index 3 gives a null pointer or false, and
    // a refused selection leaves the active player as it was.
    EXPECT_EQ(m_manager->getProfile(3), nullptr);
    EXPECT_FALSE(m_manager->setActiveProfile(3));
    EXPECT_FALSE(m_manager->setActiveProfileByName(u"Nobody"));
    EXPECT_EQ(m_manager->getActiveProfile(), nullptr);

    ASSERT_TRUE(m_manager->setActiveProfileByName(u"Carl"));
    EXPECT_EQ(m_manager->getActiveProfile(), m_manager->getProfile(2));
    ASSERT_TRUE(m_manager->setActiveProfile(0));
    EXPECT_EQ(m_manager->getActiveProfile(), anna);

    m_manager->deleteProfile(7);
    EXPECT_EQ(m_manager->getActiveProfile(), anna) << "an index past the end does nothing";
    m_manager->deleteProfileByName(u"Nobody");
    EXPECT_EQ(m_manager->getActiveProfile(), anna);
    // Index 1 is "anna", while the active player is "Anna" at index 0. The selection is cleared
    // even though another player was deleted, so callers must select again.
    m_manager->deleteProfile(1);
    EXPECT_EQ(m_manager->getActiveProfile(), nullptr) << "deleting any player leaves none active";
    EXPECT_EQ(playerNames(m_manager.get()), (std::vector<std::u16string>{u"Anna", u"Carl"}));
    m_manager->deleteProfileByName(u"Anna");
    EXPECT_EQ(playerNames(m_manager.get()), std::vector<std::u16string>{u"Carl"});

    // The game's creation: add, select when nobody is active, save.
    ASSERT_TRUE(m_manager->setActiveProfileByName(u"Carl"));
    // Saving through a player writes the user file by way of its manager, and the active mark goes
    // with it, as the reload shows.
    ASSERT_TRUE(m_manager->getActiveProfile()->save());
    CRefHolder<CProfileManager> loaded(reload());
    ASSERT_EQ(playerNames(loaded.get()), std::vector<std::u16string>{u"Carl"});
    EXPECT_EQ(loaded->getActiveProfile(), loaded->getProfile(0));
}

// Refused are the two sets of defaults, a profile the manager does not hold, and null. Each gives
// false and creates no file.
TEST_F(ProfileManagerTest, OnlyTheProfilesOfAFileAreSaved) {
    CRefHolder<CProfile> stranger(new CProfile(nullptr));
    EXPECT_FALSE(stranger->save()) << "without a manager";
    EXPECT_FALSE(m_manager->saveProfile(m_manager->getPlayerProfileDefaults()));
    EXPECT_FALSE(m_manager->saveProfile(m_manager->getCommonProfileDefaults()));
    EXPECT_FALSE(m_manager->saveProfile(stranger.get()));
    EXPECT_FALSE(m_manager->saveProfile(nullptr));
    EXPECT_FALSE(readDiskFile(m_folders.userFile()));
    EXPECT_FALSE(readDiskFile(m_folders.commonFile()));

    // The common profile is part of the user file, next to the players. The file in the common
    // folder holds the global profile, so it must not appear here.
    EXPECT_TRUE(m_manager->getCommonProfile()->save());
    EXPECT_TRUE(readDiskFile(m_folders.userFile()));
    EXPECT_FALSE(readDiskFile(m_folders.commonFile()));
}

TEST_F(ProfileManagerTest, ProfileParametersReadAndWriteTheirElement) {
    CRefHolder<CProfile> profile(new CProfile(m_manager.get()));
    EXPECT_FALSE(profile->loadParameters(nullptr));
    EXPECT_FALSE(profile->saveParameters(nullptr));
    profile->setInt("Kept", 1);

    CRefHolder<CVirtualFile> file(new CVirtualFile(u"parameters", 64));
    CRefHolder<tov::io::IXmlWriter> writer(m_folders.fileSystem()->createXmlWriter(file.get()));
    ASSERT_TRUE(profile->saveParameters(writer.get()));
    // Writing left the position at the end, so the file is rewound before its bytes are read back.
    file->seek(0, false);
    const std::string text = tov::test::fileBytes(file.get());
    // 22 bytes are the 11 units of "<Parameters". The element starts right at the front, with no
    // byte-order mark, which is why one is put before the text for the reader below.
    EXPECT_EQ(text.substr(0, 22), std::string("<\0P\0a\0r\0a\0m\0e\0t\0e\0r\0s\0", 22));

    CRefHolder<CProfile> copy(new CProfile(m_manager.get()));
    copy->setInt("Dropped", 2);
    CRefHolder<tov::io::CXmlReader> reader(tov::test::readerOf("\xFF\xFE" + text));
    ASSERT_TRUE(reader->read());
    ASSERT_TRUE(copy->loadParameters(reader.get()));
    // Loading replaces what the profile held: "Dropped" was set before and is gone afterwards.
    EXPECT_EQ(parameterNames(copy.get()), std::vector<std::string>{"Kept"});
    EXPECT_EQ(copy->getInt("Kept"), 1);
}

TEST_F(ProfileManagerTest, CopyMissingFromSharesTheOthersValuesInItsOrder) {
    CRefHolder<CProfile> source(new CProfile(nullptr));
    source->setInt("B", 1);
    source->setInt("A", 2);
    source->setInt("C", 3);
    CRefHolder<CProfile> target(new CProfile(nullptr));
    target->setInt("A", 9);
    target->copyMissingFrom(source.get());
    // A null source is accepted and changes nothing, as the list checked next shows.
    target->copyMissingFrom(nullptr);
    // The target's own A stays first and keeps 9; B and C are then appended in the source's order,
    // whose A is passed over.
    EXPECT_EQ(parameterNames(target.get()), (std::vector<std::string>{"A", "B", "C"}));
    EXPECT_EQ(target->getInt("A"), 9);
    EXPECT_EQ(target->get("B").get(), source->get("B").get());
    target->setInt("B", 5);
    EXPECT_EQ(source->getInt("B"), 1) << "setting replaces the shared value";
}

// Cipher and check over memory files: the key stream runs on across the 4096-byte chunks.
TEST(ProfileFileCipher, StreamsAcrossChunksAndChecksTheText) {
    CProfileFolders folders;
    CRefHolder<CProfileManager> manager(folders.makeManager("k3y"));
    const uint32_t seed = 1234;
    std::printf("seed %u\n", seed);
    std::mt19937 random(seed);
    // The sizes lie around multiples of 4096. 4096 leaves a remainder of 1 when divided by the key
    // length 3, so a key restarted at a chunk would give wrong bytes from there on. With 4095
    // bytes of text, the check starts at offset 4095 and its other three bytes lie beyond the
    // first 4096.
    for (size_t size : {0u, 1u, 3u, 4095u, 4096u, 4097u, 8192u, 8193u, 20000u}) {
        SCOPED_TRACE("size " + std::to_string(size));
        std::string plain(size, '\0');
        for (char& c : plain) {
            c = static_cast<char>(random() & 0xFF);
        }
        CRefHolder<tov::io::CMemoryFile> source(tov::test::memoryFileOf(plain));
        CRefHolder<CVirtualFile> enciphered(new CVirtualFile(u"out", 1000));
        ASSERT_TRUE(manager->writeEnciphered(source.get(), enciphered.get()));
        // Writing moves the position on, so the file is rewound before its bytes are taken, and
        // again ahead of each readDeciphered call.
        enciphered->seek(0, false);
        const std::string bytes = tov::test::fileBytes(enciphered.get());
        ASSERT_TRUE(bytes == xorWithKey(plain, "k3y") + littleEndian(zlibCrc(plain)));

        enciphered->seek(0, false);
        CRefHolder<CVirtualFile> deciphered(new CVirtualFile(u"in", 1000));
        EXPECT_TRUE(manager->readDeciphered(enciphered.get(), deciphered.get(), false));
        deciphered->seek(0, false);
        EXPECT_TRUE(tov::test::fileBytes(deciphered.get()) == plain);

        enciphered->seek(0, false);
        CRefHolder<CVirtualFile> raw(new CVirtualFile(u"raw", 1000));
        EXPECT_TRUE(manager->readDeciphered(enciphered.get(), raw.get(), true));
        raw->seek(0, false);
        EXPECT_TRUE(tov::test::fileBytes(raw.get()) == bytes) << "the plain flag copies every byte";

        // Any changed byte, data or check, fails the check.
        for (size_t at : {size_t(0), bytes.size() / 2, bytes.size() - 1}) {
            std::string changed = bytes;
            changed[at] = static_cast<char>(changed[at] ^ 0x80);
            CRefHolder<tov::io::CMemoryFile> damaged(tov::test::memoryFileOf(changed));
            CRefHolder<CVirtualFile> out(new CVirtualFile(u"out", 1000));
            EXPECT_FALSE(manager->readDeciphered(damaged.get(), out.get(), false)) << "byte " << at;
        }
    }
}

TEST(ProfileFileCipher, ShortFilesAreAllDataAgainstACheckOfZero) {
    CProfileFolders folders;
    CRefHolder<CProfileManager> manager(folders.makeManager("key"));
    struct Case {
        std::string bytes;
        bool passes;
    };
    // "ab" and "abc" are too short to hold a check, so all their bytes are data and their CRC is
    // compared with 0. "abcd" is a check with no data: the CRC of nothing is 0, which differs from
    // those four bytes.
    const Case cases[] = {
        {"", true}, {std::string(4, '\0'), true}, {"ab", false}, {"abc", false}, {"abcd", false}};
    for (const Case& c : cases) {
        CRefHolder<tov::io::CMemoryFile> source(tov::test::memoryFileOf(c.bytes));
        CRefHolder<CVirtualFile> out(new CVirtualFile(u"out", 16));
        EXPECT_EQ(manager->readDeciphered(source.get(), out.get(), false), c.passes)
            << c.bytes.size() << " bytes";
        out->seek(0, false);
        const size_t data = c.bytes.size() < 4 ? c.bytes.size() : c.bytes.size() - 4;
        // The deciphered data is written out even when the check fails, which is what lets a file
        // with a bad check still load its players.
        EXPECT_EQ(tov::test::fileBytes(out.get()), xorWithKey(c.bytes.substr(0, data), "key"));
    }
}

TEST(ProfileFileCipher, Crc32IsZlibsAndChains) {
    const std::string text = "123456789";
    // 0xCBF43926 is the well-known CRC-32 check value for these nine digits. Feeding "1234" and
    // then "56789", with the first result passed on, must give the same, since long files are
    // summed in pieces. A length of 0 returns the running value unchanged.
    EXPECT_EQ(CProfileManager::updateCrc32(0, text.data(), 9), 0xCBF43926u);
    const uint32_t first = CProfileManager::updateCrc32(0, text.data(), 4);
    EXPECT_EQ(CProfileManager::updateCrc32(first, text.data() + 4, 5), 0xCBF43926u);
    EXPECT_EQ(CProfileManager::updateCrc32(first, text.data(), 0), first);
    EXPECT_EQ(CProfileManager::updateCrc32(0, nullptr, 0), 0u);
}

TEST(ProfileSave, AFailedSaveReturnsFalseAndLeavesTheOldFile) {
    tov::test::CTempFolder folder;
    CRefHolder<CFaultyFileSystem> fileSystem(new CFaultyFileSystem());
    fileSystem->setUserDataFolder(tov::test::widePath(folder.path()));
    CRefHolder<CProfileManager> manager(new CProfileManager(fileSystem.get(), nullptr));
    manager->setCipherKey(kProfileTestKey);
    tov::test::applyGameProfileDefaults(manager.get());
    ASSERT_TRUE(manager->addProfile(u"Old"));
    ASSERT_TRUE(manager->saveUserProfiles());
    const std::string file = folder.file("profile.dat");
    const auto old = readDiskFile(file);
    ASSERT_TRUE(old);
    ASSERT_TRUE(manager->addProfile(u"New"));
    // The size of the new file, so that faults can hit its check bytes; then the old file again.
    ASSERT_TRUE(manager->saveUserProfiles());
    const int32_t size = static_cast<int32_t>(readDiskFile(file)->size());
    // The manager still holds "New" while the disk has only "Old". If a failing save did replace
    // the file, the comparison with the old bytes would show it.
    writeDiskFile(file, *old);

    struct Case {
        const char* name;
        EWriteFault fault;
        int32_t budget;
    };
    const Case cases[] = {
        {"open fails", EWriteFault::OpenFails, 0},
        {"first write falls short", EWriteFault::WriteFallsShort, 0},
        {"a later write falls short", EWriteFault::WriteFallsShort, 5000},
        {"the check falls short", EWriteFault::WriteFallsShort, size - 2},
        {"the close loses bytes", EWriteFault::CloseLosesBytes, 100},
        {"the close loses the check", EWriteFault::CloseLosesBytes, size - 1},
        {"rename fails", EWriteFault::RenameFails, 0},
    };
    for (const Case& c : cases) {
        fileSystem->fault = c.fault;
        fileSystem->budget = c.budget;
        CLogCapture log;
        const bool saved = manager->saveUserProfiles();
        const std::string lines = log.take();
        EXPECT_FALSE(saved) << c.name;
        EXPECT_TRUE(readDiskFile(file) == old) << c.name << ": the old file is intact";
        EXPECT_FALSE(std::filesystem::exists(file + ".tmp")) << c.name << ": the temporary file is removed";
        // The folder is there and writable: the disk names no reason of its own.
        EXPECT_EQ(lines, "ERR: Could not save the profile file " + file +
                             ": the file could not be written whole\r\n")
            << c.name << ": one line names the file";
    }
    // The count goes up by one for each failed save, so it equals the number of cases. The saves
    // before the loop succeeded and add nothing.
    EXPECT_EQ(manager->getFailedSaveCount(), sizeof(cases) / sizeof(cases[0]));
    fileSystem->fault = EWriteFault::None;
    EXPECT_TRUE(manager->saveUserProfiles());
    // The same manager saves normally once the fault is gone, and the file now differs because
    // "New" is in it.
    EXPECT_FALSE(readDiskFile(file) == old);
}

// No data folder is set, so there is no path to work with: the single calls return false, while
// load still returns true. The player added in memory stays, as a load that finds nothing does not
// clear the list.
TEST(ProfileSave, WithoutADataFolderNothingIsReadOrWritten) {
    CRefHolder<tov::io::CVirtualFileSystem> fileSystem(new tov::io::CVirtualFileSystem(nullptr));
    CRefHolder<CProfileManager> manager(new CProfileManager(fileSystem.get(), nullptr));
    ASSERT_TRUE(manager->addProfile(u"Nobody"));
    EXPECT_FALSE(manager->saveUserProfiles());
    EXPECT_FALSE(manager->saveGlobalProfile());
    EXPECT_FALSE(manager->loadUserProfiles());
    EXPECT_TRUE(manager->load());
    EXPECT_EQ(manager->getProfileCount(), 1u);
}

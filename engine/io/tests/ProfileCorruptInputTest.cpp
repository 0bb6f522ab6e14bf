/*
 * Damages a saved user file of two players in many ways and checks that loading each damaged copy
 * leaves the manager consistent. SetUp keeps the good bytes in m_good; a test derives a damaged
 * string from them and hands it to loadDamaged, which overwrites the user file, loads it with a
 * fresh manager and leaves the count and names of the players for the test to inspect. The suite
 * runs once with a cipher key and once with an empty one.
 */
#include "engine/io/ProfileManager.h"

#include "tests/support/ArchiveSupport.h"
#include "tests/support/LogCapture.h"
#include "tests/support/ProfileSupport.h"
#include "tests/support/XmlSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <set>
#include <string>

using tov::CProfileManager;
using tov::core::CRefHolder;
using tov::test::CLogCapture;
using tov::test::CProfileFolders;
using tov::test::kProfileTestKey;
using tov::test::readDiskFile;
using tov::test::units;
using tov::test::writeDiskFile;

namespace {

// A saved user file of two players under key, and a reader of damaged copies of it.
class ProfileCorruptInputTest : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override {
        CRefHolder<CProfileManager> manager(m_folders.makeManager(GetParam()));
        ASSERT_TRUE(manager->addProfile(u"Anna"));
        ASSERT_TRUE(manager->addProfile(u"Bob"));
        manager->getProfile(1)->setStringW("Title", u"a <title> & more");
        ASSERT_TRUE(manager->setActiveProfile(1));
        ASSERT_TRUE(manager->saveUserProfiles());
        m_good = *readDiskFile(m_folders.userFile());
    }

    // Loads the bytes as the user file and checks what any input must leave: a clean result, at
    // most the players saved, an active player among them, and no key in the log.
    void loadDamaged(const std::string& bytes, const std::string& what) {
        writeDiskFile(m_folders.userFile(), bytes);
        CRefHolder<CProfileManager> manager(m_folders.makeManager(GetParam()));
        CLogCapture log;
        const bool read = manager->loadUserProfiles();
        const std::string lines = log.take();
        SCOPED_TRACE(what);
        ASSERT_LE(manager->getProfileCount(), 2u);
        if (manager->getActiveProfile() != nullptr) {
            bool listed = false;
            for (uint32_t i = 0; i < manager->getProfileCount(); ++i) {
                listed = listed || manager->getProfile(i) == manager->getActiveProfile();
            }
            EXPECT_TRUE(listed);
        }
        // An error line is required for a failed load only, because a load can succeed and still
        // log that the check failed.
        if (!read) {
            EXPECT_NE(lines.find("ERR: "), std::string::npos) << "a broken file is named";
        }
        // With an empty key there is no check to fail, unchanged bytes pass it, and an empty file
        // counts as valid.
        if (!std::string(GetParam()).empty() && bytes != m_good && !bytes.empty()) {
            EXPECT_FALSE(manager->isFileValid());
        }
        EXPECT_EQ(lines.find(kProfileTestKey), std::string::npos);
        // The manager is released on return, so its results are copied out for the calling test.
        m_lastCount = manager->getProfileCount();
        m_lastNames.clear();
        for (uint32_t i = 0; i < manager->getProfileCount(); ++i) {
            m_lastNames.push_back(units(manager->getProfile(i)->getName()));
        }
    }

    CProfileFolders m_folders;
    std::string m_good;
    uint32_t m_lastCount = 0;
    std::vector<std::u16string> m_lastNames;
};

} // namespace

TEST_P(ProfileCorruptInputTest, TruncationsFailCleanlyAndKeepAPrefixOfThePlayers) {
    std::set<size_t> lengths;
    for (size_t length = 0; length < 600 && length < m_good.size(); ++length) {
        lengths.insert(length);
        lengths.insert(m_good.size() - 1 - length);
    }
    // The odd step lands on even and odd offsets in turn, so some of these cuts split a two-byte
    // UTF-16 unit.
    for (size_t length = 0; length < m_good.size(); length += 97) {
        lengths.insert(length);
    }
    for (size_t length : lengths) {
        loadDamaged(m_good.substr(0, length), "cut at " + std::to_string(length));
        const std::vector<std::u16string> all = {u"Anna", u"Bob"};
        // loadDamaged stores the count only after asserting it is at most 2, so the end iterator
        // stays inside the list. A count of 1 expects just Anna.
        ASSERT_EQ(m_lastNames, std::vector<std::u16string>(all.begin(), all.begin() + m_lastCount))
            << "cut at " << length;
    }
}

TEST_P(ProfileCorruptInputTest, ByteFlipsFailCleanly) {
    const uint32_t seed = 20240611;
    std::printf("seed %u\n", seed);
    std::mt19937 random(seed);
    std::set<size_t> positions;
    for (size_t i = 0; i < 64 && i < m_good.size(); ++i) {
        positions.insert(i);
        positions.insert(m_good.size() - 1 - i);
    }
    // Repeated positions do not grow the set, so the second condition is what ends the loop for a
    // file shorter than 500 bytes.
    while (positions.size() < 500 && positions.size() < m_good.size()) {
        positions.insert(random() % m_good.size());
    }
    for (size_t position : positions) {
        std::string damaged = m_good;
        // The mask has exactly one bit set, so the damaged copy can never equal m_good.
        damaged[position] = static_cast<char>(damaged[position] ^ (1 << (random() % 8)));
        loadDamaged(damaged, "flip at " + std::to_string(position));
    }
}

INSTANTIATE_TEST_SUITE_P(Keys, ProfileCorruptInputTest, ::testing::Values(kProfileTestKey, ""),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             return std::string(info.param).empty() ? "Plain" : "Enciphered";
                         });

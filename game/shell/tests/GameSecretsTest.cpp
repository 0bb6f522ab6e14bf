/*
 * Pins how two secrets of fixed length are read from a text file of key=value lines: which
 * spellings count, when the built-in defaults stay, and what is logged. The fixture writes a
 * case's bytes to one path in a temporary folder and reads that path with the function under test,
 * so a case replaces the file of the one before. The log capture is opened before the read,
 * because the error lines are part of the result: a missing file is silent, a known key with a bad
 * value gives one line.
 */
#include "game/shell/GameSecrets.h"

#include "tests/support/HostForms.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using game::readGameSecrets;
using game::SGameSecrets;
using tov::test::CLogCapture;

namespace {

// A key and a password of the right lengths, spaces and punctuation inside.
const std::string kKey = "Test key: 36 characters, printable!!";
const std::string kPassword = "A test archive password of 59 characters = ok; <&> 01234567";

// Takes the length from the value instead of stopping at a NUL, so a value with a NUL inside
// cannot pass for a shorter one.
std::string text(const tov::core::CString& value) {
    return std::string(value.c_str(), value.length());
}

class GameSecretsTest : public testing::Test {
protected:
    // Reads path after writing bytes there (nothing is written for a null bytes).
    SGameSecrets read(const char* bytes, size_t size) {
        if (bytes != nullptr) {
            // Binary mode keeps the CRLF of a case as written, and truncation drops a longer
            // earlier case. The stream closes at the end of this block, so the bytes are in the
            // file before it is read.
            std::ofstream out(m_path, std::ios::binary | std::ios::trunc);
            out.write(bytes, static_cast<std::streamsize>(size));
        }
        return readGameSecrets(tov::test::wide(m_path));
    }
    SGameSecrets read(const std::string& bytes) { return read(bytes.data(), bytes.size()); }

    tov::test::CTempFolder m_folder;
    // Must stay after m_folder: members are initialised in the order of declaration, and this one
    // calls it.
    std::string m_path = m_folder.file("game.cfg");
};

TEST_F(GameSecretsTest, TheValuesOfTheFileReplaceTheDefaults) {
    ASSERT_EQ(kKey.size(), game::PROFILES_CRYPT_KEY_LENGTH);
    ASSERT_EQ(kPassword.size(), game::ARCHIVE_PASSWORD_LENGTH);
    ASSERT_EQ(std::strlen(game::kDefaultProfilesCryptKey), game::PROFILES_CRYPT_KEY_LENGTH);
    ASSERT_EQ(std::strlen(game::kDefaultArchivePassword), game::ARCHIVE_PASSWORD_LENGTH);
    struct Case {
        const char* name;
        std::string file;
        std::string key;
        std::string password;
    };
    const std::string defaultKey = game::kDefaultProfilesCryptKey;
    const std::string defaultPassword = game::kDefaultArchivePassword;
    // Blanks are cut around key and value, so "ArchivePassword =" still matches while
    // "profilescryptkey" does not. A key absent from the file keeps its own default, whatever the
    // other one gets.
    const Case cases[] = {
        {"both", "ProfilesCryptKey=" + kKey + "\nArchivePassword=" + kPassword + "\n", kKey, kPassword},
        {"blanks, CRLF, no last line feed",
         "  ProfilesCryptKey \t=  " + kKey + " \r\n\tArchivePassword=" + kPassword, kKey, kPassword},
        {"comments, other keys, lines without '='",
         "# ProfilesCryptKey=" + defaultKey +
             "\n; x\nTitleName=Other\nno equals here\n\nArchivePassword=" + kPassword + "\n",
         defaultKey, kPassword},
        {"the last of a key counts", "ProfilesCryptKey=" + defaultKey + "\nProfilesCryptKey=" + kKey + "\n",
         kKey, defaultPassword},
        {"keys compare exactly", "profilescryptkey=" + kKey + "\nArchivePassword =" + kPassword + "\n",
         defaultKey, kPassword},
        {"an empty file", "", defaultKey, defaultPassword},
        // An editor's UTF-8 byte-order mark belongs to no key: the first key stays readable.
        {"a UTF-8 byte-order mark", "\xEF\xBB\xBFProfilesCryptKey=" + kKey + "\nArchivePassword=" + kPassword,
         kKey, kPassword},
        {"a byte-order mark before a comment", "\xEF\xBB\xBF# a comment\nArchivePassword=" + kPassword,
         defaultKey, kPassword},
        {"a byte-order mark alone", "\xEF\xBB\xBF", defaultKey, defaultPassword},
        {"a byte-order mark not at the start",
         "ArchivePassword=" + kPassword + "\n\xEF\xBB\xBFProfilesCryptKey=" + kKey, defaultKey, kPassword},
    };
    for (const Case& c : cases) {
        CLogCapture log;
        const SGameSecrets secrets = read(c.file);
        EXPECT_EQ(text(secrets.profilesCryptKey), c.key) << c.name;
        EXPECT_EQ(text(secrets.archivePassword), c.password) << c.name;
        EXPECT_EQ(tov::test::countErrorLines(log.lines()), 0u) << c.name;
    }
}

TEST_F(GameSecretsTest, WithoutTheFileTheDefaultsApplySilently) {
    for (bool folder : {false, true}) {
        if (folder) {
            // The second pass puts a folder where the file should be; it comes last because
            // nothing removes it again.
            std::filesystem::create_directory(m_path);
        }
        CLogCapture log;
        const SGameSecrets secrets = read(nullptr, 0);
        EXPECT_EQ(text(secrets.profilesCryptKey), game::kDefaultProfilesCryptKey) << folder;
        EXPECT_EQ(text(secrets.archivePassword), game::kDefaultArchivePassword) << folder;
        // Stricter than counting errors: not even an information line may appear.
        EXPECT_TRUE(log.lines().empty()) << folder;
    }
}

TEST_F(GameSecretsTest, AValueOfAnotherFormKeepsTheDefaultWithOneLineNamingTheKey) {
    struct Case {
        const char* name;
        std::string line;
        const char* key;
    };
    // substr(1) drops one character, so 36 become 35; adding \xE9 brings that back to 36, and the
    // tab and the NUL each replace a character, so there the length is right and only the byte is
    // wrong. The NUL comes from std::string(1, '\0') because a plain literal would end at it.
    const Case cases[] = {
        {"35 characters", "ProfilesCryptKey=" + kKey.substr(1), "ProfilesCryptKey"},
        {"37 characters", "ProfilesCryptKey=" + kKey + "x", "ProfilesCryptKey"},
        {"empty", "ProfilesCryptKey=", "ProfilesCryptKey"},
        {"a byte above ASCII", "ProfilesCryptKey=" + kKey.substr(1) + "\xE9", "ProfilesCryptKey"},
        {"a tab inside", "ProfilesCryptKey=" + kKey.substr(0, 10) + "\t" + kKey.substr(11),
         "ProfilesCryptKey"},
        {"58 characters", "ArchivePassword=" + kPassword.substr(1), "ArchivePassword"},
        {"a NUL inside",
         "ArchivePassword=" + kPassword.substr(0, 5) + std::string(1, '\0') + kPassword.substr(6),
         "ArchivePassword"},
    };
    for (const Case& c : cases) {
        CLogCapture log;
        const SGameSecrets secrets = read(c.line + "\n");
        EXPECT_EQ(text(secrets.profilesCryptKey), game::kDefaultProfilesCryptKey) << c.name;
        EXPECT_EQ(text(secrets.archivePassword), game::kDefaultArchivePassword) << c.name;
        const std::vector<std::string> lines = log.lines();
        ASSERT_EQ(lines.size(), 1u) << c.name;
        EXPECT_EQ(lines[0].rfind("ERR: ", 0), 0u) << c.name;
        EXPECT_NE(lines[0].find(c.key), std::string::npos) << c.name;
        // The log must not give away even the first four characters of the value. The empty value
        // is let through, since a search for an empty string succeeds in any line.
        const std::string value = c.line.substr(c.line.find('=') + 1);
        EXPECT_TRUE(value.size() < 4 || lines[0].find(value.substr(0, 4)) == std::string::npos)
            << c.name << ": the line shows the value";
    }
}

TEST_F(GameSecretsTest, ABrokenFileKeepsTheDefaults) {
    std::string garbage;
    // 131 is odd, so 256 steps in a row give each byte value once: 7, 138, 13 and so on. 4096
    // bytes make 16 such rounds, with line feeds and '=' among them.
    for (int i = 0; i < 4096; ++i) {
        garbage += static_cast<char>((i * 131 + 7) & 0xFF);
    }
    // A valid key stands first, yet the default is expected: the 71680 filler bytes put the file
    // over the limit, and then nothing of it counts, not even the lines before the limit.
    const std::string oversized = "ProfilesCryptKey=" + kKey + "\n" + std::string(70 * 1024, '#');
    struct Case {
        const char* name;
        std::string bytes;
        size_t errors;
    };
    const Case cases[] = {
        {"bytes of every value", garbage, 0},
        {"over 64 KiB", oversized, 1},
        {"'=' alone", "=\n=\n", 0},
    };
    for (const Case& c : cases) {
        CLogCapture log;
        const SGameSecrets secrets = read(c.bytes);
        EXPECT_EQ(text(secrets.profilesCryptKey), game::kDefaultProfilesCryptKey) << c.name;
        EXPECT_EQ(text(secrets.archivePassword), game::kDefaultArchivePassword) << c.name;
        EXPECT_EQ(tov::test::countErrorLines(log.lines()), c.errors) << c.name;
    }
}

} // namespace

// Saves that fail on the packed sample data: the user data folder on a tiny file system of the
// test's own, read-only or full, in a mount table private to this process. Every failed save
// says so in one ERR line naming the file and the reason, the player sees the message once per
// run, and a profile file that was there stays byte for byte.

#include "engine/core/Strings.h"
#include "engine/gui/TextNode.h"
#include "engine/io/ProfileManager.h"
#include "engine/io/VirtualFileSystem.h"
#include "engine/platform/Device.h"
#include "game/shell/GameController.h"
#include "game/shell/GameSecrets.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/HostForms.h"
#include "tests/support/Joined.h"
#include "tests/support/LogCapture.h"
#include "tests/support/SampleGameDriver.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sched.h>
#include <string>
#include <sys/mount.h>
#include <vector>

namespace {

using tov::core::CRefHolder;

// Frames for the way from the start to a screen that waits for the player.
constexpr uint32_t kStartFrames = 2500;
// Frames a transition takes, with room.
constexpr uint32_t kScreenFrames = 400;

// Makes this process's mount table its own, so that the file systems it mounts go with it; the
// reason when the machine does not allow that, else empty.
std::string enterPrivateMounts() {
    static const std::string s_problem = [] {
        if (unshare(CLONE_NEWNS) != 0) {
            return std::string("no mount table of its own (unshare: ") + std::strerror(errno) + ")";
        }
        if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
            return std::string("the mounts stay shared (") + std::strerror(errno) + ")";
        }
        return std::string();
    }();
    return s_problem;
}

// A tmpfs of size bytes at folder; the reason when it cannot be mounted, else empty.
std::string mountTiny(const std::string& folder, const char* size) {
    const std::string options = std::string("size=") + size + ",mode=0755";
    if (mount("tmpfs", folder.c_str(), "tmpfs", 0, options.c_str()) != 0) {
        return std::string("no tmpfs (") + std::strerror(errno) + ")";
    }
    return std::string();
}

// A tmpfs of size bytes on a folder for the object's life, in a mount table of the process's
// own; problem() tells why the machine does not allow it.
class CTinyDisk {
public:
    CTinyDisk(const std::string& folder, const char* size) : m_folder(folder) {
        m_problem = enterPrivateMounts();
        if (m_problem.empty()) {
            m_problem = mountTiny(folder, size);
        }
    }
    ~CTinyDisk() {
        if (m_problem.empty()) {
            umount2(m_folder.c_str(), MNT_DETACH);
        }
    }
    CTinyDisk(const CTinyDisk&) = delete;
    CTinyDisk& operator=(const CTinyDisk&) = delete;

    // Empty when mounted.
    const std::string& problem() const { return m_problem; }

private:
    std::string m_folder;
    std::string m_problem;
};

bool remountReadOnly(const std::string& folder) {
    return mount(nullptr, folder.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) == 0;
}

// Writes into folder's file "filler" until the disk is full.
void fillUp(const std::string& folder) {
    std::FILE* filler = std::fopen((folder + "/filler").c_str(), "wb");
    ASSERT_NE(filler, nullptr);
    const std::vector<char> block(4096, 'x');
    while (std::fwrite(block.data(), 1, block.size(), filler) == block.size() && std::fflush(filler) == 0) {
    }
    std::fclose(filler);
}

// The profile file of a player "Tester" who has won level 1, as the game writes it.
void writeOldProfile(const std::string& userFolder) {
    std::filesystem::create_directories(userFolder);
    CRefHolder<tov::io::CVirtualFileSystem> files(new tov::io::CVirtualFileSystem(nullptr));
    files->setUserDataFolder(tov::test::wide(userFolder));
    CRefHolder<tov::CProfileManager> profiles(new tov::CProfileManager(files.get(), nullptr));
    profiles->setCipherKey(tov::core::CString(game::kDefaultProfilesCryptKey));
    game::setProfileDefaults(profiles.get());
    ASSERT_TRUE(profiles->addProfile(tov::core::CStringW(u"Tester")));
    ASSERT_TRUE(profiles->setActiveProfile(0));
    profiles->getActiveProfile()->setInt("Level1", 1);
    profiles->getActiveProfile()->setInt("Level2", 4);
    profiles->getCommonProfile()->setBool("FullScreen", true);
    ASSERT_TRUE(profiles->saveUserProfiles());
}

std::string shotPath(const std::string& name) {
    return std::string(TOV_TEST_OUTPUT_DIR) + "/" + name;
}

// The game, with each frame noting whether the save error is on the screen.
class CPlayer : public tov::test::CSampleGameDriver {
public:
    CPlayer() {
        setFrameHook([this] {
            const bool shown = showsSaveError();
            m_shownTimes += shown && !m_shown ? 1 : 0;
            m_shown = shown;
        });
    }

    bool showsSaveError() const {
        const auto* text = tov::castTo<tov::scene::CTextNode>(part("Scene/question"));
        return text != nullptr && game().currentSceneClass() == "GAuthorsScene" &&
               tov::test::utf8(text->getText()) == "%SaveError_Text%";
    }
    // How often the message came up.
    int shownTimes() const { return m_shownTimes; }

    // Runs until the message is up; false when it did not come within frames.
    bool awaitSaveError(uint32_t frames) {
        for (uint32_t frame = 0; frame < frames && !showsSaveError(); ++frame) {
            game().runFrame();
        }
        return showsSaveError();
    }

    // Starts the game, waits for the message over the scene of the class, takes its picture and
    // dismisses it with Enter; false when a step did not come.
    bool startAndDismissTheMessage(const std::string& sceneClass, const std::string& shot) {
        if (!game().start() || !reach(sceneClass, kStartFrames) || !awaitSaveError(kScreenFrames)) {
            return false;
        }
        frames(60);
        shoot(shotPath(shot));
        return enterTo(sceneClass);
    }

    // Enter pressed and released after a pause (the message's OK, a new player's name, the
    // selection's confirmation), then runs until the scene of the class is current.
    bool enterTo(const std::string& sceneClass) {
        frames(30);
        key(SDLK_RETURN, SDL_SCANCODE_RETURN, nullptr);
        return reach(sceneClass, kScreenFrames);
    }

private:
    bool m_shown = false;
    int m_shownTimes = 0;
};

// The ERR lines of the log; those naming the profile file with the reason apart.
struct SErrors {
    std::vector<std::string> saves;
    std::vector<std::string> others;
};

SErrors errorsOf(const std::vector<std::string>& lines, const std::string& file, const char* reason) {
    SErrors errors;
    const std::string save = "ERR: Could not save the profile file " + file + ": " + reason;
    for (const std::string& line : lines) {
        if (line.rfind("ERR: ", 0) != 0) {
            continue;
        }
        (line == save ? errors.saves : errors.others).push_back(line);
    }
    return errors;
}

// The first start's play: the message over the name entry, a new player, the selection.
void playFirstStart() {
    CPlayer player;
    // The window mode's save failed already; the message waits for the name entry.
    ASSERT_TRUE(player.startAndDismissTheMessage("GSelectPlayerInputNameScene", "read-only-first-start.png"));
    // The offered name, taken: the player is made though the file cannot be; then chosen.
    ASSERT_TRUE(player.enterTo("GSelectPlayerScene"));
    ASSERT_TRUE(player.enterTo("GChoiceLevelScene"));
    player.frames(120);
    EXPECT_EQ(player.shownTimes(), 1) << "once per run";
    const tov::CProfile* active = player.game().device()->getProfileManager()->getActiveProfile();
    ASSERT_NE(active, nullptr);
    EXPECT_EQ(tov::test::utf8(active->getName()), "Player");
}

// A saved player's play: the message over the main menu, then the selection confirmed.
void playSavedPlayer(const std::string& shot) {
    CPlayer player;
    // The saved player is greeted by the main menu, and the message with it.
    ASSERT_TRUE(player.startAndDismissTheMessage("GChoiceLevelScene", shot));
    // Another save: the player selection, confirmed.
    ASSERT_TRUE(player.enterTo("GSelectPlayerScene"));
    ASSERT_TRUE(player.enterTo("GChoiceLevelScene"));
    player.frames(120);
    EXPECT_EQ(player.shownTimes(), 1) << "once per run";
}

// The log lines of play; the test's own failures, captured with them, are printed with the
// log's last lines.
std::vector<std::string> logOf(const std::function<void()>& play) {
    tov::test::CLogCapture log;
    play();
    const std::vector<std::string> lines = log.lines();
    if (::testing::Test::HasFailure()) {
        for (size_t i = lines.size() > 60 ? lines.size() - 60 : 0; i < lines.size(); ++i) {
            std::printf("%s\n", lines[i].c_str());
        }
    }
    return lines;
}

// The first start with the data home on a read-only file system: the folder cannot be made, no
// save goes through, the message comes up once, and the player plays on.
TEST(SaveFailure, AFirstStartOnAReadOnlyFolderSaysSoOnceAndPlaysOn) {
    tov::test::CSampleInstallation installation;
    ASSERT_TRUE(installation.isReady());
    const CTinyDisk disk(installation.homes().data, "64k");
    if (!disk.problem().empty()) {
        GTEST_SKIP() << "this machine gives a test " << disk.problem();
    }
    const std::string home = installation.homes().data;
    ASSERT_TRUE(remountReadOnly(home));
    const std::vector<std::string> lines = logOf(playFirstStart);
    const std::string folder = installation.userDataFolder();
    const SErrors errors = errorsOf(lines, folder + "/profile.dat", "Read-only file system");
    // The window mode's, the new player's and the selection's saves.
    EXPECT_GE(errors.saves.size(), 3u) << tov::test::joined(errors.others, "\n");
    EXPECT_EQ(errors.others, std::vector<std::string>{"ERR: Could not create the user data folder " + folder +
                                                      ": Read-only file system"});
    EXPECT_FALSE(std::filesystem::exists(folder));
}

// A player's profile file on a file system that became read-only or full: each save fails with
// the reason, the message comes once, and the file stays as it was, byte for byte.
void checkAnExistingProfileStays(bool full, const char* reason) {
    tov::test::CSampleInstallation installation;
    ASSERT_TRUE(installation.isReady());
    const CTinyDisk disk(installation.homes().data, "256k");
    if (!disk.problem().empty()) {
        GTEST_SKIP() << "this machine gives a test " << disk.problem();
    }
    const std::string home = installation.homes().data;
    const std::string folder = installation.userDataFolder();
    writeOldProfile(folder);
    const std::string file = folder + "/profile.dat";
    const std::vector<unsigned char> old = tov::test::readFileBytes(file);
    ASSERT_FALSE(old.empty());
    if (full) {
        fillUp(home);
    } else {
        ASSERT_TRUE(remountReadOnly(home));
    }
    const std::string shot = std::string(full ? "full" : "read-only") + "-profile.png";
    const std::vector<std::string> lines = logOf([&shot] { playSavedPlayer(shot); });
    const SErrors errors = errorsOf(lines, file, reason);
    EXPECT_GE(errors.saves.size(), 2u) << tov::test::joined(errors.others, "\n");
    EXPECT_TRUE(errors.others.empty()) << tov::test::joined(errors.others, "\n");
    EXPECT_EQ(tov::test::readFileBytes(file), old) << "the old profile is intact";
    EXPECT_FALSE(std::filesystem::exists(file + ".tmp"));
}

TEST(SaveFailure, AnExistingProfileOnAReadOnlyFolderStaysByteForByte) {
    checkAnExistingProfileStays(false, "Read-only file system");
}

TEST(SaveFailure, AnExistingProfileOnAFullFolderStaysByteForByte) {
    checkAnExistingProfileStays(true, "No space left on device");
}

} // namespace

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
#include "tests/support/LogCapture.h"
#include "tests/support/SampleGameDriver.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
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
    return std::string(TOV_SAVE_OUTPUT_DIR) + "/" + name;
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

    // Enter pressed and released: the message's OK, the selection's confirmation, a new player.
    void enter() { key(SDLK_RETURN, SDL_SCANCODE_RETURN, nullptr); }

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
    ASSERT_TRUE(player.game().start());
    // The window mode's save failed already; the message waits for the name entry.
    ASSERT_TRUE(player.reach("GSelectPlayerInputNameScene", kStartFrames));
    ASSERT_TRUE(player.awaitSaveError(kScreenFrames));
    player.frames(60);
    player.shoot(shotPath("read-only-first-start.png"));
    player.enter();
    ASSERT_TRUE(player.reach("GSelectPlayerInputNameScene", kScreenFrames));
    // The offered name, confirmed: the player is made though the file cannot be.
    player.frames(30);
    player.enter();
    ASSERT_TRUE(player.reach("GSelectPlayerScene", kScreenFrames));
    player.frames(30);
    player.enter();
    ASSERT_TRUE(player.reach("GChoiceLevelScene", kScreenFrames));
    player.frames(120);
    EXPECT_EQ(player.shownTimes(), 1) << "once per run";
    const tov::CProfile* active = player.game().device()->getProfileManager()->getActiveProfile();
    ASSERT_NE(active, nullptr);
    EXPECT_EQ(tov::test::utf8(active->getName()), "Player");
}

// A saved player's play: the message over the main menu, then the selection confirmed.
void playSavedPlayer(const std::string& shot) {
    CPlayer player;
    ASSERT_TRUE(player.game().start());
    // The saved player is greeted by the main menu, and the message with it.
    ASSERT_TRUE(player.reach("GChoiceLevelScene", kStartFrames));
    ASSERT_TRUE(player.awaitSaveError(kScreenFrames));
    player.frames(60);
    player.shoot(shotPath(shot));
    player.enter();
    ASSERT_TRUE(player.reach("GChoiceLevelScene", kScreenFrames));
    // Another save: the player selection, confirmed.
    player.frames(30);
    player.enter();
    ASSERT_TRUE(player.reach("GSelectPlayerScene", kScreenFrames));
    player.frames(30);
    player.enter();
    ASSERT_TRUE(player.reach("GChoiceLevelScene", kScreenFrames));
    player.frames(120);
    EXPECT_EQ(player.shownTimes(), 1) << "once per run";
}

// The last lines of a log.
std::string tailOf(const std::string& text) {
    size_t from = text.size();
    for (int lines = 0; lines < 40 && from > 0; ++lines) {
        from = text.rfind('\n', from - 1);
        if (from == std::string::npos) {
            return text;
        }
    }
    return text.substr(from);
}

// The first start with the data home on a read-only file system: the folder cannot be made, no
// save goes through, the message comes up once, and the player plays on.
TEST(SaveFailure, AFirstStartOnAReadOnlyFolderSaysSoOnceAndPlaysOn) {
    const std::string problem = enterPrivateMounts();
    if (!problem.empty()) {
        GTEST_SKIP() << "this machine gives a test " << problem;
    }
    tov::test::CSampleInstallation installation;
    ASSERT_TRUE(installation.isReady());
    const std::string home = installation.homes().data;
    const std::string mounted = mountTiny(home, "64k");
    if (!mounted.empty()) {
        GTEST_SKIP() << "this machine gives a test " << mounted;
    }
    ASSERT_TRUE(remountReadOnly(home));
    tov::test::CLogCapture log;
    playFirstStart();
    // The test's own failures were captured with the game's lines.
    const std::string all = log.take();
    if (HasFailure()) {
        std::printf("%s", tailOf(all).c_str());
    }
    const std::string folder = installation.userDataFolder();
    const SErrors errors = errorsOf(log.lines(), folder + "/profile.dat", "Read-only file system");
    // The window mode's, the new player's and the selection's saves.
    EXPECT_GE(errors.saves.size(), 3u) << log.take();
    EXPECT_EQ(errors.others, std::vector<std::string>{"ERR: Could not create the user data folder " + folder +
                                                      ": Read-only file system"});
    EXPECT_FALSE(std::filesystem::exists(folder));
}

// A player's profile file on a file system that became read-only or full: each save fails with
// its reason, the message comes once, and the file stays as it was, byte for byte.
TEST(SaveFailure, AnExistingProfileOnAReadOnlyOrFullFolderStaysByteForByte) {
    const std::string problem = enterPrivateMounts();
    if (!problem.empty()) {
        GTEST_SKIP() << "this machine gives a test " << problem;
    }
    struct Case {
        const char* name;
        bool full;
        const char* reason;
    };
    const Case cases[] = {{"read-only", false, "Read-only file system"},
                          {"full", true, "No space left on device"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        tov::test::CSampleInstallation installation;
        ASSERT_TRUE(installation.isReady());
        const std::string home = installation.homes().data;
        const std::string mounted = mountTiny(home, "256k");
        if (!mounted.empty()) {
            GTEST_SKIP() << "this machine gives a test " << mounted;
        }
        const std::string folder = installation.userDataFolder();
        writeOldProfile(folder);
        const std::string file = folder + "/profile.dat";
        const std::vector<unsigned char> old = tov::test::readFileBytes(file);
        ASSERT_FALSE(old.empty());
        if (c.full) {
            fillUp(home);
        } else {
            ASSERT_TRUE(remountReadOnly(home));
        }
        tov::test::CLogCapture log;
        playSavedPlayer(std::string(c.name) + "-profile.png");
        const std::string all = log.take();
        if (HasFailure()) {
            std::printf("%s", tailOf(all).c_str());
        }
        const SErrors errors = errorsOf(log.lines(), file, c.reason);
        EXPECT_GE(errors.saves.size(), 2u) << log.take();
        EXPECT_TRUE(errors.others.empty()) << log.take();
        EXPECT_EQ(tov::test::readFileBytes(file), old) << "the old profile is intact";
        EXPECT_FALSE(std::filesystem::exists(file + ".tmp"));
        umount2(home.c_str(), MNT_DETACH);
    }
}

} // namespace

// A new player types a name on the packed sample data as keyboards of several layouts and an
// input method type it, through SDL's text events into the game's window: the letters arrive
// whole, what the font cannot show is refused whole, and the name shows as typed.

#include "tools/datagen/Generator.h"

#include "engine/core/Logger.h"
#include "engine/core/Strings.h"
#include "engine/gui/EditNode.h"
#include "engine/gui/TextNode.h"
#include "engine/io/ProfileManager.h"
#include "engine/io/VirtualFileSystem.h"
#include "engine/platform/Device.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/SceneNode.h"
#include "engine/video/Driver.h"
#include "engine/video/Font.h"
#include "engine/video/PngCodec.h"
#include "engine/video/SoftwareImage.h"
#include "game/shell/GameController.h"
#include "game/shell/GameSecrets.h"
#include "game/shell/IntroScene.h"
#include "tests/support/GameHomes.h"
#include "tests/support/HostForms.h"
#include "tests/support/LogCapture.h"
#include "tests/support/ScopedVariable.h"
#include "tests/support/SdlEventSupport.h"
#include "tests/support/ShellSupport.h"
#include "tests/support/SteppedGame.h"
#include "tests/support/TempFolder.h"
#include "tests/support/WorkingFolder.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

using tov::core::CRefHolder;
using tov::core::CStringW;
using tov::test::CSteppedGame;

// Frames for the screens on the way to the name entry: the logos, the loading, the transitions.
constexpr uint32_t kToNameEntryFrames = 2000;
// A person's pace between two keys, past the field's key delay.
constexpr int kFramesBetweenKeys = 8;

// The sample installation in a folder of its own, entered, with data homes of its own and SDL
// drawing off screen.
class CSampleInstallation {
public:
    CSampleInstallation() : m_homes(m_folder.path()) {
        for (const auto& variable : m_homes.variables()) {
            m_variables.emplace_back(new tov::test::CScopedVariable(variable.first.c_str(), variable.second));
        }
        m_variables.emplace_back(new tov::test::CScopedVariable("SDL_VIDEODRIVER", "offscreen"));
        datagen::SSampleData sample;
        datagen::generateSampleData(sample);
        m_ready = sample.problems.empty() && datagen::writeInstallation(sample, m_folder.file("work"));
        if (m_ready) {
            m_entered = std::make_unique<tov::test::CScopedWorkingFolder>(m_folder.file("work"));
            m_ready = m_entered->entered();
        }
    }

    bool isReady() const { return m_ready; }
    const tov::test::SGameHomes& homes() const { return m_homes; }

private:
    tov::test::CTempFolder m_folder;
    tov::test::SGameHomes m_homes;
    std::vector<std::unique_ptr<tov::test::CScopedVariable>> m_variables;
    std::unique_ptr<tov::test::CScopedWorkingFolder> m_entered;
    bool m_ready = false;
};

// The game on the installation, typed into through its SDL window a frame at a time.
class CTypist {
public:
    CTypist() : m_game(true) {
        game::GIntroScene::setFirstStart(true);
        m_game.setFrameListener([this](uint32_t) {
            if (!m_input.empty()) {
                for (const SDL_Event& event : m_input.front()) {
                    m_game.push(event);
                }
                m_input.erase(m_input.begin());
            }
        });
    }

    CSteppedGame& game() { return m_game; }

    bool reach(const std::string& sceneClass, uint32_t frames) {
        for (uint32_t frame = 0; frame < frames; ++frame) {
            if (m_game.currentSceneClass() == sceneClass) {
                return true;
            }
            if (!m_game.runFrame()) {
                return false;
            }
        }
        return m_game.currentSceneClass() == sceneClass;
    }

    void frames(int count) {
        for (int i = 0; i < count; ++i) {
            m_game.runFrame();
        }
    }

    // A key pressed with the text it types (none: nullptr) in one frame, released in the next.
    void key(SDL_Keycode code, SDL_Scancode scancode, const char* text, uint16_t modifiers = KMOD_NONE) {
        std::vector<SDL_Event> press = {tov::test::makeSdlKeyEvent(nullptr, true, code, scancode, modifiers)};
        if (text != nullptr) {
            press.push_back(tov::test::makeSdlTextEvent(nullptr, text));
        }
        deliver({press, {tov::test::makeSdlKeyEvent(nullptr, false, code, scancode, modifiers)}});
    }

    // Text that comes without a key: an emoji picker's, an input method's once composed.
    void text(const char* typed) { deliver({{tov::test::makeSdlTextEvent(nullptr, typed)}}); }

    // The frames' batches, one each, then the pause of a person's pace.
    void deliver(const std::vector<std::vector<SDL_Event>>& batches) {
        m_input.insert(m_input.end(), batches.begin(), batches.end());
        while (!m_input.empty()) {
            m_game.runFrame();
        }
        frames(kFramesBetweenKeys);
    }

    tov::scene::CBaseNode* part(const std::string& path) const {
        return tov::test::findPath(m_game.controller()->getSceneManager()->getCurrentScene(), path);
    }
    tov::scene::CEditNode* edit() const { return tov::castTo<tov::scene::CEditNode>(part("Scene/EditNode")); }
    tov::scene::CTextNode* name() const { return tov::castTo<tov::scene::CTextNode>(part("Scene/NameText")); }

    // The driver's picture of the screen, written as name.png beside the test's other output.
    void shoot(const std::string& file) {
        tov::video::IDriver* driver = m_game.device()->getDriver();
        CRefHolder<tov::video::CSoftwareImage> image(driver->createScreenshot());
        ASSERT_TRUE(image);
        tov::io::IVirtualFileSystem* files = m_game.device()->getFileSystem();
        CRefHolder<tov::io::IOutputFile> out(files->openWriteFile(tov::test::wide(file), false));
        EXPECT_TRUE(out && tov::video::encodePngImage(out.get(), image.get())) << file;
    }

private:
    CSteppedGame m_game;
    std::vector<std::vector<SDL_Event>> m_input;
};

std::string utf8(const CStringW& text) {
    return tov::test::utf8(text);
}

// Whether the text holds half of a surrogate pair alone.
bool holdsHalfACharacter(const CStringW& text) {
    for (uint32_t i = 0; i < text.length(); ++i) {
        const char16_t unit = text.c_str()[i];
        const bool high = unit >= 0xD800 && unit <= 0xDBFF;
        const bool low = unit >= 0xDC00 && unit <= 0xDFFF;
        if (low || (high && (i + 1 >= text.length() || text.c_str()[i + 1] < 0xDC00 ||
                             text.c_str()[i + 1] > 0xDFFF))) {
            return true;
        }
        i += high ? 1 : 0;
    }
    return false;
}

// Where a screenshot goes: the build's folder for them, made when missing.
std::string shotPath(const std::string& name) {
    const std::string folder = TOV_TYPING_OUTPUT_DIR;
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    return folder + "/" + name;
}

TEST(NameTyping, EveryLetterALayoutTypesReachesTheNameWholeAndShowsAsTyped) {
    CSampleInstallation installation;
    ASSERT_TRUE(installation.isReady());
    tov::test::CLogCapture log;
    CTypist typist;
    ASSERT_TRUE(typist.game().start());
    ASSERT_TRUE(typist.reach("GSelectPlayerInputNameScene", kToNameEntryFrames));
    typist.frames(100);

    // The field has the focus without a click, the proposed name selected.
    ASSERT_NE(typist.edit(), nullptr);
    EXPECT_TRUE(typist.edit()->isFocused());
    EXPECT_TRUE(typist.edit()->isAllSelected());
    EXPECT_EQ(utf8(typist.edit()->getText()), "Player");
    typist.shoot(shotPath("name-entry-offered.png"));

    // A German keyboard: "ö" and "ß" on keys SDL has no key code of its own for.
    typist.key(0xF6, SDL_SCANCODE_SEMICOLON, "\xC3\xB6");
    EXPECT_EQ(utf8(typist.edit()->getText()), "\xC3\xB6") << "the first letter replaces the proposal";
    typist.key(0xDF, SDL_SCANCODE_MINUS, "\xC3\x9F");
    // A Russian keyboard: "Ж" with Shift on the key of ";".
    typist.key(0x436, SDL_SCANCODE_SEMICOLON, "\xD0\x96", KMOD_LSHIFT);
    // AltGr+E: the euro sign.
    typist.key(SDLK_e, SDL_SCANCODE_E, "\xE2\x82\xAC", KMOD_RALT);
    // An emoji from a picker, outside the basic plane: the font has no glyph, so none of it goes in.
    typist.text("\xF0\x9F\x98\x80");
    // An input method: the composition shows nowhere until it is typed, then comes whole.
    typist.deliver({{tov::test::makeSdlEditingEvent(nullptr, "\xD0\xBA", 1)},
                    {tov::test::makeSdlEditingEvent(nullptr, "\xD0\xBA\xD0\xBE", 2)},
                    {tov::test::makeSdlTextEvent(nullptr, "\xD0\xBA\xD0\xBE\xD1\x82")}});
    const std::string expected = "\xC3\xB6\xC3\x9F\xD0\x96\xE2\x82\xAC\xD0\xBA\xD0\xBE\xD1\x82";
    EXPECT_EQ(utf8(typist.edit()->getText()), expected);
    EXPECT_FALSE(holdsHalfACharacter(typist.edit()->getText()));
    EXPECT_EQ(utf8(typist.name()->getText()), expected);
    // Every letter has a glyph of its own: nothing stands in with the font's default.
    const tov::video::CFont* font = typist.edit()->getTextPart()->getFont();
    ASSERT_NE(font, nullptr);
    for (uint32_t i = 0; i < typist.edit()->getText().length(); ++i) {
        EXPECT_TRUE(font->hasGlyph(typist.edit()->getText().c_str()[i])) << i;
    }
    typist.shoot(shotPath("name-entry-typed.png"));

    // Erased, then "a%%b%Player%" on a US keyboard: shown as typed, the caret after it.
    for (int i = 0; i < 12; ++i) {
        typist.key(SDLK_BACKSPACE, SDL_SCANCODE_BACKSPACE, nullptr);
    }
    EXPECT_EQ(utf8(typist.edit()->getText()), "");
    const struct {
        SDL_Keycode code;
        SDL_Scancode scancode;
        const char* text;
        uint16_t modifiers;
    } keys[] = {
        {SDLK_a, SDL_SCANCODE_A, "a", KMOD_NONE},       {SDLK_5, SDL_SCANCODE_5, "%", KMOD_LSHIFT},
        {SDLK_5, SDL_SCANCODE_5, "%", KMOD_LSHIFT},     {SDLK_b, SDL_SCANCODE_B, "b", KMOD_NONE},
        {SDLK_5, SDL_SCANCODE_5, "%", KMOD_LSHIFT},     {SDLK_p, SDL_SCANCODE_P, "P", KMOD_LSHIFT},
        {SDLK_l, SDL_SCANCODE_L, "l", KMOD_NONE},       {SDLK_a, SDL_SCANCODE_A, "a", KMOD_NONE},
        {SDLK_y, SDL_SCANCODE_Y, "y", KMOD_NONE},       {SDLK_e, SDL_SCANCODE_E, "e", KMOD_NONE},
        {SDLK_r, SDL_SCANCODE_R, "r", KMOD_NONE},       {SDLK_5, SDL_SCANCODE_5, "%", KMOD_LSHIFT},
    };
    for (const auto& k : keys) {
        typist.key(k.code, k.scancode, k.text, k.modifiers);
    }
    const tov::scene::CTextNode* shown = typist.edit()->getTextPart();
    EXPECT_EQ(utf8(typist.edit()->getText()), "a%%b%Player%");
    EXPECT_EQ(utf8(shown->getDisplayText()), "a%%b%Player%");
    EXPECT_EQ(utf8(typist.name()->getDisplayText()), "a%%b%Player%");
    EXPECT_EQ(typist.edit()->getCaretColumn(), 11);
    EXPECT_EQ(typist.edit()->getCursorPart()->getPosition().x, shown->getCharPosition(0, 11).x2);
    typist.shoot(shotPath("name-entry-percent.png"));

    // Enter creates the player under that name, saved.
    typist.key(SDLK_RETURN, SDL_SCANCODE_RETURN, nullptr);
    ASSERT_TRUE(typist.reach("GSelectPlayerScene", 400));
    tov::CDevice* device = typist.game().device();
    CRefHolder<tov::CProfileManager> saved(new tov::CProfileManager(device->getFileSystem(), nullptr));
    saved->setCipherKey(tov::core::CString(game::kDefaultProfilesCryptKey));
    ASSERT_TRUE(saved->loadUserProfiles());
    ASSERT_EQ(saved->getProfileCount(), 1u);
    EXPECT_EQ(utf8(saved->getProfile(0)->getName()), "a%%b%Player%");
    typist.game().stop();
    EXPECT_EQ(tov::test::countErrorLines(log.lines()), 0u) << log.take();
}

} // namespace

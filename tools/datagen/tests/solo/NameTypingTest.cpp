// A new player types a name on the packed sample data as keyboards of several layouts and an
// input method type it, through SDL's text events into the game's window: the letters arrive
// whole, what the font cannot show is refused whole, and the name shows as typed.

#include "engine/core/Strings.h"
#include "engine/gui/EditNode.h"
#include "engine/gui/TextNode.h"
#include "engine/io/ProfileManager.h"
#include "engine/platform/Device.h"
#include "engine/video/Font.h"
#include "game/shell/GameController.h"
#include "game/shell/GameSecrets.h"
#include "tests/support/HostForms.h"
#include "tests/support/LogCapture.h"
#include "tests/support/SampleGameDriver.h"
#include "tests/support/SdlEventSupport.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using tov::core::CRefHolder;
using tov::core::CStringW;

// Frames for the screens on the way to the name entry: the logos, the loading, the transitions.
constexpr uint32_t kToNameEntryFrames = 2000;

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

// Where a screenshot goes: the build's folder for them.
std::string shotPath(const std::string& name) {
    return std::string(TOV_TEST_OUTPUT_DIR) + "/" + name;
}

tov::scene::CEditNode* editOf(const tov::test::CSampleGameDriver& typist) {
    return tov::castTo<tov::scene::CEditNode>(typist.part("Scene/EditNode"));
}

tov::scene::CTextNode* nameOf(const tov::test::CSampleGameDriver& typist) {
    return tov::castTo<tov::scene::CTextNode>(typist.part("Scene/NameText"));
}

TEST(NameTyping, EveryLetterALayoutTypesReachesTheNameWholeAndShowsAsTyped) {
    tov::test::CSampleInstallation installation;
    ASSERT_TRUE(installation.isReady());
    tov::test::CLogCapture log;
    tov::test::CSampleGameDriver typist;
    ASSERT_TRUE(typist.game().start());
    ASSERT_TRUE(typist.reach("GSelectPlayerInputNameScene", kToNameEntryFrames));
    typist.frames(100);

    // The field has the focus without a click, the proposed name selected.
    ASSERT_NE(editOf(typist), nullptr);
    EXPECT_TRUE(editOf(typist)->isFocused());
    EXPECT_TRUE(editOf(typist)->isAllSelected());
    EXPECT_EQ(utf8(editOf(typist)->getText()), "Player");
    typist.shoot(shotPath("name-entry-offered.png"));

    // A German keyboard: "ö" and "ß" on keys SDL has no key code of its own for.
    typist.key(0xF6, SDL_SCANCODE_SEMICOLON, "\xC3\xB6");
    EXPECT_EQ(utf8(editOf(typist)->getText()), "\xC3\xB6") << "the first letter replaces the proposal";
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
    EXPECT_EQ(utf8(editOf(typist)->getText()), expected);
    EXPECT_FALSE(holdsHalfACharacter(editOf(typist)->getText()));
    EXPECT_EQ(utf8(nameOf(typist)->getText()), expected);
    // Every letter has a glyph of its own: nothing stands in with the font's default.
    const tov::video::CFont* font = editOf(typist)->getTextPart()->getFont();
    ASSERT_NE(font, nullptr);
    for (uint32_t i = 0; i < editOf(typist)->getText().length(); ++i) {
        EXPECT_TRUE(font->hasGlyph(editOf(typist)->getText().c_str()[i])) << i;
    }
    typist.shoot(shotPath("name-entry-typed.png"));

    // Erased, then "a%%b%Player%" on a US keyboard: shown as typed, the caret after it.
    for (int i = 0; i < 12; ++i) {
        typist.key(SDLK_BACKSPACE, SDL_SCANCODE_BACKSPACE, nullptr);
    }
    EXPECT_EQ(utf8(editOf(typist)->getText()), "");
    const struct {
        SDL_Keycode code;
        SDL_Scancode scancode;
        const char* text;
        uint16_t modifiers;
    } keys[] = {
        {SDLK_a, SDL_SCANCODE_A, "a", KMOD_NONE},   {SDLK_5, SDL_SCANCODE_5, "%", KMOD_LSHIFT},
        {SDLK_5, SDL_SCANCODE_5, "%", KMOD_LSHIFT}, {SDLK_b, SDL_SCANCODE_B, "b", KMOD_NONE},
        {SDLK_5, SDL_SCANCODE_5, "%", KMOD_LSHIFT}, {SDLK_p, SDL_SCANCODE_P, "P", KMOD_LSHIFT},
        {SDLK_l, SDL_SCANCODE_L, "l", KMOD_NONE},   {SDLK_a, SDL_SCANCODE_A, "a", KMOD_NONE},
        {SDLK_y, SDL_SCANCODE_Y, "y", KMOD_NONE},   {SDLK_e, SDL_SCANCODE_E, "e", KMOD_NONE},
        {SDLK_r, SDL_SCANCODE_R, "r", KMOD_NONE},   {SDLK_5, SDL_SCANCODE_5, "%", KMOD_LSHIFT},
    };
    for (const auto& k : keys) {
        typist.key(k.code, k.scancode, k.text, k.modifiers);
    }
    const tov::scene::CTextNode* shown = editOf(typist)->getTextPart();
    EXPECT_EQ(utf8(editOf(typist)->getText()), "a%%b%Player%");
    EXPECT_EQ(utf8(shown->getDisplayText()), "a%%b%Player%");
    EXPECT_EQ(utf8(nameOf(typist)->getDisplayText()), "a%%b%Player%");
    EXPECT_EQ(editOf(typist)->getCaretColumn(), 11);
    EXPECT_EQ(editOf(typist)->getCursorPart()->getPosition().x, shown->getCharPosition(0, 11).x2);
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

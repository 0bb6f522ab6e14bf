/*
 * Drives an edit field with made-up key, character and mouse events and checks its text, its
 * caret, the events it queues and the state of its parts. The fixture builds a template in code,
 * and a field using it, before each test. Most tests walk a table of cases over that one field, so
 * a case first sets whatever the one before may have changed. Time stands still unless a test
 * moves the device clock, which matters because the field swallows keys for a short while after
 * its text is set. Draining the event queue after a case keeps its events apart from the next
 * one's.
 */
#include "engine/gui/EditNode.h"

#include "engine/core/Properties.h"
#include "engine/gui/TextNode.h"
#include "engine/io/Dictionary.h"
#include "engine/platform/DeviceEvents.h"
#include "engine/platform/EngineServices.h"
#include "engine/platform/host/HostKeys.h"
#include "engine/scene/NodeFactory.h"
#include "engine/scene/SceneEvents.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/SceneNode.h"
#include "engine/scene/TemplateCollectionNode.h"
#include "tests/support/ControlSupport.h"
#include "tests/support/GuiSupport.h"
#include "tests/support/NavigationSupport.h"
#include "tests/support/SceneSupport.h"
#include "tests/support/XmlSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using tov::content::CCreationParams;
using tov::core::CName;
using tov::core::CRefHolder;
using tov::core::CString;
using tov::core::CStringW;
using tov::core::CVector3d;
using tov::scene::CBaseNode;
using tov::scene::CControlNode;
using tov::scene::CEditNode;
using tov::scene::CTemplateCollectionNode;
using tov::scene::CTextNode;
using tov::test::units;
using tov::test::utf8;

// One key press: the virtual-key code and the character it types (0 for none).
struct SKey {
    uint32_t code;
    char16_t character;
};

// A key that types nothing.
SKey key(uint32_t code) {
    return SKey{code, 0};
}

// The press that types character: letters on the key of their capital, anything else on the key
// of its own code.
SKey typed(char16_t character) {
    // Letter keys carry the code of the capital: 'b' is 98, less 32 gives 66, the code of 'B'.
    // Digits, the space and 'ö' keep their own value as the code.
    const uint32_t code = character >= u'a' && character <= u'z' ? character - 32u : character;
    return SKey{code, character};
}

constexpr uint32_t kBackspace = tov::host::KEY_BACKSPACE;
constexpr uint32_t kEnter = tov::host::KEY_ENTER;
constexpr uint32_t kEnd = tov::host::KEY_END;
constexpr uint32_t kHome = tov::host::KEY_HOME;
constexpr uint32_t kLeft = tov::host::KEY_LEFT;
constexpr uint32_t kUp = tov::host::KEY_UP;
constexpr uint32_t kRight = tov::host::KEY_RIGHT;
constexpr uint32_t kDown = tov::host::KEY_DOWN;
constexpr uint32_t kDelete = tov::host::KEY_DELETE;

// A scene manager whose collection holds the template "Edit": a 200 x 100 text part "Text" at
// (5, 5) in the layout font with the digits, "%", "P" and "ö" added, and a "Cursor" and an 8 x 20
// "Selection" inside, after a hittable "Frame"; an edit field using it under the panel of the
// control world; a device whose clock the test moves.
class EditField : public ::testing::Test {
protected:
    void SetUp() override {
        // The added characters share one rectangle, 10 wide and 20 high. What has no glyph here or
        // in the layout font, such as a Cyrillic letter, serves the tests as a character the field
        // must refuse.
        for (char16_t added : std::u16string(u"0123456789%P\u00F6")) {
            font->addGlyph(added, 0, tov::core::CRect<float>(0, 100, 10, 120));
        }
        // Comes after the last addGlyph and before the font is given to the text part.
        font->finish();
        CBaseNode* root = new CBaseNode(CCreationParams(), templates.get(), nullptr);
        root->setName(CName("Edit"));
        // Drops the creator's reference; the parent given to the constructor keeps the node alive,
        // which is why root can still be used below. The other nodes made here follow the same
        // pattern.
        root->release();
        tov::test::CStateProbe* frame = tov::test::CStateProbe::create(root, "Frame");
        // Covers (0, 0) to (10, 10) of the field, so a click at (5, 5) has something to hit even
        // when the text part cannot be hit.
        frame->setBounds(CVector3d(10, 10, 0));
        CTextNode* text = new CTextNode(CCreationParams(), root, nullptr);
        text->setName(CName("Text"));
        text->setPosition(CVector3d(5, 5, 0));
        text->setBounds(CVector3d(200, 100, 0));
        text->setFont(font.get());
        text->release();
        CBaseNode* cursor = new CBaseNode(CCreationParams(), text, nullptr);
        cursor->setName(CName("Cursor"));
        cursor->release();
        CBaseNode* selection = new CBaseNode(CCreationParams(), text, nullptr);
        selection->setName(CName("Selection"));
        // This size is the unit for the selection's scale: a text 60 wide stretches it by 60 / 8 =
        // 7.5.
        selection->setBounds(CVector3d(8, 20, 0));
        selection->setPosition(CVector3d(0, 0, -1));
        selection->release();
        templates->onPostLoad();
        // Has to come before newEdit, whose template name is looked up in this collection.
        world.manager()->setTemplateCollection(templates.get());
        edit = newEdit(world.panel(), "Edit");
    }

    // The returned pointer is borrowed: after release the parent alone holds the field, so parent
    // must not be null and must outlive the use of the result.
    static CEditNode* newEdit(CBaseNode* parent, const char* templateName) {
        CEditNode* node = new CEditNode(CCreationParams(), parent, nullptr);
        node->setName(CName("edit"));
        node->setTemplateName(CName(templateName));
        node->release();
        return node;
    }

    // Sets the device timer's real time.
    void at(uint64_t ms) { device.world.setRealTime(*device.device.get(), ms); }

    // Sets text at a new time and lets the key delay pass.
    void start(CEditNode* node, const char16_t* text) {
        // A full second lies well past the key delay, so the time of each new text is later than
        // any the test has used through this function.
        now += 1000;
        at(now);
        node->setText(CStringW(text));
        // A key exactly at the delay is still swallowed, hence the 1. The member now stays at the
        // time the text was set.
        at(now + node->getKeyDelay() + 1);
    }

    // Offers the press to the field's own handler; whether it was consumed.
    static bool press(CEditNode* node, SKey pressed) {
        // The press goes straight to the field's handler, so it needs no focus and an unconsumed
        // key moves no focus either. The event is counted by reference: the test gives up its own
        // reference once the handler has returned.
        tov::CEventKeyDown* down =
            new tov::CEventKeyDown(pressed.character, pressed.code, false, false, false);
        const bool consumed = node->handleEvent(down);
        down->release();
        return consumed;
    }

    // Offers the whole character to the field's own handler; whether it was consumed.
    static bool typeCharacter(CEditNode* node, char32_t codePoint) {
        // Unlike a key press, this event has no key code and carries a whole code point, which may
        // need two UTF-16 units.
        tov::CEventCharacter* typedCharacter = new tov::CEventCharacter(codePoint);
        const bool consumed = node->handleEvent(typedCharacter);
        typedCharacter->release();
        return consumed;
    }

    std::string caret() const { return caretOf(edit); }
    // Written as "line,column", where the column is that of the character before the caret: at the
    // end of "ab" it is "0,1", at the start of a line the column is -1.
    static std::string caretOf(const CEditNode* node) {
        return std::to_string(node->getCaretLine()) + "," + std::to_string(node->getCaretColumn());
    }

    // Members are destroyed in reverse order, so the world with its field goes before the
    // templates, the font and the device.
    tov::test::SSceneDeviceWorld device;
    CRefHolder<tov::test::CTestFont> font{tov::test::makeLayoutFont()};
    CRefHolder<CTemplateCollectionNode> templates{
        new CTemplateCollectionNode(CCreationParams(), nullptr, nullptr)};
    tov::test::CControlWorld world{false};
    // Held by the panel.
    CEditNode* edit = nullptr;
    // Milliseconds on the device clock at which the current text was set.
    uint64_t now = 0;
};

} // namespace

// Pins what a key does to the text, the caret and the queue, and whether the field consumes it. An
// unconsumed key is one the field leaves to others, such as Up on the first line.
TEST_F(EditField, KeysEditMoveOrGoOnByTheTable) {
    struct Case {
        const char* name;
        const char16_t* text;
        // Each known letter of the mask admits a class of characters; an empty mask sets no class
        // limits.
        const char* mask;
        // -1 stands for no limit.
        int32_t maxLength;
        std::vector<SKey> keys;
        const char16_t* result;
        const char* caret;
        bool lastConsumed;
        // The type ids of the queued events, separated by spaces; 68 is the value-changed event.
        const char* posted;
    };
    // The caret starts at the end of the text. In "typing inserts" it goes from "0,1" to "0,0"
    // with Left, and the 'b' lands after the 'a'. In "join CR LF" Home leads to "1,-1", and
    // Backspace removes both units of the break at once, giving "abcd" with the caret at "0,1".
    // Consumption differs by key: a letter or tab the mask refuses is passed on, while a refused
    // Enter and typing into a full field are consumed without effect.
    const Case cases[] = {
        // name, text, mask, limit, keys, text after, caret after, last consumed, events posted
        {"typing inserts", u"ac", "", -1, {key(kLeft), typed(u'b')}, u"abc", "0,1", true, "68"},
        {"mask 0 passes letters on", u"12", "0", -1, {typed(u'a')}, u"12", "0,1", false, ""},
        {"mask 0S", u"", "0S", -1, {typed(u'1'), typed(u' '), typed(u'2')}, u"1 2", "0,2", true, "68 68 68"},
        {"mask 0S refuses letters", u"", "0S", -1, {typed(u'x')}, u"", "0,-1", false, ""},
        {"full: no typing", u"abc", "", 3, {typed(u'd')}, u"abc", "0,2", true, ""},
        {"full: no Enter", u"abc", "", 3, {key(kEnter)}, u"abc", "0,2", true, ""},
        {"full: Backspace erases", u"abc", "", 3, {key(kBackspace)}, u"ab", "0,1", true, "68"},
        {"Backspace at the start", u"ab", "", -1, {key(kHome), key(kBackspace)}, u"ab", "0,-1", true, ""},
        {"Delete at the end", u"ab", "", -1, {key(kDelete)}, u"ab", "0,1", true, "68"},
        {"Delete after the caret", u"ab", "", -1, {key(kHome), key(kDelete)}, u"b", "0,-1", true, "68"},
        {"Escape's 27", u"ab", "", -1, {SKey{27, 27}}, u"ab", "0,1", false, ""},
        {"control characters", u"ab", "", -1, {SKey{65, 1}, SKey{0, 127}}, u"ab", "0,1", false, ""},
        {"tab without a mask", u"a", "", -1, {SKey{9, 9}}, u"a\t", "0,1", true, "68"},
        {"tab refused by mask A", u"a", "A", -1, {SKey{9, 9}}, u"a", "0,0", false, ""},
        {"tab taken by mask AT", u"a", "AT", -1, {SKey{9, 9}}, u"a\t", "0,1", true, "68"},
        {"Enter breaks the line", u"ab", "", -1, {key(kLeft), key(kEnter)}, u"a\nb", "1,-1", true, "68"},
        {"Enter refused by mask A", u"ab", "A", -1, {key(kEnter)}, u"ab", "0,1", true, ""},
        {"Enter taken by mask AR", u"ab", "AR", -1, {key(kEnter)}, u"ab\n", "1,-1", true, "68"},
        {"join CR LF", u"ab\r\ncd", "", -1, {key(kHome), key(kBackspace)}, u"abcd", "0,1", true, "68"},
        {"join LF", u"ab\ncd", "", -1, {key(kHome), key(kBackspace)}, u"abcd", "0,1", true, "68"},
        {"Left to line start", u"ab\ncd", "", -1, {key(kLeft), key(kLeft)}, u"ab\ncd", "1,-1", true, ""},
        {"Left to line above", u"ab\ncd", "", -1, {key(kHome), key(kLeft)}, u"ab\ncd", "0,1", true, ""},
        {"Left stops at start", u"ab", "", -1, {key(kHome), key(kLeft)}, u"ab", "0,-1", true, ""},
        {"Right to next line", u"ab\ncd", "", -1, {key(kUp), key(kRight)}, u"ab\ncd", "1,-1", true, ""},
        {"Right stops at the end", u"ab\ncd", "", -1, {key(kRight)}, u"ab\ncd", "1,1", true, ""},
        {"Home and End", u"abc", "", -1, {key(kHome), key(kRight), key(kEnd)}, u"abc", "0,2", true, ""},
        {"Up into a shorter line", u"a\nbcd", "", -1, {key(kUp)}, u"a\nbcd", "0,0", true, ""},
        {"Down, shorter", u"abcd\nx", "", -1, {key(kUp), key(kEnd), key(kDown)}, u"abcd\nx", "1,0", true, ""},
        {"Up on the first line", u"ab", "", -1, {key(kUp)}, u"ab", "0,1", false, ""},
        {"Down on the last line", u"ab\ncd", "", -1, {key(kDown)}, u"ab\ncd", "1,1", false, ""},
        {"a key typing nothing", u"ab", "", -1, {key(112)}, u"ab", "0,1", false, ""},
    };
    for (const Case& c : cases) {
        edit->setInputMask(CString(c.mask));
        edit->setMaxTextLength(c.maxLength);
        start(edit, c.text);
        bool consumed = false;
        for (const SKey& k : c.keys) {
            // Overwritten by every key, so the check below concerns the last one.
            consumed = press(edit, k);
        }
        EXPECT_EQ(utf8(units(edit->getText())), utf8(c.result)) << c.name;
        // The text part has to show the same text as the field, or the caret's line and column
        // would refer to other characters.
        EXPECT_EQ(utf8(units(edit->getTextPart()->getText())), utf8(c.result)) << c.name;
        EXPECT_EQ(caret(), c.caret) << c.name;
        EXPECT_EQ(consumed, c.lastConsumed) << c.name;
        EXPECT_EQ(world.runQueue(), c.posted) << c.name;
    }
}

// The delay is 100 ms and inclusive. It starts when the text is set and starts again when the
// template is applied.
TEST_F(EditField, KeysWithinTheDelayAfterTheTextWasSetAreSwallowed) {
    struct Case {
        const char* name;
        // Milliseconds from the later of the two starting points to the key press.
        uint32_t after;
        bool reapply;
        const char16_t* result;
        const char* posted;
    };
    const Case cases[] = {
        {"at once after setText", 0, false, u"ab", ""},
        {"100 ms after setText", 100, false, u"ab", ""},
        {"101 ms after setText", 101, false, u"abx", "68"},
        {"100 ms after the template was applied", 100, true, u"ab", ""},
        {"101 ms after the template was applied", 101, true, u"abx", "68"},
    };
    for (const Case& c : cases) {
        now += 1000;
        at(now);
        edit->setText(CStringW(u"ab"));
        if (c.reapply) {
            // By now the text's own delay is long over, so a swallowed key can only come from
            // applying the template again.
            at(now + 500);
            edit->setTemplateName(CName("Edit"));
            at(now + 500 + c.after);
        } else {
            at(now + c.after);
        }
        // A swallowed key is consumed as well, so the text and the queue have to tell it from an
        // inserted one.
        EXPECT_TRUE(press(edit, typed(u'x'))) << c.name;
        EXPECT_EQ(utf8(units(edit->getText())), utf8(c.result)) << c.name;
        EXPECT_EQ(world.runQueue(), c.posted) << c.name;
    }
    // The timer wraps at 2^32 ms; the delay still counts from the text's time.
    now = 0x100000000ull - 50;
    at(now);
    edit->setText(CStringW(u"ab"));
    // The text was set 50 ms before 2^32, so the timer now reads 10. Unsigned 32-bit subtraction
    // still gives 60 ms, which is inside the delay.
    at(now + 60);
    EXPECT_TRUE(press(edit, typed(u'x')));
    EXPECT_EQ(utf8(units(edit->getText())), "ab") << "10 ms after the wrap";
    // 151 ms after the text was set, or 101 past the wrap: the delay is over by either count.
    at(now + 151);
    press(edit, typed(u'x'));
    EXPECT_EQ(utf8(units(edit->getText())), "abx");
}

TEST_F(EditField, MasksAcceptTheirClassesWhateverTheLocale) {
    struct Case {
        const char* mask;
        char16_t character;
        bool allowed;
    };
    // An empty mask refuses control characters but lets tab, LF and CR through. "0" means the
    // ASCII digits, so the Arabic-Indic digit 0x661 fails. "A" takes letters of Latin-1 and
    // beyond, but not the signs 0xD7 and 0xF7 between them, nor half a surrogate pair. "S" takes
    // the space, the tab and the no-break space, "R" the two line break characters, "T" the tab
    // alone. Mask letters work in either case, and several together admit the union of their
    // classes.
    const Case cases[] = {
        {"", u'x', true},     {"", 0x3B1, true},    {"", 27, false},      {"", 31, false},
        {"", 127, false},     {"", 9, true},        {"", 10, true},       {"", 13, true},
        {"0", u'0', true},    {"0", u'9', true},    {"0", 0x661, false},  {"0", u'a', false},
        {"a", u'z', true},    {"A", u'Q', true},    {"A", 0xAA, true},    {"A", 0xB5, true},
        {"A", 0xBA, true},    {"A", 0xC0, true},    {"A", 0xD6, true},    {"A", 0xD7, false},
        {"A", 0xF7, false},   {"A", 0xFF, true},    {"A", 0x3B1, true},   {"A", 0x416, true},
        {"A", 0xD800, false}, {"A", u'5', false},   {"A", u' ', false},   {"S", u' ', true},
        {"s", 9, true},       {"S", 0xA0, true},    {"S", 0x2003, false}, {"S", 10, false},
        {"R", 13, true},      {"r", 10, true},      {"R", 9, false},      {"T", 9, true},
        {"t", u' ', false},   {"xyz", u'x', false}, {"0A", u'7', true},   {"0A", u'k', true},
        {"0A", 27, false},    {"RST", 27, false},
    };
    for (const Case& c : cases) {
        edit->setInputMask(CString(c.mask));
        EXPECT_EQ(edit->isCharAllowed(c.character), c.allowed)
            << "mask \"" << c.mask << "\", character " << static_cast<int>(c.character);
    }
    edit->setInputMask(CString("xyz"));
    EXPECT_EQ(edit->getInputMaskFlags(), 0) << "a mask of no known letter accepts nothing";
    edit->setInputMask(CString());
    // An empty mask is the opposite of one without known letters: -1 has all bits set, 0 has none.
    EXPECT_EQ(edit->getInputMaskFlags(), -1);
    edit->setInputMask(CString("aTr0s"));
    // Five letters set five different bits, 55 in total, whatever their case.
    EXPECT_EQ(edit->getInputMaskFlags(), 1 | 2 | 4 | 16 | 32);
}

TEST_F(EditField, SetTextPutsTheCaretAtTheEndAndPostsNothing) {
    struct Case {
        const char16_t* text;
        const char* caret;
    } cases[] = {{u"", "0,-1"}, {u"abc", "0,2"}, {u"ab\r\ncd e", "1,3"}, {u"ab\n", "1,-1"}};
    for (const Case& c : cases) {
        edit->setText(CStringW(c.text));
        EXPECT_EQ(caret(), c.caret) << utf8(c.text);
        EXPECT_EQ(utf8(units(edit->getTextPart()->getText())), utf8(c.text));
    }
    // Checked once for all the texts above: a value-changed event stands for typing, not for a
    // call to setText.
    EXPECT_EQ(world.runQueue(), "");

    // The limit and the mask apply to typing only.
    edit->setMaxTextLength(2);
    edit->setInputMask(CString("0"));
    edit->setText(CStringW(u"abcdef"));
    EXPECT_EQ(utf8(units(edit->getText())), "abcdef");

    // Without a text part only the text is kept, and every key is swallowed.
    CEditNode* bare = newEdit(world.panel(), "Missing");
    // No template is called "Missing", so the field gets no parts.
    EXPECT_EQ(bare->getTextPart(), nullptr);
    bare->setText(CStringW(u"xy"));
    EXPECT_EQ(utf8(units(bare->getText())), "xy");
    EXPECT_TRUE(press(bare, typed(u'z')));
    // With a text part, Up on a single line would be passed on; without one it is consumed like
    // the rest.
    EXPECT_TRUE(press(bare, key(kUp)));
    EXPECT_EQ(utf8(units(bare->getText())), "xy");
    EXPECT_EQ(world.runQueue(), "");
}

TEST_F(EditField, TheValueChangedEventNamesTheFieldAndRisesFromItsParent) {
    std::vector<std::string> log;
    CRefHolder<tov::test::CEventLog> listener(new tov::test::CEventLog(&log, "panel"));
    const CBaseNode* named = nullptr;
    // The cast in the callback below relies on this id: it is valid for a value-changed event
    // only.
    listener->onEventId = tov::CEventSceneNotifyValueChanged::getStaticTypeId();
    listener->onEvent = [&named](tov::CEvent* event) {
        named = static_cast<tov::CEventSceneNotifyValueChanged*>(event)->getControl();
    };
    // Listening on the parent shows that the event rises from there, while getControl still names
    // the field.
    world.panel()->addPreListener(listener.get());
    start(edit, u"a");
    press(edit, typed(u'b'));
    // The event waits in the queue; named stays null until this call delivers it.
    world.runQueue();
    // The listener holds pointers and references to locals of this test, so it leaves the panel
    // before they go out of scope.
    world.panel()->removePreListener(listener.get());
    EXPECT_EQ(named, edit);
    tov::CEventSceneNotifyValueChanged* probe = new tov::CEventSceneNotifyValueChanged(nullptr);
    // The ids name the event's own type and the types it derives from. A change to them would
    // break listeners that filter by id.
    EXPECT_TRUE(probe->isKindOf(68) && probe->isKindOf(8) && probe->isKindOf(0));
    EXPECT_FALSE(probe->isKindOf(64));
    EXPECT_EQ(probe->getCategory(), 32u);
    probe->release();
}

// The cursor is a child of the text part, so its position is in the same local units as the
// character rectangles.
TEST_F(EditField, TheCursorFollowsTheCaretAndShowsWithTheFocus) {
    CBaseNode* cursor = edit->getCursorPart();
    ASSERT_NE(cursor, nullptr);
    CTextNode* text = edit->getTextPart();
    start(edit, u"ab\ncd");
    // With a character before the caret the cursor stands at that character's right edge, x2.
    EXPECT_EQ(cursor->getPosition(), CVector3d(text->getCharPosition(1, 1).x2, text->getLineTop(1), 0));
    press(edit, key(kHome));
    // At a line's start it takes the left edge, x1, of the first character instead.
    EXPECT_EQ(cursor->getPosition(), CVector3d(text->getCharPosition(1, 0).x1, text->getLineTop(1), 0));
    // Without this difference the two checks above would also pass for a cursor stuck on the first
    // line.
    EXPECT_NE(text->getLineTop(1), text->getLineTop(0));
    // An empty line has no first character: the caret stands at the line's start.
    text->setTextHAlign(tov::scene::TEXT_HALIGN_CENTER);
    start(edit, u"ab\n");
    // Half of the text part's 200 units: a centred line of width 0 starts in the middle.
    EXPECT_EQ(cursor->getPosition(), CVector3d(100, text->getLineTop(1), 0));

    edit->setFocus(true);
    EXPECT_TRUE(cursor->isVisible());
    // Taken away and given back, to show that the cursor follows the focus in both directions.
    edit->setFocus(false);
    EXPECT_FALSE(cursor->isVisible());
    edit->setFocus(true);
    EXPECT_TRUE(cursor->isVisible());
}

TEST_F(EditField, AClickPlacesTheCaretAtTheCharacterUnderThePointer) {
    edit->setPosition(CVector3d(100, 50, 0));
    start(edit, u"abcd");
    // The click comes in scene coordinates and is compared with absolute transforms, which have to
    // include the new position first.
    world.manager()->updateWorldTransform();
    // The text part's origin is at (105, 55); its one line spans local y 40 to 60.
    struct Case {
        int32_t x;
        // With letters 10 units wide, the nearer edge of a letter decides. 2 lies in the left half
        // of 'a', so the caret goes before it, "0,-1"; 26 lies in the right half of 'c', so it
        // goes after it, "0,2". 150 is past the text and gives its end.
        const char* caret;
    } cases[] = {
        {105 + 2, "0,-1"}, {105 + 12, "0,0"}, {105 + 26, "0,2"}, {105 + 37, "0,3"}, {105 + 150, "0,3"}};
    for (const Case& c : cases) {
        // Puts the caret back to "0,-1", so that a click without effect cannot pass on the
        // previous case's result.
        press(edit, key(kHome));
        tov::CEventMouseLeftButtonDown* down = new tov::CEventMouseLeftButtonDown(c.x, 55 + 50);
        EXPECT_TRUE(edit->handleEvent(down)) << c.x;
        down->release();
        EXPECT_EQ(caret(), c.caret) << c.x;
    }
    EXPECT_TRUE(edit->isFocused());

    // A click the control does not take moves nothing.
    press(edit, key(kHome));
    tov::CEventMouseLeftButtonDown* outside = new tov::CEventMouseLeftButtonDown(0, 0);
    // The field begins at (100, 50), so the origin lies outside it.
    EXPECT_FALSE(edit->handleEvent(outside));
    outside->release();
    EXPECT_EQ(caret(), "0,-1");

    // A text part squashed flat: the click on the frame is taken, the caret stays.
    edit->getTextPart()->setScale(CVector3d(0, 1, 1));
    // Brings the zero scale into the absolute transform. A transform flat in x has no inverse, so
    // the point cannot be turned into a position in the text.
    world.manager()->updateWorldTransform();
    // Five units into the 10 x 10 frame, so the control itself is still hit.
    tov::CEventMouseLeftButtonDown* onFrame = new tov::CEventMouseLeftButtonDown(100 + 5, 50 + 5);
    EXPECT_TRUE(edit->handleEvent(onFrame));
    onFrame->release();
    EXPECT_EQ(caret(), "0,-1");
}

// The field leaves Up and Down to the focus navigation when there is no line to move to. The caret
// starts on the last line, so Up in "ab\ncd" stays inside the field while Down leaves it.
TEST_F(EditField, UpOnTheFirstLineAndDownOnTheLastMoveTheFocus) {
    // Under the scene, between two fields it navigates to.
    CControlNode* above = new CControlNode(CCreationParams(), world.scene(), nullptr);
    above->setName(CName("above"));
    above->release();
    CControlNode* below = new CControlNode(CCreationParams(), world.scene(), nullptr);
    below->setName(CName("below"));
    below->release();
    CEditNode* field = newEdit(world.scene(), "Edit");
    field->setNavUpObjectName(CName("above"));
    field->setNavDownObjectName(CName("below"));
    struct Case {
        const char16_t* text;
        uint32_t key;
        const char* focused;
    } cases[] = {{u"ab\ncd", kUp, "edit"}, {u"ab\ncd", kDown, "below"}, {u"ab", kUp, "above"}};
    for (const Case& c : cases) {
        // Waits out the key delay: a swallowed key counts as consumed and would never reach the
        // navigation.
        start(field, c.text);
        field->setFocus(true);
        // Sent through the scene rather than to the handler, because the step after an unconsumed
        // key is what is tested.
        tov::test::deliverInput(world.scene(), new tov::CEventKeyDown(0, c.key, false, false, false));
        const char* focused = above->isFocused() ? "above" : below->isFocused() ? "below" : "edit";
        EXPECT_EQ(std::string(focused), c.focused) << utf8(c.text) << " key " << c.key;
        EXPECT_EQ(field->isFocused(), std::string(c.focused) == "edit");
        // Clears what this case may have focused, so the next one starts with the field alone.
        above->setFocus(false);
        below->setFocus(false);
    }
}

TEST_F(EditField, FilesAndCopiesKeepTheTextTheLimitAndTheMask) {
    CRefHolder<tov::scene::CNodeFactory> factory(new tov::scene::CNodeFactory());
    struct Case {
        const char* properties;
        const char16_t* text;
        int32_t maxLength;
        const char* mask;
        // Whether saving writes "MaxTextLength", which it does for a limit other than the default
        // -1. A limit of 0 is a real limit and is written.
        bool writesLimit;
    };
    // The last case stores values of the wrong kind: a string read as the limit gives 0, not 7,
    // while an integer read as the mask gives its digits, "0".
    const Case cases[] = {
        {R"(<stringw Name="Text" Value="Bob"/><int Name="MaxTextLength" Value="12"/>)"
         R"(<string Name="InputMask" Value="AS"/>)",
         u"Bob", 12, "AS", true},
        {R"(<int Name="MaxTextLength" Value="0"/>)", u"", 0, "", true},
        {R"(<int Name="MaxTextLength" Value="-1"/>)", u"", -1, "", false},
        {R"(<string Name="MaxTextLength" Value="7"/><int Name="InputMask" Value="0"/>)", u"", 0, "0", true},
    };
    for (const Case& c : cases) {
        const std::string scene = std::string(R"(<SceneNode Type="EditNode"><Properties>)") + c.properties +
                                  "</Properties></SceneNode>";
        CRefHolder<CBaseNode> node(factory->createNode(CStringW(u"EditNode"), CCreationParams()));
        ASSERT_TRUE(tov::test::loadSceneText(node.get(), scene, factory.get())) << c.properties;
        const CEditNode* loaded = tov::castTo<CEditNode>(node.get());
        EXPECT_EQ(utf8(units(loaded->getText())), utf8(c.text)) << c.properties;
        EXPECT_EQ(loaded->getMaxTextLength(), c.maxLength) << c.properties;
        EXPECT_EQ(std::string(loaded->getInputMask().c_str()), c.mask) << c.properties;

        const std::string saved = tov::test::savedSceneText(loaded);
        EXPECT_EQ(saved.find("MaxTextLength") != std::string::npos, c.writesLimit) << saved;
        // A new node reads what was saved, so a value that was left out has to come back from the
        // defaults.
        CRefHolder<CBaseNode> again(factory->createNode(CStringW(u"EditNode"), CCreationParams()));
        ASSERT_TRUE(tov::test::loadSceneText(again.get(), saved, factory.get()));
        const CEditNode* reread = tov::castTo<CEditNode>(again.get());
        EXPECT_EQ(reread->getMaxTextLength(), c.maxLength) << saved;
        EXPECT_EQ(utf8(units(reread->getText())), utf8(c.text)) << saved;
        EXPECT_EQ(std::string(reread->getInputMask().c_str()), c.mask) << saved;
    }

    // A copy takes the values; its parts come with its next template application.
    edit->setMaxTextLength(5);
    edit->setInputMask(CString("0"));
    edit->setText(CStringW(u"42"));
    CEditNode* copy = static_cast<CEditNode*>(edit->clone(world.panel(), nullptr));
    EXPECT_EQ(utf8(units(copy->getText())), "42");
    EXPECT_EQ(copy->getMaxTextLength(), 5);
    // The flags are not stored apart from the mask as far as a user can tell: the copied "0" gives
    // the digit bit, 1.
    EXPECT_EQ(copy->getInputMaskFlags(), 1);
    copy->applyTemplate();
    ASSERT_NE(copy->getTextPart(), nullptr);
    EXPECT_EQ(utf8(units(copy->getTextPart()->getText())), "42");
    // Applying the template puts the copied text into the new text part and the caret at its end.
    EXPECT_EQ(caretOf(copy), "0,1");
}

// A wrap can leave a space of the text on no line, so a column on a later line does not map to the
// text by adding up line lengths. In "abc def" the caret "1,-1" stands at index 4, and Backspace
// there erases the space at index 3; "abcdef" then fits one line with the caret after 'c', "0,2".
TEST_F(EditField, AtTheStartOfAWrappedLineKeysActAtTheCaret) {
    struct Case {
        const char* name;
        const char16_t* text;
        std::vector<SKey> keys;
        const char16_t* result;
        const char* caret;
    };
    // 60 units hold six letters of the layout font: "abc def" wraps after "abc", its space on
    // no line.
    const Case cases[] = {
        // The caret starts at the end of the last line.
        {"Backspace erases the space the wrap hid",
         u"abc def",
         {key(kHome), key(kBackspace)},
         u"abcdef",
         "0,2"},
        {"typing lands before the line's first letter",
         u"abc def",
         {key(kHome), typed(u'x')},
         u"abc xdef",
         "1,0"},
        {"Backspace after a wrap at a mark", u"abcdef,gh", {key(kHome), key(kBackspace)}, u"abcdefgh", "0,5"},
        {"Delete at the end of the first line",
         u"abc def",
         {key(kUp), key(kEnd), key(kDelete)},
         u"abcdef",
         "0,2"},
    };
    for (const Case& c : cases) {
        CTextNode* part = edit->getTextPart();
        ASSERT_NE(part, nullptr);
        // Width and wrap are set before the text, so the caret is placed on lines that are already
        // wrapped.
        part->setBounds(CVector3d(60, 100, 0));
        part->setWordWrap(true);
        start(edit, c.text);
        for (const SKey& k : c.keys) {
            press(edit, k);
        }
        EXPECT_EQ(utf8(units(edit->getText())), utf8(c.result)) << c.name;
        EXPECT_EQ(caret(), c.caret) << c.name;
    }
}

// Characters without a key-down (an input method's, a key without a virtual-key code, a pair of
// surrogates) come whole as character events; the field takes each as a typed key's, or refuses
// it whole: a character its font has no glyph for, one beyond one UTF-16 unit, a half.
TEST_F(EditField, WholeCharactersGoInOrAreRefusedWhole) {
    struct Case {
        const char* name;
        const char* mask;
        int32_t maxLength;
        char32_t character;
        const char16_t* result;
        const char* posted;
    };
    // The font has 'ö' from SetUp but no Cyrillic letter. The code point 0x1F600 needs two UTF-16
    // units and is refused as a whole. In the last case the one letter already there reaches the
    // limit of 1.
    const Case cases[] = {
        {"a letter of the font", "", -1, U'b', u"ab", "68"},
        {"a letter beyond ASCII the font has", "", -1, U'\u00F6', u"a\u00F6", "68"},
        {"a letter the font lacks", "", -1, U'\u0416', u"a", ""},
        {"beyond one unit", "", -1, U'\U0001F600', u"a", ""},
        {"refused by the mask", "0", -1, U'b', u"a", ""},
        {"taken by the mask", "0", -1, U'7', u"a7", "68"},
        {"full", "", 1, U'b', u"a", ""},
    };
    for (const Case& c : cases) {
        edit->setInputMask(CString(c.mask));
        edit->setMaxTextLength(c.maxLength);
        start(edit, u"a");
        // A refused character is consumed too, unlike a refused key press, so the text and the
        // queue show the difference.
        EXPECT_TRUE(typeCharacter(edit, c.character)) << c.name;
        EXPECT_EQ(utf8(units(edit->getText())), utf8(c.result)) << c.name;
        EXPECT_EQ(world.runQueue(), c.posted) << c.name;
    }
    // The last case left a limit of 1, which would refuse the characters below for another reason
    // than the one tested.
    edit->setInputMask(CString());
    edit->setMaxTextLength(-1);

    // Within the key delay a character is swallowed, as a key is.
    edit->setText(CStringW(u"a"));
    // The clock has not moved since setText, so no time has passed.
    EXPECT_TRUE(typeCharacter(edit, U'b'));
    EXPECT_EQ(utf8(units(edit->getText())), "a");

    // A key-down carrying half a character leaves it out and passes the key on.
    start(edit, u"a");
    EXPECT_FALSE(press(edit, SKey{69, 0xD83D}));
    // 0xD83D and 0xDE00 are the two halves of one pair; neither goes in alone, even when they
    // arrive one after the other.
    EXPECT_FALSE(press(edit, SKey{69, 0xDE00}));
    EXPECT_EQ(utf8(units(edit->getText())), "a");
    // One the font lacks likewise.
    EXPECT_FALSE(press(edit, SKey{186, u'\u0436'}));
    EXPECT_TRUE(press(edit, SKey{186, u'\u00F6'}));
    EXPECT_EQ(utf8(units(edit->getText())), "a\u00F6");
    // A single event for all the presses since the loop: the one that put in the 'ö'.
    EXPECT_EQ(world.runQueue(), "68");
}

// The field shows what was typed: "%" is a character there, not a dictionary key, and the caret
// stands after the last character typed.
TEST_F(EditField, WhatIsTypedShowsAsTyped) {
    tov::CDictionary* dictionary = tov::getEngineServices()->getDictionary();
    // Gives "%Player%" a phrase, so that a translation would show as "hero" in the display text.
    dictionary->setText("Player", CStringW(u"hero"));
    start(edit, u"");
    const std::u16string typedText = u"a%%b%Player%";
    for (const char16_t character : typedText) {
        // "%" is Shift and the 5 key.
        press(edit, character == u'%' ? SKey{53, character} : typed(character));
    }
    // The display text was made while typing, so clearing the dictionary leaves the lines below as
    // they are.
    dictionary->clear();
    CTextNode* text = edit->getTextPart();
    EXPECT_EQ(units(edit->getText()), typedText);
    EXPECT_EQ(units(text->getDisplayText()), typedText);
    EXPECT_EQ(units(text->getLine(0)), typedText);
    // Twelve characters, so the caret is at "0,11". A translated, shorter text would have no such
    // column.
    EXPECT_EQ(caret(), "0," + std::to_string(typedText.size() - 1));
    const int32_t last = static_cast<int32_t>(typedText.size()) - 1;
    EXPECT_EQ(edit->getCursorPart()->getPosition().x, text->getCharPosition(0, last).x2);
    EXPECT_GT(edit->getCursorPart()->getPosition().x, 100.0f) << "the caret stands at the end, not the start";
    // A text set from outside shows as set too.
    edit->setText(CStringW(u"%Player%"));
    EXPECT_EQ(units(text->getDisplayText()), u"%Player%");
}

TEST_F(EditField, ASelectedTextGivesWayToWhatIsTyped) {
    CBaseNode* selection = edit->getSelectionPart();
    ASSERT_NE(selection, nullptr);
    CTextNode* text = edit->getTextPart();
    // The selection shows only while the field has the focus, so the visibility checks in the
    // table need it.
    edit->setFocus(true);

    // Shown over the text while selected and focused.
    start(edit, u"Player");
    edit->selectAll();
    EXPECT_TRUE(edit->isAllSelected());
    EXPECT_TRUE(selection->isVisible());
    // The depth of -1 comes from the template and has to survive the move.
    EXPECT_EQ(selection->getPosition(), CVector3d(text->getLineLeft(0), text->getLineTop(0), -1));
    // The part keeps its 8 x 20 Bounds and is scaled to the size of the text.
    EXPECT_EQ(selection->getScale(), CVector3d(text->getTextWidth() / 8, text->getTextHeight() / 20, 1));
    edit->setFocus(false);
    EXPECT_FALSE(selection->isVisible());
    edit->setFocus(true);
    EXPECT_TRUE(selection->isVisible());
    // Empties the queue, so that the first case counts its own events alone.
    world.runQueue();

    struct Case {
        const char* name;
        int32_t maxLength;
        std::vector<SKey> keys;
        const char16_t* result;
        const char* caret;
        bool selected;
        const char* posted;
    };
    // A replacement is measured against the limit by its result: with a limit of 6, 'x' turns
    // "Player" into one letter and 'y' still fits. Keys that move the caret end the selection and
    // then act as usual: Left goes from "0,5" to "0,4", so 'x' lands before the 'r'. Enter keeps
    // the text and breaks the line after it. Keys that type nothing or are refused leave the
    // selection as it is.
    const Case cases[] = {
        {"a letter replaces it", -1, {typed(u'x')}, u"x", "0,0", false, "68"},
        {"letters after it append", -1, {typed(u'x'), typed(u'y')}, u"xy", "0,1", false, "68 68"},
        {"a full field still takes the one letter",
         6,
         {typed(u'x'), typed(u'y')},
         u"xy",
         "0,1",
         false,
         "68 68"},
        {"Backspace erases it", -1, {key(kBackspace)}, u"", "0,-1", false, "68"},
        {"Delete erases it", -1, {key(kDelete)}, u"", "0,-1", false, "68"},
        {"End ends it", -1, {key(kEnd), typed(u'x')}, u"Playerx", "0,6", false, "68"},
        {"Left ends it", -1, {key(kLeft), typed(u'x')}, u"Playexr", "0,5", false, "68"},
        {"a full field after it", 6, {key(kEnd), typed(u'x')}, u"Player", "0,5", false, ""},
        {"Enter breaks the line after it", -1, {key(kEnter)}, u"Player\n", "1,-1", false, "68"},
        {"Shift alone keeps it", -1, {key(16)}, u"Player", "0,5", true, ""},
        {"a refused letter keeps it", -1, {SKey{186, u'\u0436'}}, u"Player", "0,5", true, ""},
    };
    for (const Case& c : cases) {
        edit->setMaxTextLength(c.maxLength);
        start(edit, u"Player");
        edit->selectAll();
        for (const SKey& k : c.keys) {
            press(edit, k);
        }
        edit->setMaxTextLength(-1);
        EXPECT_EQ(utf8(units(edit->getText())), utf8(c.result)) << c.name;
        EXPECT_EQ(caret(), c.caret) << c.name;
        EXPECT_EQ(edit->isAllSelected(), c.selected) << c.name;
        // The part must agree with the flag, since the field has the focus throughout.
        EXPECT_EQ(selection->isVisible(), c.selected) << c.name;
        EXPECT_EQ(world.runQueue(), c.posted) << c.name;
    }

    // A whole character replaces it too; a text set again keeps it, an empty one ends it.
    start(edit, u"Player");
    edit->selectAll();
    start(edit, u"Pal");
    // start has set a new text in between, and the selection now covers that one, so the next
    // character replaces all of "Pal".
    EXPECT_TRUE(edit->isAllSelected());
    EXPECT_TRUE(typeCharacter(edit, U'\u00F6'));
    EXPECT_EQ(utf8(units(edit->getText())), "\u00F6");
    edit->selectAll();
    edit->setText(CStringW());
    EXPECT_FALSE(edit->isAllSelected());
    edit->selectAll();
    EXPECT_FALSE(edit->isAllSelected()) << "nothing to select";

    // A click places the caret and ends it.
    start(edit, u"Player");
    edit->selectAll();
    world.manager()->updateWorldTransform();
    // The field is at the panel's origin and its text part at (5, 5), so this is x 12 in the text:
    // the left half of the second letter, which puts the caret after the first.
    tov::CEventMouseLeftButtonDown* down = new tov::CEventMouseLeftButtonDown(5 + 12, 5 + 50);
    EXPECT_TRUE(edit->handleEvent(down));
    down->release();
    EXPECT_FALSE(edit->isAllSelected());
    EXPECT_EQ(caret(), "0,0");
}

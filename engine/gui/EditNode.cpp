/*
 * Edits a text whose layout belongs to a separate text node. Keys and characters arrive through
 * the event handlers, are filtered by canTakeChar and isFull, and change the text part first;
 * finishEdit then copies the result back to m_text, moves the cursor and posts the change. setText
 * goes the other way, from m_text to the part, and starts the delay in which keys are swallowed.
 * The caret is a line and column of the current layout, so an edit that rewraps the text can move
 * it to another line. The parts are held only once applyTemplate has found them, so the event
 * handlers test for the text part before they use it.
 */
#include "engine/gui/EditNode.h"

#include "engine/core/Properties.h"
#include "engine/gui/GuiEvents.h"
#include "engine/gui/TextNode.h"
#include "engine/gui/WidgetParts.h"
#include "engine/platform/Device.h"
#include "engine/platform/DeviceEvents.h"
#include "engine/platform/Timer.h"
#include "engine/platform/host/HostKeys.h"
#include "engine/video/Font.h"

#include <algorithm>
#include <climits>
#include <clocale>
#include <cwctype>
#include <locale.h>
#include <wctype.h>

namespace tov {
namespace scene {

namespace {

constexpr char16_t kTab = 9;
constexpr char16_t kLineFeed = 10;
constexpr char16_t kCarriageReturn = 13;
constexpr char16_t kDelete = 127;
constexpr char16_t kNoBreakSpace = 0xA0;

// The letters among the first 256 codes, for a system without the fixed locale.
bool isLatin1Letter(char16_t c) {
    // 0xD7 and 0xF7 lie inside the letter range but are the multiplication and division signs, so
    // they are cut out; 0xAA, 0xB5 and 0xBA are lone letters below it.
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || c == 0xAA || c == 0xB5 || c == 0xBA ||
           (c >= 0xC0 && c <= 0xFF && c != 0xD7 && c != 0xF7);
}

// Letters by the Unicode classes, whatever locale the process runs in.
bool isLetter(char16_t c) {
    // Lives as long as the process.
    static const locale_t s_locale = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
    // Surrogate halves are no characters of their own.
    if (c >= 0xD800 && c <= 0xDFFF) {
        return false;
    }
    // newlocale returns null when the system lacks the locale. Letters above 0xFF are then
    // refused: 0xE9 still counts as a letter, 0x416 does not.
    if (s_locale == static_cast<locale_t>(nullptr)) {
        return isLatin1Letter(c);
    }
    return iswalpha_l(static_cast<wint_t>(c), s_locale) != 0;
}

bool isDigit(char16_t c) {
    return c >= u'0' && c <= u'9';
}

bool isSurrogate(char32_t c) {
    return c >= 0xD800 && c <= 0xDFFF;
}

bool isBlank(char16_t c) {
    return c == kTab || c == u' ' || c == kNoBreakSpace;
}

// Control characters would land in the name and in files, where they are not valid XML.
bool isRefusedControl(char16_t c) {
    return (c < 32 && c != kTab && c != kLineFeed && c != kCarriageReturn) || c == kDelete;
}

int32_t maskFlagOf(char letter) {
    switch (letter) {
    case '0':
        return INPUT_MASK_DIGITS;
    case 'A':
    case 'a':
        return INPUT_MASK_LETTERS;
    case 'S':
    case 's':
        return INPUT_MASK_BLANKS;
    case 'R':
    case 'r':
        return INPUT_MASK_LINE_BREAKS;
    case 'T':
    case 't':
        return INPUT_MASK_TABS;
    default:
        return 0;
    }
}

bool buildEditNodeList(PropertyList& list) {
    appendPropertyList(list, CControlNode::getStaticPropertyList());
    list.push_back(makePropertyDescriptor<CEditNode, &CEditNode::getText, &CEditNode::setText>("Text"));
    list.push_back(
        makePropertyDescriptor<CEditNode, &CEditNode::getMaxTextLength, &CEditNode::setMaxTextLength>(
            "MaxTextLength"));
    list.push_back(
        makePropertyDescriptor<CEditNode, &CEditNode::getInputMask, &CEditNode::setInputMask>("InputMask"));
    return true;
}

} // namespace

TOV_BEGIN_EVENT_HANDLER_MAP(CEditNode, CControlNode)
TOV_EVENT_HANDLER(CEventCharacter, OnEventCharacter)
TOV_END_EVENT_HANDLER_MAP()

CEditNode::CEditNode(const content::CCreationParams& params, CBaseNode* parent, CSceneManager* sceneManager)
    : CControlNode(params, parent, sceneManager) {
    // No part is held yet, so this only stores the empty text and returns before the caret and the
    // set time are touched.
    setText(core::CStringW());
}

CEditNode::~CEditNode() {
    releaseAndClear(m_textPart);
    releaseAndClear(m_cursorPart);
    releaseAndClear(m_selectionPart);
}

const PropertyList& CEditNode::getPropertyList() const {
    return getStaticPropertyList();
}

const PropertyList& CEditNode::getStaticPropertyList() {
    static PropertyList s_list;
    // The list is filled as a side effect of initialising this second static, which happens
    // exactly once, even with several threads calling; a second fill would append the entries
    // again.
    static const bool s_built = buildEditNodeList(s_list);
    (void)s_built;
    return s_list;
}

CBaseNode* CEditNode::clone(CBaseNode* parent, CSceneManager* sceneManager) const {
    return cloneAs(this, parent, sceneManager);
}

const core::CStringW& CEditNode::getClassName() const {
    static const core::CStringW s_name(u"EditNode");
    return s_name;
}

const core::CStringW& CEditNode::getTypeName() const {
    return getClassName();
}

void CEditNode::copyFrom(const CBaseNode* source, CSceneManager* sceneManager) {
    CControlNode::copyFrom(source, sceneManager);
    const CEditNode* edit = castTo<const CEditNode>(source);
    if (edit == nullptr || edit == this) {
        return;
    }
    // The setters, unlike plain assignment, keep the layout, the caret and the mask flags in step
    // with the copied values.
    setText(edit->m_text);
    m_maxTextLength = edit->m_maxTextLength;
    setInputMask(edit->m_inputMask);
}

void CEditNode::setText(const core::CStringW& text) {
    m_text = text;
    m_allSelected = m_allSelected && !text.empty();
    if (m_textPart == nullptr) {
        return;
    }
    m_textPart->setText(text);
    const int32_t lastLine = static_cast<int32_t>(m_textPart->getLineCount()) - 1;
    m_caretLine = lastLine > 0 ? lastLine : 0;
    m_caretColumn = getLineLength(m_caretLine) - 1;
    updateCursor();
    updateSelection();
    CDevice* device = findDevice();
    m_textSetTime =
        device != nullptr && device->getTimer() != nullptr ? device->getTimer()->getRealTime() : 0;
}

void CEditNode::setInputMask(const core::CString& mask) {
    m_inputMask = mask;
    if (mask.empty()) {
        m_maskFlags = -1;
        return;
    }
    // Starts from 0, since -1 has all bits set and would hide the letters' flags. The mask "0A"
    // gives 1 | 2 = 3; a mask of unknown letters alone stays 0, and isCharAllowed then refuses
    // everything.
    m_maskFlags = 0;
    for (uint32_t i = 0; i < mask.length(); ++i) {
        m_maskFlags |= maskFlagOf(mask.c_str()[i]);
    }
}

// The order decides: refused controls go first, so that no mask can let them in, then the field
// without a mask, then line breaks, which only their own flag admits. A tab has two ways in, its
// own flag or the blanks test at the end, so the mask "S" takes tabs as well.
bool CEditNode::isCharAllowed(char16_t character) const {
    if (isRefusedControl(character)) {
        return false;
    }
    if (m_maskFlags == -1) {
        return true;
    }
    if (character == kCarriageReturn || character == kLineFeed) {
        return (m_maskFlags & INPUT_MASK_LINE_BREAKS) != 0;
    }
    if (character == kTab && (m_maskFlags & INPUT_MASK_TABS) != 0) {
        return true;
    }
    return ((m_maskFlags & INPUT_MASK_DIGITS) != 0 && isDigit(character)) ||
           ((m_maskFlags & INPUT_MASK_LETTERS) != 0 && isLetter(character)) ||
           ((m_maskFlags & INPUT_MASK_BLANKS) != 0 && isBlank(character));
}

// The range test comes before the cast to char16_t, which would otherwise cut 0x10041 down to 0x41
// and let it pass as 'A'. OnEventKeyDown passes a key whose character is refused here on to the
// control.
bool CEditNode::canTakeChar(char32_t character) const {
    if (character == 0 || character > 0xFFFF || isSurrogate(character) ||
        !isCharAllowed(static_cast<char16_t>(character))) {
        return false;
    }
    // Line breaks end lines and a tab lays out as a blank: none has a glyph to show.
    if (character == kLineFeed || character == kCarriageReturn || character == kTab) {
        return true;
    }
    const video::CFont* font = m_textPart != nullptr ? m_textPart->getFont() : nullptr;
    return font == nullptr || font->hasGlyph(character);
}

void CEditNode::selectAll() {
    m_allSelected = !m_text.empty();
    updateSelection();
}

void CEditNode::dropSelection() {
    m_allSelected = false;
    updateSelection();
}

void CEditNode::updateSelection() {
    if (m_selectionPart == nullptr) {
        return;
    }
    const bool shown = m_allSelected && m_textPart != nullptr && isFocused();
    m_selectionPart->setVisible(shown);
    if (!shown) {
        return;
    }
    float left = m_textPart->getLineLeft(0);
    for (uint32_t line = 1; line < m_textPart->getLineCount(); ++line) {
        left = std::min(left, m_textPart->getLineLeft(line));
    }
    const core::CVector3d& size = m_selectionPart->getBoundsRef();
    const float width = m_textPart->getTextWidth();
    const float height = m_textPart->getTextHeight();
    m_selectionPart->setPosition(
        core::CVector3d(left, m_textPart->getLineTop(0), m_selectionPart->getPosition().z));
    // The part is stretched from its own size to the text's: a part 50 wide over a text 200 wide
    // gets an x scale of 4. A side of size 0 keeps scale 1, which avoids a division by zero.
    m_selectionPart->setScale(
        core::CVector3d(size.x > 0.0f ? width / size.x : 1.0f, size.y > 0.0f ? height / size.y : 1.0f, 1.0f));
}

int32_t CEditNode::getLineLength(int32_t line) const {
    if (m_textPart == nullptr || line < 0 || static_cast<uint32_t>(line) >= m_textPart->getLineCount()) {
        return 0;
    }
    return static_cast<int32_t>(m_textPart->getLine(static_cast<uint32_t>(line)).length());
}

void CEditNode::updateCursor() {
    if (m_textPart == nullptr || m_cursorPart == nullptr) {
        return;
    }
    const uint32_t line = m_caretLine > 0 ? static_cast<uint32_t>(m_caretLine) : 0u;
    float x;
    if (m_caretColumn < 0) {
        // An empty line has no first character; the glyph after it would be the next line's.
        x = getLineLength(m_caretLine) == 0 ? m_textPart->getLineLeft(line)
                                            : m_textPart->getCharPosition(m_caretLine, 0).x1;
    } else {
        x = m_textPart->getCharPosition(m_caretLine, m_caretColumn).x2;
    }
    m_cursorPart->setPosition(core::CVector3d(x, m_textPart->getLineTop(line), 0.0f));
}

void CEditNode::setFocus(bool focus) {
    CControlNode::setFocus(focus);
    if (m_cursorPart != nullptr) {
        // Asks isFocused instead of using the argument, so the cursor follows the state that the
        // base call really left.
        m_cursorPart->setVisible(isFocused());
    }
    updateSelection();
}

void CEditNode::applyTemplate() {
    if (getSceneManager() == nullptr) {
        return;
    }
    CControlNode::applyTemplate();
    static const core::CName s_textName("Text");
    static const core::CName s_cursorName("Cursor");
    static const core::CName s_selectionName("Selection");
    // The text part has to be held first, because the other two are looked up under it.
    holdPart(m_textPart, getTemplateRoot(), s_textName);
    holdPart(m_cursorPart, m_textPart, s_cursorName);
    holdPart(m_selectionPart, m_textPart, s_selectionName);
    // What was typed is shown as it is: "%" is a character like any other here.
    if (m_textPart != nullptr) {
        m_textPart->setTranslated(false);
    }
    setText(m_text);
}

bool CEditNode::OnEventMouseLeftDown(CEventMouseLeftButtonDown* event) {
    if (!CControlNode::OnEventMouseLeftDown(event)) {
        return false;
    }
    if (m_textPart == nullptr) {
        return true;
    }
    dropSelection();
    core::CMatrix44 inverse(2);
    // A text part squashed flat has no point under the pointer: the click is taken as it is.
    if (!m_textPart->getAbsoluteTransform().computeInverse(inverse)) {
        return true;
    }
    // The pointer position is taken back through the text part's absolute transform, so
    // hitTestChar gets a point in the part's own space; it fills in the caret line and column.
    core::CVector3d point(static_cast<float>(event->getX()), static_cast<float>(event->getY()), 0.0f);
    inverse.applyToPoint(point);
    m_textPart->hitTestChar(point, m_caretLine, m_caretColumn);
    updateCursor();
    return true;
}

bool CEditNode::OnEventKeyUp(CEventKeyUp* event) {
    return CControlNode::OnEventKeyUp(event);
}

// With the text set at 0xFFFFFFF0 and the timer now at 0x10, the unsigned difference is 32 ms. The
// bound is included: at the default delay, a key exactly 100 ms after setText is still swallowed.
bool CEditNode::isInKeyDelay() const {
    CDevice* device = findDevice();
    if (device == nullptr || device->getTimer() == nullptr) {
        return false;
    }
    // A difference, so that the timer's wrap at 2^32 ms does no harm.
    return device->getTimer()->getRealTime() - m_textSetTime <= m_keyDelay;
}

bool CEditNode::isFull() const {
    // A selected text gives way to what is typed.
    const int64_t kept = m_allSelected ? 0 : static_cast<int64_t>(m_text.length());
    // With a limit of 5, a text of 5 characters is full and one of 4 is not. A limit of 0 is full
    // even while the text is selected, since 0 >= 0.
    return m_maxTextLength != -1 && kept >= m_maxTextLength;
}

// Expects a text part and a character that canTakeChar has accepted; both callers see to this,
// which also makes the cast to char16_t lossless. A full field returns before the selection is
// cleared, so a refused character does not cost the selected text.
bool CEditNode::insertTyped(char32_t character) {
    if (isFull()) {
        return false;
    }
    if (m_allSelected) {
        m_allSelected = false;
        m_textPart->setText(core::CStringW());
        m_caretLine = 0;
        m_caretColumn = -1;
        updateSelection();
    }
    // The caret follows the character, wherever the lines now break.
    const int32_t index = m_textPart->getTextIndex(m_caretLine, m_caretColumn + 1);
    m_textPart->insertChar(static_cast<char16_t>(character), m_caretLine, m_caretColumn + 1);
    // The index was read before the insertion, while the caret still matched the layout. An index
    // of 3 asks for the caret before index 4, right behind the new character, even if that now
    // stands on another line. Without a usable index the column moves on by one; the upper bound
    // keeps index + 1 from overflowing.
    if (index >= 0 && index < INT32_MAX) {
        m_textPart->findCaretBefore(index + 1, m_caretLine, m_caretColumn);
    } else {
        ++m_caretColumn;
    }
    finishEdit();
    return true;
}

bool CEditNode::OnEventCharacter(CEventCharacter* event) {
    if (m_textPart == nullptr || isInKeyDelay()) {
        return true;
    }
    if (canTakeChar(event->getCodePoint())) {
        insertTyped(event->getCodePoint());
    }
    return true;
}

// Edits by key or character end here. m_text is taken from the part before the event is posted, so
// a receiver that calls getText sees the new text.
bool CEditNode::finishEdit() {
    m_text = m_textPart->getText();
    updateCursor();
    postValueChanged(this);
    return true;
}

bool CEditNode::finishMove() {
    updateCursor();
    return true;
}

// Needs m_caretLine above 0. After a line of 5 characters, column 5 is the hard break itself;
// erasing it leaves the caret at column 4 of that line, behind its last character, with the lower
// line's text now following.
void CEditNode::joinWithLineBefore() {
    const int32_t above = m_caretLine - 1;
    const int32_t length = getLineLength(above);
    if (m_textPart->isHardBreak(static_cast<uint32_t>(above))) {
        // The break right after the line above, a CR LF pair as one.
        m_textPart->eraseChar(above, length);
        m_caretColumn = length - 1;
        m_caretLine = above;
        return;
    }
    // A wrapped line has no break of its own: the character before the caret goes, the blank the
    // wrap left on no line or the line above's last, and the caret stays where it stood.
    const int32_t index = m_textPart->getTextIndex(m_caretLine, -1);
    m_textPart->eraseChar(m_caretLine, -1);
    m_textPart->findCaretBefore(index, m_caretLine, m_caretColumn);
}

// Works in three stages: Backspace or Delete erases a selected text whole, then Enter and the
// moving keys drop the selection, then the key is carried out. Other keys keep the selection so
// that insertTyped can replace it.
bool CEditNode::OnEventKeyDown(CEventKeyDown* event) {
    if (m_textPart == nullptr || isInKeyDelay()) {
        return true;
    }
    const uint32_t key = event->getKeyCode();
    if (m_allSelected && (key == host::KEY_BACKSPACE || key == host::KEY_DELETE)) {
        m_allSelected = false;
        m_textPart->setText(core::CStringW());
        m_caretLine = 0;
        m_caretColumn = -1;
        updateSelection();
        return finishEdit();
    }
    const bool typing = key != host::KEY_ENTER && key != host::KEY_END && key != host::KEY_HOME &&
                        key != host::KEY_LEFT && key != host::KEY_UP && key != host::KEY_RIGHT &&
                        key != host::KEY_DOWN;
    if (!typing) {
        // A caret move or a line break ends the selection; the caret stays where it was.
        dropSelection();
    }
    switch (key) {
    case host::KEY_BACKSPACE:
        if (m_caretColumn >= 0) {
            m_textPart->eraseChar(m_caretLine, m_caretColumn);
            --m_caretColumn;
            return finishEdit();
        }
        if (m_caretLine <= 0) {
            return true;
        }
        joinWithLineBefore();
        return finishEdit();
    case host::KEY_ENTER:
        // The selection has been dropped by now, so isFull counts the whole text: with a limit of
        // 5 and 5 selected characters, a letter would replace them but Enter does nothing.
        if (isFull() || (m_maskFlags != -1 && (m_maskFlags & INPUT_MASK_LINE_BREAKS) == 0)) {
            return true;
        }
        m_textPart->insertChar(kLineFeed, m_caretLine, m_caretColumn + 1);
        ++m_caretLine;
        m_caretColumn = -1;
        return finishEdit();
    case host::KEY_END:
        m_caretColumn = getLineLength(m_caretLine) - 1;
        return finishMove();
    case host::KEY_HOME:
        m_caretColumn = -1;
        return finishMove();
    case host::KEY_LEFT:
        // From before a line's first character to after the last one of the line above.
        if (m_caretColumn >= 0) {
            --m_caretColumn;
        } else if (m_caretLine > 0) {
            --m_caretLine;
            m_caretColumn = getLineLength(m_caretLine) - 1;
        }
        return finishMove();
    case host::KEY_UP:
    case host::KEY_DOWN: {
        const bool up = event->getKeyCode() == host::KEY_UP;
        const int32_t next = up ? m_caretLine - 1 : m_caretLine + 1;
        if (next < 0 || static_cast<uint32_t>(next) >= m_textPart->getLineCount()) {
            return CControlNode::OnEventKeyDown(event);
        }
        m_caretLine = next;
        const int32_t length = getLineLength(next);
        // A shorter line pulls the column in: from column 7, a line of 4 characters gives 3 and an
        // empty line -1. The old column is not remembered.
        if (m_caretColumn >= length) {
            m_caretColumn = length - 1;
        }
        return finishMove();
    }
    case host::KEY_RIGHT: {
        const int32_t length = getLineLength(m_caretLine);
        ++m_caretColumn;
        // On a line of 3 characters, column 2 steps to 3, is set back to 2, then becomes -1 on the
        // next line. On the last line it stays at 2, so the caret cannot run past the text.
        if (m_caretColumn >= length) {
            m_caretColumn = length - 1;
            if (static_cast<uint32_t>(m_caretLine) + 1 < m_textPart->getLineCount()) {
                ++m_caretLine;
                m_caretColumn = -1;
            }
        }
        return finishMove();
    }
    case host::KEY_DELETE:
        m_textPart->eraseChar(m_caretLine, m_caretColumn + 1);
        return finishEdit();
    default: {
        const char16_t character = event->getChar();
        if (!canTakeChar(character)) {
            return CControlNode::OnEventKeyDown(event);
        }
        insertTyped(character);
        return true;
    }
    }
}

// Defaults are left out, and deserialize leaves a setting alone when its key is missing, so the
// tests here must match the initial values of the fields.
void CEditNode::serialize(CProperties* properties) const {
    CControlNode::serialize(properties);
    if (properties == nullptr) {
        return;
    }
    if (!m_text.empty()) {
        properties->setStringW("Text", m_text);
    }
    if (m_maxTextLength != -1) {
        properties->setInt("MaxTextLength", m_maxTextLength);
    }
    if (!m_inputMask.empty()) {
        properties->setString("InputMask", m_inputMask);
    }
}

void CEditNode::deserialize(CProperties* properties) {
    CControlNode::deserialize(properties);
    if (properties == nullptr) {
        return;
    }
    if (properties->hasProperty("Text")) {
        // A loaded text longer than the limit is kept whole, since the limit is tested only when
        // something is typed.
        setText(properties->get("Text").toStringW());
    }
    if (properties->hasProperty("MaxTextLength")) {
        m_maxTextLength = getPropertyInt(properties->get("MaxTextLength"));
    }
    if (properties->hasProperty("InputMask")) {
        setInputMask(getPropertyText(properties->get("InputMask")));
    }
}

} // namespace scene
} // namespace tov

#pragma once

#include "engine/core/Strings.h"
#include "engine/scene/ControlNode.h"

#include <cstdint>

namespace tov {

class CEventCharacter;

namespace scene {

class CTextNode;

// The flags an input mask's letters stand for; a set mask accepts only what its flags name.
enum EInputMaskFlag : int32_t {
    // "0": the digits 0 to 9.
    INPUT_MASK_DIGITS = 1,
    // "A": letters (the Unicode letter classes).
    INPUT_MASK_LETTERS = 2,
    // "S": blanks (tab, space, no-break space).
    INPUT_MASK_BLANKS = 4,
    // "R": carriage return and line feed, and Enter.
    INPUT_MASK_LINE_BREAKS = 16,
    // "T": tab.
    INPUT_MASK_TABS = 32,
};

// A text-entry control ("EditNode", type id 12). Its text is shown as typed (never translated)
// and laid out by the text node "Text" of its template; a caret, a line and a column of that
// layout (the character it stands after; -1 before a line's first), is shown by the node "Cursor"
// inside the text part while the field has the focus. Typing (the key-downs' characters and the
// character events) inserts at the caret, Backspace and Delete erase, Enter breaks the line, Home,
// End and the arrows move the caret, a click places it. The whole text may be selected: typing
// then replaces it, Backspace and Delete erase it, a caret move ends the selection; the node
// "Selection" inside the text part, when there is one, covers the text while it is selected and
// focused. An input mask, a maximum length and the text part's font (a character it has no glyph
// for is refused whole) restrict typing; every edit posts the value-changed event (68) to the
// parent. Keys that arrive within the key delay after the text was set are swallowed. Main thread
// only.
class CEditNode : public CControlNode {
    TOV_NODE_TYPE(CEditNode, CControlNode, 12)
    // The control's map, then 39 to OnEventCharacter.
    TOV_DECLARE_EVENT_HANDLER_MAP()

    // As the control's constructor; no text, no limit, no mask, a key delay of 100 ms.
    CEditNode(const content::CCreationParams& params, CBaseNode* parent, CSceneManager* sceneManager);

    // The control's list, then "Text", "MaxTextLength", "InputMask".
    const PropertyList& getPropertyList() const override;
    static const PropertyList& getStaticPropertyList();
    using CControlNode::clone;
    CBaseNode* clone(CBaseNode* parent, CSceneManager* sceneManager) const override;
    // "EditNode". Static storage.
    const core::CStringW& getClassName() const override;
    const core::CStringW& getTypeName() const override;
    // The control's copy; from an edit field also its text, limit and mask.
    void copyFrom(const CBaseNode* source, CSceneManager* sceneManager) override;
    // The control's, then the cursor part shows exactly while the field is focused.
    void setFocus(bool focus) override;
    // With a scene manager: the control's, then the parts are looked up again ("Text", a text node
    // among the template root's direct children; "Cursor" among the text part's) and the text is
    // set again, which resets the caret and the key delay. Nothing without a scene manager.
    void applyTemplate() override;
    // A click that the control takes places the caret at the character under the pointer; true.
    // False when the control declines the click.
    bool OnEventMouseLeftDown(CEventMouseLeftButtonDown* event) override;
    // Edits and caret moves (true); keys the field does not use go to the control's navigation.
    bool OnEventKeyDown(CEventKeyDown* event) override;
    // The control's (false).
    bool OnEventKeyUp(CEventKeyUp* event) override;
    // A whole typed character that no key-down carried: inserted as a key-down's character is,
    // or refused whole. True (swallowed in the key delay, refused or inserted).
    bool OnEventCharacter(CEventCharacter* event);

    // The control's keys, then "Text", "MaxTextLength" and "InputMask" when not at their defaults.
    void serialize(CProperties* properties) const override;
    // The control's keys, then each of the three present ("Text" through setText).
    void deserialize(CProperties* properties) override;

    // The text (kept equal to the text part's raw text after every edit).
    const core::CStringW& getText() const { return m_text; }
    // Stores text; with a text part, shows it, puts the caret after the last character of the last
    // line and restarts the key delay at the device timer's real time. Posts nothing; neither the
    // limit nor the mask applies.
    void setText(const core::CStringW& text);
    // The most characters typing may bring the text to; -1 for no limit.
    int32_t getMaxTextLength() const { return m_maxTextLength; }
    void setMaxTextLength(int32_t length) { m_maxTextLength = length; }
    // Stores the mask letters ("0", "A", "S", "R", "T" in either case; others ignored) and derives
    // the flags: -1 (anything) for an empty mask, else the EInputMaskFlag bits of its letters.
    void setInputMask(const core::CString& mask);
    const core::CString& getInputMask() const { return m_inputMask; }
    int32_t getInputMaskFlags() const { return m_maskFlags; }
    // Whether typing character is accepted: never the control characters below 32 other than tab,
    // CR and LF, nor 127; anything else without a mask; with one, CR and LF with "R", tab with "T",
    // and the digits, letters and blanks of its classes.
    bool isCharAllowed(char16_t character) const;
    // Whether the field can take typed character (a code point): the mask allows it, it is one
    // UTF-16 unit (no surrogate half) and, but for tab, CR and LF, the text part's font, when it
    // has one, has its glyph. The length limit is not asked.
    bool canTakeChar(char32_t character) const;
    // Selects the whole text (nothing for an empty text); the selection lasts until an edit or a
    // caret move, and survives setText of another text that is not empty.
    void selectAll();
    bool isAllSelected() const { return m_allSelected; }
    // Keys this soon (ms) after setText are swallowed.
    uint32_t getKeyDelay() const { return m_keyDelay; }
    void setKeyDelay(uint32_t ms) { m_keyDelay = ms; }

    // The caret: a line of the text part's layout and the column of the character it stands after
    // (-1: before the first).
    int32_t getCaretLine() const { return m_caretLine; }
    int32_t getCaretColumn() const { return m_caretColumn; }
    // Moves the cursor part to the caret: the left edge of the line's first character for column
    // -1 (the line's start when it is empty), else the right edge of the column's character, at
    // the line's top. Nothing without both parts.
    void updateCursor();
    // The parts, borrowed; null when the template has none.
    CTextNode* getTextPart() const { return m_textPart; }
    CBaseNode* getCursorPart() const { return m_cursorPart; }
    CBaseNode* getSelectionPart() const { return m_selectionPart; }

protected:
    // Releases both parts.
    ~CEditNode() override;

private:
    // The number of characters of a laid-out line; 0 past the last.
    int32_t getLineLength(int32_t line) const;
    // Whether the key delay still runs: the device timer's real time is not past the text set time
    // plus the delay. False without a device, which has no timer to measure it with.
    bool isInKeyDelay() const;
    // The results of the key table: Text taken from the text part, the cursor moved and 68 posted;
    // or only the cursor moved. Both true.
    bool finishEdit();
    bool finishMove();
    // Whether Text holds MaxTextLength characters or more.
    bool isFull() const;
    // Backspace with the caret before the first character of a line below the first.
    void joinWithLineBefore();
    // Inserts character at the caret, replacing the whole text while it is selected; true when
    // it went in (68 posted), false when the field refuses it or is full.
    bool insertTyped(char32_t character);
    // Ends the selection (no edit).
    void dropSelection();
    // Shows the selection part over the text exactly while the whole text is selected and the
    // field is focused.
    void updateSelection();

    // One reference each.
    CTextNode* m_textPart = nullptr;
    CBaseNode* m_cursorPart = nullptr;
    CBaseNode* m_selectionPart = nullptr;
    bool m_allSelected = false;
    int32_t m_caretLine = 0;
    int32_t m_caretColumn = -1;
    // Real time in ms of the last setText with a text part.
    uint32_t m_textSetTime = 0;
    core::CStringW m_text;
    int32_t m_maxTextLength = -1;
    core::CString m_inputMask;
    int32_t m_maskFlags = -1;
    uint32_t m_keyDelay = 100;
};

} // namespace scene
} // namespace tov

#pragma once

#include "engine/core/Array.h"
#include "engine/core/Map.h"
#include "engine/core/Strings.h"
#include "engine/scene/BaseNode.h"
#include "engine/video/Material.h"
#include "engine/video/QuadBatcher.h"

#include <cstdint>

namespace tov {

namespace video {
class CFont;
class CTextureContent;
} // namespace video

namespace scene {

// Horizontal alignments of a text ("TextHAlign"); any other value aligns left.
enum ETextHAlign : int32_t {
    TEXT_HALIGN_LEFT = 1,
    TEXT_HALIGN_CENTER = 2,
    TEXT_HALIGN_RIGHT = 3,
    TEXT_HALIGN_JUSTIFIED = 4,
};

// Vertical alignments of a text ("TextVAlign"); any other value aligns to the top.
enum ETextVAlign : int32_t {
    TEXT_VALIGN_TOP = 1,
    TEXT_VALIGN_CENTER = 2,
    TEXT_VALIGN_BOTTOM = 3,
};

// Shows a text in a bitmap font inside Bounds ("TextNode", type id 2). The text is a template:
// each %key% is replaced by the dictionary's phrase when the text is set. The translated text is
// broken into lines (hard breaks; word or character wrap at the Bounds width), aligned and turned
// into one textured quad per glyph, in the node's local space; the absolute transform applies when
// it draws. Lines and glyphs are laid out again whenever the text, font or layout values change.
class CTextNode : public CBaseNode {
    TOV_NODE_TYPE(CTextNode, CBaseNode, 2)

    // As the base node's constructor; no font, no text, scale 1, left and top aligned, no wrap.
    CTextNode(const content::CCreationParams& params, CBaseNode* parent, CSceneManager* sceneManager);

    // The base node's list, then "Kerning", "FontScale", "TextHAlign", "TextVAlign", "WordWrap",
    // "Text", "Font".
    const PropertyList& getPropertyList() const override;
    static const PropertyList& getStaticPropertyList();
    using CBaseNode::clone;
    CBaseNode* clone(CBaseNode* parent, CSceneManager* sceneManager) const override;
    // "TextNode". Static storage.
    const core::CStringW& getClassName() const override;
    const core::CStringW& getTypeName() const override;
    // One entry without a texture when a font and a text are set and the absolute alpha is not 0;
    // then the children's entries, in order.
    void collectRenderEntries(CRenderList& list) override;
    // Sets the absolute transform, its x and y snapped to whole units and its depth 0, as the
    // driver's world transform, adds the glyphs to the quad batcher one font page after another,
    // flushes, and restores the identity. Nothing without a driver (not owned).
    void render(video::IDriver* driver) override;
    // Whether the node is visible and point lies inside Bounds (containsPoint).
    bool hitTest(const core::CVector3d& point) override;
    // The base node's, then the glyphs' colour.
    void updateWorldColor() override;
    // The base node's copy; from a text node also its layout values, material, texts (not
    // translated again) and font, then the lines and glyphs are laid out again.
    void copyFrom(const CBaseNode* source, CSceneManager* sceneManager) override;
    // The base node's keys, then those of "Kerning", "FontScale", "TextHAlign", "TextVAlign",
    // "WordWrap", "Font", "Text" that differ from the defaults.
    void serialize(CProperties* properties) const override;
    // The base node's keys, then each of the text node's present, in the same order ("Text" is
    // translated as it is set).
    void deserialize(CProperties* properties) override;

    // Takes text as the template, translates it through the dictionary and lays it out; nothing
    // when it equals the current text.
    void setText(const core::CStringW& text);
    // The text as set, %key% parts included.
    const core::CStringW& getText() const { return m_text; }
    // The text after translation, which the lines are made of.
    const core::CStringW& getDisplayText() const { return m_displayText; }
    // Whether the text is translated (the default); off, it is shown as set, "%" and all (what a
    // player typed). Lays the text out again when it changes.
    void setTranslated(bool translated);
    bool isTranslated() const { return m_translated; }
    // Holds font (may be null) with a reference of its own in place of the old one and lays the
    // text out again; nothing when it is the current font.
    void setFont(video::CFont* font);
    // The font, not referenced for the caller; null when none.
    video::CFont* getFont() const { return m_font; }
    // Requests the font at path (relative to the current base folder) through the node's content
    // manager and sets it; a failed request sets no font.
    void loadFont(const core::CStringW& path);
    // The font's content name; empty without a font.
    core::CStringW getFontName() const;

    // Added to every advance (x) and every line spacing (y), in font units before FontScale.
    void setKerning(const core::CVector2d& kerning);
    const core::CVector2d& getKerning() const { return m_kerning; }
    // The factor on every font measure.
    void setFontScale(float scale);
    float getFontScale() const { return m_fontScale; }
    // Whether lines wrap at the Bounds width.
    void setWordWrap(bool wrap);
    bool getWordWrap() const { return m_wordWrap; }
    // ETextHAlign; lays the glyphs out again (the trimming that centred and justified lines ask
    // for waits for the next line breaking).
    void setTextHAlign(int32_t align);
    int32_t getTextHAlign() const { return m_hAlign; }
    // ETextVAlign; lays the glyphs out again.
    void setTextVAlign(int32_t align);
    int32_t getTextVAlign() const { return m_vAlign; }

    // Breaks the display text into lines: CR, LF and CR LF end a line; with WordWrap and a font a
    // line that would grow past the Bounds width ends at its last space, or after its last
    // punctuation mark (the dictionary's "PunctuationMarks", else "-.,;:!?") or, when the
    // dictionary's "IsCharWrapOn" is "true", after any character. Centred and justified lines are
    // trimmed of blanks.
    void rewrapLines();
    // Turns the lines into glyph quads: aligned, placed with the font's offsets, kerning pairs and
    // a half unit of widening on each side, justified lines widened at their spaces.
    void layoutGlyphs();

    // The top of a line in local units, rounded to a whole unit, by TextVAlign; for a line past
    // the last, the top offset alone.
    float getLineTop(uint32_t line) const;
    // The left end of a line in local units, rounded to a whole unit, by TextHAlign.
    float getLineLeft(uint32_t line) const;
    // The laid-out width of a line; 0 past the last line.
    float getLineWidth(uint32_t line) const;
    // FontScale x (the font's line height + its global kerning y + Kerning.y) x the line count.
    float getTextHeight() const;
    // The width of the widest laid-out line.
    float getTextWidth() const { return m_textWidth; }
    // The lines (at least one, maybe empty) and whether each ended at a hard break.
    uint32_t getLineCount() const { return m_lines.size(); }
    const core::CStringW& getLine(uint32_t line) const { return m_lines[line]; }
    bool isHardBreak(uint32_t line) const { return m_hardBreaks[line]; }

    // One quad per drawn glyph in text order, in local space.
    const core::CArray<video::SQuadRecord>& getGlyphQuads() const { return m_glyphQuads; }
    // The glyph quad at position index of the drawing order (by material), not owned.
    const video::SQuadRecord* getSortedGlyphQuad(uint32_t index) const {
        return m_sortedGlyphQuads[index].quad;
    }
    // The glyph index at which line starts; the glyph count past the last line.
    uint32_t getLineGlyphStart(uint32_t line) const;

    // The rectangle of glyph index (its quad's top-left to bottom-right corner); for any other
    // index the empty rectangle at the first line's start.
    core::CRect<float> getGlyphRect(int32_t index) const;
    // The rectangle of the glyph at column of line.
    core::CRect<float> getCharPosition(int32_t line, int32_t column) const;
    // The glyph under point (in local space), with its line and its column (the position before
    // it: -1 at a line's start), lines taken as centred and spaced by the bare line height. -1
    // without a font or with a line height of 0; line 0, column -1 and -1 above the first line.
    int32_t hitTestChar(const core::CVector3d& point, int32_t& line, int32_t& column) const;
    // Inserts character into the text at column of line (line breaks of the text counted) when
    // that lies inside the text or at its end, then translates and lays the text out again.
    void insertChar(char16_t character, int32_t line, int32_t column);
    // Erases the character (a CR LF pair as one) at column of line when that lies inside the
    // text, then translates and lays the text out again.
    void eraseChar(int32_t line, int32_t column);
    // The index into the text of column on line: where the line starts in the text (the breaks
    // before it and the blanks a wrap or a trim left on no line counted) plus column; -1 before
    // the text, INT32_MAX past its end.
    int32_t getTextIndex(int32_t line, int32_t column) const;
    // The caret standing before the character at index of the text, as the line and the column
    // of the character before it: the last line starting at or before index, column -1 at its
    // start and its last character at most.
    void findCaretBefore(int32_t index, int32_t& line, int32_t& column) const;

protected:
    // Releases the font.
    ~CTextNode() override;

private:
    // A glyph quad in drawing order: quads sharing a page material become neighbours.
    struct SSortedGlyph {
        const video::SQuadRecord* quad;
        bool operator<(const SSortedGlyph& other) const;
    };
    // The material of one font page, made from the template with the page's driver texture.
    struct SGlyphMaterial {
        const video::CTextureContent* page = nullptr;
        video::CMaterial material;
    };

    // The display text translated again from the text, broken and laid out.
    void translateAndLayOut();
    // The material of page, made when the page has none yet.
    const video::CMaterial* getGlyphMaterial(const video::CTextureContent* page);
    // The gaps added at the spaces of a justified line.
    void getJustificationGaps(uint32_t line, core::CArray<float>& gaps) const;

    video::CFont* m_font = nullptr;
    core::CVector2d m_kerning;
    float m_fontScale = 1.0f;
    core::CStringW m_text;
    float m_textWidth = 0.0f;
    int32_t m_hAlign = TEXT_HALIGN_LEFT;
    int32_t m_vAlign = TEXT_VALIGN_TOP;
    bool m_wordWrap = false;
    core::CStringW m_displayText;
    bool m_translated = true;
    core::CArray<core::CStringW> m_lines;
    core::CArray<float> m_lineWidths;
    core::CArray<bool> m_hardBreaks;
    // Where each line starts in the display text.
    core::CArray<uint32_t> m_lineStarts;
    // The glyph index at which each line starts, kept by the layout; one more at the end.
    core::CArray<uint32_t> m_lineGlyphStarts;
    video::CMaterial m_material;
    core::CArray<video::SQuadRecord> m_glyphQuads;
    core::CArray<SSortedGlyph> m_sortedGlyphQuads;
    core::CMap<const video::CTextureContent*, SGlyphMaterial> m_glyphMaterials;
};

} // namespace scene
} // namespace tov

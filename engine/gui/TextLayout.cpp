// The text node's line breaking, glyph layout and the character operations of edit fields.

#include "engine/gui/TextNode.h"

#include "engine/io/Dictionary.h"
#include "engine/platform/EngineServices.h"
#include "engine/video/AtlasTexture.h"
#include "engine/video/DeviceTexture.h"
#include "engine/video/Font.h"
#include "engine/video/TextureContent.h"

#include <cmath>

namespace tov {
namespace scene {

namespace {

constexpr char16_t kCarriageReturn = 13;
constexpr char16_t kLineFeed = 10;
constexpr char16_t kSpace = u' ';
// Glyphs are widened by half a unit on each side, their texture rectangles by half a texel.
constexpr float kHalf = 0.5f;

// Null while the engine services or their dictionary are absent, so callers test the result before
// using it.
CDictionary* getDictionary() {
    CEngineServices* services = getEngineServices();
    return services != nullptr ? services->getDictionary() : nullptr;
}

// The characters after which a line may break: the dictionary's "PunctuationMarks", or the
// engine's marks when the dictionary has none.
core::CStringW getPunctuationMarks(CDictionary* dictionary) {
    // This text serves both for having no dictionary and as the result to compare a lookup with,
    // so one comparison below picks the engine's marks in both cases.
    static const core::CStringW s_missing(u"%PunctuationMarks%");
    core::CStringW marks = dictionary != nullptr ? dictionary->getText("PunctuationMarks") : s_missing;
    return marks == s_missing ? core::CStringW(u"-.,;:!?") : marks;
}

// With "IsCharWrapOn" "true" a line may break after any character.
bool isCharWrapOn(CDictionary* dictionary) {
    return dictionary != nullptr && dictionary->getText("IsCharWrapOn") == u"true";
}

// A texel coordinate over a texture of size texels; a texture without texels maps everything to 0.
float toTextureCoordinate(float texel, int32_t size) {
    return size != 0 ? texel / static_cast<float>(size) : 0.0f;
}

} // namespace

// The steps depend on this order: wrapping reads m_displayText, and the glyph layout reads the
// lines and hard breaks that wrapping leaves. The character edits change m_text and then come
// through here, so lines, glyphs and widths follow the new text.
void CTextNode::translateAndLayOut() {
    CDictionary* dictionary = getDictionary();
    m_displayText = dictionary != nullptr && m_translated ? dictionary->translate(m_text) : m_text;
    rewrapLines();
    layoutGlyphs();
}

// Rebuilds three parallel arrays: each line's text, whether a line break character ended it, and
// where it starts in m_displayText. One entry is pushed before the loop, so even an empty text has
// one line; getTextIndex and findCaretBefore index the arrays on that assumption. A text ending in
// a line break gets an empty last line.
void CTextNode::rewrapLines() {
    m_lines.clear();
    m_hardBreaks.clear();
    m_lineStarts.clear();
    m_lines.push_back(core::CStringW());
    m_hardBreaks.push_back(false);
    m_lineStarts.push_back(0);
    CDictionary* dictionary = getDictionary();
    const bool charWrap = isCharWrapOn(dictionary);
    const core::CStringW marks = getPunctuationMarks(dictionary);
    // Without a font nothing can be measured, so lines then end at line break characters alone.
    // The flag also guards the font access in the loop.
    const bool wrap = m_wordWrap && m_font != nullptr;
    const float boundsWidth = getBoundsRef().x;

    const char16_t* text = m_displayText.c_str();
    const uint32_t length = m_displayText.length();
    float width = 0.0f;
    // The line's length when it ends at the last break point (0: none yet; -1 cuts a line that
    // starts with a space to nothing), and where in the text that point lies.
    int32_t breakLength = 0;
    uint32_t breakIndex = 0;
    uint32_t t = 0;
    while (t < length) {
        // Taken anew in each pass, since pushing a line changes which one is last.
        core::CStringW& line = m_lines.back();
        const char16_t c = text[t];
        if (c == kCarriageReturn || c == kLineFeed) {
            // Marks the line being ended, before its successor is pushed. Justification leaves
            // such a line unstretched.
            m_hardBreaks.back() = true;
            // A carriage return followed by a line feed is one break; either of them alone is a
            // break of its own.
            if (c == kCarriageReturn && t + 1 < length && text[t + 1] == kLineFeed) {
                ++t;
            }
        } else {
            if (wrap) {
                // Measured before the character is appended, so width already includes the
                // candidate when it is compared with the bounds.
                width += (m_kerning.x + m_font->getCharSize(c, false).x) * m_fontScale;
            }
            // The break falls at the last break point before the character that overflows.
            if (!(wrap && boundsWidth < width && breakLength != 0)) {
                if (wrap && c == kSpace) {
                    // One less than the length, because the cut keeps breakLength + 1 characters:
                    // the space itself is dropped. At "ab" followed by a space this stores 1, and
                    // the cut keeps "ab".
                    breakLength = static_cast<int32_t>(line.length()) - 1;
                    breakIndex = t;
                } else if (wrap && (charWrap || marks.findLast(c) >= 0)) {
                    // The mark is not in the line yet, so its current length plus the one added by
                    // the cut keeps the mark at the line's end.
                    breakLength = static_cast<int32_t>(line.length());
                    breakIndex = t;
                }
                // Also reached by an overflowing character when the line has no break point yet: a
                // long word runs past the bounds until one turns up.
                line.appendChar(c);
                ++t;
                continue;
            }
            line = line.slice(0, breakLength + 1);
            // Goes back to the break character, and the text after it is measured again on the
            // next line. With "ab cd" and room for four characters, the overflow comes at index 4,
            // t returns to 2, and the new line starts at 3 with "cd".
            t = breakIndex;
        }
        m_lines.push_back(core::CStringW());
        m_hardBreaks.push_back(false);
        width = 0.0f;
        breakLength = 0;
        // One space after a break is dropped.
        if (t + 1 < length && text[t + 1] == kSpace) {
            ++t;
        }
        ++t;
        m_lineStarts.push_back(t);
    }
    if (m_hAlign == TEXT_HALIGN_CENTER || m_hAlign == TEXT_HALIGN_JUSTIFIED) {
        for (uint32_t j = 0; j < m_lines.size(); ++j) {
            core::CStringW& line = m_lines[j];
            // What the trim takes from the front lies before the line's first character.
            const char16_t* units = line.c_str();
            uint32_t leading = 0;
            while (units[leading] == kSpace || units[leading] == u'\t' || units[leading] == kLineFeed ||
                   units[leading] == kCarriageReturn) {
                ++leading;
            }
            // Keeps the start on the line's first remaining character, so that columns still
            // convert to the right text index after the trim. It has to be counted before trim()
            // changes the line.
            m_lineStarts[j] += leading;
            line.trim();
        }
    }
}

float CTextNode::getLineTop(uint32_t line) const {
    const uint32_t count = m_lines.size();
    const float lineHeight = m_font != nullptr ? m_font->getLineHeight() * m_fontScale : 0.0f;
    const float spacing =
        m_font != nullptr ? m_fontScale * (m_font->getGlobalKerning().y + m_kerning.y) : m_kerning.y;
    float offset = 0.0f;
    if (m_vAlign == TEXT_VALIGN_CENTER || m_vAlign == TEXT_VALIGN_BOTTOM) {
        const float total =
            count > 1 ? lineHeight + (lineHeight + spacing) * static_cast<float>(count - 1) : lineHeight;
        offset = getBoundsRef().y - total;
        if (m_vAlign == TEXT_VALIGN_CENTER) {
            offset *= 0.5f;
        }
    }
    if (line < count) {
        return core::roundToNearest(offset + (lineHeight + spacing) * static_cast<float>(line));
    }
    return core::roundToNearest(offset);
}

// Left-aligned and justified lines start at 0. In bounds 100 wide, a line of extent 60 starts at
// 20 when centred and at 40 when right-aligned; a line wider than the bounds starts at a negative
// position.
float CTextNode::getLineLeft(uint32_t line) const {
    if (m_hAlign != TEXT_HALIGN_CENTER && m_hAlign != TEXT_HALIGN_RIGHT) {
        return 0.0f;
    }
    float extent = 0.0f;
    if (m_font != nullptr && line < m_lines.size()) {
        extent = m_font->getTextExtent(m_lines[line], m_kerning).x * m_fontScale;
    }
    float start = getBoundsRef().x - extent;
    if (m_hAlign == TEXT_HALIGN_CENTER) {
        start *= 0.5f;
    }
    return core::roundToNearest(start);
}

// Reads what layoutGlyphs measured, hence 0 for a line past the end or when there is no font.
float CTextNode::getLineWidth(uint32_t line) const {
    return line < m_lineWidths.size() ? m_lineWidths[line] : 0.0f;
}

// Counts the spacing after the last line too, unlike the block height in getLineTop: three lines
// of 20 spaced by 4 give 72 here and 68 there.
float CTextNode::getTextHeight() const {
    const float lineHeight = m_font != nullptr
                                 ? m_font->getLineHeight() + m_font->getGlobalKerning().y + m_kerning.y
                                 : m_kerning.y;
    return m_fontScale * lineHeight * static_cast<float>(m_lines.size());
}

// layoutGlyphs adds one entry after the last line's, so the start of line + 1 serves as the end of
// any line, the last included.
uint32_t CTextNode::getLineGlyphStart(uint32_t line) const {
    return line < m_lineGlyphStarts.size() ? m_lineGlyphStarts[line] : m_glyphQuads.size();
}

// Leaves gaps empty for a line that is not to be stretched: the last one, one ended by a line
// break character, or one without spaces. The font is used unchecked, as layoutGlyphs calls this
// after its own null test.
void CTextNode::getJustificationGaps(uint32_t line, core::CArray<float>& gaps) const {
    gaps.setCount(0);
    if (m_hAlign != TEXT_HALIGN_JUSTIFIED || line + 1 >= m_lines.size() || m_hardBreaks[line]) {
        return;
    }
    const core::CStringW& text = m_lines[line];
    uint32_t spaces = 0;
    for (const char16_t* c = text.c_str(); *c != 0; ++c) {
        spaces += *c == kSpace ? 1 : 0;
    }
    if (spaces == 0) {
        return;
    }
    // Both in node units: the free width shared out in whole units.
    float free = getBoundsRef().x - m_font->getTextExtent(text, core::CVector2d()).x * m_fontScale;
    // Rounding may overshoot, and the loop takes the excess back from the gap that uses up the
    // free width. For 11 units over 4 spaces the gap is 3, giving 3, 3, 3, 2. For 2 units over 3
    // spaces it is 1, and the loop stops after two gaps, so there can be fewer gaps than spaces.
    const float gap = core::roundToNearest(free / static_cast<float>(spaces));
    for (uint32_t k = 0; k < spaces; ++k) {
        gaps.push_back(gap);
        free -= gap;
        if (free <= 0.0f) {
            gaps.back() = gap + free;
            break;
        }
    }
}

// One material per texture page, copied from m_material when the page's entry has no texture yet
// and reused afterwards. Quads store the returned address, so an entry must stay in place as long
// as quads refer to it.
const video::CMaterial* CTextNode::getGlyphMaterial(const video::CTextureContent* page) {
    SGlyphMaterial& entry = m_glyphMaterials[page];
    if (entry.material.layerCount == 0 || entry.material.layers[0].texture == nullptr) {
        entry.page = page;
        entry.material = m_material;
        entry.material.layers[0].texture = page->getTexture();
    }
    return &entry.material;
}

// Turns the lines into one quad per drawable character, in text order, and records line widths and
// glyph starts. The results are emptied before the font test, so without a font the accessors find
// no glyphs rather than old ones.
void CTextNode::layoutGlyphs() {
    m_glyphQuads.setCount(0);
    m_sortedGlyphQuads.setCount(0);
    m_lineWidths.setCount(0);
    m_lineGlyphStarts.setCount(0);
    m_textWidth = 0.0f;
    if (m_font == nullptr) {
        return;
    }
    const float s = m_fontScale;
    const core::CVector2d& global = m_font->getGlobalKerning();
    const float baseline = m_font->getGlobalBaseline();
    const float lineAdvance = s * (m_font->getLineHeight() + global.y + m_kerning.y);
    const core::CArray<SAtlasTexture*>& pages = m_font->getTextures();
    const video::CColor color = getAbsoluteColor();
    core::CArray<float> gaps;
    // Only this first top is rounded; later lines add the unrounded advance.
    float y = getLineTop(0);
    for (uint32_t j = 0; j < m_lines.size(); ++j) {
        const core::CStringW& line = m_lines[j];
        m_lineGlyphStarts.push_back(m_glyphQuads.size());
        getJustificationGaps(j, gaps);
        uint32_t nextGap = 0;
        float pen = getLineLeft(j);
        float lineWidth = 0.0f;
        const char16_t* units = line.c_str();
        const uint32_t length = line.length();
        for (uint32_t i = 0; i < length; ++i) {
            const char16_t c = units[i];
            const video::SFontGlyph& glyph = m_font->getGlyph(c);
            const SAtlasTexture* page =
                glyph.textureIndex >= 0 && static_cast<uint32_t>(glyph.textureIndex) < pages.size()
                    ? pages[static_cast<uint32_t>(glyph.textureIndex)]
                    : nullptr;
            const video::CTextureContent* pageTexture = page != nullptr ? page->getTexture() : nullptr;
            const video::IDeviceTexture* texture =
                pageTexture != nullptr ? pageTexture->getTexture() : nullptr;
            // A glyph without a drawable page takes no room either.
            if (texture == nullptr) {
                continue;
            }
            video::SQuadRecord quad;
            quad.material = getGlyphMaterial(pageTexture);
            const core::CSize size = texture->getSize();
            const float uLeft = toTextureCoordinate(glyph.rect.x1 - kHalf, size.width);
            const float vTop = toTextureCoordinate(glyph.rect.y1 - kHalf, size.height);
            const float uRight = toTextureCoordinate(glyph.rect.x2 + kHalf, size.width);
            const float vBottom = toTextureCoordinate(glyph.rect.y2 + kHalf, size.height);
            const float start = pen;
            pen += s * glyph.before.x;
            // The baseline offset is not scaled.
            const float glyphTop = baseline + y + s * glyph.before.y;
            // The half unit lies outside the scale: a glyph 10 wide at scale 2 covers 21 units.
            const float left = pen - kHalf;
            const float right = pen + s * glyph.width + kHalf;
            const float top = glyphTop - kHalf;
            const float bottom = glyphTop + s * glyph.height + kHalf;
            // Clockwise from the top-left. getGlyphRect takes corners 0 and 2 as opposite ones,
            // and hitTestChar takes 0 and 1 as the top edge.
            const float corners[4][4] = {
                {left, top, uLeft, vTop},
                {right, top, uRight, vTop},
                {right, bottom, uRight, vBottom},
                {left, bottom, uLeft, vBottom},
            };
            for (uint32_t k = 0; k < 4; ++k) {
                video::S2DVertex& vertex = quad.vertices[k];
                vertex.x = corners[k][0];
                vertex.y = corners[k][1];
                vertex.depth = 0.0f;
                vertex.color = color;
                vertex.u = corners[k][2];
                vertex.v = corners[k][3];
            }
            const float pair =
                i + 1 < length ? static_cast<float>(m_font->getKerning(c, units[i + 1])) : 0.0f;
            pen += s * (m_kerning.x + glyph.after.x + glyph.width + global.x + pair);
            // The gap list may run out before the line's spaces do; the remaining spaces keep
            // their normal width.
            if (c == kSpace && nextGap < gaps.size()) {
                pen += gaps[nextGap++];
            }
            lineWidth += pen - start;
            m_glyphQuads.push_back(quad);
        }
        m_lineWidths.push_back(lineWidth);
        if (lineWidth > m_textWidth) {
            m_textWidth = lineWidth;
        }
        y += lineAdvance;
    }
    m_lineGlyphStarts.push_back(m_glyphQuads.size());
    // Pointers are taken once every quad is in place.
    for (const video::SQuadRecord& quad : m_glyphQuads) {
        m_sortedGlyphQuads.push_back(SSortedGlyph{&quad});
    }
    // Reorders the pointers alone. m_glyphQuads stays in text order, which glyph indices and line
    // starts rely on, and the pointers hold until the next layout refills it.
    m_sortedGlyphQuads.sort();
}

core::CRect<float> CTextNode::getGlyphRect(int32_t index) const {
    if (index >= 0 && static_cast<uint32_t>(index) < m_glyphQuads.size()) {
        const video::S2DVertex* v = m_glyphQuads[static_cast<uint32_t>(index)].vertices;
        return core::CRect<float>(v[0].x, v[0].y, v[2].x, v[2].y);
    }
    // An index without a glyph, as in an empty text, gives an empty rectangle at the start of the
    // first line.
    const float left = getLineLeft(0);
    const float top = getLineTop(0);
    return core::CRect<float>(left, top, left, top);
}

core::CRect<float> CTextNode::getCharPosition(int32_t line, int32_t column) const {
    if (line < 0) {
        return getGlyphRect(-1);
    }
    // Summed in 64 bits so that an extreme column cannot overflow; a sum outside the int range
    // becomes -1, the fallback position.
    const int64_t index = static_cast<int64_t>(getLineGlyphStart(static_cast<uint32_t>(line))) + column;
    return getGlyphRect(index >= 0 && index <= INT32_MAX ? static_cast<int32_t>(index) : -1);
}

int32_t CTextNode::hitTestChar(const core::CVector3d& point, int32_t& line, int32_t& column) const {
    line = 0;
    column = -1;
    if (m_font == nullptr) {
        return -1;
    }
    const float lineHeight = m_font->getLineHeight() * m_fontScale;
    // No line height, no lines to find.
    if (!(lineHeight > 0.0f)) {
        return -1;
    }
    const uint32_t count = m_lines.size();
    const int32_t hit = core::truncateToInt(
        (point.y - (getBoundsRef().y - static_cast<float>(count) * lineHeight) * 0.5f) / lineHeight);
    if (hit < 0 || count == 0) {
        return -1;
    }
    if (static_cast<uint32_t>(hit) >= count) {
        // Below the last line the caret goes behind the last character, and the result is the
        // number of glyphs.
        line = static_cast<int32_t>(count) - 1;
        column = static_cast<int32_t>(m_lines[count - 1].length()) - 1;
        return static_cast<int32_t>(getLineGlyphStart(count));
    }
    line = hit;
    const uint32_t first = getLineGlyphStart(static_cast<uint32_t>(hit));
    const uint32_t end = getLineGlyphStart(static_cast<uint32_t>(hit) + 1);
    for (uint32_t g = first; g < end; ++g) {
        const video::S2DVertex* v = m_glyphQuads[g].vertices;
        // The middle of the glyph decides the side: for one spanning 10 to 20, a point at 12 puts
        // the caret before it, and one at 17 moves on to the next glyph.
        if ((v[0].x + v[1].x) * 0.5f >= point.x) {
            column = static_cast<int32_t>(g - first) - 1;
            return static_cast<int32_t>(g);
        }
    }
    column = static_cast<int32_t>(m_lines[static_cast<uint32_t>(hit)].length()) - 1;
    return static_cast<int32_t>(end);
}

// Adds the column to the line's start. A negative line counts from the start of the text, a line
// past the end from the end of the last line. Results outside the text become -1 or INT32_MAX,
// which both edit functions reject.
int32_t CTextNode::getTextIndex(int32_t line, int32_t column) const {
    const uint32_t count = m_lines.size();
    int64_t index = 0;
    if (line >= 0 && static_cast<uint32_t>(line) < count) {
        index = m_lineStarts[static_cast<uint32_t>(line)];
    } else if (line >= 0) {
        index = static_cast<int64_t>(m_lineStarts[count - 1]) + m_lines[count - 1].length();
    }
    index += column;
    const int64_t length = m_text.length();
    // Anything outside the text is as far outside as an int can say.
    return index < 0 ? -1 : index > length ? INT32_MAX : static_cast<int32_t>(index);
}

void CTextNode::findCaretBefore(int32_t index, int32_t& line, int32_t& column) const {
    uint32_t found = 0;
    for (uint32_t j = 1; j < m_lines.size(); ++j) {
        if (index >= 0 && m_lineStarts[j] <= static_cast<uint32_t>(index)) {
            found = j;
        }
    }
    const int64_t last = static_cast<int64_t>(m_lines[found].length()) - 1;
    const int64_t before = static_cast<int64_t>(index) - m_lineStarts[found] - 1;
    line = static_cast<int32_t>(found);
    column = static_cast<int32_t>(before < -1 ? -1 : before > last ? last : before);
}

void CTextNode::insertChar(char16_t character, int32_t line, int32_t column) {
    const int32_t index = getTextIndex(line, column);
    const int32_t length = static_cast<int32_t>(m_text.length());
    // An index equal to the length is accepted and appends; eraseChar refuses it, having no
    // character there to remove.
    if (index >= 0 && index <= length) {
        core::CStringW text = m_text.slice(0, index);
        text.appendChar(character);
        text += m_text.slice(static_cast<uint32_t>(index), length - index);
        m_text = text;
    }
    translateAndLayOut();
}

void CTextNode::eraseChar(int32_t line, int32_t column) {
    const int32_t index = getTextIndex(line, column);
    const int32_t length = static_cast<int32_t>(m_text.length());
    if (index >= 0 && index < length) {
        const char16_t* text = m_text.c_str();
        // Removes both halves of a pair, as rewrapLines counts them as one break; taking just the
        // carriage return would leave the line feed still breaking the line.
        const bool pair =
            text[index] == kCarriageReturn && index + 1 < length && text[index + 1] == kLineFeed;
        m_text.removeChars(static_cast<uint32_t>(index), pair ? 2 : 1);
    }
    translateAndLayOut();
}

} // namespace scene
} // namespace tov

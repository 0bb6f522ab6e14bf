#include "engine/gui/TextNode.h"

#include "engine/io/Dictionary.h"
#include "engine/platform/EngineServices.h"
#include "engine/video/Font.h"
#include "tests/support/GuiSupport.h"
#include "tests/support/XmlSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace {

using tov::content::CCreationParams;
using tov::core::CRect;
using tov::core::CRefHolder;
using tov::core::CStringW;
using tov::core::CVector2d;
using tov::core::CVector3d;
using tov::scene::CTextNode;
using tov::test::CTestFont;
using tov::test::units;
using tov::test::utf8;
using tov::video::S2DVertex;

// The dictionary belongs to the engine services, not to a fixture or node, so a key set by one
// test or case stays until clear() is called.
tov::CDictionary* dictionary() {
    return tov::getEngineServices()->getDictionary();
}

// Every test starts and ends with an empty dictionary.
class TextLayout : public ::testing::Test {
protected:
    void SetUp() override { dictionary()->clear(); }
    void TearDown() override { dictionary()->clear(); }

    // A text node of the layout font, Bounds width x height.
    CRefHolder<CTextNode> newText(float width, float height = 100) {
        // The holder takes over the reference that new creates. Bounds come before any text
        // because changing them alone does not lay a text out again; callers set the text
        // afterwards and get a layout for this width.
        CRefHolder<CTextNode> node(new CTextNode(CCreationParams(), nullptr, nullptr));
        node->setBounds(CVector3d(width, height, 0));
        node->setFont(font.get());
        return node;
    }

    CRefHolder<CTestFont> font{tov::test::makeLayoutFont()};
};

// Joins the laid-out lines with "|", so a trailing "|" stands for an empty last line: "ab\n" gives
// "ab|". A node with no lines and one with a single empty line both give an empty string.
std::string joinedLines(const CTextNode* node) {
    std::string text;
    for (uint32_t i = 0; i < node->getLineCount(); ++i) {
        text += (i > 0 ? "|" : "") + utf8(units(node->getLine(i)));
    }
    return text;
}

// The left edge of each glyph of line, in text order.
std::vector<float> glyphLefts(const CTextNode* node, uint32_t line) {
    // getLineGlyphStart accepts the index one past the last line and then returns the total number
    // of quads, so the last line needs no special case. Characters without a quad are not in the
    // result.
    std::vector<float> lefts;
    for (uint32_t g = node->getLineGlyphStart(line); g < node->getLineGlyphStart(line + 1); ++g) {
        lefts.push_back(node->getGlyphQuads()[g].vertices[0].x);
    }
    return lefts;
}

// Turns the list into text so that one comparison covers its length and all its values, and a
// failure prints both lists whole. std::to_string writes six decimals, so smaller differences
// pass.
std::string described(const std::vector<float>& values) {
    std::string text;
    for (float value : values) {
        text += (text.empty() ? "" : " ") + std::to_string(value);
    }
    return text;
}

} // namespace

TEST_F(TextLayout, BreaksLinesAtHardBreaksSpacesMarksAndCharacters) {
    // The node's layout values and the dictionary's two keys.
    struct SLayout {
        // The default member values let a case name just the leading fields it changes: {55, true}
        // is a wrapped node 55 wide, left-aligned at scale 1. The hAlign values used here are 1
        // left, 2 centred, 3 right and 4 justified.
        float width = 100;
        bool wrap = false;
        int32_t hAlign = 1;
        float scale = 1;
        CVector2d kerning = CVector2d();
        const char16_t* punctuationMarks = nullptr;
        bool charWrap = false;
    };
    struct Case {
        const char* label;
        const char16_t* text;
        SLayout layout;
        const char* lines;
    };
    // Declared before the table because the cases keep the pointer from c_str(), so the string
    // must outlive them.
    const std::u16string word30(30, u'a');
    // At 10 units a character, "aaaa  bbbb" in a width of 65 fits six characters (60). The break
    // falls at the second space, which is dropped, while the first stays on its line. A line
    // exactly as wide as the node still fits: "ab cd" is 50 in 50, but a kerning of 2 per glyph
    // makes it overflow. Scale 2 in a width of 110 breaks like scale 1 in 55.
    const Case cases[] = {
        {"at the last space", u"aaaa bbbb", {55, true}, "aaaa|bbbb"},
        {"at the second of two spaces", u"aaaa  bbbb", {65, true}, "aaaa |bbbb"},
        {"after a comma", u"aaaa,bbbb", {55, true}, "aaaa,|bbbb"},
        {"not after a comma the dictionary's marks lack",
         u"aaaa,bbbb",
         {55, true, 1, 1, {}, u"/"},
         "aaaa,bbbb"},
        {"after the dictionary's marks", u"aaaa/bbbb", {55, true, 1, 1, {}, u"/"}, "aaaa/|bbbb"},
        {"a long word stays whole", word30.c_str(), {50, true}, "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaa"},
        {"character wrap breaks after the last character that fits",
         word30.c_str(),
         {50, true, 1, 1, {}, nullptr, true},
         "aaaaa|aaaaa|aaaaa|aaaaa|aaaaa|aaaaa"},
        {"without word wrap a line does not break", u"aaaa bbbb", {55, false}, "aaaa bbbb"},
        {"the scale measures", u"aaaa bbbb", {110, true, 1, 2}, "aaaa|bbbb"},
        {"the kerning measures", u"ab cd", {50, true, 1, 1, {2, 0}}, "ab|cd"},
        {"without kerning it fits", u"ab cd", {50, true}, "ab cd"},
        {"CR LF", u"ab\r\ncd", {}, "ab|cd"},
        {"one space after a break is dropped", u"ab\r\n cd", {}, "ab|cd"},
        {"two spaces after a break keep one", u"ab\n  cd", {}, "ab| cd"},
        {"CR alone and LF CR", u"a\rb\n\rc", {}, "a|b||c"},
        {"a trailing LF leaves an empty line", u"ab\n", {}, "ab|"},
        {"a leading space that overflows leaves an empty line", u" aaaaaaa", {50, true}, "|aaaaaaa"},
        {"centred lines are trimmed", u"  hi  ", {100, false, 2}, "hi"},
        {"justified lines are trimmed", u" a b \n c ", {100, false, 4}, "a b|c"},
        {"right-aligned lines keep their spaces", u"  hi  ", {100, false, 3}, "  hi  "},
    };
    for (const Case& c : cases) {
        const SLayout& layout = c.layout;
        // Clearing per case is needed because a case without marks of its own must not inherit "/"
        // from an earlier one.
        dictionary()->clear();
        if (layout.punctuationMarks != nullptr) {
            dictionary()->setText("PunctuationMarks", CStringW(layout.punctuationMarks));
        }
        // The value is compared with its case: "true" turns character wrap on, while "True" leaves
        // it off, as the case of the long word that stays whole shows.
        dictionary()->setText("IsCharWrapOn", CStringW(layout.charWrap ? u"true" : u"True"));
        CRefHolder<CTextNode> node = newText(layout.width);
        node->setWordWrap(layout.wrap);
        node->setTextHAlign(layout.hAlign);
        node->setFontScale(layout.scale);
        node->setKerning(layout.kerning);
        // Set last, so the layout under test sees the width, the alignment, the scale, the kerning
        // and both dictionary keys.
        node->setText(CStringW(c.text));
        EXPECT_EQ(joinedLines(node.get()), c.lines) << c.label;
    }
}

TEST_F(TextLayout, HardBreaksAreFlaggedPerLine) {
    CRefHolder<CTextNode> node = newText(55);
    node->setWordWrap(true);
    node->setText(CStringW(u"aaaa bbbb\r\ncc\n"));
    ASSERT_EQ(joinedLines(node.get()), "aaaa|bbbb|cc|");
    // The flag belongs to the line that ends at the break. "aaaa" ended by wrapping at a space,
    // "bbbb" at the CR LF and "cc" at the LF; the empty last line ends with the text, so it has no
    // break.
    const bool flags[] = {false, true, true, false};
    for (uint32_t i = 0; i < 4; ++i) {
        EXPECT_EQ(node->isHardBreak(i), flags[i]) << "line " << i;
    }
}

TEST_F(TextLayout, JustifiedLinesShareTheirFreeWidthInWholeUnits) {
    struct Case {
        const char* label;
        const char16_t* text;
        float width;
        float scale;
        std::vector<float> lefts;
        float lineWidth;
    };
    // The free width is divided by the number of spaces and rounded to the nearest whole unit. For
    // "a b c d" in 80 that is 10 / 3, so 3 per gap, and the line ends at 79 with the rest left
    // over. For "a b c" in 61 it is 11 / 2 = 5.5, rounded to 6; the last gap then takes 5 so that
    // the line does not pass 61. At scale 2 the free 20 splits into 7, 7 and 6.
    const Case cases[] = {
        {"three gaps of 3", u"a b c d eeee", 80, 1, {-0.5f, 9.5f, 22.5f, 32.5f, 45.5f, 55.5f, 68.5f}, 79},
        {"the last gap takes the overshoot", u"a b c eeee", 61, 1, {-0.5f, 9.5f, 25.5f, 35.5f, 50.5f}, 61},
        {"gaps in node units at scale 2",
         u"a b c d eeee",
         160,
         2,
         {-0.5f, 19.5f, 46.5f, 66.5f, 93.5f, 113.5f, 139.5f},
         160},
        {"a line before a hard break is not widened", u"a b\nc", 80, 1, {-0.5f, 9.5f, 19.5f}, 30},
        {"a line without spaces stays left",
         u"aaaaaaa bb",
         75,
         1,
         {-0.5f, 9.5f, 19.5f, 29.5f, 39.5f, 49.5f, 59.5f},
         70},
    };
    for (const Case& c : cases) {
        CRefHolder<CTextNode> node = newText(c.width);
        node->setWordWrap(true);
        node->setTextHAlign(4);
        node->setFontScale(c.scale);
        node->setText(CStringW(c.text));
        ASSERT_GE(node->getLineCount(), 2u) << c.label;
        EXPECT_EQ(described(glyphLefts(node.get(), 0)), described(c.lefts)) << c.label;
        EXPECT_FLOAT_EQ(node->getLineWidth(0), c.lineWidth) << c.label;
        // The last line is never widened.
        const uint32_t last = node->getLineCount() - 1;
        const std::vector<float> lefts = glyphLefts(node.get(), last);
        for (uint32_t k = 1; k < lefts.size(); ++k) {
            EXPECT_FLOAT_EQ(lefts[k] - lefts[k - 1], 10 * c.scale) << c.label << ": last line, glyph " << k;
        }
    }
}

TEST_F(TextLayout, LinesAlignVerticallyAndHorizontally) {
    struct Case {
        const char* label;
        int32_t hAlign;
        int32_t vAlign;
        float tops[3];
        float lefts[3];
    };
    // Three lines of widths 20, 10 and 30 in a 100 x 100 node.
    const Case cases[] = {
        {"left and top", 1, 1, {0, 20, 40}, {0, 0, 0}},
        {"an unknown value is left and top", 7, 0, {0, 20, 40}, {0, 0, 0}},
        {"centred", 2, 2, {20, 40, 60}, {40, 45, 35}},
        {"right and bottom", 3, 3, {40, 60, 80}, {80, 90, 70}},
        {"justified lines start at 0", 4, 1, {0, 20, 40}, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        CRefHolder<CTextNode> node = newText(100, 100);
        node->setTextHAlign(c.hAlign);
        node->setTextVAlign(c.vAlign);
        node->setText(CStringW(u"ab\nc\ndef"));
        for (uint32_t line = 0; line < 3; ++line) {
            EXPECT_EQ(node->getLineTop(line), c.tops[line]) << c.label << ": line " << line;
            EXPECT_EQ(node->getLineLeft(line), c.lefts[line]) << c.label << ": line " << line;
            // Vertex 0 is the top left corner of a quad. It lies half a unit outside the glyph's
            // cell on both axes, hence the 0.5 taken from the line's position.
            const S2DVertex& first = node->getGlyphQuads()[node->getLineGlyphStart(line)].vertices[0];
            EXPECT_EQ(first.x, c.lefts[line] - 0.5f) << c.label << ": line " << line;
            EXPECT_EQ(first.y, c.tops[line] - 0.5f) << c.label << ": line " << line;
        }
    }
    // Spacing between lines: the node's kerning and the font's, both scaled.
    CRefHolder<CTextNode> node = newText(100, 100);
    font->setAdjustments(CVector2d(0, 3), 0);
    node->setKerning(CVector2d(0, 2));
    node->setFontScale(0.5f);
    node->setText(CStringW(u"a\nb\nc"));
    EXPECT_EQ(node->getLineTop(1), 13.0f) << "floor(12.5 + 0.5)";
    EXPECT_EQ(node->getLineTop(2), 25.0f);
    EXPECT_FLOAT_EQ(node->getTextHeight(), 37.5f);
    EXPECT_EQ(node->getLineTop(3), 0.0f) << "past the last line: the offset alone";
}

TEST_F(TextLayout, GlyphsArePlacedWithOffsetsKerningAndHalfUnitEdges) {
    // The first argument adds 1 to the advance of each glyph and is scaled. The second moves the
    // glyphs down by 2 units whatever the scale: the top of 'a' is 2 - 0.5 = 1.5 at scale 1.5.
    font->setAdjustments(CVector2d(1, 0), 2);
    CRefHolder<CTextNode> node = newText(200);
    node->setFontScale(1.5f);
    node->setKerning(CVector2d(0.5f, 0));
    node->setText(CStringW(u"agkv"));
    const tov::core::CArray<tov::video::SQuadRecord>& quads = node->getGlyphQuads();
    ASSERT_EQ(quads.size(), 4u);
    // Advances at scale 1.5: a 1.5 x (0.5 + 10 + 1) = 17.25; g 1.5 x 2 before, 1.5 x (0.5 + 1 + 8 + 1)
    // after; k 17.25 less 1.5 x 3 for the pair k, v.
    struct Edge {
        const char* glyph;
        float left;
        float right;
        float top;
        float bottom;
    };
    // The edges follow from the pen position and the half unit. 'g' starts at 17.25 + 3 = 20.25
    // and is 1.5 x 8 = 12 wide, so it spans 19.75 to 32.75. Its own vertical offset of 3 is
    // scaled, which puts its top at 2 + 4.5 - 0.5 = 6. 'v' starts at 36 + 17.25 - 4.5 = 48.75.
    const Edge edges[] = {
        {"a", -0.5f, 15.5f, 1.5f, 32.5f},
        {"g", 19.75f, 32.75f, 6.0f, 31.0f},
        {"k", 35.5f, 51.5f, 1.5f, 32.5f},
        {"v", 48.25f, 64.25f, 1.5f, 32.5f},
    };
    for (uint32_t g = 0; g < 4; ++g) {
        const S2DVertex* v = quads[g].vertices;
        EXPECT_FLOAT_EQ(v[0].x, edges[g].left) << edges[g].glyph;
        EXPECT_FLOAT_EQ(v[1].x, edges[g].right) << edges[g].glyph;
        EXPECT_FLOAT_EQ(v[0].y, edges[g].top) << edges[g].glyph;
        EXPECT_FLOAT_EQ(v[2].y, edges[g].bottom) << edges[g].glyph;
        // The corners run top left, top right, bottom right, bottom left, so these four checks
        // prove that the quad is an upright rectangle.
        EXPECT_EQ(v[3].x, v[0].x) << edges[g].glyph;
        EXPECT_EQ(v[2].x, v[1].x) << edges[g].glyph;
        EXPECT_EQ(v[1].y, v[0].y) << edges[g].glyph;
        EXPECT_EQ(v[3].y, v[2].y) << edges[g].glyph;
        EXPECT_EQ(v[0].depth, 0.0f) << edges[g].glyph;
    }
    // Texture coordinates widened by half a texel: 'g' at (100, 100, 108, 116) of 128 x 128.
    const S2DVertex* g = quads[1].vertices;
    EXPECT_FLOAT_EQ(g[0].u, 99.5f / 128);
    EXPECT_FLOAT_EQ(g[0].v, 99.5f / 128);
    EXPECT_FLOAT_EQ(g[2].u, 108.5f / 128);
    EXPECT_FLOAT_EQ(g[2].v, 116.5f / 128);
    EXPECT_EQ(g[1].u, g[2].u);
    EXPECT_EQ(g[3].v, g[2].v);
    // Four plain advances, plus the 2 before 'g', less the 3 for the pair, less 1.5 because 'g'
    // advances by one unit less than 'a' before scaling: 66 in all. The kerning after the last
    // glyph is part of the width.
    EXPECT_FLOAT_EQ(node->getLineWidth(0), 4 * 17.25f + 1.5f * 2 - 1.5f * 3 - 1.5f);
    EXPECT_FLOAT_EQ(node->getTextWidth(), node->getLineWidth(0));
}

TEST_F(TextLayout, MissingGlyphsTakeTheDefaultAndUndrawablePagesLeaveNoGap) {
    CRefHolder<CTextNode> node = newText(200);
    // 'Z' has no glyph and falls back to the space, which still yields a quad and an advance of
    // 10. 'p' and 'j' yield neither, so 'b' starts at 20 and the width is 30 for five characters.
    node->setText(CStringW(u"aZpjb"));
    const tov::core::CArray<tov::video::SQuadRecord>& quads = node->getGlyphQuads();
    ASSERT_EQ(quads.size(), 3u) << "'p' and 'j' have no drawable page";
    const tov::video::SFontGlyph& space = font->getGlyph(u' ');
    EXPECT_FLOAT_EQ(quads[1].vertices[0].u, (space.rect.x1 - 0.5f) / 128) << "'Z' draws the space";
    EXPECT_FLOAT_EQ(quads[1].vertices[0].x, 9.5f);
    EXPECT_FLOAT_EQ(quads[2].vertices[0].x, 19.5f) << "'b' follows 'Z' at once";
    EXPECT_FLOAT_EQ(node->getLineWidth(0), 30);
}

TEST_F(TextLayout, CaretsAndHitsFindTheGlyphsOfLaterLines) {
    CRefHolder<CTextNode> node = newText(100, 100);
    // The 'p' yields no quad, so from 'b' on the quad indices no longer match the character
    // positions. Anything that counts characters instead of quads would point one too far on the
    // later lines.
    node->setText(CStringW(u"apb\ncd\nef"));
    ASSERT_EQ(node->getGlyphQuads().size(), 6u);
    const uint32_t starts[] = {0, 2, 4, 6};
    for (uint32_t line = 0; line < 4; ++line) {
        EXPECT_EQ(node->getLineGlyphStart(line), starts[line]) << "line " << line;
    }
    struct CaretCase {
        int32_t line;
        int32_t column;
        CRect<float> rect;
    };
    const CaretCase carets[] = {
        {0, 0, {-0.5f, -0.5f, 10.5f, 20.5f}},
        {1, 0, {-0.5f, 19.5f, 10.5f, 40.5f}},
        {2, 1, {9.5f, 39.5f, 20.5f, 60.5f}},
        {2, 2, {0, 0, 0, 0}},
        {0, -1, {0, 0, 0, 0}},
        {-1, 0, {0, 0, 0, 0}},
    };
    for (const CaretCase& c : carets) {
        const CRect<float> rect = node->getCharPosition(c.line, c.column);
        const std::string label = "caret at " + std::to_string(c.line) + ", " + std::to_string(c.column);
        EXPECT_EQ(rect.x1, c.rect.x1) << label;
        EXPECT_EQ(rect.y1, c.rect.y1) << label;
        EXPECT_EQ(rect.x2, c.rect.x2) << label;
        EXPECT_EQ(rect.y2, c.rect.y2) << label;
    }
    // Hits take the lines as centred: three lines of 20 start at y 20.
    struct HitCase {
        const char* label;
        CVector3d point;
        int32_t line;
        int32_t column;
        int32_t glyph;
    };
    // The third line is hit between y 60 and 80, although this node draws it at 40. The column is
    // the glyph index less the line's start less 1, so glyph 5 on the line that starts at 4 gives
    // column 0, and -1 means before the first glyph. Below the lines the hit is the end of the
    // text whatever x is; above them no glyph is found.
    const HitCase hits[] = {
        {"before the first glyph of the third line", {0, 65, 0}, 2, -1, 4},
        {"on the second glyph of the third line", {12, 65, 0}, 2, 0, 5},
        {"right of the third line", {100, 65, 0}, 2, 1, 6},
        {"on the second line", {15, 45, 0}, 1, 0, 3},
        {"below the last line", {5, 95, 0}, 2, 1, 6},
        {"above the lines", {5, 0, 0}, 0, -1, -1},
    };
    for (const HitCase& c : hits) {
        // The value 7 occurs in no expected result, so an output that hitTestChar leaves unwritten
        // makes the case fail.
        int32_t line = 7;
        int32_t column = 7;
        EXPECT_EQ(node->hitTestChar(c.point, line, column), c.glyph) << c.label;
        EXPECT_EQ(line, c.line) << c.label;
        EXPECT_EQ(column, c.column) << c.label;
    }
}

TEST_F(TextLayout, AScaleOfZeroHitsNothingAndLaysOutFiniteQuads) {
    CRefHolder<CTextNode> node = newText(100, 100);
    node->setWordWrap(true);
    node->setTextVAlign(2);
    node->setFontScale(0);
    node->setText(CStringW(u"ab cd\nef"));
    // At scale 0 the characters measure nothing, so wrapping has no overflow to act on and just
    // the LF splits the text.
    EXPECT_EQ(joinedLines(node.get()), "ab cd|ef");
    for (const tov::video::SQuadRecord& quad : node->getGlyphQuads()) {
        for (const S2DVertex& v : quad.vertices) {
            EXPECT_TRUE(std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.u) && std::isfinite(v.v));
        }
        // What remains of a glyph is the half unit on each side, a quad 1 unit wide around x = 0.
        EXPECT_EQ(quad.vertices[0].x, -0.5f);
        EXPECT_EQ(quad.vertices[1].x, 0.5f);
    }
    int32_t line = 7;
    int32_t column = 7;
    EXPECT_EQ(node->hitTestChar(CVector3d(1, 50, 0), line, column), -1);
    EXPECT_EQ(line, 0);
    EXPECT_EQ(column, -1);
    // Without a font neither.
    node->setFont(nullptr);
    EXPECT_EQ(node->hitTestChar(CVector3d(1, 50, 0), line, column), -1);
    EXPECT_TRUE(node->getGlyphQuads().empty());
}

TEST_F(TextLayout, EditsMapLinesAndColumnsOntoTheText) {
    struct Case {
        const char* label;
        bool insert;
        int32_t line;
        int32_t column;
        const char16_t* text;
    };
    // Columns count the characters of a line, and the column after the last one addresses its
    // break. Erasing there removes CR and LF together and joins the lines. On the last line that
    // column appends on insert, but there is nothing to erase.
    const Case cases[] = {
        {"insert at the front", true, 0, 0, u"Xab\r\ncd\nef"},
        {"insert on the second line", true, 1, 1, u"ab\r\ncXd\nef"},
        {"insert on the third line", true, 2, 0, u"ab\r\ncd\nXef"},
        {"append at the end", true, 2, 2, u"ab\r\ncd\nefX"},
        {"past the end inserts nothing", true, 2, 3, u"ab\r\ncd\nef"},
        {"before the front inserts nothing", true, 0, -1, u"ab\r\ncd\nef"},
        {"erase a CR LF pair", false, 0, 2, u"abcd\nef"},
        {"erase an LF", false, 1, 2, u"ab\r\ncdef"},
        {"erase a character", false, 1, 0, u"ab\r\nd\nef"},
        {"past the end erases nothing", false, 2, 2, u"ab\r\ncd\nef"},
    };
    for (const Case& c : cases) {
        CRefHolder<CTextNode> node = newText(100);
        node->setText(CStringW(u"ab\r\ncd\nef"));
        if (c.insert) {
            node->insertChar(u'X', c.line, c.column);
        } else {
            node->eraseChar(c.line, c.column);
        }
        EXPECT_EQ(units(node->getText()), c.text) << c.label;
        EXPECT_EQ(units(node->getDisplayText()), c.text) << c.label;
        const std::u16string shown(c.text);
        // CR and LF have no quads, so the expected count is the length of the text without them. A
        // stale layout would keep the old count.
        const size_t glyphs = shown.size() - std::count(shown.begin(), shown.end(), u'\r') -
                              std::count(shown.begin(), shown.end(), u'\n');
        EXPECT_EQ(node->getGlyphQuads().size(), glyphs) << c.label << ": laid out again";
    }
}

/*
 * Checks how a bitmap font measures text, finds glyphs and kerning pairs, and reads and writes its
 * two adjustments. Apart from the last test, fonts are loaded by fontFrom straight from XML text
 * and compared with numbers worked out from that text. The last test requests its fonts from a
 * content manager, where a damaged file may also give nothing. The two corruption tests alter
 * valid text at random from a fixed seed, and mainly ask that loading and measuring return.
 */
#include "engine/video/Font.h"

#include "engine/core/Properties.h"
#include "engine/core/PropertyData.h"
#include "tests/support/ContentLoaderSupport.h"
#include "tests/support/XmlSupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>

using tov::CProperties;
using tov::content::CCreationParams;
using tov::core::CRefHolder;
using tov::core::CStringW;
using tov::core::CVector2d;
using tov::video::CBitmapFont;

namespace {

// A font read from the text of a font file (no content manager: textures stay null).
CRefHolder<CBitmapFont> fontFrom(const std::string& text) {
    // Whether loading succeeds is not looked at, so a damaged text still gives a font, with what
    // was read from it. The reader is released on return, and the font has to do without it.
    CRefHolder<CBitmapFont> font(new CBitmapFont(CCreationParams()));
    CRefHolder<tov::io::CXmlReader> reader(tov::test::readerOf(text));
    font->loadFromXml(reader.get());
    return font;
}

// Advances: X 10 (7 + before 1 + after 2), Y 12, space 4; Q is the tallest line (10 + 3 + 2);
// kerning (1, 2) and the pair X, Y of -3.
const char* const kMeasuredFont = "<Font Type=\"Bitmap\">"
                                  "<Properties><vector2d Name=\"GlobalKerning\" Value=\"1;2\"/></Properties>"
                                  "<c c=\"X\" r=\"0;0;7;10\" b=\"1;0\" a=\"2;0\"/>"
                                  "<c c=\"Y\" r=\"20;0;32;14\"/>"
                                  "<c c=\" \" r=\"40;0;44;4\"/>"
                                  "<c c=\"Q\" r=\"50;0;52;10\" b=\"0;3\" a=\"0;2\"/>"
                                  "<c c=\"W\" r=\"60;0;68;6\" b=\"1;0\" a=\"2;0\" i=\"2\"/>"
                                  "<k c=\"XY\" k=\"-3\"/>"
                                  "</Font>";

} // namespace

TEST(BitmapFont, MeasuresTextWithKerningAndLineBreaks) {
    CRefHolder<CBitmapFont> font = fontFrom(kMeasuredFont);
    ASSERT_EQ(font->getLineHeight(), 15.0f);
    ASSERT_EQ(font->getGlobalKerning(), CVector2d(1, 2));
    struct Case {
        const char16_t* text;
        CVector2d extra;
        CVector2d extent;
    };
    // Global and extra spacing go between neighbours, not after the last: XY is 10 - 3 + 12 + 1 =
    // 20, and YX, which has no pair, is 23. The widest line sets the width. A break adds 15 + 2 +
    // the extra y, so "\n\r", which is two breaks, gives 3 * 15 + 2 * 2 = 49, while "\r\n" is one.
    // Z has no glyph and takes the space's width of 4.
    const Case cases[] = {
        {u"", {0, 0}, {0, 15}},         {u"X", {0, 0}, {10, 15}},      {u"XY", {0, 0}, {20, 15}},
        {u"YX", {0, 0}, {23, 15}},      {u"X\r\nY", {0, 0}, {12, 32}}, {u"X\rY", {0, 0}, {12, 32}},
        {u"X\n\rY", {0, 0}, {12, 49}},  {u"X\n", {0, 0}, {10, 32}},    {u"\n", {0, 0}, {0, 32}},
        {u"Z", {0, 0}, {4, 15}},        {u"XY", {2, 3}, {22, 15}},     {u"X\nY", {0, 3}, {12, 35}},
        {u"XYXY\nX", {0, 0}, {41, 32}},
    };
    for (const Case& c : cases) {
        const CVector2d extent = font->getTextExtent(CStringW(c.text), c.extra);
        EXPECT_EQ(extent, c.extent) << tov::test::utf8(c.text) << " with spacing " << c.extra.x << ", "
                                    << c.extra.y << ": " << extent.x << " x " << extent.y;
    }
}

TEST(BitmapFont, CharSizesAreTheGlyphOrItsAdvance) {
    CRefHolder<CBitmapFont> font = fontFrom(kMeasuredFont);
    struct Case {
        char16_t character;
        bool glyphOnly;
        CVector2d size;
    };
    // The advance includes the global kerning's x even for a single character: W is 8 + 1 + 2 + 1
    // = 12, while getTextExtent leaves it off after the last one. The height stays the glyph's
    // own, without the kerning's y.
    const Case cases[] = {
        {u'W', true, {8, 6}}, {u'W', false, {12, 6}}, {u'X', false, {11, 10}},
        {u'Z', true, {4, 4}}, {u'Z', false, {5, 4}},  {u'Q', true, {2, 10}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(font->getCharSize(c.character, c.glyphOnly), c.size)
            << static_cast<char>(c.character) << (c.glyphOnly ? " glyph only" : " advance");
    }
    EXPECT_EQ(font->getGlyph(u'W').textureIndex, 2);
    EXPECT_EQ(font->getGlyph(u'X').textureIndex, 0) << "the default index";
    EXPECT_EQ(font->getGlyphIndex(u'Z'), 2) << "absent characters take the space's glyph";
}

TEST(BitmapFont, TheFirstGlyphOfACharacterWins) {
    // Indices follow the file: the two A are 0 and 1, B is 2, the c without a character 3 and the
    // one with an empty character 4. Lookup finds the first match, so 1 and 4 count in the total
    // but no character leads to them. B's rectangle lacks its bottom, which reads as 0.
    CRefHolder<CBitmapFont> font =
        fontFrom("<Font Type=\"Bitmap\"><c c=\"A\" r=\"0;0;5;5\"/>"
                 "<c c=\"A\" r=\"0;0;9;9\"/><c c=\"B\" r=\"0;0;3\"/><c r=\"0;0;2;2\"/>"
                 "<c c=\"\" r=\"0;0;6;6\"/></Font>");
    ASSERT_EQ(font->getGlyphs().size(), 5u) << "duplicates stay, unreachable";
    EXPECT_EQ(font->getGlyph(u'A').width, 5.0f);
    EXPECT_EQ(font->getGlyph(u'B').height, -0.0f) << "missing numbers are 0";
    EXPECT_EQ(font->getGlyphIndex(0), 3) << "a glyph without a character maps 0";
    EXPECT_EQ(font->getDefaultGlyph(), 0) << "no space: glyph 0";
    EXPECT_EQ(font->getGlyph(u'?').width, 5.0f) << "measures like glyph 0";
}

TEST(BitmapFont, KerningPairsNeedTwoCharactersAndTheLastAmountStays) {
    // Order matters, so AV says nothing about V before A. A repeated pair overwrites, the reverse
    // of glyphs. Entries of one or three characters are dropped whole: ABC does not count as A, B.
    CRefHolder<CBitmapFont> font =
        fontFrom("<Font Type=\"Bitmap\"><k c=\"AV\" k=\"-2\"/><k c=\"AV\" k=\"-4\"/><k c=\"A\" k=\"9\"/>"
                 "<k c=\"ABC\" k=\"9\"/><k c=\"TT\"/></Font>");
    EXPECT_EQ(font->getKerning(u'A', u'V'), -4);
    EXPECT_EQ(font->getKerning(u'V', u'A'), 0);
    EXPECT_EQ(font->getKerning(u'A', u'B'), 0);
    EXPECT_EQ(font->getKerning(u'T', u'T'), 0) << "default amount";
}

// Without glyphs every character measures with an empty glyph.
TEST(BitmapFont, AFontWithoutGlyphsMeasuresNothing) {
    CRefHolder<CBitmapFont> font = fontFrom("<Font Type=\"Bitmap\"/>");
    EXPECT_EQ(font->getLineHeight(), 0.0f);
    EXPECT_EQ(font->getTextExtent(CStringW(u"abc\ndef"), CVector2d()), CVector2d(0, 0));
    EXPECT_EQ(font->getCharSize(u'a', false), CVector2d(0, 0));
    EXPECT_EQ(font->getGlyph(u'a').width, 0.0f);
}

TEST(Font, ReadsAndWritesItsTwoAdjustments) {
    struct Case {
        const char* name;
        const char* properties;
        CVector2d kerning;
        float baseline;
    };
    // Names are matched together with their type: a vector for GlobalKerning, a float for
    // GlobalBaseline. With the other type the field keeps its default of 0 and nothing is
    // converted.
    const Case cases[] = {
        {"both",
         "<vector2d Name=\"GlobalKerning\" Value=\"2;-1\"/><float Name=\"GlobalBaseline\" Value=\"1.5\"/>",
         {2, -1},
         1.5f},
        {"baseline as a vector", "<vector2d Name=\"GlobalBaseline\" Value=\"3;4\"/>", {0, 0}, 0.0f},
        {"kerning as a float", "<float Name=\"GlobalKerning\" Value=\"3\"/>", {0, 0}, 0.0f},
        {"other entries ignored", "<int Name=\"Size\" Value=\"12\"/>", {0, 0}, 0.0f},
    };
    for (const Case& c : cases) {
        CRefHolder<CBitmapFont> font = fontFrom(std::string("<Font Type=\"Bitmap\"><Properties>") +
                                                c.properties + "</Properties></Font>");
        EXPECT_EQ(font->getGlobalKerning(), c.kerning) << c.name;
        EXPECT_EQ(font->getGlobalBaseline(), c.baseline) << c.name;
    }

    CRefHolder<CBitmapFont> font = fontFrom(kMeasuredFont);
    CRefHolder<CProperties> absent(new CProperties(nullptr));
    absent->setInt("Other", 1);
    font->deserialize(absent.get());
    EXPECT_EQ(font->getGlobalKerning(), CVector2d(1, 2)) << "an absent name leaves the field";

    struct Written {
        const char* name;
        const char* properties;
        uint32_t count;
    };
    // Values equal to the default are not written, and 0.0000005 is close enough to 0 to count as
    // equal. One differing component is enough to write a vector, so 1;0 gives an entry.
    const Written written[] = {
        {"defaults", "", 0},
        {"baseline within the tolerance", "<float Name=\"GlobalBaseline\" Value=\"0.0000005\"/>", 0},
        {"kerning x only", "<vector2d Name=\"GlobalKerning\" Value=\"1;0\"/>", 1},
        {"both",
         "<vector2d Name=\"GlobalKerning\" Value=\"0;1\"/><float Name=\"GlobalBaseline\" Value=\"-2\"/>", 2},
    };
    for (const Written& w : written) {
        CRefHolder<CBitmapFont> read = fontFrom(std::string("<Font Type=\"Bitmap\"><Properties>") +
                                                w.properties + "</Properties></Font>");
        CRefHolder<CProperties> set(new CProperties(nullptr));
        read->serialize(set.get());
        EXPECT_EQ(set->getCount(), w.count) << w.name;
        // These values belong to the last case; another one with a count of 2 would be held to
        // them too.
        if (w.count == 2) {
            EXPECT_EQ(tov::getPropertyVector2d(set->get("GlobalKerning")), CVector2d(0, 1)) << w.name;
            EXPECT_EQ(set->getFloat("GlobalBaseline"), -2.0f) << w.name;
        }
    }
}

// A file cut inside its properties keeps the values read before the cut.
TEST(BitmapFont, AFileCutInsideItsPropertiesKeepsThem) {
    const std::string whole = kMeasuredFont;
    const std::string cut = whole.substr(0, whole.find("</Properties>"));
    EXPECT_EQ(fontFrom(cut)->getGlobalKerning(), CVector2d(1, 2));
}

// Cut and flipped font files read without a crash and measure without one.
TEST(BitmapFont, CorruptFontFilesNeverCrash) {
    const uint32_t seed = 20240611;
    std::mt19937 random(seed);
    const std::string valid = kMeasuredFont;
    // Even rounds cut the text and odd ones overwrite one to eight bytes. The cut length runs from
    // 0 to the full size, so an empty text can come up. Flips start from the full text, which
    // keeps their modulo away from zero.
    for (int round = 0; round < 400; ++round) {
        std::string text = valid;
        if (round % 2 == 0) {
            text.resize(random() % (valid.size() + 1));
        } else {
            for (int flips = 1 + random() % 8; flips > 0; --flips) {
                text[random() % text.size()] = static_cast<char>(random() % 256);
            }
        }
        SCOPED_TRACE("seed " + std::to_string(seed) + ", round " + std::to_string(round));
        CRefHolder<CBitmapFont> font = fontFrom(text);
        // The valid text has nine elements: Font, Properties, vector2d, five c and one k.
        EXPECT_LE(font->getGlyphs().size(), 9u) << "no more glyphs than elements";
        // Covers the kerned pair, the space, a line break, the glyph with texture index 2 and a
        // character without a glyph. The results are dropped: returning is the check.
        font->getTextExtent(CStringW(u"XY Q\r\nW?"), CVector2d(1, 1));
        font->getCharSize(u'W', false);
    }
}

// The same through the font loader, with its textures requested from a content manager.
TEST(FontLoader, CorruptFontFilesGiveAFontOrNothing) {
    const uint32_t seed = 99;
    std::mt19937 random(seed);
    const std::string valid = "<Font Type=\"Bitmap\"><Texture Filename=\"g.png\"/><Texture Filename=\"\"/>"
                              "<c c=\"A\" r=\"0;0;4;4\" i=\"1\"/><k c=\"AA\" k=\"1\"/></Font>";
    tov::test::SLoaderWorld world;
    world.addFile(u"g.png", tov::test::pngFileBytes(8, 8));
    for (int round = 0; round < 200; ++round) {
        std::string text = valid;
        for (int flips = 1 + random() % 6; flips > 0; --flips) {
            text[random() % text.size()] = static_cast<char>(random() % 256);
        }
        // A path of its own keeps a round from being answered with an earlier round's font.
        const std::u16string path = u"fonts/f" + tov::test::units(CStringW(round)) + u".tfnt";
        world.addFile(path, text);
        SCOPED_TRACE("seed " + std::to_string(seed) + ", round " + std::to_string(round));
        CRefHolder<tov::content::IContentObject> font(
            world.request(tov::content::CONTENT_TYPE_FONT, path.c_str()));
        // Null is a valid answer for a damaged file. Anything else must be a CFont, even when a
        // flip hit the root element or its type.
        if (font.get()) {
            auto* typed = dynamic_cast<tov::video::CFont*>(font.get());
            ASSERT_NE(typed, nullptr) << "a font request answered with another kind of content";
            typed->getTextExtent(CStringW(u"AAA"), CVector2d());
        }
    }
}

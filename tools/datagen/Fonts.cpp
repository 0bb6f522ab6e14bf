/*
 * Draws each font style as one PNG sheet of equal cells and writes the XML font file that tells
 * where each character lies in it. The cell size follows from the style's scale, boldness and
 * outline, and the same helpers feed the sheet layout, the spacing in the font file and the line
 * height and advance given to callers, so text measured through them agrees with what is written.
 * The glyph list is built once and shared by all styles; sheet and font file both go into the data
 * set, not to disk.
 */
#include "tools/datagen/Fonts.h"

#include "tools/datagen/Canvas.h"
#include "tools/datagen/DataSet.h"
#include "tools/datagen/Xml.h"

#include <algorithm>
#include <array>
#include <utility>
#include <vector>

namespace datagen {

const SFontStyle kFonts[4] = {
    {"fonts/font_dark.tfnt", 2, false, rgb(58, 40, 24), 0},
    {"fonts/book_bold.tfnt", 3, true, rgb(64, 36, 18), 0},
    {"fonts/book_regular.tfnt", 2, false, rgb(40, 30, 22), 0},
    {"fonts/book_white.tfnt", 3, true, rgb(255, 250, 236), rgb(52, 34, 20)},
};

namespace {

constexpr int kColumns = 16;

// An outline adds one pixel on each side, hence 2; it counts as present when the top byte of its
// ARGB colour, the alpha, is not 0.
int cellWidth(const SFontStyle& style) {
    return kGlyphWidth * style.scale + (style.bold ? boldWidening(style.scale) : 0) +
           ((style.outline >> 24) ? 2 : 0);
}

// Boldness widens a glyph but does not make it taller, so only the outline adds to the height.
int cellHeight(const SFontStyle& style) {
    return kGlyphHeight * style.scale + ((style.outline >> 24) ? 2 : 0);
}

// Space between two glyphs and between two lines; the rows for marks and descenders already part
// the lines.
int advanceGap(const SFontStyle& style) {
    return style.scale;
}

int lineGap(const SFontStyle&) {
    return 0;
}

} // namespace

int fontLineHeight(const SFontStyle& style) {
    return cellHeight(style) + lineGap(style);
}

// Five is the length of ".tfnt", so the path must end in it: "fonts/book_bold.tfnt" gives
// "fonts/book_bold.png".
std::string fontSheetPath(const SFontStyle& style) {
    return style.path.substr(0, style.path.size() - 5) + ".png";
}

int fontAdvance(const SFontStyle& style) {
    return cellWidth(style) + advanceGap(style);
}

namespace {

// Every character of the fonts, as the font file names it (UTF-8), with its rows: printable
// ASCII, then the extra table.
std::vector<std::pair<std::string, std::array<uint8_t, kGlyphHeight>>> fontGlyphs() {
    std::vector<std::pair<std::string, std::array<uint8_t, kGlyphHeight>>> glyphs;
    std::array<uint8_t, kGlyphHeight> rows{};
    // 32 to 126 are the 95 printable characters, the space included; 127 is a control character.
    for (int c = 32; c < 127; ++c) {
        std::copy(glyphRows(static_cast<char>(c)), glyphRows(static_cast<char>(c)) + kGlyphHeight,
                  rows.begin());
        glyphs.emplace_back(std::string(1, static_cast<char>(c)), rows);
    }
    for (char32_t c : extraGlyphCharacters()) {
        extraGlyphRows(c, rows.data());
        // The table stays inside the basic plane: one UTF-16 unit a character.
        glyphs.emplace_back(toUtf8(std::u16string(1, static_cast<char16_t>(c))), rows);
    }
    return glyphs;
}

} // namespace

void writeFonts(CDataSet& data) {
    const auto glyphs = fontGlyphs();
    for (const SFontStyle& style : kFonts) {
        const int w = cellWidth(style);
        const int h = cellHeight(style);
        const int count = static_cast<int>(glyphs.size());
        // Rounds up so that a part-filled last row gets its space: 100 glyphs need (100 + 15) / 16
        // = 7 rows.
        const int rows = (count + kColumns - 1) / kColumns;
        CCanvas sheet(kColumns * (w + 2), rows * (h + 2));
        const std::string sheetPath = fontSheetPath(style);
        const std::string sheetName = sheetPath.substr(sheetPath.rfind('/') + 1);

        SXmlElement root("Font", true);
        root.set("Type", "Bitmap");
        SXmlElement& properties = root.add("Properties", true);
        properties.add("vector2d").set("Name", "GlobalKerning").set("Value", "0;0");
        properties.add("float").set("Name", "GlobalBaseline").set("Value", "0");
        root.add("Texture").set("Filename", sheetName);
        for (int index = 0; index < count; ++index) {
            const uint8_t* cells = glyphs[static_cast<size_t>(index)].second.data();
            // The 1 leaves an empty pixel around each cell, two between neighbours. Glyph 17 sits
            // in column 1, row 1, so its x is w + 3.
            const int x = (index % kColumns) * (w + 2) + 1;
            const int y = (index / kColumns) * (h + 2) + 1;
            const bool outlined = (style.outline >> 24) != 0;
            if (outlined) {
                // Stamps the glyph at all nine offsets from 0 to 2; the fill then goes over the
                // middle one, leaving a one-pixel rim. Drawn the other way round, the outline
                // would cover the fill.
                for (int dy = 0; dy <= 2; ++dy) {
                    for (int dx = 0; dx <= 2; ++dx) {
                        sheet.glyph(cells, x + dx, y + dy, style.scale, style.outline, style.bold);
                    }
                }
            }
            sheet.glyph(cells, x + (outlined ? 1 : 0), y + (outlined ? 1 : 0), style.scale, style.color,
                        style.bold);
            // The rectangle is left, top, right, bottom, with right and bottom one past the last
            // pixel. It covers the cell without its empty border.
            root.add("c")
                .set("c", glyphs[static_cast<size_t>(index)].first)
                .set("r", std::to_string(x) + ";" + std::to_string(y) + ";" + std::to_string(x + w) + ";" +
                              std::to_string(y + h))
                .set("b", "0;0")
                .set("a", vec2(advanceGap(style), lineGap(style)))
                .set("i", "0");
        }
        data.addFile(sheetPath, sheet.png());
        data.addReference(style.path, sheetPath);
        data.addFile(style.path, writeXmlDocument(root));
    }
}

} // namespace datagen

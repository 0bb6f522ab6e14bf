#pragma once

#include <string>

namespace datagen {

class CDataSet;

// The look of one bitmap font drawn from the glyph table.
struct SFontStyle {
    std::string path; // "fonts/<name>.tfnt"; its sheet is the same path with ".png"
    int scale;        // pixels per glyph-table cell
    bool bold;
    unsigned color;   // ARGB
    unsigned outline; // ARGB; no outline when its alpha is 0
};

// The four fonts the game loads, in the order it loads them.
extern const SFontStyle kFonts[4];

// The height of one line of the font, in pixels.
int fontLineHeight(const SFontStyle& style);
// The width a word-wrapping text node counts for the UTF-8 text in the font, in pixels: every
// character's advance with its spacing, the last one's too (a line breaks where this passes its
// box's width).
int fontWrapWidth(const SFontStyle& style, const std::string& text);

// Writes the fonts and their sheets.
void writeFonts(CDataSet& data);

} // namespace datagen

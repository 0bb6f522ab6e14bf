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

// The font's sheet of glyphs: its path with ".png" for ".tfnt".
std::string fontSheetPath(const SFontStyle& style);
// The height of one line of the font, in pixels.
int fontLineHeight(const SFontStyle& style);
// How far one character moves the pen, its spacing included; every glyph of the fonts advances
// alike.
int fontAdvance(const SFontStyle& style);

// Writes the fonts and their sheets.
void writeFonts(CDataSet& data);

} // namespace datagen

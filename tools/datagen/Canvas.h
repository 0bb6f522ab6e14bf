#pragma once

// A picture the generator draws: 32-bit ARGB pixels (alpha in the top byte), flat shapes,
// gradients, outlines and labels blended over what is there, written as PNG or JPEG through the
// engine's image codecs.

#include <cstdint>
#include <string>
#include <vector>

namespace datagen {

// ARGB from its parts.
constexpr uint32_t argb(uint32_t a, uint32_t r, uint32_t g, uint32_t b) {
    return (a << 24) | (r << 16) | (g << 8) | b;
}
constexpr uint32_t rgb(uint32_t r, uint32_t g, uint32_t b) {
    return argb(255, r, g, b);
}
// The colour mixed toward other by t (0 to 1), alpha included.
uint32_t mix(uint32_t color, uint32_t other, double t);
// The colour with its alpha replaced.
uint32_t withAlpha(uint32_t color, uint32_t alpha);

// The glyph table: 5 x 11 cells for the printable ASCII characters, one bit per pixel (bit 4 the
// leftmost column): two rows for the marks over capitals, seven down to the baseline, two below
// it for descenders; null for characters it lacks.
const uint8_t* glyphRows(char c);
constexpr int kGlyphWidth = 5;
constexpr int kGlyphHeight = 11;
// The rows over the capitals, where their marks go (a small letter's marks stand in its
// ascenders' rows).
constexpr int kGlyphAccent = 2;
// The height of capitals and digits, from the top of the capitals to the baseline.
constexpr int kGlyphAscent = 7;
// The first row below the baseline.
constexpr int kGlyphBaseline = kGlyphAccent + kGlyphAscent;
// How many pixels bold widens each stroke at scale: less than half a cell, so the gaps of m, w,
// W, Ж and Ш stay open.
constexpr int boldWidening(int scale) {
    return scale < 3 ? 1 : scale / 3;
}
// The characters of the table beyond ASCII (Latin-1 and Latin Extended-A, Cyrillic, the euro
// sign, typographic punctuation), in code-point order.
const std::vector<char32_t>& extraGlyphCharacters();
// Copies the rows of such a character; false for one the table lacks.
bool extraGlyphRows(char32_t c, uint8_t rows[kGlyphHeight]);

struct SPoint {
    double x;
    double y;
};

class CCanvas {
public:
    CCanvas(int width, int height, uint32_t fill = 0);

    int width() const { return m_width; }
    int height() const { return m_height; }
    uint32_t pixel(int x, int y) const;
    const std::vector<uint32_t>& pixels() const { return m_pixels; }

    // Blends color over the pixel; pixels outside are passed over.
    void blend(int x, int y, uint32_t color);
    void fillRect(int x, int y, int w, int h, uint32_t color);
    // From top to bottom colour, row by row.
    void verticalGradient(int x, int y, int w, int h, uint32_t top, uint32_t bottom);
    void horizontalGradient(int x, int y, int w, int h, uint32_t left, uint32_t right);
    // A rectangle with corners of the radius rounded off.
    void roundRect(int x, int y, int w, int h, int radius, uint32_t color);
    // A rounded rectangle with a border of the thickness in outline and a vertical gradient inside.
    void panel(int x, int y, int w, int h, int radius, int thickness, uint32_t outline, uint32_t top,
               uint32_t bottom);
    void outlineRect(int x, int y, int w, int h, int thickness, uint32_t color);
    void ellipse(double cx, double cy, double rx, double ry, uint32_t color);
    // A ring between the radii.
    void ring(double cx, double cy, double outer, double inner, uint32_t color);
    // One glyph of the table (rows as glyphRows gives them) with the top of its cells at (x, y),
    // each cell scale pixels; bold widens each stroke by boldWidening, so that no gap between two
    // strokes closes (m, w, W, Ж, Ш).
    void glyph(const uint8_t* rows, int x, int y, int scale, uint32_t color, bool bold);
    // A polygon, filled by the even-odd rule at pixel centres.
    void polygon(const std::vector<SPoint>& points, uint32_t color);
    void line(double x0, double y0, double x1, double y1, double thickness, uint32_t color);
    // Text from the glyph table, each cell pixel a scale x scale block, (x, y) the top of its cells;
    // bold widens each stroke by boldWidening. Returns the width drawn.
    int text(const std::string& label, int x, int y, int scale, uint32_t color, bool bold = false);
    // Text centred in the rectangle (its capitals' height, descenders below), with a one-block
    // shadow when shadow has alpha.
    void label(const std::string& label, int x, int y, int w, int h, int scale, uint32_t color,
               uint32_t shadow = 0);
    // Draws source with its top-left corner at (x, y), blended.
    void draw(const CCanvas& source, int x, int y);
    // Copies source's pixels at (x, y), not blended.
    void copy(const CCanvas& source, int x, int y);

    // The file's bytes, through the engine's encoders; empty on failure.
    std::string png() const;
    std::string jpeg(int quality) const;

private:
    int m_width;
    int m_height;
    std::vector<uint32_t> m_pixels;
};

// The width text takes at scale (bold adds boldWidening to the last glyph).
int textWidth(const std::string& label, int scale, bool bold = false);

} // namespace datagen

/*
 * Rasterises shapes and text into a row-major buffer of ARGB pixels and turns the finished buffer
 * into image file bytes. Shapes end in blend, as a rule through spans that fillRect clips, so
 * coordinates beyond the canvas are cut off there. panel's interior and copy overwrite pixels
 * instead and carry their own bounds tests. Text is built from glyph blocks, and label centres it
 * with textWidth, whose result has to agree with what text draws. Later calls draw over earlier
 * ones, so their order matters.
 */
#include "tools/datagen/Canvas.h"

#include "engine/core/CreationParams.h"
#include "engine/core/MathTypes.h"
#include "engine/io/MemoryFiles.h"
#include "engine/video/ColorConverter.h"
#include "engine/video/JpegCodec.h"
#include "engine/video/PngCodec.h"
#include "engine/video/SoftwareImage.h"

#include <algorithm>
#include <cmath>

namespace datagen {

using namespace tov;

namespace {

// shift is the channel's lowest bit: 24 for alpha, 16 red, 8 green, 0 blue. channel(0x80FF4020, 8)
// gives 0x40.
uint32_t channel(uint32_t color, int shift) {
    return (color >> shift) & 0xFFu;
}

// The bytes an encoder writes for the pixels; empty when it fails.
template <class Encode> std::string encodeImage(const CCanvas& canvas, const char16_t* name, Encode encode) {
    // A copy, because the canvas gives out only a const view. It is declared before the image
    // holder and so destroyed after it, which keeps the pointer valid while the image is encoded.
    std::vector<uint32_t> pixels = canvas.pixels();
    core::CRefHolder<video::CSoftwareImage> image(new video::CSoftwareImage(
        content::CCreationParams(nullptr, core::CStringW(name)), video::COLOR_FORMAT_A8R8G8B8,
        core::CSize(canvas.width(), canvas.height()), pixels.data(), false, false));
    core::CRefHolder<io::CVirtualFile> file(new io::CVirtualFile(core::CStringW(name), 256 * 1024));
    if (!encode(file.get(), image.get())) {
        return std::string();
    }
    std::string bytes(static_cast<size_t>(file->getSize()), '\0');
    // Encoding leaves the position behind the written bytes, so it goes back to the start before
    // the read.
    file->seek(0, false);
    file->read(&bytes[0], static_cast<int32_t>(bytes.size()));
    return bytes;
}

} // namespace

// Each channel is interpolated and rounded by itself: black to white at 0.5 gives 127.5, rounded
// to 128, so 0xFF808080. t has to stay within 0 to 1, or a result above 255 would spill into the
// next channel's bits.
uint32_t mix(uint32_t color, uint32_t other, double t) {
    uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        const double a = channel(color, shift);
        const double b = channel(other, shift);
        out |= static_cast<uint32_t>(std::lround(a + (b - a) * t)) << shift;
    }
    return out;
}

uint32_t withAlpha(uint32_t color, uint32_t alpha) {
    // Only the low eight bits of alpha survive the shift: 256 would give 0, not full opacity.
    return (color & 0x00FFFFFFu) | (alpha << 24);
}

// Rows are stored one after the other, so (x, y) is at y * width + x. The cast makes the product a
// size_t before it can overflow an int. Neither size may be negative.
CCanvas::CCanvas(int width, int height, uint32_t fill)
    : m_width(width), m_height(height), m_pixels(static_cast<size_t>(width) * height, fill) {}

// Outside the canvas it reads as 0, fully transparent, so callers need no bounds test before
// reading.
uint32_t CCanvas::pixel(int x, int y) const {
    if (x < 0 || y < 0 || x >= m_width || y >= m_height) {
        return 0;
    }
    return m_pixels[static_cast<size_t>(y) * m_width + x];
}

void CCanvas::blend(int x, int y, uint32_t color) {
    if (x < 0 || y < 0 || x >= m_width || y >= m_height) {
        return;
    }
    uint32_t& target = m_pixels[static_cast<size_t>(y) * m_width + x];
    const uint32_t sa = channel(color, 24);
    if (sa == 255) {
        target = color;
        return;
    }
    if (sa == 0) {
        return;
    }
    // Porter-Duff "over" with straight alpha, in integers.
    const uint32_t da = channel(target, 24);
    // Half-transparent white (alpha 128) over opaque black: outA = 128 + 255 * 127 / 255 = 255,
    // and each colour channel becomes 255 * 128 / 255 = 128, so the pixel ends as 0xFF808080.
    const uint32_t outA = sa + da * (255 - sa) / 255;
    if (outA == 0) {
        target = 0;
        return;
    }
    uint32_t out = outA << 24;
    for (int shift = 0; shift < 24; shift += 8) {
        const uint32_t s = channel(color, shift);
        const uint32_t d = channel(target, shift);
        // Dividing by outA takes the weighting by alpha out again, as the stored colour is
        // straight. outA was rounded down, so the quotient can pass 255: white at alpha 1 over
        // white at alpha 1 gives (255 + 254) / 1 = 509, and the cap keeps that out of the next
        // channel.
        const uint32_t value = (s * sa + d * da * (255 - sa) / 255) / outA;
        out |= std::min<uint32_t>(value, 255) << shift;
    }
    target = out;
}

// The loops run over the part of the rectangle inside the canvas. A zero or negative w or h draws
// nothing, which the shapes that compute their spans rely on.
void CCanvas::fillRect(int x, int y, int w, int h, uint32_t color) {
    for (int row = std::max(y, 0); row < std::min(y + h, m_height); ++row) {
        for (int column = std::max(x, 0); column < std::min(x + w, m_width); ++column) {
            blend(column, row, color);
        }
    }
}

void CCanvas::verticalGradient(int x, int y, int w, int h, uint32_t top, uint32_t bottom) {
    for (int row = 0; row < h; ++row) {
        // Dividing by h - 1 lets the last row reach the bottom colour exactly: with h = 5, row 2
        // is at 0.5 and row 4 at 1. A single row takes the top colour and avoids dividing by zero.
        fillRect(x, y + row, w, 1, mix(top, bottom, h > 1 ? double(row) / (h - 1) : 0.0));
    }
}

void CCanvas::horizontalGradient(int x, int y, int w, int h, uint32_t left, uint32_t right) {
    for (int column = 0; column < w; ++column) {
        fillRect(x + column, y, 1, h, mix(left, right, w > 1 ? double(column) / (w - 1) : 0.0));
    }
}

void CCanvas::roundRect(int x, int y, int w, int h, int radius, uint32_t color) {
    // No more than half the shorter side, so opposite corners can't meet: 10 x 6 with radius 9 is
    // drawn with radius 3.
    radius = std::max(0, std::min(radius, std::min(w, h) / 2));
    for (int row = 0; row < h; ++row) {
        int inset = 0;
        const int fromEdge = std::min(row, h - 1 - row);
        if (fromEdge < radius) {
            // dy is the height of the row's centre above the corner circle's centre, and the inset
            // is what the circle leaves free at that height, rounded up. With radius 4, row 0 has
            // dy = 3.5 and inset ceil(4 - 1.94) = 3; row 1 has dy = 2.5 and inset 1. The bottom
            // rows mirror this through fromEdge.
            const double dy = radius - fromEdge - 0.5;
            inset = static_cast<int>(
                std::ceil(radius - std::sqrt(std::max(0.0, double(radius) * radius - dy * dy))));
        }
        fillRect(x + inset, y + row, w - 2 * inset, 1, color);
    }
}

void CCanvas::panel(int x, int y, int w, int h, int radius, int thickness, uint32_t outline, uint32_t top,
                    uint32_t bottom) {
    // The outline colour fills the whole shape first, and the interior then replaces it, leaving
    // the border. Because the interior is written and not blended, a translucent gradient keeps
    // its own alpha and the outline doesn't show through.
    roundRect(x, y, w, h, radius, outline);
    const int innerW = w - 2 * thickness;
    const int innerH = h - 2 * thickness;
    // Taking the thickness off the radius keeps both arcs around the same centre, so the border is
    // equally wide at the corners: radius 8 and thickness 3 give 5.
    const int innerRadius = std::max(0, radius - thickness);
    for (int row = 0; row < innerH; ++row) {
        // The inner shape row by row, each row in the gradient's colour, not blended.
        int inset = 0;
        const int fromEdge = std::min(row, innerH - 1 - row);
        if (fromEdge < innerRadius) {
            const double dy = innerRadius - fromEdge - 0.5;
            inset = static_cast<int>(std::ceil(
                innerRadius - std::sqrt(std::max(0.0, double(innerRadius) * innerRadius - dy * dy))));
        }
        const uint32_t color = mix(top, bottom, innerH > 1 ? double(row) / (innerH - 1) : 0.0);
        for (int column = inset; column < innerW - inset; ++column) {
            const int px = x + thickness + column;
            const int py = y + thickness + row;
            if (px >= 0 && py >= 0 && px < m_width && py < m_height) {
                m_pixels[static_cast<size_t>(py) * m_width + px] = color;
            }
        }
    }
}

void CCanvas::outlineRect(int x, int y, int w, int h, int thickness, uint32_t color) {
    fillRect(x, y, w, thickness, color);
    fillRect(x, y + h - thickness, w, thickness, color);
    // The sides leave out the rows of the top and bottom strips, so a translucent colour isn't
    // blended twice at the corners.
    fillRect(x, y + thickness, thickness, h - 2 * thickness, color);
    fillRect(x + w - thickness, y + thickness, thickness, h - 2 * thickness, color);
}

void CCanvas::ellipse(double cx, double cy, double rx, double ry, uint32_t color) {
    if (rx <= 0 || ry <= 0) {
        return;
    }
    for (int row = static_cast<int>(std::floor(cy - ry)); row <= static_cast<int>(std::ceil(cy + ry));
         ++row) {
        const double dy = (row + 0.5 - cy) / ry;
        // Rounding outward can add rows whose centre is past the ellipse; skipping them keeps the
        // root's argument from going negative.
        if (dy * dy > 1.0) {
            continue;
        }
        // With centre (5, 5) and both radii 4, row 1 has dy = -0.875 and half = 1.94, so it fills
        // columns 3 to 6.
        const double half = rx * std::sqrt(1.0 - dy * dy);
        const int from = static_cast<int>(std::lround(cx - half));
        const int to = static_cast<int>(std::lround(cx + half));
        fillRect(from, row, to - from, 1, color);
    }
}

void CCanvas::ring(double cx, double cy, double outer, double inner, uint32_t color) {
    for (int row = static_cast<int>(std::floor(cy - outer)); row <= static_cast<int>(std::ceil(cy + outer));
         ++row) {
        for (int column = static_cast<int>(std::floor(cx - outer));
             column <= static_cast<int>(std::ceil(cx + outer)); ++column) {
            const double dx = column + 0.5 - cx;
            const double dy = row + 0.5 - cy;
            const double d = std::sqrt(dx * dx + dy * dy);
            // Tested at the pixel's centre with both radii included; inner = 0 gives a full disc.
            if (d <= outer && d >= inner) {
                blend(column, row, color);
            }
        }
    }
}

void CCanvas::polygon(const std::vector<SPoint>& points, uint32_t color) {
    if (points.size() < 3) {
        return;
    }
    double top = points[0].y;
    double bottom = points[0].y;
    for (const SPoint& p : points) {
        top = std::min(top, p.y);
        bottom = std::max(bottom, p.y);
    }
    for (int row = static_cast<int>(std::floor(top)); row <= static_cast<int>(std::ceil(bottom)); ++row) {
        const double y = row + 0.5;
        std::vector<double> crossings;
        for (size_t i = 0; i < points.size(); ++i) {
            const SPoint& a = points[i];
            const SPoint& b = points[(i + 1) % points.size()];
            // An edge includes its upper end and not its lower one, so a vertex exactly on the
            // scan line isn't counted twice where the outline passes through it. Horizontal edges
            // never match, which also rules out a division by zero.
            if ((a.y <= y && b.y > y) || (b.y <= y && a.y > y)) {
                crossings.push_back(a.x + (y - a.y) * (b.x - a.x) / (b.y - a.y));
            }
        }
        std::sort(crossings.begin(), crossings.end());
        // Sorted crossings alternate between entering and leaving, so each pair bounds a filled
        // span. A square from (2, 2) to (6, 5) has crossings 2 and 6 on row 2 and fills columns 2
        // to 5.
        for (size_t i = 0; i + 1 < crossings.size(); i += 2) {
            const int from = static_cast<int>(std::lround(crossings[i]));
            const int to = static_cast<int>(std::lround(crossings[i + 1]));
            fillRect(from, row, to - from, 1, color);
        }
    }
}

void CCanvas::line(double x0, double y0, double x1, double y1, double thickness, uint32_t color) {
    const double dx = x1 - x0;
    const double dy = y1 - y0;
    const double length = std::sqrt(dx * dx + dy * dy);
    if (length <= 0) {
        return;
    }
    // The normal, half the thickness long, moves both ends to either side: (0, 5) to (10, 5) with
    // thickness 2 becomes the rectangle from y = 4 to 6. The ends are cut flat at the end points.
    const double nx = -dy / length * thickness / 2;
    const double ny = dx / length * thickness / 2;
    polygon({{x0 + nx, y0 + ny}, {x1 + nx, y1 + ny}, {x1 - nx, y1 - ny}, {x0 - nx, y0 - ny}}, color);
}

void CCanvas::glyph(const uint8_t* rows, int x, int y, int scale, uint32_t color, bool bold) {
    for (int row = 0; row < kGlyphHeight; ++row) {
        for (int column = 0; column < kGlyphWidth; ++column) {
            if ((rows[row] >> (kGlyphWidth - 1 - column)) & 1) {
                fillRect(x + column * scale, y + row * scale, scale + (bold ? boldWidening(scale) : 0), scale,
                         color);
            }
        }
    }
}

int CCanvas::text(const std::string& label, int x, int y, int scale, uint32_t color, bool bold) {
    int penX = x;
    for (char c : label) {
        if (const uint8_t* rows = glyphRows(c)) {
            glyph(rows, penX, y, scale, color, bold);
        }
        // The pen moves on even when the table has no glyph, so the width depends only on the
        // number of chars, as textWidth assumes.
        penX += (kGlyphWidth + 1) * scale;
    }
    // The gap after the last glyph isn't counted: two characters at scale 2 move the pen 24, which
    // gives 22, or 23 in bold.
    return penX - x - (label.empty() ? 0 : scale) + (bold && !label.empty() ? boldWidening(scale) : 0);
}

// Has to follow the same formula as the return value of text, or label would centre text off its
// middle.
int textWidth(const std::string& label, int scale, bool bold) {
    if (label.empty()) {
        return 0;
    }
    return static_cast<int>(label.size()) * (kGlyphWidth + 1) * scale - scale +
           (bold ? boldWidening(scale) : 0);
}

void CCanvas::label(const std::string& label, int x, int y, int w, int h, int scale, uint32_t color,
                    uint32_t shadow) {
    const int tw = textWidth(label, scale, scale >= 3);
    const int tx = x + (w - tw) / 2;
    // Centres the capitals, then moves up by the accent rows, since text takes the top of the
    // cells. With h = 30 and scale 2 that is 8 - 4 = 4, so the capitals cover 8 to 22.
    const int ty = y + (h - kGlyphAscent * scale) / 2 - kGlyphAccent * scale;
    // Drawn first so that the text covers it, offset by half a block and at least one pixel.
    if ((shadow >> 24) != 0) {
        text(label, tx + std::max(1, scale / 2), ty + std::max(1, scale / 2), scale, shadow, scale >= 3);
    }
    text(label, tx, ty, scale, color, scale >= 3);
}

void CCanvas::draw(const CCanvas& source, int x, int y) {
    for (int row = 0; row < source.height(); ++row) {
        for (int column = 0; column < source.width(); ++column) {
            blend(x + column, y + row, source.pixel(column, row));
        }
    }
}

// Transparent source pixels overwrite too, alpha included, unlike in draw.
void CCanvas::copy(const CCanvas& source, int x, int y) {
    for (int row = 0; row < source.height(); ++row) {
        const int py = y + row;
        if (py < 0 || py >= m_height) {
            continue;
        }
        for (int column = 0; column < source.width(); ++column) {
            const int px = x + column;
            // Without this test a column past the edge would land in a neighbouring row of the
            // buffer.
            if (px >= 0 && px < m_width) {
                m_pixels[static_cast<size_t>(py) * m_width + px] = source.pixel(column, row);
            }
        }
    }
}

std::string CCanvas::png() const {
    return encodeImage(*this, u"image.png", [](io::IOutputFile* file, const video::CSoftwareImage* image) {
        return video::encodePngImage(file, image);
    });
}

std::string CCanvas::jpeg(int quality) const {
    return encodeImage(*this, u"image.jpg",
                       [quality](io::IOutputFile* file, const video::CSoftwareImage* image) {
                           return video::encodeJpegImage(file, image, quality);
                       });
}

} // namespace datagen

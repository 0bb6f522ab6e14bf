/*
 * Paints backdrops, panels, buttons, badges, icons, figures and buildings out of plain shapes,
 * reading no image. Every picture function fills a canvas of its own and returns it, and nothing
 * is kept between calls, so they can be called in any order. Inside a function the order does
 * matter: shapes go from back to front, usually shadow, dark outline, then face, and a later shape
 * covers an earlier one. The button functions build on each other: the room for a label gives its
 * scale, the scale goes into the button, and the icon button paints over a button without a label.
 */
#include "tools/datagen/Art.h"

#include <algorithm>
#include <cmath>

namespace datagen {

namespace {

// Standard C++ does not promise M_PI in <cmath>, so the value is written out.
constexpr double kPi = 3.14159265358979323846;

// A small fixed sequence for the motifs.
class CSequence {
public:
    // Unsigned arithmetic wraps, so any seed is valid. Adding 1 gives seed 0 a state of 1 instead
    // of 0.
    explicit CSequence(uint32_t seed) : m_state(seed * 2654435761u + 1u) {}
    // Steps a linear congruential generator and returns a value from 0 up to but not including 1.
    // The low 8 bits are dropped because they repeat soonest in such a generator; the other 24 are
    // divided by 2^24. Seed 0 gives about 0.236 first.
    double next() {
        m_state = m_state * 1664525u + 1013904223u;
        return (m_state >> 8) / 16777216.0;
    }

private:
    uint32_t m_state;
};

uint32_t darker(uint32_t color, double t) {
    return mix(color, rgb(0, 0, 0), t);
}

uint32_t lighter(uint32_t color, double t) {
    return mix(color, rgb(255, 255, 255), t);
}

} // namespace

// Motif 1 scatters 90 small dots, motif 2 lays 7 wide pale ellipses, and any other value leaves
// the gradient bare. The motifs and the hills draw from one sequence, so the same seed gives
// different hills under different motifs, and one more draw in a motif shifts everything after it.
CCanvas backdrop(int width, int height, const SPalette& palette, int motif, uint32_t seed) {
    CCanvas canvas(width, height);
    canvas.verticalGradient(0, 0, width, height, palette.top, palette.bottom);
    CSequence sequence(seed);
    if (motif == 1) {
        for (int i = 0; i < 90; ++i) {
            const double x = sequence.next() * width;
            // Dots stay in the upper 60 percent; their alpha runs from 120 to 239.
            const double y = sequence.next() * height * 0.6;
            canvas.ellipse(x, y, 1.5, 1.5,
                           withAlpha(rgb(255, 255, 230), 120 + static_cast<uint32_t>(sequence.next() * 120)));
        }
    }
    if (motif == 2) {
        for (int i = 0; i < 7; ++i) {
            const double x = sequence.next() * width;
            const double y = height * (0.15 + sequence.next() * 0.3);
            canvas.ellipse(x, y, 60 + sequence.next() * 50, 18 + sequence.next() * 10,
                           withAlpha(rgb(255, 255, 255), 150));
        }
    }
    // Three layers of hills, each darker and nearer.
    for (int layer = 0; layer < 3; ++layer) {
        // The base lines lie at 0.62, 0.72 and 0.82 of the height, so each layer covers the foot
        // of the one before. The share of black falls from 0.3 through 0.15 to 0.
        const double base = height * (0.62 + layer * 0.1);
        const uint32_t color = darker(palette.ground, 0.15 * (2 - layer));
        std::vector<SPoint> points;
        points.push_back({0, double(height)});
        const double phase = sequence.next() * 2 * kPi;
        // Counts half waves across the width: the first layer gets 2 to 4 of them, the last 4 to
        // 6. The random phase keeps the crests of the layers from lining up.
        const double wave = 2 + layer + sequence.next() * 2;
        // Clamping the step to width puts the last point exactly on the right edge. A width of 40
        // gives x = 0, 16, 32, 40; without the clamp the outline would slant from 32 to the
        // corner.
        for (int x = 0;; x = std::min(x + 16, width)) {
            points.push_back(
                {double(x), base - std::sin(x / double(width) * wave * kPi + phase) * height * 0.05});
            // The test comes after the point is added, so the edge point is part of the outline.
            if (x == width) {
                break;
            }
        }
        points.push_back({double(width), double(height)});
        canvas.polygon(points, color);
    }
    canvas.fillRect(0, height - 6, width, 6, darker(palette.ground, 0.5));
    return canvas;
}

// The face is 4 narrower and 6 lower than the canvas, which leaves the shadow visible at the right
// and bottom. Contents should be centred on the face, not on the canvas.
CCanvas panelPicture(int width, int height, const SPalette& palette, const std::string& title) {
    CCanvas canvas(width, height);
    canvas.roundRect(4, 6, width - 4, height - 6, 22, argb(90, 0, 0, 0));
    canvas.panel(0, 0, width - 4, height - 6, 22, 5, darker(palette.accent, 0.45),
                 lighter(palette.bottom, 0.55), lighter(palette.bottom, 0.25));
    // An empty title leaves out the plate as well as the text. The plate is inset 24 on both sides
    // of the face: 24 + (width - 52) + 24 = width - 4. The title's scale is fixed at 4, not fitted
    // as on buttons.
    if (!title.empty()) {
        canvas.panel(24, 14, width - 52, 54, 14, 3, darker(palette.accent, 0.4), lighter(palette.accent, 0.2),
                     palette.accent);
        canvas.label(title, 24, 14, width - 52, 54, 4, kTitleLabelColor, argb(160, 40, 24, 10));
    }
    return canvas;
}

int buttonLabelRoom(int width) {
    // The face is width - 2 wide; its rounded border and a little air on either side.
    return width - 2 - 2 * 8;
}

// Tries scales from most downwards and returns the first at which the label fits the room. Scale 1
// is returned even if the label is still too wide, or if the room is zero or negative. The last
// argument of textWidth depends on the scale being tried, so it has to be worked out anew at each
// step.
int labelScaleToFit(const std::string& label, int room, int most) {
    int scale = most;
    while (scale > 1 && textWidth(label, scale, scale >= 3) > room) {
        --scale;
    }
    return scale;
}

// The height only sets where the search starts: a button 64 high starts at 3, one 52 high at 2.
// The width may then bring it down.
int buttonLabelScale(const std::string& label, int width, int height) {
    return labelScaleToFit(label, buttonLabelRoom(width), height >= 56 ? 3 : 2);
}

// A positive labelScale is used as given, without checking that the label fits; zero or less asks
// for the fitted scale.
CCanvas buttonPicture(const std::string& label, int width, int height, uint32_t color, int labelScale) {
    CCanvas canvas(width, height);
    canvas.roundRect(2, 4, width - 2, height - 4, height / 3, argb(100, 0, 0, 0));
    canvas.panel(0, 0, width - 2, height - 4, height / 3, 3, darker(color, 0.5), lighter(color, 0.35), color);
    // A faint gloss over the top third of the face, 8 in from either side. It comes before the
    // label so that it does not wash out the text.
    canvas.roundRect(8, 5, width - 18, (height - 4) / 3, height / 6, argb(50, 255, 255, 255));
    const int scale = labelScale > 0 ? labelScale : buttonLabelScale(label, width, height);
    canvas.label(label, 0, 0, width - 2, height - 4, scale, kButtonLabelColor, argb(170, 30, 20, 10));
    return canvas;
}

CCanvas iconButtonPicture(const std::string& label, const CCanvas& icon, int width, int height,
                          uint32_t color) {
    // The empty label yields just the plate; the real label is drawn below, in its own strip.
    CCanvas canvas = buttonPicture(std::string(), width, height, color);
    const int face = height - 4;
    const int labelHeight = face / 3;
    // Centres the icon in the space above the label strip, but never higher than 3, the width of
    // the border. With height 100 the face is 96 and the strip 32: an icon 40 high starts at 12,
    // while one 70 high would start at -3 and is held at 3.
    canvas.draw(icon, (width - 2 - icon.width()) / 2, std::max(3, (face - labelHeight - icon.height()) / 2));
    const int scale = labelScaleToFit(label, buttonLabelRoom(width), 2);
    canvas.label(label, 0, face - labelHeight - 4, width - 2, labelHeight, scale, kButtonLabelColor,
                 argb(170, 30, 20, 10));
    return canvas;
}

// Shape 0 draws a flag and every other value a star.
CCanvas badgePicture(int size, uint32_t color, uint32_t mark, int shape) {
    CCanvas canvas(size, size);
    const double c = size / 2.0;
    // The radius c - 2 leaves room for the shadow, which is shifted 2 down and so ends exactly at
    // the canvas edge.
    canvas.ellipse(c + 1, c + 2, c - 2, c - 2, argb(90, 0, 0, 0));
    canvas.ellipse(c, c, c - 2, c - 2, darker(color, 0.4));
    canvas.ellipse(c, c, c - 5, c - 5, color);
    canvas.ellipse(c - size * 0.12, c - size * 0.14, size * 0.16, size * 0.1, argb(90, 255, 255, 255));
    if (shape == 0) {
        // A flag on a pole.
        canvas.fillRect(static_cast<int>(c - size * 0.18), static_cast<int>(c - size * 0.28), 3,
                        static_cast<int>(size * 0.56), darker(mark, 0.3));
        canvas.polygon({{c - size * 0.15, c - size * 0.28},
                        {c + size * 0.25, c - size * 0.16},
                        {c - size * 0.15, c - size * 0.02}},
                       mark);
    } else {
        // A star.
        std::vector<SPoint> star;
        // Ten corners 36 degrees apart alternate between the outer and inner radius, making five
        // points. Starting at -90 degrees turns the first one up, since y grows downwards. At size
        // 84 it lies at (42, 16.8).
        for (int i = 0; i < 10; ++i) {
            const double r = (i % 2 == 0 ? 0.3 : 0.13) * size;
            const double a = -kPi / 2 + i * kPi / 5;
            star.push_back({c + std::cos(a) * r, c + std::sin(a) * r});
        }
        canvas.polygon(star, mark);
    }
    return canvas;
}

// Kinds without a case, 9 among them, get the head and shoulders of the default. The hero's road
// asks for 4 + i % 6, that is 4 to 9, so its pieces 5 and 11 show that one. Most shapes scale with
// size, but some outlines are a fixed few pixels and weigh more in small icons.
CCanvas iconPicture(int size, int kind, uint32_t color) {
    CCanvas canvas(size, size);
    const double s = size;
    const uint32_t edge = darker(color, 0.45);
    switch (kind) {
    case 0:
        canvas.panel(2, 2, size - 4, size - 4, size / 6, 2, edge, lighter(color, 0.3), color);
        break;
    case 1:
        canvas.ellipse(s / 2, s / 2, s / 2 - 1, s / 2 - 1, edge);
        canvas.ellipse(s / 2, s / 2, s / 2 - 3, s / 2 - 3, color);
        break;
    case 2:
        canvas.polygon({{s / 2, 1}, {s - 1, s - 2}, {1, s - 2}}, edge);
        canvas.polygon({{s / 2, 5}, {s - 5, s - 4}, {5, s - 4}}, color);
        break;
    case 3:
        canvas.polygon({{s / 2, 1}, {s - 1, s / 2}, {s / 2, s - 1}, {1, s / 2}}, edge);
        canvas.polygon({{s / 2, 4}, {s - 4, s / 2}, {s / 2, s - 4}, {4, s / 2}}, color);
        break;
    case 4:
        canvas.polygon({{s / 2, 1}, {s - 1, s * 0.45}, {1, s * 0.45}}, edge);
        canvas.fillRect(static_cast<int>(s * 0.18), static_cast<int>(s * 0.45), static_cast<int>(s * 0.64),
                        static_cast<int>(s * 0.5), color);
        canvas.fillRect(static_cast<int>(s * 0.42), static_cast<int>(s * 0.65), static_cast<int>(s * 0.16),
                        static_cast<int>(s * 0.3), edge);
        break;
    case 5:
        // The triangle's base lies inside the circle, so the two join into one drop without a
        // seam.
        canvas.ellipse(s / 2, s * 0.62, s * 0.3, s * 0.3, color);
        canvas.polygon({{s / 2, s * 0.08}, {s * 0.76, s * 0.55}, {s * 0.24, s * 0.55}}, color);
        break;
    case 6:
        for (int i = 0; i < 8; ++i) {
            const double a = i * kPi / 4;
            canvas.line(s / 2, s / 2, s / 2 + std::cos(a) * s * 0.47, s / 2 + std::sin(a) * s * 0.47, 2.5,
                        edge);
        }
        // The disc goes last to hide where the eight rays meet.
        canvas.ellipse(s / 2, s / 2, s * 0.28, s * 0.28, color);
        break;
    case 7:
        canvas.fillRect(static_cast<int>(s * 0.44), static_cast<int>(s * 0.55), static_cast<int>(s * 0.12),
                        static_cast<int>(s * 0.42), rgb(110, 70, 35));
        canvas.ellipse(s / 2, s * 0.38, s * 0.34, s * 0.32, color);
        break;
    case 8:
        canvas.ellipse(s / 2, s / 2, s * 0.45, s * 0.45, edge);
        canvas.ellipse(s / 2, s / 2, s * 0.38, s * 0.38, color);
        canvas.ring(s / 2, s / 2, s * 0.26, s * 0.2, edge);
        break;
    case 10:
        canvas.ellipse(s / 2, s / 2, s / 2 - 1, s / 2 - 1, edge);
        canvas.ellipse(s / 2, s / 2, s / 2 - 3, s / 2 - 3, lighter(color, 0.7));
        canvas.line(s / 2, s / 2, s / 2, s * 0.2, 2.5, edge);
        canvas.line(s / 2, s / 2, s * 0.72, s / 2, 2.5, edge);
        break;
    case 11:
        canvas.polygon({{s * 0.62, s * 0.04},
                        {s * 0.18, s * 0.56},
                        {s * 0.46, s * 0.56},
                        {s * 0.34, s * 0.96},
                        {s * 0.82, s * 0.4},
                        {s * 0.54, s * 0.4}},
                       edge);
        canvas.polygon({{s * 0.58, s * 0.14},
                        {s * 0.28, s * 0.5},
                        {s * 0.52, s * 0.5},
                        {s * 0.44, s * 0.8},
                        {s * 0.72, s * 0.46},
                        {s * 0.48, s * 0.46}},
                       color);
        break;
    case 12:
        for (int i = 0; i < 3; ++i) {
            const double y = s * (0.25 + i * 0.25);
            const double from = s * (0.08 + (i % 2) * 0.14);
            // The floor of 2 keeps strokes visible in small icons: at size 16 a tenth would be
            // only 1.6.
            canvas.line(from, y, s * 0.8, y, std::max(2.0, s / 10), color);
            canvas.ring(s * 0.8, y - s * 0.08, s * 0.1 + 1, s * 0.1 - 1.5, color);
        }
        break;
    case 13:
        for (int i = 0; i < 3; ++i) {
            const double a = i * kPi / 3;
            // Each line runs through the centre to both sides, so three lines make six arms.
            canvas.line(s / 2 - std::cos(a) * s * 0.44, s / 2 - std::sin(a) * s * 0.44,
                        s / 2 + std::cos(a) * s * 0.44, s / 2 + std::sin(a) * s * 0.44, std::max(2.0, s / 10),
                        color);
        }
        canvas.ellipse(s / 2, s / 2, s * 0.12, s * 0.12, edge);
        break;
    case 14:
        canvas.fillRect(static_cast<int>(s * 0.42), static_cast<int>(s * 0.45), static_cast<int>(s * 0.16),
                        static_cast<int>(s * 0.52), edge);
        canvas.line(s * 0.12, s * 0.12, s * 0.88, s * 0.78, std::max(2.0, s / 8), color);
        canvas.line(s * 0.88, s * 0.12, s * 0.12, s * 0.78, std::max(2.0, s / 8), color);
        canvas.ellipse(s / 2, s * 0.45, s * 0.1, s * 0.1, edge);
        break;
    case 15:
        // The body drawn next covers the lower part of the ring, leaving an arch above it.
        canvas.ring(s / 2, s * 0.38, s * 0.26, s * 0.16, edge);
        canvas.roundRect(static_cast<int>(s * 0.18), static_cast<int>(s * 0.42), static_cast<int>(s * 0.64),
                         static_cast<int>(s * 0.5), static_cast<int>(s * 0.08), color);
        canvas.fillRect(static_cast<int>(s * 0.46), static_cast<int>(s * 0.56), static_cast<int>(s * 0.08),
                        static_cast<int>(s * 0.2), edge);
        break;
    default:
        canvas.ellipse(s / 2, s * 0.25, s * 0.17, s * 0.17, color);
        canvas.roundRect(static_cast<int>(s * 0.25), static_cast<int>(s * 0.45), static_cast<int>(s * 0.5),
                         static_cast<int>(s * 0.52), static_cast<int>(s * 0.12), color);
    }
    return canvas;
}

CCanvas figurePicture(int width, int height, uint32_t body, uint32_t head, uint32_t marker) {
    CCanvas canvas(width, height);
    const double w = width;
    const double h = height;
    canvas.ellipse(w / 2, h - 4, w * 0.36, 4, argb(80, 0, 0, 0));
    canvas.roundRect(static_cast<int>(w * 0.22), static_cast<int>(h * 0.36), static_cast<int>(w * 0.56),
                     static_cast<int>(h * 0.5), static_cast<int>(w * 0.18), darker(body, 0.4));
    canvas.roundRect(static_cast<int>(w * 0.25), static_cast<int>(h * 0.38), static_cast<int>(w * 0.5),
                     static_cast<int>(h * 0.46), static_cast<int>(w * 0.16), body);
    // Both radii come from the width, so the head stays round whatever the proportions. At 200 by
    // 300 it spans about 28 to 116 and overlaps the body, which starts near 108, so it must be
    // drawn after it.
    canvas.ellipse(w / 2, h * 0.24, w * 0.22, w * 0.22, darker(head, 0.35));
    canvas.ellipse(w / 2, h * 0.24, w * 0.19, w * 0.19, head);
    canvas.fillRect(static_cast<int>(w * 0.25), static_cast<int>(h * 0.56), static_cast<int>(w * 0.5), 3,
                    marker);
    return canvas;
}

CCanvas buildingPicture(int width, int height, uint32_t walls, uint32_t roof) {
    CCanvas canvas(width, height);
    const double w = width;
    const double h = height;
    canvas.ellipse(w / 2, h - 6, w * 0.48, 7, argb(80, 0, 0, 0));
    canvas.fillRect(static_cast<int>(w * 0.14), static_cast<int>(h * 0.45), static_cast<int>(w * 0.72),
                    static_cast<int>(h * 0.5), darker(walls, 0.35));
    canvas.fillRect(static_cast<int>(w * 0.16), static_cast<int>(h * 0.47), static_cast<int>(w * 0.68),
                    static_cast<int>(h * 0.46), walls);
    // The roof follows the walls because its base, at half the height, hides their top edge at
    // 0.45.
    canvas.polygon({{w / 2, h * 0.08}, {w * 0.96, h * 0.5}, {w * 0.04, h * 0.5}}, darker(roof, 0.3));
    canvas.polygon({{w / 2, h * 0.13}, {w * 0.88, h * 0.48}, {w * 0.12, h * 0.48}}, roof);
    // The door ends at 0.93 of the height, level with the lighter wall: 0.66 + 0.27 equals 0.47 +
    // 0.46. Change both together.
    canvas.fillRect(static_cast<int>(w * 0.42), static_cast<int>(h * 0.66), static_cast<int>(w * 0.16),
                    static_cast<int>(h * 0.27), darker(walls, 0.55));
    return canvas;
}

} // namespace datagen

#pragma once

// Pictures the screens share: backgrounds, panels, buttons, badges and icons, each drawn from a
// few numbers so that every screen has a look of its own.

#include "tools/datagen/Canvas.h"

#include <string>

namespace datagen {

// A palette: the sky's two colours, the ground's, the accent and the ink of labels.
struct SPalette {
    uint32_t top;
    uint32_t bottom;
    uint32_t ground;
    uint32_t accent;
    uint32_t ink;
};

// A full backdrop of the design size: sky gradient and a motif of hills or stars.
CCanvas backdrop(int width, int height, const SPalette& palette, int motif, uint32_t seed);

// The colour of a title drawn into a picture: the panels' title bars, the main menu's banner.
constexpr uint32_t kTitleLabelColor = rgb(255, 250, 235);
// The largest scale from 1 to most at which label (bold from 3 on, as labels draw) is at most
// room pixels wide; 1 when none is.
int labelScaleToFit(const std::string& label, int room, int most);
// A framed panel with a title bar.
CCanvas panelPicture(int width, int height, const SPalette& palette, const std::string& title);
// The colour of a button face's label.
constexpr uint32_t kButtonLabelColor = rgb(255, 252, 240);
// A button face with its label drawn in, at labelScale pixels per glyph cell (0: the largest
// that fits; see buttonLabelScale).
CCanvas buttonPicture(const std::string& label, int width, int height, uint32_t color, int labelScale = 0);
// The scale a button face of the size draws its label at: the one its height calls for (3 from
// 56 pixels on, else 2), smaller while the label does not fit between the face's margins.
int buttonLabelScale(const std::string& label, int width, int height);
// The room a button face of width leaves its label, in pixels.
int buttonLabelRoom(int width);
// A button face with an icon above its label (the build panel's kinds); the label at the scale
// buttonLabelScale gives the room under the icon.
CCanvas iconButtonPicture(const std::string& label, const CCanvas& icon, int width, int height,
                          uint32_t color);
// A round badge (medals, flags) with an inner mark.
CCanvas badgePicture(int size, uint32_t color, uint32_t mark, int shape);
// A small icon: a shape of the kind in the colour (0 square, 1 circle, 2 triangle, 3 diamond,
// 4 house, 5 drop, 6 sun, 7 tree, 8 coin, 9 person, 10 clock, 11 lightning bolt, 12 wind, 13 snow
// flake, 14 mill, 15 padlock).
CCanvas iconPicture(int size, int kind, uint32_t color);
// A figure for units and enemies: body, head and a marker colour.
CCanvas figurePicture(int width, int height, uint32_t body, uint32_t head, uint32_t marker);
// A building: walls, roof and door.
CCanvas buildingPicture(int width, int height, uint32_t walls, uint32_t roof);

} // namespace datagen

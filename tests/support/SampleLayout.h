#pragma once

// The sample data's layout file (tools/datagen): per screen file, the design rectangles of the
// controls a player presses and the probe areas with the colours they show.

#include "game/shell/GameController.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace tov {
namespace test {

// A rectangle in design pixels (1366 x 768).
struct SLayoutRect {
    double x = 0, y = 0, w = 0, h = 0;
};

struct SLayoutProbe {
    std::string name;
    std::string state;
    SLayoutRect rect;
    uint32_t color = 0;
};

struct SLayoutScreen {
    // By the control's path below the screen's root ("Scene/OkButton").
    std::map<std::string, SLayoutRect> controls;
    std::vector<SLayoutProbe> probes;
};

// The screens of the layout file's text, by screen file ("scenes/MainMenuScene.tscn").
std::map<std::string, SLayoutScreen> readSampleLayout(const std::string& bytes);

// The window pixel at the centre of rect through the letterbox box.
void layoutCentre(const game::SLetterbox& box, const SLayoutRect& rect, int& x, int& y);

} // namespace test
} // namespace tov

#pragma once

// The self-check's rules for what a player sees: where the screens put their controls and
// figures, where bubbles open, and that every XML file reads with a strict parser. Each returns
// what is wrong, one line each; empty when the data holds.

#include <string>
#include <vector>

namespace datagen {

class CDataSet;
class CKit;

// Every control and figure of every screen (levels included) lies inside the middle that a 4:3
// window shows; only scenery (a picture as wide as the design) and what the game places itself
// reach beyond it.
std::vector<std::string> checkMiddle(const CKit& kit);
// No two controls a screen shows at once overlap; a level's controls keep out of the interface's
// areas.
std::vector<std::string> checkControlsApart(const CKit& kit);
// A level object's bubble opens inside the middle and covers no other object; the map's level
// bubble covers no flag; a weather stage's bubble never says one thing twice.
std::vector<std::string> checkBubbles(const CKit& kit);
// Every XML file (".xml", ".tscn", ".tfnt") passes a strict parser; the tutorial format's own
// attribute "3df" (no XML name) is its one allowance.
std::vector<std::string> checkStrictXml(const CDataSet& data);

} // namespace datagen

#pragma once

// The whole sample data: every file the game reads, generated into a table, checked, and then
// written to a folder beside its layout and packed into the archive.

#include "tools/datagen/Campaign.h"
#include "tools/datagen/Kit.h"

#include <set>
#include <string>
#include <vector>

namespace datagen {

// Everything generated; problems lists what the self-check found (empty when it holds).
struct SSampleData {
    CKit kit;
    std::set<std::string> cues;
    std::vector<std::string> problems;
    std::string layout; // the layout file's bytes
    std::string scripts; // the players' scripts file's bytes
    // What the campaign's levels use (coverageOf the plans); its empty rows are problems.
    std::vector<SCoverageRow> coverage;
};

// The object bubble of the interface; a level object's stage opens it centred above the object.
constexpr int kObjectBubbleWidth = 300;
constexpr int kObjectBubbleHeight = 116;

// Generates the data into sample and runs the self-check.
void generateSampleData(SSampleData& sample);

// An enemy kind a sample level spawns: the name the level gives, its template node, the atlas
// collection (by kit name) its pictures go to, its template file and its figure's size and colours
// (body, head, marker).
struct SEnemyLook {
    const char* kind;
    const char* templateName;
    const char* atlas;
    const char* file;
    int width;
    int height;
    uint32_t colors[3];
};
const std::vector<SEnemyLook>& enemyLooks();
// The player's warrior in each weather's skin: its template and its body's colour.
struct SWarriorLook {
    const char* templateName;
    uint32_t body;
};
const std::vector<SWarriorLook>& warriorLooks();
// The tint of a person's figure while fighting (0xAARRGGBB).
constexpr uint32_t kFightTint = 0xFFFF9080u;
// The ring a warrior shows at his feet while the cloud carried over him would take (0xAARRGGBB).
constexpr uint32_t kWarriorRingColor = 0xDC78FA78u;
// The objects the levels' stages put into the inventory, by name: each has an icon of its own.
std::vector<std::string> inventoryObjectNames();

// The fixed paths the game's code requests, one table.
const std::vector<std::string>& fixedPaths();
// The dictionary keys the game's code asks for by itself (not through a data file).
std::vector<std::string> codeKeys();
// Per scene file, the node and state paths the game's code looks up in it ("a/b", "a/b@state").
const std::vector<std::pair<std::string, std::vector<std::string>>>& sceneLookups();

// The parts of the generator, each writing its files into the kit.
void writeMenuScreens(CKit& kit);
void writeLevels(CKit& kit);
void writeStrings(CKit& kit);
void writeStoryFiles(CKit& kit);
void writePlayScreens(CKit& kit);
// The achievements screen's pages, hero path, hero pages, tabs, pagers and tooltip, under scene.
void addAchievementParts(CKit& kit, SSceneNode& scene);

// An achievement of the achievements screen, named by its profile key, with the texts its
// tooltip shows. A tiered one lights a tier for each threshold the player's counter reaches. The
// results screen's awards take the tiers and texts of the achievement of their key.
struct SAchievement {
    const char* key;
    int thresholds[3]; // bronze, silver, gold; all 0: collected or not, by the player's flag
    const char* name;
    const char* text;
};
// The achievement of key on the achievements screen; null when it has none.
const SAchievement* findAchievement(const std::string& key);
// The colour of an award tier's badge, here and on the achievements screen: 0 bronze, 1 silver,
// 2 gold.
uint32_t awardTierColor(int tier);
// The size of an award's badge, as a slot of the results screen's award row shows it.
constexpr int kAwardBadgeSize = 72;
// The marks after which the game's text nodes may break a line, as the strings name them.
extern const char kPunctuationMarks[];
// Whether text fits a box of the font (pixels), its lines broken where a word-wrapping text node
// breaks them; a "#p" mark stands for a number of two digits.
bool textFitsBox(EFont font, std::string text, int width, int height);
// An objective's row of the level's objectives panel, where its text shows.
constexpr int kObjectiveRowWidth = 396;
constexpr int kObjectiveRowHeight = 35;
// The object bubble's title.
constexpr int kBubbleTitleWidth = kObjectBubbleWidth - 20;
constexpr int kBubbleTitleHeight = 34;

// Adds texts that a part of the data brings with it to the dictionary.
void addTexts(CKit& kit, const std::vector<std::pair<std::string, std::string>>& texts);

// Writes the installation the game runs from into folder (made when missing): data.tca, the
// sample's files packed with the default archive password, and game.cfg (kGameConfigText). False
// when a file could not be written.
bool writeInstallation(const SSampleData& sample, const std::string& folder);

// The file the layout is written to, beside the data folder.
extern const char* const kLayoutFileName;
// The settings file of the sample installation: comments only, so the project's defaults hold.
extern const char* const kGameConfigText;

} // namespace datagen

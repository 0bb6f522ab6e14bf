#pragma once

// The campaign as plans: the kinds of level object the object configuration describes (their
// stages with costs, workers, weather, commands and what follows), and per level its road graph,
// home, objects, weather towers, enemies, objectives, tutorial and dialogues. The level writer
// turns the plans into the level files; the coverage table reads them.

#include "tools/datagen/Art.h"
#include "tools/datagen/Xml.h"

#include <string>
#include <utility>
#include <vector>

namespace datagen {

struct SCost {
    int food = 0;
    int wood = 0;
    int gold = 0;
};

// A dialogue: its key (lines key + 1, key + 2, ...), the portraits left and right, its lines.
struct SDialogPlan {
    std::string key;
    std::string left;
    std::string right;
    std::vector<std::string> lines;
};

// One stage of an object kind, as the object configuration's "Stage" element holds it.
struct SStagePlan {
    std::string name;
    // The title's dictionary key and text; an empty key shows the object's own title.
    std::string title;
    std::string titleText;
    SCost cost;
    SCost upgradeCost;
    int workTime = 0;
    int workers = 0;
    int warriors = 0;
    bool speedUp = false;
    int stageTime = -1;
    int microTime = 0;
    // "rain", "lightning", "sun", "wind", "snow"; empty: worked by units.
    std::string weather;
    SCost income;
    std::string incomeObject;
    int incomeCount = 0;
    std::string needObject;
    int needCount = 0;
    // The commands run after the start, after the finish and at every micro step.
    std::string startCommand;
    std::string finishCommand;
    std::string midCommand;
    // The stage that follows, by name; empty: the object's life ends.
    std::string next;
    bool lastVisible = false;
    bool clearRoad = false;
    bool notPress = false;
    bool startDanger = false;
    bool endDanger = false;
    std::vector<std::string> addObjectives;
    // (part, state) pairs played at the start, at the finish, on gaining and on losing the focus.
    std::vector<std::pair<std::string, std::string>> startAnims;
    std::vector<std::pair<std::string, std::string>> finishAnims;
    SDialogPlan startDialog;
    SDialogPlan finishDialog;
    std::string sound;
    std::string endSound;
    // Objects finished with the stage: by configuration name, given the stage named.
    std::string linkedObject;
    std::string linkedStage;
    std::string workerAnimation;
};

// The look of an object kind: the picture the game hit-tests and the parts its stages and
// commands name, built into its template by the level writer.
enum EObjectLook {
    LOOK_SITE,          // a building site that turns into the building built on it
    LOOK_SITE_BUTTONS,  // the same, with the upgrade and remove buttons of a built building
    LOOK_FIELD,         // a field or grove: its picture and the pictures of its broken stages
    LOOK_PLAIN,         // one picture and its parts
};

// The shapes of the objects' pictures.
enum EShape {
    SHAPE_SITE,
    SHAPE_HOUSE,
    SHAPE_MILL,
    SHAPE_TOWER,
    SHAPE_PATCH,
    SHAPE_GROVE,
    SHAPE_STONES,
    SHAPE_ALTAR,
    SHAPE_CRYSTAL,
    SHAPE_FIGURES,
    SHAPE_CAVE,
    SHAPE_CHEST,
    SHAPE_BOULDER,
    SHAPE_CLOUD,
    SHAPE_WATER,
    SHAPE_GIANT,
    SHAPE_TOTEM,
    SHAPE_CAGE,
};

// A picture an object shows in some stages: a part named like the picture, hidden at first
// unless it is the first.
struct SLookPicture {
    std::string name;
    int shape; // see objectPicture
    uint32_t color;
    uint32_t detail;
};

// A part an object kind's template holds for its commands: a named node, a button or a marker
// (a number the commands read from the third component of its Position).
struct SLookPart {
    std::string name;
    enum EKind { NODE, BUTTON, MARKER, TEXT } kind = NODE;
    double x = 0, y = 0;
    double marker = 0;
    std::vector<std::string> states; // states the commands play on it (each shows it)
    bool visible = true;
};

struct SObjectKind {
    std::string name;
    std::string title;
    std::string titleText;
    std::vector<SStagePlan> stages;
    int startStage = 1;
    bool danger = false;
    bool hitReady = false;
    int hpTimer = 0;
    // "sun", "rain", "wind", "lightning"; empty: none.
    std::string warriorType;
    std::string sound;
    EObjectLook look = LOOK_PLAIN;
    std::vector<SLookPicture> pictures;
    std::vector<SLookPart> parts;
    // The inventory icon a stage's object shows in the panel and the bubbles.
    int iconShape = 1;
};

// Every kind the levels place, in the order the object configuration lists them.
const std::vector<SObjectKind>& objectKinds();
// The kind named; null when none is.
const SObjectKind* findObjectKind(const std::string& name);

// One object of a level on a road point, with the markers its own parts carry ("under" and the
// like: a node of that name under the object whose third Position component is the number).
struct SPlacement {
    SPlacement(std::string kindName, int roadPoint, std::vector<std::pair<std::string, int>> markers = {})
        : kind(std::move(kindName)), point(roadPoint), ownMarkers(std::move(markers)) {}

    std::string kind;
    int point;
    std::vector<std::pair<std::string, int>> ownMarkers;
};

// A weather tower of a level: its weather, the road point its cloud serves (it stands beside
// it, offset) and whether it waits for a level object to unlock it.
struct STowerPlan {
    std::string weather;
    double x, y;
    bool locked = false;
};

struct SSpawnPlan {
    SSpawnPlan(int spawnPoint, int timingMs, int alive, std::string kindName, int total = 0, bool atStart = false)
        : point(spawnPoint), timing(timingMs), limit(alive), kind(std::move(kindName)), fullLimit(total),
          firstReady(atStart) {}

    int point;
    int timing;
    int limit;
    std::string kind;
    int fullLimit = 0;
    bool firstReady = false;
    // More kinds the level's loading prepares templates for (spawned by commands).
    std::vector<std::string> alsoPrepare;
};

// A tutorial task: from a moment after the last, a hint pointing at an object, until that
// object reaches a stage (or the time runs out).
struct STutorialTask {
    std::string key;
    std::string text;
    int startMs = 800;
    int durationMs = 8000;
    int arrowAt = -1; // the road point of the object the arrow points at; -1: none
    std::string finishObject;
    std::string finishStage;
    bool right = true;
};

struct SLevelPlan {
    int number = 0;
    std::string title;      // the loading screen's and start panel's text
    std::string novelty;    // what the level brings, for the coverage table
    SPalette palette;
    std::vector<SPoint> points;
    std::vector<std::pair<int, int>> edges;
    int home = 0;
    std::vector<SPlacement> objects;
    std::vector<STowerPlan> towers;
    std::vector<SSpawnPlan> spawns;
    std::vector<SXmlElement> objectives;
    std::vector<std::pair<std::string, std::string>> texts; // objective and other texts
    std::vector<STutorialTask> tutorial;
    SDialogPlan startDialog;
    SDialogPlan endDialog;
    SCost start;
    // A spot of the field clear of roads, objects and the interface, where a click starts the
    // level (the layout's control "field").
    SPoint freeSpot = {1060, 410};
    // The build panel's kinds the level offers: farm, mill, mine, lumbercamp, sun, lightning, wind.
    bool buttons[7] = {false, false, false, false, false, false, false};
    int goldMs = 60000;
    int silverMs = 120000;
    int bronzeMs = 180000;
};

// The campaign's levels in map order (level 1 first).
const std::vector<SLevelPlan>& campaignPlans();

// The objective element of the type.
SXmlElement objectiveOf(const std::string& type);

// ---- The players' scripts ------------------------------------------------------------------

// What a player who knows a level does to win it with gold, from the moment the level runs: steps
// in words, blank-separated. OBJECT NTH is the level's NTH object of the configuration name OBJECT
// in its placement order ("warrior" NTH: the player's NTH warrior); MS a time in game milliseconds.
//   build SITE NTH KIND       press the site, the build panel opens, press KIND's build button
//   click OBJECT NTH          press the object's picture
//   button NAME               press the field's button whose name begins with NAME
//   warrior                   press the home's button that buys a warrior; one comes
//   drag WEATHER OBJECT NTH   take the weather's charged cloud from its tower and drag it, the
//                             button held, onto the object (onto a warrior's weather zone)
//   press OBJECT N,N.. MS C   press the objects in turn every 1.5 s until C holds, within MS
//   wait MS C                 until C holds, within MS
//   check C                   C holds now
//   dialogue                  close the dialogue over the level with its skip button
// The conditions C:
//   stage OBJECT NTH STAGE    the object is in STAGE ("none": its life ended)
//   button NAME               a field button whose name begins with NAME shows
//   food N, wood N, gold N    the stock holds at least N
//   enemies N                 at least N enemies are on the field
//   dialogue                  a dialogue is over the level
//   freeze                    the freeze skill holds the enemies
//   weather OBJECT NTH W      the object (a warrior, a boss) takes the weather W
//   wounded NTH               the player's NTH warrior is wounded
//   counting OBJECT NTH       the object's stage counts its time; resting: it does not
struct SLevelScript {
    int level;
    std::vector<std::string> steps;
};

// One script per level of the campaign, in map order.
const std::vector<SLevelScript>& campaignScripts();
// The level's script; null when it has none.
const SLevelScript* findLevelScript(int level);
// The words of a step (or the numbers of a list, split at commas).
std::vector<std::string> scriptWords(const std::string& step, char separator = ' ');
// One line per level without a script and per step that does not parse or names what its level
// lacks (an object, a build button, a tower of the weather).
std::vector<std::string> scriptProblems(const std::vector<SLevelPlan>& plans, const std::vector<SLevelScript>& scripts);
// The "Scripts" document: per level its number, scene file, medal times and steps.
std::string scriptsDocument(const std::vector<SLevelPlan>& plans, const std::vector<SLevelScript>& scripts);
// The file the scripts are written to, beside the layout.
extern const char* const kScriptsFileName;

// ---- Coverage ------------------------------------------------------------------------------

// One row of the coverage table: a thing of the game (a stage command, a weather, an enemy kind,
// an objective type, an award, a scene class) and the levels that use it.
struct SCoverageRow {
    std::string group;
    std::string item;
    std::vector<int> levels;
};

// The table of what the plans use, row by row in the game's own lists' order.
std::vector<SCoverageRow> coverageOf(const std::vector<SLevelPlan>& plans);
// One line per row no level uses.
std::vector<std::string> coverageProblems(const std::vector<SCoverageRow>& rows);
// The keys of the awards the results screen shows, in the awards file's order; "level_" and a
// number is the award of that level, the others accumulate over the levels.
std::vector<std::string> awardKeys();
// The table as text, one row a line: group, item, levels.
std::string coverageText(const std::vector<SCoverageRow>& rows);

} // namespace datagen

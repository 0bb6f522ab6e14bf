/*
 * Turns the campaign's plans into the files a level is played from: the objects' settings, the
 * price table, the unit and object templates, and for each level its roads, settings, tutorial and
 * scene. writeLevels drives the work, and the steps share one CKit: they put pictures into its
 * atlases, and files, texts and faults into its data set. A plan that contradicts itself notes a
 * fault and the run goes on, so one run can report several. Order counts in places: the enemies'
 * atlases must exist before templates draw into them, and the templates are written before the
 * level scenes, which ask the layout how much room the "home" template takes.
 */
#include "tools/datagen/Generator.h"

#include "tools/datagen/Campaign.h"
#include "tools/datagen/Fonts.h"
#include "tools/datagen/Kit.h"
#include "tools/datagen/Sounds.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <set>

namespace datagen {

namespace {

// Where a level object's road point lies in its picture: its stand place "p1".
const double kSiteFootX = 70;
// The foot lies 12 pixels above the picture's lower edge (130 - 118), which leaves room for the
// shadow that objectPicture draws down to y = 128.
const double kSiteFootY = 118;

// The level objects are all of one size; their bubble opens centred above them.
const double kObjectWidth = 140;
// objectPicture draws its shapes at fixed coordinates made for 140 x 130. Changing these two
// constants alone resizes the canvas, the click area and the layout checks, but moves none of the
// shapes.
const double kObjectHeight = 130;

// The weathers as the stages, the altars and the clouds name them, with their colours.
struct SWeatherLook {
    // Also the stem of other names: "altar_" + name is the tower's template, and a button part
    // whose name contains it takes this weather's look.
    const char* name;
    uint32_t color;
    // The picture number handed to iconPicture, for the altar, the cloud and a weather button
    // alike, so the three show the same sign.
    int icon;
};
// The order matters in one case: a button name that contains two weathers takes the look of the
// later entry, since the search in objectTemplate runs on to the end of the table.
const SWeatherLook kWeathers[] = {{"rain", rgb(70, 130, 220), 5},
                                  {"lightning", rgb(190, 120, 240), 2},
                                  {"sun", rgb(250, 200, 50), 6},
                                  {"wind", rgb(150, 210, 220), 1},
                                  {"snow", rgb(236, 244, 255), 3}};

// Matches the whole name, so "sun" is found and "sun_tower" is not; objectTemplate cuts a
// building's name at its first underscore before asking. The pointer leads into the constant table
// above, so it stays valid and nobody frees it.
const SWeatherLook* findWeather(const std::string& name) {
    for (const SWeatherLook& look : kWeathers) {
        if (name == look.name) {
            return &look;
        }
    }
    // Null is an ordinary answer here: objectTemplate uses it to tell a marker's weather states
    // from its other states.
    return nullptr;
}

} // namespace

// Lays the text out as the text node would, filling each line and going back to the last break
// point when it overflows, then compares the lines with the box. It works on its own copy of the
// text, because placeholders are replaced before measuring. An empty text still counts as one line
// high.
bool textFitsBox(EFont font, std::string text, int width, int height) {
    // A "#p" is measured as a two-digit number. The search can start from the beginning each time
    // and still ends, because the replacement never forms a new "#p".
    for (size_t mark = text.find("#p"); mark != std::string::npos; mark = text.find("#p")) {
        text.replace(mark, 2, "00");
    }
    // The text node's walk, one character (UTF-8 sequence) at a time. A break point's line length
    // of 0 counts as none, as the node counts it.
    std::vector<std::string> chars;
    // A UTF-8 continuation byte has the form 10xxxxxx and joins the character before it, so a
    // two-byte letter counts once. A text that begins with such a byte still opens a character,
    // which keeps chars.back() valid.
    for (const char byte : text) {
        if ((static_cast<unsigned char>(byte) & 0xC0) != 0x80 || chars.empty()) {
            chars.emplace_back();
        }
        chars.back() += byte;
    }
    // The font's enum value is its index into kFonts, so the two must keep the same order.
    const SFontStyle& style = kFonts[font];
    // One advance serves for each character, which is why a line's width is simply its length
    // times this number.
    const int advance = fontAdvance(style);
    const std::string marks = kPunctuationMarks;
    std::vector<int> lines(1, 0); // each line's length in characters
    // breakLength is one less than the number of characters the line keeps when it breaks at
    // breakIndex, and 0 while the line has no break point.
    int breakLength = 0;
    size_t breakIndex = 0;
    size_t t = 0;
    while (t < chars.size()) {
        const std::string& c = chars[t];
        // The line's width with this character on it.
        if (width < (lines.back() + 1) * advance && breakLength != 0) {
            // The line is cut back to its break point. With an advance of 10 and a width of 50,
            // "ab cd ef" overflows at the second space (6 characters, 60 pixels). The first space
            // had stored breakLength 1 and breakIndex 2, so this line keeps 2 characters, "ab",
            // and the walk resumes at "c". The second line then holds "cd ef", 5 characters, which
            // fits exactly.
            lines.back() = breakLength + 1;
            lines.push_back(0);
            // Without this reset the next character would break at the old point again and the
            // walk would never end. The new line needs a break point of its own.
            breakLength = 0;
            // Steps over the break character, and over one space behind it as well: after "one,
            // two" breaks at its comma, the new line begins with "two" and not with the space.
            t = breakIndex + ((breakIndex + 1 < chars.size() && chars[breakIndex + 1] == " ") ? 2 : 1);
            continue;
        }
        if (c == " ") {
            // A space is dropped at a break, so the stored length is one smaller than for a mark.
            // After a one-letter word at the start of a line this gives 0, which makes no break
            // point there.
            breakLength = lines.back() - 1;
            breakIndex = t;
        } else if (c.size() == 1 && marks.find(c[0]) != std::string::npos) {
            // A punctuation mark stays on the line it ends: with 3 characters before it,
            // breakLength is 3 and the cut line keeps 4. Characters of several bytes are never
            // taken for marks, since the list is compared byte by byte.
            breakLength = lines.back();
            breakIndex = t;
        }
        // The character is counted after the break point was noted, so breakLength above refers to
        // the line without it.
        ++lines.back();
        ++t;
    }
    // A word longer than the line stays on it, past the box.
    for (const int length : lines) {
        // Only a stretch without any usable break point can get here too long, since otherwise the
        // walk would have wrapped it.
        if (length * advance > width) {
            return false;
        }
    }
    // The height is a whole number of line heights; a box that is one pixel short of the last line
    // does not fit it.
    return static_cast<int>(lines.size()) * fontLineHeight(style) <= height;
}

namespace {

// Notes a fault when a text the game shows does not fit the box it shows it in.
void checkFits(CKit& kit, const std::string& what, const std::string& text, EFont font, int width, int height) {
    // The fault names the text and the box, and nothing else changes: callers add the text to the
    // data set whether it fits or not.
    if (!textFitsBox(font, text, width, height)) {
        kit.data.addFault(what + " does not fit its " + std::to_string(width) + " x " + std::to_string(height) +
                          " box: " + text);
    }
}

// The boxes of the interface that show the levels' texts: the tutorial's hint, an objective's
// row, the object bubble's title, a dialogue's bubble and the start panel's text.
constexpr int kHintWidth = 330, kHintHeight = 100;
// These two sizes and the two below follow constants shared with other code. The hint, dialogue
// and start panel sizes are plain numbers, so a change to one of those boxes has to be repeated
// here or the check measures against the wrong size.
constexpr int kTaskWidth = kObjectiveRowWidth, kTaskHeight = kObjectiveRowHeight;
constexpr int kTitleWidth = kBubbleTitleWidth, kTitleHeight = kBubbleTitleHeight;
constexpr int kDialogWidth = 512, kDialogHeight = 140;
constexpr int kStartWidth = 260, kStartHeight = 240;

// The common form of a setting, one element with a single "Value" attribute. stageElement adds
// further attributes to the result where a setting needs them, as "SpeedUp" does.
SXmlElement valueElement(const std::string& name, const std::string& value) {
    SXmlElement element(name);
    element.set("Value", value);
    return element;
}

// The 1-based number of the stage named in kind; -1 when it has none.
int stageNumber(const SObjectKind& kind, const std::string& name) {
    // If two stages share a name the first one is found, so a "next" that means the second would
    // lead to the first.
    for (size_t i = 0; i < kind.stages.size(); ++i) {
        if (kind.stages[i].name == name) {
            return static_cast<int>(i) + 1;
        }
    }
    return -1;
}

// Flattens the pairs into numbered attributes, two for each entry. Two pairs (x, show) and (y,
// hide) become a0="x" a1="show" a2="y" a3="hide". An even number thus holds the first half of a
// pair and the following odd one its second half. The counter advances in separate statements,
// which fixes that order.
SXmlElement pairs(const std::string& name, const std::vector<std::pair<std::string, std::string>>& list) {
    SXmlElement element(name);
    int i = 0;
    for (const auto& entry : list) {
        element.set("a" + std::to_string(i++), entry.first);
        element.set("a" + std::to_string(i++), entry.second);
    }
    return element;
}

// Writes the stem of the text keys, not the lines. The caller stores the lines under the stem with
// 1, 2, 3 and so on appended, so element and texts must come from the same plan.
SXmlElement dialogElement(const std::string& name, const SDialogPlan& dialog) {
    SXmlElement element(name);
    element.set("Left", dialog.left).set("Right", dialog.right).set("String", dialog.key);
    return element;
}

// Builds the element of one stage. Most settings are written only when the plan sets them, so a
// missing element means the setting is off or zero. Besides returning the element it changes the
// kit: it adds the dialogue texts, marks their keys as used, and notes faults for texts that do
// not fit and for a next stage that does not exist.
SXmlElement stageElement(CKit& kit, const SObjectKind& kind, const SStagePlan& stage) {
    SXmlElement element("Stage", true);
    element.add(valueElement("stage_name", stage.name));
    // The bubble is centred over the object with its lower edge 6 pixels above it.
    // checkLevelLayout works out the same rectangle to see that it stays in view, so the two
    // formulas must change together.
    element.add(valueElement("bubble_offset",
                             vec3((kObjectWidth - kObjectBubbleWidth) / 2, -kObjectBubbleHeight - 6, 0)));
    element.add(valueElement("food", std::to_string(stage.cost.food)));
    element.add(valueElement("wood", std::to_string(stage.cost.wood)));
    element.add(valueElement("gold", std::to_string(stage.cost.gold)));
    // The three prices are written together or not at all. An upgrade of 3 wood and 1 gold sums to
    // 4 and also writes a food price of 0, while a stage without an upgrade gets none of the three
    // elements.
    if (stage.upgradeCost.food + stage.upgradeCost.wood + stage.upgradeCost.gold != 0) {
        element.add(valueElement("upgrade_food", std::to_string(stage.upgradeCost.food)));
        element.add(valueElement("upgrade_wood", std::to_string(stage.upgradeCost.wood)));
        element.add(valueElement("upgrade_gold", std::to_string(stage.upgradeCost.gold)));
    }
    element.add(valueElement("work_time", std::to_string(stage.workTime)));
    // "SpeedUp" is an attribute of the worker count, so a stage that has speedUp set but needs no
    // workers writes neither.
    if (stage.workers != 0) {
        SXmlElement workers = valueElement("worker_count", std::to_string(stage.workers));
        if (stage.speedUp) {
            workers.set("SpeedUp", "true");
        }
        element.add(workers);
    }
    if (stage.warriors != 0) {
        element.add(valueElement("warrior_count", std::to_string(stage.warriors)));
    }
    // Unlike the counts around it, which are written when they differ from 0, a negative stage
    // time is treated like none.
    if (stage.stageTime > 0) {
        element.add(valueElement("stage_time", std::to_string(stage.stageTime)));
    }
    if (stage.microTime != 0) {
        element.add(valueElement("micro_work_time", std::to_string(stage.microTime)));
    }
    // The offset goes along only with a weather. It is the middle of the object's width, x = 70,
    // and 10 pixels below its top.
    if (!stage.weather.empty()) {
        element.add(valueElement("weather", stage.weather));
        element.add(valueElement("weather_offset", vec3(kObjectWidth / 2, 10, 0)));
    }
    if (stage.income.food + stage.income.wood + stage.income.gold != 0) {
        element.add(SXmlElement("income")
                        .set("Food", std::to_string(stage.income.food))
                        .set("Wood", std::to_string(stage.income.wood))
                        .set("Gold", std::to_string(stage.income.gold)));
    }
    // The name decides whether the pair is written; a count without a name is dropped. The needed
    // object below follows the same rule.
    if (!stage.incomeObject.empty()) {
        element.add(
            SXmlElement("income_object").set("Value", stage.incomeObject).set("Count", std::to_string(stage.incomeCount)));
    }
    if (!stage.needObject.empty()) {
        element.add(SXmlElement("need_object").set("Value", stage.needObject).set("Count", std::to_string(stage.needCount)));
    }
    if (!stage.startCommand.empty()) {
        element.add(valueElement("start_specific_function", stage.startCommand));
    }
    if (!stage.finishCommand.empty()) {
        element.add(valueElement("specific_function", stage.finishCommand));
    }
    if (!stage.midCommand.empty()) {
        element.add(valueElement("specific_mid_function", stage.midCommand));
    }
    if (!stage.startAnims.empty()) {
        element.add(pairs("start_anim", stage.startAnims));
    }
    if (!stage.finishAnims.empty()) {
        element.add(pairs("finish_anim", stage.finishAnims));
    }
    // Both dialogues go through one body, and the address tells later which element name applies.
    // An empty key means no dialogue, and any lines given with it are skipped.
    for (const auto* dialog : {&stage.startDialog, &stage.finishDialog}) {
        if (dialog->key.empty()) {
            continue;
        }
        element.add(dialogElement(dialog == &stage.startDialog ? "start_dialog" : "finish_dialog", *dialog));
        for (size_t i = 0; i < dialog->lines.size(); ++i) {
            // Lines are numbered from 1: a key "Talk" with two lines gives the texts "Talk1" and
            // "Talk2".
            const std::string key = dialog->key + std::to_string(i + 1);
            checkFits(kit, "the dialogue line " + key, dialog->lines[i], FONT_DARK, kDialogWidth, kDialogHeight);
            kit.data.addText(key, dialog->lines[i]);
            // The path must stay equal to kFile in writeObjectsConfig, because this element ends
            // up in that file and the key is recorded as used by it.
            kit.data.useKey("scenes/ObjectsConfig.xml", key);
        }
    }
    if (!stage.sound.empty()) {
        element.add(valueElement("sound", stage.sound));
    }
    if (!stage.endSound.empty()) {
        element.add(valueElement("end_stage_sound", stage.endSound));
    }
    if (!stage.linkedObject.empty()) {
        element.add(SXmlElement("linked_object").set("Value", stage.linkedObject).set("StageName", stage.linkedStage));
    }
    if (!stage.workerAnimation.empty()) {
        element.add(valueElement("worker_animation", stage.workerAnimation));
    }
    // The last branch of the choice answers for any name the others do not match. A flag added to
    // this list therefore needs a branch of its own, or it would silently take the value of
    // endDanger.
    for (const char* flag : {"clear_road", "not_press", "start_danger", "end_danger"}) {
        const std::string name(flag);
        const bool on = name == "clear_road"     ? stage.clearRoad
                        : name == "not_press"    ? stage.notPress
                        : name == "start_danger" ? stage.startDanger
                                                 : stage.endDanger;
        if (on) {
            element.add(valueElement(name, "true"));
        }
    }
    if (!stage.addObjectives.empty()) {
        SXmlElement add("add_objective");
        int i = 0;
        // The keys are numbered from 0 in the plan's order: two objectives give o0 and o1.
        for (const std::string& key : stage.addObjectives) {
            add.set("o" + std::to_string(i++), key);
        }
        element.add(add);
    }
    if (stage.lastVisible) {
        element.add(SXmlElement("last_stage").set("Visible", "1"));
    }
    if (!stage.title.empty()) {
        element.add(valueElement("stageTitle", stage.title));
    }
    // A stage without a successor writes -1. Otherwise the value is the 1-based place of the named
    // stage in this kind, so the third stage is written as 3, and the order of the stages in the
    // plan is part of the data.
    if (stage.next.empty()) {
        element.add(SXmlElement("next_stage").set("Value", "-1"));
    } else {
        const int next = stageNumber(kind, stage.next);
        if (next < 0) {
            // The element is still written with the value -1, the same number that marks a last
            // stage, so the fault is what tells the two cases apart.
            kit.data.addFault(kind.name + ": the stage " + stage.name + " leads to " + stage.next + ", which it has not");
        }
        element.add(SXmlElement("next_stage").set("Value", std::to_string(next)).set("Name", stage.next));
    }
    return element;
}

// Writes one element for each object kind with its stages inside, and checks on the way that each
// sound cue exists. The titles are gathered during the walk and added to the data set at the end,
// because kinds and stages may share a title key.
void writeObjectsConfig(CKit& kit) {
    const char* const kFile = "scenes/ObjectsConfig.xml";
    // The cues the stages name are the game's own, which the sound pack holds.
    const std::vector<std::string> cueList = requiredCueNames();
    const std::set<std::string> cues(cueList.begin(), cueList.end());
    // An empty cue means no sound and passes. The owner is a kind or "kind/stage", so that a fault
    // leads to the plan it came from.
    const auto checkCue = [&](const std::string& owner, const std::string& cue) {
        if (!cue.empty() && cues.count(cue) == 0) {
            kit.data.addFault(owner + " plays the cue " + cue + ", which the sound pack lacks");
        }
    };
    SXmlElement root("GameConfiguration", true);
    // Title key to title text. Being a map it also hands the titles out in sorted order, which
    // keeps the result independent of the order the kinds are listed in.
    std::map<std::string, std::string> titles;
    const auto addTitle = [&](const std::string& key, const std::string& text) {
        if (key.empty()) {
            return;
        }
        // The same key with the same text may come up any number of times. Two different texts are
        // a fault, and the later one is the one kept.
        const auto found = titles.find(key);
        if (found != titles.end() && found->second != text) {
            kit.data.addFault("the title " + key + " has two texts: " + found->second + " / " + text);
        }
        titles[key] = text;
    };
    for (const SObjectKind& kind : objectKinds()) {
        SXmlElement& object = root.add("Object", true);
        object.add(valueElement("name", kind.name));
        object.add(valueElement("nameTitle", kind.title));
        addTitle(kind.title, kind.titleText);
        if (!kind.sound.empty()) {
            object.add(valueElement("sound", kind.sound));
        }
        // The number is written as the plan gives it, with no check against the stages the kind
        // has.
        object.add(valueElement("start_stage", std::to_string(kind.startStage)));
        if (kind.danger) {
            object.add(valueElement("danger", "true"));
        }
        if (kind.hitReady) {
            object.add(valueElement("hit_ready", "true"));
        }
        if (kind.hpTimer != 0) {
            object.add(valueElement("HP_timer", std::to_string(kind.hpTimer)));
        }
        if (!kind.warriorType.empty()) {
            object.add(valueElement("warrior_type", kind.warriorType));
        }
        checkCue(kind.name, kind.sound);
        for (const SStagePlan& stage : kind.stages) {
            // The kind goes along because a stage names its successor, whose number can be found
            // only among the kind's stages.
            object.add(stageElement(kit, kind, stage));
            addTitle(stage.title, stage.titleText);
            checkCue(kind.name + "/" + stage.name, stage.sound);
            checkCue(kind.name + "/" + stage.name, stage.endSound);
        }
    }
    kit.data.addFile(kFile, writeXmlDocument(root));
    // Checked and added here and not in the loop above, so a title that ten stages share is
    // measured once and reports one fault at most.
    for (const auto& title : titles) {
        checkFits(kit, "the title " + title.first, title.second, FONT_BOLD, kTitleWidth, kTitleHeight);
        kit.data.addText(title.first, title.second);
        kit.data.useKey(kFile, title.first);
    }
}

// The build panel's prices are the build stages' costs.
SCost buildCost(const std::string& stage) {
    // The prices come from the same plan as the site's stages, so the panel and the stage cannot
    // disagree. If the site or the stage is missing, the result is a default SCost and no fault is
    // noted.
    const SObjectKind* site = findObjectKind("building_place");
    const int number = site != nullptr ? stageNumber(*site, stage) : -1;
    // stageNumber counts from 1, hence the subtraction, and a result of -1 fails the test before
    // it could be used as an index.
    return number > 0 ? site->stages[number - 1].cost : SCost();
}

// Works like buildCost but reads the upgrade price, and is asked for the finished building's
// stage, such as "farm_stage1", where buildCost is asked for "farm_build".
SCost upgradeCost(const std::string& stage) {
    const SObjectKind* site = findObjectKind("building_place");
    const int number = site != nullptr ? stageNumber(*site, stage) : -1;
    return number > 0 ? site->stages[number - 1].upgradeCost : SCost();
}

// The order is gold, wood, food, the reverse of how the stage elements list them. A cost of 5
// food, 3 wood and 1 gold becomes the vector (1, 3, 5).
std::string priceVector(const SCost& cost) {
    return vec3(cost.gold, cost.wood, cost.food);
}

// Writes two price vectors for each building: its name with 1 holds the price of building it, its
// name with 2 the price of upgrading it.
void writeGameConfiguration(CKit& kit) {
    SXmlElement root("Level", true);
    SXmlElement& properties = root.add("Properties", true);
    // The first word makes the property's name, the second the site's stage names. They differ for
    // the weather towers: "sun_tower1" takes its price from the stage "sun_build".
    const std::pair<const char*, const char*> kKinds[] = {
        {"farm", "farm"},         {"mill", "mill"},           {"mine", "mine"},      {"lumbercamp", "lumbercamp"},
        {"sun_tower", "sun"},     {"lightning_tower", "lightning"}, {"wind_tower", "wind"}};
    for (const auto& kind : kKinds) {
        // The weather towers' finished stage is named by another pattern than that of the other
        // buildings: "sun" gives "sun_tower_default", "mill" gives "mill_stage1". A stage renamed
        // in the plans would make upgradeCost return its default here, without a fault.
        const std::string built = std::string(kind.second) == "sun" || std::string(kind.second) == "wind" ||
                                          std::string(kind.second) == "lightning"
                                      ? std::string(kind.second) + "_tower_default"
                                      : std::string(kind.second) + "_stage1";
        properties.add("vector3d")
            .set("Name", std::string(kind.first) + "1")
            .set("Value", priceVector(buildCost(std::string(kind.second) + "_build")));
        properties.add("vector3d").set("Name", std::string(kind.first) + "2").set("Value", priceVector(upgradeCost(built)));
    }
    // The snow kind has no site stage: the build panel never offers it.
    properties.add("vector3d").set("Name", "snow_tower1").set("Value", vec3(0, 0, 0));
    properties.add("vector3d").set("Name", "snow_tower2").set("Value", vec3(0, 0, 0));
    kit.data.addFile("scenes/GameConfiguration.xml", writeXmlDocument(root));
}

// ---- Pictures ---------------------------------------------------------------------------------

uint32_t darker(uint32_t color, double t) {
    // t is the weight of black in the mix, so 0.2 gives a slight shade for edges and 0.5 a strong
    // one.
    return mix(color, rgb(0, 0, 0), t);
}

// The picture of an object's look, 140 x 130 with its foot at (70, 118).
CCanvas objectPicture(int shape, uint32_t color, uint32_t detail) {
    // Shapes are drawn from back to front, each over the ones before, so the order of the calls
    // inside a case is part of the picture.
    CCanvas canvas(static_cast<int>(kObjectWidth), static_cast<int>(kObjectHeight));
    canvas.ellipse(70, 114, 64, 14, argb(70, 0, 0, 0));
    // The number comes from the plan's picture list or is set by objectTemplate. A colour of 0
    // stands for "use the usual one" in the cases that test for it, which are 2, 3 and 6; shapes 0
    // and 1 ignore the colour altogether, and the rest take it as it is.
    switch (shape) {
    case 0: { // a building site
        // Four posts at x = 20, 50, 80 and 110, each 8 wide, held together by the rail drawn next.
        for (int i = 0; i < 4; ++i) {
            canvas.fillRect(20 + i * 30, 60, 8, 56, rgb(150, 110, 60));
        }
        canvas.fillRect(14, 70, 112, 6, rgb(120, 84, 44));
        // The board in the middle, where a player presses the site: the fence alone lets
        // clicks between its posts through to the field.
        canvas.fillRect(46, 48, 48, 30, rgb(190, 150, 90));
        canvas.fillRect(50, 52, 40, 22, rgb(226, 196, 140));
        break;
    }
    case 1: // a house
        canvas.draw(buildingPicture(140, 130, rgb(220, 190, 130), rgb(190, 70, 50)), 0, 0);
        break;
    case 2: { // a mill, a mine or a sawmill
        // The given colour paints the walls, and half-darkened it serves as the building's second
        // colour, so one number is enough for the whole look.
        const uint32_t walls = color != 0 ? color : rgb(230, 220, 200);
        canvas.draw(buildingPicture(140, 130, walls, darker(walls, 0.5)), 0, 0);
        canvas.line(70, 30, 30, 2, 6, rgb(90, 70, 50));
        canvas.line(70, 30, 110, 2, 6, rgb(90, 70, 50));
        break;
    }
    case 3: { // a tower
        const uint32_t top = color != 0 ? color : rgb(250, 200, 60);
        canvas.fillRect(50, 34, 40, 84, rgb(200, 190, 170));
        canvas.fillRect(54, 38, 32, 76, rgb(224, 214, 196));
        canvas.ellipse(70, 30, 30, 24, top);
        break;
    }
    case 4: // a patch of ground
        canvas.roundRect(6, 62, 128, 56, 20, color);
        for (int i = 0; i < 5; ++i) {
            canvas.line(20 + i * 24, 112, 34 + i * 24, 68, 3, darker(color, 0.2));
        }
        break;
    case 5: // a grove or crop
        for (int i = 0; i < 3; ++i) {
            // Three plants at x = 30, 70 and 110. The small lighter ellipse, up and to the left of
            // each crown, gives them their light side.
            const double x = 30 + i * 40;
            canvas.fillRect(static_cast<int>(x) - 4, 70, 8, 44, rgb(110, 80, 50));
            canvas.ellipse(x, 60, 24, 30, color);
            canvas.ellipse(x - 6, 52, 12, 12, mix(color, rgb(255, 255, 255), 0.25));
        }
        break;
    case 6: { // stones
        const uint32_t stone = color != 0 ? color : rgb(150, 146, 140);
        canvas.ellipse(46, 96, 34, 22, darker(stone, 0.2));
        canvas.ellipse(96, 98, 30, 18, stone);
        canvas.ellipse(70, 80, 26, 20, mix(stone, rgb(255, 255, 255), 0.2));
        break;
    }
    case 7: // an altar
        canvas.fillRect(30, 80, 80, 34, rgb(160, 150, 140));
        canvas.fillRect(44, 40, 52, 42, rgb(190, 180, 170));
        canvas.ellipse(70, 40, 22, 22, color);
        break;
    case 8: // a crystal
        // The second, lighter polygon shares the top and bottom points and reaches to x = 84,
        // which reads as a lit facet on the right half.
        canvas.polygon({{70, 10}, {100, 60}, {70, 116}, {40, 60}}, color);
        canvas.polygon({{70, 10}, {84, 60}, {70, 116}}, mix(color, rgb(255, 255, 255), 0.35));
        break;
    case 9: // figures
        for (int i = 0; i < 3; ++i) {
            // The figures are 34 wide and stand 36 apart, at x = 18, 54 and 90, so the last ends
            // at 124, inside the picture. Their feet are at y = 58 + 56 = 114, on the shadow.
            canvas.draw(figurePicture(34, 56, color, rgb(230, 190, 150), rgb(90, 160, 80)), 18 + i * 36, 58);
        }
        break;
    case 10: // a cave
        canvas.ellipse(70, 80, 64, 44, darker(color, 0.2));
        canvas.ellipse(70, 90, 30, 26, rgb(30, 20, 20));
        break;
    case 11: // a chest
        canvas.fillRect(34, 66, 72, 48, darker(color, 0.25));
        canvas.fillRect(38, 70, 64, 40, color);
        canvas.fillRect(34, 82, 72, 6, rgb(230, 200, 90));
        break;
    case 12: // a boulder
        canvas.ellipse(70, 74, 60, 46, darker(color, 0.25));
        canvas.ellipse(62, 66, 50, 38, color);
        break;
    case 13: // a cloud
        // The alpha is set here, so whatever alpha the plan's colour has does not count for a
        // cloud.
        canvas.ellipse(46, 84, 40, 26, withAlpha(color, 230));
        canvas.ellipse(90, 76, 46, 32, withAlpha(color, 240));
        break;
    case 14: // water
        canvas.roundRect(4, 70, 132, 46, 22, color);
        canvas.line(20, 88, 60, 84, 3, mix(color, rgb(255, 255, 255), 0.4));
        canvas.line(76, 100, 118, 96, 3, mix(color, rgb(255, 255, 255), 0.4));
        break;
    case 15: { // a giant
        canvas.roundRect(34, 34, 72, 82, 26, darker(color, 0.3));
        canvas.roundRect(38, 38, 64, 74, 24, color);
        canvas.ellipse(70, 28, 24, 22, darker(color, 0.15));
        // The one place where detail is read: 2 gives red eyes, any other value dark ones.
        const uint32_t eyes = detail == 2 ? rgb(250, 60, 60) : rgb(40, 30, 30);
        canvas.ellipse(62, 26, 4, 4, eyes);
        canvas.ellipse(78, 26, 4, 4, eyes);
        break;
    }
    case 16: // a totem
        canvas.fillRect(52, 20, 36, 96, darker(color, 0.25));
        canvas.fillRect(56, 24, 28, 88, color);
        canvas.ellipse(70, 40, 10, 8, rgb(250, 240, 200));
        break;
    // Also the shape of any number that has no case of its own, so a mistyped shape shows up as a
    // cage. The last bar starts at 28 + 5 * 17 = 113 and ends at 118, level with the end of the
    // two rails.
    default: // a cage
        for (int i = 0; i < 6; ++i) {
            canvas.fillRect(28 + i * 17, 40, 5, 74, color);
        }
        canvas.fillRect(24, 36, 94, 6, darker(color, 0.3));
        canvas.fillRect(24, 110, 94, 6, darker(color, 0.3));
        break;
    }
    return canvas;
}

// A disc that stays one pixel inside the picture, with a small light spot up and to the left of
// its middle. For a size of 24 the disc has radius 11 around (12, 12) and the spot radius 4 around
// (8, 8).
CCanvas dotPicture(int size, uint32_t color) {
    CCanvas dot(size, size);
    dot.ellipse(size / 2.0, size / 2.0, size / 2.0 - 1, size / 2.0 - 1, color);
    dot.ellipse(size / 2.0 - size / 6.0, size / 2.0 - size / 6.0, size / 6.0, size / 6.0,
                mix(color, rgb(255, 255, 255), 0.6));
    return dot;
}

// ---- Units --------------------------------------------------------------------------------------

// The walking part "worker" of a unit: its figure, facing by the state each move plays (prefix +
// direction, prefix + "static"), red while fighting and fading when it dies.
SSceneNode walkingPart(CKit& kit, const std::string& atlas, const std::string& picture, CCanvas figure,
                       const std::vector<std::string>& prefixes) {
    // The size is read before the figure is moved into the picture call below, after which it must
    // not be relied on. It places the part so that the unit's origin lies between its feet: a
    // figure of 36 x 56 goes to (-18, -52) and ends 4 pixels below the origin.
    const double w = figure.width();
    const double h = figure.height();
    // The part is the picture itself, mirrored by its texture: a sprite scaled by -1 turns its
    // back to the renderer, whose culling drops it.
    SSceneNode part = kit.picture("worker", atlas, picture, std::move(figure), -w / 2, 4 - h, 0);
    static const char* const kDirections[] = {"top",  "bottom",   "right_top",    "left_bottom", "right",
                                              "left", "left_top", "right_bottom", "static"};
    // Each prefix is combined with each of the nine directions, so the seven prefixes of
    // kUnitPrefixes give 63 states. The empty prefix yields the bare direction names.
    for (const std::string& kind : prefixes) {
        char fight[12];
        std::snprintf(fight, sizeof(fight), "%08x", kFightTint);
        // The tint is set in each state, even when it is plain white. A unit that goes from
        // "fight_left" to "right" must lose the red and the mirroring, and a state that left them
        // out would keep whatever the one before had set.
        const char* tint = kind == "fight_" ? fight : kind == "death_" ? "60ffffff" : "ffffffff";
        for (const char* direction : kDirections) {
            // True for "left", "left_top" and "left_bottom". Names shorter than four letters, like
            // "top", are compared as far as they go and do not match. The figure is thus drawn
            // facing right and mirrored for these three.
            const bool left = std::string(direction).compare(0, 4, "left") == 0;
            part.state(kind + direction, "",
                       {setAtStart("bool", "FlipX", left ? "true" : "false"),
                        setAtStart("color", "TintColor", tint)});
        }
    }
    // A dying enemy plays its prefix alone; a cheering worker "fun1" or "fun2".
    part.state("death_", "", {setAtStart("color", "TintColor", "60ffffff")});
    // The digit in the name decides the side: "fun1" shows the figure as drawn, "fun2" mirrored,
    // so playing them in turn makes the worker turn about.
    for (const char* cheer : {"fun1", "fun2"}) {
        part.state(cheer, "", {setAtStart("bool", "FlipX", cheer[3] == '1' ? "false" : "true")});
    }
    for (const char* rest : {"before_relax", "work_bottom"}) {
        part.state(rest);
    }
    return part;
}

// Of these, "fight_" and "death_" are the ones walkingPart tints; the others differ in name alone.
// A new way of moving needs its prefix here, or the units have no states for it.
const std::vector<std::string> kUnitPrefixes = {"", "fast_", "work_", "cargo_", "fight_", "death_", "run_"};

// The health or work bar over a unit of that height, hidden until the unit shows it.
SSceneNode unitBar(double height) {
    // The bar's template is 100 wide, so x = -50 centres it. For a worker 48 high it stands at y =
    // -66 and ends at -54, ten pixels above the figure's top at 4 - 48 = -44. Its depth of 2 keeps
    // it in front of the figure.
    SSceneNode bar("ControlNode", "timing");
    bar.at(-50, -height - 18, 2)
        .set("string", "TemplateName", "timing_bar")
        .set("bool", "Visible", "false")
        .state("micro_visible", "", {setAtStart("bool", "Visible", "true")});
    return bar;
}

// Makes a small sign on a unit that starts hidden. Three state names show it and "stop" hides it
// again, so the different actions can each use their own word for showing. Its depth of 3 puts it
// in front of the figure and of the bar.
SSceneNode mark(CKit& kit, const std::string& atlas, const std::string& name, const std::string& picture,
                CCanvas image, double x, double y) {
    return hidden(kit.picture(name, atlas, picture, std::move(image), x, y, 3))
        .state("open", "", {setAtStart("bool", "Visible", "true")})
        .state("show", "", {setAtStart("bool", "Visible", "true")})
        .state("work", "", {setAtStart("bool", "Visible", "true")})
        .state("stop", "", {setAtStart("bool", "Visible", "false")});
}

// A block arrow with its tip at (14, 32), pointing down. Being 28 wide, it is centred over a unit
// when placed at x = -14.
CCanvas arrowPicture(uint32_t color) {
    CCanvas arrow(28, 34);
    arrow.polygon({{4, 0}, {24, 0}, {24, 16}, {14, 32}, {4, 16}}, color);
    return arrow;
}

// An enemy's template: its walking figure, its bar and the marks its actions show.
SSceneNode enemyTemplate(CKit& kit, const SEnemyLook& look) {
    CCanvas figure = figurePicture(look.width, look.height, look.colors[0], look.colors[1], look.colors[2]);
    // Read before the figure is moved into walkingPart, because the bar and the marks are all
    // placed from this height.
    const double height = figure.height();
    // The name also begins each picture name in the atlas. Enemies that share an atlas, as birdman
    // and evil_flower do, would otherwise overwrite or borrow each other's pictures.
    const std::string name = look.templateName;
    SSceneNode enemy("BaseNode", name);
    enemy.add(walkingPart(kit, look.atlas, name, std::move(figure), kUnitPrefixes));
    enemy.add(unitBar(height));
    CCanvas dot(18, 18);
    dot.ellipse(9, 9, 8, 8, rgb(220, 60, 40));
    // Both marks use one picture at one place, so they look alike and differ only by node name.
    for (const char* part : {"g1", "n1"}) {
        enemy.add(mark(kit, look.atlas, part, name + "_mark", dot, -9, -height - 40));
    }
    CCanvas blast(64, 64);
    blast.ellipse(32, 32, 30, 30, argb(160, 250, 200, 90));
    // The blast answers to "start" on top of the states that mark gives it, and is centred on the
    // middle of the figure's height.
    enemy.add(mark(kit, look.atlas, "blast", name + "_blast", blast, -32, -height / 2 - 32)
                  .state("start", "", {setAtStart("bool", "Visible", "true")}));
    CCanvas ring(120, 48);
    ring.ellipse(60, 24, 58, 22, argb(90, 240, 80, 60));
    // Built without mark because it lies on the ground: depth -1 puts it behind the figure. It has
    // no states, so it is shown by setting its Visible property directly.
    enemy.add(kit.picture("zone", look.atlas, name + "_zone", ring, -60, -24, -1).set("bool", "Visible", "false"));
    CCanvas frost(60, 60);
    frost.ellipse(30, 30, 28, 28, argb(140, 180, 220, 255));
    enemy.add(mark(kit, look.atlas, "frost", name + "_frost", frost, -30, -height / 2 - 30));
    // Stands at 80 above the figure's height, 40 higher than the marks, so that the arrow and a
    // mark can show together.
    enemy.add(mark(kit, look.atlas, "arrow", name + "_arrow", arrowPicture(rgb(250, 80, 60)), -14, -height - 80));
    // An empty node with nothing to draw; it exists to have a state called "work".
    enemy.add(SSceneNode("BaseNode", "anim").state("work"));
    return enemy;
}

// ---- Templates --------------------------------------------------------------------------------

SSceneNode showHide(SSceneNode node) {
    // This adds the two states and leaves the node's present visibility alone. A part that is to
    // start hidden must be hidden by the caller as well.
    node.state("show", "", {setAtStart("bool", "Visible", "true")});
    node.state("hide", "", {setAtStart("bool", "Visible", "false")});
    return node;
}

// The work bar: a control whose template root holds the "full" sprite; hidden until units work.
SSceneNode workBar(double x, double y) {
    // The node is called "timing" here, on the units, on the altars and on the healing warriors,
    // and each is filled from the one "timing_bar" template built in writeLevelTemplates.
    return hidden(SSceneNode("ControlNode", "timing").at(x, y, 2).set("string", "TemplateName", "timing_bar"));
}

// The template of an object kind: its pictures, stand places, bar and the parts its stages and
// commands name.
SSceneNode objectTemplate(CKit& kit, const SObjectKind& kind) {
    // The node's children are found by name, so the names below are part of the data: "image" for
    // the basic look, the plan's names for the other looks, "p1" and "p2" for stand places,
    // "timing" for the bar, and the plan's part names for the rest.
    SSceneNode node("BaseNode", kind.name);
    node.size(kObjectWidth, kObjectHeight);
    // A site's plan lists the buildings that can stand on it and not the empty site. That picture,
    // shape 0, is put in front here, so that it becomes the first one and thereby the "image".
    const bool site = kind.look == LOOK_SITE || kind.look == LOOK_SITE_BUTTONS;
    std::vector<SLookPicture> pictures = kind.pictures;
    if (site) {
        pictures.insert(pictures.begin(), SLookPicture{"image", 0, 0, 0});
    }
    // The first picture is the basic look: it is named "image" whatever the plan calls it, lies at
    // depth 0 and starts visible. The others keep their names, lie in front at depth 1 and start
    // hidden.
    bool first = true;
    for (const SLookPicture& look : pictures) {
        int shape = look.shape;
        uint32_t color = look.color;
        if (site && !first) {
            // The buildings' looks by what is built.
            if (look.name == "farm") {
                shape = 1;
            } else if (look.name == "mill" || look.name == "mine" || look.name == "lumbercamp") {
                shape = 2;
                color = look.name == "mill" ? rgb(230, 220, 200) : look.name == "mine" ? rgb(170, 160, 150) : rgb(190, 150, 100);
            } else {
                shape = 3;
                // Cuts the name at its first underscore: "sun_tower" is looked up as "sun". A name
                // without an underscore is looked up whole, because substr takes everything when
                // find returns npos. An unknown weather falls back to a yellow top.
                const SWeatherLook* weather = findWeather(look.name.substr(0, look.name.find('_')));
                color = weather != nullptr ? weather->color : rgb(250, 200, 60);
            }
        } else if (look.name == "trampled" || look.name == "burnt" || look.name == "roots" || look.name == "frost") {
            // These four looks have a fixed shape and colour, whatever the plan says, so that
            // damage of one sort looks the same on different objects: trampled shows stones, frost
            // a patch of ground, burnt and roots a dead grove.
            shape = look.name == "trampled" ? 6 : look.name == "frost" ? 4 : 5;
            color = look.name == "trampled" ? rgb(130, 100, 70)
                    : look.name == "burnt"  ? rgb(60, 40, 30)
                    : look.name == "roots"  ? rgb(110, 60, 120)
                                            : rgb(230, 240, 255);
        }
        // The atlas name starts with the kind's name, since kinds share the "Buildings" atlas and
        // use the same look names. It keeps the plan's look name even for the first picture, whose
        // node is called "image".
        SSceneNode part = kit.picture(first ? "image" : look.name, "Buildings", kind.name + "_" + look.name,
                                      objectPicture(shape, color, look.detail), 0, 0, first ? 0 : 1);
        part = showHide(std::move(part));
        if (!first) {
            part.set("bool", "Visible", "false");
        }
        node.add(part);
        first = false;
    }
    // The place of "p1" must be the picture's foot, because objectPosition shifts the whole object
    // by the same two numbers to bring this point onto the road. "p2" is a second place, 30 to the
    // right and 6 higher, at (100, 112).
    node.add(SSceneNode("BaseNode", "p1").at(kSiteFootX, kSiteFootY, 0));
    node.add(SSceneNode("BaseNode", "p2").at(kSiteFootX + 30, kSiteFootY - 6, 0));
    // The bar is 100 wide on an object of 140, so x = 20 centres it, and being 12 high it ends 4
    // pixels above the object.
    node.add(workBar(20, -16));
    std::vector<SLookPart> parts = kind.parts;
    // Sites of this look get two more buttons beside the parts in their plan. Both are 48 wide and
    // start hidden: upgrade covers x = 14 to 62 and remove 82 to 130, which leaves 20 pixels
    // between them.
    if (kind.look == LOOK_SITE_BUTTONS) {
        SLookPart upgrade;
        upgrade.name = "upgrade_button";
        upgrade.kind = SLookPart::BUTTON;
        upgrade.x = 14;
        upgrade.y = 10;
        upgrade.visible = false;
        parts.push_back(upgrade);
        // Copied from the upgrade button, so kind, height and hidden start are shared. A later
        // change to those values of upgrade, if made above this line, applies to both.
        SLookPart remove = upgrade;
        remove.name = "remove_button";
        remove.x = 82;
        parts.push_back(remove);
    }
    for (const SLookPart& look : parts) {
        switch (look.kind) {
        case SLookPart::MARKER:
            // The marker's number is stored as the node's depth, so the depth carries data here
            // and does not sort anything: the node has no picture.
            node.add(SSceneNode("BaseNode", look.name).at(look.x, look.y, look.marker));
            break;
        case SLookPart::TEXT:
            // Created empty, with a box of 160 x 24 and text aligned to the left.
            node.add(kit.text(look.name, "", FONT_DARK, look.x, look.y, 160, 24, 1));
            break;
        case SLookPart::BUTTON: {
            // A round face with its mark: up for upgrade, a cross for remove, a weather or a
            // skill's colour.
            uint32_t color = rgb(90, 150, 220);
            int icon = 1;
            // The order of the tests settles names that match more than one: "remove" wins over
            // "upgrade", and both win over a weather. A name that matches nothing keeps the blue
            // face set above.
            if (look.name.find("remove") != std::string::npos) {
                color = rgb(190, 60, 50);
                icon = 2;
            } else if (look.name.find("upgrade") != std::string::npos) {
                color = rgb(80, 160, 70);
                icon = 2;
            } else {
                for (const SWeatherLook& weather : kWeathers) {
                    if (look.name.find(weather.name) != std::string::npos) {
                        color = weather.color;
                        icon = weather.icon;
                    }
                }
            }
            // The face depends on the part's name alone, so kinds that have a button of the same
            // name can use the same picture.
            const std::string face = "bubble_button_" + look.name;
            CCanvas picture(48, 48);
            picture.ellipse(24, 24, 23, 23, darker(color, 0.35));
            picture.ellipse(24, 24, 20, 20, color);
            picture.draw(iconPicture(28, icon, rgb(255, 255, 255)), 10, 10);
            // The face has to be in the atlas before its frame is asked for a few lines below.
            kit.atlas("Interface").add(face, picture);
            SSceneNode button("ButtonNode", look.name);
            button.at(look.x, look.y, 6).size(48, 48).set("string", "TemplateName", "Button");
            button.ref("atlasTexture", "Image", kit.atlas("Interface").frame(face));
            // The button answers to four states: "show" and "close" make it visible, "hide" and
            // "invisible" hide it.
            button = showHide(std::move(button));
            button.state("close", "", {setAtStart("bool", "Visible", "true")});
            button.state("invisible", "", {setAtStart("bool", "Visible", "false")});
            node.add(look.visible ? button : hidden(button));
            break;
        }
        case SLookPart::NODE: {
            SSceneNode part = kit.picture(look.name, "Buildings", "part_" + look.name,
                                          dotPicture(24, look.name == "people" ? rgb(160, 110, 60) : rgb(250, 180, 60)),
                                          look.x, look.y, 3);
            // People are drawn as a group of three figures and get a picture of their own for each
            // kind. Their place is fixed at (-20, -30), so the place given in the plan has no
            // effect for them.
            if (look.name == "people") {
                part = kit.picture(look.name, "Buildings", kind.name + "_people",
                                   objectPicture(9, rgb(170, 120, 70), 0), -20, -30, 3);
            }
            // A weather's marker takes the weather's colour.
            const SWeatherLook* weatherMark = nullptr;
            for (const std::string& state : look.states) {
                if (const SWeatherLook* weather = findWeather(state)) {
                    // Keeps the first weather among the states. It gives the node the colour it
                    // has before any state is played.
                    weatherMark = weatherMark != nullptr ? weatherMark : weather;
                    char tint[16];
                    // Setting the top byte makes the tint opaque whatever alpha the table's colour
                    // has. Eight hex digits and the end mark fit easily into the 16 characters.
                    std::snprintf(tint, sizeof(tint), "%08x", weather->color | 0xFF000000u);
                    part.state(state, "", {setAtStart("bool", "Visible", "true"), setAtStart("color", "TintColor", tint)});
                    continue;
                }
                if (state == "work" || state == "fire") {
                    // A shot's flight: the commands set where its second key frame ends.
                    part.state(state, "", {setAtStart("bool", "Visible", "true"), positionMove(0, 0, 0, 0, 300, 600)});
                } else if (state == "default" || state == "hide") {
                    part.state(state, "", {setAtStart("bool", "Visible", "false")});
                } else {
                    part.state(state, "", {setAtStart("bool", "Visible", "true")});
                }
            }
            // Without a starting tint the marker would appear in its plain dot colour until the
            // first weather state is played.
            if (weatherMark != nullptr) {
                char tint[16];
                std::snprintf(tint, sizeof(tint), "%08x", weatherMark->color | 0xFF000000u);
                part.set("color", "TintColor", tint);
            }
            node.add(look.visible ? part : hidden(part));
            break;
        }
        }
    }
    // The snow giant's look moves as he is hit and recovers.
    if (kind.name == "43_level_snow_boss") {
        // The four states are added empty, to the basic picture alone. The kind is matched by its
        // exact name, so renaming it in the plans would drop them without a fault.
        for (SSceneNode& child : node.children) {
            if (child.name == "image") {
                for (const char* state : {"move1", "move2", "move_back1", "move_back2"}) {
                    child.state(state);
                }
            }
        }
    }
    return node;
}

// The weather tower of a kind: its altar, the bar of the charging cloud, its glow, the dust of a
// ready cloud and the lock of the towers a building wakes.
SSceneNode altarTemplate(CKit& kit, const SWeatherLook& weather, bool locked) {
    // The name must be "altar_" and the weather, because writeLevelScene puts together the same
    // string to name the template it wants.
    SSceneNode node("BaseNode", std::string("altar_") + weather.name);
    CCanvas picture(80, 90);
    picture.ellipse(40, 84, 36, 6, argb(70, 0, 0, 0));
    picture.fillRect(14, 52, 52, 34, rgb(150, 140, 130));
    picture.fillRect(20, 46, 40, 8, rgb(180, 170, 160));
    picture.draw(iconPicture(34, weather.icon, weather.color), 23, 10);
    // The picture covers x -40 to 40 and y -20 to 70 around the tower's place. checkLevelLayout
    // and the covers in writeLevelScene repeat these numbers.
    node.add(kit.picture("image", "Weather", std::string("altar_") + weather.name, picture, -40, -20, 0));
    // Hangs right under the altar, whose picture ends at y = 70, and is centred like the other
    // bars of 100.
    node.add(hidden(SSceneNode("ControlNode", "timing").at(-50, 72, 2).set("string", "TemplateName", "timing_bar")));
    CCanvas glow(90, 60);
    glow.ellipse(45, 30, 44, 28, withAlpha(weather.color, 90));
    node.add(hidden(kit.picture("anim", "Weather", "altar_glow", glow, -45, -70, 1)).state("work"));
    CCanvas dust(60, 30);
    dust.ellipse(30, 15, 28, 12, argb(120, 250, 250, 230));
    node.add(hidden(kit.picture("dust", "Weather", "altar_dust", dust, -30, 54, 1))
                 .state("work", "", {setAtStart("bool", "Visible", "true")}));
    node.add(hidden(SSceneNode("BaseNode", "shaman_weather")).state("work"));
    // The lock is the bare presence of a child named "pause". writeLevelTemplates asks for it on
    // sun, wind and lightning; rain and snow go without.
    if (locked) {
        node.add(SSceneNode("BaseNode", "pause"));
    }
    return node;
}

// A weather cloud of a kind: its picture centred on its place, the bar of its effect, the effect,
// its highlight and the zone that shows where it would act.
SSceneNode cloudTemplate(CKit& kit, const std::string& name, uint32_t color, int icon) {
    SSceneNode node("BaseNode", name);
    // The back puff is a little darker than the front one, and the weather's sign goes on top of
    // both.
    CCanvas picture(110, 70);
    picture.ellipse(38, 42, 34, 24, rgb(236, 240, 248));
    picture.ellipse(70, 34, 38, 28, rgb(248, 250, 255));
    // A negative icon number leaves the cloud without a sign; "emptyCloud" is made that way.
    if (icon >= 0) {
        picture.draw(iconPicture(30, icon, color), 62, 24);
    }
    // Half the size, -55 and -35, brings the middle of the 110 x 70 picture onto the node's
    // origin.
    node.add(kit.picture("image", "Weather", "cloud_" + name, picture, -55, -35, 0).state("blast"));
    // The bar is two pictures of equal size at one place: the dark one behind at depth 1, the
    // coloured one before it at depth 2. The dark one is the same for each cloud and shares one
    // atlas name, while the coloured one is stored under the cloud's name.
    CCanvas empty(72, 14);
    empty.roundRect(0, 0, 72, 14, 6, rgb(60, 50, 40));
    node.add(hidden(kit.picture("timing_empty", "Weather", "cloud_bar_empty", empty, -36, 36, 1)));
    CCanvas full(72, 14);
    full.roundRect(0, 0, 72, 14, 6, withAlpha(color, 255));
    node.add(hidden(kit.picture("timing_full", "Weather", "cloud_bar_" + name, full, -36, 36, 2)
                        .set("int", "ImageStretchX", "1")));
    CCanvas effect(90, 60);
    for (int i = 0; i < 6; ++i) {
        // Six slanted streaks, 14 apart, each leaning 6 pixels to the left on its way down, from x
        // = 10 to 4 for the first.
        effect.line(10 + i * 14, 6, 4 + i * 14, 54, 3, withAlpha(color, 200));
    }
    node.add(hidden(kit.picture("effect", "Weather", "cloud_effect_" + name, effect, -45, 24, -1))
                 .state("work", "", {setAtStart("bool", "Visible", "true")})
                 .state("default", "", {setAtStart("bool", "Visible", "false")}));
    CCanvas hit(120, 80);
    hit.ring(60, 40, 58, 52, argb(200, 255, 250, 200));
    node.add(hidden(kit.picture("hit", "Weather", "cloud_hit", hit, -60, -40, 3))
                 .state("work", "", {setAtStart("bool", "Visible", "true")})
                 .state("default", "", {setAtStart("bool", "Visible", "false")}));
    CCanvas zone(100, 40);
    zone.ellipse(50, 20, 48, 18, argb(110, 255, 255, 255));
    // The two states change the colour and do not show the zone, so Visible has to be set
    // separately. The picture is white, which lets the tint come out as given.
    node.add(hidden(kit.picture("zone", "Weather", "cloud_zone", zone, -50, 60, -2))
                 .state("green", "", {setAtStart("color", "TintColor", "ff60e060")})
                 .state("red", "", {setAtStart("color", "TintColor", "ffe06060")}));
    return node;
}

// Collects the shared, object, weather and home templates in a list first and hangs them under one
// root at the end. Nodes elsewhere refer to them by name through "TemplateName", so a name changed
// here must be changed there too.
void writeLevelTemplates(CKit& kit) {
    std::vector<SSceneNode> templates = kit.sharedTemplates();
    for (const SObjectKind& kind : objectKinds()) {
        templates.push_back(objectTemplate(kit, kind));
    }
    for (const SWeatherLook& weather : kWeathers) {
        const std::string name(weather.name);
        templates.push_back(altarTemplate(kit, weather, name == "sun" || name == "wind" || name == "lightning"));
        templates.push_back(cloudTemplate(kit, name, weather.color, weather.icon));
    }
    templates.push_back(cloudTemplate(kit, "emptyCloud", rgb(200, 200, 200), -1));
    {
        CCanvas back(100, 12);
        back.panel(0, 0, 100, 12, 5, 2, rgb(40, 30, 20), rgb(90, 80, 70), rgb(70, 60, 50));
        CCanvas full(96, 8);
        // The filling is 96 x 8 inside a back of 100 x 12, set in by 2 on each side, so the frame
        // stays visible around a full bar.
        full.verticalGradient(0, 0, 96, 8, rgb(120, 230, 90), rgb(60, 170, 50));
        SSceneNode bar("BaseNode", "timing_bar");
        bar.add(kit.picture("back", "Interface", "timing_back", back, 0, 0, 0));
        bar.add(
            kit.picture("full", "Interface", "timing_full", full, 2, 2, 1).set("int", "ImageStretchX", "1"));
        templates.push_back(bar);
    }
    {
        SSceneNode home("BaseNode", "home");
        home.add(kit.picture("house", "Buildings", "home",
                             buildingPicture(150, 140, rgb(200, 170, 120), rgb(80, 110, 170)), 0, 0, 0));
        // writeLevelScene places the home 70 left of and 120 above its road point, which puts this
        // door exactly on the point. The two pairs of numbers must stay equal.
        home.add(SSceneNode("BaseNode", "door").at(70, 120, 1));
        SSceneNode workers("BaseNode", "workers");
        // Six waiting workers named "0" to "5", hidden at the start, in two rows: 0 to 2 stand at
        // x = 150, 174 and 198 on y = 90, and 3 to 5 at the same places 40 higher.
        for (int i = 0; i < 6; ++i) {
            workers.add(
                kit.picture(std::to_string(i), "Peoples", "worker_home",
                            figurePicture(28, 44, rgb(70, 120, 200), rgb(240, 200, 160), rgb(250, 230, 90)),
                            150 + (i % 3) * 24, 90 - (i / 3) * 40, 1)
                    .set("bool", "Visible", "false"));
        }
        home.add(workers);
        SSceneNode warriors("BaseNode", "warriors");
        // Three places for healing warriors, one below the other at y = 20, 54 and 88 to the left
        // of the house. The place and the bar inside it are hidden separately, so showing the
        // place does not yet show its bar.
        for (int i = 0; i < 3; ++i) {
            CCanvas heal(30, 30);
            heal.ellipse(15, 15, 14, 14, rgb(250, 140, 200));
            SSceneNode slot = hidden(kit.picture(std::to_string(i), "Peoples", "warrior_healing", heal, -34, 20 + i * 34, 1));
            slot.add(hidden(SSceneNode("ControlNode", "timing").at(-30, 28, 2).set("string", "TemplateName", "timing_bar"))
                         .state("work")
                         .state("work_fast"));
            warriors.add(slot);
        }
        home.add(warriors);
        SSceneNode count("BaseNode", "image");
        // These are named "1" to "3", counting from 1 where the workers and the healing places
        // count from 0. They lie on the same spot, so one at a time is meant to be visible.
        for (int i = 1; i <= 3; ++i) {
            count.add(kit.picture(std::to_string(i), "Interface", "warrior_count_" + std::to_string(i),
                                  badgePicture(32, rgb(90, 90, 160), rgb(255, 255, 255), 1), 0, -36, 1)
                          .set("bool", "Visible", "false"));
        }
        home.add(count);
        // From level 3 on the controller moves it beside the home onto the field: a warrior for 5 food.
        SSceneNode recruit =
            kit.button("add_warrior_button", "Interface", "+", 20, -56, 56, 48, rgb(150, 60, 50));
        recruit.press = false;
        home.add(recruit.set("bool", "Visible", "false"));
        templates.push_back(home);
    }
    static const uint32_t kBirdColors[] = {rgb(90, 60, 40), rgb(60, 60, 70), rgb(230, 230, 240)};
    // The templates are named bird1 to bird3, one more than the index, and each takes its colour
    // by that index.
    for (int i = 0; i < 3; ++i) {
        CCanvas bird(48, 32);
        bird.polygon({{0, 10}, {24, 18}, {48, 10}, {24, 26}}, kBirdColors[i]);
        SSceneNode birdTemplate("BaseNode", "bird" + std::to_string(i + 1));
        SSceneNode image = kit.picture("image", "Animals", "bird" + std::to_string(i + 1), bird, 0, 0, 0);
        // The headings are states without any change: the picture is the same in all four
        // directions.
        for (const char* heading : {"right_top", "right_bottom", "left_top", "left_bottom"}) {
            image.state(heading);
        }
        birdTemplate.add(image);
        templates.push_back(birdTemplate);
    }
    {
        // The villagers a level object sends home: their figure, by the walkers' states.
        SSceneNode walker("BaseNode", "aborigen");
        walker.add(walkingPart(kit, "Peoples", "aborigen",
                               figurePicture(30, 48, rgb(160, 110, 60), rgb(220, 170, 120), rgb(80, 160, 80)),
                               kUnitPrefixes));
        templates.push_back(walker);
    }
    SSceneNode root("TemplateCollectionNode", "TemplateCollection");
    // Names each atlas that the templates above draw from. A template that takes pictures from
    // another atlas needs that collection added to this list as well.
    for (const char* collection : {"MainMenu", "Buildings", "Interface", "Peoples", "Animals", "Weather"}) {
        root.uses.push_back(kit.atlas(collection).collectionPath());
    }
    for (SSceneNode& node : templates) {
        root.add(node);
    }
    // The enemies the loading step cannot prepare stand here.
    for (const SEnemyLook& look : enemyLooks()) {
        // An empty file name marks an enemy without a scene of its own, which holds for birdman
        // and evil_flower. Both draw from "Animals", which is among the collections listed above.
        // writeUnitTemplates makes the opposite choice, so each enemy is written exactly once.
        if (look.file[0] == 0) {
            root.add(enemyTemplate(kit, look));
        }
    }
    writeScene(kit.data, kit.layout, "levels/TemplateCollection.tscn", root);
}

} // namespace

// The enemy kinds the levels spawn: the kind the level names, its template and atlas; the two
// the loading step does not prepare stand in the level template collection.
const std::vector<SEnemyLook>& enemyLooks() {
    // Each row gives the kind as the levels name it, the template name, the atlas, the scene file,
    // the figure's width and height, and its three colours. Kind and template name may differ:
    // "stone_golem" uses the template "golem". The table is built on the first call and lives on,
    // so references to it stay valid.
    static const std::vector<SEnemyLook> looks = {
        {"stone_golem", "golem", "EnemyStoneGolem", "levels/TemplateStoneGolem.tscn", 60, 70,
         {rgb(140, 140, 130), rgb(170, 170, 160), rgb(90, 90, 80)}},
        {"fire_golem", "golem_fire", "EnemyFireGolem", "levels/TemplateFireGolem.tscn", 60, 70,
         {rgb(200, 80, 40), rgb(240, 150, 60), rgb(250, 220, 80)}},
        {"ogre", "ogre", "EnemyOgre", "levels/TemplateOgre.tscn", 56, 72,
         {rgb(110, 150, 70), rgb(150, 190, 100), rgb(90, 50, 30)}},
        {"boss_warrior", "boss_warrior", "EnemyBossWarrior", "levels/TemplateBossWarrior.tscn", 70, 90,
         {rgb(50, 46, 44), rgb(220, 180, 140), rgb(250, 60, 40)}},
        {"shaman", "shaman", "EnemyShaman", "levels/TemplateShaman.tscn", 40, 60,
         {rgb(120, 70, 140), rgb(200, 160, 120), rgb(90, 220, 120)}},
        {"goblin", "goblin", "EnemyGoblin", "levels/TemplateGoblin.tscn", 40, 52,
         {rgb(150, 90, 60), rgb(120, 170, 90), rgb(240, 220, 80)}},
        {"spirit", "spirit", "EnemySpirit", "levels/TemplateSpirit.tscn", 40, 60,
         {rgb(200, 210, 240), rgb(230, 236, 250), rgb(120, 140, 220)}},
        {"snowman", "snowman", "EnemySnowman", "levels/TemplateSnowman.tscn", 46, 60,
         {rgb(240, 244, 250), rgb(250, 250, 255), rgb(240, 120, 40)}},
        {"yetti", "yetti", "EnemyYetti", "levels/TemplateYetti.tscn", 58, 74,
         {rgb(220, 230, 240), rgb(200, 210, 230), rgb(80, 120, 200)}},
        {"monkey", "monkey", "EnemyMonkey", "levels/TemplateMonkey.tscn", 36, 44,
         {rgb(140, 90, 50), rgb(220, 180, 140), rgb(250, 200, 60)}},
        {"birdman", "birdman", "Animals", "", 44, 56, {rgb(90, 110, 150), rgb(230, 200, 160), rgb(250, 220, 80)}},
        {"evil_flower", "evil_flower", "Animals", "", 44, 50,
         {rgb(140, 60, 150), rgb(250, 120, 200), rgb(90, 180, 70)}},
    };
    return looks;
}

const std::vector<SWarriorLook>& warriorLooks() {
    // Each row is a template name and the colour of the body; size and the other colours are the
    // same for all warriors and are set in writeUnitTemplates.
    static const std::vector<SWarriorLook> looks = {
        {"warrior", rgb(150, 60, 50)},
        {"warrior_sun", rgb(240, 190, 50)},
        {"warrior_rain", rgb(60, 110, 200)},
        {"warrior_wind", rgb(150, 200, 220)},
        {"warrior_lightning", rgb(170, 120, 220)},
        {"warrior_snow", rgb(240, 250, 255)},
    };
    return looks;
}

namespace {

// Scenes of a game class holding the unit templates under their names.
void writeUnitTemplates(CKit& kit) {
    // The warriors share one scene and one atlas, as opposed to the enemies below, which get a
    // scene each.
    SSceneNode warriors = kit.root("GAuthorsScene", {"PeoplesWarriors"});
    for (const SWarriorLook& look : warriorLooks()) {
        SSceneNode warrior("BaseNode", look.templateName);
        warrior.add(walkingPart(kit, "PeoplesWarriors", look.templateName,
                                figurePicture(36, 56, look.body, rgb(240, 200, 160), rgb(90, 60, 40)),
                                kUnitPrefixes));
        // Repeats the 56 of the figure above, since the figure has been handed over by then. If
        // the figure's height changes, this number and the places of the marks below must follow.
        warrior.add(unitBar(56));
        CCanvas wound(20, 20);
        wound.ellipse(10, 10, 9, 9, rgb(230, 60, 60));
        warrior.add(mark(kit, "PeoplesWarriors", "health", "warrior_wound", wound, -10, -90));
        warrior.add(mark(kit, "PeoplesWarriors", "arrow", "warrior_arrow", arrowPicture(rgb(80, 200, 90)), -14, -110));
        // Where a weather cloud may be dropped on him: the ground around his feet, faintly shown.
        CCanvas zone(70, 80);
        // The zone is 70 x 80 and placed at (-35, -70), so it reaches from 70 above the warrior's
        // origin to 10 below it.
        zone.ellipse(35, 40, 34, 39, argb(40, 255, 255, 255));
        warrior.add(kit.picture("zone_weather", "PeoplesWarriors", "warrior_zone", zone, -35, -70, -1));
        CCanvas ring(70, 30);
        ring.ring(35, 15, 34, 28, kWarriorRingColor);
        // Drawn flat at the feet and behind the figure, and hidden until it is asked for.
        warrior.add(hidden(kit.picture("ring", "PeoplesWarriors", "warrior_ring", ring, -35, -12, -1)));
        warrior.add(SSceneNode("BaseNode", "anim").state("work"));
        warriors.add(warrior);
    }
    writeScene(kit.data, kit.layout, "levels/TemplateWarrior.tscn", warriors);

    for (const SEnemyLook& enemy : enemyLooks()) {
        // Skips the enemies that writeLevelTemplates has put into the shared collection; they have
        // no path to write to.
        if (enemy.file[0] == 0) {
            continue;
        }
        // The scene names just the enemy's own atlas, so loading one enemy does not pull in the
        // pictures of the others.
        SSceneNode root = kit.root("GAuthorsScene", {enemy.atlas});
        root.add(enemyTemplate(kit, enemy));
        writeScene(kit.data, kit.layout, enemy.file, root);
    }

    SSceneNode workers = kit.root("GAuthorsScene", {"Peoples"});
    SSceneNode worker("BaseNode", "worker_new");
    worker.add(walkingPart(kit, "Peoples", "worker",
                           figurePicture(30, 48, rgb(70, 120, 200), rgb(240, 200, 160), rgb(250, 230, 90)),
                           kUnitPrefixes));
    // Equal to the figure's height of 48 given above, as with the warriors.
    worker.add(unitBar(48));
    CCanvas fear(20, 20);
    fear.ellipse(10, 10, 9, 9, rgb(250, 230, 90));
    worker.add(mark(kit, "Peoples", "health", "worker_fear", fear, -10, -80));
    CCanvas dust(40, 16);
    dust.ellipse(20, 8, 19, 7, argb(120, 200, 180, 140));
    worker.add(mark(kit, "Peoples", "dust", "worker_dust", dust, -20, -6));
    CCanvas aura(50, 20);
    aura.ellipse(25, 10, 24, 9, argb(120, 250, 220, 80));
    // This aura and the slow one below have no states, unlike the marks, and are shown through
    // their Visible property.
    worker.add(hidden(kit.picture("aura", "Peoples", "worker_aura", aura, -25, -8, -1)));
    CCanvas slow(50, 20);
    slow.ellipse(25, 10, 24, 9, argb(120, 90, 110, 60));
    worker.add(hidden(kit.picture("aura_slow", "Peoples", "worker_aura_slow", slow, -25, -8, -1)));
    workers.add(worker);
    writeScene(kit.data, kit.layout, "levels/TemplateWorker.tscn", workers);
}

void writeCursors(CKit& kit) {
    // Names and colours belong together by position, and the loop below counts to 6, so a new
    // cursor needs an entry in both lists and a higher limit.
    static const char* const kCursors[] = {"cursor",       "cursor_take",   "cursor_hit",
                                           "cursor_build", "cursor_attack", "cursor_heal"};
    static const uint32_t kColors[] = {rgb(250, 246, 230), rgb(120, 200, 250), rgb(250, 200, 80),
                                       rgb(160, 220, 120), rgb(240, 90, 70),   rgb(250, 140, 200)};
    for (int i = 0; i < 6; ++i) {
        CCanvas cursor(32, 32);
        // A dark arrow first, then a smaller coloured one inside it, which leaves a dark outline
        // that can be seen on any ground. The tip is near (2, 2).
        cursor.polygon({{2, 2}, {24, 16}, {14, 18}, {20, 30}, {16, 31}, {10, 20}, {2, 27}}, rgb(40, 26, 16));
        cursor.polygon({{4, 5}, {20, 15}, {12, 16}, {17, 28}, {15, 28}, {10, 17}, {4, 23}}, kColors[i]);
        kit.image(std::string("levels/common/") + kCursors[i] + ".png", cursor);
    }
}

// ---- The level files -----------------------------------------------------------------------------

// The level's ground: its palette's fields, the road drawn along the graph.
CCanvas ground(const SLevelPlan& plan) {
    CCanvas canvas(kDesignWidth, kDesignHeight);
    canvas.verticalGradient(0, 0, kDesignWidth, kDesignHeight, plan.palette.top, plan.palette.bottom);
    // Forty soft patches spread by a fixed rule, so a level looks the same each time it is
    // generated and different from its neighbours. For level 1 the first patch lies at (91, 173);
    // the fifth has x = 4 * 337 + 91 = 1439, which wraps around 1366 to 73. The y values stay
    // between 120 and 728.
    for (int i = 0; i < 40; ++i) {
        const double x = std::fmod(i * 337.0 + plan.number * 91.0, kDesignWidth);
        const double y = 120 + std::fmod(i * 211.0 + plan.number * 53.0, kDesignHeight - 160.0);
        // The sizes cycle with the index, from 40 to 72 across and from 14 to 22 down, measured as
        // radii.
        canvas.ellipse(x, y, 40 + i % 5 * 8, 14 + i % 3 * 4, withAlpha(plan.palette.ground, 90));
    }
    // Every edge's border first, then every edge's surface, so that the joints stay open.
    for (int pass = 0; pass < 2; ++pass) {
        for (const auto& edge : plan.edges) {
            const SPoint& a = plan.points[edge.first];
            const SPoint& b = plan.points[edge.second];
            if (pass == 0) {
                // The border is 34 wide and the surface 26, so 4 pixels of border show on each
                // side. The discs have half the width of their line, 17 here and 13 below, which
                // rounds the ends and fills the corners where roads meet.
                canvas.line(a.x, a.y, b.x, b.y, 34, mix(plan.palette.accent, rgb(0, 0, 0), 0.25));
                canvas.ellipse(a.x, a.y, 17, 17, mix(plan.palette.accent, rgb(0, 0, 0), 0.25));
                canvas.ellipse(b.x, b.y, 17, 17, mix(plan.palette.accent, rgb(0, 0, 0), 0.25));
            } else {
                canvas.line(a.x, a.y, b.x, b.y, 26, plan.palette.accent);
            }
        }
    }
    // The surface discs come last, after all the lines, so that no border shows through at a
    // joint. A point that no edge uses gets no disc and stays invisible.
    for (const auto& edge : plan.edges) {
        canvas.ellipse(plan.points[edge.first].x, plan.points[edge.first].y, 13, 13, plan.palette.accent);
        canvas.ellipse(plan.points[edge.second].x, plan.points[edge.second].y, 13, 13, plan.palette.accent);
    }
    return canvas;
}

// A point's ID is its index in the plan. Spawns, the home, placed objects and the tutorial's arrow
// refer to points by the same index, so inserting a point in the middle of the list shifts the
// meaning of those after it.
void writeRoads(CKit& kit, const SLevelPlan& plan, const std::string& folder) {
    SXmlElement root("LevelPaths", true);
    for (size_t i = 0; i < plan.points.size(); ++i) {
        root.add("pos")
            .set("point", vec3(plan.points[i].x, plan.points[i].y, 1))
            .set("ID", std::to_string(i));
    }
    for (const auto& edge : plan.edges) {
        root.add("edge").set("ID1", std::to_string(edge.first)).set("ID2", std::to_string(edge.second));
    }
    kit.data.addFile(folder + "roads.xml", writeXmlDocument(root));
}

// The lines of a level's dialogue, handled as stageElement does for the stages: line i gets the
// key's stem with i + 1 appended. The file is the one whose element names the stem.
void addDialogTexts(CKit& kit, const std::string& file, const SDialogPlan& dialog) {
    for (size_t i = 0; i < dialog.lines.size(); ++i) {
        const std::string key = dialog.key + std::to_string(i + 1);
        checkFits(kit, "the dialogue line " + key, dialog.lines[i], FONT_DARK, kDialogWidth, kDialogHeight);
        kit.data.addText(key, dialog.lines[i]);
        kit.data.useKey(file, key);
    }
}

// Writes what the level starts from: enemies, medal times, stock, allowed buildings, dialogues and
// objectives. Texts are checked and added along the way, and the file is added last, once the tree
// is complete.
void writeConfig(CKit& kit, const SLevelPlan& plan, const std::string& folder) {
    const std::string file = folder + "config.xml";
    SXmlElement root("LevelPaths", true);
    for (const SSpawnPlan& spawn : plan.spawns) {
        // Each spawn writes a pair of elements: this one links its road point with the home, and
        // the one below says what comes out there.
        root.add("enemyP")
            .set("point", std::to_string(spawn.point))
            .set("active_point", std::to_string(plan.home));
        // The loading step prepares the templates of every value from the fourth attribute on.
        SXmlElement& enemy = root.add("Enemy");
        // The order of these calls is part of the format. Point, timing and limit must be the
        // first three attributes so that "type1" is the fourth.
        enemy.set("point", std::to_string(spawn.point))
            .set("timing", std::to_string(spawn.timing))
            .set("limit", std::to_string(spawn.limit))
            .set("type1", spawn.kind);
        // Further kinds count on from the first: two entries in alsoPrepare become type2 and
        // type3.
        int also = 2;
        for (const std::string& kind : spawn.alsoPrepare) {
            enemy.set("type" + std::to_string(also++), kind);
        }
        if (spawn.firstReady) {
            enemy.set("first_ready", "1");
        }
        if (spawn.fullLimit != 0) {
            enemy.set("full_limit", std::to_string(spawn.fullLimit));
        }
    }
    SXmlElement& properties = root.add("Properties", true);
    properties.add("int").set("Name", "gold_timing").set("Value", std::to_string(plan.goldMs));
    properties.add("int").set("Name", "silver_timing").set("Value", std::to_string(plan.silverMs));
    properties.add("int").set("Name", "bronze_timing").set("Value", std::to_string(plan.bronzeMs));
    properties.add("int").set("Name", "startFood").set("Value", std::to_string(plan.start.food));
    properties.add("int").set("Name", "startWood").set("Value", std::to_string(plan.start.wood));
    properties.add("int").set("Name", "startGold").set("Value", std::to_string(plan.start.gold));
    static const char* const kButtons[] = {"farm_button", "mill_button",      "mine_button", "lumbercamp_button",
                                           "sun_button",  "lightning_button", "wind_button"};
    // The names stand in the order of plan.buttons, so index 4 is the sun tower in both. The snow
    // button is not part of the list and is always written as false.
    for (int i = 0; i < 7; ++i) {
        properties.add("bool").set("Name", kButtons[i]).set("Value", plan.buttons[i] ? "true" : "false");
    }
    properties.add("bool").set("Name", "snow_button").set("Value", "false");
    for (const auto* dialog : {&plan.startDialog, &plan.endDialog}) {
        if (dialog->key.empty()) {
            continue;
        }
        root.add(dialogElement(dialog == &plan.startDialog ? "Start_dialog" : "End_dialog", *dialog));
        addDialogTexts(kit, file, *dialog);
    }
    SXmlElement& objectives = root.add("Objectives", true);
    // The plan holds its objectives as finished elements, which are copied as they are. Their
    // attributes are looked through just to find the text keys, so that each is recorded as used
    // by this file.
    for (const SXmlElement& objective : plan.objectives) {
        objectives.add(objective);
        for (const auto& attribute : objective.attributes) {
            if (attribute.first == "InfoStr") {
                kit.data.useKey(file, attribute.second);
            }
        }
    }
    // All of the plan's texts are measured against an objective's row, so a text of another sort
    // placed in this list would be held to that size too.
    for (const auto& text : plan.texts) {
        checkFits(kit, "the objective " + text.first, text.second, FONT_WHITE, kTaskWidth, kTaskHeight);
    }
    addTexts(kit, plan.texts);
    kit.data.addFile(file, writeXmlDocument(root));
}

// The object of the level on the road point; null when none stands there.
const SPlacement* objectAt(const SLevelPlan& plan, int point) {
    // Where two objects share a point the first in the plan is returned; the one caller needs to
    // know just whether there is any.
    for (const SPlacement& object : plan.objects) {
        if (object.point == point) {
            return &object;
        }
    }
    return nullptr;
}

// Writes each hint as a task: when it starts, how long it lasts, on which side it stands, where
// its arrow points and, if the plan says so, what finishes it early or late. The plan is checked
// against the level's objects and the object kinds, and a mismatch is noted as a fault while the
// task is still written.
void writeTutorial(CKit& kit, const SLevelPlan& plan, const std::string& folder) {
    const std::string file = folder + "tutorial.xml";
    SXmlElement root("Tutorial", true);
    // The keys the game's hint table gives pictures and places of their own: the levels' hints
    // show their text beside the hint's own picture.
    static const std::set<std::string> kTableKeys = {
        "Tutorial1_5",  "Tutorial1_6",  "Tutorial3_2",  "Tutorial3_4",  "Tutorial45_1", "Tutorial3_5",
        "Tutorial3_6",  "Tutorial7_0",  "Tutorial7_1",  "Tutorial13_2", "Tutorial13_3", "Tutorial15_0",
        "Tutorial23_3", "Tutorial18_1", "Tutorial18_2", "Tutorial23_1", "Tutorial23_2", "Tutorial26_0",
        "Tutorial28_1", "Tutorial28_2", "Tutorial31_3", "Tutorial40_1", "Tutorial40_2"};
    for (const STutorialTask& step : plan.tutorial) {
        if (kTableKeys.count(step.key) != 0) {
            kit.data.addFault(file + ": the hint " + step.key + " is one the game shows with a picture of its own");
        }
        SXmlElement& task = root.add("Task", true);
        // The start is a time taken from the plan in milliseconds, as is the duration below.
        task.add("Start").set("Type", "time").set("Value", std::to_string(step.startMs));
        task.add("DisableObjects").set("Type", "1");
        task.add("TextHint").set("Name", step.key);
        task.add("HintPos").set("Name", step.right ? "right" : "left");
        task.add("Duration").set("Value", std::to_string(step.durationMs));
        // A negative number means no arrow. Otherwise it is a road point, and the position is
        // counted from the object there: x = 140 / 2 - 20 = 50 puts the middle of the arrow over
        // the middle of the object.
        if (step.arrowAt >= 0) {
            // The arrow (40 wide, 50 high, pointing down) over the middle of the object's top.
            task.add("Position")
                .set("3df", vec3(kObjectWidth / 2 - 20, -4, 0))
                .set("Object_place_pos", std::to_string(step.arrowAt));
            if (objectAt(plan, step.arrowAt) == nullptr) {
                kit.data.addFault(file + ": the tutorial points at road point " + std::to_string(step.arrowAt) +
                                  ", where no object stands");
            }
        } else {
            // Out of the way, over nothing.
            task.add("Position").set("3df", vec3(-200, -200, 0)).set("Object_place_pos", "-1");
        }
        if (!step.finishObject.empty()) {
            const SObjectKind* kind = findObjectKind(step.finishObject);
            // The number stays -1 when the plan names no stage, which is allowed, and also when
            // the named stage does not exist, which the next test reports as a fault.
            const int number = kind != nullptr && !step.finishStage.empty() ? stageNumber(*kind, step.finishStage) : -1;
            if (kind == nullptr || (!step.finishStage.empty() && number < 0)) {
                kit.data.addFault(file + ": the tutorial waits for " + step.finishObject + " " + step.finishStage +
                                  ", which the objects lack");
            }
            task.add("Finish").set("Type", "object").set("Value", step.finishObject).set("Stage", std::to_string(number));
        }
        kit.data.useKey(file, step.key);
        checkFits(kit, "the hint " + step.key, step.text, FONT_REGULAR, kHintWidth, kHintHeight);
        kit.data.addText(step.key, step.text);
    }
    kit.data.addFile(file, writeXmlDocument(root));
}

// Where a placed object's node stands: its picture's foot on the road point; a second object on
// the same point stands a little behind the first, so that both show.
void objectPosition(const SLevelPlan& plan, size_t index, double& x, double& y, double& z) {
    // The placement's point is used as an index without a check, so it must be a valid point of
    // the plan.
    const SPlacement& placement = plan.objects[index];
    const SPoint& point = plan.points[placement.point];
    // Counts the objects on the same point that come earlier in the plan, so the plan's order
    // decides which one stands in front. On a point at (500, 400) the first object gets (430, 282)
    // at depth 140, the second (394, 268) at depth 139.
    int before = 0;
    for (size_t i = 0; i < index; ++i) {
        before += plan.objects[i].point == placement.point ? 1 : 0;
    }
    x = point.x - kSiteFootX - before * 36;
    y = point.y - kSiteFootY - before * 14;
    // The depth grows with the road point's y, so an object lower on the screen covers one further
    // up. Over the design's height of 768 it runs from 100 to about 177.
    z = 100 + point.y / 10 - before;
}

// The distance of p from the segment a-b.
double distanceToSegment(const SPoint& p, const SPoint& a, const SPoint& b) {
    const double dx = b.x - a.x;
    const double dy = b.y - a.y;
    // This is the squared length, which is what the projection has to be divided by.
    const double length = dx * dx + dy * dy;
    // t is the place on the segment nearest to p, 0 at a and 1 at b. For a = (0, 0) and b = (10,
    // 0), the point (3, 4) gives t = 0.3 and a distance of 4; the point (13, 4) gives 1.3, held to
    // 1, and a distance of 5 from b. When both ends coincide t is 0 and the distance is that to a.
    const double t = length > 0 ? std::max(0.0, std::min(1.0, ((p.x - a.x) * dx + (p.y - a.y) * dy) / length)) : 0.0;
    return std::hypot(p.x - (a.x + t * dx), p.y - (a.y + t * dy));
}

// What a 4:3 window shows of the level holds its home, objects, bubbles and towers; the spot a
// click starts the level on is free.
void checkLevelLayout(CKit& kit, const SLevelPlan& plan, const std::string& file) {
    // A rectangle in design pixels with the words that a fault uses for it.
    struct SBox {
        std::string what;
        double left, top, right, bottom;
    };
    std::vector<SBox> boxes;
    const SPoint& home = plan.points[plan.home];
    // The house picture of the "home" template, 150 x 140, at the place where writeLevelScene puts
    // it. The workers and warriors beside the house are not counted in.
    boxes.push_back({"the home", home.x - 70, home.y - 120, home.x + 80, home.y + 20});
    for (size_t i = 0; i < plan.objects.size(); ++i) {
        double x = 0, y = 0, z = 0;
        objectPosition(plan, i, x, y, z);
        boxes.push_back({"the " + plan.objects[i].kind, x, y, x + kObjectWidth, y + kObjectHeight});
    }
    for (const STowerPlan& tower : plan.towers) {
        // The altar's picture of 80 x 90 at its offset from altarTemplate. The cloud's box next is
        // 110 x 70, the size of the cloud's picture, above the altar.
        boxes.push_back({"the " + tower.weather + " altar", tower.x - 40, tower.y - 20, tower.x + 40, tower.y + 70});
        boxes.push_back({"the " + tower.weather + " cloud", tower.x - 58, tower.y - 83, tower.x + 52, tower.y - 13});
    }
    const auto inside = [&](const SBox& box) {
        // The limits are x from 171 to 1195 and y from 0 to 768. Touching a limit is allowed.
        if (box.left < kSafeLeft || box.right > kSafeRight || box.top < 0 || box.bottom > kDesignHeight) {
            kit.data.addFault(file + ": " + box.what + " lies outside the middle that a 4:3 window shows");
        }
    };
    for (const SBox& box : boxes) {
        inside(box);
    }
    for (size_t i = 0; i < plan.objects.size(); ++i) {
        double x = 0, y = 0, z = 0;
        objectPosition(plan, i, x, y, z);
        // The same place that stageElement writes as "bubble_offset". The bubbles are held to the
        // visible area but not added to the boxes, so the free spot may lie under one: a bubble is
        // not open when the level starts.
        const double left = x + (kObjectWidth - kObjectBubbleWidth) / 2;
        const double top = y - kObjectBubbleHeight - 6;
        inside({"the bubble of the " + plan.objects[i].kind, left, top, left + kObjectBubbleWidth, top + kObjectBubbleHeight});
    }
    const SPoint& spot = plan.freeSpot;
    for (const SBox& box : boxes) {
        // Tests a square of 60 x 60 around the spot, the size of the "field" control that
        // writeLevelScene places there. Two rectangles overlap when each begins before the other
        // ends, in both directions.
        if (spot.x + 30 > box.left && spot.x - 30 < box.right && spot.y + 30 > box.top && spot.y - 30 < box.bottom) {
            kit.data.addFault(file + ": the free spot lies on " + box.what);
        }
    }
    for (const auto& edge : plan.edges) {
        // A road reaches 17 pixels to each side of its line, so a distance of 50 leaves at least
        // 33 between the spot's middle and the road's border.
        if (distanceToSegment(spot, plan.points[edge.first], plan.points[edge.second]) < 50) {
            kit.data.addFault(file + ": the free spot lies on a road");
        }
    }
}

// Writes the scene of a level and then the facts by which a picture of it can be checked: two
// spots of known colour and the place to click. The tree is background, home, objects and towers,
// and the layout check runs first on the same positions.
void writeLevelScene(CKit& kit, const SLevelPlan& plan, const std::string& folder) {
    const std::string file = folder + "Scene.tscn";
    checkLevelLayout(kit, plan, file);
    const std::string groundPath = folder + "ground.png";
    const CCanvas groundPicture = ground(plan);
    // Must come before the sprite is made, because the sprite takes its size from the image
    // remembered here.
    kit.image(groundPath, groundPicture);
    SSceneNode root = kit.root("GGamePlayScene", {});
    SSceneNode scene("SceneNode", "Scene");
    scene.add(kit.imageSprite("bg", groundPath, 0, 0, 0));
    const SPoint& home = plan.points[plan.home];
    // The node's name is the number of the home's road point, so it has to stay a bare number.
    SSceneNode controller("CHumanControllerNode", std::to_string(plan.home));
    controller.at(home.x - 70, home.y - 120, 100).set("string", "TemplateName", "home");
    scene.add(controller);
    // A control, so that the pointer reaches the objects: a plain node takes no pointer events.
    SSceneNode objects("ControlNode", "level_objects");
    for (size_t i = 0; i < plan.objects.size(); ++i) {
        const SPlacement& placement = plan.objects[i];
        const SObjectKind* kind = findObjectKind(placement.kind);
        // An object of unknown kind is left out of the scene and reported. The layout check and
        // the covers below still count it.
        if (kind == nullptr) {
            kit.data.addFault(file + ": no object kind " + placement.kind);
            continue;
        }
        double x = 0, y = 0, z = 0;
        objectPosition(plan, i, x, y, z);
        SSceneNode object("CUniversalObjectNode", placement.kind);
        object.at(x, y, z).set("string", "TemplateName", placement.kind);
        // A removed building takes its site's look again.
        object.state("building", "", {setAtStart("string", "TemplateName", placement.kind)});
        // As in objectTemplate, the number a marker carries is stored as its depth.
        for (const auto& own : placement.ownMarkers) {
            object.add(SSceneNode("BaseNode", own.first).at(0, 0, own.second));
        }
        // The size is given here too, and not just in the template, so that the object itself has
        // an area that can be pressed.
        object.size(kObjectWidth, kObjectHeight).pressable();
        objects.add(object);
    }
    scene.add(objects);
    // The weather towers: each stands at its place; its cloud hangs above it.
    SSceneNode altars("BaseNode", "altars");
    for (const STowerPlan& tower : plan.towers) {
        SSceneNode node("GWeatherTowerNode", "altar_" + tower.weather);
        // Uses the objects' depth rule, 100 + y / 10, so towers and objects cover each other
        // correctly by their height on the screen.
        node.at(tower.x, tower.y, 100 + tower.y / 10).set("string", "TemplateName", "altar_" + tower.weather);
        altars.add(node);
    }
    scene.add(altars);
    root.add(scene);
    writeScene(kit.data, kit.layout, file, root);
    // The bottom-left corner, where neither the interface nor the bird comes.
    kit.probePicture(file, "ground", groundPicture, 0, 0, 8, kDesignHeight - 48, 32, 32);
    // A spot of road that nothing covers at the start: the home, the objects, the towers, the
    // start panel, the interface.
    double homeX = 0, homeY = 0, homeW = 0, homeH = 0;
    // The extent of the whole template as the layout knows it, relative to the template's origin.
    // The template collection has been written before any level, so it is known by now.
    kit.layout.templateExtent("home", homeX, homeY, homeW, homeH);
    std::vector<SArea> covers = interfaceAreas();
    covers.push_back(startPanelArea());
    covers.push_back({"home", static_cast<int>(home.x - 70 + homeX), static_cast<int>(home.y - 120 + homeY),
                      static_cast<int>(homeW), static_cast<int>(homeH)});
    for (size_t i = 0; i < plan.objects.size(); ++i) {
        double x = 0, y = 0, z = 0;
        objectPosition(plan, i, x, y, z);
        covers.push_back({"object", static_cast<int>(x), static_cast<int>(y), static_cast<int>(kObjectWidth),
                          static_cast<int>(kObjectHeight)});
    }
    for (const STowerPlan& tower : plan.towers) {
        // One rectangle around both altar and cloud: from 58 left of the tower's place, the
        // cloud's edge, and from 83 above it down to 70 below, where the altar ends.
        covers.push_back({"tower", static_cast<int>(tower.x) - 58, static_cast<int>(tower.y) - 83, 120, 153});
    }
    bool probed = false;
    for (const auto& edge : plan.edges) {
        // Tries the points at one to nine tenths of each edge and takes the first free one; the
        // ends are left out because homes and objects stand there. Once a spot is found this
        // condition also stops the inner loop for the remaining edges.
        for (int step = 1; step < 10 && !probed; ++step) {
            const SPoint& a = plan.points[edge.first];
            const SPoint& b = plan.points[edge.second];
            // The 4 taken off centres the square of 8 x 8 on the road's line, so it lies well
            // inside the surface of 26 and shows the accent colour alone.
            const int x = static_cast<int>(a.x + (b.x - a.x) * step / 10) - 4;
            const int y = static_cast<int>(a.y + (b.y - a.y) * step / 10) - 4;
            bool covered = false;
            for (const SArea& area : covers) {
                // Overlap is tested with strict comparisons, so a square that just touches a cover
                // counts as free.
                covered = covered ||
                          (x < area.x + area.w && area.x < x + 8 && y < area.y + area.h && area.y < y + 8);
            }
            if (!covered) {
                kit.probe(file, {"road", x, y, 8, 8, plan.palette.accent, std::string()});
                probed = true;
            }
        }
    }
    if (!probed) {
        kit.data.addFault(file + ": no stretch of road lies clear of the home, objects and interface");
    }
    // A spot of the field clear of roads, objects and the interface, where a click starts the level.
    kit.layout.control(file, "field", plan.freeSpot.x - 30, plan.freeSpot.y - 30, 60, 60);
}

// The speakers' portraits the dialogues name; "hero" stands for the hero's own, "GG".
void writePortraits(CKit& kit) {
    // A set, so a speaker who appears in many dialogues gets one portrait, and the names come out
    // sorted.
    std::set<std::string> names;
    const auto collect = [&](const SDialogPlan& dialog) {
        for (const std::string* name : {&dialog.left, &dialog.right}) {
            if (!name->empty()) {
                // Any name that contains "hero" is replaced, wherever the word stands in it, so
                // variants of the hero share one picture. writeConfig and stageElement still write
                // the name as the plan has it.
                names.insert(name->find("hero") != std::string::npos ? "GG" : *name);
            }
        }
    };
    for (const SLevelPlan& plan : campaignPlans()) {
        collect(plan.startDialog);
        collect(plan.endDialog);
    }
    for (const SObjectKind& kind : objectKinds()) {
        for (const SStagePlan& stage : kind.stages) {
            collect(stage.startDialog);
            collect(stage.finishDialog);
        }
    }
    int i = 0;
    for (const std::string& name : names) {
        const std::string path = "images/dialog/image/" + name + ".png";
        // A portrait that is already in the data set is left as it is.
        if (!kit.data.hasFile(path)) {
            // Four body colours in turn, chosen by the name's place in the sorted list: place 5
            // gives 5 % 4 = 1 and the colour (120, 125, 155).
            const uint32_t body = rgb(90 + 30 * (i % 4), 140 - 15 * (i % 4), 180 - 25 * (i % 4));
            kit.image(path, figurePicture(160, 240, body, rgb(240, 200, 160), rgb(250, 230, 90)));
        }
        // Counts the skipped names as well, so a speaker's colour does not depend on which
        // portraits existed before.
        ++i;
    }
}

} // namespace

// The objects a stage puts into the inventory, and the artefacts, by name.
std::vector<std::string> inventoryObjectNames() {
    // Starts from four names that are always wanted and adds what the stages give out. The set
    // removes repeats and sorts, and writeLevels derives each object's icon and colour from the
    // place in this order, so a new name can change the look of those behind it.
    std::set<std::string> names = {"grow_success", "snowball_success", "factory_success", "artef_full"};
    for (const SObjectKind& kind : objectKinds()) {
        for (const SStagePlan& stage : kind.stages) {
            if (!stage.incomeObject.empty()) {
                names.insert(stage.incomeObject);
            }
        }
    }
    return std::vector<std::string>(names.begin(), names.end());
}

// The shared files come first and the levels after them. The settings, templates and units are
// written once for the whole game; the loop below then writes a folder for each level that relies
// on their names and sizes.
void writeLevels(CKit& kit) {
    // The enemies' own atlas collections, which the loading step reads by kind.
    for (const SEnemyLook& enemy : enemyLooks()) {
        // Enemies may share an atlas, so it is made for the first one that names it and takes its
        // folder from that enemy's template name. An atlas the kit already has is left untouched.
        if (kit.atlases.count(enemy.atlas) == 0) {
            std::string folder = enemy.templateName;
            kit.atlases.emplace(enemy.atlas, CAtlas(enemy.atlas, folder));
        }
    }
    writeObjectsConfig(kit);
    writeGameConfiguration(kit);
    // Has to run before the level loop, where writeLevelScene asks the layout for the extent of
    // the "home" template.
    writeLevelTemplates(kit);
    writeUnitTemplates(kit);
    writeCursors(kit);
    writePortraits(kit);
    for (const SLevelPlan& plan : campaignPlans()) {
        // The trailing slash belongs to the folder, since the functions below append the file name
        // directly.
        const std::string folder = "levels/" + std::to_string(plan.number) + "/";
        writeRoads(kit, plan, folder);
        writeConfig(kit, plan, folder);
        writeTutorial(kit, plan, folder);
        writeLevelScene(kit, plan, folder);
        checkFits(kit, "the level text of level " + std::to_string(plan.number), plan.title, FONT_REGULAR,
                  kStartWidth, kStartHeight);
        // The plan's title is the text of the start panel, stored as "Level3Text" for level 3.
        kit.data.addText("Level" + std::to_string(plan.number) + "Text", plan.title);
    }
    // The inventory's objects, in the panel and in the bubbles.
    int i = 0;
    for (const std::string& name : inventoryObjectNames()) {
        // The cycles of 5, 4 and 9 give neighbours in the list different colours and icons. The
        // eighth name, i = 7, gets the colour (160, 195, 140) and icon 8. The large picture for
        // the panel and the small one for the bubbles share both, so an object can be recognised
        // in either place.
        const uint32_t color = rgb(200 - 20 * (i % 5), 120 + 25 * (i % 4), 80 + 30 * (i % 5));
        kit.image("images/interface/Objects/" + name + ".png", iconPicture(48, 1 + i % 9, color));
        kit.image("images/interface/obj_in_bubble/" + name + ".png", iconPicture(28, 1 + i % 9, color));
        ++i;
    }
    // Added by hand, outside the walk over the kinds and stages, and booked on the objects' file.
    // The "#p" in it is the placeholder that textFitsBox measures as two digits.
    kit.data.addText("43_factory_current", "Shots to go: #p");
    kit.data.useKey("scenes/ObjectsConfig.xml", "43_factory_current");
    // The objects' panel pictures the scene files do not name; the atlases the levels load carry them.
    CAtlas& objects = kit.atlas("Objects");
    objects.add("field_icon", iconPicture(40, 7, rgb(90, 160, 60)));
    objects.add("farm_icon", iconPicture(40, 4, rgb(190, 70, 50)));
}

} // namespace datagen

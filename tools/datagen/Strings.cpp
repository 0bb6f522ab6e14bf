/*
 * Holds the game's fixed English texts and writes the dictionary file from all texts in the data
 * set. Other generators, such as the one for the story files, hand in their own texts through
 * addTexts. writeStrings adds the fixed ones and then writes out whatever the data set holds at
 * that moment. It therefore has to run after every generator that brings texts, or theirs would be
 * absent from the file.
 */
#include "tools/datagen/Generator.h"

#include "tools/datagen/Xml.h"

namespace datagen {

namespace {

// The English texts, written for this game. "#p" marks where an argument goes.
const char* const kTexts[][2] = {
    {"TitleName", "Weatherkeepers"},
    {"MainMenu_WelcomeTxt", "Welcome, #p!"},
    {"Player", "Player"},
    {"Level", "Level #p"},
    {"Level_Complete", "Level #p complete!"},
    {"Congrats_gold", "A gold medal: the weather obeys you!"},
    {"Congrats_silver", "A silver medal: well kept!"},
    {"Congrats_bronze", "A bronze medal: the valley is safe."},
    {"EnterName", "Type your name:"},
    {"DeletePlayer_Question", "Delete #p and all of their progress?"},
    {"ProfileError_Text", "The saved players could not be read. A new list of players was started."},
    {"ScreenError_Text", "This screen is too small for a window: the game stays in full screen."},
    {"SaveError_Text", "Your progress could not be saved. You can play on, but what you do now may be lost "
                       "when the game ends."},
    {"MapTutor2_Text", "Well done! Press a flag on the map to choose the next level."},
    {"Credits_Text",
     "Made by the Weatherkeepers team. Pictures, sounds and texts were made by a program of the game's own."},
    {"Quit_Question", "Leave the game?"},
    {"GoToMap_Question", "Leave the level and go to the world map?"},
    {"Replay_Question", "Start this level again?"},
    {"GoToMain_Question", "Leave the level and go to the main menu?"},
    {"Options_Music", "Music"},
    {"Options_Sound", "Sounds"},
    {"Options_FullScreen", "Full screen"},
    {"Options_Cursor", "System cursor"},
    {"Options_Tutorial", "Hints"},
    {"House", "Farm"},
    {"Mill", "Mill"},
    {"Sawmill", "Sawmill"},
    {"Factory", "Mine"},
    {"Sun_tower", "Sun tower"},
    {"Lightning_tower", "Lightning tower"},
    {"Wind_tower", "Wind tower"},
    {"Snow_tower", "Snow tower"},
    {"Upgrade_building", "Upgrade"},
    {"Delete_building", "Pull down"},
    {"Add_warrior", "Train a warrior"},
    {"SpeedUpWorkers", "Hurry the workers"},
    {"StopTime", "Stop the clock"},
    {"RestoreFields", "Restore the fields"},
    {"KillAllEnemies", "Strike every enemy"},
    {"Mod_rain", "Rain warrior"},
    {"Mod_sun", "Sun warrior"},
    {"Mod_wind", "Wind warrior"},
    {"Mod_lightning", "Lightning warrior"},
    {"BuildPlace", "A place to build"},
    {"use_rain", "Drag a rain cloud here"},
    {"use_lightning", "Drag lightning here"},
    {"use_sun", "Drag sunshine here"},
    {"use_wind", "Drag the wind here"},
    {"use_snow", "Drag snow here"},
    {"use_crystal", "Drag the crystal's rain here"},
    {"Obj_collect_gold", "#p more gold"},
    {"Obj_collect_wood", "#p more wood"},
    {"Obj_collect_food", "#p more food"},
    {"Obj_add_some_warrior", "#p more warriors"},
    {"Collected", "Collected: #p"},
    {"start_seg", "The keeper's journey. Point at a part of the road to read about it."},
    {"seg1", "The first spring."},
    {"seg2", "The rainy hills."},
    {"seg3", "The long road north."},
    {"seg4", "The windy pass."},
    {"seg5", "The frozen lake."},
    {"seg6", "The cold valley."},
    {"seg7", "The mill by the river."},
    {"seg8", "The snow fields."},
    {"seg9", "The burning forest."},
    {"seg10", "The stone bridge."},
    {"seg11", "Home again."},
    {"IsCharWrapOn", "false"},
    {"PunctuationMarks", ".,!?:;"},
};

// What each level's loading screen says about it.
const char* const kLevelTexts[] = {
    "The valley needs food. Build a farm before the season turns.",
    "Grain wants a mill. Keep the food coming and watch the road.",
    "Cold fields wake under the sun. Raise a sun tower and guard the valley.",
};

} // namespace

// Works in two steps: the table and the level texts first go into the data set, then the
// dictionary is built from the data set rather than from the tables. That is how texts from
// addTexts reach the same file.
void writeStrings(CKit& kit) {
    for (const auto& text : kTexts) {
        kit.data.addText(text[0], text[1]);
    }
    // Levels count from 1, so the keys run from "Level1Text" to "Level45Text".
    for (int level = 1; level <= 45; ++level) {
        const std::string key = "Level" + std::to_string(level) + "Text";
        // Levels 1 to 3 have a text of their own, level 3 reading kLevelTexts[2]; levels 4 to 45
        // share one sentence. The bound 3 is the length of kLevelTexts written by hand: a text
        // added there stays unused until the bound is raised, and removing one without lowering it
        // would read past the end.
        kit.data.addText(key, level <= 3 ? kLevelTexts[level - 1] : "A land still covered in clouds.");
    }
    SXmlElement root("Dictionary", true);
    for (const auto& entry : kit.data.texts()) {
        SXmlElement& s = root.add("s", true);
        // The key becomes the attribute and the text the element's content.
        s.set("n", entry.first);
        s.text = entry.second;
    }
    // The document is turned into a string here, so a text added to the data set afterwards no
    // longer gets into it.
    kit.data.addFile("strings/strings.xml", writeXmlDocument(root));
}

// Adds the texts a part of the data brings with it (objectives, tutorials, objects).
void addTexts(CKit& kit, const std::vector<std::pair<std::string, std::string>>& texts) {
    // Only stores the pairs, key first; nothing is written until writeStrings runs. It doesn't
    // note the keys as used: a caller does that itself with useKey, as writeStoryFiles does for
    // its captions.
    for (const auto& text : texts) {
        kit.data.addText(text.first, text.second);
    }
}

} // namespace datagen

#include "tools/datagen/Generator.h"

#include "tools/datagen/Xml.h"

namespace datagen {

namespace {

// The English texts, written for this game. "#p" marks where an argument goes.
const char* const kTexts[][2] = {
    {"TitleName", "Weatherkeepers"},
    {"MainMenu_WelcomeTxt", "Welcome back, #p!"},
    {"Player", "Player"},
    {"Level", "Level #p"},
    {"EnterName", "Type your name:"},
    {"DeletePlayer_Question", "Delete this player and all of its progress?"},
    {"ProfileError_Text", "The saved players could not be read. A new list of players was started."},
    {"ScreenError_Text", "This screen is too small for a window: the game stays in full screen."},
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

void writeStrings(CKit& kit) {
    for (const auto& text : kTexts) {
        kit.data.addText(text[0], text[1]);
    }
    for (int level = 1; level <= 45; ++level) {
        const std::string key = "Level" + std::to_string(level) + "Text";
        kit.data.addText(key, level <= 3 ? kLevelTexts[level - 1] : "A land still covered in clouds.");
    }
    SXmlElement root("Dictionary", true);
    for (const auto& entry : kit.data.texts()) {
        SXmlElement& s = root.add("s", true);
        s.set("n", entry.first);
        s.text = entry.second;
    }
    kit.data.addFile("strings/strings.xml", writeXmlDocument(root));
}

// Adds the texts a part of the data brings with it (objectives, tutorials, objects).
void addTexts(CKit& kit, const std::vector<std::pair<std::string, std::string>>& texts) {
    for (const auto& text : texts) {
        kit.data.addText(text.first, text.second);
    }
}

} // namespace datagen

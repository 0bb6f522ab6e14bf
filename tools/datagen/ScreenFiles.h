#pragma once

// The scene files of the screens a player meets, as the game asks for them and the layout keys
// their controls and probes: for what reads the layout (the self-check, the tests that press the
// game's controls on a screen).

#include <string>

namespace datagen {
namespace screens {

constexpr const char* kLogos = "scenes/LogosScene.tscn";
constexpr const char* kIntro = "scenes/IntroScene.tscn";
constexpr const char* kNameEntry = "scenes/SelectPlayerInputNameScene.tscn";
constexpr const char* kSelection = "scenes/SelectPlayerScene.tscn";
constexpr const char* kDeletePlayer = "scenes/DeletePlayerScene.tscn";
constexpr const char* kMainMenu = "scenes/MainMenuScene.tscn";
constexpr const char* kOptions = "scenes/OptionsScene.tscn";
constexpr const char* kCredits = "scenes/AuthorsScene.tscn";
constexpr const char* kQuit = "scenes/QuitScene.tscn";
constexpr const char* kCartoon = "scenes/CartoonScene.tscn";
constexpr const char* kMap = "scenes/MapScene.tscn";
constexpr const char* kMapHint = "scenes/MapTutorScene2.tscn";
constexpr const char* kAwards = "scenes/AchivmentsScene.tscn";
constexpr const char* kPauseMenu = "scenes/GameMenuScene.tscn";
constexpr const char* kReplay = "scenes/ReplayScene.tscn";
constexpr const char* kGoToMap = "scenes/GoToMapScene.tscn";
constexpr const char* kResults = "scenes/LevelResultsScene.tscn";
// The dialogue a level may open with or end on, over its field.
constexpr const char* kDialog = "scenes/DialogScene.tscn";
// The play interface over every level's field.
constexpr const char* kInterface = "levels/Interface.tscn";

// The screen of the level's field and objects.
inline std::string levelScene(int level) {
    return "levels/" + std::to_string(level) + "/Scene.tscn";
}

} // namespace screens
} // namespace datagen

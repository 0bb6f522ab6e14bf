#pragma once

// Scene files of the story scenes for the tests: the nodes and states the dialogue and the level
// results scene name, written with the scene-file writer. Each scene's first child is a
// transition probe "t" (see MenuSceneSupport).

#include "tests/support/SceneFileWriter.h"

#include <string>

namespace tov {
namespace scene {
class CBaseNode;
} // namespace scene

namespace test {

// The text the text node at path below root stores (names separated by "/"), UTF-8; "-" when
// there is no text node there.
std::string textAt(const scene::CBaseNode* root, const std::string& path);

// A "GDialogScene" named "dialog": "Scene" (a scene node) with "bubble_left" and "bubble_right"
// (each with the state "open" and a text node "text"; the left one also with the speaker states
// "GG", "Hero_flower" and "Hero") and the portrait sprites "pers_left" and "pers_right" at
// (1, 2, 3); the buttons "SkipButton" and "BackButton" and the control "NextButton".
SSceneNodeDesc dialogSceneDesc();

// A "GLevelResultsScene" named "results": "Scene" with the tooltip "bubble" (texts "Name" and
// "Text", hidden), the award row "achiv_medal" at (100, 600, 0) with the slot controls "1" to
// slots, each at (10 x its number, 0, 0) with the sprite "img" and the text "dic_tag"; "Award";
// the texts "LevelCompleteText", "TimeText", "ResourceText", "BuildingsText", "EnemiesText" and
// "Congrats"; "medal" with "gold", "silver" and "bronze" (state "work", hidden); "lenta" (states
// "gold", "silver", "bronze"). The buttons "MainMenuButton", "ContinueButton", "RestartButton".
SSceneNodeDesc levelResultsSceneDesc(int slots = 6);

} // namespace test
} // namespace tov

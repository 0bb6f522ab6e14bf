#pragma once

#include "game/shell/BaseScene.h"

#include <cstdint>

namespace tov {
namespace scene {
class CSpriteNode;
} // namespace scene
} // namespace tov

namespace game {

// The world map of the campaign ("GMapScene", type id 1117, from "scenes/MapScene.tscn"): the
// 45 level buttons of "Scene" dressed by the active player's "Level" + n (a MedalType), the
// levels not open or without a scene file hidden, an arrow over the level to play, a bubble with
// the level number under the pointer, the road overlay of the arrow's level, and a one-time hint
// once level 2 has a medal. Pressing the marked level again, or "PlayButton", loads it.
class GMapScene : public GBaseScene {
    TOV_GAME_CLASS(GMapScene, GBaseScene, 1117)

    // Key navigation on (the map takes every key itself); the hint check pending.
    GMapScene(const tov::content::CCreationParams& params, tov::scene::CBaseNode* parent,
              tov::scene::CSceneManager* sceneManager);

    // Binds "Scene", its "bubble" (a sprite) and "arrow"; the arrow's level is the first.
    void onPostLoad() override;
    // Takes every key and does nothing.
    bool OnEventKeyUp(tov::CEventKeyUp* event) override;
    // Every preview: without an active player "test" becomes the active one. Becoming the target:
    // the menu music, "navTo", the level buttons dressed and the arrow, the controller's level
    // index and the road overlay set; true. Being left: "navFrom"; false.
    bool OnEventSceneNotifyNavigatePreview(tov::CEventSceneNotifyNavigatePreview* event) override;
    // True when the map is the target.
    bool OnEventSceneNotifyNavigateFinish(tov::CEventSceneNotifyNavigate* event) override;
    // A level button "1" to "50": the controller's level index; the marked one loads, another
    // takes the arrow. "AchivmentsButton", "BackButton" (the main menu) and "PlayButton". True
    // for those, false for others.
    bool OnEventSceneNotifyPress(tov::CEventSceneNotifyPress* event) override;
    // Over a level button "1" to "50" the bubble shows its number beside it. Always true.
    bool OnEventSceneNotifyHoverSet(tov::CEventSceneNotifyHoverSet* event) override;
    // Hides the bubble; true.
    bool OnEventSceneNotifyHoverKill(tov::CEventSceneNotifyHoverKill* event) override;
    // Once 300 ms have run: when level 2 has a medal and the hint was never shown, stores
    // "Level2MapTutor", shows "arrow_tutorial" and opens "scenes/MapTutorScene2.tscn". Stays
    // scheduled (the elapsed time is not counted).
    bool run(uint32_t elapsed) override;

    // The level under the arrow, 0-based.
    int32_t getCurrentLevelIndex() const { return m_currentLevelIndex; }
    // Milliseconds run before the hint check; -1 once it ran.
    int32_t getTutorialTimer() const { return m_tutorialTimer; }

protected:
    // Logs ">>>>>>>>>>>>>>>>>>map destruct".
    ~GMapScene() override;

private:
    // The arrow above level button number (1-based), in front of the buttons.
    void placeArrow(int32_t number);
    // The entry's set-up of the level buttons, the indexes, the arrow and the road overlay.
    void showLevels();

    int32_t m_tutorialTimer = 0;
    // Parts of "Scene"; not owned.
    tov::scene::CSpriteNode* m_bubble = nullptr;
    tov::scene::CBaseNode* m_arrow = nullptr;
    tov::scene::CSceneNode* m_sceneRoot = nullptr;
    int32_t m_currentLevelIndex = 0;
};

} // namespace game

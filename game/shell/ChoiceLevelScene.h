#pragma once

#include "game/shell/BaseScene.h"

namespace game {

// The game's main menu ("GChoiceLevelScene", type id 1172, in "scenes/MainMenuScene.tscn" and
// "scenes/ChoiceLevelScene.tscn"): greets the active player, continues the game (the first
// cartoon on a player's first game, else the world map), opens the options, the authors, the
// quit dialog and the player selection, and animates "sunduk" and "tree" under the pointer. An
// arrival without an active player opens the player screens over it.
class GChoiceLevelScene : public GBaseScene {
    TOV_GAME_CLASS(GChoiceLevelScene, GBaseScene, 1172)

    // Key navigation on (its own key handling takes its place).
    GChoiceLevelScene(const tov::content::CCreationParams& params, tov::scene::CBaseNode* parent,
                      tov::scene::CSceneManager* sceneManager);

    // Binds "Scene", greets and sets the children of "shaman" working.
    void onPostLoad() override;
    // Nothing; stays scheduled (the elapsed time is not counted).
    bool run(uint32_t elapsed) override;
    // Every preview: the cache trimmed, "Music_Menu" unless it plays. Becoming the target:
    // "Scene" plays "navTo" and the greeting; true. Being left: "Scene" plays "navFrom"; false.
    bool OnEventSceneNotifyNavigatePreview(tov::CEventSceneNotifyNavigatePreview* event) override;
    // Arrived without an active player: the player selection, the name entry over it and, when
    // the profile file failed its check, the profile error over both; true. False elsewhere.
    bool OnEventSceneNotifyNavigateFinish(tov::CEventSceneNotifyNavigate* event) override;
    // The menu's buttons by name; false for any other control.
    bool OnEventSceneNotifyPress(tov::CEventSceneNotifyPress* event) override;
    // "sunduk": "Box" and its "bg" plays "open"; "tree": "Tree" and "bottom". True.
    bool OnEventSceneNotifyHoverSet(tov::CEventSceneNotifyHoverSet* event) override;
    // "sunduk": its "bg" plays "close" and "Box_Close"; "tree": "up". True.
    bool OnEventSceneNotifyHoverKill(tov::CEventSceneNotifyHoverKill* event) override;
    // Escape opens the quit dialog over the menu, Enter the player selection; true. Others false.
    bool OnEventKeyUp(tov::CEventKeyUp* event) override;

    // "GameButton": the overlay manager emptied and the cache trimmed; a player's first game
    // marks "Cartoon", saves, takes level index 0 and loads the cartoon; later ones open
    // "scenes/MapScene.tscn". Without an active player the player screens open. False when the
    // map does not open.
    bool continueGame();
    // The text "MainMenu_WelcomeTxt" with the active player's name on "WelcomeText" of "Scene".
    void showGreeting();

protected:
    // Logs ">>>>>>>>>>>>>>>>>>>main destruct".
    ~GChoiceLevelScene() override;

private:
    // The player selection, the name entry and, after a failed profile file, the profile error.
    void openPlayerScreens();

    // "Scene"; not owned.
    tov::scene::CSceneNode* m_panel = nullptr;
};

} // namespace game

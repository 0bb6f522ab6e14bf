#pragma once

#include "game/shell/BaseScene.h"

namespace game {

// The quit question and the other yes/no confirmations ("GQuitScene", type id 1170), an overlay
// over the scene that opened it: "NoButton" and Escape go back to that scene, "YesButton" ends the
// program, and "ReplayButton", "MainMenuButton" and "MapButton" load the current level, the main
// menu or the world map through the intro scene. Each scene file shows the buttons it needs.
class GQuitScene : public GBaseScene {
    TOV_GAME_CLASS(GQuitScene, GBaseScene, 1170)

    GQuitScene(const tov::content::CCreationParams& params, tov::scene::CBaseNode* parent,
               tov::scene::CSceneManager* sceneManager);

    // The base handling first; then Escape acts as "NoButton" (true). Other keys, Enter too, false.
    bool OnEventKeyUp(tov::CEventKeyUp* event) override;
    // The base handler; true when this scene is the one entered.
    bool OnEventSceneNotifyNavigatePreview(tov::CEventSceneNotifyNavigatePreview* event) override;
    // The five buttons by name (true); false for any other control.
    bool OnEventSceneNotifyPress(tov::CEventSceneNotifyPress* event) override;

protected:
    ~GQuitScene() override = default;

private:
    // Back one scene: this overlay leaves with "NavBackFrom", the scene below shows "NoTransTo".
    void goBack();
};

} // namespace game

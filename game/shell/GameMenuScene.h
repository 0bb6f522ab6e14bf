#pragma once

#include "game/shell/BaseScene.h"

namespace game {

// The pause menu over a running level ("GGameMenuScene", type id 1175): silences the level's
// sounds (groups 2 and 3; the music plays on) and offers resume, restart, options, achievements,
// the world map and the main menu. Escape and Enter go back as "ResumeButton" does.
class GGameMenuScene : public GBaseScene {
    TOV_GAME_CLASS(GGameMenuScene, GBaseScene, 1175)

    // Key navigation on.
    GGameMenuScene(const tov::content::CCreationParams& params, tov::scene::CBaseNode* parent,
                   tov::scene::CSceneManager* sceneManager);

    // Binds "Scene" and pauses the sound groups 2 and 3.
    void onPostLoad() override;
    // Nothing; stays scheduled (the elapsed time is not counted).
    bool run(uint32_t elapsed) override;
    // The base handler; true when it consumed the event or this scene is the one entered.
    bool OnEventSceneNotifyNavigatePreview(tov::CEventSceneNotifyNavigatePreview* event) override;
    bool OnEventSceneNotifyNavigateFinish(tov::CEventSceneNotifyNavigate* event) override;
    // Logs the control's name; "ResumeButton" goes back, the other buttons open their scene file
    // over the menu ("NoTransTo" for the menu, "NavTo" for the file). True for the menu's
    // buttons, false for any other control.
    bool OnEventSceneNotifyPress(tov::CEventSceneNotifyPress* event) override;

    // "Scene", borrowed; null when the file has none.
    tov::scene::CSceneNode* getPanel() const { return m_panel; }

protected:
    ~GGameMenuScene() override = default;

private:
    // Not owned.
    tov::scene::CSceneNode* m_panel = nullptr;
};

} // namespace game

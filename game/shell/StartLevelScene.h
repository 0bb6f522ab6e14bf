#pragma once

#include "engine/core/Array.h"
#include "game/shell/BaseScene.h"

#include <cstdint>

namespace game {

// The overlay before a level ("GStartLevelScene", type id 1176): shows the level's number in
// "levelNumber" under "Scene" and goes back to the scene below on "ContinueButton", whose focus
// follows the mouse cursor. Every press and Escape and Enter are taken.
class GStartLevelScene : public GBaseScene {
    TOV_GAME_CLASS(GStartLevelScene, GBaseScene, 1176)

    GStartLevelScene(const tov::content::CCreationParams& params, tov::scene::CBaseNode* parent,
                     tov::scene::CSceneManager* sceneManager);

    // Binds "Scene" and its "ContinueButton"; the number shown becomes the controller's level
    // index + 1 and "levelNumber" under "Scene" shows it.
    void onPostLoad() override;
    // The base handling first; Escape and Enter are then taken without effect (true).
    bool OnEventKeyUp(tov::CEventKeyUp* event) override;
    // The base handler; true when this scene is the one entered.
    bool OnEventSceneNotifyNavigatePreview(tov::CEventSceneNotifyNavigatePreview* event) override;
    // "ContinueButton" goes back one scene ("NavBackFrom", "NavBackTo"); every press is taken.
    bool OnEventSceneNotifyPress(tov::CEventSceneNotifyPress* event) override;
    // "ContinueButton" takes the focus when the cursor is over it and loses it otherwise; stays
    // scheduled (the elapsed time is not counted).
    bool run(uint32_t elapsed) override;

    // The level number shown; 0 before loading.
    int32_t getDisplayedLevel() const { return m_displayedLevel; }

protected:
    // Logs "start level destruct" and drops the children of "Scene".
    ~GStartLevelScene() override;

private:
    // Not owned.
    tov::core::CArray<tov::scene::CControlNode*> m_focusControls;
    tov::scene::CBaseNode* m_sceneRoot = nullptr;
    int32_t m_displayedLevel = 0;
};

} // namespace game

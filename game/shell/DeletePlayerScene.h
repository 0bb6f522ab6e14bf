#pragma once

#include "engine/core/Array.h"
#include "game/shell/BaseScene.h"

#include <cstdint>

namespace game {

// The question before a player is deleted ("GDeletePlayerScene", type id 1177, from
// "scenes/DeletePlayerScene.tscn"): "YesButton" deletes the player's save files and profile and
// saves the profiles; "NoButton" and Escape only go back. Its two buttons take the focus from the
// pointer.
class GDeletePlayerScene : public GBaseScene {
    TOV_GAME_CLASS(GDeletePlayerScene, GBaseScene, 1177)

    // Player index 0.
    GDeletePlayerScene(const tov::content::CCreationParams& params, tov::scene::CBaseNode* parent,
                       tov::scene::CSceneManager* sceneManager);

    // The index of the player to delete in the profile manager's list of players.
    void setPlayerIndex(int32_t index) { m_playerIndex = index; }
    int32_t getPlayerIndex() const { return m_playerIndex; }

    // The buttons under the cursor take the focus, the others lose it. Stays scheduled.
    bool run(uint32_t elapsed) override;
    // Every preview binds "Scene" and appends its "YesButton" and "NoButton" to the focus
    // buttons; as the target, the question ("question" of "Scene") names the player. True when
    // the base scene took it or this scene is the target.
    bool OnEventSceneNotifyNavigatePreview(tov::CEventSceneNotifyNavigatePreview* event) override;
    // "NoButton" goes back ("NoTransTo" for the scene below); "YesButton" deletes, saves and goes
    // back; true. Others false.
    bool OnEventSceneNotifyPress(tov::CEventSceneNotifyPress* event) override;
    // Escape goes back as "NoButton"; true. Others false.
    bool OnEventKeyUp(tov::CEventKeyUp* event) override;

    // The buttons whose focus follows the pointer (null entries for missing ones), borrowed.
    const tov::core::CArray<tov::scene::CControlNode*>& getFocusButtons() const { return m_focusButtons; }

protected:
    ~GDeletePlayerScene() override = default;

private:
    // Back to the scene the question was opened from.
    void goBack();
    // The dictionary's question with the name of the player at the index, so that a player who
    // asks knows whom the answer deletes; nothing without the text node or the player.
    void showQuestion();

    // "Scene"; not owned.
    tov::scene::CSceneNode* m_panel = nullptr;
    // Not owned.
    tov::core::CArray<tov::scene::CControlNode*> m_focusButtons;
    int32_t m_playerIndex = 0;
};

} // namespace game

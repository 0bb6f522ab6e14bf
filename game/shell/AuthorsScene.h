#pragma once

#include "engine/core/Array.h"
#include "game/shell/BaseScene.h"

namespace game {

// The credits ("GAuthorsScene", type id 1178): "OkButton" under "Scene", Escape and Enter go
// back to the scene that opened them ("NavBackToSlide"); the button has the focus exactly while
// the mouse cursor is over it.
class GAuthorsScene : public GBaseScene {
    TOV_GAME_CLASS(GAuthorsScene, GBaseScene, 1178)

    GAuthorsScene(const tov::content::CCreationParams& params, tov::scene::CBaseNode* parent,
                  tov::scene::CSceneManager* sceneManager);

    // Binds "OkButton" of "Scene".
    void onPostLoad() override;
    // The base run, then the focus to the button under the cursor; stays scheduled.
    bool run(uint32_t elapsed) override;
    // The base handler; true when it consumed the event or this scene is left or entered.
    bool OnEventSceneNotifyNavigatePreview(tov::CEventSceneNotifyNavigatePreview* event) override;
    // "OkButton" goes back (true); false for any other control.
    bool OnEventSceneNotifyPress(tov::CEventSceneNotifyPress* event) override;
    // The base handling first; Escape and Enter then go back (true). Other keys false.
    bool OnEventKeyUp(tov::CEventKeyUp* event) override;

    // "OkButton", borrowed; null when the file has none.
    tov::scene::CControlNode* getOkButton() const { return m_okButton; }

protected:
    ~GAuthorsScene() override = default;

private:
    // Back one scene, the scene returned to playing "NavBackToSlide".
    void goBack();

    // Not owned.
    tov::scene::CControlNode* m_okButton = nullptr;
    tov::core::CArray<tov::scene::CControlNode*> m_focusControls;
};

} // namespace game

#pragma once

#include "game/shell/BaseScene.h"

namespace game {

// A character dialogue over the current scene. "GDialogScene", type id 1180.
class GDialogScene : public GBaseScene {
    TOV_GAME_CLASS(GDialogScene, GBaseScene, 1180)

    GDialogScene(const tov::content::CCreationParams& params, tov::scene::CBaseNode* parent,
                 tov::scene::CSceneManager* sceneManager);

    // The dialogue of the text key; nothing shown yet.
    void startDialog(const tov::core::CString& key);
    // The two speakers' portraits; nothing shown yet.
    void setPortraits(const tov::core::CStringW& left, const tov::core::CStringW& right);

protected:
    ~GDialogScene() override = default;
};

} // namespace game

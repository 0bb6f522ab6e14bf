#pragma once

#include "engine/core/Strings.h"
#include "game/shell/BaseScene.h"

#include <cstdint>

namespace game {

// What the intro scene loads before it opens the screen that follows.
enum LoadingMode : int32_t {
    // The main menu; the first time in a run also the sound pack and the fonts.
    LoadMainMenu = 0,
    LoadMenu = 1,
    LoadMap = 2,
    LoadCartoon = 3,
    // The current level's play scene.
    LoadLevel = 4,
};

// The loading screen between the big screens ("GIntroScene", type id 1102).
class GIntroScene : public GBaseScene {
    TOV_GAME_CLASS(GIntroScene, GBaseScene, 1102)

    GIntroScene(const tov::content::CCreationParams& params, tov::scene::CBaseNode* parent,
                tov::scene::CSceneManager* sceneManager);

    // What the scene loads (a LoadingMode) and the target text it passes on.
    void setLoadingMode(int32_t mode, const tov::core::CString& target);
    int32_t getLoadingMode() const { return m_loadingMode; }
    const tov::core::CString& getLoadingTarget() const { return m_loadingTarget; }

protected:
    ~GIntroScene() override = default;

private:
    int32_t m_loadingMode = LoadMainMenu;
    tov::core::CString m_loadingTarget;
};

} // namespace game

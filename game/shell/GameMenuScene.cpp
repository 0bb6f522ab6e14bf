/*
 * Lays a menu over a level, quietens two of the sound groups on loading and turns button presses
 * into navigation. A press goes to the base scene first, and only one that it leaves alone is
 * compared by control name, with the resume button and then with the rows of kMenuButtons. A
 * further button that opens a scene file therefore needs only a row in that table.
 */
#include "game/shell/GameMenuScene.h"

#include "engine/audio/SoundManager.h"
#include "engine/core/Logger.h"
#include "engine/scene/SceneEvents.h"
#include "engine/scene/SceneManager.h"
#include "game/shell/SceneParts.h"

namespace game {

using namespace tov;

namespace {

// The menu's buttons that open a scene file over it.
struct SMenuButton {
    // Must match the name the control carries in the scene file, spelling included, or the press
    // finds no row.
    const char* name;
    const char16_t* file;
};
const SMenuButton kMenuButtons[] = {
    {"MainMenuButton", u"scenes/GoToMapScene.tscn"}, {"RestartButton", u"scenes/ReplayScene.tscn"},
    {"OptionsButton", u"scenes/OptionsScene.tscn"},  {"AchivementsButton", u"scenes/AchivmentsScene.tscn"},
    {"ExitButton", u"scenes/GoToMainScene.tscn"},
};

} // namespace

TOV_GAME_CLASS_NAME(GGameMenuScene, u"GGameMenuScene")

GGameMenuScene::GGameMenuScene(const content::CCreationParams& params, scene::CBaseNode* parent,
                               scene::CSceneManager* sceneManager)
    : GBaseScene(params, parent, sceneManager) {
    setKeyNavigation(true);
}

void GGameMenuScene::onPostLoad() {
    GBaseScene::onPostLoad();
    m_panel = findPartAs<scene::CSceneNode>(this, "Scene");
    if (audio::CSoundManager* sounds = findSoundManager()) {
        sounds->setGroupPaused(true, 2);
        sounds->setGroupPaused(true, 3);
    }
}

bool GGameMenuScene::run(uint32_t) {
    return true;
}

bool GGameMenuScene::OnEventSceneNotifyNavigatePreview(CEventSceneNotifyNavigatePreview* event) {
    return GBaseScene::OnEventSceneNotifyNavigatePreview(event) || event->getToScene() == this;
}

bool GGameMenuScene::OnEventSceneNotifyNavigateFinish(CEventSceneNotifyNavigate* event) {
    return GBaseScene::OnEventSceneNotifyNavigateFinish(event) || event->getToScene() == this;
}

bool GGameMenuScene::OnEventSceneNotifyPress(CEventSceneNotifyPress* event) {
    scene::CBaseNode* control = event->getControl();
    // A press may come without a control; it is then not logged but still offered to the base
    // handler.
    if (control != nullptr) {
        core::getLogger()->log(control->getName().getString(), core::LOG_INFO);
    }
    if (GBaseScene::OnEventSceneNotifyPress(event)) {
        return true;
    }
    if (hasName(control, "ResumeButton")) {
        navigateBack(0, scene::getNavBackFromName(), scene::getNavBackToName());
        return true;
    }
    // The first row that matches ends the search, so names in the table should not repeat.
    for (const SMenuButton& button : kMenuButtons) {
        if (hasName(control, button.name)) {
            openSceneFile(button.file, true, "NoTransTo", "NavTo");
            return true;
        }
    }
    return false;
}

} // namespace game

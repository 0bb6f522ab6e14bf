/*
 * Answers the buttons of a confirmation overlay. A press is matched by the control's name alone,
 * first against the two answers and then against a table that pairs a button name with a loading
 * mode. No button pointers are kept, so a scene file may leave out any of the buttons without a
 * change here.
 */
#include "game/shell/QuitScene.h"

#include "engine/platform/Device.h"
#include "engine/platform/DeviceEvents.h"
#include "engine/scene/SceneEvents.h"
#include "engine/scene/SceneManager.h"
#include "game/shell/IntroScene.h"
#include "game/shell/SceneParts.h"

namespace game {

using namespace tov;

namespace {

constexpr uint32_t kKeyEscape = 27;

// The buttons that go on through the intro scene, with the loading mode each asks for.
struct SIntroButton {
    // Compared with the control's name as text, so it must match the name in the scene file
    // exactly.
    const char* name;
    LoadingMode mode;
};
const SIntroButton kIntroButtons[] = {
    {"ReplayButton", LoadLevel},
    {"MainMenuButton", LoadMainMenu},
    {"MapButton", LoadMap},
};

} // namespace

TOV_GAME_CLASS_NAME(GQuitScene, u"GQuitScene")

GQuitScene::GQuitScene(const content::CCreationParams& params, scene::CBaseNode* parent,
                       scene::CSceneManager* sceneManager)
    : GBaseScene(params, parent, sceneManager) {}

void GQuitScene::goBack() {
    navigateBack(0, scene::getNavBackFromName(), core::CName("NoTransTo"));
}

bool GQuitScene::OnEventKeyUp(CEventKeyUp* event) {
    if (GBaseScene::OnEventKeyUp(event)) {
        return true;
    }
    if (event->getKeyCode() != kKeyEscape) {
        return false;
    }
    goBack();
    return true;
}

bool GQuitScene::OnEventSceneNotifyNavigatePreview(CEventSceneNotifyNavigatePreview* event) {
    // The base result is dropped: the answer depends only on whether this scene is the target.
    GBaseScene::OnEventSceneNotifyNavigatePreview(event);
    return event->getToScene() == this;
}

bool GQuitScene::OnEventSceneNotifyPress(CEventSceneNotifyPress* event) {
    if (GBaseScene::OnEventSceneNotifyPress(event)) {
        return true;
    }
    scene::CBaseNode* control = event->getControl();
    // A null control needs no check of its own, because hasName is false for null and the press
    // falls through to the end.
    if (hasName(control, "NoButton")) {
        goBack();
        return true;
    }
    if (hasName(control, "YesButton")) {
        if (CDevice* device = findDevice()) {
            device->closeDevice();
        }
        // The press counts as handled even when there was no device to close.
        return true;
    }
    // "MapButton", for example, fails on the first two rows, matches the third and navigates with
    // LoadMap and an empty string. A new button of this kind needs only a new row.
    for (const SIntroButton& button : kIntroButtons) {
        if (hasName(control, button.name)) {
            navigateToIntroScene(button.mode, core::CString());
            return true;
        }
    }
    return false;
}

} // namespace game

/*
 * Shows the number of the level about to be played and waits for the continue button, which
 * navigates back. The number and the focus list are set up once after loading; from then on each
 * run passes that list and the cursor point to focusOnly.
 */
#include "game/shell/StartLevelScene.h"

#include "engine/core/Logger.h"
#include "engine/gui/ButtonNode.h"
#include "engine/gui/TextNode.h"
#include "engine/platform/DeviceEvents.h"
#include "engine/scene/SceneEvents.h"
#include "engine/scene/SceneManager.h"
#include "game/shell/GameController.h"
#include "game/shell/SceneParts.h"

namespace game {

using namespace tov;

namespace {

constexpr uint32_t kKeyEscape = 27;
constexpr uint32_t kKeyEnter = 13;

} // namespace

TOV_GAME_CLASS_NAME(GStartLevelScene, u"GStartLevelScene")

GStartLevelScene::GStartLevelScene(const content::CCreationParams& params, scene::CBaseNode* parent,
                                   scene::CSceneManager* sceneManager)
    : GBaseScene(params, parent, sceneManager) {}

// Looks "Scene" up again instead of using the stored pointer, and empties it before the base class
// is destroyed.
GStartLevelScene::~GStartLevelScene() {
    core::getLogger()->log("start level destruct", core::LOG_INFO);
    if (scene::CBaseNode* root = findPart(this, "Scene")) {
        root->removeAllChildren();
    }
}

void GStartLevelScene::onPostLoad() {
    GBaseScene::onPostLoad();
    m_sceneRoot = findPart(this, "Scene");
    if (scene::CButtonNode* button = findPartAs<scene::CButtonNode>(m_sceneRoot, "ContinueButton")) {
        m_focusControls.push_back(button);
    }
    const GGameController* controller = GGameController::getInstance();
    // The controller counts levels from 0 and the screen from 1: index 4 shows as 5. Without a
    // controller it shows 1.
    m_displayedLevel = (controller != nullptr ? controller->getLevelIndex() : 0) + 1;
    if (scene::CTextNode* number = findPartAs<scene::CTextNode>(m_sceneRoot, "levelNumber")) {
        number->setText(core::CStringW(m_displayedLevel));
    }
}

bool GStartLevelScene::OnEventKeyUp(CEventKeyUp* event) {
    if (GBaseScene::OnEventKeyUp(event)) {
        return true;
    }
    const uint32_t key = event->getKeyCode();
    return key == kKeyEscape || key == kKeyEnter;
}

bool GStartLevelScene::OnEventSceneNotifyNavigatePreview(CEventSceneNotifyNavigatePreview* event) {
    // The base class does its part, but its answer is dropped; just the target scene decides the
    // result.
    GBaseScene::OnEventSceneNotifyNavigatePreview(event);
    return event->getToScene() == this;
}

bool GStartLevelScene::OnEventSceneNotifyPress(CEventSceneNotifyPress* event) {
    if (hasName(event->getControl(), "ContinueButton")) {
        navigateBack(0, scene::getNavBackFromName(), scene::getNavBackToName());
    }
    // Every press is reported as taken, including those from other controls.
    return true;
}

bool GStartLevelScene::run(uint32_t) {
    focusOnly(m_focusControls, getCursorPoint());
    return true;
}

} // namespace game

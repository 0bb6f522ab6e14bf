/*
 * Runs the credits screen: its button and two keys share one way back, and the focus follows the
 * cursor. onPostLoad has to find the button before run can focus it, since run works through the
 * list filled there. The press and key handlers ask the base class first and act only on what it
 * did not consume.
 */
#include "game/shell/AuthorsScene.h"

#include "engine/platform/DeviceEvents.h"
#include "engine/scene/ControlNode.h"
#include "engine/scene/SceneEvents.h"
#include "game/shell/SceneParts.h"

namespace game {

using namespace tov;

namespace {

constexpr uint32_t kKeyEscape = 27;
constexpr uint32_t kKeyEnter = 13;

} // namespace

TOV_GAME_CLASS_NAME(GAuthorsScene, u"GAuthorsScene")

GAuthorsScene::GAuthorsScene(const content::CCreationParams& params, scene::CBaseNode* parent,
                             scene::CSceneManager* sceneManager)
    : GBaseScene(params, parent, sceneManager) {}

void GAuthorsScene::onPostLoad() {
    GBaseScene::onPostLoad();
    m_okButton = findPartAs<scene::CControlNode>(findPart(this, "Scene"), "OkButton");
    // Without the button the list stays empty and run focuses nothing, while Escape and Enter
    // still leave the scene.
    if (m_okButton != nullptr) {
        m_focusControls.push_back(m_okButton);
    }
}

bool GAuthorsScene::run(uint32_t elapsed) {
    GBaseScene::run(elapsed);
    focusOnly(m_focusControls, getCursorPoint());
    return true;
}

bool GAuthorsScene::OnEventSceneNotifyNavigatePreview(CEventSceneNotifyNavigatePreview* event) {
    // The base call stands first so that it always runs: on leaving, it takes the task off its
    // task manager.
    return GBaseScene::OnEventSceneNotifyNavigatePreview(event) || event->getFromScene() == this ||
           event->getToScene() == this;
}

void GAuthorsScene::goBack() {
    navigateBack(0, core::CName(), core::CName("NavBackToSlide"));
}

bool GAuthorsScene::OnEventSceneNotifyPress(CEventSceneNotifyPress* event) {
    if (GBaseScene::OnEventSceneNotifyPress(event)) {
        return true;
    }
    if (!hasName(event->getControl(), "OkButton")) {
        return false;
    }
    goBack();
    return true;
}

bool GAuthorsScene::OnEventKeyUp(CEventKeyUp* event) {
    if (GBaseScene::OnEventKeyUp(event)) {
        return true;
    }
    const uint32_t key = event->getKeyCode();
    if (key != kKeyEscape && key != kKeyEnter) {
        return false;
    }
    goBack();
    return true;
}

} // namespace game

/*
 * Asks for confirmation and then deletes one player, chosen by an index that the opener sets
 * beforehand. A navigation preview binds the panel and its buttons and puts the player's name into
 * the question; run then moves the focus with the cursor. Every answer ends in goBack, and only
 * "YesButton" touches the profiles first.
 */
#include "game/shell/DeletePlayerScene.h"

#include "engine/gui/ButtonNode.h"
#include "engine/gui/TextNode.h"
#include "engine/io/ProfileManager.h"
#include "engine/platform/DeviceEvents.h"
#include "engine/scene/SceneEvents.h"
#include "game/shell/GameController.h"
#include "game/shell/SceneParts.h"

namespace game {

using namespace tov;

namespace {

constexpr uint32_t kKeyEscape = 27;

} // namespace

TOV_GAME_CLASS_NAME(GDeletePlayerScene, u"GDeletePlayerScene")

GDeletePlayerScene::GDeletePlayerScene(const content::CCreationParams& params, scene::CBaseNode* parent,
                                       scene::CSceneManager* sceneManager)
    : GBaseScene(params, parent, sceneManager) {}

// The focus is worked out again on every call from the current cursor position. Until the first
// preview the list is empty, so there is nothing to focus.
bool GDeletePlayerScene::run(uint32_t) {
    focusOnly(m_focusButtons, getCursorPoint());
    return true;
}

bool GDeletePlayerScene::OnEventSceneNotifyNavigatePreview(CEventSceneNotifyNavigatePreview* event) {
    // The panel must be bound first: both buttons and the question text are searched for inside
    // it.
    m_panel = findPartAs<scene::CSceneNode>(this, "Scene");
    m_focusButtons.push_back(findPartAs<scene::CButtonNode>(m_panel, "YesButton"));
    m_focusButtons.push_back(findPartAs<scene::CButtonNode>(m_panel, "NoButton"));
    if (event->getToScene() == this) {
        showQuestion();
    }
    // The base is called only after the binding, and it is called for every preview because it
    // stands first in the condition.
    return GBaseScene::OnEventSceneNotifyNavigatePreview(event) || event->getToScene() == this;
}

void GDeletePlayerScene::showQuestion() {
    scene::CTextNode* question = findPartAs<scene::CTextNode>(m_panel, "question");
    CProfileManager* profiles = findProfileManager();
    // The cast turns a negative index into a huge one: -1 becomes 4294967295, which matches no
    // player, so the question keeps its previous text. The index must be set before the preview,
    // since the name is read only then.
    const CProfile* player =
        profiles != nullptr ? profiles->getProfile(static_cast<uint32_t>(m_playerIndex)) : nullptr;
    if (question != nullptr && player != nullptr) {
        question->setText(formatText("DeletePlayer_Question", escapeForDisplay(player->getName())));
    }
}

void GDeletePlayerScene::goBack() {
    navigateBack(0, core::CName(), core::CName("NoTransTo"));
}

bool GDeletePlayerScene::OnEventSceneNotifyPress(CEventSceneNotifyPress* event) {
    if (GBaseScene::OnEventSceneNotifyPress(event)) {
        return true;
    }
    scene::CBaseNode* control = event->getControl();
    if (hasName(control, "NoButton")) {
        goBack();
        return true;
    }
    if (!hasName(control, "YesButton")) {
        return false;
    }
    if (CProfileManager* profiles = findProfileManager()) {
        // A negative index is out of range like one past the end.
        const uint32_t index = static_cast<uint32_t>(m_playerIndex);
        if (GGameController* controller = GGameController::getInstance()) {
            // The files go first because they are found through the profile, which must still
            // exist at this index. After deleteProfile the index would no longer lead to this
            // player.
            controller->deletePlayerFiles(profiles->getProfile(index));
        }
        profiles->deleteProfile(index);
        // Writes the shortened list out; without it the deleted player would still be in the
        // stored profiles at the next load.
        profiles->saveUserProfiles();
    }
    // Reached without a profile manager too, so the question closes whatever happened.
    goBack();
    return true;
}

// The base gets the key first; Escape counts as "no" only when the base leaves it.
bool GDeletePlayerScene::OnEventKeyUp(CEventKeyUp* event) {
    if (GBaseScene::OnEventKeyUp(event)) {
        return true;
    }
    if (event->getKeyCode() != kKeyEscape) {
        return false;
    }
    goBack();
    return true;
}

} // namespace game

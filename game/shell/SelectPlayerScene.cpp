/*
 * Mirrors the profile manager's players in a list and turns the selected row into the active or
 * the deleted profile. Row i stands for profile i, so a selected index goes straight to the
 * manager, and the list has to be refilled after each change to the profiles. Entering the scene
 * fills the list and sets the buttons, and presses and keys then act on the selection. A deletion
 * starts with a press that opens the question and is carried out when its result arrives. The
 * known player count carries over from one visit to the next.
 */
#include "game/shell/SelectPlayerScene.h"

#include "engine/gui/ListNode.h"
#include "engine/io/ProfileManager.h"
#include "engine/platform/DeviceEvents.h"
#include "engine/scene/ControlNode.h"
#include "engine/scene/SceneEvents.h"
#include "engine/scene/SceneManager.h"
#include "game/shell/DeletePlayerScene.h"
#include "game/shell/GameController.h"
#include "game/shell/SceneParts.h"
#include "game/story/AwardStats.h"

#include <algorithm>

namespace game {

using namespace tov;

namespace {

constexpr uint32_t kKeyEnter = 13;
constexpr uint32_t kKeyEscape = 27;

// A missing profile manager counts as zero players, so the button states can be worked out without
// a separate check.
uint32_t getPlayerCount() {
    const CProfileManager* profiles = findProfileManager();
    return profiles != nullptr ? profiles->getProfileCount() : 0;
}

// The controls come from the scene file and stay null when a part is absent, so callers pass them
// on unchecked.
void setEnabledIfAny(scene::CControlNode* control, bool enabled) {
    if (control != nullptr) {
        control->setEnabled(enabled);
    }
}

} // namespace

TOV_GAME_CLASS_NAME(GSelectPlayerScene, u"GSelectPlayerScene")

GSelectPlayerScene::GSelectPlayerScene(const content::CCreationParams& params, scene::CBaseNode* parent,
                                       scene::CSceneManager* sceneManager)
    : GBaseScene(params, parent, sceneManager) {}

void GSelectPlayerScene::onPostLoad() {
    GBaseScene::onPostLoad();
    scene::CBaseNode* panel = findPart(this, "Scene");
    if (panel == nullptr) {
        return;
    }
    m_playersList = findPartAs<scene::CListNode>(panel, "PlayersList");
    m_okButton = findPartAs<scene::CControlNode>(panel, "OkButton");
    m_newPlayerButton = findPartAs<scene::CControlNode>(panel, "NewPlayerButton");
    m_deletePlayerButton = findPartAs<scene::CControlNode>(panel, "DeletePlayerButton");
}

int32_t GSelectPlayerScene::getSelectedIndex() const {
    return m_playersList != nullptr ? m_playersList->getSelectedIndex() : 0;
}

void GSelectPlayerScene::fillPlayersList(bool selectActive) {
    const CProfileManager* profiles = findProfileManager();
    if (m_playersList == nullptr || profiles == nullptr) {
        return;
    }
    const uint32_t count = profiles->getProfileCount();
    m_playersList->setItemCount(static_cast<int32_t>(count));
    for (uint32_t i = 0; i < count; ++i) {
        const CProfile* player = profiles->getProfile(i);
        m_playersList->setItemText(static_cast<int32_t>(i), 0, escapeForDisplay(player->getName()));
        // Players are matched by pointer, not by name. When no profile is active no row matches,
        // and the selection is left as it was.
        if (selectActive && player == profiles->getActiveProfile()) {
            m_playersList->selectItem(static_cast<int32_t>(i));
        }
    }
    m_playersList->refreshItems();
}

void GSelectPlayerScene::selectPlayer(int32_t index) {
    if (m_playersList != nullptr) {
        m_playersList->selectItem(index);
        m_playersList->refreshItems();
    }
}

void GSelectPlayerScene::updatePlayerButtons() {
    const uint32_t count = getPlayerCount();
    setEnabledIfAny(m_newPlayerButton, count < MAX_PLAYERS);
    setEnabledIfAny(m_deletePlayerButton, count > 0);
}

void GSelectPlayerScene::refreshAfterDeletion(int32_t index) {
    fillPlayersList(false);
    const uint32_t count = getPlayerCount();
    if (count > 0) {
        // Keeps the same row, or the last one when the row is gone: with 3 players left, index 3
        // becomes 2 while index 1 stays 1. With no players the bound would be -1, hence the check
        // above.
        selectPlayer(std::min(index, static_cast<int32_t>(count) - 1));
    } else {
        setEnabledIfAny(m_okButton, false);
    }
    updatePlayerButtons();
}

void GSelectPlayerScene::confirmSelection() {
    CProfileManager* profiles = findProfileManager();
    if (profiles == nullptr) {
        return;
    }
    // A negative index is out of range like one past the end.
    profiles->setActiveProfile(static_cast<uint32_t>(getSelectedIndex()));
    // The active profile read back here is the test of success. Without one the screen stays open
    // and nothing is saved.
    if (profiles->getActiveProfile() == nullptr) {
        return;
    }
    profiles->saveUserProfiles();
    if (GGameController* controller = GGameController::getInstance()) {
        controller->applyVolumes();
        controller->applyCursor();
        // The controller's award stats outlast a change of player, so they are cleared before the
        // new player's are read. Both this and the volumes must come after setActiveProfile.
        controller->getAwardStats().reset();
        controller->getAwardStats().loadFromProfile();
    }
    navigateBack(0, scene::getNavBackFromName(), core::CName("NavBackToSlide"));
}

bool GSelectPlayerScene::OnEventKeyUp(CEventKeyUp* event) {
    const bool taken = GBaseScene::OnEventKeyUp(event);
    const uint32_t key = event->getKeyCode();
    // The base class sees every key first, but its answer counts just for the other keys; Escape
    // and Enter confirm even when the base has taken them.
    if (key != kKeyEscape && key != kKeyEnter) {
        return taken;
    }
    confirmSelection();
    return true;
}

bool GSelectPlayerScene::OnEventMessageBoxResult(CEventSceneNotifyMessageBoxResult* event) {
    GBaseScene::OnEventMessageBoxResult(event);
    if (event->getResult() != 0 || m_playersList == nullptr) {
        return true;
    }
    const int32_t index = getSelectedIndex();
    if (CProfileManager* profiles = findProfileManager()) {
        // A negative index is out of range like one past the end.
        const uint32_t player = static_cast<uint32_t>(index);
        // The files go first, because deletePlayerFiles needs the profile that deleteProfile is
        // about to remove. Swapped, the same index would no longer mean this player.
        if (GGameController* controller = GGameController::getInstance()) {
            controller->deletePlayerFiles(profiles->getProfile(player));
        }
        profiles->deleteProfile(player);
        profiles->saveUserProfiles();
    }
    refreshAfterDeletion(index);
    return true;
}

bool GSelectPlayerScene::OnEventSceneNotifyNavigatePreview(CEventSceneNotifyNavigatePreview* event) {
    if (GBaseScene::OnEventSceneNotifyNavigatePreview(event)) {
        return true;
    }
    // Read once, before either branch, so that the comparison, the stored count and the button
    // states agree.
    const uint32_t count = getPlayerCount();
    if (event->getToScene() == this) {
        if (event->isForward()) {
            fillPlayersList(true);
            // The starting point for the next return. The backward branch does not store the
            // count; leaving the scene does.
            m_knownPlayerCount = count;
        } else {
            fillPlayersList(false);
            if (m_playersList != nullptr) {
                // A player was created (or deleted) over this screen: the newest one is selected.
                if (m_knownPlayerCount != count && count > 0) {
                    // Left with 2 players and entered again with 3, the scene selects index 2, the
                    // last row. An unchanged count leaves the list's own selection alone.
                    selectPlayer(static_cast<int32_t>(count) - 1);
                }
                m_playersList->setFocus(true);
            }
        }
        setEnabledIfAny(m_okButton, count > 0);
        updatePlayerButtons();
        return true;
    }
    if (event->getFromScene() == this) {
        m_knownPlayerCount = count;
        return true;
    }
    return false;
}

bool GSelectPlayerScene::OnEventSceneNotifyPress(CEventSceneNotifyPress* event) {
    if (GBaseScene::OnEventSceneNotifyPress(event)) {
        return true;
    }
    const scene::CBaseNode* control = event->getControl();
    if (hasName(control, "OkButton")) {
        confirmSelection();
        return true;
    }
    if (hasName(control, "NewPlayerButton")) {
        openSceneFile(u"scenes/SelectPlayerInputNameScene.tscn", true, "NavFrom", "NavTo");
        return true;
    }
    if (!hasName(control, "DeletePlayerButton")) {
        return false;
    }
    scene::CBaseNode* root = loadContent<scene::CBaseNode>(core::CStringW(u"scenes/DeletePlayerScene.tscn"));
    GDeletePlayerScene* question = castTo<GDeletePlayerScene>(root);
    // Null both when the file did not load and when its root is of another type, so what was
    // loaded is released through root, not through question.
    if (question == nullptr) {
        tov::releaseContent(root);
        return false;
    }
    const int32_t index = getSelectedIndex();
    // The question has to know its player before it is shown, so the index is set ahead of
    // navigateTo.
    question->setPlayerIndex(index);
    navigateTo(question, true, scene::getNavFromName(), scene::getNavToName());
    // Gives up this function's own reference from the load; question must not be used below this
    // line.
    question->release();
    // Runs as soon as navigateTo returns. The deletion itself belongs to OnEventMessageBoxResult,
    // which refreshes the list again with the index it acted on.
    refreshAfterDeletion(index);
    return true;
}

} // namespace game

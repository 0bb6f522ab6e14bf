/*
 * Lets the user type a name and creates a player under it. Text flows from the edit field to the
 * name text, and createPlayer reads it from there, so the two must be kept in step. The OK
 * button's enabled state carries the result of the name check, refreshed on every handled change
 * and honoured by the Enter key. A successful creation adds the profile, makes it active if no
 * other is, saves, and then goes back one scene.
 */
#include "game/shell/SelectPlayerInputNameScene.h"

#include "engine/core/Logger.h"
#include "engine/gui/EditNode.h"
#include "engine/gui/TextNode.h"
#include "engine/io/Dictionary.h"
#include "engine/io/ProfileManager.h"
#include "engine/platform/DeviceEvents.h"
#include "engine/scene/SceneEvents.h"
#include "engine/scene/SceneManager.h"
#include "game/shell/SceneParts.h"

namespace game {

using namespace tov;

namespace {

constexpr uint32_t kKeyEnter = 13;
constexpr char16_t kLineFeed = 10;

// Whether a player may be created under name: not empty, and no player has it.
bool isNewPlayerName(const core::CStringW& name) {
    // Without a profile manager no name is acceptable, so the OK button goes off and createPlayer
    // stops.
    const CProfileManager* profiles = findProfileManager();
    return !name.empty() && profiles != nullptr && !profiles->hasProfile(name);
}

} // namespace

TOV_GAME_CLASS_NAME(GSelectPlayerInputNameScene, u"GSelectPlayerInputNameScene")

GSelectPlayerInputNameScene::GSelectPlayerInputNameScene(const content::CCreationParams& params,
                                                         scene::CBaseNode* parent,
                                                         scene::CSceneManager* sceneManager)
    : GBaseScene(params, parent, sceneManager) {}

void GSelectPlayerInputNameScene::onPostLoad() {
    GBaseScene::onPostLoad();
    scene::CBaseNode* panel = findPart(this, "Scene");
    if (panel == nullptr) {
        return;
    }
    m_nameText = findPartAs<scene::CTextNode>(panel, "NameText");
    m_okButton = findPartAs<scene::CControlNode>(panel, "OkButton");
    // The name as typed: "%" is one of its characters, not a dictionary key.
    if (m_nameText != nullptr) {
        m_nameText->setTranslated(false);
    }
    const CProfileManager* profiles = findProfileManager();
    // With no players yet, a name is proposed in both the field and the name text. The second is
    // needed because createPlayer reads only the name text: pressing OK without typing would
    // otherwise find it empty. The OK button is not touched on this path.
    if (profiles == nullptr || profiles->getProfileCount() == 0) {
        const core::CStringW proposed = findDictionary()->getText(core::CString("Player"));
        if (scene::CEditNode* edit = findPartAs<scene::CEditNode>(panel, "EditNode")) {
            edit->setText(proposed);
            // Taken as it is, or replaced by the first letter typed.
            edit->selectAll();
        }
        if (m_nameText != nullptr) {
            m_nameText->setText(proposed);
        }
        return;
    }
    // With players present the scene starts with an empty name, which could not be accepted, so OK
    // stays off until a change brings a usable one.
    if (m_okButton != nullptr) {
        m_okButton->setEnabled(false);
    }
    if (m_nameText != nullptr) {
        m_nameText->setText(core::CStringW());
    }
}

bool GSelectPlayerInputNameScene::run(uint32_t) {
    return true;
}

bool GSelectPlayerInputNameScene::OnEventKeyDown(CEventKeyDown*) {
    // Reports every key press as handled, without the base handling; Enter is acted on when it is
    // released.
    return true;
}

bool GSelectPlayerInputNameScene::OnEventKeyUp(CEventKeyUp* event) {
    if (event->getKeyCode() != kKeyEnter) {
        return false;
    }
    // Enter follows the same rule as the button: while OK is disabled it creates nothing, yet the
    // key still counts as handled.
    if (m_okButton != nullptr && m_okButton->isEnabled()) {
        createPlayer();
    }
    return true;
}

bool GSelectPlayerInputNameScene::OnEventSceneNotifyNavigatePreview(CEventSceneNotifyNavigatePreview* event) {
    GBaseScene::OnEventSceneNotifyNavigatePreview(event);
    return event->getToScene() == this;
}

bool GSelectPlayerInputNameScene::OnEventSceneNotifyNavigateFinish(CEventSceneNotifyNavigate* event) {
    GBaseScene::OnEventSceneNotifyNavigateFinish(event);
    // The event is also seen for navigations to other scenes, where the focus must not be taken.
    if (event->getToScene() == this) {
        // Typing goes to the name at once, without a click into the field first.
        if (scene::CEditNode* edit = findPartAs<scene::CEditNode>(findPart(this, "Scene"), "EditNode")) {
            edit->setFocus(true);
        }
    }
    return false;
}

bool GSelectPlayerInputNameScene::OnEventSceneNotifyPress(CEventSceneNotifyPress* event) {
    if (GBaseScene::OnEventSceneNotifyPress(event)) {
        return true;
    }
    if (hasName(event->getControl(), "OkButton")) {
        createPlayer();
        return true;
    }
    if (hasName(event->getControl(), "CancelButton")) {
        navigateBack(0, scene::getNavBackFromName(), scene::getNavBackToName());
        return true;
    }
    return false;
}

bool GSelectPlayerInputNameScene::OnEventSceneNotifyValueChanged(CEventSceneNotifyValueChanged* event) {
    if (GBaseScene::OnEventSceneNotifyValueChanged(event)) {
        return true;
    }
    core::getLogger()->log("value", core::LOG_INFO);
    scene::CEditNode* edit = castTo<scene::CEditNode>(event->getControl());
    // When the control is not an edit field, or is null, the scene's own field is used instead, so
    // the name is still brought up to date.
    if (edit == nullptr) {
        edit = findPartAs<scene::CEditNode>(findPart(this, "Scene"), "EditNode");
    }
    core::CStringW name;
    if (m_nameText != nullptr) {
        if (edit != nullptr) {
            m_nameText->setText(edit->getText());
        }
        name = m_nameText->getText();
        // A line feed left at the end by Enter is not part of the name. "Ann" plus a line feed has
        // length 4, so the last unit is at index 3 and the slice keeps the first 3. Only one is
        // removed, and only at the end. The empty test comes first because length() - 1 would have
        // no valid index for an empty name.
        if (!name.empty() && name.c_str()[name.length() - 1] == kLineFeed) {
            // Only then is the field's text set again: every setText holds keys back for a while.
            name = name.slice(0, static_cast<int32_t>(name.length()) - 1);
            m_nameText->setText(name);
            if (edit != nullptr) {
                edit->setText(name);
            }
        }
    }
    if (m_okButton != nullptr) {
        // Checked after the line feed is gone, as "Ann" with it would not be recognised as an
        // existing "Ann". Without a name text the name stays empty and OK is disabled.
        m_okButton->setEnabled(isNewPlayerName(name));
    }
    return false;
}

void GSelectPlayerInputNameScene::createPlayer() {
    const core::CStringW name = m_nameText != nullptr ? m_nameText->getText() : core::CStringW();
    CProfileManager* profiles = findProfileManager();
    // Checked again here, whatever the button shows, so an empty or already used name never
    // reaches addProfile. In that case the scene stays open.
    if (profiles == nullptr || !isNewPlayerName(name)) {
        return;
    }
    profiles->addProfile(name);
    // A player who is already active stays so; the new one is made active only when there is none.
    if (profiles->getActiveProfile() == nullptr) {
        profiles->setActiveProfileByName(name);
    }
    // Saved after the activation and before leaving, so the save comes when both changes have been
    // made.
    profiles->saveUserProfiles();
    navigateBack(0, scene::getNavBackFromName(), scene::getNavBackToName());
}

} // namespace game

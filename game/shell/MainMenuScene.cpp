/*
 * Runs the main menu: its buttons open other screens through a table, and a clip can play before
 * the menu panel appears. Loading binds the scene's nodes by name, and the later methods test
 * those pointers for null because a node may be absent. The navigation preview decides whether the
 * clip plays, and the finish of the clip's "Scrolling" state, reported to this scene as a
 * listener, brings the panel in. Leaving for another scene ends the same sequence at once. When
 * navigation finishes with no active profile, the player selection screens are opened over the
 * menu.
 */
#include "game/shell/MainMenuScene.h"

#include "engine/gui/ButtonNode.h"
#include "engine/gui/TextNode.h"
#include "engine/io/ProfileManager.h"
#include "engine/platform/CursorControl.h"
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

// The screens the menu's buttons open: file, push flag, this scene's and the new scene's
// transitions.
struct SMenuLink {
    const char* button;
    const char16_t* file;
    bool push;
    const char* fromState;
    const char* toState;
};
// Kept apart from the table because Escape uses it too, through openQuitScene, so key and button
// open the same screen with the same transitions.
const SMenuLink kQuitLink = {"QuitButton", u"scenes/QuitScene.tscn", true, "NoTransTo", "NavTo"};
const SMenuLink kMenuLinks[] = {
    kQuitLink,
    {"ChangePlayerButton", u"scenes/SelectPlayerScene.tscn", true, "NavFromSlide", "NavTo"},
    {"NewGameButton", u"scenes/LoadingLevelScene.tscn", false, "NavFrom", "NavTo"},
    {"CreditsButton", u"scenes/CreditsScene.tscn", true, "NavFromSlide", "NavTo"},
    {"OptionsButton", u"scenes/OptionsScene.tscn", true, "NavFromSlide", "NavToSlide"},
    {"HelpButton", u"scenes/HelpScene.tscn", true, "NavFromSlide", "NavToSlide"},
    {"AchievementsButton", u"scenes/AchievementsScene.tscn", true, "NavFromSlide", "NavTo"},
};

const core::CName& getScrollingName() {
    static const core::CName s_name("Scrolling");
    return s_name;
}

// Whether (x, y) lies within the node's Position and Position + Bounds, edges included.
bool isOver(const scene::CBaseNode* node, const core::CVector3d& point) {
    // With Position (100, 50) and Bounds (200, 40), x from 100 to 300 and y from 50 to 90 count as
    // over; z plays no part.
    const core::CVector3d& p = node->getPosition();
    const core::CVector3d& b = node->getBoundsRef();
    return p.x <= point.x && point.x <= p.x + b.x && p.y <= point.y && point.y <= p.y + b.y;
}

} // namespace

TOV_GAME_CLASS_NAME(GMainMenuScene, u"GMainMenuScene")

GMainMenuScene::GMainMenuScene(const content::CCreationParams& params, scene::CBaseNode* parent,
                               scene::CSceneManager* sceneManager)
    : GBaseScene(params, parent, sceneManager) {}

GMainMenuScene::~GMainMenuScene() {
    // The clip goes with the scene's children, after this; it must not call back into a scene
    // that has gone.
    if (m_clipNode != nullptr) {
        m_clipNode->removePreListener(this);
    }
}

void GMainMenuScene::onPostLoad() {
    GBaseScene::onPostLoad();
    m_menuPanel = findPart(this, "Scene");
    if (m_menuPanel != nullptr) {
        m_newGameButton = findPartAs<scene::CButtonNode>(m_menuPanel, "NewGameButton");
        m_creditsButton = findPartAs<scene::CButtonNode>(m_menuPanel, "CreditsButton");
        m_quitButton = findPartAs<scene::CButtonNode>(m_menuPanel, "QuitButton");
        m_welcomeText = findPartAs<scene::CTextNode>(m_menuPanel, "WelcomeText");
    }
    scene::CBaseNode* activeBg = findPart(findPart(this, "BgScene"), "ActiveBg");
    // Without "ActiveBg" the back button and the clip are not bound; the panel's parts above
    // already are.
    if (activeBg == nullptr) {
        return;
    }
    m_backButton = findPartAs<scene::CControlNode>(activeBg, "BackButton");
    m_clipNode = findPart(activeBg, "ClipNode");
}

bool GMainMenuScene::run(uint32_t elapsed) {
    GBaseScene::run(elapsed);
    // The look follows the cursor position on every run and needs no press: "Press" while the
    // cursor is over the button, "Normal" otherwise. The list may hold null for a button that was
    // not found.
    for (scene::CButtonNode* button : {m_newGameButton, m_creditsButton, m_quitButton}) {
        if (button != nullptr) {
            playState(findPart(button, "bg"), isOver(button, getCursorPoint()) ? "Press" : "Normal");
        }
    }
    return true;
}

void GMainMenuScene::showGreeting() {
    if (m_welcomeText != nullptr) {
        m_welcomeText->setText(getGreetingText());
    }
}

// First half of the entrance: the panel is hidden and placed at x 1024 while the clip scrolls.
// OnEventSceneStateFinished then calls endSlideIn(false), which shows it again.
void GMainMenuScene::startSlideIn() {
    if (m_menuPanel != nullptr) {
        m_menuPanel->setVisible(false);
        m_menuPanel->setPosition(core::CVector3d(1024.0f, 0.0f, 0.0f));
    }
    if (m_clipNode != nullptr) {
        // Listed once however often the menu is entered.
        m_clipNode->removePreListener(this);
        // Registered before the state starts, so the scene is already listening when "Scrolling"
        // ends.
        m_clipNode->addPreListener(this);
        m_clipNode->setVisible(true);
        m_clipNode->setState(getScrollingName(), nullptr);
    }
    if (m_backButton != nullptr) {
        m_backButton->setEnabled(true);
        m_backButton->setVisible(true);
        playState(m_backButton, "Appear");
    }
}

// Second half of the entrance, also used to cut it short. With immediate set, the panel's and the
// back button's animators are stopped right after their states are set; otherwise those
// transitions play out.
void GMainMenuScene::endSlideIn(bool immediate) {
    if (m_menuPanel != nullptr) {
        m_menuPanel->setVisible(true);
        playState(m_menuPanel, "NavBackToSlide");
        if (immediate) {
            m_menuPanel->stopStateAnimators(1);
        }
    }
    if (m_clipNode != nullptr) {
        // Listening ends before the clip is hidden and its children are stopped, so this cannot
        // lead back into endSlideIn through the listener.
        m_clipNode->removePreListener(this);
        m_clipNode->setVisible(false);
        for (uint32_t i = 0; i < m_clipNode->getChildCount(); ++i) {
            m_clipNode->getChild(i)->stopStateAnimators(0);
        }
    }
    if (m_backButton != nullptr) {
        m_backButton->setEnabled(false);
        playState(m_backButton, "Disappear");
        if (immediate) {
            m_backButton->stopStateAnimators(1);
        }
    }
}

bool GMainMenuScene::OnEventSceneNotifyNavigatePreview(CEventSceneNotifyNavigatePreview* event) {
    if (GBaseScene::OnEventSceneNotifyNavigatePreview(event)) {
        return true;
    }
    if (event->getToScene() == this) {
        CDevice* device = findDevice();
        if (os::CCursorControl* cursor = device != nullptr ? device->getCursor() : nullptr) {
            cursor->setVisible(true);
        }
        showGreeting();
        const GIntroScene* intro = castTo<GIntroScene>(event->getFromScene());
        // Only an intro scene in mode LoadMenu (1) starts the clip. Arriving from one in
        // LoadMainMenu (0), or from another kind of scene, hides the clip and disables the back
        // button.
        if (intro != nullptr && intro->getLoadingMode() == LoadMenu) {
            startSlideIn();
        } else {
            if (m_clipNode != nullptr) {
                m_clipNode->setVisible(false);
            }
            if (m_backButton != nullptr) {
                m_backButton->setEnabled(false);
                m_backButton->setVisible(false);
            }
        }
        return true;
    }
    if (event->getFromScene() == this) {
        // With no target scene the entrance is left as it stands, yet the event still counts as
        // handled.
        if (event->getToScene() != nullptr) {
            endSlideIn(true);
        }
        return true;
    }
    return false;
}

bool GMainMenuScene::OnEventSceneNotifyNavigateFinish(CEventSceneNotifyNavigate* event) {
    // The base result is ignored here, unlike in the preview, so the profile check below runs
    // whatever the base returns.
    GBaseScene::OnEventSceneNotifyNavigateFinish(event);
    if (event->getToScene() == this) {
        const CProfileManager* profiles = findProfileManager();
        if (profiles == nullptr || profiles->getActiveProfile() == nullptr) {
            openSceneFile(u"scenes/SelectPlayerScene.tscn", true, "NavFrom", "NavTo");
            // Opened second, so the name input follows the player selection; both are opened with
            // the push flag set.
            openSceneFile(u"scenes/SelectPlayerInputNameScene.tscn", true, "NavFrom", "NavTo");
        }
        return true;
    }
    return event->getFromScene() == this;
}

void GMainMenuScene::openQuitScene() {
    openSceneFile(kQuitLink.file, kQuitLink.push, kQuitLink.fromState, kQuitLink.toState);
}

bool GMainMenuScene::OnEventSceneNotifyPress(CEventSceneNotifyPress* event) {
    if (GBaseScene::OnEventSceneNotifyPress(event)) {
        return true;
    }
    for (const SMenuLink& link : kMenuLinks) {
        if (hasName(event->getControl(), link.button)) {
            openSceneFile(link.file, link.push, link.fromState, link.toState);
            return true;
        }
    }
    return false;
}

bool GMainMenuScene::OnEventKeyDown(CEventKeyDown* event) {
    if (GBaseScene::OnEventKeyDown(event)) {
        return true;
    }
    if (event->getKeyCode() != kKeyEscape) {
        return false;
    }
    openQuitScene();
    return true;
}

bool GMainMenuScene::OnEventSceneStateFinished(CEventSceneStateFinished* event) {
    // Both node and state must match: another state of the clip, or "Scrolling" on another node,
    // goes to the base handler.
    if (m_clipNode != nullptr && event->getNode() == m_clipNode && event->getState() == getScrollingName()) {
        endSlideIn(false);
        return true;
    }
    return GBaseScene::OnEventSceneStateFinished(event);
}

bool GMainMenuScene::OnEventMessageBoxResult(CEventSceneNotifyMessageBoxResult* event) {
    GBaseScene::OnEventMessageBoxResult(event);
    return true;
}

} // namespace game

#pragma once

#include "game/shell/BaseScene.h"

namespace tov {
namespace scene {
class CButtonNode;
class CTextNode;
} // namespace scene
} // namespace tov

namespace game {

// An older main menu ("GMainMenuScene", type id 1104), not registered: no scene file can name
// it. It greets the active player, sends a start without a player to the player screens, opens
// the other screens by button name and gives "NewGameButton", "CreditsButton" and "QuitButton"
// their pressed look while the cursor is over them. Entered from an intro scene in loading mode
// 1 it slides in: "ClipNode" of "BgScene/ActiveBg" scrolls behind "BackButton" before "Scene"
// shows.
class GMainMenuScene : public GBaseScene {
    TOV_GAME_CLASS(GMainMenuScene, GBaseScene, 1104)

    GMainMenuScene(const tov::content::CCreationParams& params, tov::scene::CBaseNode* parent,
                   tov::scene::CSceneManager* sceneManager);

    // Binds "Scene" with its three buttons and "WelcomeText", then "BackButton" and "ClipNode"
    // of "BgScene/ActiveBg".
    void onPostLoad() override;
    // The base run, then each bound button's "bg" plays "Press" while the cursor is within the
    // button's Position and Bounds (edges included), else "Normal". Stays scheduled.
    bool run(uint32_t elapsed) override;
    // Entering: the cursor shown, the greeting, and the slide-in or the plain look (true).
    // Leaving for another scene: endSlideIn (true). False for other scenes' navigations.
    bool OnEventSceneNotifyNavigatePreview(tov::CEventSceneNotifyNavigatePreview* event) override;
    // Arriving without an active player: the player selection, then the name entry over it.
    // True when this scene is left or entered.
    bool OnEventSceneNotifyNavigateFinish(tov::CEventSceneNotifyNavigate* event) override;
    // The menu's buttons open their scene files (true); false for any other control.
    bool OnEventSceneNotifyPress(tov::CEventSceneNotifyPress* event) override;
    // The arrow keys as a control's; otherwise Escape opens the quit question (true).
    bool OnEventKeyDown(tov::CEventKeyDown* event) override;
    // "Scrolling" finished on the clip: endSlideIn (false), consumed. Others as a scene's.
    bool OnEventSceneStateFinished(tov::CEventSceneStateFinished* event) override;
    // The base handler's line; true.
    bool OnEventMessageBoxResult(tov::CEventSceneNotifyMessageBoxResult* event) override;

    // Ends the slide-in: "Scene" shown playing "NavBackToSlide", the clip hidden and stopped, the
    // back button disabled playing "Disappear"; immediate stops the two states at once.
    void endSlideIn(bool immediate);

    // The bound nodes, borrowed; null when missing.
    tov::scene::CTextNode* getWelcomeText() const { return m_welcomeText; }
    tov::scene::CBaseNode* getMenuPanel() const { return m_menuPanel; }
    tov::scene::CControlNode* getBackButton() const { return m_backButton; }
    tov::scene::CBaseNode* getClipNode() const { return m_clipNode; }

protected:
    // Leaves the clip's listeners.
    ~GMainMenuScene() override;

private:
    // The greeting with the active player's name (none without one).
    void showGreeting();
    // The slide-in's start: "Scene" hidden at (1024, 0, 0), the clip scrolling, the back button
    // appearing.
    void startSlideIn();
    // The quit question over the menu.
    void openQuitScene();

    // Not owned.
    tov::scene::CTextNode* m_welcomeText = nullptr;
    tov::scene::CBaseNode* m_menuPanel = nullptr;
    tov::scene::CControlNode* m_backButton = nullptr;
    tov::scene::CBaseNode* m_clipNode = nullptr;
    tov::scene::CButtonNode* m_newGameButton = nullptr;
    tov::scene::CButtonNode* m_creditsButton = nullptr;
    tov::scene::CButtonNode* m_quitButton = nullptr;
};

} // namespace game

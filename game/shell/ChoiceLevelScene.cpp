/*
 * Runs the main menu by routing scene events: navigation previews animate the menu and refresh the
 * greeting, arrivals check for an active player, and presses, hovers and keys are matched against
 * node names or key codes. Two helpers carry the shared work: continueGame chooses between the
 * cartoon and the map, and openPlayerScreens is where both an arrival and a continue without a
 * player end up. The active profile is looked up afresh on each use, so a player changed in
 * another scene is picked up without notifying the menu.
 */
#include "game/shell/ChoiceLevelScene.h"

#include "engine/core/Logger.h"
#include "engine/gui/TextNode.h"
#include "engine/io/ContentManager.h"
#include "engine/io/ProfileManager.h"
#include "engine/platform/DeviceEvents.h"
#include "engine/scene/SceneEvents.h"
#include "engine/scene/SceneManager.h"
#include "game/shell/GameController.h"
#include "game/shell/IntroScene.h"
#include "game/shell/MapScene.h"
#include "game/shell/SceneParts.h"
#include "game/shell/SoundCueNames.h"

namespace game {

using namespace tov;

namespace {

constexpr uint32_t kKeyEscape = 27;
constexpr uint32_t kKeyEnter = 13;

const char16_t kSelectPlayerScene[] = u"scenes/SelectPlayerScene.tscn";

void logInfo(const core::CString& text) {
    core::getLogger()->log(text, core::LOG_INFO);
}

} // namespace

TOV_GAME_CLASS_NAME(GChoiceLevelScene, u"GChoiceLevelScene")

GChoiceLevelScene::GChoiceLevelScene(const content::CCreationParams& params, scene::CBaseNode* parent,
                                     scene::CSceneManager* sceneManager)
    : GBaseScene(params, parent, sceneManager) {
    setKeyNavigation(true);
}

GChoiceLevelScene::~GChoiceLevelScene() {
    logInfo(">>>>>>>>>>>>>>>>>>>main destruct");
}

// Called after loading and again whenever the menu becomes the navigation target, because the
// active player can change while another scene is open. A scene without "WelcomeText" simply gets
// no greeting.
void GChoiceLevelScene::showGreeting() {
    if (scene::CTextNode* welcome = findPartAs<scene::CTextNode>(findPart(this, "Scene"), "WelcomeText")) {
        welcome->setText(getGreetingText());
    }
}

void GChoiceLevelScene::onPostLoad() {
    GBaseScene::onPostLoad();
    m_panel = findPartAs<scene::CSceneNode>(this, "Scene");
    showGreeting();
    logInfo("1111 22 333");
    scene::CBaseNode* shaman = findPart(this, "shaman");
    // "shaman" is optional: without it loading ends here, so a step that every menu needs belongs
    // above this check.
    if (shaman == nullptr) {
        return;
    }
    logInfo(">>>");
    // Only direct children are started; deeper descendants get no "work" call from this loop.
    for (uint32_t i = 0; i < shaman->getChildCount(); ++i) {
        logInfo("___");
        playState(shaman->getChild(i), "work");
    }
}

bool GChoiceLevelScene::run(uint32_t) {
    return true;
}

// The cache trim and the music come before the base class is asked, so they happen even for a
// preview that the base takes. The menu's own transitions run only when the base declines.
bool GChoiceLevelScene::OnEventSceneNotifyNavigatePreview(CEventSceneNotifyNavigatePreview* event) {
    trimContentCache();
    playCueOnce(getSoundCueNames().Music_Menu);
    if (GBaseScene::OnEventSceneNotifyNavigatePreview(event)) {
        return true;
    }
    if (event->getToScene() == this) {
        playState(findPart(this, "Scene"), "navTo");
        showGreeting();
        return true;
    }
    if (event->getFromScene() == this) {
        playState(findPart(this, "Scene"), "navFrom");
    }
    // Being left also ends here: the menu plays its animation but does not claim the event.
    return false;
}

void GChoiceLevelScene::openPlayerScreens() {
    openSceneFile(kSelectPlayerScene, true, "NavFrom", "NavTo");
    openSceneFile(u"scenes/SelectPlayerInputNameScene.tscn", true, "NavFrom", "NavTo");
    CProfileManager* profiles = findProfileManager();
    if (profiles != nullptr && !profiles->isFileValid()) {
        openSceneFile(u"scenes/ProfileErrorScene.tscn", true, "NavFrom", "NavTo");
    }
}

bool GChoiceLevelScene::OnEventSceneNotifyNavigateFinish(CEventSceneNotifyNavigate* event) {
    // The base's answer is dropped on purpose of the check below: an arrival is tested for a
    // player whether or not the base handled it.
    GBaseScene::OnEventSceneNotifyNavigateFinish(event);
    if (event->getToScene() != this) {
        return false;
    }
    CProfileManager* profiles = findProfileManager();
    // A missing profile manager counts as having no active player, so both cases lead to the
    // player screens.
    if (profiles == nullptr || profiles->getActiveProfile() == nullptr) {
        openPlayerScreens();
    }
    return true;
}

// Three outcomes: no player leads to the player screens, a player whose "Cartoon" is still false
// gets the cartoon, and any other goes to the map. The first two report true without looking at
// whether their scenes opened; only the map branch reports its result.
bool GChoiceLevelScene::continueGame() {
    GGameController* controller = GGameController::getInstance();
    if (controller != nullptr && controller->getOverlaySceneManager() != nullptr) {
        controller->getOverlaySceneManager()->switchToScene(nullptr, scene::getNavToName());
    }
    trimContentCache();
    CProfileManager* profiles = findProfileManager();
    CProfile* player = profiles != nullptr ? profiles->getActiveProfile() : nullptr;
    if (player == nullptr) {
        // Nobody to continue for: the way an arrival without a player goes.
        openPlayerScreens();
        return true;
    }
    // New profiles start with "Cartoon" false, from setProfileDefaults. The mark is set and saved
    // before the cartoon starts, so quitting halfway through does not bring it back at the next
    // start. Here profiles cannot be null, since player came from it.
    if (!player->getBool("Cartoon")) {
        player->setBool("Cartoon", true);
        profiles->saveUserProfiles();
        if (controller != nullptr) {
            // The index selects the cartoon file: 0 makes getCartoonFile return "Cartoon1.xml", so
            // it has to be set before the intro scene is opened.
            controller->setLevelIndex(0);
        }
        navigateToIntroScene(LoadCartoon, core::CString());
        return true;
    }
    scene::CBaseNode* root = loadContent<scene::CBaseNode>(core::CStringW(u"scenes/MapScene.tscn"));
    // The cast gives null when the file's root is of another class; opened is then false and the
    // menu stays.
    GMapScene* map = castTo<GMapScene>(root);
    scene::CSceneManager* manager = getSceneManager();
    const bool opened =
        map != nullptr && manager != nullptr && manager->switchToScene(map, scene::getNavToName());
    // The reference from loading is dropped on success and failure alike, and only after the
    // switch, so that the map is still held while the scene manager takes it over. It goes through
    // root, which covers a root that failed the cast.
    tov::releaseContent(root);
    return opened;
}

bool GChoiceLevelScene::OnEventSceneNotifyPress(CEventSceneNotifyPress* event) {
    scene::CBaseNode* control = event->getControl();
    // Logged before the base sees the press, so presses that the base takes appear in the log too.
    // The control can be null, hence the check before its name is read.
    if (control != nullptr) {
        logInfo(control->getName().getString());
    }
    if (GBaseScene::OnEventSceneNotifyPress(event)) {
        return true;
    }
    if (hasName(control, "ResumeButton")) {
        navigateBack(0, scene::getNavBackFromName(), scene::getNavBackToName());
        return true;
    }
    if (hasName(control, "OptionsButton")) {
        openSceneFile(u"scenes/OptionsScene.tscn", true, "NavFrom", "NavTo");
        return true;
    }
    if (hasName(control, "AuthorsButton")) {
        openSceneFile(u"scenes/AuthorsScene.tscn", true, "NavFrom", "NavTo");
        return true;
    }
    if (hasName(control, "QuitButton")) {
        openSceneFile(u"scenes/QuitScene.tscn", true, "NoTransTo", "NavTo");
        return true;
    }
    if (hasName(control, "GameButton")) {
        // The one button whose answer can be false: it passes on whether the map opened.
        return continueGame();
    }
    if (hasName(control, "ChangeLoginButton")) {
        openSceneFile(kSelectPlayerScene, true, "NavFrom", "NavTo");
        return true;
    }
    return false;
}

bool GChoiceLevelScene::OnEventSceneNotifyHoverSet(CEventSceneNotifyHoverSet* event) {
    if (GBaseScene::OnEventSceneNotifyHoverSet(event)) {
        return true;
    }
    scene::CBaseNode* control = event->getNewNode();
    if (hasName(control, "sunduk")) {
        playCueOnce(getSoundCueNames().Box);
        playState(findPart(control, "bg"), "open");
    } else if (hasName(control, "tree")) {
        playCueOnce(getSoundCueNames().Tree);
        playState(findPart(control, "bg"), "bottom");
    }
    // True for every hovered control, including those that are neither "sunduk" nor "tree".
    return true;
}

bool GChoiceLevelScene::OnEventSceneNotifyHoverKill(CEventSceneNotifyHoverKill* event) {
    scene::CBaseNode* control = event->getOldNode();
    if (hasName(control, "sunduk")) {
        playState(findPart(control, "bg"), "close");
        playCueOnce(getSoundCueNames().Box_Close);
    } else if (hasName(control, "tree")) {
        playState(findPart(control, "bg"), "up");
    }
    return true;
}

// Acts on the release of a key and does not consult the base class. Escape opens the same scene
// with the same transitions as "QuitButton", and Enter the same as "ChangeLoginButton", so a
// change to one should be matched in the other.
bool GChoiceLevelScene::OnEventKeyUp(CEventKeyUp* event) {
    switch (event->getKeyCode()) {
    case kKeyEscape:
        openSceneFile(u"scenes/QuitScene.tscn", true, "NoTransTo", "NavTo");
        return true;
    case kKeyEnter:
        openSceneFile(kSelectPlayerScene, true, "NavFrom", "NavTo");
        return true;
    default:
        return false;
    }
}

} // namespace game

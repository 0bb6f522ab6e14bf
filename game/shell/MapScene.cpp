/*
 * Runs a level map whose state lives in two places: the active profile holds a value per level,
 * and the game controller holds the 0-based index of the chosen level. A preview that enters the
 * map first makes sure a player is active, then rebuilds the buttons, arrow and road picture from
 * that profile. Presses move the arrow or go on to the intro scene, while hovering only moves the
 * bubble. The run step counts up to a single hint check. Button names and profile keys count from
 * 1, so code crossing over to an index subtracts one.
 */
#include "game/shell/MapScene.h"

#include "engine/audio/SoundManager.h"
#include "engine/core/Logger.h"
#include "engine/gui/SpriteNode.h"
#include "engine/gui/TextNode.h"
#include "engine/io/ContentManager.h"
#include "engine/io/ProfileManager.h"
#include "engine/io/VirtualFileSystem.h"
#include "engine/scene/ControlNode.h"
#include "engine/scene/SceneEvents.h"
#include "engine/video/AtlasTexture.h"
#include "game/shell/GameController.h"
#include "game/shell/IntroScene.h"
#include "game/shell/SceneParts.h"
#include "game/shell/SoundCueNames.h"
#include "game/story/MedalType.h"

namespace game {

using namespace tov;

namespace {

// Level buttons the map dresses; presses and hovers answer for numbers up to 50.
constexpr int32_t kLevelCount = 45;
constexpr int32_t kLevelButtonNames = 50;
// Children that may stand for levels in the level-file test.
constexpr int32_t kLevelFileNames = 99;
// Milliseconds of the map's task before the hint check.
constexpr int32_t kHintDelay = 300;

const char kTestPlayer[] = "test";

void logInfo(const char* text) {
    core::getLogger()->log(text, core::LOG_INFO);
}

// The number 1 to last whose decimal text is the node's Name; 0 when it is none.
int32_t levelNumberOf(const scene::CBaseNode* node, int32_t last) {
    if (node == nullptr) {
        return 0;
    }
    const core::CString& name = node->getName().getString();
    const int32_t number = name.toInt();
    // Comparing the text again rejects names that only start as or resemble a number: "07" reads
    // as 7, but "7" differs from "07", so the result is 0.
    return number >= 1 && number <= last && name == core::CString(number) ? number : 0;
}

core::CString levelKey(int32_t number) {
    return core::CString("Level") + core::CString(number);
}

// A medal won: gold, silver or bronze.
bool hasMedal(int32_t value) {
    // MEDAL_OPEN does not count: an open level is playable but not yet won.
    return value == MEDAL_GOLD || value == MEDAL_SILVER || value == MEDAL_BRONZE;
}

// The active player; without one the player "test" (added when missing) becomes active.
CProfile* activatePlayer() {
    CProfileManager* profiles = findProfileManager();
    if (profiles == nullptr) {
        return nullptr;
    }
    if (profiles->getActiveProfile() == nullptr) {
        const core::CStringW test(kTestPlayer);
        if (!profiles->hasProfile(test)) {
            profiles->addProfile(test);
        }
        profiles->saveUserProfiles();
        profiles->setActiveProfileByName(test);
        logInfo("No active player: the player test is active");
    }
    return profiles->getActiveProfile();
}

} // namespace

TOV_GAME_CLASS_NAME(GMapScene, u"GMapScene")

GMapScene::GMapScene(const content::CCreationParams& params, scene::CBaseNode* parent,
                     scene::CSceneManager* sceneManager)
    : GBaseScene(params, parent, sceneManager) {
    setKeyNavigation(true);
}

GMapScene::~GMapScene() {
    logInfo(">>>>>>>>>>>>>>>>>>map destruct");
}

void GMapScene::onPostLoad() {
    GBaseScene::onPostLoad();
    // The root must be bound before the bubble and the arrow, which are looked up beneath it. Any
    // of the three may be null, so later uses of the bubble and arrow test for that.
    m_currentLevelIndex = 0;
    m_sceneRoot = findPartAs<scene::CSceneNode>(this, "Scene");
    m_bubble = findPartAs<scene::CSpriteNode>(m_sceneRoot, "bubble");
    m_arrow = findPart(m_sceneRoot, "arrow");
}

bool GMapScene::OnEventKeyUp(CEventKeyUp*) {
    return true;
}

void GMapScene::placeArrow(int32_t number) {
    scene::CBaseNode* button = findPart(m_sceneRoot, core::CString(number).c_str());
    if (button == nullptr || m_arrow == nullptr) {
        return;
    }
    core::CVector3d position = button->getPosition();
    // Subtracts the pivot's y and 35 more: a button at y 200 with pivot y 20 puts the arrow at
    // 145.
    position.y -= button->getPivotPoint().y + 35.0f;
    position.z = 11.0f;
    m_arrow->setPosition(position);
}

// Two passes whose order matters: the first sets visibility from the level files alone, the second
// only ever hides. Swapped, the file test would show levels again that the player has not opened.
void GMapScene::showLevels() {
    GGameController* controller = GGameController::getInstance();
    io::IVirtualFileSystem* files = findFileSystem();
    for (int32_t i = 1; i <= kLevelFileNames; ++i) {
        scene::CBaseNode* level = findPart(m_sceneRoot, core::CString(i).c_str());
        if (level == nullptr) {
            continue;
        }
        core::CStringW path(u"levels/");
        path += core::CStringW(i);
        path += u"/Scene.tscn";
        // Without a file system every level button is hidden.
        level->setVisible(files != nullptr && files->fileExists(path, true));
    }
    const CProfile* player = getActivePlayerProfile();
    if (player == nullptr) {
        return;
    }
    static const char* const kMedalTemplates[] = {nullptr, "Map_gold_button", "Map_silver_button",
                                                  "Map_bronze_button", "Map_flag_button"};
    for (int32_t n = 1; n <= kLevelCount; ++n) {
        const int32_t value = player->getInt(levelKey(n));
        scene::CBaseNode* level = findPart(m_sceneRoot, core::CString(n).c_str());
        if (level == nullptr) {
            continue;
        }
        if (value == MEDAL_NOT_OPEN) {
            level->setVisible(false);
            continue;
        }
        // Values outside the medal range keep the button's present template; the test also bounds
        // the index into kMedalTemplates below.
        if (value < MEDAL_GOLD || value > MEDAL_OPEN) {
            continue;
        }
        if (scene::CControlNode* button = castTo<scene::CControlNode>(level)) {
            button->setTemplateName(core::CName(kMedalTemplates[value]));
        }
        // The loop runs upwards, so with several open levels the highest one with a button keeps
        // the arrow. With none open, m_currentLevelIndex stays as it was.
        if (value == MEDAL_OPEN) {
            m_currentLevelIndex = n - 1;
            if (controller != nullptr) {
                controller->setLevelIndex(n - 1);
            }
            placeArrow(n);
        }
    }
    // A campaign of fewer levels than the map has buttons is completed at its last level: the
    // level its win opened has no file, so the arrow and the Play button keep to the last one
    // shown with a medal, as at the map's last level.
    int32_t completed = hasMedal(player->getInt(levelKey(kLevelCount))) ? kLevelCount : 0;
    const scene::CBaseNode* marked = findPart(m_sceneRoot, core::CString(m_currentLevelIndex + 1).c_str());
    // Example: levels 1 to 20 have files and medals, and 21 is open without a file. The index is
    // 20 and button "21" is hidden, so the search starts at 20, finds its medal and moves the
    // arrow back there with index 19. A button missing altogether starts no search.
    if (completed == 0 && marked != nullptr && !marked->isVisible()) {
        for (int32_t n = m_currentLevelIndex; n >= 1 && completed == 0; --n) {
            const scene::CBaseNode* level = findPart(m_sceneRoot, core::CString(n).c_str());
            completed = level != nullptr && level->isVisible() && hasMedal(player->getInt(levelKey(n))) ? n : 0;
        }
    }
    if (completed != 0) {
        m_currentLevelIndex = completed - 1;
        if (controller != nullptr) {
            controller->setLevelIndex(completed - 1);
        }
        placeArrow(completed);
    }
    core::CStringW road(u"images/map scene/road/");
    // The picture is named by the 0-based index, so level 20 uses "19.png".
    road += core::CStringW(m_currentLevelIndex);
    road += u".png";
    scene::SAtlasTexture* overlay = loadContent<scene::SAtlasTexture>(road);
    if (overlay != nullptr) {
        logInfo("LOAD KONTUR");
        if (scene::CSpriteNode* kontur = findPartAs<scene::CSpriteNode>(m_sceneRoot, "kontur")) {
            kontur->setAtlasTexture(overlay);
        }
        // Gives back the reference from loadContent, whether or not a "kontur" sprite took the
        // picture.
        overlay->release();
    }
}

bool GMapScene::OnEventSceneNotifyNavigatePreview(CEventSceneNotifyNavigatePreview* event) {
    // Must come before showLevels, which stops after the file test when no player is active.
    activatePlayer();
    GBaseScene::OnEventSceneNotifyNavigatePreview(event);
    if (event->getToScene() == this) {
        stopScreenSounds({0, 2, 3});
        if (audio::CSoundManager* sounds = findSoundManager()) {
            sounds->play(getSoundCueNames().Music_Menu, true, 0);
        }
        playState(m_sceneRoot, "navTo");
        showLevels();
        return true;
    }
    if (event->getFromScene() == this) {
        playState(m_sceneRoot, "navFrom");
    }
    return false;
}

bool GMapScene::OnEventSceneNotifyNavigateFinish(CEventSceneNotifyNavigate* event) {
    GBaseScene::OnEventSceneNotifyNavigateFinish(event);
    return event->getToScene() == this;
}

bool GMapScene::OnEventSceneNotifyPress(CEventSceneNotifyPress* event) {
    if (GBaseScene::OnEventSceneNotifyPress(event)) {
        return true;
    }
    scene::CBaseNode* control = event->getControl();
    if (const int32_t number = levelNumberOf(control, kLevelButtonNames)) {
        const int32_t index = number - 1;
        if (GGameController* controller = GGameController::getInstance()) {
            controller->setLevelIndex(index);
        }
        // Compared before the index changes: with the arrow on 5, a first press on 7 only moves
        // it, and a second press on 7 loads. The road picture is not reloaded here.
        if (index == m_currentLevelIndex) {
            navigateToIntroScene(LoadLevel, core::CString());
        } else {
            m_currentLevelIndex = index;
            placeArrow(number);
        }
        return true;
    }
    if (hasName(control, "AchivmentsButton")) {
        // Puts away the hint arrow that run may have shown.
        showPart(m_sceneRoot, "arrow_tutorial", false);
        openSceneFile(u"scenes/AchivmentsScene.tscn", true, "NoTransTo", "NavTo");
        return true;
    }
    if (hasName(control, "BackButton")) {
        navigateToIntroScene(LoadMainMenu, core::CString());
        return true;
    }
    if (hasName(control, "PlayButton")) {
        // Sets no index itself; the controller keeps the one from showLevels or the last level
        // press.
        navigateToIntroScene(LoadLevel, core::CString());
        return true;
    }
    return false;
}

bool GMapScene::OnEventSceneNotifyHoverSet(CEventSceneNotifyHoverSet* event) {
    const int32_t number = levelNumberOf(event->getNewNode(), kLevelButtonNames);
    scene::CBaseNode* level = number != 0 ? findPart(m_sceneRoot, core::CString(number).c_str()) : nullptr;
    // Leaves the bubble as it is; hiding it is left to the hover-kill handler.
    if (level == nullptr || m_bubble == nullptr) {
        return true;
    }
    core::CVector3d position = level->getPosition();
    position.x += 5.0f;
    position.y -= 35.0f;
    // A higher z than the arrow's 11.
    position.z = 20.0f;
    m_bubble->setPosition(position);
    if (scene::CTextNode* text = findPartAs<scene::CTextNode>(m_bubble, "text")) {
        text->setText(formatText("Level", core::CStringW(number)));
    }
    m_bubble->setVisible(true);
    return true;
}

bool GMapScene::OnEventSceneNotifyHoverKill(CEventSceneNotifyHoverKill*) {
    if (m_bubble != nullptr) {
        m_bubble->setVisible(false);
    }
    return true;
}

bool GMapScene::run(uint32_t elapsed) {
    if (m_tutorialTimer < 0) {
        return true;
    }
    m_tutorialTimer += static_cast<int32_t>(elapsed);
    if (m_tutorialTimer < kHintDelay) {
        return true;
    }
    // Set before the tests, so a failed test also ends the check for this scene object. With 16 ms
    // steps it is reached on the 19th run, at 304 ms.
    m_tutorialTimer = -1;
    CProfile* player = getActivePlayerProfile();
    // The mere presence of "Level2MapTutor" blocks the hint, whatever its value.
    if (player == nullptr || player->hasProperty("Level2MapTutor") || !hasMedal(player->getInt("Level2"))) {
        return true;
    }
    // Stored and saved before the hint opens, so the same player does not get it again on a later
    // visit.
    player->setBool("Level2MapTutor", true);
    player->save();
    showPart(m_sceneRoot, "arrow_tutorial", true);
    openSceneFile(u"scenes/MapTutorScene2.tscn", true, "NavFrom", "NavTo");
    return true;
}

} // namespace game

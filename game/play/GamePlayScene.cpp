/*
 * Sets the play scene up and tears it down, and answers the lookups and small requests made of it
 * during a level. The constructor fixes the play area's edges and loads the game configuration;
 * the destructor gives back nodes, cursors and configurations. Cursor changes go through
 * setCursor, which playSound pairs with a cue and setFocusedObject uses when the focus is cleared.
 * The object and tower lookups hand out pointers without adding a reference, null if nothing
 * matches. Pausing works through setFieldCanBeHit, and the finish pause clears the flag without
 * which updateVictory does nothing.
 */
#include "game/play/GamePlayScene.h"

#include "engine/core/Logger.h"
#include "engine/core/Numbers.h"
#include "engine/io/ContentManager.h"
#include "engine/platform/CursorControl.h"
#include "engine/platform/Device.h"
#include "engine/platform/DeviceEvents.h"
#include "engine/scene/Animator.h"
#include "engine/scene/SceneManager.h"
#include "engine/video/Driver.h"
#include "engine/video/SoftwareImage.h"
#include "game/level/GameConfiguration.h"
#include "game/level/GraphMov.h"
#include "game/level/LevelTutorial.h"
#include "game/level/WeatherNames.h"
#include "game/objects/LevelParts.h"
#include "game/objects/WeatherNode.h"
#include "game/objects/WeatherTowerNode.h"
#include "game/shell/GameController.h"
#include "game/shell/SoundCueNames.h"
#include "game/units/WarriorNode.h"

#include <cassert>

namespace game {

using namespace tov;

namespace {

// The watch channel of the blocking indexes.
constexpr uint32_t kBlockingChannel = 0;

void logInfo(const core::CString& message) {
    core::getLogger()->log(message, core::LOG_INFO);
}

// The level index lines and file names count from; 0 without a controller.
int32_t currentLevelIndex() {
    const GGameController* controller = GGameController::getInstance();
    return controller != nullptr ? controller->getLevelIndex() : 0;
}

} // namespace

TOV_GAME_CLASS_NAME(GGamePlayScene, u"GGamePlayScene")

TOV_BEGIN_EVENT_HANDLER_MAP(GGamePlayScene, GBaseScene)
TOV_EVENT_HANDLER(CEventMouseRightButtonUp, OnEventMouseRightUp)
TOV_EVENT_HANDLER_ID(33, OnEventMouseLeftDoubleClick)
TOV_END_EVENT_HANDLER_MAP()

GGamePlayScene::GGamePlayScene(const content::CCreationParams& params, scene::CBaseNode* parent,
                               scene::CSceneManager* sceneManager)
    : GBaseScene(params, parent, sceneManager), m_blockingIndex(kBlockingChannel) {
    CDevice* device = findDevice();
    const GGameController* controller = GGameController::getInstance();
    const scene::CSceneManager* overlay =
        controller != nullptr ? controller->getOverlaySceneManager() : nullptr;
    const video::IDriver* driver = device != nullptr ? device->getDriver() : nullptr;
    // Fixed here: a later change of the window does not move the play area.
    if (overlay != nullptr && driver != nullptr && overlay->getScale().x != 0.0f) {
        // A screen x is an overlay x times the scale plus the overlay's position, and the edges
        // undo that for 0 and the screen width. With a width of 1280, a scale of 2 and a position
        // of 100, the offset is 50 and the play area runs from -50 to 590. The test above keeps a
        // scale of 0 out of the division.
        const float scale = overlay->getScale().x;
        const float offset = overlay->getPosition().x / scale;
        m_playLeft = -offset;
        m_playRight = static_cast<float>(driver->getScreenSize().width) / scale - offset;
    }
    // Created before the file system is looked for, so there is a configuration even without a
    // device.
    m_gameConfig = new GGameConfiguration();
    if (device != nullptr && device->getFileSystem() != nullptr) {
        // A file that does not read leaves the defaults.
        m_gameConfig->loadFile(device->getFileSystem(), core::CStringW(u"scenes/GameConfiguration.xml"));
    }
}

GGamePlayScene::~GGamePlayScene() {
    logInfo("------ GAME PLAY SCENE DESTRUCTOR");
    // Each cloud leaves the list before it is detached and released, so the list holds no pointer
    // to a freed node at any step.
    while (m_weatherClouds.size() != 0) {
        GWeatherNode* cloud = m_weatherClouds.back();
        m_weatherClouds.erase(m_weatherClouds.size() - 1);
        cloud->detachFromParent();
        cloud->release();
    }
    m_levelObjects.clear();
    releaseAndClear(m_enemyController);
    releaseAndClear(m_tutorial);
    releaseAndClear(m_cursorTake);
    releaseAndClear(m_cursorNormal);
    releaseAndClear(m_cursorHit);
    releaseAndClear(m_cursorAttack);
    releaseAndClear(m_cursorHeal);
    releaseAndClear(m_cursorBuild);
    releaseAndClear(m_gameConfig);
    releaseAndClear(m_objectConfig);
    releaseAndClear(m_graph);
    releaseAndClear(m_birdNode);
    if (m_interfaceNode != nullptr) {
        // The children are removed first, so they leave the interface node even if something else
        // still holds it.
        m_interfaceNode->removeAllChildren();
        releaseAndClear(m_interfaceNode);
    }
    if (m_workerTemplate != nullptr) {
        m_workerTemplate->detachFromParent();
        releaseAndClear(m_workerTemplate);
    }
    core::CString line("------ END DESTRUCTOR ");
    line.appendInt(currentLevelIndex());
    logInfo(line);
}

void GGamePlayScene::onPostLoad() {
    logInfo("------ GAME PLAY SCENE POST");
}

// Calls off orders: the workers of the hovered object are released and the hovered enemy is
// cancelled as a target. The answer is false even when something was done.
bool GGamePlayScene::OnEventMouseRightUp(CEventMouseRightButtonUp*) {
    if (m_humanController == nullptr) {
        return false;
    }
    if (m_hoveredObject != nullptr) {
        m_humanController->releaseWorkersOf(m_hoveredObject, false);
    }
    if (m_hoveredEnemy != nullptr) {
        m_humanController->cancelEnemyTarget(m_hoveredEnemy);
    }
    return false;
}

bool GGamePlayScene::OnEventMouseLeftDoubleClick(CEvent*) {
    logInfo("l dbbl click");
    return false;
}

video::CSoftwareImage* GGamePlayScene::getCursorImage(int32_t kind) const {
    switch (kind) {
    case CURSOR_NORMAL:
        return m_cursorNormal;
    case CURSOR_TAKE:
        return m_cursorTake;
    case CURSOR_HIT:
        return m_cursorHit;
    case CURSOR_BUILD:
        return m_cursorBuild;
    case CURSOR_ATTACK:
        return m_cursorAttack;
    case CURSOR_HEAL:
        return m_cursorHeal;
    default:
        return nullptr;
    }
}

void GGamePlayScene::setCursor(int32_t kind) {
    // With custom cursors off the image is null too, so the test below covers that case as well.
    video::CSoftwareImage* image = m_customCursor ? getCursorImage(kind) : nullptr;
    CDevice* device = findDevice();
    os::CCursorControl* cursor = device != nullptr ? device->getCursor() : nullptr;
    // A null image would bring the system arrow back: a kind whose image did not load changes nothing.
    if (image == nullptr || cursor == nullptr) {
        return;
    }
    if (kind == CURSOR_ATTACK) {
        cursor->setCursorImage(image, 4, 20);
    } else {
        cursor->setCursorImage(image, 2, 2);
    }
}

// While a cloud is carried the pause is noted but the field's flags stay as they are, both on
// pausing and on resuming.
void GGamePlayScene::setPaused(bool paused) {
    m_paused = paused;
    if (m_carriedCloud == nullptr) {
        setFieldCanBeHit(!paused);
    }
}

// Counts from 1: index 30 is level 31, and without a controller the answer is 1.
int32_t GGamePlayScene::getLevelNumber() const {
    return currentLevelIndex() + 1;
}

CUniversalObjectNode* GGamePlayScene::getLevelObject(uint32_t index) const {
    return index < m_levelObjects.size() ? m_levelObjects[index] : nullptr;
}

CUniversalObjectNode*
GGamePlayScene::findBlockingObject(const core::CVector3d& point,
                                   const std::function<bool(CUniversalObjectNode*)>& accept) const {
    // The answer is a position in m_levelObjects, negative when nothing is found. The debug check
    // below may run accept a second time, so accept must have no side effects.
    const int32_t found = m_blockingIndex.find(
        m_levelObjects, point.x, point.y,
        [](CUniversalObjectNode* object, uint32_t channel) { return object->getBlockingBox(channel); },
        accept);
    CUniversalObjectNode* object = found >= 0 ? m_levelObjects[found] : nullptr;
#ifndef NDEBUG
    // Debug builds hold every eighth answer of the index to the walk over every object.
    static uint32_t s_searches = 0;
    // The counter advances inside the assert, and the walk runs on the 8th call, the 16th and so
    // on. Where boxes overlap, both ways must pick the same object.
    assert(++s_searches % 8 != 0 || object == IGamePlayScene::findBlockingObject(point, accept));
#endif
    return object;
}

CUniversalObjectNode* GGamePlayScene::getObjectByPlace(int32_t point) const {
    for (uint32_t i = 0; i < m_levelObjects.size(); ++i) {
        if (m_levelObjects[i]->getPlace() == point) {
            return m_levelObjects[i];
        }
    }
    return nullptr;
}

GWeatherTowerNode* GGamePlayScene::getWeatherTower(uint32_t index) const {
    return index < m_weatherTowers.size() ? m_weatherTowers[index] : nullptr;
}

scene::CBaseNode* GGamePlayScene::findFocusBubble() const {
    return findInterfacePart(this, "focus_bubble");
}

// The old object is told first, and the field is set before the new one is told, so onFocusGained
// already finds itself focused. Passing the same object again gives it both calls.
void GGamePlayScene::setFocusedObject(CUniversalObjectNode* object) {
    if (m_focusedObject != nullptr) {
        m_focusedObject->onFocusLost(false);
    }
    m_focusedObject = object;
    if (object != nullptr) {
        object->onFocusGained(false);
    } else {
        setCursor(CURSOR_NORMAL);
    }
}

const char* GGamePlayScene::getInterfaceCueName(int32_t index) {
    // By cursor kind: normal, take, hit, build, attack, heal.
    static const char* const kCues[] = {"Hit",   "Weather_Work",   "Menu_Hit",
                                        "Panel", "Warrior_Attack", "Add_Warrior"};
    return index >= 0 && index < static_cast<int32_t>(std::size(kCues)) ? kCues[index] : nullptr;
}

// One index picks both the cursor and the cue, so the two must keep the same order; an index
// outside the table changes neither.
void GGamePlayScene::playSound(int32_t index) {
    const char* cue = getInterfaceCueName(index);
    if (cue == nullptr) {
        return;
    }
    setCursor(index);
    playSoundCue(core::CName(cue));
}

void GGamePlayScene::setFreezeSkill(bool on) {
    m_freezeActive = on;
    if (m_enemyController != nullptr) {
        m_enemyController->setFrozen(on);
    }
    // Reset in both directions, so switching a running freeze on again starts its time anew.
    m_freezeElapsedMs = 0;
    if (!on) {
        playSoundCue(getSoundCueNames().Skill_Stop);
    }
    for (const char* name : {"timing_freeze", "clock_freeze"}) {
        playState(findInterfacePart(this, name), on ? "open" : "close");
    }
}

// The flags are raised by setWeatherWarriorUsed, which cannot lower them; a type without a flag
// reads as unused.
bool GGamePlayScene::isWeatherWarriorUsed(int32_t warriorType) const {
    switch (warriorType) {
    case WARRIOR_SUN:
        return m_sunWarriorUsed;
    case WARRIOR_RAIN:
        return m_rainWarriorUsed;
    case WARRIOR_WIND:
        return m_windWarriorUsed;
    case WARRIOR_LIGHTNING:
        return m_lightningWarriorUsed;
    case WARRIOR_SNOW:
        return m_snowWarriorUsed;
    default:
        return false;
    }
}

void GGamePlayScene::setWeatherWarriorUsed(int32_t warriorType) {
    switch (warriorType) {
    case WARRIOR_SUN:
        m_sunWarriorUsed = true;
        break;
    case WARRIOR_RAIN:
        m_rainWarriorUsed = true;
        break;
    case WARRIOR_WIND:
        m_windWarriorUsed = true;
        break;
    case WARRIOR_LIGHTNING:
        m_lightningWarriorUsed = true;
        break;
    case WARRIOR_SNOW:
        m_snowWarriorUsed = true;
        break;
    default:
        break;
    }
}

// Holds the victory back: updateVictory returns at once while m_finishAllowed is false, and a
// victory already running stops counting its time. A second call sets the pause back to its full
// 5000 ms.
void GGamePlayScene::startFinishPause() {
    m_finishAllowed = false;
    m_finishPauseLeftMs = 5000.0f;
    m_finishPauseActive = true;
}

core::CString GGamePlayScene::getWeatherUseKey(int32_t weatherType) {
    return WeatherNameTable::getWeatherUseKey(weatherType);
}

} // namespace game

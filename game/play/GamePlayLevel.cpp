// The play scene's level loading on its first arrival, and what every arrival and departure does.
#include "game/play/GamePlayScene.h"

#include "engine/audio/SoundManager.h"
#include "engine/core/Logger.h"
#include "engine/core/Random.h"
#include "engine/gui/SpriteNode.h"
#include "engine/gui/TextNode.h"
#include "engine/io/ContentManager.h"
#include "engine/io/Dictionary.h"
#include "engine/io/ProfileManager.h"
#include "engine/io/VirtualFileSystem.h"
#include "engine/platform/Device.h"
#include "engine/platform/EngineServices.h"
#include "engine/scene/SceneEvents.h"
#include "engine/video/SoftwareImage.h"
#include "game/level/GraphMov.h"
#include "game/level/LevelTutorial.h"
#include "game/level/ObjectConfig.h"
#include "game/objects/LevelParts.h"
#include "game/objects/WeatherTowerNode.h"
#include "game/shell/GameController.h"
#include "game/shell/SceneParts.h"
#include "game/shell/SoundCueNames.h"

namespace game {

using namespace tov;

namespace {

void logError(const core::CString& message) {
    core::getLogger()->log(message, core::LOG_ERROR);
}

// The level's file of that name: "levels/" + level + "/" + name.
core::CStringW levelFile(int32_t level, const char* name) {
    core::CString path("levels/");
    path.appendInt(level);
    path.append("/");
    path.append(name);
    return core::CStringW(path);
}

// A reader over a file of the mounted data, one reference for the caller; null, quietly, when the
// file is not there (a level may lack its tutorial).
io::IXmlReader* openLevelFile(const core::CStringW& path) {
    io::IVirtualFileSystem* files = findFileSystem();
    return files != nullptr ? files->openXmlReader(path) : nullptr;
}

// The player's choice of the system cursor; false without an active player.
bool playerWantsSystemCursor() {
    const CProfileManager* profiles = findProfileManager();
    const CProfile* player = profiles != nullptr ? profiles->getActiveProfile() : nullptr;
    return player != nullptr && player->getBool("WindowsCursor");
}

// The bird and the sounds of a level number.
struct SLevelLook {
    int32_t lastLevel;
    const char* bird;
    const char* music;
    const char* ambience;
};

// The rows must rise by their last level, because the first one that reaches the level is taken:
// 17 gives "bird1", 18 gives "bird2", 43 gives "bird3". From 44 on no row fits and kLast is used,
// whose own 0 is never compared.
const SLevelLook& levelLook(int32_t level) {
    static const SLevelLook kLooks[] = {
        {17, "bird1", "Music_Game7", "Ambient_River"},
        {30, "bird2", "Music_Game3", "Ambient_Catacombs"},
        {43, "bird3", "Music_Game2", "Ambient_Winter"},
    };
    static const SLevelLook kLast = {0, "bird1", "Music_Game4", "Ambient_Forest"};
    for (const SLevelLook& look : kLooks) {
        if (level <= look.lastLevel) {
            return look;
        }
    }
    return kLast;
}

// The bird's headings by the random draw mod 4.
const char* const kBirdHeadings[] = {"right_top", "right_bottom", "left_top", "left_bottom"};

} // namespace

// Without a sound manager the call does nothing, so navigation works without sound too.
void GGamePlayScene::setSoundGroupsPaused(bool paused, std::initializer_list<int32_t> groups) {
    audio::CSoundManager* sounds = findSoundManager();
    if (sounds == nullptr) {
        return;
    }
    for (int32_t group : groups) {
        sounds->setGroupPaused(paused, group);
    }
}

// The same event serves arrival and departure, told apart by the scene it leads to or comes from.
// If the base scene answers true, neither part runs.
bool GGamePlayScene::OnEventSceneNotifyNavigatePreview(CEventSceneNotifyNavigatePreview* event) {
    if (GBaseScene::OnEventSceneNotifyNavigatePreview(event)) {
        return true;
    }
    core::getLogger()->log("<------------->OnEventSceneNotifyNavigatePreview ", core::LOG_INFO);
    if (event->getToScene() == this) {
        // The flag makes the load a matter of the first arrival; coming back later finds the level
        // as it was left.
        if (m_levelLoadPending) {
            loadLevel();
        }
        // Arrival wakes group 0 as well, while departure pauses only 2 and 3 and leaves group 0 as
        // it is.
        setSoundGroupsPaused(false, {0, 2, 3});
        m_customCursor = !playerWantsSystemCursor();
    }
    if (event->getFromScene() == this) {
        setSoundGroupsPaused(true, {2, 3});
        setCursor(CURSOR_NORMAL);
    }
    return true;
}

// The steps depend on each other: the field "Scene" is found before the interface, the worker
// template and the bird are hung under it, and the interface is loaded before its bar and title
// are looked up. A missing part is logged and the load goes on without it.
void GGamePlayScene::loadLevel() {
    m_customCursor = !playerWantsSystemCursor();
    replaceReference(m_objectConfig, new CObjectConfig());
    m_objectConfig->loadFile(findFileSystem(), core::CStringW(u"scenes/ObjectsConfig.xml"));
    // Cleared before the rest of the load, so a level with missing parts is not loaded a second
    // time on the next arrival.
    m_levelLoadPending = false;
    const int32_t level = getLevelNumber();
    loadLevelData(level);

    // May be null from here on. The later steps then skip the field's nodes instead of stopping
    // the load.
    m_levelSceneNode = castTo<scene::CSceneNode>(findChildByName(core::CName("Scene"), 1));
    if (m_levelSceneNode == nullptr) {
        logError("The level has no play field \"Scene\"");
    }
    loadInterface();
    loadWorkerTemplate();
    bindLevelNodes();
    bindWeatherTowers();

    m_phaseBar = castTo<scene::CSpriteNode>(findInterfacePart(this, "timing_gold"));
    if (m_phaseBar == nullptr) {
        logError("The level's interface has no medal bar \"timing_gold\"");
    }
    createBird(level);
    if (scene::CTextNode* title = castTo<scene::CTextNode>(findInterfacePart(this, "level_text"))) {
        title->setText(formatText("Level", core::CStringW(level)));
    } else {
        logError("The level's interface has no title \"level_text\"");
    }
    loadCursorImages();
    showStartPanel();
    loadTutorial(level);
    // Comes last, after all the loads above have taken what they need.
    if (GGameController* controller = GGameController::getInstance()) {
        controller->releaseContent();
    }
}

// Fills a fresh graph from the two files and takes the timers from it. Each file is optional:
// without one, its part of the graph stays as GGraphMov creates it.
void GGamePlayScene::loadLevelData(int32_t level) {
    replaceReference(m_graph, new GGraphMov());
    // Both opened first, but the roads are read first: the configuration's points follow theirs.
    const core::CStringW configPath = levelFile(level, "config.xml");
    const core::CStringW roadsPath = levelFile(level, "roads.xml");
    core::CRefHolder<io::IXmlReader> config(openLevelFile(configPath));
    core::CRefHolder<io::IXmlReader> roads(openLevelFile(roadsPath));
    if (roads) {
        m_graph->loadRoads(roads.get());
        m_graph->warnMisnumberedPoints(0, core::CString(roadsPath));
    }
    if (config) {
        // The count before the configuration is read marks where its points begin. With 12 points
        // from the roads the check starts at index 12; with no roads file it starts at 0.
        const uint32_t first = m_graph->getPointCount();
        m_graph->loadConfig(config.get());
        m_graph->warnMisnumberedPoints(first, core::CString(configPath));
    }
    m_timeLeftMs = static_cast<float>(m_graph->getBronzeTiming());
    m_phaseLeftMs = static_cast<float>(m_graph->getGoldTiming());
    // Keeps the full length of the phase, because it starts equal to m_phaseLeftMs.
    m_phaseLengthMs = m_phaseLeftMs;
}

// Without a field the interface is still loaded and can be searched, but it gets no parent and no
// attachment.
void GGamePlayScene::loadInterface() {
    static const char16_t kInterface[] = u"levels/Interface.tscn";
    replaceReference(m_interfaceNode, loadContent<GBaseScene>(core::CStringW(kInterface)));
    if (m_interfaceNode == nullptr) {
        logError("Can't load the level's interface levels/Interface.tscn");
    } else if (m_levelSceneNode != nullptr) {
        // The parent is set before the attachment is announced, so the interface is already in the
        // tree when its nodes receive the event.
        m_interfaceNode->setParent(m_levelSceneNode);
        attachToSceneManager(m_interfaceNode);
    }
}

void GGamePlayScene::attachToSceneManager(scene::CBaseNode* node) {
    // The scene's own attachment came before the load: the interface's controls take their
    // templates only from an attachment of their own.
    scene::CSceneManager* manager = getSceneManager();
    if (manager == nullptr) {
        return;
    }
    CEventSceneManagerAttach* event = new CEventSceneManagerAttach(manager);
    // The node handles the event before its children, so a parent is attached by the time they
    // are.
    node->dispatch(EVENT_PHASE_HANDLER_THEN_CHILDREN, event);
    // Gives up the reference the creation came with; the event is not used after the dispatch.
    event->release();
}

// The file's nodes last only as long as the holder in this function. The worker's children and
// states are therefore cloned into a node the scene keeps, and the file is let go on return.
void GGamePlayScene::loadWorkerTemplate() {
    core::CRefHolder<scene::CSceneNode> file(
        loadContent<scene::CSceneNode>(core::CStringW(u"levels/TemplateWorker.tscn")));
    if (!file) {
        logError("Can't load the worker template levels/TemplateWorker.tscn");
        return;
    }
    const scene::CBaseNode* worker = findDirectChild(file.get(), "worker_new");
    if (worker == nullptr) {
        logError("The worker template has no \"worker_new\"");
        return;
    }
    replaceReference(m_workerTemplate,
                     new scene::CBaseNode(content::CCreationParams(nullptr, core::CStringW()),
                                          m_levelSceneNode, getSceneManager()));
    worker->cloneChildrenAndStatesTo(m_workerTemplate);
    // The template hangs under the field like any other node, so it has to be hidden to keep it
    // off the screen.
    m_workerTemplate->setVisible(false);
}

// Readies the human controller first, then the level objects, then the enemy controller. The first
// two are found in the level's own tree, while the enemy controller is created here and given its
// name and position before its initLevel().
void GGamePlayScene::bindLevelNodes() {
    if (m_levelSceneNode == nullptr) {
        return;
    }
    // Stops at the first child that is a human controller. A level may have none, which is why the
    // input code tests the pointer each time.
    for (uint32_t i = 0; i < m_levelSceneNode->getChildCount() && m_humanController == nullptr; ++i) {
        m_humanController = castTo<CHumanControllerNode>(m_levelSceneNode->getChild(i));
    }
    if (m_humanController != nullptr) {
        m_humanController->initLevel(this);
    }
    if (const scene::CBaseNode* objects = findDirectChild(m_levelSceneNode, "level_objects")) {
        for (uint32_t i = 0; i < objects->getChildCount(); ++i) {
            if (CUniversalObjectNode* object = castTo<CUniversalObjectNode>(objects->getChild(i))) {
                m_levelObjects.push_back(object);
                object->setUp(this);
            }
        }
        // Called once after the loop, when every object has been set up, so that none is left out.
        updateBlockedPoints();
    }
    replaceReference(m_enemyController,
                     new CEnemyControllerNode(content::CCreationParams(nullptr, core::CStringW()),
                                              m_levelSceneNode, getSceneManager()));
    m_enemyController->setName(core::CName("EnemyNode"));
    m_enemyController->setPosition(core::CVector3d(0, 0, 1));
    m_enemyController->initLevel(this);
}

void GGamePlayScene::bindWeatherTowers() {
    scene::CBaseNode* altars = findDirectChild(m_levelSceneNode, "altars");
    if (altars == nullptr) {
        // A missing field has already been reported by loadLevel(), so only a field without
        // "altars" is logged here.
        if (m_levelSceneNode != nullptr) {
            logError("The level has no \"altars\"");
        }
        return;
    }
    // The last first: moving a tower out of "altars" leaves the earlier ones in place.
    for (uint32_t i = altars->getChildCount(); i-- > 0;) {
        scene::CBaseNode* node = altars->getChild(i);
        GWeatherTowerNode* tower = castTo<GWeatherTowerNode>(node);
        if (tower == nullptr) {
            logError("A child of \"altars\" is no weather tower: " + node->getName().getString());
            continue;
        }
        tower->attachToScene(this);
        tower->setParent(m_levelSceneNode);
        m_weatherTowers.push_back(tower);
    }
}

// The sounds start even without a field; only the bird needs one. Each level number picks its
// bird, music and ambience from the same row.
void GGamePlayScene::createBird(int32_t level) {
    const SLevelLook& look = levelLook(level);
    if (m_levelSceneNode != nullptr) {
        const GGameController* controller = GGameController::getInstance();
        replaceReference(m_birdNode,
                         new scene::CControlNode(
                             content::CCreationParams(nullptr, core::CStringW()), m_levelSceneNode,
                             controller != nullptr ? controller->getSceneManager() : getSceneManager()));
        m_birdNode->setPosition(core::CVector3d(0, 0, 450));
        // The template has to be named before its root is searched for "image" below.
        m_birdNode->setTemplateName(core::CName(look.bird));
    }
    // A cue still playing from the level before goes on.
    playCueOnce(core::CName(look.music));
    playCueOnce(core::CName(look.ambience));
    if (m_birdNode == nullptr) {
        return;
    }
    // The remainder lies between 0 and 3, one for each entry of kBirdHeadings: a draw of 6 gives
    // 2, "left_top". The divisor has to follow the length of that table.
    const uint32_t heading = getEngineServices()->getRandom()->next() % 4;
    scene::CBaseNode* image = findDirectChild(m_birdNode->getTemplateRoot(), "image");
    if (image == nullptr) {
        logError(core::CString("The bird template has no \"image\": ") + look.bird);
        return;
    }
    playState(image, kBirdHeadings[heading]);
}

void GGamePlayScene::loadCursorImages() {
    // The images load whatever the player's choice: it may change when the scene is entered again.
    const auto load = [](const char16_t* path) {
        return loadContent<video::CSoftwareImage>(core::CStringW(path));
    };
    replaceReference(m_cursorTake, load(u"levels/common/cursor_take.png"));
    replaceReference(m_cursorNormal, load(u"levels/common/cursor.png"));
    replaceReference(m_cursorHit, load(u"levels/common/cursor_hit.png"));
    replaceReference(m_cursorBuild, load(u"levels/common/cursor_build.png"));
    replaceReference(m_cursorAttack, load(u"levels/common/cursor_attack.png"));
    replaceReference(m_cursorHeal, load(u"levels/common/cursor_heal.png"));
}

// The tutorial object is made for every level, even one without a tutorial file, where it simply
// has nothing loaded. It is created late in the load, once the level's nodes and interface are in
// place.
void GGamePlayScene::loadTutorial(int32_t level) {
    replaceReference(m_tutorial, new CLevelTutorial(this));
    core::CRefHolder<io::IXmlReader> reader(openLevelFile(levelFile(level, "tutorial.xml")));
    if (reader) {
        m_tutorial->load(reader.get());
    }
}

} // namespace game

#pragma once

// The world the play scene is tested in: the started game on the test world's host, a play scene
// whose level a test describes (the play field, the level objects, the towers and the interface,
// written with the scene-file writer), a cursor control that notes the cursors it is given, the
// cues the sound manager played, and the engine's random generator seeded for the test.

#include "engine/core/MathTypes.h"
#include "engine/core/ReferenceCounted.h"
#include "engine/platform/CursorControl.h"
#include "game/play/GamePlayScene.h"
#include "tests/support/GameSupport.h"
#include "tests/support/LevelFiles.h"
#include "tests/support/SceneFileWriter.h"

#include <cstdint>
#include <string>
#include <vector>

namespace game {
class CLevelTutorial;
class CObjectConfig;
class GBaseScene;
class GGameController;
class GGraphMov;
} // namespace game

namespace tov {
namespace core {
class CRandom;
} // namespace core
namespace scene {
class CNodeFactory;
class CTemplateCollectionNode;
} // namespace scene

namespace test {

// The engine's random generator seeded with seed while the object lives, its former state back
// afterwards. The oracle is a copy of it as seeded: it draws what the engine will draw next.
// Print seed with failures.
struct SSeededRandom {
    explicit SSeededRandom(uint32_t seed);
    ~SSeededRandom();
    SSeededRandom(const SSeededRandom&) = delete;
    SSeededRandom& operator=(const SSeededRandom&) = delete;

    const uint32_t seed;
    core::CRefHolder<core::CRandom> oracle;

private:
    core::CRefHolder<core::CRandom> m_saved;
};

// A cursor control that only notes the cursors it is given, as "<image file name> <x> <y>", the
// file name being what follows the image's content name's last "/"; "none <x> <y>" for null.
class CRecordingCursorControl : public os::CCursorControl {
public:
    CRecordingCursorControl();

    void setCursorImage(video::CSoftwareImage* image, int32_t hotX, int32_t hotY) override;

    // The notes since the last call, then forgotten.
    std::vector<std::string> take();

    std::vector<std::string> calls;

protected:
    ~CRecordingCursorControl() override = default;
};

// A play scene whose fields a test reaches. Its steps of the level end note themselves in trace
// while it is set ("objectives", "victory <ms>", "celebrate") before doing what the scene does.
class CTestPlayScene : public game::GGamePlayScene {
public:
    // A scene of sceneManager (may be null) under no parent, made with the game's content manager.
    explicit CTestPlayScene(scene::CSceneManager* sceneManager);

    // Offers the scene the navigate-preview event of its arrival (to the scene) or of its
    // departure (from it); what the handler answered.
    bool preview(bool arrival);

    // Fields a test sets or reads.
    void setCustomCursor(bool on) { m_customCursor = on; }
    bool isCustomCursor() const { return m_customCursor; }
    void setCarriedCloud(game::GWeatherNode* cloud) { m_carriedCloud = cloud; }
    const tov::core::CArray<tov::core::CString>& getArtefacts() const { return m_artefacts; }
    int32_t getFreezeElapsed() const { return m_freezeElapsedMs; }
    bool isCelebrationStarted() const { return m_celebrationStarted; }
    void setLevelRunning(bool on) { m_levelRunning = on; }
    void setStartPanelShown(bool on) { m_startPanelShown = on; }
    void setFinalLevelPanel(bool on) { m_finalLevelPanel = on; }
    void setLevelWon(bool on) { m_levelWon = on; }
    void setFinishPauseLeft(float ms) { m_finishPauseLeftMs = ms; }
    game::CLevelTutorial* getTutorial() const { return m_tutorial; }
    tov::video::CSoftwareImage* getCursorImageOf(int32_t kind) const { return getCursorImage(kind); }
    // Puts controller (a reference taken; the old one dropped) in place of the enemy controller.
    void replaceEnemyController(game::CEnemyControllerNode* controller);

    std::vector<std::string>* trace = nullptr;

protected:
    ~CTestPlayScene() override = default;

    void updateObjectives() override;
    void updateVictory(uint32_t elapsed) override;
    void celebrateFinish() override;
};

// The level a test plays, written as the level's files: its road graph ("roads.xml"), its
// "config.xml" with the "Properties" entries (for example the build-button flags), the object
// configuration, the level objects under "level_objects", the human controller, the towers under
// "altars", the interface "levels/Interface.tscn", the worker template
// "levels/TemplateWorker.tscn" and the tutorial.
struct SPlayLevel {
    std::vector<core::CVector3d> points = {{0, 0, 1}, {100, 0, 1}, {200, 100, 1}, {300, 100, 1}};
    std::vector<RoadEdge> edges = {{0, 1}, {1, 2}, {2, 3}};
    // Property elements of config.xml's "Properties", as text.
    std::string properties;
    // Further children of config.xml's root, as text.
    std::string config;
    // The class of the human controller named "0" under "Scene"; empty: none.
    std::string humanController = "CHumanControllerNode";
    // Whether "Scene" has "level_objects", and whether the two scene files exist.
    bool levelObjectsNode = true;
    bool interfaceFile = true;
    bool workerTemplateFile = true;
    // "tutorial.xml" as text; empty: none.
    std::string tutorial;
    // The "GameConfiguration" root of "scenes/ObjectsConfig.xml", as text.
    std::string objects = "<GameConfiguration></GameConfiguration>";
    std::vector<SSceneNodeDesc> levelObjects;
    std::vector<SSceneNodeDesc> towers;
    // The children of the interface node.
    std::vector<SSceneNodeDesc> interface;
};

// The interface nodes the play scene's economy and panels name: the stock texts "food_text",
// "wood_text" and "gold_text", each with a "star" probe; the probes "bubble", "simple_bubble" and
// "focus_bubble"; the build panel "active_panel" (a probe with the states "open" and "close")
// holding for each of the seven kinds K the button "K_build", the cost bubble "K_bubble" with the
// texts "gold", "wood" and "food", and the marker "close_K"; the objects panel "objects" with the
// probe slots "1" to "6" (each hidden, with the states "open" and "-", and the sprite "hg", the
// hidden text "count" showing "1" and the hidden probe "count_text") and "tmp" with the states "1" to "6" and
// "open"; the probes "timing_freeze" and "clock_freeze"; the text "level_text"; the hidden probe
// "start_panel" holding the sprite "bg" and the texts "level" and "text"; the medal bars
// "timing_gold", "timing_silver" and "timing_bronze" (sprites, 281 x 15); the markers "timing_m1"
// at (500, 40, 0) and "timing_m2" at (500, 100, 0), each with a state "work" whose key frames move
// its Position; and the probe "clock" (states "work") holding the probes "gold", "p_gold",
// "silver", "p_silver", "bronze", "p_bronze" (the gold ones shown), "arrow_minute" and "arrow_hour".
std::vector<SSceneNodeDesc> playInterfaceNodes();

// The interface nodes of the objectives panel and the level end: the text rows "task" + k for each
// k of rows, at (0, k, 0), shown for k up to 3 and hidden below, each with the plain states "2-1",
// "3-2" and "1-3" and the hidden probe "m"; the hidden probe "salut" and the probe "lightning",
// each holding the probes "0" to "3" with the state "work".
std::vector<SSceneNodeDesc> levelEndInterfaceNodes(const std::vector<int>& rows = {1, 2, 3, 4, 5, 6, 7, 8,
                                                                                   9});

// The text a text node holds, narrowed; "no text" for another node or none.
std::string textOf(scene::CBaseNode* node);

// The level's scene file: a "GGamePlayScene" with the child "Scene" holding the sprite "bg",
// "level_objects" with the objects, the human controller named "0" and "altars" with the towers.
SSceneNodeDesc playLevelScene(const std::vector<SSceneNodeDesc>& levelObjects,
                              const std::vector<SSceneNodeDesc>& towers);
// The same for level, with its choices of the human controller and of "level_objects".
SSceneNodeDesc playLevelScene(const SPlayLevel& level);

// A level object of the configuration's object name at (x, y), named so for its set-up.
SSceneNodeDesc levelObjectDesc(const std::string& name, float x, float y);
// An object configuration entry named name whose stages are the given names, starting at stage
// start (1-based), with danger when given.
std::string objectConfigEntry(const std::string& name, const std::vector<std::string>& stages,
                              int32_t start = 1, bool danger = false);

// The started game and one play scene. The game's cues are registered over fake sounds named
// after them (and "Add_invent"), the device's cursor control records, an active player "Ann"
// exists, the game configuration holds no entry until writeGameConfiguration, and a 4 x 4 PNG
// stands at every path given to writeImage. The engine's node factory knows the game classes,
// "StateProbe" and the base scene "GBaseSceneNode"; the main scene manager's templates are
// "bird1", "bird2" and "bird3", each with a probe "image", and "altar_sun" and "altar_rain", each
// with a probe "dust".
struct SPlaySceneWorld {
    SPlaySceneWorld();
    ~SPlaySceneWorld();
    SPlaySceneWorld(const SPlaySceneWorld&) = delete;
    SPlaySceneWorld& operator=(const SPlaySceneWorld&) = delete;

    // "assets/scenes/GameConfiguration.xml" with one "Properties" of the given entries.
    void writeGameConfiguration(const std::string& properties);
    // A 4 x 4 PNG at path under "assets".
    void writeImage(const std::string& path);
    // Writes the files of level for the controller's current level.
    void writeLevel(const SPlayLevel& level);
    // A play scene of level (a scene of the controller's scene manager, held by the world) that
    // has arrived, so loaded its level; the cues and cursors of the load are taken. Null when the
    // level's scene file does not load.
    CTestPlayScene* load(const SPlayLevel& level);
    // The same without arriving: the level's files are written, nothing of it is loaded.
    CTestPlayScene* make(const SPlayLevel& level);
    // The interface node of the scene loaded last, and its direct child of that name (null when none).
    game::GBaseScene* interfaceNode() const { return scene ? scene->getInterfaceNode() : nullptr; }
    scene::CBaseNode* interfacePart(const char* name) const;

    // The cues started since the last call, in order, then forgotten.
    std::vector<std::string> takeCues();
    // The cursors given since the last call, then forgotten.
    std::vector<std::string> takeCursors() { return cursor->take(); }
    // The active player.
    CProfile* player() const;

    CGameTestWorld files;
    core::CRefHolder<game::GGameController> controller;
    // Held by the controller.
    CInspectableDevice* device = nullptr;
    // Held by the device.
    CRecordingCursorControl* cursor = nullptr;
    core::CRefHolder<scene::CNodeFactory> factory;
    core::CRefHolder<CTestPlayScene> scene;

private:
    core::CRefHolder<IReferenceCounted> m_sounds;
    core::CRefHolder<scene::CTemplateCollectionNode> m_templates;
};

} // namespace test
} // namespace tov

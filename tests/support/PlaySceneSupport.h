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

// A play scene whose level the test binds: what the level load does with the scene file's nodes,
// without reading the level's files (the test gives the road graph and the object configuration).
class CTestPlayScene : public game::GGamePlayScene {
public:
    // A scene of sceneManager (may be null) under no parent.
    explicit CTestPlayScene(scene::CSceneManager* sceneManager);

    // The bindings of a loaded level, each taking a reference where the scene holds one: graph
    // and config, the direct child "Scene" as the play field, interfaceNode moved under it, the
    // first human controller among its children bound to the scene, the children of its
    // "level_objects" that are level objects listed and set up, a new enemy controller "EnemyNode"
    // at (0, 0, 1) under it, the children of its "altars" moved under it and listed from the last
    // to the first, and the blocked points. The player's cursor choice is read.
    void bindLevel(game::GGraphMov* graph, game::CObjectConfig* config, game::GBaseScene* interfaceNode);
    // The six cursor images of "levels/common/", as the level load asks for them.
    void loadCursorImages();

    // Fields a test sets or reads.
    void setCustomCursor(bool on) { m_customCursor = on; }
    bool isCustomCursor() const { return m_customCursor; }
    void setCarriedCloud(game::GWeatherNode* cloud) { m_carriedCloud = cloud; }
    const tov::core::CArray<tov::core::CString>& getArtefacts() const { return m_artefacts; }
    int32_t getFreezeElapsed() const { return m_freezeElapsedMs; }
    bool isCelebrationStarted() const { return m_celebrationStarted; }

protected:
    ~CTestPlayScene() override = default;
};

// The level a test plays: its road graph, the level configuration's "Properties" entries (for
// example the build-button flags), the object configuration, the level objects under
// "level_objects", the towers under "altars" and the interface.
struct SPlayLevel {
    std::vector<core::CVector3d> points = {{0, 0, 1}, {100, 0, 1}, {200, 100, 1}, {300, 100, 1}};
    std::vector<RoadEdge> edges = {{0, 1}, {1, 2}, {2, 3}};
    // Property elements of config.xml's "Properties", as text.
    std::string properties;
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
// "open"; the probes "timing_freeze" and "clock_freeze".
std::vector<SSceneNodeDesc> playInterfaceNodes();

// The level's scene file: a "GGamePlayScene" with the child "Scene" holding the sprite "bg",
// "level_objects" with the objects, the human controller named "0" and "altars" with the towers.
SSceneNodeDesc playLevelScene(const std::vector<SSceneNodeDesc>& levelObjects,
                              const std::vector<SSceneNodeDesc>& towers);

// A level object of the configuration's object name at (x, y), named so for its set-up.
SSceneNodeDesc levelObjectDesc(const std::string& name, float x, float y);
// An object configuration entry named name whose stages are the given names, starting at stage
// start (1-based), with danger when given.
std::string objectConfigEntry(const std::string& name, const std::vector<std::string>& stages,
                              int32_t start = 1, bool danger = false);

// The started game and one play scene. The game's cues are registered over fake sounds named
// after them (and "Add_invent"), the device's cursor control records, an active player "Ann"
// exists, the game configuration holds no entry until writeGameConfiguration, and a 4 x 4 PNG
// stands at every path given to writeImage.
struct SPlaySceneWorld {
    SPlaySceneWorld();
    ~SPlaySceneWorld();
    SPlaySceneWorld(const SPlaySceneWorld&) = delete;
    SPlaySceneWorld& operator=(const SPlaySceneWorld&) = delete;

    // "assets/scenes/GameConfiguration.xml" with one "Properties" of the given entries.
    void writeGameConfiguration(const std::string& properties);
    // A 4 x 4 PNG at path under "assets".
    void writeImage(const std::string& path);
    // A play scene bound to level (a scene of the controller's scene manager, held by the world);
    // null when the level's scene file does not load.
    CTestPlayScene* load(const SPlayLevel& level);
    // The interface node of the scene loaded last, and its direct child of that name (null when none).
    game::GBaseScene* interfaceNode() const { return m_interface.get(); }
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
    core::CRefHolder<game::GGraphMov> m_graph;
    core::CRefHolder<game::CObjectConfig> m_config;
    core::CRefHolder<game::GBaseScene> m_interface;
    core::CRefHolder<IReferenceCounted> m_sounds;
};

} // namespace test
} // namespace tov

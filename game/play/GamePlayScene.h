#pragma once

#include "engine/core/Array.h"
#include "engine/core/MathTypes.h"
#include "engine/core/Strings.h"
#include "engine/scene/NodeBoxIndex.h"
#include "game/level/PlayScene.h"
#include "game/level/ResourceAmounts.h"
#include "game/objects/UniversalObjectNode.h"
#include "game/shell/BaseScene.h"
#include "game/story/AwardStats.h"
#include "game/units/EnemyControllerNode.h"
#include "game/units/HumanControllerNode.h"

#include <cstdint>
#include <initializer_list>

namespace tov {
namespace scene {
class CControlNode;
class CSpriteNode;
class CTextNode;
} // namespace scene
namespace video {
class CSoftwareImage;
} // namespace video
} // namespace tov

namespace game {

class CLevelTutorial;

// The scene of a running level ("GGamePlayScene", type id 1121), the root of a level's scene file.
// It owns what belongs to one level beyond the scene file's own nodes: the configurations and the
// road graph, the interface overlay, the worker template, the enemy controller, the tutorial, the
// cursor images, the stock, the inventory, the level's award record, the medal clock and the
// weather clouds. Interface nodes are found by name among the direct children of their parent at
// each use. Objects it hands out are borrowed. Main thread only.
class GGamePlayScene : public GBaseScene, public IGamePlayScene {
    TOV_GAME_CLASS(GGamePlayScene, GBaseScene, 1121)
    // The base scene's routing with the rows 31 and 33 written again for this class.
    TOV_DECLARE_EVENT_HANDLER_MAP()

    // Nothing of the level loaded yet: the visible play area from the overlay scene manager's
    // Position and Scale and the driver's screen width, and the game configuration read from
    // "scenes/GameConfiguration.xml" (its defaults when the file does not read).
    GGamePlayScene(const tov::content::CCreationParams& params, tov::scene::CBaseNode* parent,
                   tov::scene::CSceneManager* sceneManager);

    // Logs "------ GAME PLAY SCENE POST" at INF; the level loads on arrival.
    void onPostLoad() override;

    // Arrivals and departures: the first arrival loads the level; every arrival resumes the sound
    // groups 0, 2 and 3 and reads the player's cursor choice again; a departure pauses the groups
    // 2 and 3 and sets the normal cursor. Logs "<------------->OnEventSceneNotifyNavigatePreview ".
    // Consumed (true).
    bool OnEventSceneNotifyNavigatePreview(tov::CEventSceneNotifyNavigatePreview* event) override;
    // The per-level tick, elapsed ms: a lost window focus opens the game menu over the level; the
    // pause and the start panel stop it; then the finishing pause, the victory sequence, the medal
    // clock and the freeze skill, the objectives, the tutorial, the units, the level objects, the
    // towers and the clouds. Stays scheduled (true).
    bool run(uint32_t elapsed) override;

    // The right button withdraws the newest pending request of the hovered object and the
    // warriors queued against the hovered enemy; false, so the event goes on.
    bool OnEventMouseRightUp(tov::CEventMouseRightButtonUp* event) override;
    // Logs "l dbbl click"; false.
    bool OnEventMouseLeftDoubleClick(tov::CEvent* event) override;

    // The player's presses, by the pressed node's name in a fixed order: the play field, the
    // start panel, the tutorial list, the menu button, the warriors, the enemies, the level objects
    // and their bubble buttons, the build buttons and the add-warrior button. Consumed.
    bool OnEventSceneNotifyPress(tov::CEventSceneNotifyPress* event) override;
    // The hover feedback: an object's bubble, the building bubble of a bubble button, the marks of
    // warriors and enemies, a cloud lit under the take cursor, the build panel's hint. Consumed.
    bool OnEventSceneNotifyHoverSet(tov::CEventSceneNotifyHoverSet* event) override;
    // Undoes the hover; true when a build button, a level object, a cloud or "enemyController"
    // was left.
    bool OnEventSceneNotifyHoverKill(tov::CEventSceneNotifyHoverKill* event) override;
    // A cloud taking the focus is picked up and carried; the play field stops taking the pointer.
    bool OnEventSceneNotifyFocusSet(tov::CEventSceneNotifyFocusSet* event) override;
    // Consumed without the base scene's click cue.
    bool OnEventSceneNotifyClick(tov::CEventSceneNotifyClick* event) override;
    // Carries the picked-up cloud and colours its zone by whether something would take it.
    bool OnEventMouseMove(tov::CEventMouseMove* event) override;
    // Dismisses the start panel, starts the level, closes an open build panel and drops the
    // carried cloud.
    bool OnEventMouseLeftUp(tov::CEventMouseLeftButtonUp* event) override;
    // Until the level runs, the left button's presses go to the interface alone, never to the
    // field's objects and units: the press that dismisses the start panel or begins the level
    // does nothing else. Every other event goes to all children.
    bool passToChildren(int32_t phase, tov::CEvent* event) override;
    // Esc opens the game menu over the level; the debug keys act while the controller's flag is
    // set. Consumed.
    bool OnEventKeyUp(tov::CEventKeyUp* event) override;

    // The cloud the player carries, borrowed; null when none.
    GWeatherNode* getCarriedCloud() const { return m_carriedCloud; }
    // The anchor of the open building bubble, borrowed; null while none is open.
    tov::scene::CBaseNode* getBubbleAnchor() const { return m_bubbleAnchor; }

    // The cursor kinds of the play field.
    enum CursorKind : int32_t {
        CURSOR_NORMAL = 0,
        // Over a weather cloud.
        CURSOR_TAKE = 1,
        CURSOR_HIT = 2,
        CURSOR_BUILD = 3,
        CURSOR_ATTACK = 4,
        CURSOR_HEAL = 5,
    };
    // Gives the device's cursor the image of the kind, hot spot (4, 20) for the attack cursor and
    // (2, 2) for the others; nothing for another kind, while the player uses the system cursor, or
    // when the kind's image did not load.
    void setCursor(int32_t kind) override;
    // Stores the pause; while no cloud is carried the play field's hit-testing goes off with it.
    void setPaused(bool paused);
    bool isPaused() const { return m_paused; }

    // What the level rules, the objects and the units use of the scene.
    GGraphMov* getGraph() const override { return m_graph; }
    CObjectConfig* getObjectConfig() const override { return m_objectConfig; }
    GGameConfiguration* getGameConfiguration() const override { return m_gameConfig; }
    CHumanControllerNode* getHumanController() const override { return m_humanController; }
    CEnemyControllerNode* getEnemyController() const override { return m_enemyController; }
    // The game controller's current level index + 1 (1 without a controller).
    int32_t getLevelNumber() const override;
    uint32_t getLevelObjectCount() const override { return m_levelObjects.size(); }
    // The level object at index in load order, borrowed; null outside them.
    CUniversalObjectNode* getLevelObject(uint32_t index) const override;
    CUniversalObjectNode* getObjectByPlace(int32_t point) const override;
    // Asks only the objects whose blocking parts may hold point, by an index of their boxes.
    CUniversalObjectNode*
    findBlockingObject(const tov::core::CVector3d& point,
                       const std::function<bool(CUniversalObjectNode*)>& accept) const override;
    uint32_t getWeatherTowerCount() const override { return m_weatherTowers.size(); }
    GWeatherTowerNode* getWeatherTower(uint32_t index) const override;
    GWeatherTowerNode* getSunTower() const override;
    GWeatherTowerNode* getRainTower() const override;
    GWeatherTowerNode* getWindTower() const override;
    GWeatherTowerNode* getLightningTower() const override;
    GBaseScene* getInterfaceNode() const override { return m_interfaceNode; }
    tov::scene::CSceneNode* getLevelSceneNode() const override { return m_levelSceneNode; }
    // The hidden holder of the worker template's parts; null before the level loads.
    tov::scene::CBaseNode* getWorkerTemplate() const override { return m_workerTemplate; }
    // The interface's "focus_bubble"; null without it.
    tov::scene::CBaseNode* findFocusBubble() const override;

    // The stock. Adding raises the stock and the collected total by amount, both held at the
    // 32-bit limits: logs "ADD FOOD" ("ADD WOOD", "ADD GOLD"), plays "Add_Resource", writes the
    // stock into "food_text" ("wood_text", "gold_text"), plays "work" on that text's "star" unless
    // the amount is 0, then refreshes the build panel and the bubbles.
    void addFood(int32_t amount) override;
    void addWood(int32_t amount) override;
    void addGold(int32_t amount) override;
    // Lowers the stock, not below 0, writes it into its text and refreshes the build panel and the
    // bubbles; nothing is logged, played or collected.
    void spendFood(int32_t amount) override;
    void spendWood(int32_t amount) override;
    void spendGold(int32_t amount) override;
    // The stock becomes value and its text shows it; nothing else (the level start).
    void setFood(int32_t value);
    void setWood(int32_t value);
    void setGold(int32_t value);
    int32_t getFood() const override { return m_food; }
    int32_t getWood() const override { return m_wood; }
    int32_t getGold() const override { return m_gold; }
    int32_t getResource(int32_t type) const override;
    SResourceAmounts getResources() const override { return {m_food, m_wood, m_gold}; }
    void spendResource(int32_t type, int32_t amount) override;
    // What the add operations brought in during the level.
    int32_t getCollectedFood() const { return m_collectedFood; }
    int32_t getCollectedWood() const { return m_collectedWood; }
    int32_t getCollectedGold() const { return m_collectedGold; }
    // A worker's cargo of a ResourceType arrives (nothing for 0 or another type). Delivered at the
    // type's building (mill, lumber camp, mine) the amount counts times that building's delivery
    // multiplier, the building plays its delivery effect and the award record's building counter
    // ("food_farm", "wood_lumbercamp", "gold_mine") grows; "all_resource_on_level" always grows,
    // "gold_ready" for gold. Gold at the mine logs "***********GOLD FROM BUILDING".
    void deliverResource(int32_t type, int32_t amount, bool atBuilding) override;
    // The delivery buildings, borrowed; null while the level has none.
    CUniversalObjectNode* getLumberCamp() const override { return m_lumberCamp; }
    CUniversalObjectNode* getMill() const override { return m_mill; }
    CUniversalObjectNode* getMine() const override { return m_mine; }
    void setLumberCamp(CUniversalObjectNode* object) override { m_lumberCamp = object; }
    void setMill(CUniversalObjectNode* object) override { m_mill = object; }
    void setMine(CUniversalObjectNode* object) override { m_mine = object; }

    // The inventory of collected objects. The count held of the name; 0 when none is.
    int32_t getInventoryCount(const tov::core::CString& name) const override;
    int32_t countInventoryObject(const tov::core::CString& name) const { return getInventoryCount(name); }
    // Counts below 1 and the empty name are ignored. The objects panel is told first, then the
    // entry of the name gains count (held at the 32-bit limit) or a new entry is appended.
    void addInventoryObject(const tov::core::CString& name, int32_t count) override;
    // Counts below 1 and the empty name are ignored, and so is a name no entry holds count of.
    // Otherwise the objects panel is told first, then the entry loses count and goes at 0.
    void removeInventoryObject(const tov::core::CString& name, int32_t count) override;
    // The kinds held, in the order they came, with their counts at the same index.
    const tov::core::CArray<tov::core::CString>& getInventoryNames() const { return m_inventoryNames; }
    const tov::core::CArray<int32_t>& getInventoryCounts() const { return m_inventoryCounts; }
    // The artefacts the player carries; a name may come more than once.
    void addArtefact(const tov::core::CString& name) override;
    int32_t countArtefacts(const tov::core::CString& name) const override;
    // The place of the first level object whose configuration name is configName and whose current
    // stage is stageName; -1 when none is.
    int32_t findObjectPlaceByStage(const tov::core::CString& configName,
                                   const tov::core::CString& stageName) const;

    // The objects panel ("objects" of the interface, slots "1" to "6"). Shows count more of name:
    // the number in the kind's slot grows, or the next free slot opens with the icon
    // "images/interface/Objects/" + name + ".png"; "Add_invent" plays. Nothing at all while six or
    // more kinds are held, and no slot opens for an icon that does not load.
    void showInventoryIcon(tov::core::CString name, uint32_t count);
    // Shows count (0xFFFFFFFF: all) fewer of name: the number goes down, or the slot empties and
    // the later slots slide one place down. Never touches a slot past the sixth.
    void removeInventoryIcon(tov::core::CString name, uint32_t count);
    // Hit-testing of the play field on or off: the active clouds, "Scene"/"bg", the human
    // controller and its warriors, the enemies and the level objects.
    void setFieldCanBeHit(bool on);

    // The build panel ("active_panel" of the interface). While the panel's current state is
    // "open", each kind the level offers shows its cost from the game configuration, tinted red
    // where the stock does not cover it, and its button is enabled when all three are covered;
    // a kind the level does not offer shows its closed marker instead.
    void updateBuildButtons() override;
    // Closes (closed) or reopens one kind ("farm", "mill", ...): its closed marker, and its
    // button's enabled and hit flags and cost bubble the other way.
    void showBuildPanel(const tov::core::CString& kind, bool closed) override;
    // How many times "farm_build" was pressed on a free building site, less the farm builds given up.
    int32_t getFarmBuildCount() const override { return m_farmBuildPresses; }
    void setFarmBuildCount(int32_t count) override { m_farmBuildPresses = count; }

    // The building bubble ("bubble" of the interface) for a button name, at depth 2000, the object
    // bubble closed: the action of the first fragment the name holds ("upgrade", "remove",
    // "add_warrior", "speed_up", ...), with an upgrade's prices from the last level object that
    // offers the button, tinted dark red where the stock falls short. With an anchor the anchor's
    // name and Position stand for the name; an empty name without one changes nothing.
    void showBuildingBubble(tov::core::CString name);
    // Forgets the bubble's anchor and hides "bubble".
    void hideBuildingBubble() override;
    // The build panel's "bubble" for a build kind: 0 farm, 1 mill, 2 lumber camp, 3 mine (title,
    // yield and icon), 5 sun, 6 lightning, 7 wind, 8 snow tower (title alone); every part hidden
    // first, nothing more for another kind.
    void fillBuildPanelBubble(int32_t kind);
    // The object bubble ("simple_bubble" of the interface) at position (kept for (0, 0, 0)), depth
    // 2100, shown with show: the current stage's title, then the weather to cast, or what it
    // needs (prices dark red where the stock falls short) and what it yields. A record without a
    // current stage in its stage list, or without a title, hides the bubble.
    void showObjectBubble(const ObjectDesc& record, const tov::core::CVector3d& position, bool show) override;
    // Hides "simple_bubble".
    void hideObjectBubble() override;
    // The hovered object shows its bubble again; without one the object bubble is hidden.
    void refreshObjectBubble() override;

    // The previously focused object loses the focus and the new one (null: none) gains it; without
    // a new one the cursor becomes the normal one.
    void setFocusedObject(CUniversalObjectNode* object) override;
    CUniversalObjectNode* getFocusedObject() const { return m_focusedObject; }
    // The level object under the pointer (not owned; null: none).
    void setHoveredObject(CUniversalObjectNode* object) { m_hoveredObject = object; }
    CUniversalObjectNode* getHoveredObject() const { return m_hoveredObject; }
    CNewEnemyNode* getHoveredEnemy() const override { return m_hoveredEnemy; }
    void setHoveredEnemy(CNewEnemyNode* enemy) override { m_hoveredEnemy = enemy; }

    // The weather clouds in play, in creation order, each held by the scene.
    uint32_t getWeatherCloudCount() const { return m_weatherClouds.size(); }
    // The cloud at index, borrowed; null outside them.
    GWeatherNode* getWeatherCloud(uint32_t index) const;
    // A new cloud of the WeatherType under "Scene", held by the scene; borrowed for the caller.
    // Null before the level loads.
    GWeatherNode* createWeatherNode(int32_t weatherType) override;
    // A listed cloud: every tower of its weather re-arms with it in tower order, then it is
    // detached and the scene's reference dropped. A cloud not listed changes nothing.
    void removeWeatherNode(GWeatherNode* cloud) override;
    // Every active cloud, from the last to the first: the towers of its weather play "work" on
    // their "shaman_weather", then the cloud is removed.
    void cancelActiveWeathers() override;
    // Every road point's object mark cleared, then set on the place of every blocking object.
    void updateBlockedPoints() override;

    // Opens "scenes/DialogScene.tscn" over the level with the text key and the two speakers; an
    // ERR line naming the file, and no navigation, when it does not load or is no dialogue scene.
    void showDialog(const tov::core::CString& key, const tov::core::CStringW& left,
                    const tov::core::CStringW& right) override;
    // The level start: the start stock, the kinds the level does not offer closed, the background,
    // title and text of "start_panel" for the level number, the panel shown and the play field
    // made unhittable; level 46 marks the final level's panel.
    void showStartPanel();
    bool isStartPanelShown() const { return m_startPanelShown; }
    bool isFinalLevelPanel() const { return m_finalLevelPanel; }
    // Whether the level runs: objects, towers, enemies, tutorial and medal clock tick only then.
    bool isLevelRunning() const { return m_levelRunning; }
    // The cursor of the kind index (setCursor), then the interface cue of that index; nothing for
    // an index outside 0 to 5.
    void playSound(int32_t index) override;
    // The interface cue of index 0 to 5, static storage; null outside them.
    static const char* getInterfaceCueName(int32_t index);
    // Stores the freeze skill's flag, freezes or frees the enemy controller's timers and starts the
    // skill's clock again; on plays "open" on "timing_freeze" and "clock_freeze", off plays
    // "Skill_Stop" and "close" on both (also when the skill was off).
    void setFreezeSkill(bool on) override;
    bool isFreezeActive() const { return m_freezeActive; }

    // The weather skins worn in the level, by WarriorType 1 sun to 5 snow.
    bool isWeatherWarriorUsed(int32_t warriorType) const override;
    void setWeatherWarriorUsed(int32_t warriorType) override;
    bool isSuperObjectiveComplete() const override { return m_superObjectiveComplete; }
    bool isFinishAllowed() const override { return m_finishAllowed; }
    // A finishing pause: the victory waits 5000 ms (finishAllowed false, the pause running).
    void startFinishPause() override;
    bool isFinishPauseActive() const { return m_finishPauseActive; }
    float getFinishPauseLeft() const { return m_finishPauseLeftMs; }
    AwardStats* getLevelStats() override { return &m_levelStats; }
    bool isLevelWon() const { return m_levelWon; }

    // The medal clock: ms of level time, ms left to the bronze timing, ms left of the current
    // phase and its length, the medal (1 gold, 2 silver, 3 bronze) the level earns now.
    uint32_t getLevelTime() const { return m_levelTimeMs; }
    float getTimeLeft() const { return m_timeLeftMs; }
    float getPhaseLeft() const { return m_phaseLeftMs; }
    float getPhaseLength() const { return m_phaseLengthMs; }
    int32_t getMedalPhase() const { return m_medalPhase; }
    // The sprite of the current phase, an interface node (borrowed); null without it.
    tov::scene::CSpriteNode* getPhaseBar() const { return m_phaseBar; }
    // The bird over the level, held by the scene; null before the level loads.
    tov::scene::CControlNode* getBirdNode() const { return m_birdNode; }

    // The dictionary key of a weather's use: "use_rain", "use_lightning", "use_sun", "use_wind" or
    // "use_snow" for the WeatherTypes 1 to 5; empty for another value.
    static tov::core::CString getWeatherUseKey(int32_t weatherType);

    // The visible play area in design coordinates, from construction.
    float getPlayLeft() const { return m_playLeft; }
    float getPlayRight() const { return m_playRight; }
    float getPlayBottom() const { return m_playBottom; }

protected:
    // Logs "------ GAME PLAY SCENE DESTRUCTOR", detaches and drops the clouds, releases what the
    // scene holds, empties the interface and detaches the worker template, then logs
    // "------ END DESTRUCTOR " + the current level index, all at INF.
    ~GGamePlayScene() override;

    // The level's first arrival: its data files, the interface, the worker template, the units,
    // the objects, the enemy controller, the towers, the bird, the sounds, the cursors, the start
    // panel and the tutorial. A missing part ("Scene", "altars", "timing_gold", "level_text",
    // "start_panel", "worker_new", the bird's "image", the interface or template file, a child of
    // "altars" that is no tower) skips its step with one ERR line naming it.
    void loadLevel();
    // The load's steps.
    void loadLevelData(int32_t level);
    void loadInterface();
    // Sends the scene manager's attachment through node, which joined the scene after the scene's own.
    void attachToSceneManager(tov::scene::CBaseNode* node);
    void loadWorkerTemplate();
    void bindLevelNodes();
    void bindWeatherTowers();
    void createBird(int32_t level);
    void loadCursorImages();
    void loadTutorial(int32_t level);
    // The medal clock's step, elapsed ms, while the level runs and the freeze skill is off.
    void updateMedalClock(uint32_t elapsed);
    // One medal phase ends: the next phase of length ms and medal, the bar and marker of the
    // phase that ends hidden and slid down, the clock's marks of the next one shown.
    void changeMedalPhase(float length, int32_t medal, const char* bar, const char* marker,
                          const char* nextBar, const char* clockMark, const char* nextClockMark);
    // The objectives panel, once a tick until the level is won: each open objective writes its
    // text into its row "task" + (index + 1); the first complete one is deleted (its row emptied,
    // and for the first three rows hidden with a cue while the rows below move up) and ends the
    // pass. The last one completing wins the level.
    virtual void updateObjectives();
    // The victory sequence, elapsed ms, while the finish is allowed: the first call stops the
    // sound groups 0, 2 and 3, plays "Level_End" and the fireworks, opens the end dialogue and
    // celebrates; 4000 ms later the level results open.
    virtual void updateVictory(uint32_t elapsed);
    // Warriors stand, workers cheer, every enemy takes a hit of 1000 and the first four are
    // struck by "lightning".
    virtual void celebrateFinish();
    // Hands the won level to "scenes/LevelResultsScene.tscn" and navigates there, then merges the
    // level record into the player's totals and saves them. Without a results scene, an ERR line
    // naming the file and no navigation; the record is merged all the same. Once a level.
    void openLevelResults();

    // Closes, in the panel's order of kinds, each kind the level's data does not offer.
    void closeKindsNotOffered();
    // The build panel's direct child named name; null without it.
    tov::scene::CBaseNode* findPanelNode(const tov::core::CString& name) const;
    // Writes value into the interface text node of that name.
    void showStockText(const char* textName, int32_t value);
    // The refreshes after a stock change: the build panel, the object bubble, an open building bubble.
    void refreshAfterStockChange();
    // The stock, total and text of one resource.
    struct SResourceSlot {
        int32_t GGamePlayScene::*stock;
        int32_t GGamePlayScene::*collected;
        const char* textName;
        const char* logLine;
        // Before the stock's value, at each change in play.
        const char* stockLine;
    };
    // Logs the slot's stock after a change in play ("STOCK FOOD 12"): a player outside the
    // program reads it there.
    void logStock(const SResourceSlot& slot) const;
    // True for food, wood and gold.
    static bool isResourceType(int32_t type);
    // The slot of one of those types.
    static const SResourceSlot& getResourceSlot(int32_t type);
    void addResource(const SResourceSlot& slot, int32_t amount);
    void setResourceSlot(const SResourceSlot& slot, int32_t value);
    void spendResourceSlot(const SResourceSlot& slot, int32_t amount);
    // The index of the inventory entry of name; -1 when none.
    int32_t findInventoryEntry(const tov::core::CString& name) const;
    // The first tower of the WeatherType in tower order; null when none.
    GWeatherTowerNode* findTower(int32_t weatherType) const;
    // Pauses or resumes each sound group of groups; nothing without a sound manager.
    static void setSoundGroupsPaused(bool paused, std::initializer_list<int32_t> groups);
    // The cursor image field of a kind; null outside 0 to 5.
    tov::video::CSoftwareImage* getCursorImage(int32_t kind) const;

    // The start panel hidden, "press_to_continue" shown and the play field hit-testable again.
    void dismissStartPanel();
    // Opens "scenes/GameMenuScene.tscn" over the level.
    void openGameMenu();
    // The design point of a window point, through the letterbox of the overlay scene manager.
    tov::core::CVector3d toDesignPoint(int32_t x, int32_t y) const;
    // The carried cloud released at the window point: taken by an object or a warrior, or cast.
    void dropCarriedCloud(int32_t x, int32_t y);

    // The object bubble's needs block ("_need") for a stage: prices times multiplier, needed
    // objects; and its yield block ("_income").
    void fillBubbleNeeds(tov::scene::CBaseNode* needs, const StageDesc& stage, int32_t multiplier) const;
    void fillBubbleIncome(tov::scene::CBaseNode* income, const StageDesc& stage) const;
    // The text part of parent named name set to text and shown; the part, null when there is none.
    static tov::scene::CTextNode* showBubbleText(const tov::scene::CBaseNode* parent, const char* name,
                                                 const tov::core::CStringW& text);
    // A price's tint: opaque dark red when the stock falls short, opaque black otherwise.
    static void tintBubblePrice(tov::scene::CBaseNode* price, bool shortOf);
    // The dictionary text of key; the key itself without a dictionary.
    static tov::core::CStringW getBubbleTitle(const char* key);
    // Hides every direct child of node.
    static void hideBubbleParts(tov::scene::CBaseNode* node);

    tov::core::CArray<tov::core::CString> m_inventoryNames;
    tov::core::CArray<int32_t> m_inventoryCounts;
    // One reference each.
    tov::core::CArray<GWeatherNode*> m_weatherClouds;
    // Nodes of the level scene, not held.
    tov::core::CArray<GWeatherTowerNode*> m_weatherTowers;
    // One reference each.
    tov::video::CSoftwareImage* m_cursorTake = nullptr;
    tov::video::CSoftwareImage* m_cursorNormal = nullptr;
    tov::video::CSoftwareImage* m_cursorHit = nullptr;
    tov::video::CSoftwareImage* m_cursorAttack = nullptr;
    tov::video::CSoftwareImage* m_cursorHeal = nullptr;
    tov::video::CSoftwareImage* m_cursorBuild = nullptr;
    bool m_levelWon = false;
    bool m_finishAllowed = true;
    bool m_finishPauseActive = false;
    bool m_celebrationStarted = false;
    float m_finishPauseLeftMs = 0.0f;
    // Nodes of the level scene, not held.
    tov::core::CArray<CUniversalObjectNode*> m_levelObjects;
    // The level objects by the boxes of their blocking parts.
    mutable tov::scene::CNodeBoxIndex<CUniversalObjectNode> m_blockingIndex;
    int32_t m_farmBuildPresses = 0;
    bool m_sunWarriorUsed = false;
    bool m_rainWarriorUsed = false;
    bool m_windWarriorUsed = false;
    bool m_lightningWarriorUsed = false;
    bool m_snowWarriorUsed = false;
    AwardStats m_levelStats;
    // One reference.
    tov::scene::CControlNode* m_birdNode = nullptr;
    bool m_freezeActive = false;
    int32_t m_freezeElapsedMs = 0;
    bool m_levelRunning = false;
    // Not owned.
    CUniversalObjectNode* m_focusedObject = nullptr;
    CUniversalObjectNode* m_hoveredObject = nullptr;
    tov::scene::CBaseNode* m_bubbleAnchor = nullptr;
    // One reference.
    CObjectConfig* m_objectConfig = nullptr;
    // A node of the level scene, not held.
    CHumanControllerNode* m_humanController = nullptr;
    // Not owned.
    CUniversalObjectNode* m_lumberCamp = nullptr;
    CUniversalObjectNode* m_mill = nullptr;
    CUniversalObjectNode* m_mine = nullptr;
    // One reference.
    CEnemyControllerNode* m_enemyController = nullptr;
    // Not owned.
    CNewEnemyNode* m_hoveredEnemy = nullptr;
    // One reference.
    CLevelTutorial* m_tutorial = nullptr;
    bool m_victoryStarted = false;
    int32_t m_victoryElapsedMs = 0;
    // The level record went into the player's totals.
    bool m_levelRecordMerged = false;
    // One reference each.
    GGameConfiguration* m_gameConfig = nullptr;
    GGraphMov* m_graph = nullptr;
    GBaseScene* m_interfaceNode = nullptr;
    // The child "Scene", not held.
    tov::scene::CSceneNode* m_levelSceneNode = nullptr;
    // One reference.
    tov::scene::CBaseNode* m_workerTemplate = nullptr;
    int32_t m_food = 0;
    int32_t m_gold = 0;
    int32_t m_wood = 0;
    tov::core::CArray<tov::core::CString> m_artefacts;
    // Not owned.
    GWeatherNode* m_carriedCloud = nullptr;
    bool m_levelLoadPending = true;
    bool m_paused = false;
    bool m_startPanelShown = true;
    bool m_finalLevelPanel = false;
    float m_playLeft = 0.0f;
    float m_playRight = 0.0f;
    float m_playBottom = 659.0f;
    // ms.
    uint32_t m_levelTimeMs = 0;
    float m_timeLeftMs = 180000.0f;
    float m_phaseLeftMs = 0.0f;
    float m_phaseLengthMs = 0.0f;
    // An interface sprite, not held.
    tov::scene::CSpriteNode* m_phaseBar = nullptr;
    int32_t m_medalPhase = 1;
    int32_t m_collectedFood = 0;
    int32_t m_collectedWood = 0;
    int32_t m_collectedGold = 0;
    bool m_customCursor = false;
    bool m_timeoutCuePlayed = false;
    // Set once a completed objective was a super-objective.
    bool m_superObjectiveComplete = false;
};

} // namespace game

#pragma once

// What the level rules, the level objects and the units use of the play scene of a running level,
// and what the level rules read of a level object. The play scene and the level object node
// classes implement these interfaces; tests drive recording fakes of them.

#include "engine/core/MathTypes.h"
#include "engine/core/Strings.h"
#include "game/level/ResourceAmounts.h"

#include <cstdint>
#include <functional>

namespace tov {
namespace scene {
class CBaseNode;
class CSceneNode;
} // namespace scene
} // namespace tov

namespace game {

struct AwardStats;
class CObjectConfig;
class CNewEnemyNode;
class CUniversalObjectNode;
class GBaseScene;
class GGameConfiguration;
class GGraphMov;
class GWeatherNode;
class GWeatherTowerNode;
class IEnemyController;
class IHumanController;
struct ObjectDesc;

// What the level rules read of a level object (the universal object node implements it).
class ILevelObject {
public:
    // Its configuration name ("farm", "artef_box", ...).
    virtual tov::core::CString getConfigName() const = 0;
    // Its current stage's 1-based number; -1 without a current stage.
    virtual int32_t getStageIndex() const = 0;
    // Its current stage's name; empty without a current stage.
    virtual tov::core::CString getStageName() const = 0;

protected:
    virtual ~ILevelObject() = default;
};

// The scene of a running level. Objects it hands out are not referenced for the caller and live
// as long as the scene; amounts are whole units, types are ResourceType values.
class IGamePlayScene {
public:
    // The level's road graph and level data; null before the level loads.
    virtual GGraphMov* getGraph() const = 0;
    // The object configuration of "scenes/ObjectsConfig.xml"; null before the level loads.
    virtual CObjectConfig* getObjectConfig() const = 0;
    // The game configuration of "scenes/GameConfiguration.xml".
    virtual GGameConfiguration* getGameConfiguration() const = 0;
    // The level's controllers; null when the level has none.
    virtual IHumanController* getHumanController() const = 0;
    virtual IEnemyController* getEnemyController() const = 0;
    // The current level, 1 to 45.
    virtual int32_t getLevelNumber() const = 0;

    // The level objects in load order; null for an index outside them.
    virtual uint32_t getLevelObjectCount() const = 0;
    virtual ILevelObject* getLevelObject(uint32_t index) const = 0;
    // The first level object standing on the road point; null when none does.
    virtual CUniversalObjectNode* getObjectByPlace(int32_t point) const = 0;
    // The first universal level object, in load order, that accept takes among those that may
    // block a walker at point (absolute coordinates), so that a test of many units asks few
    // objects: accept must refuse every object whose isBlockingAt (point, true) is false, as a
    // test that asks it or isBlockingSpiritAt does. Null when it takes none. Here every universal
    // object is offered.
    virtual CUniversalObjectNode*
    findBlockingObject(const tov::core::CVector3d& point,
                       const std::function<bool(CUniversalObjectNode*)>& accept) const;
    // The weather towers in load order; null for an index outside them.
    virtual uint32_t getWeatherTowerCount() const = 0;
    virtual GWeatherTowerNode* getWeatherTower(uint32_t index) const = 0;
    // The first weather tower of kind sun (3), rain (1), wind (4) or lightning (2); null when none.
    virtual GWeatherTowerNode* getSunTower() const = 0;
    virtual GWeatherTowerNode* getRainTower() const = 0;
    virtual GWeatherTowerNode* getWindTower() const = 0;
    virtual GWeatherTowerNode* getLightningTower() const = 0;

    // The stock; getResource gives 0 for a type other than food, wood and gold.
    virtual int32_t getResource(int32_t type) const = 0;
    virtual int32_t getFood() const = 0;
    virtual int32_t getWood() const = 0;
    virtual int32_t getGold() const = 0;
    virtual SResourceAmounts getResources() const = 0;
    // Raise the stock and the level's collected totals, play the resource cue, refresh the stock
    // texts, the build buttons and the bubbles.
    virtual void addFood(int32_t amount) = 0;
    virtual void addWood(int32_t amount) = 0;
    virtual void addGold(int32_t amount) = 0;
    // Lower the stock, not below 0, and refresh the stock texts, the build buttons and the bubbles.
    virtual void spendFood(int32_t amount) = 0;
    virtual void spendWood(int32_t amount) = 0;
    virtual void spendGold(int32_t amount) = 0;
    // The spend operation of the type; nothing for another type.
    virtual void spendResource(int32_t type, int32_t amount) = 0;
    // A worker's cargo of the type arrives; delivered at the type's delivery building, the amount
    // is multiplied by that building's delivery multiplier.
    virtual void deliverResource(int32_t type, int32_t amount, bool atBuilding) = 0;
    // Record the level object serving as lumber camp, mill or mine (null: none).
    virtual void setLumberCamp(CUniversalObjectNode* object) = 0;
    virtual void setMill(CUniversalObjectNode* object) = 0;
    virtual void setMine(CUniversalObjectNode* object) = 0;
    // The delivery buildings of food, wood and gold; null while the level has none.
    virtual CUniversalObjectNode* getMill() const = 0;
    virtual CUniversalObjectNode* getLumberCamp() const = 0;
    virtual CUniversalObjectNode* getMine() const = 0;

    // The count of the collected inventory object held; 0 when none is.
    virtual int32_t getInventoryCount(const tov::core::CString& name) const = 0;
    // Adds to the inventory and its panel; an empty name or a count of 0 is ignored.
    virtual void addInventoryObject(const tov::core::CString& name, int32_t count) = 0;
    // Removes count from an entry that holds at least that many; ignored otherwise.
    virtual void removeInventoryObject(const tov::core::CString& name, int32_t count) = 0;
    // Appends an artefact to those the player carries.
    virtual void addArtefact(const tov::core::CString& name) = 0;
    // How many carried artefacts have that name.
    virtual int32_t countArtefacts(const tov::core::CString& name) const = 0;

    // The previously focused object loses the focus, the new one (null: none) gains it.
    virtual void setFocusedObject(CUniversalObjectNode* object) = 0;
    // Clears the object mark of every road point, then marks the point of every blocking object.
    virtual void updateBlockedPoints() = 0;
    // Closes (open true) or reopens the build panel entry of a kind ("farm", "mill", ...).
    virtual void showBuildPanel(const tov::core::CString& kind, bool open) = 0;
    // Refreshes the build panel against the stock.
    virtual void updateBuildButtons() = 0;
    // How many times "farm_build" was pressed in the level, less the farm builds given up.
    virtual int32_t getFarmBuildCount() const = 0;
    virtual void setFarmBuildCount(int32_t count) = 0;
    // Fills, places and shows (show) or hides the object bubble for a copy of an object's record.
    virtual void showObjectBubble(const ObjectDesc& record, const tov::core::CVector3d& position,
                                  bool show) = 0;
    virtual void hideObjectBubble() = 0;
    // Asks the hovered object to show its bubble again, or hides the bubble without one.
    virtual void refreshObjectBubble() = 0;
    // Hides the building bubble.
    virtual void hideBuildingBubble() = 0;
    // The interface's "focus_bubble" node; null when it has none.
    virtual tov::scene::CBaseNode* findFocusBubble() const = 0;
    // The interface overlay of "levels/Interface.tscn"; null before the level loads.
    virtual GBaseScene* getInterfaceNode() const = 0;
    // The scene's child "Scene" that holds the play field; null before the level loads.
    virtual tov::scene::CSceneNode* getLevelSceneNode() const = 0;
    // The hidden node whose children and states every worker is made from; null before the level
    // loads.
    virtual tov::scene::CBaseNode* getWorkerTemplate() const = 0;
    // Opens the dialog scene over the level with the text key and the two speakers.
    virtual void showDialog(const tov::core::CString& key, const tov::core::CStringW& left,
                            const tov::core::CStringW& right) = 0;
    // Plays one of the six interface cues (index 0 to 5).
    virtual void playSound(int32_t index) = 0;
    // The pointer's cursor kind: 0 normal, 1 take, 2 hit, 3 build, 4 attack, 5 heal.
    virtual void setCursor(int32_t kind) = 0;
    // The enemy under the pointer, borrowed; null when none. The enemy controller clears it before
    // an enemy leaves the level.
    virtual CNewEnemyNode* getHoveredEnemy() const = 0;
    virtual void setHoveredEnemy(CNewEnemyNode* enemy) = 0;

    // A new cloud of the weather type in the play field, held by the scene until removed.
    virtual GWeatherNode* createWeatherNode(int32_t weatherType) = 0;
    // Re-arms the towers of the cloud's kind, counts the cloud, detaches and drops it.
    virtual void removeWeatherNode(GWeatherNode* cloud) = 0;
    // Removes every cloud in flight, last first, breaking the weather of its towers.
    virtual void cancelActiveWeathers() = 0;
    // Starts or ends the freeze skill (the enemy spawn timers and the medal clock stand still).
    virtual void setFreezeSkill(bool on) = 0;

    // Whether a warrior of the level wore the skin of that WarriorType (1 sun to 5 snow); false
    // at level start.
    virtual bool isWeatherWarriorUsed(int32_t warriorType) const = 0;
    // Records that a warrior wore that skin; nothing for another value.
    virtual void setWeatherWarriorUsed(int32_t warriorType) = 0;
    // Set once a completed objective was a super-objective; false at level start.
    virtual bool isSuperObjectiveComplete() const = 0;
    // The victory check: while false a won level does not start its victory sequence.
    virtual bool isFinishAllowed() const = 0;
    // Clears the victory check for a finishing pause of 5000 ms.
    virtual void startFinishPause() = 0;
    // The award record of the running level, held by the scene; never null for a scene of a level.
    virtual AwardStats* getLevelStats() = 0;

protected:
    virtual ~IGamePlayScene() = default;
};

} // namespace game

#pragma once

// Recording fakes of what the level rules and the level objects call: the play scene, the two
// controllers, the walkers and a level object. Each fake writes every call it receives to its log
// as one line, the operation's name and its arguments separated by spaces ("addFood 5",
// "walkPath 0 3 graph (1, 2, 0)"); pointers show as "null" or by what they are ("object", "graph").
// Queries are not logged; they answer from the public fields the test sets.

#include "engine/core/MathTypes.h"
#include "engine/core/Strings.h"
#include "engine/scene/ControlNode.h"
#include "game/level/PlayScene.h"
#include "game/level/Units.h"

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace tov {
namespace scene {
class CNodeFactory;
} // namespace scene

namespace test {

// Calls in the order they arrived.
struct SCallLog {
    std::vector<std::string> calls;
};

// What every fake shares: its log, its own unless shared with other fakes so that one log shows
// the order across them.
class CRecordingFake {
public:
    CRecordingFake() = default;
    CRecordingFake(const CRecordingFake&) = delete;
    CRecordingFake& operator=(const CRecordingFake&) = delete;

    SCallLog& log() { return *m_log; }
    // The calls so far.
    const std::vector<std::string>& calls() const { return m_log->calls; }
    // Writes to log from now on; it must outlive the fake.
    void shareLog(SCallLog& log) { m_log = &log; }

protected:
    ~CRecordingFake() = default;
    void record(std::string call) { m_log->calls.push_back(std::move(call)); }

private:
    SCallLog m_ownLog;
    SCallLog* m_log = &m_ownLog;
};

// The text of one argument in a call line.
std::string callArgument(int32_t value);
std::string callArgument(uint32_t value);
std::string callArgument(bool value);
std::string callArgument(float value);
std::string callArgument(const core::CString& value);
std::string callArgument(const core::CStringW& value);
std::string callArgument(const core::CVector3d& value);
std::string callArgument(const game::GGraphMov* graph);
std::string callArgument(const game::CUniversalObjectNode* object);
std::string callArgument(const game::GWeatherNode* cloud);

// A call line: the name, then each argument's text after a space.
template <class... A> std::string callLine(const char* name, const A&... arguments) {
    std::string line = name;
    ((line += " ", line += callArgument(arguments)), ...);
    return line;
}

// A level object as the level rules read it.
class CFakeLevelObject : public game::ILevelObject {
public:
    CFakeLevelObject(const char* configName, int32_t stageIndex, const char* stageName = "")
        : configName(configName), stageIndex(stageIndex), stageName(stageName) {}

    core::CString getConfigName() const override { return configName; }
    int32_t getStageIndex() const override { return stageIndex; }
    core::CString getStageName() const override { return stageName; }

    core::CString configName;
    int32_t stageIndex;
    core::CString stageName;
};

// A walker: logs every call; update answers walking.
class CFakeWalker : public virtual game::IWalker, public CRecordingFake {
public:
    bool update(uint32_t elapsedMs) override;
    void walkPath(int32_t fromPoint, int32_t toPoint, game::GGraphMov* graph,
                  const core::CVector3d& offset) override;
    void goToPoint(int32_t destination, game::GGraphMov* graph, const core::CVector3d& offset) override;
    void setAnimationPrefix(const core::CString& prefix) override;
    void setDirection(const core::CString& direction) override;
    void faceTowards(const core::CVector3d& point) override;
    void playMoveAnimation() override;
    void playStaticAnimation(const core::CString& prefix) override;
    void setPathOffset(const core::CVector3d& offset) override;
    void setSpeed(float speed) override;
    core::CVector3d getTargetOffset() const override { return targetOffset; }

    bool walking = false;
    core::CVector3d targetOffset;
};

// A people walker node as level objects make it through the node factory: a control that logs its
// walker calls.
class CFakePeopleNode : public scene::CControlNode, public CFakeWalker {
public:
    CFakePeopleNode(const content::CCreationParams& params, scene::CBaseNode* parent,
                    scene::CSceneManager* sceneManager)
        : scene::CControlNode(params, parent, sceneManager) {}

protected:
    ~CFakePeopleNode() override = default;
};

// Registers CFakePeopleNode under "GPeopleNode" with factory; a class registered under that name
// before stays.
void registerFakePeopleNode(scene::CNodeFactory* factory);

// A worker: also keeps its state and cargo.
class CFakeWorker : public CFakeWalker, public game::IWorker {
public:
    void setWorkTime(int32_t durationMs) override;
    void setState(int32_t state) override;
    void setCargo(int32_t food, int32_t wood, int32_t gold) override;
    void stopWork() override;

    int32_t state = 0;
    int32_t cargoFood = 0;
    int32_t cargoWood = 0;
    int32_t cargoGold = 0;
};

// A worker that is a node too, so that its parts ("dust") can be reached.
class CFakeWorkerNode : public scene::CBaseNode, public CFakeWorker {
public:
    CFakeWorkerNode(const content::CCreationParams& params, scene::CBaseNode* parent,
                    scene::CSceneManager* sceneManager)
        : scene::CBaseNode(params, parent, sceneManager) {}

protected:
    ~CFakeWorkerNode() override = default;
};

// A warrior: takeHit answers beatenByHit.
class CFakeWarrior : public CFakeWalker, public game::IWarrior {
public:
    int32_t getWeatherType() const override { return weatherType; }
    bool takeHit(int32_t damage) override;

    int32_t weatherType = 0;
    bool beatenByHit = false;
};

// An enemy: takeHit answers dies.
class CFakeEnemy : public CFakeWalker, public game::IEnemy {
public:
    int32_t getKind() const override { return kind; }
    int32_t getState() const override { return state; }
    void attackTarget() override;
    bool takeHit(int32_t damage, int32_t blastDelayMs) override;
    // Answers inZone, whatever the point.
    bool isPointInZone(const core::CVector3d& point, bool ignoreFrozen) override;
    void pauseForScare() override;

    int32_t kind = 0;
    int32_t state = 0;
    bool dies = false;
    bool inZone = false;
};

// An enemy that is a node too, so that it has a place on the field and a Visible flag.
class CFakeEnemyNode : public scene::CBaseNode, public CFakeEnemy {
public:
    CFakeEnemyNode(const content::CCreationParams& params, scene::CBaseNode* parent,
                   scene::CSceneManager* sceneManager)
        : scene::CBaseNode(params, parent, sceneManager) {}

protected:
    ~CFakeEnemyNode() override = default;
};

class CFakeHumanController : public game::IHumanController, public CRecordingFake {
public:
    uint32_t getWorkerCount() const override { return workerCount; }
    // warriorCount while no warriors are listed, else their number.
    uint32_t getWarriorCount() const override;
    // The entry of warriors; null outside them.
    game::IWarrior* getWarrior(uint32_t index) const override;
    int32_t getHomePoint() const override { return homePoint; }
    float getWorkSpeedFactor() const override { return workSpeedFactor; }
    // Logged; answers pathFromHomeFree.
    bool isPathFromHomeFree(int32_t point, bool mark) override;
    bool sendNearestWorker(game::CUniversalObjectNode* object, bool pay) override;
    bool sendNearestWarrior(game::CUniversalObjectNode* object, bool pay) override;
    void releaseWorkersOf(game::CUniversalObjectNode* object, bool all) override;
    void dropUnreachableRequests() override;
    void addWorker(int32_t fromPoint) override;
    void recallUndeliverableWorkers() override;
    void scareAllWorkers() override;
    void setSlowEffect(bool on) override;
    void setSpeedSkill(bool on) override;
    void setWarriorsWeather(int32_t warriorType) override;
    void showWarriorArrows() override;

    uint32_t workerCount = 0;
    uint32_t warriorCount = 0;
    // Not owned.
    std::vector<game::IWarrior*> warriors;
    int32_t homePoint = 0;
    float workSpeedFactor = 1.0f;
    bool pathFromHomeFree = true;
};

class CFakeEnemyController : public game::IEnemyController, public CRecordingFake {
public:
    uint32_t getEnemyCount() const override { return static_cast<uint32_t>(enemies.size()); }
    game::IEnemy* getEnemy(uint32_t index) const override;
    int32_t getKilledCount() const override { return killedCount; }
    void spawnEnemy(const core::CString& kind, int32_t point) override;
    void spawnAtPoint(int32_t point) override;
    void spawnAtAllPoints() override;
    void showEnemyArrows() override;

    // Not owned.
    std::vector<game::IEnemy*> enemies;
    int32_t killedCount = 0;
};

// A play scene. The stock, the inventory and the artefacts follow the scene's rules (spends stop
// at 0, an inventory entry is removed only when it holds enough), so sequences of calls can be
// checked by their result as well as by the log.
class CFakePlayScene : public game::IGamePlayScene, public CRecordingFake {
public:
    game::GGraphMov* getGraph() const override { return graph; }
    game::CObjectConfig* getObjectConfig() const override { return objectConfig; }
    game::GGameConfiguration* getGameConfiguration() const override { return gameConfiguration; }
    game::IHumanController* getHumanController() const override { return humanController; }
    game::IEnemyController* getEnemyController() const override { return enemyController; }
    int32_t getLevelNumber() const override { return levelNumber; }

    uint32_t getLevelObjectCount() const override { return static_cast<uint32_t>(levelObjects.size()); }
    game::ILevelObject* getLevelObject(uint32_t index) const override;
    // The entry of objectsByPlace; null without one.
    game::CUniversalObjectNode* getObjectByPlace(int32_t point) const override;
    uint32_t getWeatherTowerCount() const override { return static_cast<uint32_t>(weatherTowers.size()); }
    game::GWeatherTowerNode* getWeatherTower(uint32_t index) const override;
    game::GWeatherTowerNode* getSunTower() const override { return sunTower; }
    game::GWeatherTowerNode* getRainTower() const override { return rainTower; }
    game::GWeatherTowerNode* getWindTower() const override { return windTower; }
    game::GWeatherTowerNode* getLightningTower() const override { return lightningTower; }

    int32_t getResource(int32_t type) const override;
    int32_t getFood() const override { return food; }
    int32_t getWood() const override { return wood; }
    int32_t getGold() const override { return gold; }
    game::SResourceAmounts getResources() const override { return {food, wood, gold}; }
    void addFood(int32_t amount) override;
    void addWood(int32_t amount) override;
    void addGold(int32_t amount) override;
    void spendFood(int32_t amount) override;
    void spendWood(int32_t amount) override;
    void spendGold(int32_t amount) override;
    void spendResource(int32_t type, int32_t amount) override;
    void deliverResource(int32_t type, int32_t amount, bool atBuilding) override;
    void setLumberCamp(game::CUniversalObjectNode* object) override;
    void setMill(game::CUniversalObjectNode* object) override;
    void setMine(game::CUniversalObjectNode* object) override;
    // The objects the setters gave last.
    game::CUniversalObjectNode* getMill() const override { return mill; }
    game::CUniversalObjectNode* getLumberCamp() const override { return lumberCamp; }
    game::CUniversalObjectNode* getMine() const override { return mine; }

    int32_t getInventoryCount(const core::CString& name) const override;
    void addInventoryObject(const core::CString& name, int32_t count) override;
    void removeInventoryObject(const core::CString& name, int32_t count) override;
    void addArtefact(const core::CString& name) override;
    int32_t countArtefacts(const core::CString& name) const override;

    void setFocusedObject(game::CUniversalObjectNode* object) override;
    void updateBlockedPoints() override;
    void showBuildPanel(const core::CString& kind, bool open) override;
    void updateBuildButtons() override;
    int32_t getFarmBuildCount() const override { return farmBuildCount; }
    void setFarmBuildCount(int32_t count) override;
    void showObjectBubble(const game::ObjectDesc& record, const core::CVector3d& position,
                          bool show) override;
    void hideObjectBubble() override;
    void refreshObjectBubble() override;
    void hideBuildingBubble() override;
    scene::CBaseNode* findFocusBubble() const override { return focusBubble; }
    game::GBaseScene* getInterfaceNode() const override { return interfaceNode; }
    scene::CSceneNode* getLevelSceneNode() const override { return levelSceneNode; }
    scene::CBaseNode* getWorkerTemplate() const override { return workerTemplate; }
    void showDialog(const core::CString& key, const core::CStringW& left,
                    const core::CStringW& right) override;
    void playSound(int32_t index) override;
    // Logged.
    void setCursor(int32_t kind) override;
    game::CNewEnemyNode* getHoveredEnemy() const override { return hoveredEnemy; }
    void setHoveredEnemy(game::CNewEnemyNode* enemy) override { hoveredEnemy = enemy; }

    // Logged; answers what makeCloud makes when it is set, else nextCloud.
    game::GWeatherNode* createWeatherNode(int32_t weatherType) override;
    void removeWeatherNode(game::GWeatherNode* cloud) override;
    void cancelActiveWeathers() override;
    void setFreezeSkill(bool on) override;

    bool isWeatherWarriorUsed(int32_t warriorType) const override;
    void setWeatherWarriorUsed(int32_t warriorType) override;
    bool isSuperObjectiveComplete() const override { return superObjectiveComplete; }
    bool isFinishAllowed() const override { return finishAllowed; }
    void startFinishPause() override;
    game::AwardStats* getLevelStats() override { return levelStats; }

    // None of these is owned.
    game::GGraphMov* graph = nullptr;
    game::CObjectConfig* objectConfig = nullptr;
    game::GGameConfiguration* gameConfiguration = nullptr;
    game::IHumanController* humanController = nullptr;
    game::IEnemyController* enemyController = nullptr;
    int32_t levelNumber = 1;
    std::vector<game::ILevelObject*> levelObjects;
    std::map<int32_t, game::CUniversalObjectNode*> objectsByPlace;
    std::vector<game::GWeatherTowerNode*> weatherTowers;
    game::GWeatherTowerNode* sunTower = nullptr;
    game::GWeatherTowerNode* rainTower = nullptr;
    game::GWeatherTowerNode* windTower = nullptr;
    game::GWeatherTowerNode* lightningTower = nullptr;
    scene::CBaseNode* focusBubble = nullptr;
    game::GBaseScene* interfaceNode = nullptr;
    scene::CSceneNode* levelSceneNode = nullptr;
    scene::CBaseNode* workerTemplate = nullptr;
    game::CUniversalObjectNode* mill = nullptr;
    game::CUniversalObjectNode* lumberCamp = nullptr;
    game::CUniversalObjectNode* mine = nullptr;
    game::GWeatherNode* nextCloud = nullptr;
    std::function<game::GWeatherNode*(int32_t weatherType)> makeCloud;
    game::AwardStats* levelStats = nullptr;
    game::CNewEnemyNode* hoveredEnemy = nullptr;

    int32_t food = 0;
    int32_t wood = 0;
    int32_t gold = 0;
    int32_t farmBuildCount = 0;
    // By name, in name order.
    std::map<std::string, int32_t> inventory;
    std::vector<std::string> artefacts;
    // By WarriorType, 1 sun to 5 snow.
    bool weatherWarriorUsed[6] = {};
    bool superObjectiveComplete = false;
    bool finishAllowed = true;
};

} // namespace test
} // namespace tov

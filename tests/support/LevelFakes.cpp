/*
 * Turns calls on the fakes into log lines and keeps the small amount of state that tests read
 * back. A call's arguments pass through the callArgument overloads into callLine, and record
 * appends the finished line to the log in use, the fake's own or a shared one. Many operations end
 * there, so their effects on the game must be set up by the test through the public fields. Where
 * an operation also changes fields, it records first, so a call that changes nothing still shows
 * in the log. The fakes don't call one another, even when a play scene holds pointers to the
 * controllers.
 */
#include "tests/support/LevelFakes.h"

#include "engine/scene/NodeFactory.h"
#include "game/level/ResourceAmounts.h"
#include "tests/support/XmlSupport.h"

#include <algorithm>
#include <sstream>

namespace tov {
namespace test {

std::string callArgument(int32_t value) {
    return std::to_string(value);
}

std::string callArgument(uint32_t value) {
    return std::to_string(value);
}

// Overload choice matters here: a string literal or a pointer type without its own overload
// converts to bool before a CString is considered, and would be logged as "true". Wrap literals in
// a CString and add an overload for a new pointer type.
std::string callArgument(bool value) {
    return value ? "true" : "false";
}

// A default stream keeps six significant digits and drops trailing zeros, so 1.0f is logged as "1"
// and 0.5f as "0.5", where std::to_string would give "1.000000". Expected lines in tests depend on
// this form.
std::string callArgument(float value) {
    std::ostringstream text;
    text << value;
    return text.str();
}

std::string callArgument(const core::CString& value) {
    return value.c_str();
}

std::string callArgument(const core::CStringW& value) {
    return utf8(units(value));
}

// The text has spaces of its own, so a call line can't be split at spaces to get its arguments
// back.
std::string callArgument(const core::CVector3d& value) {
    return "(" + callArgument(value.x) + ", " + callArgument(value.y) + ", " + callArgument(value.z) + ")";
}

// Two different graphs give the same text, so the log shows that a graph was passed but not which
// one. The object and cloud overloads work the same way.
std::string callArgument(const game::GGraphMov* graph) {
    return graph != nullptr ? "graph" : "null";
}

std::string callArgument(const game::CUniversalObjectNode* object) {
    return object != nullptr ? "object" : "null";
}

std::string callArgument(const game::GWeatherNode* cloud) {
    return cloud != nullptr ? "cloud" : "null";
}

// Walkers.

bool CFakeWalker::update(uint32_t elapsedMs) {
    record(callLine("update", elapsedMs));
    // No method of the walker changes walking: it keeps its answer, even after walkPath or
    // goToPoint, until the test sets another.
    return walking;
}

void CFakeWalker::walkPath(int32_t fromPoint, int32_t toPoint, game::GGraphMov* graph,
                           const core::CVector3d& offset) {
    record(callLine("walkPath", fromPoint, toPoint, graph, offset));
}

void CFakeWalker::goToPoint(int32_t destination, game::GGraphMov* graph, const core::CVector3d& offset) {
    record(callLine("goToPoint", destination, graph, offset));
}

void CFakeWalker::setAnimationPrefix(const core::CString& prefix) {
    record(callLine("setAnimationPrefix", prefix));
}

void CFakeWalker::setDirection(const core::CString& direction) {
    record(callLine("setDirection", direction));
}

void CFakeWalker::faceTowards(const core::CVector3d& point) {
    record(callLine("faceTowards", point));
}

void CFakeWalker::playMoveAnimation() {
    record(callLine("playMoveAnimation"));
}

void CFakeWalker::playStaticAnimation(const core::CString& prefix) {
    record(callLine("playStaticAnimation", prefix));
}

void CFakeWalker::setPathOffset(const core::CVector3d& offset) {
    record(callLine("setPathOffset", offset));
}

void CFakeWalker::setSpeed(float speed) {
    record(callLine("setSpeed", speed));
}

void registerFakePeopleNode(scene::CNodeFactory* factory) {
    factory->registerClass(core::CStringW(u"GPeopleNode"), [](const content::CCreationParams& params) {
        // The cast makes the lambda return a CBaseNode pointer instead of a CFakePeopleNode one.
        // Nodes made this way start with neither a parent nor a scene manager.
        return static_cast<scene::CBaseNode*>(new CFakePeopleNode(params, nullptr, nullptr));
    });
}

void CFakeWorker::setWorkTime(int32_t durationMs) {
    record(callLine("setWorkTime", durationMs));
}

// The parameter can't be called state as in the declaration, since it would then hide the field
// that has to be assigned.
void CFakeWorker::setState(int32_t newState) {
    record(callLine("setState", newState));
    state = newState;
}

// Replaces the whole load and doesn't add to it: (5, 0, 0) followed by (0, 3, 0) leaves only 3
// wood.
void CFakeWorker::setCargo(int32_t food, int32_t wood, int32_t gold) {
    record(callLine("setCargo", food, wood, gold));
    cargoFood = food;
    cargoWood = wood;
    cargoGold = gold;
}

// State and cargo stay as they were.
void CFakeWorker::stopWork() {
    record(callLine("stopWork"));
}

// Damage isn't added up over calls; the answer depends on beatenByHit alone.
bool CFakeWarrior::takeHit(int32_t damage) {
    record(callLine("takeHit", damage));
    return beatenByHit;
}

void CFakeEnemy::attackTarget() {
    record(callLine("attackTarget"));
}

bool CFakeEnemy::takeHit(int32_t damage, int32_t blastDelayMs) {
    record(callLine("takeHit", damage, blastDelayMs));
    return dies;
}

// Leaves no line in the log although it isn't const, so a test can't count these queries.
bool CFakeEnemy::isPointInZone(const core::CVector3d&, bool) {
    return inZone;
}

void CFakeEnemy::pauseForScare() {
    // The bare name equals what callLine returns for a call without arguments.
    record("pauseForScare");
}

// Controllers.

uint32_t CFakeHumanController::getWarriorCount() const {
    // With two warriors listed and warriorCount at 7 the answer is 2. With none listed it is 7,
    // and getWarrior then gives null for each of those indices, so code that walks the warriors
    // needs the list filled.
    return warriors.empty() ? warriorCount : static_cast<uint32_t>(warriors.size());
}

game::IWarrior* CFakeHumanController::getWarrior(uint32_t index) const {
    return index < warriors.size() ? warriors[index] : nullptr;
}

bool CFakeHumanController::isPathFromHomeFree(int32_t point, bool mark) {
    record(callLine("isPathFromHomeFree", point, mark));
    return pathFromHomeFree;
}

// Reports success even with workerCount at 0, and pay takes nothing from a play scene's stock.
bool CFakeHumanController::sendNearestWorker(game::CUniversalObjectNode* object, bool pay) {
    record(callLine("sendNearestWorker", object, pay));
    return true;
}

bool CFakeHumanController::sendNearestWarrior(game::CUniversalObjectNode* object, bool pay) {
    record(callLine("sendNearestWarrior", object, pay));
    return true;
}

void CFakeHumanController::releaseWorkersOf(game::CUniversalObjectNode* object, bool all) {
    record(callLine("releaseWorkersOf", object, all));
}

void CFakeHumanController::dropUnreachableRequests() {
    record("dropUnreachableRequests");
}

// Leaves workerCount alone; a test that expects one more worker has to raise it.
void CFakeHumanController::addWorker(int32_t fromPoint) {
    record(callLine("addWorker", fromPoint));
}

void CFakeHumanController::recallUndeliverableWorkers() {
    record(callLine("recallUndeliverableWorkers"));
}

void CFakeHumanController::scareAllWorkers() {
    record(callLine("scareAllWorkers"));
}

void CFakeHumanController::setSlowEffect(bool on) {
    record(callLine("setSlowEffect", on));
}

void CFakeHumanController::setSpeedSkill(bool on) {
    record(callLine("setSpeedSkill", on));
}

void CFakeHumanController::setWarriorsWeather(int32_t warriorType) {
    record(callLine("setWarriorsWeather", warriorType));
}

void CFakeHumanController::showWarriorArrows() {
    record(callLine("showWarriorArrows"));
}

game::IEnemy* CFakeEnemyController::getEnemy(uint32_t index) const {
    return index < enemies.size() ? enemies[index] : nullptr;
}

// Adds nothing to enemies, so getEnemyCount stays the same until the test lists an enemy itself.
void CFakeEnemyController::spawnEnemy(const core::CString& kind, int32_t point) {
    record(callLine("spawnEnemy", kind, point));
}

void CFakeEnemyController::spawnAtPoint(int32_t point) {
    record(callLine("spawnAtPoint", point));
}

void CFakeEnemyController::spawnAtAllPoints() {
    record(callLine("spawnAtAllPoints"));
}

void CFakeEnemyController::showEnemyArrows() {
    record(callLine("showEnemyArrows"));
}

// The play scene.

namespace {

// The stock field of a resource type; null for another type.
int32_t* stockOf(CFakePlayScene& scene, int32_t type) {
    switch (type) {
    case game::RESOURCE_FOOD:
        return &scene.food;
    case game::RESOURCE_WOOD:
        return &scene.wood;
    case game::RESOURCE_GOLD:
        return &scene.gold;
    default:
        return nullptr;
    }
}

// Stops at 0 instead of refusing: spending 5 from a stock of 3 leaves 0, with no sign to the
// caller that 2 were lacking.
void spend(int32_t& stock, int32_t amount) {
    stock = std::max(stock - amount, 0);
}

} // namespace

game::ILevelObject* CFakePlayScene::getLevelObject(uint32_t index) const {
    return index < levelObjects.size() ? levelObjects[index] : nullptr;
}

game::CUniversalObjectNode* CFakePlayScene::getObjectByPlace(int32_t point) const {
    const auto found = objectsByPlace.find(point);
    // Looks up with find because operator[] would insert a null entry for an unknown point and
    // can't be used in a const method.
    return found != objectsByPlace.end() ? found->second : nullptr;
}

game::GWeatherTowerNode* CFakePlayScene::getWeatherTower(uint32_t index) const {
    return index < weatherTowers.size() ? weatherTowers[index] : nullptr;
}

// Repeats the switch of stockOf, which needs a scene it may change and so can't be called from a
// const method. An unknown type counts as 0.
int32_t CFakePlayScene::getResource(int32_t type) const {
    switch (type) {
    case game::RESOURCE_FOOD:
        return food;
    case game::RESOURCE_WOOD:
        return wood;
    case game::RESOURCE_GOLD:
        return gold;
    default:
        return 0;
    }
}

// The lower limit of 0 holds for spending only: a negative amount passed to one of the add methods
// can take the stock below it.
void CFakePlayScene::addFood(int32_t amount) {
    record(callLine("addFood", amount));
    food += amount;
}

void CFakePlayScene::addWood(int32_t amount) {
    record(callLine("addWood", amount));
    wood += amount;
}

void CFakePlayScene::addGold(int32_t amount) {
    record(callLine("addGold", amount));
    gold += amount;
}

void CFakePlayScene::spendFood(int32_t amount) {
    record(callLine("spendFood", amount));
    spend(food, amount);
}

void CFakePlayScene::spendWood(int32_t amount) {
    record(callLine("spendWood", amount));
    spend(wood, amount);
}

void CFakePlayScene::spendGold(int32_t amount) {
    record(callLine("spendGold", amount));
    spend(gold, amount);
}

void CFakePlayScene::spendResource(int32_t type, int32_t amount) {
    record(callLine("spendResource", type, amount));
    // Goes to the stock directly and not through spendFood and its siblings, which would log a
    // second line for the same call. An unknown type is logged but spends nothing.
    if (int32_t* stock = stockOf(*this, type)) {
        spend(*stock, amount);
    }
}

// The stock doesn't grow here; a test that wants the goods to arrive has to add them.
void CFakePlayScene::deliverResource(int32_t type, int32_t amount, bool atBuilding) {
    record(callLine("deliverResource", type, amount, atBuilding));
}

// The last object wins, and null clears the field. The mill and the mine follow the same rule.
void CFakePlayScene::setLumberCamp(game::CUniversalObjectNode* object) {
    record(callLine("setLumberCamp", object));
    lumberCamp = object;
}

void CFakePlayScene::setMill(game::CUniversalObjectNode* object) {
    record(callLine("setMill", object));
    mill = object;
}

void CFakePlayScene::setMine(game::CUniversalObjectNode* object) {
    record(callLine("setMine", object));
    mine = object;
}

int32_t CFakePlayScene::getInventoryCount(const core::CString& name) const {
    const auto found = inventory.find(name.c_str());
    return found != inventory.end() ? found->second : 0;
}

void CFakePlayScene::addInventoryObject(const core::CString& name, int32_t count) {
    record(callLine("addInventoryObject", name, count));
    // The check keeps operator[] from creating an entry for an empty name or a count of 0.
    if (!name.empty() && count != 0) {
        inventory[name.c_str()] += count;
    }
}

void CFakePlayScene::removeInventoryObject(const core::CString& name, int32_t count) {
    record(callLine("removeInventoryObject", name, count));
    const auto found = inventory.find(name.c_str());
    // Removal is all or nothing: with 2 held, removing 3 leaves 2. The test against end() must
    // come before found->second is read.
    if (name.empty() || count == 0 || found == inventory.end() || found->second < count) {
        return;
    }
    found->second -= count;
    // A used-up entry goes away, so the map compares equal to one that never had the name.
    if (found->second == 0) {
        inventory.erase(found);
    }
}

void CFakePlayScene::addArtefact(const core::CString& name) {
    record(callLine("addArtefact", name));
    // Duplicates are kept, since countArtefacts counts the entries with the same name.
    artefacts.push_back(name.c_str());
}

int32_t CFakePlayScene::countArtefacts(const core::CString& name) const {
    return static_cast<int32_t>(std::count(artefacts.begin(), artefacts.end(), name.c_str()));
}

void CFakePlayScene::setFocusedObject(game::CUniversalObjectNode* object) {
    record(callLine("setFocusedObject", object));
}

void CFakePlayScene::updateBlockedPoints() {
    record(callLine("updateBlockedPoints"));
}

void CFakePlayScene::showBuildPanel(const core::CString& kind, bool open) {
    record(callLine("showBuildPanel", kind, open));
}

void CFakePlayScene::updateBuildButtons() {
    record(callLine("updateBuildButtons"));
}

void CFakePlayScene::setFarmBuildCount(int32_t count) {
    record(callLine("setFarmBuildCount", count));
    farmBuildCount = count;
}

// The description is left out of the line, as callArgument has no overload for it.
void CFakePlayScene::showObjectBubble(const game::ObjectDesc&, const core::CVector3d& position, bool show) {
    record(callLine("showObjectBubble", position, show));
}

void CFakePlayScene::hideObjectBubble() {
    record(callLine("hideObjectBubble"));
}

void CFakePlayScene::refreshObjectBubble() {
    record(callLine("refreshObjectBubble"));
}

void CFakePlayScene::hideBuildingBubble() {
    record(callLine("hideBuildingBubble"));
}

void CFakePlayScene::showDialog(const core::CString& key, const core::CStringW& left,
                                const core::CStringW& right) {
    record(callLine("showDialog", key, left, right));
}

void CFakePlayScene::playSound(int32_t index) {
    record(callLine("playSound", index));
}

void CFakePlayScene::setCursor(int32_t kind) {
    record(callLine("setCursor", kind));
}

game::GWeatherNode* CFakePlayScene::createWeatherNode(int32_t weatherType) {
    record(callLine("createWeatherNode", weatherType));
    // The call is already logged at this point, so lines that makeCloud writes to a shared log
    // come after it. nextCloud isn't cleared, so repeated calls return the same cloud.
    return makeCloud ? makeCloud(weatherType) : nextCloud;
}

void CFakePlayScene::removeWeatherNode(game::GWeatherNode* cloud) {
    record(callLine("removeWeatherNode", cloud));
}

void CFakePlayScene::cancelActiveWeathers() {
    record(callLine("cancelActiveWeathers"));
}

void CFakePlayScene::setFreezeSkill(bool on) {
    record(callLine("setFreezeSkill", on));
}

bool CFakePlayScene::isWeatherWarriorUsed(int32_t warriorType) const {
    // The range test comes first and guards the array, which has six elements with index 0 unused:
    // types 0 and 6 answer false without a read.
    return warriorType >= 1 && warriorType <= 5 && weatherWarriorUsed[warriorType];
}

void CFakePlayScene::setWeatherWarriorUsed(int32_t warriorType) {
    record(callLine("setWeatherWarriorUsed", warriorType));
    if (warriorType >= 1 && warriorType <= 5) {
        weatherWarriorUsed[warriorType] = true;
    }
}

void CFakePlayScene::startFinishPause() {
    record(callLine("startFinishPause"));
    // Nothing in this class allows finishing again; the test has to set finishAllowed back to true
    // to play the end of the pause.
    finishAllowed = false;
}

} // namespace test
} // namespace tov

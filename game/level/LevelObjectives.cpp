/*
 * Turns "Objective" elements into objects that judge the play scene passed to them. The type text
 * selects a factory from a table, the new object reads its attributes, and only then does its
 * visibility decide which of two lists owns it. The counting kinds store their progress in the
 * completion test, so their row text is only as fresh as the last test, while the collect and
 * some-warriors kinds ask the scene again for each text. Promotion moves a pointer from the hidden
 * to the shown list without touching the object, and reloading or destroying the lists deletes
 * what both still hold.
 */
#include "game/level/LevelObjectives.h"

#include "engine/core/Logger.h"
#include "engine/io/Dictionary.h"
#include "engine/io/XmlReader.h"
#include "engine/platform/EngineServices.h"
#include "game/level/DataReader.h"
#include "game/level/PlayScene.h"
#include "game/level/Units.h"
#include "game/level/WeatherNames.h"

#include <string>

namespace game {

using namespace tov;
using core::CString;
using core::CStringW;

namespace {

// These texts are matched against "Type" in the file, and some also serve as dictionary keys,
// promotion keys or log labels, so changing one can affect several uses.
const char kUniversal[] = "Obj_universal";
const char kCollectGold[] = "Obj_collect_gold";
const char kCollectWood[] = "Obj_collect_wood";
const char kCollectFood[] = "Obj_collect_food";
const char kAddWarrior[] = "Obj_add_warrior";
const char kAddSomeWarrior[] = "Obj_add_some_warrior";
const char kKillEnemy[] = "Obj_kill_enemy";
const char kIncomeStr[] = "Obj_income_str";
const char kWeatherWarrior[] = "Obj_weather_warrior";

// Takes 64 bits so that callers can pass a difference of two 32-bit amounts without overflow. A
// negative value keeps its minus sign.
CStringW decimalText(int64_t value) {
    return CStringW(std::to_string(value).c_str());
}

// The dictionary text of key with its first mark replaced by number (empty: no number) and the
// next three marks removed.
CStringW formatText(const CString& key, const CStringW& number = CStringW()) {
    // Without services or a dictionary the text is empty, and the objective still loads and can be
    // completed. Info texts are built once at load, so they stay empty even if a dictionary
    // appears later.
    CEngineServices* services = getEngineServices();
    CDictionary* dictionary = services != nullptr ? services->getDictionary() : nullptr;
    if (dictionary == nullptr) {
        return CStringW();
    }
    return dictionary->format(key, number, CStringW(), CStringW(), CStringW());
}

// An amount ("Value" or "Count"): read as a float truncated toward zero, or as an integer. The
// completion tests compare amounts with counts that are never negative, so a negative amount is
// read as 0, which the log notes.
int32_t readAmount(io::IXmlReader* reader, const char16_t* name, const char* typeText, bool integer) {
    // Truncation comes before the sign test: 2.9 gives 2, and -0.5 gives 0 without a log line,
    // while -1.5 gives -1 and is logged and read as 0.
    const int32_t amount =
        integer ? intAttribute(reader, name) : core::truncateToInt(reader->getFloatAttribute(name, 0.0f));
    if (amount >= 0) {
        return amount;
    }
    CString line = CString("Objective ") + typeText + ": negative " + CString(CStringW(name)) + " ";
    line.appendInt(amount);
    core::getLogger()->log(line + " read as 0", core::LOG_INFO);
    return 0;
}

// An integer flag attribute: set when not 0.
bool flagAttribute(io::IXmlReader* reader, const char16_t* name) {
    return intAttribute(reader, name) != 0;
}

// A scene with no human controller counts as having no warriors.
uint32_t warriorCountOf(const IGamePlayScene& scene) {
    const IHumanController* controller = scene.getHumanController();
    return controller != nullptr ? controller->getWarriorCount() : 0;
}

} // namespace

// Counting.

void GCountingObjective::loadShared(io::IXmlReader* reader) {
    // Until the first completion test the row therefore shows the full amount as still to do.
    m_done = 0;
    m_infoKey = reader->getAttributeValue(u"InfoStr");
    m_visible = !flagAttribute(reader, u"Invisible");
    m_superObj = flagAttribute(reader, u"SuperObj");
}

// Relies on the count stored by the last isComplete and ignores the scene: with an amount of 10
// and 3 done, the number put in the text is 7.
CStringW GCountingObjective::getText(const IGamePlayScene&) {
    if (showsInfoText()) {
        return m_infoText;
    }
    return formatText(CString(m_infoKey), decimalText(static_cast<int64_t>(m_amount) - m_done));
}

// Universal.

void GUniversalObjective::load(io::IXmlReader* reader) {
    loadShared(reader);
    m_objectName = narrowAttribute(reader, u"Object");
    m_amount = readAmount(reader, u"Count", kUniversal, true);
    m_needStage = intAttribute(reader, u"Need_stage");
    m_needStageName = narrowAttribute(reader, u"Need_stage_name");
    // An empty needed name would equal an empty stage name, and such an object would then count at
    // any stage.
    if (m_needStageName.empty()) {
        // A name no stage has: without it only the stage number can match.
        m_needStageName = "---1";
    }
    // Formatted without a number, unlike the info texts of the kill and income kinds, which carry
    // the full amount.
    m_infoText = formatText(CString(m_infoKey));
    // A flag, not an amount: only 1 counts.
    m_fixedText = intAttribute(reader, u"Value");
    m_redColor = flagAttribute(reader, u"RedColor");
    m_flag = false;
    m_allStage = flagAttribute(reader, u"AllStage");
    m_needSuperObj = flagAttribute(reader, u"NeedSuperObj");
}

bool GUniversalObjective::isComplete(const IGamePlayScene& scene) {
    // Counted afresh on each test, so progress can drop again when an object disappears or leaves
    // the wanted stage.
    m_done = 0;
    const uint32_t count = scene.getLevelObjectCount();
    for (uint32_t i = 0; i < count; ++i) {
        const ILevelObject* object = scene.getLevelObject(i);
        if (object == nullptr || object->getConfigName() != m_objectName) {
            continue;
        }
        const int32_t stage = object->getStageIndex();
        // With a needed stage of 2, AllStage accepts stages 2, 3 and up as well as -1, but not 1.
        // Without it only stage 2 counts, or any stage bearing the needed name.
        const bool counts = m_allStage ? stage >= m_needStage || stage == -1
                                       : stage == m_needStage || object->getStageName() == m_needStageName;
        if (counts) {
            ++m_done;
        }
    }
    // The super-objective is a second way to finish, not an extra condition. A count of 0 is
    // reached at once, as 0 - 0 is below 1.
    return isReached() || (m_needSuperObj && scene.isSuperObjectiveComplete());
}

// Collect.

GCollectLevelObjective::GCollectLevelObjective(int32_t resourceType, const char* typeText)
    : m_resourceType(resourceType), m_typeText(typeText) {}

// The value must be read before the info text, which has it built in. The row text is separate and
// uses the type text as its key.
void GCollectLevelObjective::load(io::IXmlReader* reader) {
    m_value = readAmount(reader, u"Value", m_typeText, false);
    m_visible = !flagAttribute(reader, u"Invisible");
    m_infoText = formatText(narrowAttribute(reader, u"InfoStr"), decimalText(m_value));
}

bool GCollectLevelObjective::isComplete(const IGamePlayScene& scene) {
    // Against the stock, not the collected totals. The value is never negative, so a negative
    // stock (a start amount below 0) does not meet it.
    return scene.getResource(m_resourceType) >= m_value;
}

// Reads the stock anew, so the number follows spending: a value of 100 shows 70 left at a stock of
// 30, and 90 once the stock falls to 10.
CStringW GCollectLevelObjective::getText(const IGamePlayScene& scene) {
    return formatText(CString(m_typeText),
                      decimalText(static_cast<int64_t>(m_value) - scene.getResource(m_resourceType)));
}

// The base keeps only the pointer to the type text, so it has to outlive the objective, as these
// file-level constants do.
GGoldLevelObjective::GGoldLevelObjective() : GCollectLevelObjective(RESOURCE_GOLD, kCollectGold) {}

GWoodLevelObjective::GWoodLevelObjective() : GCollectLevelObjective(RESOURCE_WOOD, kCollectWood) {}

GFoodLevelObjective::GFoodLevelObjective() : GCollectLevelObjective(RESOURCE_FOOD, kCollectFood) {}

// The gold and wood kinds keep the inherited empty key, so their type texts can't promote them
// from the hidden list.
CString GFoodLevelObjective::getKey() const {
    return CString(kCollectFood);
}

// Warriors.

void GAddWarriorObjective::load(io::IXmlReader* reader) {
    // "Invisible" isn't read for this kind, so it goes to the shown list.
    m_infoText = formatText(narrowAttribute(reader, u"InfoStr"));
}

bool GAddWarriorObjective::isComplete(const IGamePlayScene& scene) {
    return warriorCountOf(scene) >= 1;
}

void GAddSomeWarriorObjective::load(io::IXmlReader* reader) {
    m_value = readAmount(reader, u"Value", kAddSomeWarrior, false);
    m_infoText = formatText(narrowAttribute(reader, u"InfoStr"), decimalText(m_value));
}

bool GAddSomeWarriorObjective::isComplete(const IGamePlayScene& scene) {
    // The cast depends on readAmount never returning a negative: -1 would become 4294967295 and
    // could hardly be met. A value of 0 is met with no warriors.
    return warriorCountOf(scene) >= static_cast<uint32_t>(m_value);
}

CStringW GAddSomeWarriorObjective::getText(const IGamePlayScene& scene) {
    return formatText(CString(kAddSomeWarrior),
                      decimalText(static_cast<int64_t>(m_value) - warriorCountOf(scene)));
}

// Kill enemy.

void GKillEnemyObjective::load(io::IXmlReader* reader) {
    loadShared(reader);
    m_amount = readAmount(reader, u"Value", kKillEnemy, false);
    // With no info key the dictionary isn't asked and the info text stays empty.
    m_infoText = m_infoKey.empty() ? CStringW() : formatText(CString(m_infoKey), decimalText(m_amount));
}

bool GKillEnemyObjective::isComplete(const IGamePlayScene& scene) {
    const IEnemyController* controller = scene.getEnemyController();
    // A missing enemy controller counts as no kills, so only an amount of 0 could be reached then.
    m_done = controller != nullptr ? controller->getKilledCount() : 0;
    return isReached();
}

// Hidden objectives of this kind all share one key, so each promotion takes the one that comes
// first in the hidden list.
CString GKillEnemyObjective::getKey() const {
    return CString(kKillEnemy);
}

// Income.

void GIncomeStrObjective::load(io::IXmlReader* reader) {
    loadShared(reader);
    m_amount = readAmount(reader, u"Count", kIncomeStr, false);
    m_infoText = formatText(CString(m_infoKey), decimalText(m_amount));
    m_objectName = narrowAttribute(reader, u"Object");
    m_needSuperObj = flagAttribute(reader, u"NeedSuperObj");
}

bool GIncomeStrObjective::isComplete(const IGamePlayScene& scene) {
    // The collected inventory, not the carried artefacts.
    m_done = scene.getInventoryCount(m_objectName);
    return isReached() || (m_needSuperObj && scene.isSuperObjectiveComplete());
}

CString GIncomeStrObjective::getKey() const {
    return CString(kIncomeStr);
}

// Weather warrior.

void GWeatherWarriorObjective::load(io::IXmlReader* reader) {
    m_count = readAmount(reader, u"Count", kWeatherWarrior, false);
    m_infoText = formatText(narrowAttribute(reader, u"InfoStr"));
    // Two steps: the name is looked up as a weather type, which is then mapped to a warrior type.
    // A name that matches none ends as WARRIOR_NONE, which the completion test treats as any
    // warrior.
    m_warriorKind = toWarriorType(getWeatherNameTable().findType(narrowAttribute(reader, u"SolderType")));
    m_visible = !flagAttribute(reader, u"Invisible");
    m_superObj = flagAttribute(reader, u"SuperObj");
}

bool GWeatherWarriorObjective::isComplete(const IGamePlayScene& scene) {
    if (m_warriorKind == WARRIOR_NONE) {
        return warriorCountOf(scene) >= 1;
    }
    return scene.isWeatherWarriorUsed(m_warriorKind);
}

CString GWeatherWarriorObjective::getKey() const {
    return CString(kWeatherWarrior);
}

// The lists.

namespace {

// Gives each class a plain function of the same signature for the table, since a constructor's
// address can't be taken.
template <class T> ILevelObjective* makeObjective() {
    return new T();
}

struct SObjectiveKind {
    const char* type;
    ILevelObjective* (*create)();
};

// A kind missing from this table can't be created from a level file. The types are distinct, so
// the order of the rows doesn't matter.
const SObjectiveKind kObjectiveKinds[] = {
    {kUniversal, makeObjective<GUniversalObjective>},
    {kCollectGold, makeObjective<GGoldLevelObjective>},
    {kCollectWood, makeObjective<GWoodLevelObjective>},
    {kCollectFood, makeObjective<GFoodLevelObjective>},
    {kAddWarrior, makeObjective<GAddWarriorObjective>},
    {kAddSomeWarrior, makeObjective<GAddSomeWarriorObjective>},
    {kKillEnemy, makeObjective<GKillEnemyObjective>},
    {kIncomeStr, makeObjective<GIncomeStrObjective>},
    {kWeatherWarrior, makeObjective<GWeatherWarriorObjective>},
};

} // namespace

GLevelObjectives::~GLevelObjectives() {
    clear();
}

// An objective sits in one list at a time, so nothing is deleted twice. Emptying the arrays
// afterwards leaves no dangling pointers for a following load.
void GLevelObjectives::clear() {
    for (ILevelObjective* objective : m_shown) {
        delete objective;
    }
    for (ILevelObjective* objective : m_hidden) {
        delete objective;
    }
    m_shown.clear();
    m_hidden.clear();
}

ILevelObjective* GLevelObjectives::createObjective(const CString& type) {
    for (const SObjectiveKind& kind : kObjectiveKinds) {
        if (type == kind.type) {
            return kind.create();
        }
    }
    return nullptr;
}

bool GLevelObjectives::load(io::IXmlReader* reader) {
    if (reader == nullptr) {
        return false;
    }
    // Comes after the null check, so a null reader leaves the old objectives in place, and before
    // the self-closing test, so an empty element leaves none.
    clear();
    // A self-closing element has no closing tag to read up to: reading on would swallow the rest
    // of the file.
    if (reader->getNodeType() == io::XML_NODE_ELEMENT && reader->isEmptyElement()) {
        return true;
    }
    return readElementsUntilEnd(reader, u"Objectives", "Objectives", [&] {
        if (reader->getNodeName() != u"Objective") {
            return true;
        }
        // An unknown type gives null and the element is skipped without failing the load.
        ILevelObjective* objective = createObjective(narrowAttribute(reader, u"Type"));
        if (objective != nullptr) {
            // Has to precede the visibility question below: before it, isVisible would give the
            // default of true and every objective would be shown.
            objective->load(reader);
            (objective->isVisible() ? m_shown : m_hidden).push_back(objective);
        }
        return true;
    });
}

void GLevelObjectives::activateObjective(const CString& key, bool atFront) {
    for (uint32_t i = 0; i < m_hidden.size(); ++i) {
        ILevelObjective* objective = m_hidden[i];
        if (objective->getKey() == key) {
            // Erasing drops only the pointer, and the object lives on in the shown list. The
            // indexes after it shift, which is harmless because the loop is left right away.
            m_hidden.erase(i);
            if (atFront) {
                m_shown.push_front(objective);
            } else {
                m_shown.push_back(objective);
            }
            return;
        }
    }
}

} // namespace game

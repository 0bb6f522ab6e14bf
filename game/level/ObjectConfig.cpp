/*
 * Turns a configuration stream into a list of object records that hold their stages in file order.
 * In load, "Object" opens a record, "Stage" hands the reader to readStage until the stage's
 * closing tag, and other elements go to the latest object. Because a stage reads its own children,
 * a name such as "sound" can stand in both element tables without a clash. The tables pair an
 * element name with a small function that stores its attributes. Objects accumulate over several
 * load calls, and findObject takes the first match.
 */
#include "game/level/ObjectConfig.h"

#include "engine/core/Logger.h"
#include "engine/io/XmlReader.h"
#include "game/level/DataReader.h"

#include <algorithm>

namespace game {

using namespace tov;

namespace {

using io::IXmlReader;

// Three shorthands for the attribute "Value", used by many rows of the tables below.
core::CString textValue(IXmlReader* reader) {
    return narrowAttribute(reader, u"Value");
}
int32_t intValue(IXmlReader* reader) {
    return intAttribute(reader, u"Value");
}
bool boolValue(IXmlReader* reader) {
    return boolAttribute(reader, u"Value");
}

// The value of every attribute, in attribute order.
void appendAttributeValues(IXmlReader* reader, core::CArray<core::CString>& list) {
    // Adds to what the list already holds, so a repeated element extends it instead of replacing
    // it. Attribute names are ignored.
    for (int32_t i = 0; i < reader->getAttributeCount(); ++i) {
        list.push_back(core::CString(reader->getAttributeValueAt(i)));
    }
}

// The attribute values two at a time; a last unpaired value is dropped.
void appendAttributePairs(IXmlReader* reader, core::CArray<StageAnimPair>& list) {
    // Five attributes give two pairs, (0, 1) and (2, 3). Testing i + 1 keeps the second read in
    // range and also covers an element without attributes, where 1 < 0 fails at once.
    for (int32_t i = 0; i + 1 < reader->getAttributeCount(); i += 2) {
        list.push_back(StageAnimPair{core::CString(reader->getAttributeValueAt(i)),
                                     core::CString(reader->getAttributeValueAt(i + 1))});
    }
}

// All three fields are overwritten, so the last of several such elements counts.
void readDialog(IXmlReader* reader, GStageDialog& dialog) {
    dialog.Left = reader->getAttributeValue(u"Left");
    dialog.Right = reader->getAttributeValue(u"Right");
    dialog.String = narrowAttribute(reader, u"String");
}

// Goes through the attributes present rather than the three resources, so an amount that is not
// given keeps its value: an element with only Wood changes wood alone. Other attribute names are
// passed over.
void readIncome(IXmlReader* reader, SResourceAmounts& income) {
    for (int32_t i = 0; i < reader->getAttributeCount(); ++i) {
        const core::CStringW& name = reader->getAttributeName(i);
        int32_t* amount = name == u"Food"   ? &income.food
                          : name == u"Wood" ? &income.wood
                          : name == u"Gold" ? &income.gold
                                            : nullptr;
        if (amount != nullptr) {
            *amount = reader->getIntAttributeAt(i, 0);
        }
    }
}

// The ResourceType a counter's "Type" names; the type unchanged for any other text.
void readCounterType(IXmlReader* reader, int32_t& type) {
    // The match is exact and in lower case, unlike the capitalised names in readIncome; "Food"
    // would match nothing here.
    const core::CStringW& text = reader->getAttributeValue(u"Type");
    if (text == u"food") {
        type = RESOURCE_FOOD;
    } else if (text == u"wood") {
        type = RESOURCE_WOOD;
    } else if (text == u"gold") {
        type = RESOURCE_GOLD;
    }
}

// The WarriorType "Value" names; the type unchanged for any other text.
void readWarriorType(IXmlReader* reader, int32_t& type) {
    // A misspelt name raises no message; the object keeps the type it had.
    const core::CStringW& text = reader->getAttributeValue(u"Value");
    if (text == u"wind") {
        type = WARRIOR_WIND;
    } else if (text == u"lightning") {
        type = WARRIOR_LIGHTNING;
    } else if (text == u"sun") {
        type = WARRIOR_SUN;
    } else if (text == u"rain") {
        type = WARRIOR_RAIN;
    }
}

// One table row. apply is a plain function pointer, so the lambdas in the tables cannot capture
// anything; all they work on comes in through record and reader.
template <class T> struct SElement {
    const char16_t* name;
    void (*apply)(T& record, IXmlReader* reader);
};

// The children of a "Stage" element.
const SElement<StageDesc> kStageElements[] = {
    {u"stage_name", [](StageDesc& s, IXmlReader* r) { s.name = textValue(r); }},
    {u"food", [](StageDesc& s, IXmlReader* r) { s.cost.food = intValue(r); }},
    {u"wood", [](StageDesc& s, IXmlReader* r) { s.cost.wood = intValue(r); }},
    {u"gold", [](StageDesc& s, IXmlReader* r) { s.cost.gold = intValue(r); }},
    {u"upgrade_food", [](StageDesc& s, IXmlReader* r) { s.upgradeCost.food = intValue(r); }},
    {u"upgrade_wood", [](StageDesc& s, IXmlReader* r) { s.upgradeCost.wood = intValue(r); }},
    {u"upgrade_gold", [](StageDesc& s, IXmlReader* r) { s.upgradeCost.gold = intValue(r); }},
    {u"need_object",
     [](StageDesc& s, IXmlReader* r) {
         // One count is stored beside two object names; Value1 brings no count of its own.
         s.needObject = textValue(r);
         s.needObjectCount = intAttribute(r, u"Count");
         s.needObject2 = narrowAttribute(r, u"Value1");
     }},
    {u"income_object",
     [](StageDesc& s, IXmlReader* r) {
         s.incomeObject = textValue(r);
         s.incomeObjectCount = intAttribute(r, u"Count");
     }},
    {u"income_object_hide",
     [](StageDesc& s, IXmlReader* r) {
         s.incomeObjectHide = textValue(r);
         s.incomeObjectHideCount = intAttribute(r, u"Count");
     }},
    {u"weather",
     [](StageDesc& s, IXmlReader* r) { s.weather = getWeatherNameTable().findType(textValue(r)); }},
    {u"weather_offset", [](StageDesc& s, IXmlReader* r) { s.weatherOffset = vectorAttribute(r, u"Value"); }},
    {u"bubble_offset", [](StageDesc& s, IXmlReader* r) { s.bubbleOffset = vectorAttribute(r, u"Value"); }},
    {u"sound", [](StageDesc& s, IXmlReader* r) { s.sound = textValue(r); }},
    {u"end_stage_sound", [](StageDesc& s, IXmlReader* r) { s.endStageSound = textValue(r); }},
    {u"work_time", [](StageDesc& s, IXmlReader* r) { s.workTime = intValue(r); }},
    {u"micro_work_time", [](StageDesc& s, IXmlReader* r) { s.microWorkTime = intValue(r); }},
    {u"stage_time", [](StageDesc& s, IXmlReader* r) { s.stageTime = intValue(r); }},
    // "SpeedUp" of either count sets the flag; nothing clears it.
    {u"worker_count",
     [](StageDesc& s, IXmlReader* r) {
         s.workerCount = intValue(r);
         s.speedUp = s.speedUp || boolAttribute(r, u"SpeedUp");
     }},
    {u"warrior_count",
     [](StageDesc& s, IXmlReader* r) {
         s.warriorCount = intValue(r);
         s.speedUp = s.speedUp || boolAttribute(r, u"SpeedUp");
     }},
    {u"income", [](StageDesc& s, IXmlReader* r) { readIncome(r, s.income); }},
    {u"start_dialog", [](StageDesc& s, IXmlReader* r) { readDialog(r, s.startDialog); }},
    {u"finish_dialog", [](StageDesc& s, IXmlReader* r) { readDialog(r, s.finishDialog); }},
    {u"start_danger", [](StageDesc& s, IXmlReader* r) { s.startDanger = boolValue(r); }},
    {u"end_danger", [](StageDesc& s, IXmlReader* r) { s.endDanger = boolValue(r); }},
    {u"worker_animation", [](StageDesc& s, IXmlReader* r) { s.workerAnimation = textValue(r); }},
    {u"worker_wait_animation", [](StageDesc& s, IXmlReader* r) { s.workerWaitAnimation = textValue(r); }},
    {u"common_anim",
     [](StageDesc& s, IXmlReader* r) {
         appendAttributeValues(r, s.commonAnims);
         // Keeps commonAnimNames parallel to commonAnims, index by index. Starting at the size of
         // the name list converts only the new entries: with two names present and three values
         // added, i runs from 2 to 4.
         for (uint32_t i = s.commonAnimNames.size(); i < s.commonAnims.size(); ++i) {
             s.commonAnimNames.push_back(core::CName(s.commonAnims[i]));
         }
     }},
    {u"common_anim_reverse", [](StageDesc& s, IXmlReader* r) { s.commonAnimReverse = boolValue(r); }},
    {u"common_resource_counter",
     [](StageDesc& s, IXmlReader* r) {
         // An unknown Type leaves the resource type alone, yet the flag below is set all the same,
         // so the counter then works with the type stored before.
         readCounterType(r, s.resourceCounterType);
         s.hasResourceCounter = 1;
         s.resourceCounterStep = intAttribute(r, u"StepTimer");
     }},
    {u"start_anim", [](StageDesc& s, IXmlReader* r) { appendAttributePairs(r, s.startAnims); }},
    {u"finish_anim", [](StageDesc& s, IXmlReader* r) { appendAttributePairs(r, s.finishAnims); }},
    {u"micro_finish_anim", [](StageDesc& s, IXmlReader* r) { appendAttributePairs(r, s.microFinishAnims); }},
    {u"micro_start_anim", [](StageDesc& s, IXmlReader* r) { appendAttributePairs(r, s.microStartAnims); }},
    {u"linked_object",
     [](StageDesc& s, IXmlReader* r) {
         // The linked stage can be given by number and by name. Both are stored as read and are
         // not compared here.
         s.linkedObject = textValue(r);
         s.linkedObjectCount = intAttribute(r, u"ObjectCount");
         s.linkedStage = intAttribute(r, u"Stage");
         s.linkedStageName = narrowAttribute(r, u"StageName");
         s.linkedPlacePos = boolAttribute(r, u"Place_pos");
     }},
    {u"specific_function", [](StageDesc& s, IXmlReader* r) { s.specificFunction = textValue(r); }},
    {u"start_specific_function", [](StageDesc& s, IXmlReader* r) { s.startSpecificFunction = textValue(r); }},
    {u"specific_mid_function", [](StageDesc& s, IXmlReader* r) { s.specificMidFunction = textValue(r); }},
    {u"next_stage",
     [](StageDesc& s, IXmlReader* r) {
         // Number and name are kept side by side, as for the linked stage, without a check that
         // they agree.
         s.nextStage = intValue(r);
         s.nextStageName = narrowAttribute(r, u"Name");
     }},
    {u"last_stage",
     [](StageDesc& s, IXmlReader* r) { s.lastStageVisible = intAttribute(r, u"Visible") != 0; }},
    {u"clear_road", [](StageDesc& s, IXmlReader* r) { s.clearRoad = boolValue(r); }},
    {u"not_press", [](StageDesc& s, IXmlReader* r) { s.notPress = boolValue(r); }},
    {u"add_objective", [](StageDesc& s, IXmlReader* r) { appendAttributeValues(r, s.addObjectives); }},
    {u"clear_workers_position", [](StageDesc& s, IXmlReader* r) { s.clearWorkersPosition = boolValue(r); }},
    {u"stageTitle", [](StageDesc& s, IXmlReader* r) { s.stageTitle = textValue(r); }},
    {u"hit_node", [](StageDesc& s, IXmlReader* r) { s.hitNode = textValue(r); }},
};

// The key elements of an "Object", outside its stages.
const SElement<ObjectDesc> kObjectElements[] = {
    {u"name", [](ObjectDesc& o, IXmlReader* r) { o.name = textValue(r); }},
    {u"nameTitle", [](ObjectDesc& o, IXmlReader* r) { o.nameTitle = textValue(r); }},
    {u"sound", [](ObjectDesc& o, IXmlReader* r) { o.sound = textValue(r); }},
    {u"start_stage", [](ObjectDesc& o, IXmlReader* r) { o.startStage = intValue(r); }},
    {u"danger", [](ObjectDesc& o, IXmlReader* r) { o.danger = boolValue(r); }},
    {u"hit_ready", [](ObjectDesc& o, IXmlReader* r) { o.hitReady = boolValue(r); }},
    {u"HP_timer",
     [](ObjectDesc& o, IXmlReader* r) {
         // The flag tells a timer of 0 given in the file from no timer element at all, which the
         // number alone could not show.
         o.hpTimer = intValue(r);
         o.hasHpTimer = true;
     }},
    {u"warrior_type", [](ObjectDesc& o, IXmlReader* r) { readWarriorType(r, o.warriorType); }},
};

// Applies the element the reader stands on to record when the table names it.
template <class T, size_t N> void applyElement(const SElement<T> (&table)[N], T& record, IXmlReader* reader) {
    // The first matching row is applied, and a name that is not listed is skipped without a
    // message. T is deduced from both table and record, so the stage table cannot be applied to an
    // object by mistake.
    const core::CStringW& name = reader->getNodeName();
    for (const SElement<T>& element : table) {
        if (name == element.name) {
            element.apply(record, reader);
            return;
        }
    }
}

// Counts come from the file and drive loops over the stand places and sums of both counts.
void clampUnitCount(int32_t& count, const char* key, const core::CString& object, const StageDesc& stage) {
    // The range is symmetric, so negative counts down to -kMaxStageUnits are kept. A count of
    // kMaxStageUnits + 5 becomes kMaxStageUnits, and the warning gives both numbers.
    const int32_t clamped = std::clamp(count, -kMaxStageUnits, kMaxStageUnits);
    if (clamped == count) {
        return;
    }
    core::CString line("Object configuration: ");
    line += key;
    line += " ";
    line.appendInt(count);
    line += " of object \"" + object + "\" stage \"" + stage.name + "\" is clamped to ";
    line.appendInt(clamped);
    core::getLogger()->log(line, core::LOG_WARNING);
    // Changed last, because the message above still needs the count as it was read.
    count = clamped;
}

// The stage of the "Stage" element the reader stands on, of the object so named; false when the
// input ends first.
bool readStage(IXmlReader* reader, StageDesc& stage, const core::CString& object) {
    // "<Stage/>" has no closing tag: reading on would take the next stages' children as its own.
    if (reader == nullptr || reader->isEmptyElement()) {
        return true;
    }
    // This inner read takes the stage's children, so the outer loop in load does not see them and
    // cannot apply them to the object.
    const bool complete = readElementsUntilEnd(reader, u"Stage", "Object stage", [&] {
        applyElement(kStageElements, stage, reader);
        return true;
    });
    // Clamping waits for all children, so the warning can give the stage's name even when that
    // element follows the counts. It also covers a stage cut short by the end of input, which load
    // still stores.
    clampUnitCount(stage.workerCount, "worker_count", object, stage);
    clampUnitCount(stage.warriorCount, "warrior_count", object, stage);
    return complete;
}

} // namespace

// Adds to m_objects without clearing it, so several files can be loaded in turn. After a failure
// the objects read so far stay.
bool CObjectConfig::load(io::IXmlReader* reader) {
    return readElementsUntilEnd(reader, u"GameConfiguration", "Object configuration", [&] {
        const core::CStringW& name = reader->getNodeName();
        if (name == u"Object") {
            // From here on m_objects.back() is the record being filled, until the next "Object"
            // element.
            m_objects.push_back(ObjectDesc());
            return true;
        }
        if (name == u"Stage") {
            StageDesc stage;
            const bool complete =
                readStage(reader, stage, m_objects.empty() ? core::CString() : m_objects.back().name);
            // A stage before the first object is read through and dropped.
            if (!m_objects.empty()) {
                // Stored even when the stage is incomplete. Its index is its position in the file,
                // so moving stages around there renumbers them.
                m_objects.back().stages.push_back(stage);
            }
            return complete;
        }
        // Elements ahead of the first object have no record to go to and are ignored.
        if (!m_objects.empty()) {
            applyElement(kObjectElements, m_objects.back(), reader);
        }
        return true;
    });
}

// The holder keeps the reader for the length of this call. False covers both a file that gives no
// reader and input that ends too early; in the second case some objects may already have been
// added.
bool CObjectConfig::loadFile(io::IVirtualFileSystem* fileSystem, const core::CStringW& path) {
    core::CRefHolder<io::IXmlReader> reader(openDataFile(fileSystem, path));
    return reader && load(reader.get());
}

// Reads one stage outside any object; the reader has to stand on its "Stage" element. The result
// of readStage is dropped, so input that ends early gives the stage as far as it was read, and an
// empty element or a null reader gives the defaults.
StageDesc CObjectConfig::loadStage(io::IXmlReader* reader) {
    StageDesc stage;
    readStage(reader, stage, core::CString());
    return stage;
}

// Returns a copy with all its stages: changes to it do not reach the configuration, and calling
// this in a loop copies everything again. Of two objects with the same name the earlier one is
// found. Without a match the result is a default record with no other sign of failure, so callers
// have to recognise it themselves.
ObjectDesc CObjectConfig::findObject(const core::CString& name) const {
    for (const ObjectDesc& object : m_objects) {
        if (object.name == name) {
            return object;
        }
    }
    return ObjectDesc();
}

} // namespace game

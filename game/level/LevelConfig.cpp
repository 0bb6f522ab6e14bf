// The level-data side of the road graph: the reader of a level's config.xml.

#include "engine/core/Properties.h"
#include "engine/io/XmlReader.h"
#include "game/level/DataReader.h"
#include "game/level/GraphMov.h"
#include "game/level/LevelObjectives.h"

namespace game {

using namespace tov;

namespace {

// Starts from a fresh record on each call, so the caller's assignment replaces an earlier dialog
// whole and no field of the old one survives.
GStageDialog readDialog(io::IXmlReader* reader) {
    GStageDialog dialog;
    dialog.Left = reader->getAttributeValue(u"Left");
    dialog.Right = reader->getAttributeValue(u"Right");
    dialog.String = narrowAttribute(reader, u"String");
    return dialog;
}

// Each field is overwritten here, so the struct's own defaults, such as -1 for point and timing,
// don't outlast the read. For a missing attribute the helpers' answer counts.
EnemySpawnDesc readEnemySpawn(io::IXmlReader* reader) {
    EnemySpawnDesc spawn;
    spawn.point = intAttribute(reader, u"point");
    spawn.timing = intAttribute(reader, u"timing");
    spawn.limit = intAttribute(reader, u"limit");
    spawn.firstReady = intAttribute(reader, u"first_ready");
    spawn.fullLimit = intAttribute(reader, u"full_limit");
    spawn.needObject = narrowAttribute(reader, u"need_object");
    spawn.stopObject = narrowAttribute(reader, u"stop_object");
    // Exactly one kind is stored per record, so a random pick among the kinds has a single
    // candidate.
    spawn.kinds.push_back(narrowAttribute(reader, u"type1"));
    return spawn;
}

} // namespace

bool GGraphMov::loadConfig(io::IXmlReader* reader) {
    // The lambda answers for one element. The two branches that read nested content pass on that
    // reader's result, so a set or objective list cut short makes the whole load fail.
    return readElementsUntilEnd(reader, u"LevelPaths", "Level configuration", [&] {
        // Road elements are tried first. Once one is taken, the name tests below are skipped.
        if (readRoadElement(reader)) {
            return true;
        }
        const core::CStringW& name = reader->getNodeName();
        if (name == u"warriorP") {
            m_warriorPoints.push_back(intAttribute(reader, u"point"));
        } else if (name == u"enemyP") {
            m_enemyPoints.push_back({intAttribute(reader, u"point"), intAttribute(reader, u"active_point")});
        } else if (name == u"Enemy") {
            m_enemySpawns.push_back(readEnemySpawn(reader));
        } else if (name == u"End_dialog") {
            m_endDialog = readDialog(reader);
        } else if (name == u"Start_dialog") {
            m_startDialog = readDialog(reader);
        } else if (name == u"Properties") {
            // A set is applied as soon as it is read. With two sets in the file, the later one
            // wins for keys in both, while keys it lacks keep what the first gave.
            return readPropertySet(reader,
                                   [&](const CProperties& properties) { readProperties(properties); });
        } else if (name == u"Objectives") {
            // Loading empties the objectives first, so a second such element replaces the first,
            // whereas points and spawn records add up.
            return m_objectives->load(reader);
        }
        // An element with an unknown name is passed over and doesn't fail the load.
        return true;
    });
}

void GGraphMov::readProperties(const CProperties& properties) {
    // The table's order is the order the keys are applied in.
    static const struct {
        // Rows pair a key with a pointer to member, not an address, so one static table serves
        // every graph. A new integer key needs only a field and a row.
        const char* key;
        int32_t GGraphMov::*field;
    } kIntKeys[] = {
        {"gold_timing", &GGraphMov::m_goldTiming},     {"silver_timing", &GGraphMov::m_silverTiming},
        {"bronze_timing", &GGraphMov::m_bronzeTiming}, {"enemy_timing", &GGraphMov::m_enemyTiming},
        {"startGold", &GGraphMov::m_startGold},        {"startWood", &GGraphMov::m_startWood},
        {"startFood", &GGraphMov::m_startFood},
    };
    static const struct {
        const char* key;
        bool SBuildButtons::*flag;
    } kButtonKeys[] = {
        {"farm_button", &SBuildButtons::farm}, {"mill_button", &SBuildButtons::mill},
        {"mine_button", &SBuildButtons::mine}, {"lumbercamp_button", &SBuildButtons::lumbercamp},
        {"sun_button", &SBuildButtons::sun},   {"lightning_button", &SBuildButtons::lightning},
        {"wind_button", &SBuildButtons::wind}, {"snow_button", &SBuildButtons::snow},
    };
    // The getter passed along fixes how the value is converted: integers here, bools in the loop
    // below.
    for (const auto& key : kIntKeys) {
        applyPropertyKey(properties, key.key, this->*key.field, getPropertyInt);
    }
    for (const auto& key : kButtonKeys) {
        applyPropertyKey(properties, key.key, m_buildButtons.*key.flag, getPropertyBool);
    }
}

} // namespace game

/*
 * Fills the configuration's fields from XML through tables that pair a key name with the field it
 * sets. Loading a file opens a reader, walks its elements and hands each property set to
 * readProperties, which runs one table per value kind through a shared template. A set touches
 * only the fields whose keys it holds, so a later set overrides an earlier one key by key.
 */
#include "game/level/GameConfiguration.h"

#include "engine/core/Properties.h"
#include "engine/io/XmlReader.h"
#include "game/level/DataReader.h"

namespace game {

using namespace tov;

namespace {

// One table row; the member pointer names a field without an object, so the tables can be constant
// and serve every configuration.
template <class T> struct SKey {
    const char* name;
    T GGameConfiguration::*field;
};

// The keys in the order they are applied: speeds, vectors, incomes.
const SKey<float> kFloatKeys[] = {
    {"worker_speed_run", &GGameConfiguration::worker_speed_run},
    {"worker_speed_walk", &GGameConfiguration::worker_speed_walk},
    {"worker_speed_panic", &GGameConfiguration::worker_speed_panic},
};

const SKey<core::CVector3d> kVectorKeys[] = {
    {"farm1", &GGameConfiguration::farm1},
    {"farm2", &GGameConfiguration::farm2},
    {"mill1", &GGameConfiguration::mill1},
    {"mill2", &GGameConfiguration::mill2},
    {"mine1", &GGameConfiguration::mine1},
    {"mine2", &GGameConfiguration::mine2},
    {"lumbercamp1", &GGameConfiguration::lumbercamp1},
    {"lumbercamp2", &GGameConfiguration::lumbercamp2},
    {"sun_tower1", &GGameConfiguration::sun_tower1},
    {"sun_tower2", &GGameConfiguration::sun_tower2},
    {"lightning_tower1", &GGameConfiguration::lightning_tower1},
    {"lightning_tower2", &GGameConfiguration::lightning_tower2},
    {"wind_tower1", &GGameConfiguration::wind_tower1},
    {"wind_tower2", &GGameConfiguration::wind_tower2},
    {"snow_tower1", &GGameConfiguration::snow_tower1},
    {"snow_tower2", &GGameConfiguration::snow_tower2},
};

const SKey<int32_t> kIntKeys[] = {
    {"farm1_income", &GGameConfiguration::farm1_income},
    {"farm2_income", &GGameConfiguration::farm2_income},
    {"mill1_income", &GGameConfiguration::mill1_income},
    {"mill2_income", &GGameConfiguration::mill2_income},
    {"mine1_income", &GGameConfiguration::mine1_income},
    {"mine2_income", &GGameConfiguration::mine2_income},
    {"lumbercamp1_income", &GGameConfiguration::lumbercamp1_income},
    {"lumbercamp2_income", &GGameConfiguration::lumbercamp2_income},
};

// T is deduced from both the table and the read function, so pairing a table with a reader of
// another kind does not compile. N comes from the array, so a new row needs no count changed.
template <class T, size_t N>
void applyKeys(GGameConfiguration& config, const CProperties& properties, const SKey<T> (&keys)[N],
               T (*read)(const CPropertyDataPtr&)) {
    for (const SKey<T>& key : keys) {
        // For "farm1_income", a set holding the integer 7 stores 7, while a set without the key
        // leaves the default 1.
        applyPropertyKey(properties, key.name, config.*key.field, read);
    }
}

} // namespace

bool GGameConfiguration::load(io::IXmlReader* reader) {
    return readElementsUntilEnd(reader, u"Level", "Game configuration", [&] {
        if (reader->getNodeName() != u"Properties") {
            // True means carry on, so unknown elements do not end the load.
            return true;
        }
        // False here means the input ended inside the set; it stops the walk without a second line
        // about the missing end tag.
        return readPropertySet(reader, [&](const CProperties& properties) { readProperties(properties); });
    });
}

bool GGameConfiguration::loadFile(io::IVirtualFileSystem* fileSystem, const core::CStringW& path) {
    // The holder owns the reference openDataFile hands over and drops it on return, whether or not
    // the load succeeds.
    core::CRefHolder<io::IXmlReader> reader(openDataFile(fileSystem, path));
    return reader && load(reader.get());
}

void GGameConfiguration::readProperties(const CProperties& properties) {
    // No field stands in two tables, so the order of these three calls does not affect the result.
    applyKeys(*this, properties, kFloatKeys, getPropertyFloat);
    applyKeys(*this, properties, kVectorKeys, getPropertyVector3d);
    applyKeys(*this, properties, kIntKeys, getPropertyInt);
}

} // namespace game

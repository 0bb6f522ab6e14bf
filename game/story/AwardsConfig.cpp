/*
 * Reads award descriptions from an XML configuration into an array. Each "Award" element appends
 * an empty record, and the value elements after it fill the last record through tables that pair
 * element names with members. Records already in the array are kept, so repeated readings add up.
 */
#include "game/story/AwardsConfig.h"

#include "engine/io/XmlReader.h"
#include "game/level/DataReader.h"

namespace game {

using namespace tov;

namespace {

struct STextElement {
    const char16_t* name;
    core::CString AwardDesc::*field;
};

struct SIntElement {
    const char16_t* name;
    int32_t AwardDesc::*field;
};

// Each element stores its "Value" attribute in the field of its own name.
const STextElement kTextElements[] = {
    {u"level", &AwardDesc::level},
    {u"file_path", &AwardDesc::file_path},
    {u"file_path_g", &AwardDesc::file_path_g},
    {u"file_path_s", &AwardDesc::file_path_s},
    {u"file_path_b", &AwardDesc::file_path_b},
    {u"nameTitle", &AwardDesc::nameTitle},
};

const SIntElement kIntElements[] = {
    {u"g", &AwardDesc::g},
    {u"s", &AwardDesc::s},
    {u"b", &AwardDesc::b},
    {u"accumulate", &AwardDesc::accumulate},
};

// Looks the element up among the text names first, then among the integer ones; a name found in
// neither leaves the award unchanged.
void applyValueElement(io::IXmlReader* reader, AwardDesc& award) {
    const core::CStringW& name = reader->getNodeName();
    for (const STextElement& element : kTextElements) {
        if (name == element.name) {
            award.*element.field = narrowAttribute(reader, u"Value");
            return;
        }
    }
    for (const SIntElement& element : kIntElements) {
        if (name == element.name) {
            award.*element.field = intAttribute(reader, u"Value");
            return;
        }
    }
}

} // namespace

bool readAwardsConfig(io::IXmlReader* reader, core::CArray<AwardDesc>& awards) {
    // Records appended by an earlier reading are not this file's to fill.
    bool inAward = false;
    return readElementsUntilEnd(reader, u"AwardConfiguration", "Awards configuration", [&] {
        if (reader->getNodeName() == u"Award") {
            awards.push_back(AwardDesc());
            inAward = true;
        } else if (inAward) {
            // Value elements before the first "Award" are skipped: awards.back() would then be an
            // earlier reading's record, or no record at all in an empty array.
            applyValueElement(reader, awards.back());
        }
        return true;
    });
}

} // namespace game

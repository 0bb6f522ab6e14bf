#pragma once

#include "engine/core/Array.h"
#include "engine/core/Strings.h"

#include <cstdint>

namespace tov {
namespace io {
class IXmlReader;
} // namespace io
} // namespace tov

namespace game {

// One award of "scenes/AwardsConfig.xml", as its "Award" element and the value elements after it
// give it. Texts are narrow; image paths are as the file gives them, unchecked.
struct AwardDesc {
    // "-1" for an award that accumulates over levels, else the 1-based level it belongs to.
    tov::core::CString level;
    // Image (atlas texture) of a level award.
    tov::core::CString file_path;
    // The award's AwardStats key, which is also its text tag.
    tov::core::CString nameTitle;
    // Thresholds of the gold, silver and bronze tiers.
    int32_t g = 0;
    int32_t s = 0;
    int32_t b = 0;
    // Images of the gold, silver and bronze tiers.
    tov::core::CString file_path_g;
    tov::core::CString file_path_s;
    tov::core::CString file_path_b;
    // Not 0: the tiers are reached by the player's running total; 0: by one level's value.
    int32_t accumulate = 1;
};

// Appends a record to awards for every "Award" element, in file order, up to the closing tag
// "AwardConfiguration" (the root's name is not compared). The value elements ("level", "g", ...,
// compared exactly, nested or not) fill the latest record of this reading, the last one winning;
// those before its first "Award", and every other element, are passed over. The reader is neither
// released nor rewound. False for a null reader (nothing appended), and with an ERR line when the
// input ends before that closing tag (the records read stay appended).
bool readAwardsConfig(tov::io::IXmlReader* reader, tov::core::CArray<AwardDesc>& awards);

} // namespace game

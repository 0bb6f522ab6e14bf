#pragma once

// Story data files for the tests and the fuzz seeds.

namespace tov {
namespace test {

// An awards file of three awards: a level award (17), an accumulating one ("enemy_kill", tiers
// 100, 50, 10 read partly from a nested element, accumulate 0, with "Level" and "G" beside them)
// and an empty one; a "level" before the first award, and an award after the closing tag.
extern const char kSampleAwardsConfig[];

} // namespace test
} // namespace tov

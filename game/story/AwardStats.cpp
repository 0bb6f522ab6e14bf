/*
 * Keeps award counters and flags in one record type, used both for a single level and for the
 * player's totals. Nearly all the work is driven by kFields, which ties each member to its profile
 * key and to the rule for merging it; reset, accumulate, saving, loading and lookup walk that
 * table. For a won level, markLevelFinished completes the level's record first, then accumulate
 * merges it into the totals and writes them to the profile. A member left out of kFields would be
 * neither initialised, merged nor stored.
 */
#include "game/story/AwardStats.h"

#include "engine/core/Logger.h"
#include "engine/core/Numbers.h"
#include "engine/io/ProfileManager.h"
#include "engine/platform/Device.h"

#include <algorithm>

namespace game {

using namespace tov;

namespace {

// How accumulate combines a field of the level record with the player's.
enum EMerge : uint8_t {
    // Left as it stands by accumulate, yet still saved and loaded with the rest, as all_achiv is.
    MERGE_NONE,
    MERGE_SUM,
    // The larger of the two.
    MERGE_MAX,
    // A false flag takes the level's value; true stays true.
    MERGE_OR,
    // Leading episodes won all in gold, recomputed on a gold medal.
    MERGE_GOLD_EPISODES,
    // Levels won in gold, recomputed.
    MERGE_GOLD_LEVELS,
    // One more won level.
    MERGE_WON_LEVEL,
    // Taken with "buildings_upgrade" while the player's flag is false.
    MERGE_LEVEL_3,
    // Merged with "level_3".
    MERGE_WITH_LEVEL_3,
};

struct SField {
    const char* key;
    // Exactly one of the two is set.
    int32_t AwardStats::*counter;
    bool AwardStats::*flag;
    // accumulate dereferences the pointer this rule implies, so a counter must not carry a flag's
    // rule, nor a flag a counter's.
    EMerge merge;
};

// The member's name becomes the key text: TOV_COUNTER(wood_ready, MERGE_SUM) gives {"wood_ready",
// &AwardStats::wood_ready, nullptr, MERGE_SUM}. Renaming a member thus changes its key, and values
// already saved under the old one are no longer found.
#define TOV_COUNTER(name, merge)                                                                             \
    { #name, &AwardStats::name, nullptr, merge }
#define TOV_FLAG(name, merge)                                                                                \
    { #name, nullptr, &AwardStats::name, merge }

// The profile's order, which is also the order accumulate merges in.
const SField kFields[AwardStats::KEY_COUNT] = {
    TOV_COUNTER(setting_gold_medal, MERGE_GOLD_EPISODES),
    TOV_COUNTER(wood_ready, MERGE_SUM),
    TOV_COUNTER(building_ready, MERGE_SUM),
    TOV_COUNTER(dam_ready, MERGE_SUM),
    TOV_COUNTER(treasure_ready, MERGE_SUM),
    TOV_COUNTER(aborigen_ready, MERGE_SUM),
    TOV_COUNTER(gold_ready, MERGE_SUM),
    TOV_COUNTER(market_ogre, MERGE_SUM),
    TOV_COUNTER(food_field_ready, MERGE_SUM),
    TOV_COUNTER(wood_on_level, MERGE_MAX),
    TOV_COUNTER(lair_ready, MERGE_SUM),
    TOV_COUNTER(enemy_kill, MERGE_SUM),
    TOV_FLAG(level_17, MERGE_OR),
    TOV_FLAG(level_43_boss, MERGE_OR),
    TOV_FLAG(level_30, MERGE_OR),
    TOV_FLAG(level_43_artef, MERGE_OR),
    TOV_FLAG(level_44, MERGE_OR),
    TOV_COUNTER(wood_lumbercamp, MERGE_SUM),
    TOV_COUNTER(gold_mine, MERGE_SUM),
    TOV_COUNTER(food_farm, MERGE_SUM),
    TOV_COUNTER(workers_ready, MERGE_SUM),
    TOV_FLAG(all_achiv, MERGE_NONE),
    TOV_FLAG(level_41, MERGE_OR),
    TOV_FLAG(level_34_all_weather, MERGE_OR),
    TOV_FLAG(level_42, MERGE_OR),
    TOV_COUNTER(level_cross_nonstop, MERGE_WON_LEVEL),
    TOV_FLAG(level_2, MERGE_OR),
    TOV_FLAG(game_tutorial_ready, MERGE_NONE),
    TOV_FLAG(level_3, MERGE_LEVEL_3),
    TOV_FLAG(level_12, MERGE_OR),
    TOV_FLAG(level_24, MERGE_OR),
    TOV_FLAG(level_34_snow, MERGE_OR),
    TOV_FLAG(setting_2_3_altar, MERGE_NONE),
    TOV_FLAG(level_21, MERGE_OR),
    TOV_FLAG(level_not_building, MERGE_OR),
    TOV_COUNTER(sun_ready, MERGE_SUM),
    TOV_COUNTER(rain_ready, MERGE_SUM),
    TOV_COUNTER(rain_on_level_ready, MERGE_MAX),
    TOV_COUNTER(level_gold_medal, MERGE_GOLD_LEVELS),
    TOV_FLAG(all_enemy_type, MERGE_OR),
    TOV_FLAG(level_18, MERGE_OR),
    TOV_FLAG(level_23, MERGE_OR),
    TOV_FLAG(level_13, MERGE_OR),
    TOV_FLAG(level_28, MERGE_OR),
    TOV_FLAG(level_40, MERGE_OR),
    TOV_FLAG(sun_tower, MERGE_OR),
    TOV_FLAG(wind_tower, MERGE_OR),
    TOV_FLAG(lightning_tower, MERGE_OR),
    TOV_COUNTER(all_towers, MERGE_SUM),
    TOV_FLAG(buildings_upgrade, MERGE_WITH_LEVEL_3),
    TOV_COUNTER(all_resource_on_level, MERGE_MAX),
    TOV_FLAG(not_sleep, MERGE_NONE),
};

#undef TOV_COUNTER
#undef TOV_FLAG

// The flags a won level sets; other levels set none.
struct SLevelFlags {
    int32_t level;
    // A row that names one flag leaves the second null, which markLevelFinished skips.
    bool AwardStats::*flags[2];
};

// A flag's name need not match the level that gives it: level 7 gives sun_tower, and level 40
// gives level_43_artef besides level_40.
const SLevelFlags kLevelFlags[] = {
    {2, {&AwardStats::level_2}},
    {3, {&AwardStats::level_3, &AwardStats::buildings_upgrade}},
    {7, {&AwardStats::sun_tower}},
    {12, {&AwardStats::level_12}},
    {13, {&AwardStats::level_13}},
    {15, {&AwardStats::wind_tower}},
    {17, {&AwardStats::level_17}},
    {18, {&AwardStats::level_18}},
    {21, {&AwardStats::level_21}},
    {23, {&AwardStats::level_23}},
    {24, {&AwardStats::level_24}},
    {25, {&AwardStats::lightning_tower}},
    {28, {&AwardStats::level_28}},
    {30, {&AwardStats::level_30}},
    {34, {&AwardStats::level_34_all_weather, &AwardStats::level_34_snow}},
    {40, {&AwardStats::level_40, &AwardStats::level_43_artef}},
    {41, {&AwardStats::level_41}},
    {42, {&AwardStats::level_42}},
    {43, {&AwardStats::level_43_boss}},
    {44, {&AwardStats::level_44}},
    {45, {&AwardStats::all_enemy_type}},
};

// The levels on which an "aborigen_ready" is earned by winning.
const int32_t kAborigenLevels[] = {1, 2, 5, 7, 10, 14, 20, 21, 26, 28, 31, 32, 33, 34, 36, 37};

constexpr int32_t kLevelCount = 45;

// The medal the profile holds for level (1-based); none without a profile.
int32_t storedMedal(const CProfile* profile, int32_t level) {
    if (profile == nullptr) {
        return MEDAL_NOT_OPEN;
    }
    core::CString key("Level");
    key.appendInt(level);
    return profile->getInt(key);
}

// The leading episodes (levels 1-17, 18-30, 31-45) whose levels all hold gold, the won level
// counted as gold.
int32_t countGoldEpisodes(const CProfile* profile, int32_t wonLevel) {
    int32_t count = 0;
    for (int32_t i = 1; i <= kLevelCount; ++i) {
        // One level short of gold ends the count. With levels 1 to 30 in gold and 31 in silver the
        // result is 2; with level 5 in silver it is 0, even if 18 to 30 are all gold.
        if (i != wonLevel && storedMedal(profile, i) != MEDAL_GOLD) {
            break;
        }
        if (i == 17 || i == 30 || i == 45) {
            ++count;
        }
    }
    return count;
}

// The levels held in gold: the won one by its new medal, the others by the profile.
int32_t countGoldLevels(const CProfile* profile, int32_t wonLevel, int32_t medal) {
    int32_t count = medal == MEDAL_GOLD ? 1 : 0;
    for (int32_t j = 1; j <= kLevelCount; ++j) {
        // The won level was counted above by its new medal, so it is skipped here: the result is
        // the same whether or not the profile already holds that medal.
        if (j != wonLevel && storedMedal(profile, j) == MEDAL_GOLD) {
            ++count;
        }
    }
    return count;
}

} // namespace

// Looked up from the device on each call, so the overloads without a profile argument follow a
// change of active player.
CProfile* getActivePlayerProfile() {
    CDevice* device = findDevice();
    CProfileManager* profiles = device != nullptr ? device->getProfileManager() : nullptr;
    return profiles != nullptr ? profiles->getActiveProfile() : nullptr;
}

// The members have no initialisers of their own, so the constructor relies on this loop to give
// each of them a value.
void AwardStats::reset() {
    for (const SField& field : kFields) {
        if (field.counter != nullptr) {
            this->*field.counter = 0;
        } else {
            this->*field.flag = false;
        }
    }
}

// Adds to what the level has recorded, so it belongs after the level's counting is done and before
// accumulate. Winning level 21 sets level_21, adds one to aborigen_ready and, if building_ready is
// 0, also sets level_not_building. A second call would add to aborigen_ready again.
void AwardStats::markLevelFinished(int32_t level) {
    for (const SLevelFlags& entry : kLevelFlags) {
        if (entry.level == level) {
            for (bool AwardStats::*flag : entry.flags) {
                if (flag != nullptr) {
                    this->*flag = true;
                }
            }
        }
    }
    if (building_ready == 0) {
        level_not_building = true;
    }
    if (std::find(std::begin(kAborigenLevels), std::end(kAborigenLevels), level) !=
        std::end(kAborigenLevels)) {
        aborigen_ready = core::addSaturated(aborigen_ready, 1);
    }
}

// Merges each field by its own rule, then saves. The totals in memory have changed even when the
// result is false, so calling this again after a failed save would add the level twice;
// saveToProfile alone repeats just the write.
bool AwardStats::accumulate(const AwardStats& level, int32_t levelNumber, int32_t medal, CProfile* profile) {
    for (const SField& field : kFields) {
        int32_t* counter = field.counter != nullptr ? &(this->*field.counter) : nullptr;
        bool* flag = field.flag != nullptr ? &(this->*field.flag) : nullptr;
        switch (field.merge) {
        case MERGE_NONE:
        case MERGE_WITH_LEVEL_3:
            break;
        case MERGE_SUM:
            *counter = core::addSaturated(*counter, level.*field.counter);
            break;
        case MERGE_MAX:
            *counter = std::max(*counter, level.*field.counter);
            break;
        case MERGE_OR:
            *flag = *flag || level.*field.flag;
            break;
        case MERGE_GOLD_EPISODES:
            // Only a new gold can raise this count, and 3 is the number of episodes, so in other
            // cases the walk through the profile is skipped.
            if (medal == MEDAL_GOLD && *counter < 3) {
                *counter = countGoldEpisodes(profile, levelNumber);
            }
            break;
        case MERGE_GOLD_LEVELS:
            *counter = countGoldLevels(profile, levelNumber, medal);
            break;
        case MERGE_WON_LEVEL:
            *counter = core::addSaturated(*counter, 1);
            break;
        // Once level_3 is true neither flag is touched again, so a later win of another level
        // cannot clear them.
        case MERGE_LEVEL_3:
            // Whatever level was won: the record of any level but 3 copies false.
            if (!*flag) {
                level_3 = level.level_3;
                buildings_upgrade = level.buildings_upgrade;
                core::getLogger()->log(
                    "$$$$$$$$$$$ $$$$$$$ $$$$$$$$$$$$$$$$$ $$$$$$$$$$$$$$$$$$$  $$$$$$$  $$", core::LOG_INFO);
            }
            break;
        }
    }
    return saveToProfile(profile);
}

bool AwardStats::accumulate(const AwardStats& level, int32_t levelNumber, int32_t medal) {
    return accumulate(level, levelNumber, medal, getActivePlayerProfile());
}

bool AwardStats::saveToProfile(CProfile* profile) const {
    if (profile == nullptr) {
        return false;
    }
    for (const SField& field : kFields) {
        if (field.counter != nullptr) {
            profile->setInt(field.key, this->*field.counter);
        } else {
            profile->setBool(field.key, this->*field.flag);
        }
    }
    // A failed save has said so, naming the file.
    return profile->save();
}

bool AwardStats::saveToProfile() const {
    return saveToProfile(getActivePlayerProfile());
}

void AwardStats::loadFromProfile(const CProfile* profile) {
    if (profile == nullptr) {
        return;
    }
    for (const SField& field : kFields) {
        const core::CString key(field.key);
        // A key the profile lacks keeps the field's present value. Loading a second player into a
        // used record therefore needs reset() first, or some of the first player's values may
        // remain.
        if (!profile->hasProperty(key)) {
            continue;
        }
        // This member is a counter too, so its test has to come before the general counter branch
        // or it would be read as an int.
        if (field.counter == &AwardStats::level_cross_nonstop) {
            level_cross_nonstop = profile->getBool(key) ? 1 : 0;
        } else if (field.counter != nullptr) {
            this->*field.counter = profile->getInt(key);
        } else {
            this->*field.flag = profile->getBool(key);
        }
    }
}

void AwardStats::loadFromProfile() {
    loadFromProfile(getActivePlayerProfile());
}

const char* AwardStats::getKey(uint32_t index) {
    return index < KEY_COUNT ? kFields[index].key : nullptr;
}

// Flags are passed over: "level_2" gives null although it is a key. The result points into this
// record, so it follows later changes and is valid only as long as the record lives.
const int32_t* AwardStats::findCounter(const core::CString& key) const {
    for (const SField& field : kFields) {
        if (field.counter != nullptr && key == field.key) {
            return &(this->*field.counter);
        }
    }
    return nullptr;
}

} // namespace game

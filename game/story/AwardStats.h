#pragma once

#include "engine/core/Strings.h"
#include "game/story/MedalType.h"

#include <cstdint>

namespace tov {
class CProfile;
} // namespace tov

namespace game {

// The active player's profile of the process-wide device's profile manager; null without a
// device, a manager or an active player. No reference added.
tov::CProfile* getActivePlayerProfile();

// The record behind the awards: a counter or a flag per award, each stored in the player profile
// under its own name. The game controller keeps the player totals in one, the play scene the
// running level's, the results scene a copy of that. A plain record, copied by value; counters
// are signed and every sum holds at the 32-bit limits.
struct AwardStats {
    static constexpr uint32_t COUNTER_COUNT = 23;
    static constexpr uint32_t FLAG_COUNT = 29;
    static constexpr uint32_t KEY_COUNT = COUNTER_COUNT + FLAG_COUNT;

    // Every counter 0, every flag false.
    AwardStats() { reset(); }

    // Every counter 0, every flag false.
    void reset();

    // On a level record: the flags the won level gives (level is 1-based), "level_not_building"
    // when nothing was built, and one more "aborigen_ready" on the levels that count it.
    void markLevelFinished(int32_t level);

    // On the player totals: merges the record of the won level (1-based number, its MedalType)
    // and saves the result with saveToProfile(profile). The two gold-medal counts are recomputed
    // from the given medal for this level and the profile's "Level" + i for the others; without a
    // profile those read as none and nothing is saved. False when nothing was saved.
    bool accumulate(const AwardStats& level, int32_t levelNumber, int32_t medal, tov::CProfile* profile);
    // accumulate on the active player profile.
    bool accumulate(const AwardStats& level, int32_t levelNumber, int32_t medal);

    // Writes every field under its key (counters as int, flags as bool parameters, in the keys'
    // order) and saves the profile's file. False, with an ERR line when the file could not be
    // written; false without a profile (nothing written).
    bool saveToProfile(tov::CProfile* profile) const;
    // saveToProfile on the active player profile.
    bool saveToProfile() const;

    // Takes each field whose key the profile holds, as the field's kind (a value of another kind
    // reads 0 or false); absent keys leave their fields. "level_cross_nonstop" is read as a flag,
    // so the int it is saved as always loads 0: it counts the levels won since the load. Nothing
    // without a profile.
    void loadFromProfile(const tov::CProfile* profile);
    // loadFromProfile from the active player profile.
    void loadFromProfile();

    // The profile key of field index (0 to KEY_COUNT - 1, in the keys' order); null past the end.
    static const char* getKey(uint32_t index);

    // The counter stored under key (compared exactly); null when key names no counter.
    const int32_t* findCounter(const tov::core::CString& key) const;

    // The fields in their keys' order, each named as its key.
    int32_t setting_gold_medal;
    int32_t wood_ready;
    int32_t building_ready;
    int32_t dam_ready;
    int32_t treasure_ready;
    int32_t aborigen_ready;
    int32_t gold_ready;
    int32_t market_ogre;
    int32_t food_field_ready;
    // The best single level, not a sum.
    int32_t wood_on_level;
    int32_t lair_ready;
    int32_t enemy_kill;
    bool level_17;
    bool level_43_boss;
    bool level_30;
    bool level_43_artef;
    bool level_44;
    int32_t wood_lumbercamp;
    int32_t gold_mine;
    int32_t food_farm;
    int32_t workers_ready;
    bool all_achiv;
    bool level_41;
    bool level_34_all_weather;
    bool level_42;
    // Levels won since the totals were loaded.
    int32_t level_cross_nonstop;
    bool level_2;
    bool game_tutorial_ready;
    bool level_3;
    bool level_12;
    bool level_24;
    bool level_34_snow;
    bool setting_2_3_altar;
    bool level_21;
    bool level_not_building;
    int32_t sun_ready;
    int32_t rain_ready;
    // The best single level, not a sum.
    int32_t rain_on_level_ready;
    int32_t level_gold_medal;
    bool all_enemy_type;
    bool level_18;
    bool level_23;
    bool level_13;
    bool level_28;
    bool level_40;
    bool sun_tower;
    bool wind_tower;
    bool lightning_tower;
    int32_t all_towers;
    bool buildings_upgrade;
    // The best single level, not a sum.
    int32_t all_resource_on_level;
    bool not_sleep;
};

} // namespace game

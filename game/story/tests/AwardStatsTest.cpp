/*
 * Checks the record of award counters and flags: how a won level marks it, how a level's record
 * merges into a player's totals, and how the totals travel to and from a profile. The table kKeys
 * drives most of the tests: it ties a key's text to the field behind it and to the merge expected
 * of it, so loops can walk the record without naming fields. Its order matters too, since the save
 * test looks keys up by position. Merging logs a line while the totals' level_3 is false, so many
 * tests capture the log or set that flag first.
 */
#include "game/story/AwardStats.h"

#include "engine/io/ProfileManager.h"
#include "engine/platform/DeviceWin32.h"
#include "tests/support/ContentSupport.h"
#include "tests/support/DeviceSupport.h"
#include "tests/support/LogCapture.h"
#include "tests/support/ProfileSupport.h"

#include <gtest/gtest.h>

#include <climits>
#include <set>
#include <string>
#include <vector>

using game::AwardStats;
using tov::CProfile;
using tov::CProfileManager;
using tov::core::CRefHolder;
using tov::core::CString;
using tov::core::CStringW;
using tov::test::CLogCapture;

namespace {

// What a merge is expected to do with a key. NONE means the level's value is ignored and the total
// stays. SPECIAL keys have rules of their own, so the table-driven merge loop passes over them and
// separate assertions cover them.
enum EMergeKind { SUM, MAX, OR, NONE, SPECIAL };

// Exactly one of counter and flag is set, which the two macros below see to. The loops test
// counter against null and then use flag without a further check, so a row with neither would
// dereference a null member pointer.
struct SKey {
    const char* key;
    int32_t AwardStats::*counter;
    bool AwardStats::*flag;
    EMergeKind merge;
};

// The key's text is the field's own name turned into a string, so the two cannot drift apart.
// Renaming a field therefore also renames the key the tests expect to find in the profile.
#define COUNTER(name, merge)                                                                                 \
    { #name, &AwardStats::name, nullptr, merge }
#define FLAG(name, merge)                                                                                    \
    { #name, nullptr, &AwardStats::name, merge }

// The keys in the profile's order, with how a won level merges into the totals.
const SKey kKeys[] = {
    COUNTER(setting_gold_medal, SPECIAL),
    COUNTER(wood_ready, SUM),
    COUNTER(building_ready, SUM),
    COUNTER(dam_ready, SUM),
    COUNTER(treasure_ready, SUM),
    COUNTER(aborigen_ready, SUM),
    COUNTER(gold_ready, SUM),
    COUNTER(market_ogre, SUM),
    COUNTER(food_field_ready, SUM),
    COUNTER(wood_on_level, MAX),
    COUNTER(lair_ready, SUM),
    COUNTER(enemy_kill, SUM),
    FLAG(level_17, OR),
    FLAG(level_43_boss, OR),
    FLAG(level_30, OR),
    FLAG(level_43_artef, OR),
    FLAG(level_44, OR),
    COUNTER(wood_lumbercamp, SUM),
    COUNTER(gold_mine, SUM),
    COUNTER(food_farm, SUM),
    COUNTER(workers_ready, SUM),
    FLAG(all_achiv, NONE),
    FLAG(level_41, OR),
    FLAG(level_34_all_weather, OR),
    FLAG(level_42, OR),
    COUNTER(level_cross_nonstop, SPECIAL),
    FLAG(level_2, OR),
    FLAG(game_tutorial_ready, NONE),
    FLAG(level_3, SPECIAL),
    FLAG(level_12, OR),
    FLAG(level_24, OR),
    FLAG(level_34_snow, OR),
    FLAG(setting_2_3_altar, NONE),
    FLAG(level_21, OR),
    FLAG(level_not_building, OR),
    COUNTER(sun_ready, SUM),
    COUNTER(rain_ready, SUM),
    COUNTER(rain_on_level_ready, MAX),
    COUNTER(level_gold_medal, SPECIAL),
    FLAG(all_enemy_type, OR),
    FLAG(level_18, OR),
    FLAG(level_23, OR),
    FLAG(level_13, OR),
    FLAG(level_28, OR),
    FLAG(level_40, OR),
    FLAG(sun_tower, OR),
    FLAG(wind_tower, OR),
    FLAG(lightning_tower, OR),
    COUNTER(all_towers, SUM),
    FLAG(buildings_upgrade, SPECIAL),
    COUNTER(all_resource_on_level, MAX),
    FLAG(not_sleep, NONE),
};

#undef COUNTER
#undef FLAG

// Compared whole with what accumulate logs while the totals' level_3 is false, so spacing counts
// as well.
const char kLevel3Line[] = "INF: $$$$$$$$$$$ $$$$$$$ $$$$$$$$$$$$$$$$$ $$$$$$$$$$$$$$$$$$$  $$$$$$$  $$";

// The names of the flags the record holds true.
std::set<std::string> flagsSet(const AwardStats& stats) {
    std::set<std::string> names;
    for (const SKey& key : kKeys) {
        // The dot binds tighter than the .* operator, so this reads the field of stats that
        // key.flag points to.
        if (key.flag != nullptr && stats.*key.flag) {
            names.insert(key.key);
        }
    }
    return names;
}

// A record whose counter at position i of the keys holds base + i and whose flags are given.
AwardStats numbered(int32_t base, bool flags) {
    AwardStats stats;
    for (size_t i = 0; i < std::size(kKeys); ++i) {
        // Flags use up positions too, so counters are distinct but not consecutive. With base 7,
        // enemy_kill at position 11 gets 18, and with base 10, level_cross_nonstop at position 25
        // gets 35.
        if (kKeys[i].counter != nullptr) {
            stats.*kKeys[i].counter = base + static_cast<int32_t>(i);
        } else {
            stats.*kKeys[i].flag = flags;
        }
    }
    return stats;
}

// A player "Ann", active, on a user file of its own, holding the game's defaults.
class AwardStatsProfileTest : public ::testing::Test {
protected:
    AwardStatsProfileTest() : manager(folders.makeManager()) {
        manager->addProfile(CStringW(u"Ann"));
        manager->setActiveProfile(0);
    }

    CProfile* profile() const { return manager->getActiveProfile(); }

    // "Level1" .. "Level" + medals.size() hold the medals.
    void storeMedals(const std::vector<int32_t>& medals) {
        // Levels past the end of the list are not touched. A loop that reuses one player has to
        // pass a list long enough to overwrite the medals of the case before.
        for (size_t i = 0; i < medals.size(); ++i) {
            profile()->setInt("Level" + CString(static_cast<int32_t>(i + 1)), medals[i]);
        }
    }

    // The active player as a second manager reads it back from the file.
    CRefHolder<CProfileManager> reread() const {
        // A new manager has only the file to go by, so a value that stayed in the first manager's
        // memory does not show here. The manager is handed back, not the profile, so that the
        // caller can hold it while using the profile pointer.
        CRefHolder<CProfileManager> other(folders.makeManager());
        other->load();
        return other;
    }

    // Has to stay above manager: members are initialised in the order of declaration, and the
    // manager is made from the folders.
    tov::test::CProfileFolders folders;
    CRefHolder<CProfileManager> manager;
};

} // namespace

TEST(AwardStatsTest, KeysAreTwentyThreeCountersAndTwentyNineFlagsStartingAtZero) {
    ASSERT_EQ(std::size(kKeys), AwardStats::KEY_COUNT);
    size_t counters = 0;
    for (const SKey& key : kKeys) {
        counters += key.counter != nullptr;
    }
    EXPECT_EQ(counters, AwardStats::COUNTER_COUNT);

    // Starts from nonzero counters and true flags, since a reset that did nothing would pass on a
    // fresh record.
    AwardStats stats = numbered(5, true);
    stats.reset();
    for (const SKey& key : kKeys) {
        if (key.counter != nullptr) {
            EXPECT_EQ(stats.*key.counter, 0) << key.key;
        } else {
            EXPECT_FALSE(stats.*key.flag) << key.key;
        }
    }
    EXPECT_TRUE(flagsSet(AwardStats()).empty());
    EXPECT_EQ(AwardStats().all_resource_on_level, 0);
}

TEST(AwardStatsTest, AWonLevelSetsItsFlagsAndItsAborigen) {
    struct Case {
        int32_t level;
        std::set<std::string> flags;
        int32_t aborigen;
    };
    // A level may set more than one flag, as 3, 34 and 40 do, or only add an aborigen, as 1 and 5
    // do. The levels 0 and 46 at the two ends change nothing.
    const Case cases[] = {
        {0, {}, 0},
        {1, {}, 1},
        {2, {"level_2"}, 1},
        {3, {"level_3", "buildings_upgrade"}, 0},
        {4, {}, 0},
        {5, {}, 1},
        {7, {"sun_tower"}, 1},
        {10, {}, 1},
        {12, {"level_12"}, 0},
        {13, {"level_13"}, 0},
        {14, {}, 1},
        {15, {"wind_tower"}, 0},
        {17, {"level_17"}, 0},
        {18, {"level_18"}, 0},
        {20, {}, 1},
        {21, {"level_21"}, 1},
        {23, {"level_23"}, 0},
        {24, {"level_24"}, 0},
        {25, {"lightning_tower"}, 0},
        {26, {}, 1},
        {28, {"level_28"}, 1},
        {30, {"level_30"}, 0},
        {31, {}, 1},
        {32, {}, 1},
        {33, {}, 1},
        {34, {"level_34_all_weather", "level_34_snow"}, 1},
        {35, {}, 0},
        {36, {}, 1},
        {37, {}, 1},
        {38, {}, 0},
        {40, {"level_40", "level_43_artef"}, 0},
        {41, {"level_41"}, 0},
        {42, {"level_42"}, 0},
        {43, {"level_43_boss"}, 0},
        {44, {"level_44"}, 0},
        {45, {"all_enemy_type"}, 0},
        {46, {}, 0},
    };
    for (const Case& c : cases) {
        AwardStats stats;
        // One building keeps level_not_building out of the expected flags. The aborigen counter
        // starts at 2 to show that a level adds one to it and does not set it to 1.
        stats.building_ready = 1;
        stats.aborigen_ready = 2;
        stats.markLevelFinished(c.level);
        EXPECT_EQ(flagsSet(stats), c.flags) << "level " << c.level;
        EXPECT_EQ(stats.aborigen_ready, 2 + c.aborigen) << "level " << c.level;
        EXPECT_EQ(stats.building_ready, 1) << "level " << c.level;
    }
}

TEST(AwardStatsTest, ALevelWonWithoutBuildingSetsLevelNotBuilding) {
    AwardStats built;
    // Level 4 has no flag of its own in the table above, so whatever is set here comes from the
    // building count alone.
    built.building_ready = 1;
    built.markLevelFinished(4);
    EXPECT_FALSE(built.level_not_building);

    AwardStats bare;
    bare.markLevelFinished(4);
    EXPECT_EQ(flagsSet(bare), (std::set<std::string>{"level_not_building"}));

    AwardStats full;
    // Level 1 adds an aborigen, which at the largest 32-bit value must leave the counter where it
    // is and not wrap to a negative number.
    full.aborigen_ready = INT_MAX;
    full.markLevelFinished(1);
    EXPECT_EQ(full.aborigen_ready, INT_MAX);
}

TEST(AwardStatsTest, MergingSumsTakesMaximaAndOrsFlagsByKey) {
    struct Case {
        const char* name;
        AwardStats totals;
        AwardStats level;
    };
    // Level values above and below the totals, and flags both ways.
    const Case cases[] = {
        {"level higher", numbered(100, false), numbered(1000, true)},
        {"level lower", numbered(1000, true), numbered(100, false)},
    };
    for (const Case& c : cases) {
        AwardStats merged = c.totals;
        // In the first case the totals' level_3 is false, which makes the merge log its line. The
        // log has no part in this test.
        CLogCapture quiet;
        // Without a profile the merge still happens in memory, but the answer is false because
        // nothing was saved.
        const bool saved = merged.accumulate(c.level, 4, game::MEDAL_SILVER, nullptr);
        quiet.take();
        EXPECT_FALSE(saved) << c.name;
        for (const SKey& key : kKeys) {
            SCOPED_TRACE(std::string(c.name) + ": " + key.key);
            if (key.counter != nullptr) {
                const int32_t before = c.totals.*key.counter;
                const int32_t value = c.level.*key.counter;
                // For wood_ready at position 1 the sum is 101 + 1001 = 1102 in both cases. For
                // wood_on_level at position 9 the maximum of 109 and 1009 is 1009, whichever side
                // holds it.
                if (key.merge == SUM) {
                    EXPECT_EQ(merged.*key.counter, before + value);
                } else if (key.merge == MAX) {
                    EXPECT_EQ(merged.*key.counter, std::max(before, value));
                }
            } else if (key.merge == OR) {
                EXPECT_EQ(merged.*key.flag, c.totals.*key.flag || c.level.*key.flag);
            } else if (key.merge == NONE) {
                // The two cases hold opposite flags on the two sides, so a level's flag leaking
                // into the totals shows either as a wrong true or as a wrong false.
                EXPECT_EQ(merged.*key.flag, c.totals.*key.flag);
            }
        }
        // One won level adds one, whatever the level's own record holds: in the first case 125
        // becomes 126 although the level carries 1025.
        EXPECT_EQ(merged.level_cross_nonstop, c.totals.level_cross_nonstop + 1) << c.name;
        // Without a profile no other level holds gold, and a silver medal adds none.
        EXPECT_EQ(merged.level_gold_medal, 0) << c.name;
        EXPECT_EQ(merged.setting_gold_medal, c.totals.setting_gold_medal) << c.name;
    }
}

TEST(AwardStatsTest, SumsHoldAtTheThirtyTwoBitLimits) {
    AwardStats totals;
    // The sums stop at the limits and do not wrap. INT_MAX - 1 plus 5 gives INT_MAX, and INT_MIN +
    // 1 minus 5 gives INT_MIN. The count of won levels, raised by one and not summed, has to stop
    // in the same way.
    totals.wood_ready = INT_MAX - 1;
    totals.enemy_kill = INT_MIN + 1;
    totals.level_cross_nonstop = INT_MAX;
    totals.all_towers = INT_MAX;
    AwardStats level;
    level.wood_ready = 5;
    level.enemy_kill = -5;
    level.all_towers = INT_MAX;
    totals.accumulate(level, 4, game::MEDAL_BRONZE, nullptr);
    EXPECT_EQ(totals.wood_ready, INT_MAX);
    EXPECT_EQ(totals.enemy_kill, INT_MIN);
    EXPECT_EQ(totals.level_cross_nonstop, INT_MAX);
    EXPECT_EQ(totals.all_towers, INT_MAX);
}

TEST(AwardStatsTest, LevelThreeAndTheUpgradeAreTakenWhileThePlayersFlagIsFalse) {
    struct Case {
        const char* name;
        bool playerLevel3;
        int32_t wonLevel;
        bool level3;
        bool upgrade;
        bool logged;
    };
    // While the player's level_3 is false, both flags are copied from the level's record and the
    // line is logged. Once it is true, both are left alone: the last case wins level 1, whose
    // record holds false for both, and the totals keep true.
    const Case cases[] = {
        {"level 1 before level 3", false, 1, false, false, true},
        {"level 2 before level 3", false, 2, false, false, true},
        {"level 3", false, 3, true, true, true},
        {"after level 3", true, 1, true, true, false},
    };
    for (const Case& c : cases) {
        AwardStats totals;
        totals.level_3 = c.playerLevel3;
        // Starts at true so that the first two cases can show it being overwritten with false,
        // which an OR would not do.
        totals.buildings_upgrade = true;
        AwardStats level;
        level.building_ready = 1;
        level.markLevelFinished(c.wonLevel);
        CLogCapture capture;
        totals.accumulate(level, c.wonLevel, game::MEDAL_BRONZE, nullptr);
        EXPECT_EQ(capture.lines(),
                  c.logged ? std::vector<std::string>{kLevel3Line} : std::vector<std::string>{})
            << c.name;
        EXPECT_EQ(totals.level_3, c.level3) << c.name;
        EXPECT_EQ(totals.buildings_upgrade, c.upgrade) << c.name;
    }
}

TEST_F(AwardStatsProfileTest, GoldEpisodesCountOnlyOnGoldAndBelowThree) {
    struct Case {
        const char* name;
        std::vector<int32_t> medals;
        int32_t wonLevel;
        int32_t medal;
        int32_t before;
        int32_t expected;
    };
    const std::vector<int32_t> sixteenGold(16, 1);
    std::vector<int32_t> silverFive = sixteenGold;
    // Index 4 is level 5, and likewise index 29 below is level 30.
    silverFive[4] = 2;
    std::vector<int32_t> silverFiveOfSeventeen(17, 1);
    silverFiveOfSeventeen[4] = 2;
    std::vector<int32_t> allGold(45, 1);
    std::vector<int32_t> thirtyGold(30, 1);
    std::vector<int32_t> gapAtThirty = allGold;
    gapAtThirty[29] = 3;
    // The walk starts at level 1 and ends at the first level without gold, taking the level just
    // won as gold whatever is stored for it. Seventeen golds in a row give 1, twenty-nine still
    // give 1, thirty give 2 and forty-five give 3. A silver win skips the recount, and so does a
    // value already at 3. Otherwise the new count replaces the old one, even when it is lower.
    const Case cases[] = {
        {"gold on 17 after sixteen golds", sixteenGold, 17, 1, 0, 1},
        {"a silver level 5 stops the walk", silverFive, 17, 1, 0, 0},
        {"the won level counts as gold", silverFiveOfSeventeen, 5, 1, 0, 1},
        {"a value of 3 is never recomputed", {}, 17, 1, 3, 3},
        {"silver leaves the value", allGold, 45, 2, 2, 2},
        {"two episodes", thirtyGold, 30, 1, 0, 2},
        {"every level in gold", allGold, 45, 1, 2, 3},
        {"the walk stops at a bronze level 30", gapAtThirty, 45, 1, 0, 1},
        {"a recount may go down", {}, 17, 1, 2, 0},
    };
    for (const Case& c : cases) {
        // Padded with zeros to 45 levels because the cases share one player: golds stored by an
        // earlier case would otherwise lengthen the walk.
        std::vector<int32_t> medals(45, 0);
        std::copy(c.medals.begin(), c.medals.end(), medals.begin());
        storeMedals(medals);
        AwardStats totals;
        totals.setting_gold_medal = c.before;
        // Keeps the merge from logging its level_3 line.
        totals.level_3 = true;
        totals.accumulate(AwardStats(), c.wonLevel, c.medal, profile());
        EXPECT_EQ(totals.setting_gold_medal, c.expected) << c.name;
    }
}

TEST_F(AwardStatsProfileTest, GoldLevelsCountTheNewMedalInPlaceOfTheStoredOne) {
    struct Case {
        const char* name;
        int32_t wonLevel;
        int32_t medal;
        int32_t expected;
    };
    // Levels 1, 2, 3 and 9 hold gold, level 4 silver.
    const Case cases[] = {
        {"silver on a former gold level", 3, 2, 3},
        {"gold again", 3, 1, 4},
        {"gold on a silver level", 4, 1, 5},
        {"bronze on a new level", 10, 3, 4},
    };
    for (const Case& c : cases) {
        storeMedals({1, 1, 1, 2, 0, 0, 0, 0, 1});
        AwardStats totals;
        // The count is made anew from the stored medals, so this 40 must vanish. Unlike the
        // episodes, it does not stop at a gap: level 9 counts although 5 to 8 hold nothing. Silver
        // on level 3 takes the four golds to three, and gold on level 4 makes them five.
        totals.level_gold_medal = 40;
        totals.level_3 = true;
        totals.accumulate(AwardStats(), c.wonLevel, c.medal, profile());
        EXPECT_EQ(totals.level_gold_medal, c.expected) << c.name;
    }
}

TEST_F(AwardStatsProfileTest, AMergeWritesAllFiftyTwoKeysInOrderAndSavesTheFile) {
    AwardStats totals = numbered(10, false);
    AwardStats level = numbered(1, true);
    {
        CLogCapture quiet;
        ASSERT_TRUE(totals.accumulate(level, 6, game::MEDAL_BRONZE, profile()));
    }

    // Held in a variable for the whole check, since saved points at a profile of this manager.
    CRefHolder<CProfileManager> other = reread();
    const CProfile* saved = other->getActiveProfile();
    ASSERT_NE(saved, nullptr);
    EXPECT_EQ(saved->getName(), CStringW(u"Ann"));
    // The keys follow the game's defaults, in their own order.
    const uint32_t first = saved->getCount() - AwardStats::KEY_COUNT;
    // Checks name, kind and value at each position, so a key added, dropped or moved in the
    // writing order has to be changed in kKeys too.
    for (size_t i = 0; i < std::size(kKeys); ++i) {
        const SKey& key = kKeys[i];
        SCOPED_TRACE(key.key);
        EXPECT_EQ(saved->getNameAt(first + static_cast<uint32_t>(i)), key.key);
        // The kind matters as much as the value, since loading reads a key of another kind as 0 or
        // false.
        const CStringW kind = saved->get(key.key)->getTypeName();
        if (key.counter != nullptr) {
            EXPECT_EQ(kind, CStringW(u"int"));
            EXPECT_EQ(saved->getInt(key.key), totals.*key.counter);
        } else {
            EXPECT_EQ(kind, CStringW(u"bool"));
            EXPECT_EQ(saved->getBool(key.key), totals.*key.flag);
        }
    }
    // wood_ready stands at position 1, so the totals start at 10 + 1 and the level brings 1 + 1,
    // which makes 13. The next line gets 36: 35 from the totals plus one won level.
    EXPECT_EQ(saved->getInt("wood_ready"), 10 + 1 + 1 + 1);
    EXPECT_EQ(saved->getInt("level_cross_nonstop"), 10 + 25 + 1);
    EXPECT_TRUE(saved->getBool("level_12"));
    // The level's record holds true here, but this key is not merged.
    EXPECT_FALSE(saved->getBool("not_sleep"));
}

TEST_F(AwardStatsProfileTest, LoadingTakesEachKeyIntoItsOwnField) {
    // Counters get distinct values by position, flags alternate.
    for (size_t i = 0; i < std::size(kKeys); ++i) {
        if (kKeys[i].counter != nullptr) {
            profile()->setInt(kKeys[i].key, 100 + static_cast<int32_t>(i));
        } else {
            profile()->setBool(kKeys[i].key, i % 2 == 0);
        }
    }
    AwardStats stats;
    stats.loadFromProfile(profile());
    for (size_t i = 0; i < std::size(kKeys); ++i) {
        const SKey& key = kKeys[i];
        // Position 25 holds 125 as an int in the profile, yet the field comes out as 0.
        if (key.counter == &AwardStats::level_cross_nonstop) {
            EXPECT_EQ(stats.level_cross_nonstop, 0) << "stored as an int, read as a flag";
        } else if (key.counter != nullptr) {
            EXPECT_EQ(stats.*key.counter, 100 + static_cast<int32_t>(i)) << key.key;
        } else {
            EXPECT_EQ(stats.*key.flag, i % 2 == 0) << key.key;
        }
    }

    // Stored as a bool, which nothing writes, it reads 1.
    profile()->setBool("level_cross_nonstop", true);
    stats.loadFromProfile(profile());
    EXPECT_EQ(stats.level_cross_nonstop, 1);
}

TEST_F(AwardStatsProfileTest, ANewPlayerLoadsNothingAndOtherKindsReadZero) {
    AwardStats fresh;
    fresh.loadFromProfile(profile());
    EXPECT_TRUE(flagsSet(fresh).empty());
    for (const SKey& key : kKeys) {
        if (key.counter != nullptr) {
            EXPECT_EQ(fresh.*key.counter, 0) << key.key;
        }
    }

    // Absent keys keep their fields; a key of another kind reads 0 or false.
    AwardStats kept = numbered(7, true);
    // Neither value is converted: the float does not become 3, and the int 1 does not count as
    // true.
    profile()->setFloat("wood_ready", 3.0f);
    profile()->setInt("level_17", 1);
    kept.loadFromProfile(profile());
    EXPECT_EQ(kept.wood_ready, 0);
    EXPECT_FALSE(kept.level_17);
    // This key is absent from the profile, so the field keeps the 18 that numbered gave it.
    EXPECT_EQ(kept.enemy_kill, 7 + 11);
    EXPECT_TRUE(kept.level_44);

    kept.loadFromProfile(nullptr);
    EXPECT_EQ(kept.enemy_kill, 7 + 11);
}

TEST_F(AwardStatsProfileTest, TheWonLevelCountStartsAgainAfterALoad) {
    // The stored 9 loads as 0, so the next win writes 1. The second win comes without a load in
    // between and counts on from memory to 2.
    profile()->setInt("level_cross_nonstop", 9);
    AwardStats totals;
    totals.loadFromProfile(profile());
    totals.level_3 = true;
    ASSERT_TRUE(totals.accumulate(AwardStats(), 2, game::MEDAL_GOLD, profile()));
    EXPECT_EQ(profile()->getInt("level_cross_nonstop"), 1);
    ASSERT_TRUE(totals.accumulate(AwardStats(), 3, game::MEDAL_GOLD, profile()));
    EXPECT_EQ(reread()->getActiveProfile()->getInt("level_cross_nonstop"), 2);
}

TEST(AwardStatsTest, AFailedSaveIsReportedAndWithoutAPlayerNothingIsWritten) {
    // Declared before the manager, which is given a plain pointer to it, so that it is destroyed
    // after the manager.
    CRefHolder<tov::test::CMemoryFileSystem> files(new tov::test::CMemoryFileSystem());
    files->setUserDataFolder(u"/memory/user");
    CRefHolder<CProfileManager> manager(new CProfileManager(files.get(), nullptr));
    manager->addProfile(CStringW(u"Ann"));
    // No player has been made active yet, so there is no profile to save to, and the file system
    // must not even be asked to open a file.
    EXPECT_FALSE(AwardStats().saveToProfile(manager->getActiveProfile()));
    EXPECT_TRUE(files->openedForWriting.empty());

    manager->setActiveProfile(0);
    // Switched on only now, so that the player is set up on a file system that still works.
    files->failWrites = true;
    CLogCapture capture;
    const bool saved = AwardStats().saveToProfile(manager->getActiveProfile());
    // One line, the profile manager's, naming the file.
    EXPECT_EQ(capture.lines(), std::vector<std::string>{"ERR: Could not save the profile file "
                                                        "/memory/user/profile.dat: the file could not be "
                                                        "written whole"});
    EXPECT_FALSE(saved);
    // The values are in the profile even so, for the next save to carry.
    EXPECT_TRUE(manager->getActiveProfile()->hasProperty("not_sleep"));
}

TEST(AwardStatsTest, CountersAreFoundByTheirExactKey) {
    AwardStats stats = numbered(20, true);
    for (const SKey& key : kKeys) {
        // The answer must be the address of the field inside this very record, not just an equal
        // value. Keys of flags give null.
        const int32_t* found = stats.findCounter(key.key);
        if (key.counter != nullptr) {
            EXPECT_EQ(found, &(stats.*key.counter)) << key.key;
        } else {
            EXPECT_EQ(found, nullptr) << key.key;
        }
    }
    // Near misses: another letter case, a trailing blank and a mere prefix of a key must not
    // match.
    for (const char* name : {"", "Wood_ready", "wood_ready ", "level_cross", "use_rain"}) {
        EXPECT_EQ(stats.findCounter(name), nullptr) << '"' << name << '"';
    }
}

TEST(AwardStatsTest, ThePlainFormsUseTheDevicesActivePlayer) {
    EXPECT_EQ(game::getActivePlayerProfile(), nullptr);
    AwardStats stats;
    stats.wood_ready = 4;
    // With no device set there is no active player: saving answers false, and loading leaves the 4
    // in place.
    EXPECT_FALSE(stats.saveToProfile());
    stats.loadFromProfile();
    EXPECT_EQ(stats.wood_ready, 4);

    tov::test::CDeviceTestWorld world;
    // Declared after the world whose host it uses, so it is destroyed first.
    CRefHolder<tov::CDeviceWin32> device;
    {
        CLogCapture quiet;
        device.set(new tov::CDeviceWin32(tov::SDeviceParams(), world.makeHost()));
    }
    tov::setDevice(device.get());
    CProfileManager* profiles = device->getProfileManager();
    ASSERT_NE(profiles, nullptr);
    EXPECT_EQ(game::getActivePlayerProfile(), nullptr);
    profiles->addProfile(CStringW(u"Ann"));
    profiles->setActiveProfile(0);
    ASSERT_EQ(game::getActivePlayerProfile(), profiles->getActiveProfile());

    AwardStats level;
    level.wood_ready = 3;
    stats.level_3 = true;
    // The form without a profile finds the player through the device and saves there: 4 + 3 gives
    // the 7 checked next.
    EXPECT_TRUE(stats.accumulate(level, 8, game::MEDAL_SILVER));
    EXPECT_EQ(profiles->getActiveProfile()->getInt("wood_ready"), 7);
    EXPECT_TRUE(stats.saveToProfile());
    AwardStats loaded;
    loaded.loadFromProfile();
    EXPECT_EQ(loaded.wood_ready, 7);

    // Once the device is let go, the lookup must answer null and not reach for the old device.
    device.set(nullptr);
    EXPECT_EQ(game::getActivePlayerProfile(), nullptr);
}

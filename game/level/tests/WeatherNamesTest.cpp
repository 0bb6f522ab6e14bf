/*
 * Checks the weather name table and the two mappings from a weather type: to a warrior type and to
 * a use key. The first and last tests run rows of input and expected result through the code and
 * print the input on a failure, so a broken row can be told from its neighbours. The middle test
 * builds its own table, so its extra insert stays out of the one getWeatherNameTable returns.
 */
#include "game/level/WeatherNames.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using game::WeatherNameTable;
using tov::core::CString;

TEST(WeatherNamesTest, NamesGiveTheirTypeExactly) {
    struct Case {
        const char* name;
        int32_t type;
    };
    // The match is exact: "Rain" differs in case and "rain " has a trailing space, so both give
    // WEATHER_NONE.
    const Case cases[] = {
        {"rain", game::WEATHER_RAIN},  {"lightning", game::WEATHER_LIGHTNING},
        {"sun", game::WEATHER_SUN},    {"wind", game::WEATHER_WIND},
        {"snow", game::WEATHER_SNOW},  {"Rain", game::WEATHER_NONE},
        {"rain ", game::WEATHER_NONE}, {"fog", game::WEATHER_NONE},
        {"", game::WEATHER_NONE},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(game::getWeatherNameTable().findType(CString(c.name)), c.type) << '"' << c.name << '"';
    }
}

TEST(WeatherNamesTest, WalksInTypeOrderAndKeepsTheFirstName) {
    WeatherNameTable table;
    // A new table already holds type 3 as "sun", so this insert is refused and the walk below
    // still gives "3 sun".
    EXPECT_FALSE(table.insert(game::WEATHER_SUN, CString("sunshine")).second);

    std::vector<std::string> walk;
    for (auto entry = table.begin(); entry != table.end(); ++entry) {
        walk.push_back(std::to_string((*entry).getKey()) + " " + (*entry).getValue().c_str());
    }
    EXPECT_EQ(walk, (std::vector<std::string>{"1 rain", "2 lightning", "3 sun", "4 wind", "5 snow"}));
}

TEST(WeatherNamesTest, WeatherGivesWarriorSkinAndSkillKey) {
    struct Case {
        int32_t weather;
        int32_t warrior;
        const char* useKey;
    };
    // Weather 0 lies just below the first type, 1, and must count as no weather.
    const Case cases[] = {
        {game::WEATHER_RAIN, game::WARRIOR_RAIN, "use_rain"},
        {game::WEATHER_LIGHTNING, game::WARRIOR_LIGHTNING, "use_lightning"},
        {game::WEATHER_SUN, game::WARRIOR_SUN, "use_sun"},
        {game::WEATHER_WIND, game::WARRIOR_WIND, "use_wind"},
        {game::WEATHER_SNOW, game::WARRIOR_SNOW, "use_snow"},
        {game::WEATHER_NONE, game::WARRIOR_NONE, ""},
        {0, game::WARRIOR_NONE, ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(game::toWarriorType(c.weather), c.warrior) << "weather " << c.weather;
        EXPECT_STREQ(WeatherNameTable::getWeatherUseKey(c.weather).c_str(), c.useKey)
            << "weather " << c.weather;
    }
}

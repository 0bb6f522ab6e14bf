#pragma once

#include "engine/core/Map.h"
#include "engine/core/Strings.h"

#include <cstdint>

namespace game {

// The weather itself: of a cloud, a tower, a stage's need. Stored as a 32-bit int.
enum WeatherType : int32_t {
    WEATHER_RAIN = 1,
    WEATHER_LIGHTNING = 2,
    WEATHER_SUN = 3,
    WEATHER_WIND = 4,
    WEATHER_SNOW = 5,
    // What a text that names no weather gives.
    WEATHER_NONE = 6,
};

// The weather skins of warriors and the warrior kinds objects ask for. Stored as a 32-bit int.
enum WarriorType : int32_t {
    WARRIOR_NONE = 0,
    WARRIOR_SUN = 1,
    WARRIOR_RAIN = 2,
    WARRIOR_WIND = 3,
    WARRIOR_LIGHTNING = 4,
    WARRIOR_SNOW = 5,
};

// The weather names by WeatherType, unique keys in ascending order. A new table holds the five
// names; insert keeps the name a type already has.
class WeatherNameTable : public tov::core::CMap<int32_t, tov::core::CString> {
public:
    WeatherNameTable();

    // The lowest type whose name equals name exactly (case and blanks count); WEATHER_NONE when none.
    int32_t findType(const tov::core::CString& name);

    // The dictionary key of a weather's skill text ("use_rain" ... "use_snow"); empty for any other
    // value. Reads no entry of the table.
    static tov::core::CString getWeatherUseKey(int32_t weatherType);
};

// The one table of the game, built on first use.
WeatherNameTable& getWeatherNameTable();

// The warrior skin a cloud of weatherType gives (rain 2, lightning 4, sun 1, wind 3, snow 5);
// WARRIOR_NONE for any other value.
int32_t toWarriorType(int32_t weatherType);

} // namespace game

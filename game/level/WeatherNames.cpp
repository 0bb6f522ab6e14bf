/*
 * Turns weather names into weather numbers, and those numbers into skill text keys and warrior
 * skins. A name goes through findType on the shared table; the number it gives can then go into
 * either switch, and neither of them reads the table. Numbers outside the five weathers,
 * WEATHER_NONE included, end in the default branches.
 */
#include "game/level/WeatherNames.h"

namespace game {

using tov::core::CString;

WeatherNameTable::WeatherNameTable() {
    // The order of the names as the data files met them; the map orders them by type.
    insert(WEATHER_RAIN, CString("rain"));
    insert(WEATHER_SUN, CString("sun"));
    insert(WEATHER_WIND, CString("wind"));
    insert(WEATHER_SNOW, CString("snow"));
    insert(WEATHER_LIGHTNING, CString("lightning"));
}

int32_t WeatherNameTable::findType(const CString& name) {
    for (auto entry = begin(); entry != end(); ++entry) {
        if ((*entry).getValue() == name) {
            return (*entry).getKey();
        }
    }
    return WEATHER_NONE;
}

CString WeatherNameTable::getWeatherUseKey(int32_t weatherType) {
    switch (weatherType) {
    case WEATHER_RAIN:
        return CString("use_rain");
    case WEATHER_LIGHTNING:
        return CString("use_lightning");
    case WEATHER_SUN:
        return CString("use_sun");
    case WEATHER_WIND:
        return CString("use_wind");
    case WEATHER_SNOW:
        return CString("use_snow");
    default:
        return CString();
    }
}

WeatherNameTable& getWeatherNameTable() {
    // Built on the first call, once even when threads race for it. Callers share this object, so
    // an insert by one is seen by the others.
    static WeatherNameTable table;
    return table;
}

// The two enums number the same weathers differently, so a cast would not do: rain is 1 as a
// weather, but 1 as a warrior is WARRIOR_SUN.
int32_t toWarriorType(int32_t weatherType) {
    switch (weatherType) {
    case WEATHER_RAIN:
        return WARRIOR_RAIN;
    case WEATHER_LIGHTNING:
        return WARRIOR_LIGHTNING;
    case WEATHER_SUN:
        return WARRIOR_SUN;
    case WEATHER_WIND:
        return WARRIOR_WIND;
    case WEATHER_SNOW:
        return WARRIOR_SNOW;
    default:
        return WARRIOR_NONE;
    }
}

} // namespace game

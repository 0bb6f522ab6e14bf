#pragma once

#include <cstdint>

namespace game {

// A level's medal as the player profile keeps it under "Level" + n. Stored as a 32-bit int.
enum MedalType : int32_t {
    MEDAL_NOT_OPEN = 0,
    MEDAL_GOLD = 1,
    MEDAL_SILVER = 2,
    MEDAL_BRONZE = 3,
    // Open, not won yet.
    MEDAL_OPEN = 4,
};

} // namespace game

#pragma once

#include <cstdint>

namespace game {

// The three resources; RESOURCE_NONE marks a stage without a resource counter.
enum ResourceType : int32_t {
    RESOURCE_FOOD = 0,
    RESOURCE_WOOD = 1,
    RESOURCE_GOLD = 2,
    RESOURCE_NONE = 3,
};

// An amount of each resource: a cost, an income or a stock.
struct SResourceAmounts {
    int32_t food = 0;
    int32_t wood = 0;
    int32_t gold = 0;

    // Whether food + wood + gold is not 0: the sum, so amounts that cancel out count as none.
    bool isNonZero() const { return static_cast<int64_t>(food) + wood + gold != 0; }
};

} // namespace game

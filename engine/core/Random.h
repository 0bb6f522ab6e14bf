#pragma once

#include "engine/core/ReferenceCounted.h"

#include <cstdint>

namespace tov {
namespace core {

// The engine's random numbers: a Mersenne Twister for 32-bit integer draws and an independent
// multiply-with-carry pair for float draws. The sequences are part of the game's behaviour.
class CRandom : public IReferenceCounted {
public:
    // Seeds with 5489 and sets the multiply-with-carry pair to its fixed start; count 1.
    CRandom();

    // Reseeds the twister (the next 624 draws are the tempered seed words) and stores seed as
    // the multiply-with-carry low word; the high word is kept.
    void seed(uint32_t seed);

    // The next 32-bit twister draw.
    uint32_t next();

    // Advances the multiply-with-carry pair and returns its 32-bit draw; the twister is untouched.
    uint32_t nextMwc();

    // The next multiply-with-carry draw scaled into 0..1 (both ends possible).
    float nextFloat();

    // A float draw mapped onto min..max (max may be below min); min without a draw when they match.
    float range(float min, float max);

protected:
    ~CRandom() override = default;

private:
    static constexpr uint32_t kStateSize = 624;

    void regenerate();

    uint32_t m_state[kStateSize];
    uint32_t m_index = 0;
    uint32_t m_low = 0;
    uint32_t m_high = 0;
};

} // namespace core
} // namespace tov

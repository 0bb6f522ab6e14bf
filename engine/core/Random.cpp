#include "engine/core/Random.h"

namespace tov {
namespace core {

namespace {
constexpr uint32_t kShift = 397;
constexpr uint32_t kMatrix = 0x9908B0DFu;
constexpr uint32_t kUpperBit = 0x80000000u;
constexpr uint32_t kLowerBits = 0x7FFFFFFFu;
} // namespace

CRandom::CRandom() {
    seed(5489);
    m_low = 0x29169588u;
    m_high = 0x38d4b27cu;
}

void CRandom::seed(uint32_t seed) {
    m_state[0] = seed;
    for (uint32_t i = 1; i < kStateSize; ++i) {
        const uint32_t previous = m_state[i - 1];
        m_state[i] = 1812433253u * (previous ^ (previous >> 30)) + i;
    }
    m_low = seed;
    // Not 624: the first draws after a seed temper the seed words themselves.
    m_index = 0;
}

void CRandom::regenerate() {
    for (uint32_t i = 0; i < kStateSize; ++i) {
        const uint32_t y = (m_state[i] & kUpperBit) | (m_state[(i + 1) % kStateSize] & kLowerBits);
        m_state[i] = m_state[(i + kShift) % kStateSize] ^ (y >> 1) ^ ((y & 1u) ? kMatrix : 0u);
    }
    m_index = 0;
}

uint32_t CRandom::next() {
    if (m_index >= kStateSize) {
        regenerate();
    }
    uint32_t y = m_state[m_index++];
    y ^= y >> 11;
    y ^= (y << 7) & 0x9D2C5680u;
    y ^= (y << 15) & 0xEFC60000u;
    y ^= y >> 18;
    return y;
}

uint32_t CRandom::nextMwc() {
    m_high = 36969u * (m_high & 0xFFFFu) + (m_high >> 16);
    m_low = 18000u * (m_low & 0xFFFFu) + (m_low >> 16);
    return (m_high << 16) + m_low;
}

float CRandom::nextFloat() {
    // Exact in double, so the conversion is the only rounding.
    return static_cast<float>(static_cast<double>(nextMwc()) * (1.0 / 4294967296.0));
}

float CRandom::range(float min, float max) {
    const float span = max - min;
    if (span == 0.0f) {
        return min;
    }
    // One rounding at the end, as the sum was computed at double precision.
    return static_cast<float>(static_cast<double>(min) + static_cast<double>(nextFloat()) * span);
}

} // namespace core
} // namespace tov

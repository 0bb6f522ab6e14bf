#include "game/shell/SteppedPace.h"

#include <algorithm>

namespace game {

CSteppedPace::CSteppedPace(int pace, int64_t frameUs, Clock::time_point start)
    : m_share(pace > 0 ? frameUs / pace : 0), m_due(start + m_share) {}

uint32_t CSteppedPace::waitAfterFrame(Clock::time_point now) {
    if (m_share.count() == 0) {
        return 0;
    }
    // The frame ends when it is due, or now when it is late; the next is due a share later.
    const int64_t ahead = now < m_due ? std::chrono::duration_cast<std::chrono::milliseconds>(m_due - now).count() : 0;
    m_due = std::max(m_due, now) + m_share;
    return static_cast<uint32_t>(ahead);
}

} // namespace game

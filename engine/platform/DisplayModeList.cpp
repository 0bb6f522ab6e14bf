/*
 * Builds a sorted list of unique display modes by linear insertion, finding each place with the
 * comparison below.
 */
#include "engine/platform/DisplayModeList.h"

namespace tov {
namespace video {

bool SVideoMode::operator<(const SVideoMode& other) const {
    if (width != other.width) {
        return width < other.width;
    }
    if (height != other.height) {
        return height < other.height;
    }
    return bits < other.bits;
}

void CDisplayModeList::addMode(const SVideoMode& mode) {
    uint32_t index = 0;
    while (index < m_modes.size() && m_modes[index] < mode) {
        ++index;
    }
    // The loop stopped at the first mode not below the new one, so a duplicate can only be here.
    if (index < m_modes.size() && m_modes[index] == mode) {
        return;
    }
    m_modes.insert(mode, index);
}

} // namespace video
} // namespace tov

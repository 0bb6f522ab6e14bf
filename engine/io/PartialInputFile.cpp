/*
 * Serves a window of a parent file by turning its own position into a parent position before each
 * read, so nothing depends on where the parent was left.
 */
#include "engine/io/PartialInputFile.h"

#include <climits>

namespace tov {
namespace io {

namespace {

int32_t clampTo(int64_t value, int64_t low, int64_t high) {
    return static_cast<int32_t>(value < low ? low : (value > high ? high : value));
}

} // namespace

CPartialInputFile::CPartialInputFile(IInputFile* parent, int32_t start, int32_t length,
                                     const core::CStringW& name)
    : m_name(name), m_start(start),
      // Offsets come from archive directories: keep start + length representable.
      m_end(clampTo(static_cast<int64_t>(start) + (length > 0 ? length : 0), start, INT32_MAX)),
      m_parent(IReferenceCounted::addRefIfNotNull(parent)) {}

CPartialInputFile::~CPartialInputFile() {
    releaseContent(m_parent);
}

int32_t CPartialInputFile::read(void* buffer, int32_t count) {
    if (!m_parent) {
        return 0;
    }
    // The position stays within the view, so left is not negative. With start 100, length 50 and
    // position 40, a request for 20 bytes is cut to 10.
    const int32_t left = m_end - (m_start + m_position);
    const int32_t n = count < left ? count : left;
    if (n < 0) {
        return 0;
    }
    // A parent that refuses the seek sits elsewhere: reading there would serve other bytes.
    if (!m_parent->seek(m_start + m_position, false)) {
        return 0;
    }
    const int32_t delivered = m_parent->read(buffer, n);
    if (delivered > 0) {
        m_position += delivered;
    }
    return delivered > 0 ? delivered : 0;
}

bool CPartialInputFile::seek(int32_t offset, bool relative) {
    // The sum is 64-bit, so it cannot overflow before the clamp: in a 50-byte view at 40, a
    // relative 20 lands on 50.
    m_position = clampTo(static_cast<int64_t>(offset) + (relative ? m_position : 0), 0, m_end - m_start);
    return true;
}

} // namespace io
} // namespace tov

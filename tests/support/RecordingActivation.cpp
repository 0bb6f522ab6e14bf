/*
 * Turns window requests into text entries in one shared list, keeping their relative order, and
 * reports success for both.
 */
#include "tests/support/RecordingActivation.h"

namespace tov {
namespace test {

bool CRecordingActivation::restore(uint32_t systemId) {
    m_requests.push_back("restore " + std::to_string(systemId));
    return true;
}

bool CRecordingActivation::activate(uint32_t systemId) {
    m_requests.push_back("activate " + std::to_string(systemId));
    return true;
}

} // namespace test
} // namespace tov

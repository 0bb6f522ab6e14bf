/*
 * Turns a host sleep into a gate: sleepers and the test share one mutex and one condition
 * variable, and a call returns once enough steps are counted or the gate is open.
 */
#include "tests/support/SteppedSleep.h"

namespace tov {
namespace test {

CSteppedSleep::CSteppedSleep() : m_previous(host::setSleep(this)) {}

CSteppedSleep::~CSteppedSleep() {
    open();
    host::setSleep(m_previous);
}

void CSteppedSleep::sleep(uint32_t ms) {
    std::unique_lock<std::mutex> lock(m_mutex);
    m_requests.push_back(ms);
    // The ticket is the call's place from 1: after two steps tickets 1 and 2 pass and 3 waits. A
    // step made early is kept.
    const uint32_t ticket = static_cast<uint32_t>(m_requests.size());
    m_changed.notify_all();
    m_changed.wait(lock, [this, ticket] { return m_open || m_released >= ticket; });
}

void CSteppedSleep::waitForSleeps(uint32_t count) {
    std::unique_lock<std::mutex> lock(m_mutex);
    m_changed.wait(lock, [this, count] { return m_requests.size() >= count; });
}

void CSteppedSleep::step() {
    std::lock_guard<std::mutex> lock(m_mutex);
    ++m_released;
    m_changed.notify_all();
}

void CSteppedSleep::open() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_open = true;
    m_changed.notify_all();
}

std::vector<uint32_t> CSteppedSleep::getRequests() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_requests;
}

} // namespace test
} // namespace tov

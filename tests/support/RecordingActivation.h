#pragma once

#include "engine/platform/host/HostWindowActivation.h"

#include <set>
#include <string>
#include <vector>

namespace tov {
namespace test {

// A window activation that records the requests ("activate 5", "restore 5") instead of making
// them; the windows it is told of answer as minimised.
class CRecordingActivation final : public host::IHostWindowActivation {
public:
    bool isMinimized(uint32_t systemId) override { return m_minimized.count(systemId) != 0; }
    bool restore(uint32_t systemId) override;
    bool activate(uint32_t systemId) override;

    // Makes the window answer as minimised.
    void setMinimized(uint32_t systemId) { m_minimized.insert(systemId); }
    // The requests in the order they were made.
    const std::vector<std::string>& getRequests() const { return m_requests; }

private:
    std::set<uint32_t> m_minimized;
    std::vector<std::string> m_requests;
};

// Makes an activation the one the program uses while it lives.
class CScopedActivation {
public:
    explicit CScopedActivation(host::IHostWindowActivation& activation)
        : m_previous(host::setWindowActivation(&activation)) {}
    ~CScopedActivation() { host::setWindowActivation(m_previous); }
    CScopedActivation(const CScopedActivation&) = delete;
    CScopedActivation& operator=(const CScopedActivation&) = delete;

private:
    host::IHostWindowActivation* m_previous;
};

} // namespace test
} // namespace tov

#pragma once

#include <string>

namespace tov {
namespace test {

// Makes folder the process's working folder for the life of the object and then goes back to
// the one before. The working folder is process-wide: tests using this run on one thread.
class CScopedWorkingFolder {
public:
    explicit CScopedWorkingFolder(const std::string& folder);
    ~CScopedWorkingFolder();
    CScopedWorkingFolder(const CScopedWorkingFolder&) = delete;
    CScopedWorkingFolder& operator=(const CScopedWorkingFolder&) = delete;

    // True when the folder was entered.
    bool entered() const { return m_entered; }

private:
    std::string m_previous;
    bool m_entered = false;
};

} // namespace test
} // namespace tov

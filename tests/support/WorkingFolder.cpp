/*
 * Switches the process's working folder for the object's lifetime; the error-code overloads report
 * failure without throwing.
 */
#include "tests/support/WorkingFolder.h"

#include <filesystem>
#include <system_error>

namespace tov {
namespace test {

CScopedWorkingFolder::CScopedWorkingFolder(const std::string& folder) {
    std::error_code error;
    m_previous = std::filesystem::current_path(error).string();
    std::filesystem::current_path(folder, error);
    // The second call overwrote error, so this reflects the switch alone.
    m_entered = !error;
}

CScopedWorkingFolder::~CScopedWorkingFolder() {
    std::error_code ignored;
    std::filesystem::current_path(m_previous, ignored);
}

} // namespace test
} // namespace tov

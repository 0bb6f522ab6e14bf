/*
 * Makes a uniquely named folder for the object's lifetime, under TMPDIR or, when that is unset or
 * empty, "/tmp".
 */
#include "tests/support/TempFolder.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace tov {
namespace test {

CTempFolder::CTempFolder() {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/tov-test-XXXXXX";
    // mkdtemp writes the name into the pattern itself; on failure m_path stays empty.
    if (char* made = mkdtemp(pattern.data())) {
        m_path = made;
    }
}

CTempFolder::~CTempFolder() {
    if (!m_path.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(m_path, ignored);
    }
}

} // namespace test
} // namespace tov

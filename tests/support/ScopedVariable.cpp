/*
 * Swaps a process-wide environment variable and restores it on destruction, so objects on the same
 * name must end in reverse order.
 */
#include "tests/support/ScopedVariable.h"

#include <cstdlib>

namespace tov {
namespace test {

CScopedVariable::CScopedVariable(const char* name, const char* value) : m_name(name) {
    if (const char* previous = std::getenv(name)) {
        // Copied, since setenv may invalidate getenv's pointer; m_wasSet tells empty from unset.
        m_previous = previous;
        m_wasSet = true;
    }
    if (value) {
        setenv(name, value, 1);
    } else {
        unsetenv(name);
    }
}

CScopedVariable::~CScopedVariable() {
    if (m_wasSet) {
        setenv(m_name.c_str(), m_previous.c_str(), 1);
    } else {
        unsetenv(m_name.c_str());
    }
}

} // namespace test
} // namespace tov

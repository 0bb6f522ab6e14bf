#pragma once

#include <string>

namespace tov {
namespace test {

// Sets an environment variable for the life of the object (a null value unsets it) and puts
// back what it held before.
class CScopedVariable {
public:
    CScopedVariable(const char* name, const char* value);
    CScopedVariable(const char* name, const std::string& value) : CScopedVariable(name, value.c_str()) {}
    ~CScopedVariable();
    CScopedVariable(const CScopedVariable&) = delete;
    CScopedVariable& operator=(const CScopedVariable&) = delete;

private:
    std::string m_name;
    std::string m_previous;
    bool m_wasSet = false;
};

} // namespace test
} // namespace tov

#pragma once

#include <string>
#include <vector>

namespace tov {
namespace test {

// Captures what the logger writes to standard output between construction and take().
// Only one capture may be active at a time.
class CLogCapture {
public:
    CLogCapture();
    ~CLogCapture();
    CLogCapture(const CLogCapture&) = delete;
    CLogCapture& operator=(const CLogCapture&) = delete;

    // Ends the capture and returns the bytes written (a second call returns the same).
    const std::string& take();
    // The captured lines without their "\r\n".
    std::vector<std::string> lines();

private:
    bool m_active = true;
    std::string m_text;
};

} // namespace test
} // namespace tov

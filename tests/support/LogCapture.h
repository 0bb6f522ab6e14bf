#pragma once

#include <cstddef>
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

// True when lines hold line.
bool containsLine(const std::vector<std::string>& lines, const std::string& line);
// How many times lines hold line.
size_t countLine(const std::vector<std::string>& lines, const std::string& line);
// How many of lines are at level ERR (begin with "ERR: ").
size_t countErrorLines(const std::vector<std::string>& lines);

} // namespace test
} // namespace tov

/*
 * Captures standard output through GoogleTest and splits it into lines that tests can search and
 * count.
 */
#include "tests/support/LogCapture.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace tov {
namespace test {

CLogCapture::CLogCapture() {
    testing::internal::CaptureStdout();
}

CLogCapture::~CLogCapture() {
    // Ends a capture nobody took; otherwise output would stay redirected and the next capture
    // could not start.
    take();
}

const std::string& CLogCapture::take() {
    // GoogleTest hands out a capture once, so the text is kept for later calls.
    if (m_active) {
        m_active = false;
        m_text = testing::internal::GetCapturedStdout();
    }
    return m_text;
}

std::vector<std::string> CLogCapture::lines() {
    std::vector<std::string> result;
    const std::string& text = take();
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        // A last line without a line break still counts, while a closing break adds no empty line.
        if (end == std::string::npos) {
            end = text.size();
        }
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        result.push_back(line);
        start = end + 1;
    }
    return result;
}

size_t countLine(const std::vector<std::string>& lines, const std::string& line) {
    return size_t(std::count(lines.begin(), lines.end(), line));
}

size_t countErrorLines(const std::vector<std::string>& lines) {
    // rfind from position 0 can match only at the start, which makes it a prefix test.
    return size_t(std::count_if(lines.begin(), lines.end(),
                                [](const std::string& line) { return line.rfind("ERR: ", 0) == 0; }));
}

bool containsLine(const std::vector<std::string>& lines, const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

} // namespace test
} // namespace tov

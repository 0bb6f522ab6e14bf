#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

namespace tov {
namespace host {
namespace d3d {

// One call the device received: the function's name and up to four numeric arguments (floats
// as their bits, pointers as whether they were null).
struct SLoggedCall {
    const char* function = "";
    uint32_t arguments[4] = {};
    uint32_t argumentCount = 0;
};

// The calls a device received, for tests. Off at start: a long game would fill it. What the
// stand-in records without computing (lights, fog, materials, shaders) is only visible here.
class CCallLog {
public:
    // Starts or stops recording; stopping keeps what was recorded.
    void setEnabled(bool enabled) { m_enabled = enabled; }
    bool isEnabled() const { return m_enabled; }
    // Records a call when recording; function must be a literal (the log keeps the pointer).
    void record(const char* function, std::initializer_list<uint32_t> arguments = {});
    // Forgets every recorded call.
    void clear() { m_calls.clear(); }
    const std::vector<SLoggedCall>& getCalls() const { return m_calls; }
    // The call as text: "SetRenderState(D3DRS_ZENABLE, 1)"; state arguments by their names.
    static std::string toText(const SLoggedCall& call);
    // Every recorded call as text, one per entry.
    std::vector<std::string> getLines() const;
    // How many recorded calls have the text line.
    uint32_t count(const std::string& line) const;
    // How many recorded calls are of function.
    uint32_t countFunction(const std::string& function) const;

private:
    bool m_enabled = false;
    std::vector<SLoggedCall> m_calls;
};

} // namespace d3d
} // namespace host
} // namespace tov

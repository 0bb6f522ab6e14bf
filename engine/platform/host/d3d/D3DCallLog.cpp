/*
 * Stores device calls in the order received and turns them into text only when asked. Counting by
 * line goes through the same text conversion as listing, so both agree on the format.
 */
#include "engine/platform/host/d3d/D3DCallLog.h"

#include "engine/platform/host/d3d/D3DTypes.h"

#include <cstring>

namespace tov {
namespace host {
namespace d3d {

void CCallLog::record(const char* function, std::initializer_list<uint32_t> arguments) {
    if (!m_enabled) {
        return;
    }
    SLoggedCall call;
    call.function = function;
    for (uint32_t value : arguments) {
        // Arguments past the fourth are dropped, which keeps the index inside the fixed array.
        if (call.argumentCount < 4) {
            call.arguments[call.argumentCount++] = value;
        }
    }
    m_calls.push_back(call);
}

std::string CCallLog::toText(const SLoggedCall& call) {
    // The argument that names a state: its position, and the table it is named from.
    int32_t named = -1;
    const char* (*namer)(uint32_t) = nullptr;
    if (std::strcmp(call.function, "SetRenderState") == 0) {
        named = 0;
        namer = getRenderStateName;
    } else if (std::strcmp(call.function, "SetTextureStageState") == 0) {
        // Argument 0 is the stage, so the state to be named is argument 1.
        named = 1;
        namer = getStageStateName;
    } else if (std::strcmp(call.function, "SetSamplerState") == 0) {
        named = 1;
        namer = getSamplerStateName;
    }
    std::string text = call.function;
    text += "(";
    for (uint32_t i = 0; i < call.argumentCount; ++i) {
        if (i > 0) {
            text += ", ";
        }
        // With named at -1 no index matches, so the null namer is never called. A state without a
        // name falls back to its number.
        const char* name = int32_t(i) == named ? namer(call.arguments[i]) : nullptr;
        text += name ? std::string(name) : std::to_string(call.arguments[i]);
    }
    text += ")";
    return text;
}

std::vector<std::string> CCallLog::getLines() const {
    std::vector<std::string> lines;
    for (const SLoggedCall& call : m_calls) {
        lines.push_back(toText(call));
    }
    return lines;
}

uint32_t CCallLog::count(const std::string& line) const {
    uint32_t n = 0;
    for (const SLoggedCall& call : m_calls) {
        // Compares whole text, so a named state must be written by name in line, not by number.
        n += toText(call) == line ? 1 : 0;
    }
    return n;
}

uint32_t CCallLog::countFunction(const std::string& function) const {
    uint32_t n = 0;
    for (const SLoggedCall& call : m_calls) {
        // Compares characters, not pointers, since one side is a std::string.
        n += function == call.function ? 1 : 0;
    }
    return n;
}

} // namespace d3d
} // namespace host
} // namespace tov

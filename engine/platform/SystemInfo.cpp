/*
 * Describes the system and reaches its clipboard, processor speed and memory size through two host
 * interfaces, which the caller may supply. The description comes from splitting the release text
 * into lines, parsing each as a key and value, choosing a name and adding the kernel release. Text
 * is converted between UTF-8 and wide strings on the way, and memory sizes are reduced to 32-bit
 * kilobytes.
 */
#include "engine/platform/SystemInfo.h"

#include "engine/platform/host/HostText.h"

#include <limits>
#include <string>
#include <utility>

namespace tov {
namespace os {

namespace {

bool isKeyChar(char ch) {
    return (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z') || (ch >= '0' && ch <= '9') || ch == '_';
}

// One value of the release file, quoted in the shell's manner or bare; false for an
// unterminated quote. Control characters are dropped: the text ends up in a log line.
bool readReleaseValue(const std::string& line, size_t at, std::string& value) {
    value.clear();
    // Zero marks a bare value. The bounds test comes first because at equals the line's length
    // when nothing follows the equals sign.
    const char quote = at < line.size() && (line[at] == '"' || line[at] == '\'') ? line[at] : 0;
    size_t i = quote ? at + 1 : at;
    for (; i < line.size(); ++i) {
        char ch = line[i];
        // Anything after the closing quote is ignored, and trailing blanks inside the quotes
        // survive, since only bare values are trimmed.
        if (quote && ch == quote) {
            return true;
        }
        // In single quotes a backslash is plain text. Inside double quotes \$ gives $, while \n
        // stays two characters.
        if (ch == '\\' && quote != '\'' && i + 1 < line.size()) {
            const char next = line[i + 1];
            // Inside double quotes only these four are escaped; elsewhere any character is.
            if (!quote || next == '"' || next == '\\' || next == '$' || next == '`') {
                ch = next;
                ++i;
            }
        }
        // Without the cast, UTF-8 bytes from 0x80 up would be negative where char is signed, and
        // would be dropped.
        if (static_cast<unsigned char>(ch) >= 0x20 || ch == '\t') {
            value += ch;
        }
    }
    if (quote) {
        return false;
    }
    while (!value.empty() && (value.back() == ' ' || value.back() == '\t')) {
        value.pop_back();
    }
    return true;
}

// PRETTY_NAME, else NAME, else "Linux", which the file format gives as the default.
std::string getReleaseName(const std::string& osRelease) {
    std::string prettyName;
    std::string name;
    size_t start = 0;
    while (start < osRelease.size()) {
        // The length of 2 keeps the NUL in the set; without it the string would end there and only
        // newlines would split the text.
        size_t end = osRelease.find_first_of(std::string("\n\0", 2), start);
        if (end == std::string::npos) {
            end = osRelease.size();
        }
        std::string line = osRelease.substr(start, end - start);
        // Advanced before the checks, so each continue below moves on to the next line.
        start = end + 1;
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        size_t key = 0;
        while (key < line.size() && isKeyChar(line[key])) {
            ++key;
        }
        // Skips blank lines, comments and lines whose key is not directly followed by an equals
        // sign.
        if (key == 0 || key >= line.size() || line[key] != '=') {
            continue;
        }
        std::string value;
        if (!readReleaseValue(line, key + 1, value)) {
            continue;
        }
        const std::string field = line.substr(0, key);
        // A repeated key replaces the earlier value, and an empty value counts as missing when the
        // name is chosen.
        if (field == "PRETTY_NAME") {
            prettyName = std::move(value);
        } else if (field == "NAME") {
            name = std::move(value);
        }
    }
    if (!prettyName.empty()) {
        return prettyName;
    }
    return name.empty() ? std::string("Linux") : name;
}

uint32_t toKilobytes(uint64_t bytes) {
    // Rounds down to whole kilobytes. 2^42 bytes would give 2^32, one more than fits, so the
    // result is held at 2^32 - 1.
    const uint64_t kb = bytes / 1024;
    return kb > std::numeric_limits<uint32_t>::max() ? std::numeric_limits<uint32_t>::max()
                                                     : static_cast<uint32_t>(kb);
}

} // namespace

CSystemInfo::CSystemInfo(std::unique_ptr<host::IHostSystem> system,
                         std::unique_ptr<host::IHostClipboard> clipboard)
    : m_system(std::move(system)), m_clipboard(std::move(clipboard)) {
    if (!m_system) {
        m_system = host::createSystem();
    }
    if (!m_clipboard) {
        m_clipboard = host::createSystemClipboard();
    }
}

core::CStringW CSystemInfo::getDescription() {
    std::string osRelease;
    // A failed read passes an empty text, which makes the name "Linux".
    std::string text = getReleaseName(m_system->readOsRelease(osRelease) ? osRelease : std::string());
    std::string kernel;
    if (m_system->getKernelRelease(kernel) && !kernel.empty()) {
        text += " (" + kernel + ")";
    }
    return host::fromUtf8(text.c_str(), text.size());
}

void CSystemInfo::copyToClipboard(const core::CStringW& text) {
    if (text.empty()) {
        return;
    }
    m_clipboard->setText(host::toUtf8(text.c_str(), text.length()));
}

core::CStringW CSystemInfo::getTextFromClipboard() {
    std::string text;
    if (!m_clipboard->getText(text)) {
        return core::CStringW();
    }
    return host::fromUtf8(text.c_str(), text.size());
}

bool CSystemInfo::getProcessorSpeed(uint32_t& mhz) {
    return m_system->getProcessorMhz(mhz);
}

bool CSystemInfo::getSystemMemory(uint32_t& totalKb, uint32_t& availableKb) {
    uint64_t total = 0;
    uint64_t available = 0;
    if (!m_system->getMemory(total, available)) {
        return false;
    }
    totalKb = toKilobytes(total);
    availableKb = toKilobytes(available);
    return true;
}

} // namespace os
} // namespace tov

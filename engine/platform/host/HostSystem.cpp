/*
 * Answers questions about the machine by reading Linux text files and calling uname and sysinfo.
 * Each query returns false when it has no answer and leaves the caller's outputs as they were. The
 * fake answers the same queries from values stored by its setters, and a query fails until its
 * setter has run. Clock figures from both sources pass through one rounding and range check.
 */
#include "engine/platform/host/HostSystem.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sys/sysinfo.h>
#include <sys/utsname.h>

namespace tov {
namespace host {

namespace {

// Release files and /proc texts are small; anything beyond this is not one of them.
constexpr size_t kMaxTextFile = 1 << 20;

// Reads in chunks until nothing is left, since /proc files report no useful size. A file longer
// than kMaxTextFile is cut off there and still counts as read.
bool readTextFile(const char* path, std::string& text) {
    std::FILE* file = std::fopen(path, "rb");
    if (!file) {
        return false;
    }
    std::string content;
    char buffer[4096];
    size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0 && content.size() < kMaxTextFile) {
        content.append(buffer, got);
    }
    const bool failed = std::ferror(file) != 0;
    std::fclose(file);
    if (failed) {
        return false;
    }
    text.swap(content);
    return true;
}

bool toWholeMhz(double value, uint32_t& mhz) {
    // The negated comparison also refuses NaN, which strtod can produce. Starting at 0.5 means a
    // success never yields 0: 0.5 rounds to 1, while 0.4 is refused.
    if (!(value >= 0.5) || value > 4294967295.0) {
        return false;
    }
    mhz = static_cast<uint32_t>(std::lround(value));
    return true;
}

} // namespace

bool CLinuxSystem::readOsRelease(std::string& text) const {
    return readTextFile("/etc/os-release", text) || readTextFile("/usr/lib/os-release", text);
}

bool CLinuxSystem::getKernelRelease(std::string& release) const {
    utsname names{};
    if (uname(&names) != 0) {
        return false;
    }
    release = names.release;
    return true;
}

bool CLinuxSystem::getProcessorMhz(uint32_t& mhz) const {
    std::string text;
    if (readTextFile("/proc/cpuinfo", text) && parseCpuInfoMhz(text, mhz)) {
        return true;
    }
    // Reached when cpuinfo is unreadable or gives no usable figure, as on processors whose text
    // has no clock line.
    if (!readTextFile("/sys/devices/system/cpu/cpu0/cpufreq/cpuinfo_max_freq", text)) {
        return false;
    }
    char* end = nullptr;
    const double kilohertz = std::strtod(text.c_str(), &end);
    // The file holds kilohertz, so 3600000 becomes 3600 MHz; end still at the start means no
    // number was found.
    return end != text.c_str() && toWholeMhz(kilohertz / 1000.0, mhz);
}

bool CLinuxSystem::getMemory(uint64_t& totalBytes, uint64_t& availableBytes) const {
    struct sysinfo info {};
    if (sysinfo(&info) != 0) {
        return false;
    }
    // sysinfo counts in blocks of mem_unit bytes. Widening to 64 bits before multiplying keeps
    // large totals from wrapping where long has 32 bits.
    const uint64_t unit = info.mem_unit ? info.mem_unit : 1;
    totalBytes = static_cast<uint64_t>(info.totalram) * unit;
    // Buffers are given back on demand, so they count as available, as the page cache would.
    availableBytes = (static_cast<uint64_t>(info.freeram) + info.bufferram) * unit;
    return true;
}

bool CFakeSystem::readOsRelease(std::string& text) const {
    if (m_hasOsRelease) {
        text = m_osRelease;
    }
    return m_hasOsRelease;
}

bool CFakeSystem::getKernelRelease(std::string& release) const {
    if (m_hasKernelRelease) {
        release = m_kernelRelease;
    }
    return m_hasKernelRelease;
}

bool CFakeSystem::getProcessorMhz(uint32_t& mhz) const {
    if (m_hasMhz) {
        mhz = m_mhz;
    }
    return m_hasMhz;
}

bool CFakeSystem::getMemory(uint64_t& totalBytes, uint64_t& availableBytes) const {
    if (m_hasMemory) {
        totalBytes = m_totalBytes;
        availableBytes = m_availableBytes;
    }
    return m_hasMemory;
}

void CFakeSystem::setOsRelease(const std::string& text) {
    m_osRelease = text;
    m_hasOsRelease = true;
}

void CFakeSystem::setKernelRelease(const std::string& release) {
    m_kernelRelease = release;
    m_hasKernelRelease = true;
}

void CFakeSystem::setProcessorMhz(uint32_t mhz) {
    m_mhz = mhz;
    m_hasMhz = true;
}

void CFakeSystem::setMemory(uint64_t totalBytes, uint64_t availableBytes) {
    m_totalBytes = totalBytes;
    m_availableBytes = availableBytes;
    m_hasMemory = true;
}

bool parseCpuInfoMhz(const std::string& cpuInfo, uint32_t& mhz) {
    static const std::string kKey = "cpu MHz";
    size_t line = 0;
    while (line < cpuInfo.size()) {
        size_t end = cpuInfo.find('\n', line);
        if (end == std::string::npos) {
            end = cpuInfo.size();
        }
        if (cpuInfo.compare(line, kKey.size(), kKey) == 0) {
            const size_t colon = cpuInfo.find(':', line + kKey.size());
            // A colon past end belongs to a later line, so a key line without its own colon is
            // skipped.
            if (colon != std::string::npos && colon < end) {
                // Copying just this line's value stops strtod, which skips newlines as white
                // space, from taking a number from the next line. A value of " 2399.998" gives
                // 2400.
                const std::string value = cpuInfo.substr(colon + 1, end - colon - 1);
                char* stop = nullptr;
                const double figure = std::strtod(value.c_str(), &stop);
                // The first processor's line decides; a malformed one means the text does not say.
                return stop != value.c_str() && toWholeMhz(figure, mhz);
            }
        }
        line = end + 1;
    }
    return false;
}

std::unique_ptr<IHostSystem> createSystem() {
    return std::make_unique<CLinuxSystem>();
}

} // namespace host
} // namespace tov

#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace tov {
namespace host {

// What the system tells about itself: its release file, kernel, processor and memory.
class IHostSystem {
public:
    virtual ~IHostSystem() = default;

    // Stores the text of the operating-system release file in text; false when there is none.
    virtual bool readOsRelease(std::string& text) const = 0;
    // Stores the kernel's release text in release; false when the system does not say.
    virtual bool getKernelRelease(std::string& release) const = 0;
    // Stores the first processor's speed in MHz in mhz; false when the system does not say.
    virtual bool getProcessorMhz(uint32_t& mhz) const = 0;
    // Stores the physical memory and the part of it free for use, in bytes; false on failure.
    virtual bool getMemory(uint64_t& totalBytes, uint64_t& availableBytes) const = 0;
};

// The real system: /etc/os-release (else /usr/lib/os-release), uname, /proc/cpuinfo (else
// the first processor's cpufreq figure under /sys) and sysinfo.
class CLinuxSystem final : public IHostSystem {
public:
    bool readOsRelease(std::string& text) const override;
    bool getKernelRelease(std::string& release) const override;
    bool getProcessorMhz(uint32_t& mhz) const override;
    bool getMemory(uint64_t& totalBytes, uint64_t& availableBytes) const override;
};

// A system that tests describe by hand; at first it says nothing and every query fails.
class CFakeSystem final : public IHostSystem {
public:
    bool readOsRelease(std::string& text) const override;
    bool getKernelRelease(std::string& release) const override;
    bool getProcessorMhz(uint32_t& mhz) const override;
    bool getMemory(uint64_t& totalBytes, uint64_t& availableBytes) const override;

    // Gives the system a release file with this text.
    void setOsRelease(const std::string& text);
    // Gives the system a kernel release text.
    void setKernelRelease(const std::string& release);
    // Gives the system a processor speed in MHz.
    void setProcessorMhz(uint32_t mhz);
    // Gives the system its memory figures in bytes.
    void setMemory(uint64_t totalBytes, uint64_t availableBytes);

private:
    std::string m_osRelease;
    std::string m_kernelRelease;
    uint32_t m_mhz = 0;
    uint64_t m_totalBytes = 0;
    uint64_t m_availableBytes = 0;
    bool m_hasOsRelease = false;
    bool m_hasKernelRelease = false;
    bool m_hasMhz = false;
    bool m_hasMemory = false;
};

// The first "cpu MHz" figure of a /proc/cpuinfo text, rounded to whole MHz, in mhz; false when
// the text has none or it is not a positive number.
bool parseCpuInfoMhz(const std::string& cpuInfo, uint32_t& mhz);

// The system the program runs on; owned by the caller.
std::unique_ptr<IHostSystem> createSystem();

} // namespace host
} // namespace tov

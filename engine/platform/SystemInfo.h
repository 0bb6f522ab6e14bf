#pragma once

#include "engine/core/ReferenceCounted.h"
#include "engine/core/Strings.h"
#include "engine/platform/host/HostClipboard.h"
#include "engine/platform/host/HostSystem.h"

#include <cstdint>
#include <memory>

namespace tov {
namespace os {

// The operating system's description, the clipboard, the processor speed and the memory size.
// Owned by the device; used on the main thread.
class CSystemInfo : public IReferenceCounted {
public:
    // Takes ownership of system and clipboard (null: the real ones); count 1.
    explicit CSystemInfo(std::unique_ptr<host::IHostSystem> system = nullptr,
                         std::unique_ptr<host::IHostClipboard> clipboard = nullptr);

    // The release's pretty name (else its name, else "Linux"), then " (" + the kernel release
    // + ")" when the kernel says.
    virtual core::CStringW getDescription();
    // Puts text on the clipboard; an empty text, or a clipboard that does not open, leaves it
    // untouched.
    virtual void copyToClipboard(const core::CStringW& text);
    // The clipboard's text; empty when it holds none or does not open.
    virtual core::CStringW getTextFromClipboard();
    // Stores the first processor's speed in mhz; false, with mhz untouched, when the system
    // does not say.
    virtual bool getProcessorSpeed(uint32_t& mhz);
    // Stores the physical memory and its available part in KB (held at 2^32 - 1); false, with
    // both untouched, when the system does not say.
    virtual bool getSystemMemory(uint32_t& totalKb, uint32_t& availableKb);

protected:
    ~CSystemInfo() override = default;

private:
    std::unique_ptr<host::IHostSystem> m_system;
    std::unique_ptr<host::IHostClipboard> m_clipboard;
};

} // namespace os
} // namespace tov

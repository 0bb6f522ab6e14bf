#pragma once

namespace tov {

class CProperties;

// The engine's root object. So far only what the file system reads of it: the engine settings.
class CDevice {
public:
    // The engine settings ("PublisherName", "TitleName", ...); owned by the device, no
    // reference added; null until the device has made them.
    CProperties* getSettings() const { return m_settings; }

protected:
    CProperties* m_settings = nullptr;
};

} // namespace tov

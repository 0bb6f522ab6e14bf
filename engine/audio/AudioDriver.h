#pragma once

#include "engine/core/CreationParams.h"
#include "engine/core/EventHandler.h"
#include "engine/core/Strings.h"
#include "engine/io/Files.h"

#include <cstdint>

namespace tov {

class CEventTimeTick;

namespace audio {

class ISound;

// The device's sound back-end: turns opened sound files into sounds, decides which are decoded
// whole and which are streamed, and feeds the streamed ones. Reference counted; an event receiver
// of the device. Used from the main thread.
class IAudioDriver : public IEventHandler {
public:
    // Makes the driver's output current (true) or suspends it.
    virtual void setActive(bool active) = 0;
    // True while the output is current.
    virtual bool isActive() const = 0;
    // Decoded sample bytes above which a sound is streamed instead of decoded whole.
    virtual void setStreamingThreshold(uint32_t bytes) = 0;
    virtual uint32_t getStreamingThreshold() const = 0;
    // A new sound over the file's decoded content (count 1 for the caller), carrying params as
    // its content identity; null when the file does not decode or the driver makes no sounds.
    virtual ISound* createSound(io::IInputFile* file, const content::CCreationParams& params) = 0;
    // Opens path through the driver's file system and calls createSound with the file, which is
    // released afterwards; null when the file does not open.
    virtual ISound* createSoundFromPath(const core::CStringW& path,
                                        const content::CCreationParams& params) = 0;
    // A description for the log.
    virtual core::CString getDescription() = 0;
    // The driver's work on each time tick; the result is whether the tick was consumed.
    virtual bool onUpdateEvent(CEventTimeTick* event) = 0;

protected:
    ~IAudioDriver() override = default;
};

} // namespace audio
} // namespace tov

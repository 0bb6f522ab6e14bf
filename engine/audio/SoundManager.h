#pragma once

#include "engine/core/EventHandler.h"

namespace tov {

class CEventAudioDriverCreated;
class CEventAudioDriverReleased;

namespace audio {

class IAudioDriver;

// The one place through which the game makes sound. There is one per device, an event receiver
// of it (category mask 3: device life cycle and frames); it keeps a reference to the current
// audio driver so that the driver outlives the sounds made through it. Main thread only.
class CSoundManager : public IEventHandler {
    TOV_DECLARE_EVENT_HANDLER_MAP()
    // A manager on driver (one reference taken; may be null); count 1.
    explicit CSoundManager(IAudioDriver* driver);

    // Lets go of the driver that is about to be released; false, so the event travels on.
    bool onAudioDriverReleased(CEventAudioDriverReleased* event);
    // Takes the new driver from the event with a reference; false, so the event travels on.
    bool onAudioDriverCreated(CEventAudioDriverCreated* event);

protected:
    // Releases the driver reference.
    ~CSoundManager() override;

private:
    IAudioDriver* m_audioDriver = nullptr;
};

} // namespace audio
} // namespace tov

#pragma once

#include "engine/core/Event.h"

namespace tov {

namespace audio {
class CSoundCue;
} // namespace audio

// 88: a playing cue instance has finished; posted by the sound manager's update before it lets go
// of the instance. Category 64.
class CEventSoundFinished : public CEventSound {
    TOV_EVENT_TYPE(CEventSoundFinished, CEventSound, 88)
    // The event holds no reference to cue.
    explicit CEventSoundFinished(audio::CSoundCue* cue) : m_cue(cue) {}
    // The instance that finished, not owned by the event; valid while the event is delivered.
    audio::CSoundCue* getCue() const { return m_cue; }

private:
    audio::CSoundCue* m_cue;
};

} // namespace tov

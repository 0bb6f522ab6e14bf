#pragma once

#include "engine/core/Array.h"
#include "engine/core/EventHandler.h"
#include "engine/core/Name.h"

#include <cstdint>

namespace tov {

namespace content {
class CContentManager;
} // namespace content
namespace io {
class IXmlReader;
} // namespace io

namespace audio {

class CSoundManager;
class ISound;

// What CSoundCue::getState reports.
enum ECueState : int32_t {
    CUE_STOPPED = 0, // no current sound
    CUE_PAUSED = 1,  // the current sound is paused
    CUE_PLAYING = 2, // the current sound is in any other state
};

// The fade a playing copy is in.
enum ECueFadeState : int32_t {
    CUE_FADE_NONE = 0,
    CUE_FADE_IN = 1,
    CUE_FADE_OUT = 2,
};

// What "StreamingType" asks of the sounds of a cue while they load.
enum ECueStreamingType : int32_t {
    CUE_STREAMING_BY_THRESHOLD = 0, // the driver's threshold decides (also any unknown value)
    CUE_STREAMING_ALL = 1,
    CUE_STREAMING_NONE = 2,
};

// A named bundle of sounds that game code plays by name, with a group, a volume and a loop flag;
// defined by a "SoundCue" element of a sound pack. A registered cue is a template that is never
// played itself: play makes a playing copy that owns clones of its sounds, starts one of them and
// runs its fades on the sound manager's ticks. Reference counted; an event handler of the sound
// category with no handlers of its own (events reach only its listeners). Main thread only.
class CSoundCue : public IEventHandler {
    TOV_DECLARE_EVENT_HANDLER_MAP()
    // A cue without sounds or manager: group -1, volume 1, not looping, play states not tracked.
    explicit CSoundCue(const core::CName& name);

    // Reads the "SoundCue" element the reader stands on: "GroupID", "Vol", "Loop" and
    // "TrackPlayStates" ("true" exactly), then each "Sound" child's "Filename", requested as 'isnd'
    // from manager beside the file being read, up to the element's end tag; sounds that do not
    // load are left out. "StreamingType" 1 or 2 sets the current device's audio driver to stream
    // every or no sound while they load, and puts its threshold back afterwards. Nothing for a null
    // reader; no sounds without a manager.
    void loadFromXml(io::IXmlReader* reader, content::CContentManager* manager);

    // Starts a playing copy of this cue when its manager admits it, fading in over fadeIn ms
    // (none for 0 or less), paused when its group is. The copy belongs to the manager's playing
    // list (not referenced for the caller); null without a manager, when refused or when no sound
    // of the copy starts.
    CSoundCue* play(int32_t fadeIn);
    // Stops the current sound over fadeOut ms, or at once for 0 or less, for a copy that has played
    // less than 50 ms or whose sound is paused. A fade-in in progress hands its level over; a
    // fade-out in progress goes on unchanged. Nothing without a current sound.
    void stop(int32_t fadeOut);
    // Pauses or resumes the current sound, if any.
    void setPaused(bool paused);
    // Advances the copy by ms: its fades, and for a looping cue of several sounds the start of
    // another one when the current one ended. Nothing without a current sound.
    void update(uint32_t ms);
    // An ECueState value.
    int32_t getState();

    // The base volume (0 to 1); the effective volume follows.
    void setVolume(float volume);
    // The loop flag; a cue of one sound loops inside that sound.
    void setLooping(bool loop);
    // The group id; the effective volume follows.
    void setGroup(int32_t group);
    // Effective volume = base volume x master volume x group volume (the last two only with a
    // manager, the group's only for a group other than -1), given to every sound of the cue.
    void updateVolume();

    // A new cue (count 1 for the caller) linked to manager, with this cue's name, group, volume,
    // loop and track flags and a clone of each sound that clones; its volume applied.
    CSoundCue* createPlayingCopy(CSoundManager* manager) const;
    // Picks a sound (the only one, or a random one of several) and plays it; false when the cue
    // has no sounds or the pick does not start, leaving no current sound.
    bool startNextSound();

    // The manager this cue is registered with or was copied for; not owned; null once it let go.
    CSoundManager* getManager() const { return m_manager; }
    // Set by the manager as it takes or lets go of the cue.
    void setManager(CSoundManager* manager) { m_manager = manager; }

    const core::CName& getName() const { return m_name; }
    int32_t getGroup() const { return m_group; }
    // The base volume.
    float getVolume() const { return m_volume; }
    float getEffectiveVolume() const { return m_effectiveVolume; }
    bool isLooping() const { return m_loop; }
    bool getTrackPlayStates() const { return m_trackPlayStates; }
    // Ms since this copy started.
    uint32_t getElapsed() const { return m_elapsed; }
    // An ECueFadeState value.
    int32_t getFadeState() const { return m_fadeState; }
    // The elapsed part of a fade-in, the remaining part of a fade-out (ms).
    int32_t getFadePosition() const { return m_fadePosition; }
    int32_t getFadeDuration() const { return m_fadeDuration; }
    // The sounds in the order of the pack, not referenced for the caller.
    const core::CArray<ISound*>& getSounds() const { return m_sounds; }
    // The index of the playing sound; -1 for none.
    int32_t getCurrentIndex() const { return m_current; }
    // The playing sound, not referenced for the caller; null for none.
    ISound* getCurrentSound() const {
        return m_current >= 0 ? m_sounds[static_cast<uint32_t>(m_current)] : nullptr;
    }

protected:
    // Releases the sounds.
    ~CSoundCue() override;

private:
    // Reads the "Sound" children up to the end tag of the "SoundCue" element.
    void loadSounds(io::IXmlReader* reader, content::CContentManager* manager);
    // startNextSound, avoiding the sound at index ended (-1: none ended) when there is a choice.
    bool startSound(int32_t ended);

    CSoundManager* m_manager = nullptr;
    core::CName m_name;
    int32_t m_group = -1;
    float m_volume = 1.0f;
    float m_effectiveVolume = 1.0f;
    bool m_loop = false;
    bool m_trackPlayStates = false;
    uint32_t m_elapsed = 0;
    int32_t m_fadeState = CUE_FADE_NONE;
    int32_t m_fadePosition = 0;
    int32_t m_fadeDuration = 0;
    core::CArray<ISound*> m_sounds;
    int32_t m_current = -1;
};

} // namespace audio
} // namespace tov

#pragma once

#include "engine/core/Array.h"
#include "engine/core/EventHandler.h"
#include "engine/core/Map.h"
#include "engine/core/Name.h"

#include <cstdint>

namespace tov {

class CEventAudioDriverCreated;
class CEventAudioDriverReleased;
class CEventTimeTick;

namespace audio {

class CSoundCue;
class IAudioDriver;

// What a full group does with a new instance (SSoundGroupSettings::stealMode); any other value
// admits the new instance beyond the maximum.
enum ESoundStealMode : int32_t {
    SOUND_STEAL_NONE = 0,   // refuses it
    SOUND_STEAL_OLDEST = 1, // stops the group's oldest active instance and admits it
};

// The rules of one sound group, created with these defaults the first time an operation names
// the group, and never removed.
struct SSoundGroupSettings {
    // An ESoundStealMode value.
    int32_t stealMode = SOUND_STEAL_NONE;
    // Fade-out in ms of an instance stopped to make room, and stopCue's default.
    int32_t fadeOutTime = 0;
    // Fade-in in ms that play uses when given 0.
    int32_t fadeInTime = 0;
    // Most active instances of the group at once; 0 is no limit.
    uint32_t maxInstances = 0;
    // 0 to 1; the volume of group -1 is the master volume that scales every cue.
    float volume = 1.0f;
    // New instances of the group start paused.
    bool paused = false;
};

// The one place through which the game makes sound: the registered cues by name, the settings of
// each sound group, the instances that are playing (oldest first) and a queue of cues to play one
// after another. There is one per device, an event receiver of it (category mask 3: device life
// cycle and frames); it keeps a reference to the current audio driver so that the driver outlives
// the sounds made through it. Main thread only.
class CSoundManager : public IEventHandler {
    TOV_DECLARE_EVENT_HANDLER_MAP()
    // A manager on driver (one reference taken; may be null) with empty tables; count 1.
    explicit CSoundManager(IAudioDriver* driver);

    // Registers cue under its name with a reference, links it to this manager and computes its
    // volume; false, nothing changed, when the name is registered already.
    bool addCue(CSoundCue* cue);
    // Lets go of cue: out of the playing list when it is listed there, and the cue registered
    // under its name out of the cue table. Copies made from it play on.
    void removeCue(CSoundCue* cue);
    // Lets go of every registered cue and every playing instance of group.
    void removeGroupCues(int32_t group);
    // The registered cue of name, not referenced for the caller; null when none.
    CSoundCue* getCue(const core::CName& name);

    // Starts a new instance of the cue registered under name, fading in over fadeIn ms (0: the
    // group's fadeInTime). The instance belongs to the playing list: a caller that keeps it adds a
    // reference. Null, silently, when onlyIfNotPlaying and an instance of name is listed, when the
    // name is not registered, when the group refuses it or when none of its sounds starts.
    CSoundCue* play(const core::CName& name, bool onlyIfNotPlaying = false, int32_t fadeIn = 0);
    // Stops the oldest listed instance of name over fadeOut ms (0: its group's fadeOutTime).
    void stopCue(const core::CName& name, int32_t fadeOut = 0);
    // Stops every listed instance of group at once; group -1 stops every instance. They leave the
    // list at the next update.
    void stopGroup(int32_t group);
    // True when an instance of name is in the playing list (fading or paused ones included).
    bool isCuePlaying(const core::CName& name) const;
    // True when an instance of group is in the playing list.
    bool isGroupPlaying(int32_t group) const;
    // Pauses or resumes the listed instances of group and records the flag for later instances;
    // group -1 pauses or resumes every instance and records nothing.
    void setGroupPaused(bool paused, int32_t group);
    // Stores the group's volume (0 to 1) and recomputes the volumes it affects.
    void setGroupVolume(float volume, int32_t group);
    float getGroupVolume(int32_t group);
    // The group's settings, writable in place; the record lives as long as the manager.
    SSoundGroupSettings& getGroupSettings(int32_t group);
    // Appends name to the cue queue: queued cues play one after another, each once nothing plays.
    void queueCue(const core::CName& name);
    // Releases and removes every occurrence of instance in the playing list.
    void removePlaying(CSoundCue* instance);
    // Recomputes the volumes of the registered cues and listed instances of group; group -1
    // recomputes all of them.
    void refreshVolumes(int32_t group);

    // Admission of a new instance of the registered cue by its group's rules; a steal it decides
    // on is done here. Used by CSoundCue::play.
    bool canPlay(CSoundCue* cue);
    // Appends instance to the playing list with a reference. Used by CSoundCue::play.
    void addPlaying(CSoundCue* instance);
    // Unlinks and releases every registered cue and every listed instance; the queue is emptied.
    void clear();

    // Time tick: advances every listed instance by the event's elapsed ms, removes the finished
    // ones in order, each after its sound-finished event (88), and starts the next queued cue when
    // nothing plays. False, so the tick travels on.
    bool update(CEventTimeTick* event);
    // Lets go of the driver that is about to be released; false, so the event travels on.
    bool onAudioDriverReleased(CEventAudioDriverReleased* event);
    // Takes the new driver from the event with a reference; false, so the event travels on.
    bool onAudioDriverCreated(CEventAudioDriverCreated* event);

    // The instances in start order (oldest first), not referenced for the caller.
    const core::CArray<CSoundCue*>& getPlaying() const { return m_playing; }
    // The name ids waiting in the cue queue, first to play first.
    const core::CArray<int32_t>& getCueQueue() const { return m_cueQueue; }
    // The driver held, not referenced for the caller; null between drivers.
    IAudioDriver* getAudioDriver() const { return m_audioDriver; }

protected:
    // clear, then releases the driver.
    ~CSoundManager() override;

private:
    // Ends the walk of update at index: the finished instance's event, then its removal.
    void finishPlaying(uint32_t index);
    // Plays the registered cue with fadeIn, or its group's fadeInTime when fadeIn is 0.
    CSoundCue* playRegistered(CSoundCue* registered, int32_t fadeIn);
    // Releases and removes the listed instance at index, the last element taking its place.
    void removePlayingAt(uint32_t index);

    IAudioDriver* m_audioDriver = nullptr;
    core::CMap<int32_t, SSoundGroupSettings> m_groups;
    // Registered cues by name id, one reference each.
    core::CMap<int32_t, CSoundCue*> m_cues;
    // Playing instances, oldest first, one reference each.
    core::CArray<CSoundCue*> m_playing;
    core::CArray<int32_t> m_cueQueue;
};

} // namespace audio
} // namespace tov

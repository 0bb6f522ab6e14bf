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

class ISound;

// A named bundle of sounds that game code plays by name, with a group, a volume and a loop
// flag; defined by a "SoundCue" element of a sound pack. Reference counted; an event handler of
// the sound category with no handlers of its own.
class CSoundCue : public IEventHandler {
public:
    // A cue without sounds: group -1, volume 1, not looping, play states not tracked.
    explicit CSoundCue(const core::CName& name);

    // Reads the "SoundCue" element the reader stands on: "GroupID", "Vol", "Loop" and
    // "TrackPlayStates" ("true" exactly), then each "Sound" child's "Filename", requested as 'isnd'
    // from manager beside the file being read, up to the element's end tag; sounds that do not
    // load are left out. Nothing for a null reader; no sounds without a manager.
    void loadFromXml(io::IXmlReader* reader, content::CContentManager* manager);

    const core::CName& getName() const { return m_name; }
    int32_t getGroup() const { return m_group; }
    float getVolume() const { return m_volume; }
    bool isLooping() const { return m_loop; }
    bool getTrackPlayStates() const { return m_trackPlayStates; }
    // The sounds in the order of the pack, not referenced for the caller.
    const core::CArray<ISound*>& getSounds() const { return m_sounds; }

protected:
    // Releases the sounds.
    ~CSoundCue() override;

private:
    core::CName m_name;
    int32_t m_group = -1;
    float m_volume = 1.0f;
    bool m_loop = false;
    bool m_trackPlayStates = false;
    core::CArray<ISound*> m_sounds;
};

} // namespace audio
} // namespace tov

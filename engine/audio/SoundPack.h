#pragma once

#include "engine/core/Array.h"
#include "engine/io/ContentObject.h"

#include <cstdint>

namespace tov {

namespace io {
class IXmlReader;
} // namespace io

namespace audio {

class CSoundCue;
class CSoundManager;

// The content object of type 'sndp': the sound cues of a sound pack file, in file order.
// Shared by content requests; cannot be cloned.
class CSoundPack : public content::IContentObject {
public:
    static constexpr uint32_t CONTENT_TYPE = content::CONTENT_TYPE_SOUND_PACK;

    // An empty pack; its content manager is the owner in params.
    explicit CSoundPack(const content::CCreationParams& params);

    // 'sndp'.
    uint32_t getContentType() const override { return CONTENT_TYPE; }

    // Appends a cue for every "SoundCue" element (its sounds requested through the pack's
    // content manager beside the file being read) up to the end tag "SoundPack" or the end of
    // the input. Nothing for null.
    void load(io::IXmlReader* reader);

    // Registers every cue with manager in file order; a cue whose name is registered already (an
    // earlier one of the same name among them) is left out.
    void registerCues(CSoundManager* manager);
    // Takes every cue out of manager's table (and its playing list), in file order.
    void unregisterCues(CSoundManager* manager);

    // The cues in file order, not referenced for the caller.
    const core::CArray<CSoundCue*>& getCues() const { return m_cues; }

protected:
    // Releases the cues.
    ~CSoundPack() override;

private:
    core::CArray<CSoundCue*> m_cues;
};

} // namespace audio
} // namespace tov

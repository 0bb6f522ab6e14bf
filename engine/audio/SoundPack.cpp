/*
 * Turns the cue elements of an XML stream into an array that owns one reference to each cue, and
 * enters those cues in a sound manager or takes them out again; the manager counts its own
 * references, so pack and manager can let go independently.
 */
#include "engine/audio/SoundPack.h"

#include "engine/audio/SoundCue.h"
#include "engine/audio/SoundManager.h"
#include "engine/io/XmlReader.h"

namespace tov {
namespace audio {

CSoundPack::CSoundPack(const content::CCreationParams& params)
    : IContentObject(params, content::CONTENT_FLAG_SHARE) {}

CSoundPack::~CSoundPack() {
    for (CSoundCue*& cue : m_cues) {
        releaseAndClear(cue);
    }
}

void CSoundPack::load(io::IXmlReader* reader) {
    if (!reader) {
        return;
    }
    while (reader->read()) {
        const int32_t type = reader->getNodeType();
        if (type == io::XML_NODE_ELEMENT_END && reader->getNodeName() == u"SoundPack") {
            // Stops at the pack's end tag, leaving whatever follows it unread in the reader.
            return;
        }
        if (type == io::XML_NODE_ELEMENT && reader->getNodeName() == u"SoundCue") {
            CSoundCue* cue = new CSoundCue(core::CName(core::CString(reader->getAttributeValue(u"Name"))));
            cue->loadFromXml(reader, getCreationParams().getOwner());
            // The reference from new passes to the array; the destructor gives it back.
            m_cues.push_back(cue);
        }
    }
}

void CSoundPack::registerCues(CSoundManager* manager) {
    if (!manager) {
        return;
    }
    for (CSoundCue* cue : m_cues) {
        manager->addCue(cue);
    }
}

void CSoundPack::unregisterCues(CSoundManager* manager) {
    if (!manager) {
        return;
    }
    for (CSoundCue* cue : m_cues) {
        manager->removeCue(cue);
    }
}

} // namespace audio
} // namespace tov

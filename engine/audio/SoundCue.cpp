#include "engine/audio/SoundCue.h"

#include "engine/audio/Sound.h"
#include "engine/io/ContentManager.h"
#include "engine/io/XmlReader.h"

namespace tov {
namespace audio {

CSoundCue::CSoundCue(const core::CName& name) : m_name(name) {
    setEventCategoryMask(EVENT_CATEGORY_SOUND);
}

CSoundCue::~CSoundCue() {
    for (ISound*& sound : m_sounds) {
        releaseAndClear(sound);
    }
}

void CSoundCue::loadFromXml(io::IXmlReader* reader, content::CContentManager* manager) {
    if (!reader) {
        return;
    }
    m_group = reader->getIntAttribute(u"GroupID", -1);
    m_volume = reader->getFloatAttribute(u"Vol", 1.0f);
    m_loop = reader->getAttributeValue(u"Loop") == u"true";
    m_trackPlayStates = reader->getAttributeValue(u"TrackPlayStates") == u"true";
    if (reader->isEmptyElement()) {
        return;
    }
    while (reader->read()) {
        const int32_t type = reader->getNodeType();
        if (type == io::XML_NODE_ELEMENT_END && reader->getNodeName() == u"SoundCue") {
            return;
        }
        if (type != io::XML_NODE_ELEMENT || reader->getNodeName() != u"Sound" || !manager) {
            continue;
        }
        content::IContentObject* found = manager->requestContent(
            content::CONTENT_TYPE_SOUND, reader->getAttributeValue(u"Filename"), true);
        ISound* sound = dynamic_cast<ISound*>(found);
        if (sound) {
            m_sounds.push_back(sound);
        } else {
            releaseAndClear(found);
        }
    }
}

} // namespace audio
} // namespace tov

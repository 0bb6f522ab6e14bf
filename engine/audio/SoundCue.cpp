/*
 * Loads a cue template from XML, turns each play request into a separate playing copy, and runs
 * that copy through fading, looping and stopping. play asks the manager for admission, builds the
 * copy, starts one of its sounds and hands the copy to the manager, whose ticks then call update.
 * m_current links the steps: at -1 the copy counts as stopped, and update, stop and setPaused do
 * nothing. Fades scale m_effectiveVolume on its way to the sound and leave the stored volumes
 * alone.
 */
#include "engine/audio/SoundCue.h"

#include "engine/audio/AudioDriver.h"
#include "engine/audio/Sound.h"
#include "engine/audio/SoundManager.h"
#include "engine/core/MathTypes.h"
#include "engine/core/Random.h"
#include "engine/io/ContentManager.h"
#include "engine/io/XmlReader.h"
#include "engine/platform/Device.h"
#include "engine/platform/EngineServices.h"

#include <algorithm>
#include <limits>

namespace tov {
namespace audio {

namespace {

// A fade only starts on a copy that has played this long (ms); a stop before it is at once.
constexpr uint32_t kLeastPlayBeforeFade = 50;

// The time position moved by delta ms, held within the 32-bit range the fields keep.
int32_t advance(int32_t position, int64_t delta) {
    // The sum is made in 64 bits because a 32-bit one could overflow: 2147483640 moved by 16 ends
    // at 2147483647 instead.
    const int64_t moved = static_cast<int64_t>(position) + delta;
    return static_cast<int32_t>(
        std::clamp<int64_t>(moved, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

} // namespace

// No rows of its own: events given to a cue reach only its listeners.
EventHandlerMap& CSoundCue::getEventHandlerMap() {
    return IEventHandler::getEventHandlerMap();
}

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

    CDevice* device = findDevice();
    IAudioDriver* driver = device ? device->getAudioDriver() : nullptr;
    int32_t streaming = CUE_STREAMING_BY_THRESHOLD;
    uint32_t threshold = 0;
    if (driver) {
        threshold = driver->getStreamingThreshold();
        streaming = reader->getIntAttribute(u"StreamingType", CUE_STREAMING_BY_THRESHOLD);
        if (streaming == CUE_STREAMING_ALL) {
            driver->setStreamingThreshold(0);
        } else if (streaming == CUE_STREAMING_NONE) {
            driver->setStreamingThreshold(std::numeric_limits<uint32_t>::max());
        }
    }
    // A self-closing cue has no children: reading on would take the next cue's sounds.
    if (!reader->isEmptyElement()) {
        loadSounds(reader, manager);
    }
    // The threshold belongs to the driver, not to this cue, so a changed one would also govern
    // whatever loads next. An unknown type such as 7 changed nothing and merely gets the same
    // value written back.
    if (driver && streaming != CUE_STREAMING_BY_THRESHOLD) {
        driver->setStreamingThreshold(threshold);
    }
    // The volume was stored without setVolume, so the effective volume and the loaded sounds are
    // brought into line here, once all of them are present.
    updateVolume();
}

void CSoundCue::loadSounds(io::IXmlReader* reader, content::CContentManager* manager) {
    while (reader->read()) {
        const int32_t type = reader->getNodeType();
        if (type == io::XML_NODE_ELEMENT_END && reader->getNodeName() == u"SoundCue") {
            return;
        }
        // Without a manager the loop still reads on, which leaves the reader at the cue's end tag
        // as usual.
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

CSoundCue* CSoundCue::play(int32_t fadeIn) {
    // canPlay does more than answer: it may stop an older instance to make room, so it is asked
    // once per start and before the copy exists.
    if (!m_manager || !m_manager->canPlay(this)) {
        return nullptr;
    }
    CSoundCue* copy = createPlayingCopy(m_manager);
    if (!copy->startNextSound()) {
        copy->release();
        return nullptr;
    }
    if (fadeIn > 0) {
        copy->m_fadeDuration = fadeIn;
        copy->m_fadeState = CUE_FADE_IN;
        copy->m_fadePosition = 0;
        // The sound has started already: it comes up from silence.
        copy->getCurrentSound()->setVolume(0.0f);
    }
    // Must follow startNextSound, since setPaused acts on the current sound and a copy has none
    // before that.
    if (m_manager->getGroupSettings(m_group).paused) {
        copy->setPaused(true);
    }
    m_manager->addPlaying(copy);
    // The list took its own reference, so dropping the creation reference leaves the manager as
    // owner. Releasing before addPlaying would destroy the copy. The returned pointer lasts only
    // as long as the list, or another holder, keeps the copy.
    copy->release();
    return copy;
}

CSoundCue* CSoundCue::createPlayingCopy(CSoundManager* manager) const {
    CSoundCue* copy = new CSoundCue(m_name);
    copy->m_manager = manager;
    copy->m_group = m_group;
    copy->m_volume = m_volume;
    copy->m_loop = m_loop;
    copy->m_trackPlayStates = m_trackPlayStates;
    for (const ISound* sound : m_sounds) {
        // A sound that cannot be cloned is skipped, so indices in the copy can differ from those
        // in the template.
        if (ISound* clone = sound->clone()) {
            copy->m_sounds.push_back(clone);
        }
    }
    copy->updateVolume();
    return copy;
}

bool CSoundCue::startNextSound() {
    return startSound(-1);
}

bool CSoundCue::startSound(int32_t ended) {
    const uint32_t count = m_sounds.size();
    // Cleared first, so that each failing return below leaves the copy without a current sound.
    m_current = -1;
    if (count == 0) {
        return false;
    }
    uint32_t candidate = 0;
    if (count == 1) {
        // A single sound repeats by itself; with several, update does the looping by starting
        // another one at each end.
        m_sounds[0]->setLooping(m_loop);
    } else {
        CEngineServices* services = getEngineServices();
        const uint32_t r = services ? services->getRandom()->next() : 0;
        // With 3 sounds and index 1 just ended, r % 2 gives 0 or 1: 0 is played as it is, and 1 is
        // replaced by 2. No second draw is needed to avoid a repeat.
        if (ended < 0) {
            candidate = r % count;
        } else {
            // One of the others: the one that just ended takes the place of the last.
            candidate = r % (count - 1);
            if (candidate == static_cast<uint32_t>(ended)) {
                candidate = count - 1;
            }
        }
    }
    if (!m_sounds[candidate]->play()) {
        return false;
    }
    m_current = static_cast<int32_t>(candidate);
    return true;
}

void CSoundCue::update(uint32_t ms) {
    ISound* sound = getCurrentSound();
    if (!sound) {
        return;
    }
    m_elapsed += ms;
    switch (m_fadeState) {
    case CUE_FADE_NONE:
        if (sound->getState() == SOUND_STOPPED) {
            // The index is kept for startSound, which must avoid it. If nothing starts, m_current
            // stays -1 and the manager removes the copy in the same tick.
            const int32_t ended = m_current;
            m_current = -1;
            if (m_loop) {
                startSound(ended);
            }
        }
        break;
    case CUE_FADE_IN:
        m_fadePosition = advance(m_fadePosition, ms);
        // With a duration of 200 ms, an effective volume of 0.8 and 50 ms elapsed, the sound gets
        // 0.8 x 50 / 200 = 0.2.
        if (m_fadePosition < m_fadeDuration) {
            sound->setVolume(m_effectiveVolume * static_cast<float>(m_fadePosition) /
                             static_cast<float>(m_fadeDuration));
        } else {
            m_fadeState = CUE_FADE_NONE;
            sound->setVolume(m_effectiveVolume);
        }
        break;
    case CUE_FADE_OUT:
        // The position counts down to 0 here. ms is widened before the minus sign because negating
        // it as unsigned would turn 16 into 4294967280.
        m_fadePosition = advance(m_fadePosition, -static_cast<int64_t>(ms));
        if (m_fadePosition > 0) {
            sound->setVolume(m_effectiveVolume * static_cast<float>(m_fadePosition) /
                             static_cast<float>(m_fadeDuration));
        } else {
            sound->stop();
            m_current = -1;
            m_fadeState = CUE_FADE_NONE;
        }
        break;
    }
}

void CSoundCue::stop(int32_t fadeOut) {
    ISound* sound = getCurrentSound();
    if (!sound) {
        return;
    }
    if (fadeOut > 0 && m_elapsed >= kLeastPlayBeforeFade && sound->getState() != SOUND_PAUSED) {
        if (m_fadeState == CUE_FADE_NONE) {
            m_fadeDuration = fadeOut;
            m_fadePosition = fadeOut;
        } else if (m_fadeState == CUE_FADE_IN) {
            // The fade-out starts from the loudness the fade-in has reached.
            const float reached =
                m_fadeDuration > 0 ? static_cast<float>(m_fadePosition) / static_cast<float>(m_fadeDuration)
                                   : 1.0f;
            // The old duration is needed for the level reached, so it is replaced only now.
            // Stopped 250 ms into a 1000 ms fade-in, with fadeOut 400, the position becomes 100 of
            // 400: still a quarter of the volume, and silent after 100 ms.
            m_fadeDuration = fadeOut;
            m_fadePosition = core::roundToInt(static_cast<float>(fadeOut) * reached);
        }
        m_fadeState = CUE_FADE_OUT;
        return;
    }
    m_fadeState = CUE_FADE_NONE;
    sound->stop();
    // The copy stays in the manager's list until the next tick finds it stopped, so the manager
    // can call stop while it walks that list.
    m_current = -1;
}

void CSoundCue::setPaused(bool paused) {
    if (ISound* sound = getCurrentSound()) {
        sound->setPaused(paused);
    }
}

int32_t CSoundCue::getState() {
    ISound* sound = getCurrentSound();
    if (!sound) {
        return CUE_STOPPED;
    }
    // A sound that has just ended still counts as playing until update clears m_current, which
    // gives a looping cue the chance to start another.
    return sound->getState() == SOUND_PAUSED ? CUE_PAUSED : CUE_PLAYING;
}

void CSoundCue::setVolume(float volume) {
    m_volume = volume;
    updateVolume();
}

void CSoundCue::setLooping(bool loop) {
    m_loop = loop;
    // With several sounds the flag is read when the current one ends, so a change takes effect
    // then.
    if (m_sounds.size() == 1) {
        m_sounds[0]->setLooping(loop);
    }
}

void CSoundCue::setGroup(int32_t group) {
    m_group = group;
    updateVolume();
}

void CSoundCue::updateVolume() {
    m_effectiveVolume = m_volume;
    if (m_manager) {
        m_effectiveVolume *= m_manager->getGroupVolume(-1);
        // Group -1 holds the master volume, already applied above; applying it twice would turn a
        // master of 0.5 into 0.25. Volume 0.8 with master 0.5 and group 0.5 gives 0.2.
        if (m_group != -1) {
            m_effectiveVolume *= m_manager->getGroupVolume(m_group);
        }
    }
    for (ISound* sound : m_sounds) {
        sound->setVolume(m_effectiveVolume);
    }
}

} // namespace audio
} // namespace tov

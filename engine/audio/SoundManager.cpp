/*
 * Holds the registered cue templates by name id and the list of playing copies, with one reference
 * for each entry, and decides which cues may start. A play request goes from the name to the
 * template's play, which calls back into canPlay and addPlaying. Each time tick advances the
 * copies, finishes those that have stopped and, once none is left, starts the next queued cue.
 * Stopping a copy leaves it listed until a tick finishes it. Group -1 stands for the master
 * volume, and for all groups when stopping, pausing or refreshing volumes.
 */
#include "engine/audio/SoundManager.h"

#include "engine/audio/AudioDriver.h"
#include "engine/audio/SoundCue.h"
#include "engine/audio/SoundEvents.h"
#include "engine/platform/Device.h"
#include "engine/platform/DeviceEvents.h"

namespace tov {
namespace audio {

TOV_BEGIN_EVENT_HANDLER_MAP(CSoundManager, IEventHandler)
TOV_EVENT_HANDLER(CEventTimeTick, update)
TOV_EVENT_HANDLER(CEventAudioDriverReleased, onAudioDriverReleased)
TOV_EVENT_HANDLER(CEventAudioDriverCreated, onAudioDriverCreated)
TOV_END_EVENT_HANDLER_MAP()

CSoundManager::CSoundManager(IAudioDriver* driver)
    : m_audioDriver(IReferenceCounted::addRefIfNotNull(driver)) {
    setEventCategoryMask(EVENT_CATEGORY_DEVICE | EVENT_CATEGORY_FRAME);
}

CSoundManager::~CSoundManager() {
    clear();
    // Last: the cues' sounds point at the driver.
    releaseAndClear(m_audioDriver);
}

void CSoundManager::clear() {
    while (m_cues.size() != 0) {
        core::CMap<int32_t, CSoundCue*>::CIterator first = m_cues.begin();
        CSoundCue* cue = first.getNode()->getValue();
        m_cues.erase(first);
        // A cue held by someone else outlives this manager, and would otherwise keep pointing at
        // it.
        cue->setManager(nullptr);
        cue->release();
    }
    // Copies dropped here send no finished event.
    while (!m_playing.empty()) {
        CSoundCue* instance = m_playing.back();
        m_playing.erase(m_playing.size() - 1);
        instance->setManager(nullptr);
        instance->release();
    }
    m_playing.clear();
    m_cueQueue.clear();
}

bool CSoundManager::addCue(CSoundCue* cue) {
    // The insert is also the duplicate check: when the name id is taken, the earlier cue stays and
    // the new one gets neither a reference nor a manager.
    if (!cue || !m_cues.insert(cue->getName().getId(), cue).second) {
        return false;
    }
    cue->addRef();
    cue->setManager(this);
    cue->updateVolume();
    return true;
}

void CSoundManager::removeCue(CSoundCue* cue) {
    if (!cue) {
        return;
    }
    const int32_t index = m_playing.indexOf(cue);
    if (index >= 0) {
        cue->setManager(nullptr);
        removePlayingAt(static_cast<uint32_t>(index));
    }
    // The registered cue of that name, which need not be this very object.
    const core::CMap<int32_t, CSoundCue*>::CIterator found = m_cues.find(cue->getName().getId());
    if (found != m_cues.end()) {
        CSoundCue* registered = found.getNode()->getValue();
        m_cues.erase(found);
        registered->setManager(nullptr);
        registered->release();
    }
}

void CSoundManager::removeGroupCues(int32_t group) {
    for (core::CMap<int32_t, CSoundCue*>::CIterator entry = m_cues.begin(); entry != m_cues.end();) {
        CSoundCue* cue = entry.getNode()->getValue();
        if (cue->getGroup() != group) {
            ++entry;
            continue;
        }
        // The iterator comes from erase because the erased entry can no longer be stepped from.
        entry = m_cues.erase(entry);
        cue->setManager(nullptr);
        cue->release();
    }
    for (uint32_t i = 0; i < m_playing.size();) {
        CSoundCue* instance = m_playing[i];
        if (instance->getGroup() != group) {
            ++i;
            continue;
        }
        instance->setManager(nullptr);
        // The last copy moves into this slot, so i stays: removing index 1 of A, B, C, D leaves A,
        // D, C, and D is checked next.
        removePlayingAt(i);
    }
}

CSoundCue* CSoundManager::getCue(const core::CName& name) {
    const core::CMap<int32_t, CSoundCue*>::CIterator found = m_cues.find(name.getId());
    return found != m_cues.end() ? found.getNode()->getValue() : nullptr;
}

CSoundCue* CSoundManager::play(const core::CName& name, bool onlyIfNotPlaying, int32_t fadeIn) {
    if (onlyIfNotPlaying && isCuePlaying(name)) {
        return nullptr;
    }
    CSoundCue* registered = getCue(name);
    return registered ? playRegistered(registered, fadeIn) : nullptr;
}

CSoundCue* CSoundManager::playRegistered(CSoundCue* registered, int32_t fadeIn) {
    // Only 0 selects the group's fade time. A negative value passes through and starts the cue
    // without a fade.
    if (fadeIn == 0) {
        fadeIn = getGroupSettings(registered->getGroup()).fadeInTime;
    }
    return registered->play(fadeIn);
}

void CSoundManager::stopCue(const core::CName& name, int32_t fadeOut) {
    for (CSoundCue* instance : m_playing) {
        if (instance->getName() == name) {
            // As with fade-ins, 0 means the group's time and a negative value stops at once. Only
            // the first listed copy of that name is stopped.
            instance->stop(fadeOut != 0 ? fadeOut : getGroupSettings(instance->getGroup()).fadeOutTime);
            return;
        }
    }
}

void CSoundManager::stopGroup(int32_t group) {
    for (CSoundCue* instance : m_playing) {
        if (group == -1 || instance->getGroup() == group) {
            // The group's fade-out time is not used: these copies fall silent at once.
            instance->stop(0);
        }
    }
}

bool CSoundManager::isCuePlaying(const core::CName& name) const {
    // Being listed is enough, so a paused or fading copy counts, and so does a stopped one until
    // the next tick.
    for (const CSoundCue* instance : m_playing) {
        if (instance->getName() == name) {
            return true;
        }
    }
    return false;
}

bool CSoundManager::isGroupPlaying(int32_t group) const {
    for (const CSoundCue* instance : m_playing) {
        if (instance->getGroup() == group) {
            return true;
        }
    }
    return false;
}

void CSoundManager::setGroupPaused(bool paused, int32_t group) {
    // Pausing all groups stores no flag, so a cue started afterwards is paused only if its own
    // group is.
    if (group != -1) {
        getGroupSettings(group).paused = paused;
    }
    for (CSoundCue* instance : m_playing) {
        if (group == -1 || instance->getGroup() == group) {
            instance->setPaused(paused);
        }
    }
}

void CSoundManager::setGroupVolume(float volume, int32_t group) {
    getGroupSettings(group).volume = volume;
    refreshVolumes(group);
}

float CSoundManager::getGroupVolume(int32_t group) {
    return getGroupSettings(group).volume;
}

SSoundGroupSettings& CSoundManager::getGroupSettings(int32_t group) {
    return m_groups[group];
}

void CSoundManager::queueCue(const core::CName& name) {
    // The name is looked up when its turn comes, so the cue may be registered after it was queued.
    m_cueQueue.push_back(name.getId());
}

void CSoundManager::removePlaying(CSoundCue* instance) {
    for (uint32_t i = 0; i < m_playing.size();) {
        if (m_playing[i] == instance) {
            removePlayingAt(i);
        } else {
            // Only addresses are compared, because the release in removePlayingAt may already have
            // destroyed the instance.
            ++i;
        }
    }
}

void CSoundManager::removePlayingAt(uint32_t index) {
    // Fetched before the erase, which puts another copy into this slot.
    CSoundCue* instance = m_playing[index];
    m_playing.eraseByMovingLast(index);
    instance->release();
}

void CSoundManager::refreshVolumes(int32_t group) {
    for (auto& entry : m_cues) {
        if (group == -1 || entry.getValue()->getGroup() == group) {
            entry.getValue()->updateVolume();
        }
    }
    for (CSoundCue* instance : m_playing) {
        if (group == -1 || instance->getGroup() == group) {
            instance->updateVolume();
        }
    }
}

bool CSoundManager::canPlay(CSoundCue* cue) {
    const int32_t group = cue->getGroup();
    const SSoundGroupSettings& settings = getGroupSettings(group);
    // Only the cue's own group is tested: with a master volume of 0, cues of other groups still
    // start, silently.
    if (settings.volume == 0.0f) {
        return false;
    }
    if (settings.maxInstances == 0) {
        return true;
    }
    uint32_t active = 0;
    CSoundCue* oldest = nullptr;
    for (CSoundCue* instance : m_playing) {
        // Paused instances count; those on their way out make room already.
        if (instance->getGroup() != group || instance->getState() == CUE_STOPPED ||
            instance->getFadeState() == CUE_FADE_OUT) {
            continue;
        }
        if (!oldest) {
            oldest = instance;
        }
        ++active;
    }
    if (active < settings.maxInstances) {
        return true;
    }
    switch (settings.stealMode) {
    case SOUND_STEAL_NONE:
        return false;
    case SOUND_STEAL_OLDEST:
        // oldest is set here: the limit is at least 1 and active has reached it. With a limit of 2
        // and two active copies, the first listed one is stopped, and while it fades three can be
        // heard.
        oldest->stop(getGroupSettings(oldest->getGroup()).fadeOutTime);
        return true;
    // Any other mode lets the cue in above the limit.
    default:
        return true;
    }
}

void CSoundManager::addPlaying(CSoundCue* instance) {
    if (instance) {
        instance->addRef();
        m_playing.push_back(instance);
    }
}

bool CSoundManager::update(CEventTimeTick* event) {
    const uint32_t elapsed = event->getElapsed();
    // The size is read anew on each pass because receivers of the finished event may change the
    // list. A copy they start is appended and gets this tick's update too.
    for (uint32_t i = 0; i < m_playing.size();) {
        CSoundCue* instance = m_playing[i];
        instance->update(elapsed);
        if (instance->getState() != CUE_STOPPED) {
            ++i;
            continue;
        }
        // i stays where it is, since the next copy moves into the freed place.
        finishPlaying(i);
    }
    // One cue is taken per tick, and a looping copy holds the queue up. The id is used up even if
    // its cue is unknown or refused.
    if (m_playing.empty() && !m_cueQueue.empty()) {
        const int32_t next = m_cueQueue[0];
        m_cueQueue.erase(0);
        CSoundCue* registered = getCue(core::CName::fromId(next));
        if (registered) {
            playRegistered(registered, 0);
        }
    }
    return false;
}

void CSoundManager::finishPlaying(uint32_t index) {
    CSoundCue* instance = m_playing[index];
    // Kept alive across the delivery: a receiver may take it out of the list itself.
    instance->addRef();
    CEventSoundFinished* finished = new CEventSoundFinished(instance);
    instance->handleEvent(finished);
    // The instance's own listeners are told in either case; the device hears of it only for cues
    // that track play states. The instance is still listed during both deliveries.
    if (instance->getTrackPlayStates()) {
        if (CDevice* device = findDevice()) {
            device->postEvent(finished);
        }
    }
    finished->release();
    // The receivers may have changed the list; the instance is looked for where it was first.
    int32_t at = index < m_playing.size() && m_playing[index] == instance ? static_cast<int32_t>(index)
                                                                          : m_playing.indexOf(instance);
    // Negative when a receiver has already removed the instance, and the list's reference with it.
    // Then only the reference taken above is left to release.
    if (at >= 0) {
        // This erase keeps the order of the remaining copies, which canPlay reads as their age.
        m_playing.erase(static_cast<uint32_t>(at));
        instance->release();
    }
    instance->release();
}

bool CSoundManager::onAudioDriverReleased(CEventAudioDriverReleased*) {
    // Only the manager's own reference is dropped; cues and playing copies stay listed, and the
    // created event brings in the next driver.
    releaseAndClear(m_audioDriver);
    return false;
}

bool CSoundManager::onAudioDriverCreated(CEventAudioDriverCreated* event) {
    assignReference(m_audioDriver, event->getDriver());
    return false;
}

} // namespace audio
} // namespace tov

/*
 * Supplies the silent driver and the groundwork that sounding drivers inherit: counted references
 * to the file system and loader registry, the streaming threshold, and the route from time ticks
 * to onUpdateEvent. Opening by path is shared too, since createSoundFromPath ends in the virtual
 * createSound.
 */
#include "engine/audio/NullAudioDriver.h"

#include "engine/audio/SoundLoaderRegistry.h"
#include "engine/io/VirtualFileSystem.h"
#include "engine/platform/DeviceEvents.h"

namespace tov {
namespace audio {

namespace {
constexpr uint32_t kDefaultStreamingThreshold = 262144;
} // namespace

TOV_BEGIN_EVENT_HANDLER_MAP(CNullAudioDriver, IEventHandler)
TOV_EVENT_HANDLER(CEventTimeTick, onUpdateEvent)
TOV_END_EVENT_HANDLER_MAP()

CNullAudioDriver::CNullAudioDriver(const SAudioParams&, io::IVirtualFileSystem* fileSystem,
                                   CSoundLoaderRegistry* soundLoaders)
    : m_fileSystem(IReferenceCounted::addRefIfNotNull(fileSystem)),
      m_soundLoaders(IReferenceCounted::addRefIfNotNull(soundLoaders)),
      m_streamingThreshold(kDefaultStreamingThreshold) {
    setEventCategoryMask(EVENT_CATEGORY_DEVICE | EVENT_CATEGORY_FRAME);
}

CNullAudioDriver::~CNullAudioDriver() {
    releaseAndClear(m_fileSystem);
    releaseAndClear(m_soundLoaders);
}

void CNullAudioDriver::setActive(bool) {}

bool CNullAudioDriver::isActive() const {
    return false;
}

ISound* CNullAudioDriver::createSound(io::IInputFile*, const content::CCreationParams&) {
    return nullptr;
}

ISound* CNullAudioDriver::createSoundFromPath(const core::CStringW& path,
                                              const content::CCreationParams& params) {
    if (!m_fileSystem) {
        return nullptr;
    }
    io::IInputFile* file = m_fileSystem->openFile(path);
    if (!file) {
        return nullptr;
    }
    // The virtual call reaches a derived driver's override, so such a driver need not replace this
    // method to load by path. This method's count on the file is dropped right after, so a decoder
    // that reads later must hold its own reference.
    ISound* sound = createSound(file, params);
    file->release();
    return sound;
}

core::CString CNullAudioDriver::getDescription() {
    return core::CString("Null audio device");
}

bool CNullAudioDriver::onUpdateEvent(CEventTimeTick*) {
    return false;
}

} // namespace audio
} // namespace tov

#include "engine/audio/SoundManager.h"

#include "engine/audio/AudioDriver.h"
#include "engine/platform/DeviceEvents.h"

namespace tov {
namespace audio {

TOV_BEGIN_EVENT_HANDLER_MAP(CSoundManager, IEventHandler)
TOV_EVENT_HANDLER(CEventAudioDriverReleased, onAudioDriverReleased)
TOV_EVENT_HANDLER(CEventAudioDriverCreated, onAudioDriverCreated)
TOV_END_EVENT_HANDLER_MAP()

CSoundManager::CSoundManager(IAudioDriver* driver)
    : m_audioDriver(IReferenceCounted::addRefIfNotNull(driver)) {
    setEventCategoryMask(EVENT_CATEGORY_DEVICE | EVENT_CATEGORY_FRAME);
}

CSoundManager::~CSoundManager() {
    releaseAndClear(m_audioDriver);
}

bool CSoundManager::onAudioDriverReleased(CEventAudioDriverReleased*) {
    releaseAndClear(m_audioDriver);
    return false;
}

bool CSoundManager::onAudioDriverCreated(CEventAudioDriverCreated* event) {
    assignReference(m_audioDriver, event->getDriver());
    return false;
}

} // namespace audio
} // namespace tov

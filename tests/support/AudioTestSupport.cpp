#include "tests/support/AudioTestSupport.h"

#include "engine/platform/DeviceEvents.h"
#include "tests/support/SoundFiles.h"

namespace tov {
namespace test {

bool SFakeAudio::start(bool threaded) {
    audio::SAudioParams params;
    params.driverType = audio::AUDIO_DRIVER_OPENAL;
    params.threaded = threaded;
    driver.set(audio::createOpenALAudioDriver(params, nullptr, loaders.get(), al.get()));
    return driver.get() != nullptr;
}

core::CRefHolder<audio::ISound> SFakeAudio::createSound(const std::vector<uint8_t>& bytes,
                                                        const std::u16string& name) {
    core::CRefHolder<io::CMemoryFile> file(makeInputFile(bytes, name));
    return core::CRefHolder<audio::ISound>(
        driver->createSound(file.get(), content::CCreationParams(nullptr, core::CStringW(name.c_str()))));
}

void SFakeAudio::tick(uint32_t elapsed) {
    CEventTimeTick* event = new CEventTimeTick(elapsed);
    driver->handleEvent(event);
    event->release();
}

ALuint lastPlayedSource(CFakeOpenAL* al) {
    const std::vector<std::string> calls = al->getCalls();
    for (auto call = calls.rbegin(); call != calls.rend(); ++call) {
        if (call->compare(0, 11, "sourcePlay ") == 0) {
            return static_cast<ALuint>(std::stoul(call->substr(11)));
        }
    }
    return 0;
}

std::vector<uint8_t> makeRampWav(uint32_t frames, uint16_t channels, uint32_t rate) {
    return makePcmWav(channels, rate, 16, toBytes(makeRamp(frames, channels)));
}

} // namespace test
} // namespace tov

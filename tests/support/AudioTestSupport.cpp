/*
 * Runs the OpenAL audio driver over a fake library and feeds it sounds built in memory. start()
 * has to succeed first, since createSound() and tick() go straight through the driver it makes. A
 * canned loader passes its format, length and yield flag on to the decoders it creates, so a test
 * fixes what they report without real sound data. Which source was played last is read back from
 * the fake's log of calls.
 */
#include "tests/support/AudioTestSupport.h"

#include "engine/platform/DeviceEvents.h"
#include "tests/support/SoundFiles.h"

namespace tov {
namespace test {

bool SFakeAudio::start(bool threaded, io::IVirtualFileSystem* fileSystem) {
    audio::SAudioParams params;
    params.driverType = audio::AUDIO_DRIVER_OPENAL;
    params.threaded = threaded;
    driver.set(audio::createOpenALAudioDriver(params, fileSystem, loaders.get(), al.get()));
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

namespace {

class CCannedDecoder : public audio::ISoundDecoder {
public:
    CCannedDecoder(uint32_t format, uint32_t length, bool yields) : m_yields(yields) {
        m_channels = 1;
        m_sampleRate = 8000;
        m_format = format;
        m_length = length;
    }
    // No position is kept, so a yielding decoder never reaches an end of its own, whatever
    // m_length says.
    uint32_t read(void*, uint32_t frames) override { return m_yields ? frames : 0; }

private:
    bool m_yields;
};

} // namespace

CCannedLoader::CCannedLoader(const char16_t* extension, uint32_t format, uint32_t length, bool yields)
    : m_extension(extension), m_format(format), m_length(length), m_yields(yields) {}

bool CCannedLoader::acceptsExtension(const core::CStringW& extension) {
    return extension == m_extension;
}

bool CCannedLoader::acceptsContent(io::IInputFile*) {
    return false;
}

audio::ISoundDecoder* CCannedLoader::createDecoder(io::IInputFile*, const content::CCreationParams&) {
    return new CCannedDecoder(m_format, m_length, m_yields);
}

ALuint lastPlayedSource(CFakeOpenAL* al) {
    const std::vector<std::string> calls = al->getCalls();
    // Searched from the back, so the newest play wins. The prefix with its space is 11 characters
    // long: "sourcePlay 7" leaves "7", which becomes 7.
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

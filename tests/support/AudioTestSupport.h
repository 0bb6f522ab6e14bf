#pragma once

#include "engine/audio/OpenALAudioDriver.h"
#include "engine/audio/Sound.h"
#include "engine/audio/SoundLoaderRegistry.h"
#include "tests/support/FakeOpenAL.h"

#include <cstdint>
#include <string>
#include <vector>

namespace tov {
namespace test {

// An OpenAL driver over a fake library with the standard loader registry. The driver is made by
// start() so that the test can configure the fake first.
struct SFakeAudio {
    core::CRefHolder<CFakeOpenAL> al{new CFakeOpenAL()};
    core::CRefHolder<audio::CSoundLoaderRegistry> loaders{new audio::CSoundLoaderRegistry()};
    core::CRefHolder<audio::COpenALAudioDriver> driver;

    // Creates and starts the driver over fileSystem (may be null); false when that failed.
    bool start(bool threaded = false, io::IVirtualFileSystem* fileSystem = nullptr);
    // A sound over a memory file holding bytes named name, with one reference for the holder.
    core::CRefHolder<audio::ISound> createSound(const std::vector<uint8_t>& bytes,
                                                const std::u16string& name = u"sound.wav");
    // One time tick through the driver's event handling.
    void tick(uint32_t elapsed = 15);
};

// A loader of one extension (and no content probe) whose decoders report a fixed layout: mono,
// 8000 Hz, the given format code and length. With yields, read reports every frame asked for
// without writing any; without, it reports none.
class CCannedLoader : public audio::ISoundLoader {
public:
    CCannedLoader(const char16_t* extension, uint32_t format, uint32_t length, bool yields);

    bool acceptsExtension(const core::CStringW& extension) override;
    bool acceptsContent(io::IInputFile* file) override;
    audio::ISoundDecoder* createDecoder(io::IInputFile* file,
                                        const content::CCreationParams& params) override;

protected:
    ~CCannedLoader() override = default;

private:
    core::CStringW m_extension;
    uint32_t m_format;
    uint32_t m_length;
    bool m_yields;
};

// The source name of the last sourcePlay call the fake saw; 0 when none.
ALuint lastPlayedSource(CFakeOpenAL* al);
// The WAV file of a 16-bit ramp (makeRamp) of frames frames and channels channels at rate Hz.
std::vector<uint8_t> makeRampWav(uint32_t frames, uint16_t channels, uint32_t rate = 22050);

} // namespace test
} // namespace tov

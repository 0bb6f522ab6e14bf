/*
 * Checks a driver without any output: it refuses sounds and activation, yet still answers
 * questions about its streaming threshold. One test takes a single driver from construction to
 * release and follows the loader registry's reference count, which shows the one reference the
 * driver holds. The other sets a row of thresholds on one driver and compares its streaming
 * decision for a given decoded size.
 */
#include "engine/audio/NullAudioDriver.h"
#include "engine/audio/SoundLoaderRegistry.h"
#include "engine/platform/DeviceEvents.h"
#include "tests/support/SoundFiles.h"

#include <gtest/gtest.h>

namespace {

using tov::audio::CNullAudioDriver;
using tov::core::CRefHolder;

TEST(NullAudioDriver, MakesNoSoundsAndDescribesItself) {
    CRefHolder<tov::audio::CSoundLoaderRegistry> loaders(new tov::audio::CSoundLoaderRegistry());
    CRefHolder<CNullAudioDriver> driver(
        new CNullAudioDriver(tov::audio::SAudioParams(), nullptr, loaders.get()));
    EXPECT_EQ(loaders->getReferenceCount(), 2);
    EXPECT_EQ(driver->getDescription(), "Null audio device");
    EXPECT_FALSE(driver->isActive());
    driver->setActive(true);
    EXPECT_FALSE(driver->isActive());
    EXPECT_EQ(driver->getEventCategoryMask(), 3u);
    EXPECT_EQ(driver->getStreamingThreshold(), 262144u);

    CRefHolder<tov::io::CMemoryFile> file(
        tov::test::makeInputFile(tov::test::makePcmWav(1, 8000, 8, std::vector<uint8_t>(64, 128)), u"a.wav"));
    EXPECT_EQ(driver->createSound(file.get(), tov::content::CCreationParams()), nullptr);
    // Without a file system nothing opens.
    EXPECT_EQ(driver->createSoundFromPath(u"a.wav", tov::content::CCreationParams()), nullptr);

    // The new event starts with the test's own reference, given back only after handleEvent has
    // returned.
    tov::CEventTimeTick* tick = new tov::CEventTimeTick(15);
    EXPECT_FALSE(driver->handleEvent(tick));
    tick->release();
    driver.set(nullptr);
    EXPECT_EQ(loaders->getReferenceCount(), 1);
}

TEST(NullAudioDriver, TheStreamingThresholdIsStrictAndUnsigned) {
    CRefHolder<CNullAudioDriver> driver(new CNullAudioDriver(tov::audio::SAudioParams(), nullptr, nullptr));
    struct Case {
        uint32_t threshold;
        uint64_t decodedBytes;
        bool streamed;
    };
    // Streaming needs more bytes than the threshold, so at threshold 0 a size of 0 stays whole and
    // 1 byte streams. The last row needs unsigned numbers: as a signed 32-bit value 4294967295
    // would be -1.
    const Case cases[] = {
        // A stereo 16-bit sound of 65536 frames is 262144 bytes.
        {262144, 65536ull * 4, false},       {262144, 65537ull * 4, true}, {0, 0, false}, {0, 1, true},
        {4294967295u, 4294967295ull, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.threshold) + " / " + std::to_string(c.decodedBytes));
        driver->setStreamingThreshold(c.threshold);
        EXPECT_EQ(driver->getStreamingThreshold(), c.threshold);
        EXPECT_EQ(driver->isStreamed(c.decodedBytes), c.streamed);
    }
}

} // namespace

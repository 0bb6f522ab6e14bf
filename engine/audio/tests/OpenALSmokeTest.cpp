/*
 * Plays real sounds through the installed OpenAL library and measures what comes out. The loopback
 * tests render the mix on request, so loudness, frequency, gaps and the end of a stream can be
 * checked sample by sample without waiting; streams there advance only when a test ticks the
 * driver between renders. The last two tests use the library's own default device, one for the
 * source pool and one for the update thread, which has to feed a stream without any ticks.
 */
#include "engine/audio/OpenALAudioDriver.h"
#include "engine/audio/Sound.h"
#include "engine/audio/SoundCue.h"
#include "engine/audio/SoundLoaderRegistry.h"
#include "engine/platform/DeviceEvents.h"
#include "tests/support/LogCapture.h"
#include "tests/support/OpenALLoopback.h"
#include "tests/support/SoundFiles.h"
#include "tests/support/SoundSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <thread>

// Against the installed OpenAL library (headless: its null output, or its loopback device). Its
// output carries a dither of about one step, so silence is a level under 2.
namespace {

using tov::audio::COpenALAudioDriver;
using tov::audio::ISound;
using tov::core::CRefHolder;
using namespace tov::test;

// The loopback fixture expects exactly this line, as its start falls back to the second device.
const char* const kGenericSoftwareFailed = "ERR: Failed to open the OpenAL \"Generic Software\" audio device";

// Wraps mono 16-bit samples as a WAV file in memory. The local reference to the file ends on
// return, so a stream that reads on while playing depends on a reference of its own.
CRefHolder<ISound> createSound(COpenALAudioDriver* driver, const std::vector<int16_t>& samples,
                               uint32_t rate) {
    CRefHolder<tov::io::CMemoryFile> file(
        makeInputFile(makePcmWav(1, rate, 16, toBytes(samples)), u"tone.wav"));
    return CRefHolder<ISound>(driver->createSound(file.get(), tov::content::CCreationParams()));
}

// One time tick, which refills streams on a driver without an update thread. The event's creator
// reference is released after the call.
void tick(COpenALAudioDriver* driver) {
    tov::CEventTimeTick* event = new tov::CEventTimeTick(15);
    driver->handleEvent(event);
    event->release();
}

double rms(const std::vector<int16_t>& samples) {
    double sum = 0.0;
    for (int16_t sample : samples) {
        sum += static_cast<double>(sample) * sample;
    }
    // No samples count as silence, which also avoids dividing by zero.
    return samples.empty() ? 0.0 : std::sqrt(sum / static_cast<double>(samples.size()));
}

// The longest run of samples of one channel (of two) whose magnitude stays under 50.
size_t longestQuietRun(const std::vector<int16_t>& stereo, size_t channel) {
    size_t longest = 0;
    size_t run = 0;
    for (size_t i = channel; i < stereo.size(); i += 2) {
        // A sample of 50 or more ends the run, so only an unbroken silence can grow long.
        run = std::abs(stereo[i]) < 50 ? run + 1 : 0;
        longest = std::max(longest, run);
    }
    return longest;
}

// A driver over a loopback device of two channels at 44100 Hz, made anew for each test. Where the
// library offers no such device the tests are skipped, not failed.
class OpenALLoopbackTest : public testing::Test {
protected:
    void SetUp() override {
        if (!COpenALLoopbackApi::isAvailable()) {
            GTEST_SKIP() << "the OpenAL library has no loopback device";
        }
        m_api.set(new COpenALLoopbackApi(2, 44100));
        CLogCapture log;
        m_driver.set(tov::audio::createOpenALAudioDriver(tov::audio::SAudioParams(), nullptr, m_loaders.get(),
                                                         m_api.get()));
        ASSERT_TRUE(m_driver.get());
        EXPECT_EQ(log.lines(), std::vector<std::string>{kGenericSoftwareFailed});
    }

    // Members are destroyed in reverse order, so the driver's holder lets go first, then the
    // loopback's and the registry's last.
    CRefHolder<tov::audio::CSoundLoaderRegistry> m_loaders{new tov::audio::CSoundLoaderRegistry()};
    CRefHolder<COpenALLoopbackApi> m_api;
    CRefHolder<COpenALAudioDriver> m_driver;
};

TEST_F(OpenALLoopbackTest, APlayedToneReachesTheMixedOutput) {
    CRefHolder<ISound> sound = createSound(m_driver.get(), makeTone(22050, 44100, 441.0, 16000.0), 44100);
    ASSERT_TRUE(sound.get());
    // Nothing plays yet: only the dither may be in the mix.
    EXPECT_LT(rms(m_api->render(1024)), 2.0);
    ASSERT_TRUE(sound->play());
    EXPECT_EQ(sound->getState(), tov::audio::SOUND_PLAYING);
    const std::vector<int16_t> out = m_api->render(4410);
    EXPECT_GT(rms(out), 3000.0);
    // 441 Hz: two sign changes each 100 frames, counted past the dither.
    int crossings = 0;
    // The last clear sign, 0 until a sample passes 500 either way. Values in between keep it, so
    // noise around zero is not counted, and the step from 0 to the first sign isn't a crossing.
    int sign = 0;
    for (size_t i = 0; i < out.size(); i += 2) {
        const int now = out[i] > 500 ? 1 : out[i] < -500 ? -1 : sign;
        crossings += sign != 0 && now != sign;
        sign = now;
    }
    // 4410 frames are a tenth of a second, or 44.1 periods of 441 Hz, which makes about 88 sign
    // changes.
    EXPECT_NEAR(crossings, 88, 2);
    sound->stop();
    // This block is thrown away, as it may still carry the end of the tone; the next one has to be
    // silent.
    m_api->render(1024);
    EXPECT_LT(rms(m_api->render(1024)), 2.0);
}

TEST_F(OpenALLoopbackTest, APlayedCuesToneReachesTheMixedOutput) {
    SSoundWorld world(m_driver.get());
    const std::vector<uint8_t> tone =
        makePcmWav(1, 44100, 16, toBytes(makeTone(22050, 44100, 441.0, 16000.0)));
    // Stored under the sounds folder, while the pack names the file without it.
    world.addFile(u"sounds/tone.wav", std::string(tone.begin(), tone.end()));
    CRefHolder<tov::audio::CSoundPack> pack =
        world.loadPack("<SoundPack><SoundCue Name=\"tone\" GroupID=\"0\"><Sound "
                       "Filename=\"tone.wav\"/></SoundCue></SoundPack>");
    ASSERT_TRUE(pack);
    EXPECT_LT(rms(m_api->render(1024)), 2.0);
    tov::audio::CSoundCue* cue = world.manager->play(tov::core::CName("tone"));
    ASSERT_NE(cue, nullptr);
    EXPECT_EQ(cue->getState(), tov::audio::CUE_PLAYING);
    EXPECT_GT(rms(m_api->render(4410)), 3000.0);
    // The group matches the cue's GroupID of 0. The tick comes before the check because the
    // manager's list is looked at after an update.
    world.manager->stopGroup(0);
    world.tick(15);
    EXPECT_TRUE(world.manager->getPlaying().empty());
    m_api->render(1024);
    EXPECT_LT(rms(m_api->render(1024)), 2.0);
}

TEST_F(OpenALLoopbackTest, ALoopingStreamPlaysOnWithoutAGap) {
    // Threshold 0 makes the next sound a stream; it has to be set before the sound is created.
    m_driver->setStreamingThreshold(0);
    // Not a whole number of blocks, and not of the tone's periods either.
    CRefHolder<ISound> sound = createSound(m_driver.get(), makeTone(30001, 44100, 441.0, 16000.0), 44100);
    ASSERT_TRUE(sound.get());
    sound->setLooping(true);
    ASSERT_TRUE(sound->play());
    // The first tick queues the opening blocks, without which the first render would have nothing
    // to play.
    tick(m_driver.get());
    std::vector<int16_t> out;
    // Renders 100 times 2205 frames, 220500 in all, against a sound of 30001 frames. Each step is
    // far shorter than a block, so the ticks keep ahead of playback.
    for (int i = 0; i < 100; ++i) {
        const std::vector<int16_t> chunk = m_api->render(2205);
        out.insert(out.end(), chunk.begin(), chunk.end());
        tick(m_driver.get());
    }
    EXPECT_EQ(sound->getState(), tov::audio::SOUND_PLAYING);
    // About seven passes through the sound, and never a silence longer than a zero crossing.
    const std::vector<int16_t> settled(out.begin() + 200, out.end());
    // The tone has 100 frames to a period and moves by about 1000 a sample near zero before
    // mixing, so a longer quiet run would mean a gap where blocks or passes join.
    EXPECT_LE(longestQuietRun(settled, 0), 3u);
    EXPECT_LE(longestQuietRun(settled, 1), 3u);
    EXPECT_GT(rms(settled), 3000.0);
}

TEST_F(OpenALLoopbackTest, AStreamReportsPlayingUntilItsLastBlockIsHeard) {
    m_driver->setStreamingThreshold(0);
    // One and a half blocks, so the end falls inside a partly filled one.
    const uint32_t frames = 22050 + 11025;
    CRefHolder<ISound> sound = createSound(m_driver.get(), makeTone(frames, 44100, 441.0, 16000.0), 44100);
    ASSERT_TRUE(sound->play());
    tick(m_driver.get());
    uint32_t rendered = 0;
    uint32_t endedAt = 0;
    // The limit of three lengths ends the loop even if the stream never stops; endedAt is then
    // still 0 and fails the first check below.
    while (rendered < 3 * frames && endedAt == 0) {
        m_api->render(1000);
        rendered += 1000;
        tick(m_driver.get());
        if (sound->getState() == tov::audio::SOUND_STOPPED) {
            endedAt = rendered;
        }
    }
    // Time is seen in steps of 1000 frames: for 33075 frames the stop may show at 34000 or 35000,
    // but not at 33000, when the last block is still sounding.
    EXPECT_GE(endedAt, frames);
    EXPECT_LE(endedAt, frames + 2000);
    EXPECT_LT(rms(m_api->render(1000)), 2.0);
}

// The software device is the library's default here: it opens at the first attempt.
TEST(OpenALLibrary, TheGenericSoftwareDeviceOpensAsTheLibrarysDefault) {
    CRefHolder<tov::audio::CSoundLoaderRegistry> loaders(new tov::audio::CSoundLoaderRegistry());
    tov::audio::SAudioParams params;
    params.driverType = tov::audio::AUDIO_DRIVER_OPENAL;
    CLogCapture log;
    CRefHolder<COpenALAudioDriver> driver(
        tov::audio::createOpenALAudioDriver(params, nullptr, loaders.get()));
    ASSERT_TRUE(driver.get());
    // The message is built only when the check fails, and then the log has a first line to show.
    EXPECT_TRUE(log.lines().empty()) << log.lines().front();
    const tov::core::CString description = driver->getDescription();
    // A reverse search limited to position 0 tests for the prefix alone, since the device name
    // after it depends on the machine.
    EXPECT_EQ(std::string(description.c_str()).rfind("OpenAL\r Device: ", 0), 0u) << description.c_str();
    EXPECT_EQ(description.c_str()[description.length() - 1], '\r');
    EXPECT_EQ(driver->getBufferDataStatic(), nullptr);
    EXPECT_EQ(driver->getFreeSourceCount(), 64u);
    EXPECT_EQ(driver->getFreeBufferCount(), 512u);

    CRefHolder<ISound> sound = createSound(driver.get(), makeTone(44100, 44100, 300.0, 8000.0), 44100);
    ASSERT_TRUE(sound.get());
    // The copies play and the original does not, so it takes no source from the pool of 64.
    std::vector<CRefHolder<ISound>> copies;
    for (int i = 0; i < 65; ++i) {
        copies.emplace_back(sound->clone());
    }
    for (int i = 0; i < 64; ++i) {
        EXPECT_TRUE(copies[i]->play()) << "sound " << i;
    }
    // The 65th copy finds the pool empty, and stopping any playing copy makes room for it.
    EXPECT_FALSE(copies[64]->play());
    copies[0]->stop();
    EXPECT_TRUE(copies[64]->play());
}

TEST(OpenALLibrary, TheUpdateThreadFeedsAStreamToItsEnd) {
    CRefHolder<tov::audio::CSoundLoaderRegistry> loaders(new tov::audio::CSoundLoaderRegistry());
    tov::audio::SAudioParams params;
    params.driverType = tov::audio::AUDIO_DRIVER_OPENAL;
    // From here on the driver's own thread refills streams; this test sends no ticks.
    params.threaded = true;
    CLogCapture log;
    CRefHolder<COpenALAudioDriver> driver(
        tov::audio::createOpenALAudioDriver(params, nullptr, loaders.get()));
    ASSERT_TRUE(driver.get());
    driver->setStreamingThreshold(0);
    // A quarter of a second in two blocks.
    CRefHolder<ISound> sound = createSound(driver.get(), makeTone(24000, 96000, 500.0, 8000.0), 96000);
    ASSERT_TRUE(sound->play());
    // Bounded: the library's null output plays in real time.
    for (int i = 0; i < 500 && sound->getState() != tov::audio::SOUND_STOPPED; ++i) {
        // At most 500 waits of 10 ms, 5 seconds for a sound of a quarter second, so a slow machine
        // passes and a stuck stream still ends the test.
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_EQ(sound->getState(), tov::audio::SOUND_STOPPED);
}

} // namespace

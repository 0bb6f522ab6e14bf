/*
 * Follows static and streamed sounds through the fake library, which records calls and the bytes
 * each source has played. A static sound puts one shared buffer on a pooled source and gives the
 * source back on stop. A stream owns four buffers, and its play call only asks for playback:
 * refills, driven here by ticks, queue blocks of 44100 bytes, start the source and notice the end.
 * Tests therefore alternate playing queued buffers with ticking, then compare the bytes heard with
 * the sound's own.
 */
#include "engine/audio/OpenALSound.h"
#include "tests/support/AudioTestSupport.h"
#include "tests/support/LogCapture.h"
#include "tests/support/SoundFiles.h"
#include "tests/support/SteppedSleep.h"

#include <cstring>

#include <gtest/gtest.h>

namespace {

using tov::audio::ISound;
using tov::core::CRefHolder;
using namespace tov::test;

// A started non-threaded driver over the fake library, its start-up line already read.
class OpenALSoundTest : public testing::Test {
protected:
    // The capture takes in the expected line about the first device, so later captures in a test
    // start empty.
    void SetUp() override {
        CLogCapture log;
        ASSERT_TRUE(m_audio.start());
    }

    // Under the driver's default threshold, so a static sound comes out: 100 mono frames are just
    // 200 bytes.
    CRefHolder<ISound> staticSound(uint32_t frames = 100) {
        CRefHolder<ISound> sound = m_audio.createSound(makeRampWav(frames, 1));
        EXPECT_NE(dynamic_cast<tov::audio::COpenALSound*>(sound.get()), nullptr);
        return sound;
    }

    // A mono 16-bit stream of frames frames; with it the bytes it decodes to.
    CRefHolder<ISound> streamedSound(uint32_t frames, std::vector<uint8_t>* bytes = nullptr) {
        // The threshold stays at 0 for the rest of the test, so a static sound has to be made
        // before the first stream.
        m_audio.driver->setStreamingThreshold(0);
        CRefHolder<ISound> sound = m_audio.createSound(makeRampWav(frames, 1));
        EXPECT_NE(dynamic_cast<tov::audio::COpenALStreamedSound*>(sound.get()), nullptr);
        if (bytes) {
            *bytes = toBytes(makeRamp(frames, 1));
        }
        return sound;
    }

    // Built anew for each test, so pool counts start at 64 sources and 512 buffers.
    SFakeAudio m_audio;
};

TEST_F(OpenALSoundTest, AStaticSoundPlaysItsBufferOnAPooledSource) {
    CRefHolder<ISound> sound = staticSound(100);
    // Volume and looping are set while the sound has no source yet; play has to carry them over to
    // the one it takes.
    sound->setVolume(0.25f);
    sound->setLooping(true);
    ASSERT_TRUE(sound->play());
    const ALuint source = lastPlayedSource(m_audio.al.get());
    // This is a copy of the source's state at this moment, so later checks ask the fake again.
    CFakeOpenAL::SSource state = m_audio.al->getSource(source);
    ASSERT_EQ(state.queue.size(), 1u);
    const CFakeOpenAL::SBuffer buffer = m_audio.al->getBuffer(state.queue[0]);
    EXPECT_EQ(buffer.format, AL_FORMAT_MONO16);
    EXPECT_EQ(buffer.frequency, 22050);
    EXPECT_EQ(buffer.data, toBytes(makeRamp(100, 1)));
    EXPECT_FLOAT_EQ(state.gain, 0.25f);
    EXPECT_EQ(state.looping, AL_TRUE);
    EXPECT_EQ(m_audio.driver->getFreeSourceCount(), 63u);

    EXPECT_EQ(sound->getState(), tov::audio::SOUND_PLAYING);
    sound->setPaused(true);
    EXPECT_EQ(sound->getState(), tov::audio::SOUND_PAUSED);
    sound->setPaused(false);
    EXPECT_EQ(sound->getState(), tov::audio::SOUND_PLAYING);
    // With a source in hand, changes must reach it at once, without another play.
    sound->setVolume(0.5f);
    sound->setLooping(false);
    EXPECT_FLOAT_EQ(m_audio.al->getSource(source).gain, 0.5f);
    EXPECT_EQ(m_audio.al->getSource(source).looping, AL_FALSE);
    // A sound that ended keeps its source until it is stopped.
    m_audio.al->finish(source);
    EXPECT_EQ(sound->getState(), tov::audio::SOUND_STOPPED);
    EXPECT_EQ(m_audio.driver->getFreeSourceCount(), 63u);
    // Stop detaches the buffer as well as returning the source; a source with an old buffer in its
    // queue would carry it to the next sound.
    sound->stop();
    EXPECT_EQ(m_audio.driver->getFreeSourceCount(), 64u);
    EXPECT_TRUE(m_audio.al->getSource(source).queue.empty());
    EXPECT_EQ(sound->getState(), tov::audio::SOUND_STOPPED);
}

TEST_F(OpenALSoundTest, TheSixtyFifthSimultaneousPlayFailsUntilASourceComesBack) {
    CRefHolder<ISound> original = staticSound();
    std::vector<CRefHolder<ISound>> sounds;
    // 66 copies for 64 sources: two are left over to test both ways a source comes back, by stop
    // and by destruction. The original never plays.
    for (int i = 0; i < 66; ++i) {
        sounds.emplace_back(original->clone());
    }
    for (int i = 0; i < 64; ++i) {
        ASSERT_TRUE(sounds[i]->play()) << "sound " << i;
    }
    EXPECT_EQ(m_audio.al->getPlayingSources().size(), 64u);
    EXPECT_FALSE(sounds[64]->play());
    EXPECT_EQ(sounds[64]->getState(), tov::audio::SOUND_STOPPED);
    // Playing again a sound that holds a source restarts it and takes no other.
    EXPECT_TRUE(sounds[3]->play());
    sounds[10]->stop();
    // Takes the source that the stop just freed, so the pool is empty again and the next copy
    // fails until another sound is destroyed.
    EXPECT_TRUE(sounds[64]->play());
    EXPECT_FALSE(sounds[65]->play());
    sounds[20].set(nullptr);
    EXPECT_TRUE(sounds[65]->play());
    EXPECT_EQ(m_audio.driver->getFreeSourceCount(), 0u);
}

TEST_F(OpenALSoundTest, ClonesShareOneBufferThatGoesBackWithTheLast) {
    CRefHolder<ISound> sound = staticSound();
    sound->setVolume(0.3f);
    sound->setLooping(true);
    // One buffer of the 512 is taken at creation, before anything plays.
    EXPECT_EQ(m_audio.driver->getFreeBufferCount(), 511u);
    CRefHolder<ISound> copy(sound->clone());
    // Settings are copied but playback is not: the copy has the volume and looping of the original
    // and starts out stopped.
    EXPECT_EQ(copy->getContentFlags(), 0u);
    EXPECT_FLOAT_EQ(copy->getVolume(), 0.3f);
    EXPECT_TRUE(copy->isLooping());
    EXPECT_EQ(copy->getState(), tov::audio::SOUND_STOPPED);
    EXPECT_EQ(copy->getCreationParams().getName(), u"sound.wav");
    ASSERT_TRUE(sound->play());
    const ALuint first = m_audio.al->getSource(lastPlayedSource(m_audio.al.get())).queue[0];
    ASSERT_TRUE(copy->play());
    EXPECT_EQ(m_audio.al->getSource(lastPlayedSource(m_audio.al.get())).queue[0], first);
    // Both sounds played the same buffer, and the samples were uploaded just once.
    EXPECT_EQ(m_audio.al->countCalls("bufferData"), 1u);
    // The buffer outlives the original, because the copy still uses it; only the last release
    // brings the count back to 512.
    sound.set(nullptr);
    EXPECT_EQ(m_audio.driver->getFreeBufferCount(), 511u);
    copy.set(nullptr);
    EXPECT_EQ(m_audio.driver->getFreeBufferCount(), 512u);
    EXPECT_EQ(m_audio.driver->getFreeSourceCount(), 64u);
}

TEST(OpenALStaticBuffer, TheExtensionPlaysTheSoundsOwnMemory) {
    struct Case {
        const char* name;
        bool extension;
        const char* call;
    };
    // The space at the end of "bufferData " keeps it from matching "bufferDataStatic".
    const Case cases[] = {{"extension present", true, "bufferDataStatic"},
                          {"extension absent", false, "bufferData "}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SFakeAudio audio;
        // Chosen before the start, when the driver looks the extension up.
        audio.al->staticExtension = c.extension;
        CLogCapture log;
        ASSERT_TRUE(audio.start());
        CRefHolder<ISound> sound = audio.createSound(makeRampWav(300, 2));
        ASSERT_TRUE(sound.get());
        EXPECT_EQ(audio.al->countCalls(c.call), 1u);
        EXPECT_EQ(audio.al->countCalls("bufferDataStatic bad entry"), 0u);
        ASSERT_TRUE(sound->play());
        const CFakeOpenAL::SBuffer buffer =
            audio.al->getBuffer(audio.al->getSource(lastPlayedSource(audio.al.get())).queue[0]);
        EXPECT_EQ(buffer.format, AL_FORMAT_STEREO16);
        if (c.extension) {
            // The memory lives with the buffer: reading it here is checked by the sanitizer.
            ASSERT_NE(buffer.staticMemory, nullptr);
            // With the extension, the library reads the sound's memory in place, so those bytes
            // must still match what was handed over at the upload.
            EXPECT_EQ(std::memcmp(buffer.staticMemory, buffer.data.data(), buffer.data.size()), 0);
        } else {
            EXPECT_EQ(buffer.staticMemory, nullptr);
        }
        EXPECT_EQ(buffer.data, toBytes(makeRamp(300, 2)));
    }
}

TEST_F(OpenALSoundTest, EverySoundKeepsItsDriverAlive) {
    CRefHolder<ISound> sound = staticSound();
    CRefHolder<ISound> stream = streamedSound(30000);
    // Drops the test's reference to the driver. The context must stay open for the two sounds,
    // which then still play.
    m_audio.driver.set(nullptr);
    EXPECT_EQ(m_audio.al->getLiveContextCount(), 1);
    EXPECT_TRUE(sound->play());
    EXPECT_TRUE(stream->play());
    // One sound is left, and its reference alone has to hold the driver and the context.
    sound.set(nullptr);
    EXPECT_EQ(m_audio.al->getLiveContextCount(), 1);
    stream.set(nullptr);
    // The last sound took the driver with it, after giving its source and buffers back.
    EXPECT_EQ(m_audio.al->getLiveContextCount(), 0);
    EXPECT_EQ(m_audio.al->getOpenDeviceCount(), 0);
    EXPECT_EQ(m_audio.al->getLiveSourceCount(), 0u);
}

TEST_F(OpenALSoundTest, ANonLoopingStreamPlaysUntilItsLastBlockIsHeard) {
    std::vector<uint8_t> bytes;
    // Two whole blocks and a half.
    CRefHolder<ISound> stream = streamedSound(22050 * 2 + 11025, &bytes);
    ASSERT_TRUE(stream->play());
    EXPECT_EQ(stream->getState(), tov::audio::SOUND_PLAYING);
    // Play has already reported success and a playing state, but nothing is queued until the first
    // refill.
    EXPECT_EQ(m_audio.al->countCalls("sourceQueueBuffers"), 0u);
    m_audio.tick();
    const ALuint source = lastPlayedSource(m_audio.al.get());
    ASSERT_NE(source, 0u);
    // 55125 frames make blocks of 22050, 22050 and 11025 frames, so the short remainder gets a
    // buffer of its own.
    EXPECT_EQ(m_audio.al->getSource(source).queue.size(), 3u);
    EXPECT_EQ(m_audio.al->getSource(source).looping, AL_FALSE);

    struct Step {
        uint32_t play;
        int32_t state;
    };
    // Buffers to play before each tick. With three queued, the first two steps leave one; the step
    // of 0 shows that a stream with no more data to read still counts as playing until that one is
    // heard.
    const Step steps[] = {{1, tov::audio::SOUND_PLAYING},
                          {1, tov::audio::SOUND_PLAYING},
                          {0, tov::audio::SOUND_PLAYING},
                          {1, tov::audio::SOUND_STOPPED}};
    for (const Step& step : steps) {
        m_audio.al->playBuffers(source, step.play);
        m_audio.tick();
        EXPECT_EQ(stream->getState(), step.state);
    }
    // All 110250 bytes were heard once and in order, including the half block.
    EXPECT_EQ(m_audio.al->getSource(source).heard, bytes);
    EXPECT_TRUE(m_audio.al->getSource(source).queue.empty());

    // Played again, it starts from its first frame.
    ASSERT_TRUE(stream->play());
    m_audio.tick();
    // The stream kept its source, so the same number is still valid. The fake's record goes on
    // from the first pass, which is why the comparison below skips that many bytes and then
    // expects one block of 44100.
    m_audio.al->playBuffers(source, 1);
    const std::vector<uint8_t> heard = m_audio.al->getSource(source).heard;
    EXPECT_EQ(std::vector<uint8_t>(heard.begin() + bytes.size(), heard.end()),
              std::vector<uint8_t>(bytes.begin(), bytes.begin() + 44100));
}

TEST_F(OpenALSoundTest, ALoopingStreamJoinsItsEndToItsBeginning) {
    std::vector<uint8_t> bytes;
    CRefHolder<ISound> stream = streamedSound(30001, &bytes);
    stream->setLooping(true);
    ASSERT_TRUE(stream->play());
    m_audio.tick();
    const ALuint source = lastPlayedSource(m_audio.al.get());
    // Plays one and two buffers in turn, so refills have to replace different numbers of blocks;
    // each tick must bring the queue back to four.
    for (int i = 0; i < 12; ++i) {
        m_audio.al->playBuffers(source, 1 + i % 2);
        m_audio.tick();
        ASSERT_EQ(stream->getState(), tov::audio::SOUND_PLAYING) << "pass " << i;
        ASSERT_EQ(m_audio.al->getSource(source).queue.size(), 4u) << "pass " << i;
    }
    const std::vector<uint8_t> heard = m_audio.al->getSource(source).heard;
    // Six rounds of 1 and 2 buffers are 18 blocks, or 793800 bytes, a little over 13 passes
    // through the 60002 bytes.
    ASSERT_EQ(heard.size(), 18u * 44100u);
    for (size_t i = 0; i < heard.size(); ++i) {
        // The remainder finds the byte's place within a pass. The first join falls inside the
        // second block, which holds the last 15902 bytes of the sound and then 28198 from its
        // beginning; padding or a short block there would shift everything after it.
        ASSERT_EQ(heard[i], bytes[i % bytes.size()]) << "byte " << i;
    }
}

TEST_F(OpenALSoundTest, PausingBeforeTheFirstRefillKeepsItSilent) {
    CRefHolder<ISound> stream = streamedSound(50000);
    ASSERT_TRUE(stream->play());
    stream->setPaused(true);
    EXPECT_EQ(stream->getState(), tov::audio::SOUND_PAUSED);
    // Pausing may have made calls of its own, so the count is compared with this value and not
    // with zero.
    const size_t playsBefore = m_audio.al->countCalls("sourcePlay");
    m_audio.tick();
    // The tick still fills the queue, 50000 frames making three blocks, but must not start the
    // source of a paused stream.
    EXPECT_EQ(m_audio.al->countCalls("sourceQueueBuffers"), 3u);
    EXPECT_EQ(m_audio.al->countCalls("sourcePlay"), playsBefore);
    EXPECT_TRUE(m_audio.al->getPlayingSources().empty());
    EXPECT_EQ(stream->getState(), tov::audio::SOUND_PAUSED);
    // Resuming starts the source directly with the blocks already queued; no tick comes between.
    stream->setPaused(false);
    EXPECT_EQ(stream->getState(), tov::audio::SOUND_PLAYING);
    EXPECT_EQ(m_audio.al->getPlayingSources().size(), 1u);
}

TEST_F(OpenALSoundTest, AStreamThatRanDryGoesOnWithFreshBlocks) {
    std::vector<uint8_t> bytes;
    CRefHolder<ISound> stream = streamedSound(22050 * 6, &bytes);
    // The sound has six blocks and the queue holds four, so two remain to be read when the queue
    // runs out.
    ASSERT_TRUE(stream->play());
    m_audio.tick();
    const ALuint source = lastPlayedSource(m_audio.al.get());
    // Every queued block played before the next refill: the source stopped.
    m_audio.al->playBuffers(source, 4);
    ASSERT_EQ(m_audio.al->getSource(source).state, AL_STOPPED);
    // A stopped source alone doesn't mean the end: while the decoder has data, the refill queues
    // the last two blocks and starts the source again.
    m_audio.tick();
    EXPECT_EQ(stream->getState(), tov::audio::SOUND_PLAYING);
    EXPECT_EQ(m_audio.al->getSource(source).state, AL_PLAYING);
    m_audio.al->playBuffers(source, 4);
    m_audio.tick();
    // Only two blocks were left after the restart, so further rounds add nothing to the bytes
    // heard; the ticks let the stream see that it is finished.
    m_audio.al->playBuffers(source, 4);
    m_audio.tick();
    EXPECT_EQ(stream->getState(), tov::audio::SOUND_STOPPED);
    // Nothing played twice and nothing skipped.
    EXPECT_EQ(m_audio.al->getSource(source).heard, bytes);
}

TEST_F(OpenALSoundTest, StopAndDestructionGiveTheSourceAndBuffersBack) {
    CRefHolder<ISound> stream = streamedSound(100000);
    // The four buffers are taken when the stream is created, not when it plays: 512 less 4 is 508.
    EXPECT_EQ(m_audio.driver->getFreeBufferCount(), 508u);
    ASSERT_TRUE(stream->play());
    m_audio.tick();
    EXPECT_EQ(m_audio.driver->getFreeSourceCount(), 63u);
    stream->stop();
    EXPECT_EQ(stream->getState(), tov::audio::SOUND_STOPPED);
    EXPECT_TRUE(m_audio.al->getPlayingSources().empty());
    // A stopped stream keeps its source; updates leave it alone.
    m_audio.tick();
    EXPECT_EQ(m_audio.driver->getFreeSourceCount(), 63u);
    // Counted after the stop, so a further tick that queued anything would raise it.
    const size_t queued = m_audio.al->countCalls("sourceQueueBuffers");
    m_audio.tick();
    EXPECT_EQ(m_audio.al->countCalls("sourceQueueBuffers"), queued);
    stream.set(nullptr);
    EXPECT_EQ(m_audio.driver->getFreeSourceCount(), 64u);
    EXPECT_EQ(m_audio.driver->getFreeBufferCount(), 512u);
    // A tick after the destruction: the driver must no longer reach for the stream that is gone.
    m_audio.tick();
}

TEST(OpenALStream, StreamsThatCannotPlayFailOrEnd) {
    struct Case {
        const char* name;
        uint32_t sourceLimit;
        uint32_t bufferLimit;
        const char* file;
        bool plays;
        std::vector<std::string> lines;
    };
    // Three buffers or no source make play fail, and only the lack of buffers is logged. A decoder
    // without data lets play succeed, since nothing is read until the refill, and the first tick
    // then ends the stream.
    const Case cases[] = {
        {"fewer than four buffers", 64, 3, "a.wav", false, {"ERR: Failed to play streamed sound"}},
        {"no source", 0, 512, "a.wav", false, {}},
        {"a decoder with nothing to give", 64, 512, "a.hollow", true, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SFakeAudio audio;
        // Its decoders promise frames but yield none.
        CRefHolder<CCannedLoader> loader(new CCannedLoader(u"hollow", tov::audio::Mono16, 100000, false));
        audio.loaders->addLoader(loader.get());
        // The limits have to be in place before the start, when the pools are filled.
        audio.al->sourceLimit = c.sourceLimit;
        audio.al->bufferLimit = c.bufferLimit;
        {
            CLogCapture log;
            ASSERT_TRUE(audio.start());
        }
        audio.driver->setStreamingThreshold(0);
        // Creation succeeds in every case; what is missing shows only on play or on the tick. The
        // extension in the file name selects the hollow loader.
        CRefHolder<ISound> stream =
            audio.createSound(makeRampWav(50000, 1), tov::core::CStringW(c.file).c_str());
        ASSERT_TRUE(stream.get());
        // Opened after creation, so the lines compared come from play and the tick alone.
        CLogCapture log;
        EXPECT_EQ(stream->play(), c.plays);
        audio.tick();
        EXPECT_EQ(stream->getState(), tov::audio::SOUND_STOPPED);
        EXPECT_EQ(log.lines(), c.lines);
        EXPECT_TRUE(audio.al->getPlayingSources().empty());
    }
}

// Opens a stepped sleep's gate when it goes.
struct SOpenOnExit {
    // Held by reference, so the sleep must be declared before this object and outlive it.
    CSteppedSleep& sleep;
    ~SOpenOnExit() { sleep.open(); }
};

TEST(OpenALStream, TimeTicksRefillOnlyWithoutTheUpdateThread) {
    struct Case {
        const char* name;
        bool threaded;
        size_t queued;
    };
    // 200000 frames are more than four blocks of 22050, so the first tick fills all four buffers.
    // The second adds none, since nothing was played in between.
    const Case cases[] = {{"main thread", false, 4}, {"update thread", true, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The update thread is held in its first sleep, so only a tick could refill. The sleep
        // outlives the driver, and its gate opens before the driver joins the thread.
        CSteppedSleep sleep;
        SFakeAudio audio;
        SOpenOnExit opener{sleep};
        {
            CLogCapture log;
            ASSERT_TRUE(audio.start(c.threaded));
        }
        if (c.threaded) {
            // Waits until the thread has reached its sleep. Without this it could still make its
            // first pass after the stream has started and queue blocks that the test would put
            // down to the ticks.
            sleep.waitForSleeps(1);
        }
        audio.driver->setStreamingThreshold(0);
        CRefHolder<ISound> stream = audio.createSound(makeRampWav(200000, 1));
        ASSERT_TRUE(stream->play());
        audio.tick();
        audio.tick();
        EXPECT_EQ(audio.al->countCalls("sourceQueueBuffers"), c.queued);
        // The stream is released while the thread is still held, so its destruction must not wait
        // for another pass of that thread.
        stream.set(nullptr);
    }
}

} // namespace

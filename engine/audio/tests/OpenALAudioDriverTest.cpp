/*
 * Runs the OpenAL driver against a fake OpenAL library, reached through SFakeAudio::al, so no
 * sound hardware is needed. A test sets the fake's limits or failures, calls start(), and then
 * compares the driver's answers with the fake's record of calls and live objects. Settings that
 * start() depends on have to be made before it. Log lines are compared as whole lists, so a
 * missing line or an extra one fails the test.
 */
#include "engine/audio/OpenALAudioDriver.h"
#include "engine/audio/OpenALSound.h"
#include "engine/io/VirtualFileSystem.h"
#include "tests/support/AudioTestSupport.h"
#include "tests/support/LogCapture.h"
#include "tests/support/SoundFiles.h"
#include "tests/support/TempFolder.h"

#include <dirent.h>
#include <fstream>

#include <gtest/gtest.h>

namespace {

using tov::audio::COpenALAudioDriver;
using tov::core::CRefHolder;
using namespace tov::test;

// With the fake's default settings the "Generic Software" device does not open, so this line comes
// first in the expected log of every test that starts such a driver and compares the whole log.
const char* const kGenericSoftwareFailed = "ERR: Failed to open the OpenAL \"Generic Software\" audio device";

// The driver tries "Generic Software" first and falls back to the default device, logging the
// failed first try. Losing both devices or the context makes start() fail. A context that cannot
// be made current does not: the driver then counts as started but not active, and its pools are
// filled all the same.
TEST(OpenALAudioDriver, StartsOnTheDefaultDeviceWhenGenericSoftwareDoesNotOpen) {
    struct Case {
        const char* name;
        // Device names the fake agrees to open, with "" for the default device. So {""} fails the
        // first try and passes the second, while {} fails both and gives two log lines.
        std::vector<std::string> devices;
        bool contextFails;
        bool makeCurrentFails;
        std::vector<std::string> lines;
        bool started;
        // Only checked when started is true. It is a separate value because the "context not
        // current" case starts and still reports itself inactive.
        bool active;
    };
    const Case cases[] = {
        {"default device", {""}, false, false, {kGenericSoftwareFailed}, true, true},
        {"generic software", {"Generic Software"}, false, false, {}, true, true},
        {"no device",
         {},
         false,
         false,
         {kGenericSoftwareFailed, "ERR: Failed to open the OpenAL best audio device"},
         false,
         false},
        {"no context",
         {""},
         true,
         false,
         {kGenericSoftwareFailed, "ERR: Failed to create the OpenAL audio context"},
         false,
         false},
        {"context not current", {""}, false, true, {kGenericSoftwareFailed}, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SFakeAudio audio;
        // The three settings must be in place before start(), which is where the device is opened
        // and the context created.
        audio.al->openableDevices = c.devices;
        audio.al->contextFails = c.contextFails;
        audio.al->makeCurrentFails = c.makeCurrentFails;
        CLogCapture log;
        EXPECT_EQ(audio.start(), c.started);
        EXPECT_EQ(log.lines(), c.lines);
        // After a failed start the test releases nothing itself, so the counts at the end of the
        // loop then show that nothing was left open by start().
        if (c.started) {
            EXPECT_EQ(audio.driver->isActive(), c.active);
            EXPECT_EQ(audio.driver->getFreeSourceCount(), 64u);
            EXPECT_EQ(audio.driver->getFreeBufferCount(), 512u);
            // The fake records calls as text, here the function name and its argument. The lookup
            // happens once per start, even when the context could not be made current.
            EXPECT_EQ(audio.al->countCalls("getProcAddress alBufferDataStatic"), 1u);
            // Releases the driver while the fake is still alive, so that the fake can be asked
            // below what was left behind. Without this the device, context, sources and buffers
            // would still be in use when they are counted.
            audio.driver.set(nullptr);
        }
        // Whatever happened, nothing stays open.
        EXPECT_EQ(audio.al->getOpenDeviceCount(), 0);
        EXPECT_EQ(audio.al->getLiveContextCount(), 0);
        EXPECT_EQ(audio.al->getLiveSourceCount(), 0u);
        EXPECT_EQ(audio.al->getLiveBufferCount(), 0u);
        // A context that is destroyed while still current would show up here, although the live
        // count above is already zero.
        EXPECT_EQ(audio.al->getCurrentContext(), nullptr);
    }
}

// The driver asks for 64 sources and 512 buffers and keeps what it gets. The two pools are
// independent: with limits of 10 and 600 it holds 10 sources and the full 512 buffers. Even a
// library that gives no source at all does not make start() fail.
TEST(OpenALAudioDriver, ThePoolsHoldWhatTheLibraryGivesUpToTheirSize) {
    struct Case {
        uint32_t sourceLimit;
        uint32_t bufferLimit;
        uint32_t sources;
        uint32_t buffers;
    };
    const Case cases[] = {{1000, 10000, 64, 512}, {10, 600, 10, 512}, {0, 3, 0, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.sourceLimit) + " " + std::to_string(c.bufferLimit));
        SFakeAudio audio;
        audio.al->sourceLimit = c.sourceLimit;
        audio.al->bufferLimit = c.bufferLimit;
        ASSERT_TRUE(audio.start());
        EXPECT_EQ(audio.driver->getFreeSourceCount(), c.sources);
        EXPECT_EQ(audio.driver->getFreeBufferCount(), c.buffers);
        // The live counts must equal the free counts: a higher number would mean objects were
        // generated that the pool does not know about.
        EXPECT_EQ(audio.al->getLiveSourceCount(), c.sources);
        EXPECT_EQ(audio.al->getLiveBufferCount(), c.buffers);
    }
}

// The description separates its parts with "\r" and puts a space after each listed device, the
// last one too, hence "Fake Headphones \r". An empty list reads "none", while a library without
// enumeration drops the whole "Available devices" part.
TEST(OpenALAudioDriver, DescribesTheDeviceAndTheAvailableOnes) {
    struct Case {
        const char* name;
        bool enumeration;
        std::vector<std::string> list;
        const char* description;
    };
    // The last case still fills the list, which shows that the enumeration flag decides and not
    // the list being empty.
    const Case cases[] = {
        {"listed",
         true,
         {"Fake Speakers", "Fake Headphones"},
         "OpenAL\r Device: Fake Speakers\r Available devices: Fake Speakers Fake Headphones \r"},
        {"empty list", true, {}, "OpenAL\r Device: Fake Speakers\r Available devices: none\r"},
        {"no enumeration", false, {"Fake Speakers"}, "OpenAL\r Device: Fake Speakers\r"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SFakeAudio audio;
        audio.al->enumeration = c.enumeration;
        audio.al->deviceList = c.list;
        CLogCapture log;
        ASSERT_TRUE(audio.start());
        EXPECT_EQ(audio.driver->getDescription(), c.description);
    }
}

// Deactivating takes the context away and suspends it; activating makes it current and then
// processes it. The call counts are running totals since the fake was made, so each expected value
// includes the earlier steps.
TEST(OpenALAudioDriver, ActivationMakesTheContextCurrentOrSuspendsIt) {
    SFakeAudio audio;
    CLogCapture log;
    ASSERT_TRUE(audio.start());
    audio.driver->setActive(false);
    EXPECT_FALSE(audio.driver->isActive());
    EXPECT_EQ(audio.al->getCurrentContext(), nullptr);
    EXPECT_EQ(audio.al->countCalls("suspendContext"), 1u);
    audio.driver->setActive(true);
    EXPECT_TRUE(audio.driver->isActive());
    EXPECT_NE(audio.al->getCurrentContext(), nullptr);
    EXPECT_EQ(audio.al->countCalls("processContext"), 1u);
    // From here the context can be released but not made current again. The driver must then stay
    // inactive, and the processContext count must stay at 1 because a context that is not current
    // is not resumed.
    audio.al->makeCurrentFails = true;
    audio.driver->setActive(false);
    audio.driver->setActive(true);
    EXPECT_FALSE(audio.driver->isActive());
    EXPECT_EQ(audio.al->countCalls("processContext"), 1u);
}

// A sound is streamed when its decoded size is greater than the threshold, not when it is equal.
// 65536 stereo frames of 4 bytes are exactly 262144 bytes and are decoded whole; one more frame
// gives 262148 and a stream.
TEST(OpenALAudioDriver, SoundsAboveTheThresholdAreStreamed) {
    struct Case {
        const char* name;
        uint32_t threshold;
        uint32_t frames;
        uint16_t channels;
        bool streamed;
    };
    // With threshold 0 a single mono frame is already streamed. The largest 32-bit threshold keeps
    // 280000 bytes whole, which a comparison in signed numbers would get wrong, as that value
    // would turn into -1.
    const Case cases[] = {
        {"262144 bytes", 262144, 65536, 2, false},
        {"262148 bytes", 262144, 65537, 2, true},
        {"threshold 0", 0, 1, 1, true},
        {"largest threshold", 4294967295u, 70000, 2, false},
    };
    // One driver serves all the cases, so a changed threshold has to take effect on the next sound
    // created, without a restart.
    SFakeAudio audio;
    CLogCapture log;
    ASSERT_TRUE(audio.start());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        audio.driver->setStreamingThreshold(c.threshold);
        CRefHolder<tov::audio::ISound> sound = audio.createSound(makeRampWav(c.frames, c.channels));
        ASSERT_TRUE(sound.get());
        EXPECT_EQ(sound->getContentType(), tov::content::makeContentType("isnd"));
        EXPECT_EQ(sound->getCreationParams().getName(), u"sound.wav");
        if (c.streamed) {
            // The concrete class shows which path was taken; the content flags must agree with it,
            // 2 for a stream and 0 for a whole buffer.
            EXPECT_NE(dynamic_cast<tov::audio::COpenALStreamedSound*>(sound.get()), nullptr);
            EXPECT_EQ(sound->getContentFlags(), 2u);
        } else {
            EXPECT_NE(dynamic_cast<tov::audio::COpenALSound*>(sound.get()), nullptr);
            EXPECT_EQ(sound->getContentFlags(), 0u);
        }
        EXPECT_EQ(sound->getState(), 0);
    }
}

// Three ways to get no sound: bytes that no loader recognises, a null file, and a driver that was
// never started. Only the first one logs a line.
TEST(OpenALAudioDriver, CreatesNothingWithoutADecoderOrBeforeItStarted) {
    SFakeAudio audio;
    CLogCapture log;
    ASSERT_TRUE(audio.start());
    EXPECT_FALSE(audio.createSound(std::vector<uint8_t>(500, 7), u"noise.wav").get());
    // This file is a readable WAV, so a null result from the idle driver below can only come from
    // its not having been started.
    CRefHolder<tov::io::CMemoryFile> file(makeInputFile(makeRampWav(10, 1), u"a.wav"));
    EXPECT_EQ(audio.driver->createSound(nullptr, tov::content::CCreationParams()), nullptr);

    // Shares the loaders and the fake library with the started driver, so the missing start() call
    // is what sets the two apart.
    CRefHolder<COpenALAudioDriver> idle(
        new COpenALAudioDriver(tov::audio::SAudioParams(), nullptr, audio.loaders.get(), audio.al.get()));
    EXPECT_EQ(idle->createSound(file.get(), tov::content::CCreationParams()), nullptr);
    EXPECT_EQ(log.lines(),
              (std::vector<std::string>{kGenericSoftwareFailed, "ERR: Can't load sound: noise.wav"}))
        << "the noise is named; the driver that never started asks no decoder";
}

// Descriptors this process holds open.
size_t openDescriptorCount() {
    size_t count = 0;
    // On Linux this folder has one entry for each open descriptor. The descriptor opendir uses is
    // counted as well, which does no harm because the tests only compare two counts taken the same
    // way.
    DIR* folder = opendir("/proc/self/fd");
    // If the folder cannot be opened, the loop ends at once and the count is 0.
    while (dirent* entry = folder ? readdir(folder) : nullptr) {
        // Leaves out the "." and ".." entries, which are no descriptors.
        count += entry->d_name[0] != '.';
    }
    if (folder) {
        closedir(folder);
    }
    return count;
}

// Checks who keeps the file open. A sound decoded whole has closed it by the time
// createSoundFromPath returns, a stream holds one descriptor until it is released, and a missing
// file leaves none behind.
TEST(OpenALAudioDriver, SoundsFromPathsOpenThroughTheFileSystem) {
    CTempFolder folder;
    const std::vector<uint8_t> wav = makeRampWav(5000, 2);
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // the driver opens the same path or any descriptor is counted.
    std::ofstream(folder.file("tone.wav"), std::ios::binary)
        .write(reinterpret_cast<const char*>(wav.data()), static_cast<std::streamsize>(wav.size()));
    CRefHolder<tov::io::CVirtualFileSystem> fileSystem(new tov::io::CVirtualFileSystem(nullptr));
    SFakeAudio audio;
    {
        // The capture ends with this block, so it takes in the lines of start() and not those
        // logged by the cases below.
        CLogCapture log;
        ASSERT_TRUE(audio.start(false, fileSystem.get()));
    }
    struct Case {
        const char* name;
        std::string path;
        uint32_t threshold;
        bool made;
        size_t filesKept;
    };
    const Case cases[] = {
        {"missing file", folder.file("none.wav"), 262144, false, 0},
        {"decoded whole", folder.file("tone.wav"), 262144, true, 0},
        // A stream reads its file as it plays.
        {"streamed", folder.file("tone.wav"), 0, true, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        audio.driver->setStreamingThreshold(c.threshold);
        // Taken anew for every case, so descriptors opened earlier by the process or the test
        // framework do not matter.
        const size_t before = openDescriptorCount();
        const tov::core::CStringW path(c.path.c_str());
        CRefHolder<tov::audio::ISound> sound(
            audio.driver->createSoundFromPath(path, tov::content::CCreationParams(nullptr, path)));
        EXPECT_EQ(sound.get() != nullptr, c.made);
        EXPECT_EQ(openDescriptorCount(), before + c.filesKept);
        // Dropping the sound must bring the count back to where it was; for the stream this is the
        // moment its file is closed.
        sound.set(nullptr);
        EXPECT_EQ(openDescriptorCount(), before);
    }
}

// An unknown format is not an error for the caller: the sound object is still returned, one line
// is logged, and no data is handed to OpenAL.
TEST(OpenALAudioDriver, AFormatOpenALLacksLeavesTheBufferEmpty) {
    SFakeAudio audio;
    // A decoder that claims a format code no driver knows.
    CRefHolder<CCannedLoader> loader(new CCannedLoader(u"odd", 9, 16, true));
    // Adding the loader to the registry the driver uses lets "strange.odd" be matched by its
    // extension, so the three bytes need not be a real sound.
    audio.loaders->addLoader(loader.get());
    CLogCapture log;
    ASSERT_TRUE(audio.start());
    CRefHolder<tov::audio::ISound> sound = audio.createSound({1, 2, 3}, u"strange.odd");
    ASSERT_TRUE(sound.get());
    EXPECT_EQ(log.lines(),
              (std::vector<std::string>{kGenericSoftwareFailed, "ERR: Unsupported OpenAL buffer format"}));
    EXPECT_EQ(audio.al->countCalls("bufferData"), 0u);
}

} // namespace

/*
 * Asks the driver factory for an OpenAL driver while the library has no usable back end, and
 * checks the null result, the logged errors and the loader registry's reference count.
 */
#include "engine/audio/OpenALAudioDriver.h"
#include "engine/audio/SoundLoaderRegistry.h"
#include "tests/support/LogCapture.h"
#include "tests/support/ScopedVariable.h"

#include <gtest/gtest.h>

// The library reads its back-end list once, at its first call: this program makes no other.
TEST(NoSoundDevice, TheDriverFailsWithItsErrorLinesAndNothingElseHappens) {
    // Must come before the factory call, because a back-end list already read would not change.
    tov::test::CScopedVariable drivers("ALSOFT_DRIVERS", "no-such-backend");
    tov::core::CRefHolder<tov::audio::CSoundLoaderRegistry> loaders(new tov::audio::CSoundLoaderRegistry());
    tov::audio::SAudioParams params;
    params.driverType = tov::audio::AUDIO_DRIVER_OPENAL;
    params.threaded = true;
    tov::test::CLogCapture log;
    EXPECT_EQ(tov::audio::createOpenALAudioDriver(params, nullptr, loaders.get()), nullptr);
    EXPECT_EQ(log.lines(), (std::vector<std::string>{
                               "ERR: Failed to open the OpenAL \"Generic Software\" audio device",
                               "ERR: Failed to open the OpenAL best audio device",
                           }));
    // The holder's own reference is left: the failed creation has kept none.
    EXPECT_EQ(loaders->getReferenceCount(), 1);
}

#pragma once

#include "engine/audio/NullAudioDriver.h"
#include "engine/audio/Sound.h"
#include "engine/audio/SoundManager.h"
#include "engine/audio/SoundPack.h"
#include "engine/platform/DeviceWin32.h"
#include "tests/support/ContentLoaderSupport.h"
#include "tests/support/DeviceSupport.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace tov {
namespace test {

// A sound a test drives by hand: its state, volume and looping are plain fields, and reachEnd
// plays it to its end. Content flags 0, so a cached one is handed out as a clone; clones share
// the original's name and refusal.
class CFakeSound : public audio::ISound {
public:
    // refusesPlay: play always fails, as when the driver has no voice left. Each successful play
    // appends the content name to played when it is given.
    CFakeSound(const content::CCreationParams& params, bool refusesPlay,
               std::shared_ptr<std::vector<std::string>> played = nullptr);

    audio::ISound* clone() const override;
    int32_t getState() override { return m_state; }
    // Playing from the start; false (and stopped) when the sound refuses.
    bool play() override;
    void stop() override;
    // Only a playing sound pauses and only a paused one resumes.
    void setPaused(bool paused) override;
    float getVolume() const override { return m_volume; }
    void setVolume(float volume) override { m_volume = volume; }
    bool isLooping() const override { return m_looping; }
    void setLooping(bool looping) override { m_looping = looping; }

    // A playing sound reaches its end: a looping one starts over, any other stops.
    void reachEnd();
    // Successful plays so far.
    int plays = 0;
    // Times a looping play went round.
    int wraps = 0;

protected:
    ~CFakeSound() override = default;

private:
    bool m_refusesPlay;
    std::shared_ptr<std::vector<std::string>> m_played;
    int32_t m_state = audio::SOUND_STOPPED;
    float m_volume = 1.0f;
    bool m_looping = false;
};

// The null driver, except that every file that opens becomes a fake sound; files whose content
// name is in voiceless make sounds that never play.
class CFakeSoundDriver : public audio::CNullAudioDriver {
public:
    CFakeSoundDriver();

    audio::ISound* createSound(io::IInputFile* file, const content::CCreationParams& params) override;

    std::set<std::u16string> voiceless;
    // The content names of the driver's sounds, one per successful play, in order (UTF-8).
    std::shared_ptr<std::vector<std::string>> played = std::make_shared<std::vector<std::string>>();

protected:
    ~CFakeSoundDriver() override = default;
};

// Sound packs read as the game reads them: a content manager whose sounds come from driver (a
// fake sound driver when null) over a memory file system, and a sound manager on the same
// driver. No device is involved.
struct SSoundWorld {
    explicit SSoundWorld(audio::IAudioDriver* driver = nullptr);
    ~SSoundWorld();
    SSoundWorld(const SSoundWorld&) = delete;
    SSoundWorld& operator=(const SSoundWorld&) = delete;

    // Stores a file; with the fake driver any bytes make a sound.
    void addFile(const std::u16string& path, const std::string& bytes = "sound") {
        loaders.addFile(path, bytes);
    }
    // Requests text as the pack file "sounds/SoundPack.xml" (one reference for the holder; null
    // when it did not load) and, unless register is false, registers its cues.
    core::CRefHolder<audio::CSoundPack> loadPack(const std::string& text, bool registerCues = true);
    // One time tick of ms to the manager, as the device delivers it.
    void tick(uint32_t ms) { tick(manager.get(), ms); }
    // The same for any manager.
    static void tick(audio::CSoundManager* manager, uint32_t ms);
    // The current fake sound of a playing copy; null when it has none or it is not a fake.
    static CFakeSound* currentOf(audio::CSoundCue* cue);
    // The driver as a fake sound driver; null when the world was given another.
    CFakeSoundDriver* fakeDriver() const { return dynamic_cast<CFakeSoundDriver*>(driver.get()); }

    core::CRefHolder<audio::IAudioDriver> driver;
    SLoaderWorld loaders;
    core::CRefHolder<audio::CSoundManager> manager;
};

// Sets up manager's groups as the game does (game::configureSoundGroups): group 1 (music) steals
// with fades of 1000 ms and holds 1 instance; groups 0, 2 and 3 steal, fade out over 500, 500 and
// 1000 ms and hold 16.
void setGameSoundGroups(audio::CSoundManager* manager);

// A sound pack shaped like the game's: cues of several groups, looping and tracked ones, a
// streaming choice, one cue of several sounds, one self-closing and one whose sound is missing.
// Its sounds are those playSoundPackBytes puts beside it.
extern const char* const kSoundPackFixture;

// Reads bytes as the pack file of a fresh world of fake sounds ("a.wav", "b.wav" and "c.wav"
// beside it), registers its cues and drives each through every operation of the manager: plays
// with and without fades, steals, pauses, volumes, the queue, stops and updates until nothing
// plays; then unregisters them. Returns the number of cues read.
uint32_t playSoundPackBytes(const std::string& bytes);

// A device of a test world: null video and no window, its audio driver a test's own (registered
// as the OpenAL driver's creator and brought up through initAudio), the process-wide device while
// it lives. Its own event handler runs onHandle when set (whose result is the handler's).
class CAudioTestDevice : public CDeviceWin32 {
public:
    CAudioTestDevice(SDeviceHost host, audio::IAudioDriver* driver);

    bool handleEvent(CEvent* event) override { return onHandle ? onHandle(event) : false; }

    std::function<bool(CEvent*)> onHandle;

protected:
    // Clears the process-wide device when it is this one.
    ~CAudioTestDevice() override = default;
};

// The test world and its audio test device over driver (one reference taken by the device; null
// keeps the null driver). Its start-up lines are captured: make it while no log capture runs.
struct SAudioDeviceWorld {
    explicit SAudioDeviceWorld(audio::IAudioDriver* driver);
    ~SAudioDeviceWorld();
    SAudioDeviceWorld(const SAudioDeviceWorld&) = delete;
    SAudioDeviceWorld& operator=(const SAudioDeviceWorld&) = delete;

    CDeviceTestWorld world;
    core::CRefHolder<CAudioTestDevice> device;
};

// A device whose sound manager holds one cue per name, each over a fake sound of its own in group
// 2 of the game's groups; the process-wide device while it lives. Make it while no log capture
// runs.
struct SCueDeviceWorld {
    explicit SCueDeviceWorld(const std::vector<std::string>& cues);

    audio::CSoundManager* manager() const { return device.device->getSoundManager(); }
    // How many instances of the cue play now.
    int playingCount(const char* cue) const;

    core::CRefHolder<CFakeSoundDriver> driver{new CFakeSoundDriver()};
    SAudioDeviceWorld device{driver.get()};
    SSoundWorld sounds{driver.get()};
    core::CRefHolder<audio::CSoundPack> pack;
};

} // namespace test
} // namespace tov

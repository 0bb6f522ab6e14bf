/*
 * Fakes and small worlds that let tests run the sound manager without real sound output. A pack's
 * files reach the driver, which turns each one that opens into a fake sound; the manager plays
 * cues over those sounds, and the test moves time with ticks and ends sounds by hand. Successful
 * plays land in one list shared by the driver, its sounds and their clones. The device worlds put
 * the same driver behind a device, and the worlds let go of managers and devices before what these
 * were built from.
 */
#include "tests/support/SoundSupport.h"

#include "engine/audio/SoundCue.h"
#include "engine/platform/DeviceEvents.h"
#include "game/shell/GameController.h"
#include "tests/support/LogCapture.h"

namespace tov {
namespace test {

CFakeSound::CFakeSound(const content::CCreationParams& params, bool refusesPlay,
                       std::shared_ptr<std::vector<std::string>> played)
    : ISound(params, 0), m_refusesPlay(refusesPlay), m_played(std::move(played)) {}

// The clone shares the list of played names and takes over volume and looping, but starts stopped
// with its own plays and wraps at zero.
audio::ISound* CFakeSound::clone() const {
    CFakeSound* copy = new CFakeSound(getCreationParams(), m_refusesPlay, m_played);
    copy->m_volume = m_volume;
    copy->m_looping = m_looping;
    return copy;
}

// The current state is not looked at, so playing a sound that already plays counts again. A
// refused play changes neither the count nor the list.
bool CFakeSound::play() {
    if (m_refusesPlay) {
        m_state = audio::SOUND_STOPPED;
        return false;
    }
    m_state = audio::SOUND_PLAYING;
    ++plays;
    if (m_played) {
        const core::CStringW& name = getCreationParams().getName();
        m_played->push_back(core::CString(name).c_str());
    }
    return true;
}

void CFakeSound::stop() {
    m_state = audio::SOUND_STOPPED;
}

// A stopped sound ignores both calls, so a resume cannot start it.
void CFakeSound::setPaused(bool paused) {
    if (paused && m_state == audio::SOUND_PLAYING) {
        m_state = audio::SOUND_PAUSED;
    } else if (!paused && m_state == audio::SOUND_PAUSED) {
        m_state = audio::SOUND_PLAYING;
    }
}

// Paused and stopped sounds ignore the call. A looping one stays in the playing state and counts a
// wrap, not a play.
void CFakeSound::reachEnd() {
    if (m_state != audio::SOUND_PLAYING) {
        return;
    }
    if (m_looping) {
        ++wraps;
    } else {
        m_state = audio::SOUND_STOPPED;
    }
}

CFakeSoundDriver::CFakeSoundDriver() : CNullAudioDriver(audio::SAudioParams(), nullptr, nullptr) {}

audio::ISound* CFakeSoundDriver::createSound(io::IInputFile* file, const content::CCreationParams& params) {
    if (!file) {
        return nullptr;
    }
    const core::CStringW& name = params.getName();
    // Refusal is fixed here, so a name must be in voiceless before its sound is created; adding it
    // later leaves existing sounds and their clones playable.
    return new CFakeSound(params, voiceless.count(std::u16string(name.c_str(), name.length())) != 0, played);
}

// A given driver gets an extra reference for the holder, so the caller keeps its own; a new fake
// comes with the one the holder needs. The loaders and the manager read the driver, which must
// therefore stay declared before them.
SSoundWorld::SSoundWorld(audio::IAudioDriver* given)
    : driver(given ? IReferenceCounted::addRefIfNotNull(given) : new CFakeSoundDriver()),
      loaders(driver.get()), manager(new audio::CSoundManager(driver.get())) {}

SSoundWorld::~SSoundWorld() {
    // The cues' sounds go before the content that made them.
    manager.set(nullptr);
}

core::CRefHolder<audio::CSoundPack> SSoundWorld::loadPack(const std::string& text, bool registerCues) {
    const char16_t* path = u"sounds/SoundPack.xml";
    loaders.addFile(path, text);
    core::CRefHolder<audio::CSoundPack> pack(
        dynamic_cast<audio::CSoundPack*>(loaders.request(content::CONTENT_TYPE_SOUND_PACK, path)));
    if (pack && registerCues) {
        pack->registerCues(manager.get());
    }
    return pack;
}

void SSoundWorld::tick(audio::CSoundManager* manager, uint32_t ms) {
    core::CRefHolder<CEventTimeTick> event(new CEventTimeTick(ms));
    manager->dispatch(EVENT_PHASE_HANDLER_THEN_CHILDREN, event.get());
}

// The cast passes null through, so a cue without a current sound needs no check of its own.
CFakeSound* SSoundWorld::currentOf(audio::CSoundCue* cue) {
    return cue ? dynamic_cast<CFakeSound*>(cue->getCurrentSound()) : nullptr;
}

void setGameSoundGroups(audio::CSoundManager* manager) {
    game::configureSoundGroups(manager);
}

// a.wav and b.wav each serve two cues, so cues share content.
const char* const kSoundPackFixture =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<SoundPack>\r\n"
    "\t<SoundCue Name=\"Music\" GroupID=\"1\" Loop=\"true\" StreamingType=\"1\">"
    "<Sound Filename=\"a.wav\"/></SoundCue>\r\n"
    "\t<SoundCue Name=\"Click\" GroupID=\"0\" Vol=\"0.7\"><Sound Filename=\"b.wav\"/></SoundCue>\r\n"
    "\t<SoundCue Name=\"Rain\" GroupID=\"3\" Loop=\"true\" TrackPlayStates=\"true\">\r\n"
    "\t\t<Sound Filename=\"a.wav\"/><Sound Filename=\"b.wav\"/><Sound Filename=\"c.wav\"/>\r\n"
    "\t</SoundCue>\r\n"
    "\t<SoundCue Name=\"Closed\" GroupID=\"2\"/>\r\n"
    "\t<SoundCue Name=\"Lost\" StreamingType=\"2\"><Sound Filename=\"missing.wav\"/></SoundCue>\r\n"
    "</SoundPack>\r\n";

// Returns 0 both for a pack that does not load and for one without cues.
uint32_t playSoundPackBytes(const std::string& bytes) {
    SSoundWorld world;
    for (const char16_t* file : {u"sounds/a.wav", u"sounds/b.wav", u"sounds/c.wav"}) {
        world.addFile(file);
    }
    core::CRefHolder<audio::CSoundPack> pack = world.loadPack(bytes);
    if (!pack) {
        return 0;
    }
    audio::CSoundManager* manager = world.manager.get();
    const core::CArray<audio::CSoundCue*>& cues = pack->getCues();
    for (audio::CSoundCue* cue : cues) {
        audio::SSoundGroupSettings& group = manager->getGroupSettings(cue->getGroup());
        // Each cue is played three times against a limit of two, so the group fills up and
        // stealing comes into play. The fades outlast one 30 ms tick: 100 ms needs four, 40 ms
        // two. Cues of one group write the same settings, so their order does not matter.
        group.maxInstances = 2;
        group.stealMode = audio::SOUND_STEAL_OLDEST;
        group.fadeOutTime = 100;
        group.fadeInTime = 40;
    }
    for (audio::CSoundCue* cue : cues) {
        const core::CName& name = cue->getName();
        manager->play(name, false, 0);
        manager->play(name, true, 70);
        manager->play(name, false, 0);
        manager->queueCue(name);
    }
    // The bound of 40 steps (1200 ms) ends the run even if something keeps playing. The operations
    // below happen only if the run lasts to their step.
    for (uint32_t step = 0; step < 40 && (!manager->getPlaying().empty() || !manager->getCueQueue().empty());
         ++step) {
        // The pause covers the ticks of steps 3, 4 and 5, so 90 ms pass before step 6 resumes and
        // stops the first cue.
        if (step == 3 && !cues.empty()) {
            manager->setGroupPaused(true, cues[0]->getGroup());
            manager->setGroupVolume(0.5f, -1);
        }
        if (step == 6 && !cues.empty()) {
            manager->setGroupPaused(false, -1);
            manager->stopCue(cues[0]->getName(), 0);
        }
        // Looping cues would not end by themselves. This comes after 600 ms and leaves 20 more
        // ticks for fade-outs to finish.
        if (step == 20) {
            manager->stopGroup(-1);
        }
        // Every sound reaches its end now and then; looping cues pick their next.
        if (step % 4 == 1) {
            // reachEnd changes only fields of the fake, so the list stays as it is during the
            // loop, and the tick below lets the manager react.
            for (audio::CSoundCue* instance : manager->getPlaying()) {
                if (CFakeSound* sound = SSoundWorld::currentOf(instance)) {
                    sound->reachEnd();
                }
            }
        }
        world.tick(30);
    }
    // The manager must still be alive here; the pack's holder keeps the cues valid for the count
    // returned next.
    pack->unregisterCues(manager);
    return cues.size();
}

namespace {

// The world's registry makes driver the OpenAL driver's creator.
SDeviceHost hostWithAudio(CDeviceTestWorld& world, audio::IAudioDriver* driver) {
    // The creator holds a bare pointer, so the driver must be alive when the device asks for it.
    // Each call adds a reference for whoever receives the driver.
    world.drivers().registerAudioDriver(
        audio::AUDIO_DRIVER_OPENAL,
        [driver](const audio::SAudioParams&, io::IVirtualFileSystem*, audio::CSoundLoaderRegistry*) {
            return IReferenceCounted::addRefIfNotNull(driver);
        });
    return world.makeHost();
}

} // namespace

CAudioTestDevice::CAudioTestDevice(SDeviceHost host, audio::IAudioDriver* driver)
    : CDeviceWin32(SDeviceParams(), std::move(host)) {
    audio::SAudioParams params;
    // The argument only selects the type; the driver itself comes from the creator registered in
    // the host. Without one the null type is chosen, so that creator's null result is not used.
    params.driverType = driver ? audio::AUDIO_DRIVER_OPENAL : audio::AUDIO_DRIVER_NULL;
    initAudio(params);
    setDevice(this);
}

SAudioDeviceWorld::SAudioDeviceWorld(audio::IAudioDriver* driver) {
    // The device's start-up lines are no test's subject.
    CLogCapture quiet;
    device.set(new CAudioTestDevice(hostWithAudio(world, driver), driver));
}

SAudioDeviceWorld::~SAudioDeviceWorld() {
    // The device was built from a host of the world, so it goes first.
    device.set(nullptr);
}

// The cue "Hit" gets the file "sounds/Hit.wav" and a cue element naming "Hit.wav". Names go into
// the XML unescaped, so they must hold no markup characters such as & or a quote.
SCueDeviceWorld::SCueDeviceWorld(const std::vector<std::string>& cues) {
    std::string text = "<SoundPack>";
    for (const std::string& cue : cues) {
        sounds.addFile(std::u16string(u"sounds/") + std::u16string(cue.begin(), cue.end()) + u".wav");
        // Cue names are ASCII.
        text +=
            "<SoundCue Name=\"" + cue + "\" GroupID=\"2\"><Sound Filename=\"" + cue + ".wav\"/></SoundCue>";
    }
    // Not registered here, because loadPack would use the manager of sounds; the cues belong to
    // the device's manager, which runs on the same driver.
    pack = sounds.loadPack(text + "</SoundPack>", false);
    if (pack) {
        pack->registerCues(manager());
    }
    setGameSoundGroups(manager());
}

int SCueDeviceWorld::playingCount(const char* cue) const {
    int count = 0;
    for (audio::CSoundCue* playing : manager()->getPlaying()) {
        // An instance that is in the playing list but in another state is not counted.
        if (playing->getName() == core::CName(cue) && playing->getState() == audio::CUE_PLAYING) {
            ++count;
        }
    }
    return count;
}

} // namespace test
} // namespace tov

/*
 * Tests the sound manager: how it follows the audio driver through events, admits or refuses new
 * cue instances, fades, stops, pauses and removes them, and announces their end. Most tests build
 * an SGameSounds, which registers a small pack over fake sounds, start cues with play() and move
 * time through tick(), so volumes and fade positions come out as exact numbers. An instance that
 * stops stays in the playing list until the next tick removes it, and many expected list sizes
 * rest on that. CSoundEventLog records events as text, so their order can be compared.
 */
#include "engine/audio/SoundManager.h"
#include "engine/audio/NullAudioDriver.h"
#include "engine/audio/SoundCue.h"
#include "engine/audio/SoundEvents.h"
#include "engine/platform/DeviceEvents.h"
#include "tests/support/LogCapture.h"
#include "tests/support/SoundSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace tov {
namespace audio {
namespace {

using core::CName;
using core::CRefHolder;
using test::CFakeSound;
using test::SSoundWorld;

// The caller owns the one reference of the new driver and must release it.
CNullAudioDriver* newDriver() {
    return new CNullAudioDriver(SAudioParams(), nullptr, nullptr);
}

// Offers the event as the device does (phase 1) and releases it; the manager's answer.
bool deliver(CSoundManager& manager, CEvent* event) {
    const bool consumed = manager.dispatch(EVENT_PHASE_HANDLER_THEN_CHILDREN, event);
    event->release();
    return consumed;
}

TEST(SoundManager, HoldsItsDriverAndListensToTheDeviceAndFrameCategories) {
    CNullAudioDriver* driver = newDriver();
    CSoundManager* manager = new CSoundManager(driver);
    EXPECT_EQ(manager->getReferenceCount(), 1);
    EXPECT_EQ(manager->getEventCategoryMask(), EVENT_CATEGORY_DEVICE | EVENT_CATEGORY_FRAME);
    // One reference is the test's and one the manager's; the latter goes with the manager, which
    // leaves 1.
    EXPECT_EQ(driver->getReferenceCount(), 2);
    manager->release();
    EXPECT_EQ(driver->getReferenceCount(), 1);
    driver->release();

    // Without a driver it stands alone.
    CSoundManager* alone = new CSoundManager(nullptr);
    EXPECT_FALSE(deliver(*alone, new CEventAudioDriverReleased()));
    alone->release();
}

TEST(SoundManager, FollowsTheDriverThroughItsReleaseAndTheNextOnesCreation) {
    CNullAudioDriver* first = newDriver();
    CNullAudioDriver* second = newDriver();
    CSoundManager* manager = new CSoundManager(first);

    // Both answers are false, so the events go on to later receivers.
    EXPECT_FALSE(deliver(*manager, new CEventAudioDriverReleased()));
    // Only the test's reference is left, so the manager let go on the event itself and not at its
    // own end.
    EXPECT_EQ(first->getReferenceCount(), 1);
    EXPECT_FALSE(deliver(*manager, new CEventAudioDriverCreated(second)));
    EXPECT_EQ(second->getReferenceCount(), 2);

    // A created event without a release in between lets go of the driver held before.
    EXPECT_FALSE(deliver(*manager, new CEventAudioDriverCreated(first)));
    EXPECT_EQ(first->getReferenceCount(), 2);
    EXPECT_EQ(second->getReferenceCount(), 1);
    // The same driver announced again keeps one reference.
    EXPECT_FALSE(deliver(*manager, new CEventAudioDriverCreated(first)));
    EXPECT_EQ(first->getReferenceCount(), 2);

    // Other device events leave the driver alone.
    EXPECT_FALSE(deliver(*manager, new CEventVideoDriverReleased()));
    EXPECT_FALSE(deliver(*manager, new CEventTimeTick(15)));
    EXPECT_EQ(first->getReferenceCount(), 2);

    manager->release();
    EXPECT_EQ(first->getReferenceCount(), 1);
    first->release();
    second->release();
}

// Cues of every kind the game's pack holds, over fake sounds; "mute" names a sound that never
// gets a voice and "empty" has none.
const char* const kPack =
    "<SoundPack>"
    "<SoundCue Name=\"shot\" GroupID=\"0\"><Sound Filename=\"shot.wav\"/></SoundCue>"
    "<SoundCue Name=\"step\" GroupID=\"0\"><Sound Filename=\"step.wav\"/></SoundCue>"
    "<SoundCue Name=\"music1\" GroupID=\"1\" Loop=\"true\"><Sound Filename=\"music1.wav\"/></SoundCue>"
    "<SoundCue Name=\"music2\" GroupID=\"1\" Loop=\"true\"><Sound Filename=\"music2.wav\"/></SoundCue>"
    "<SoundCue Name=\"bird\" GroupID=\"2\"><Sound Filename=\"bird.wav\"/></SoundCue>"
    "<SoundCue Name=\"ui\"><Sound Filename=\"ui.wav\"/></SoundCue>"
    "<SoundCue Name=\"tracked\" GroupID=\"0\" TrackPlayStates=\"true\"><Sound "
    "Filename=\"tracked.wav\"/></SoundCue>"
    "<SoundCue Name=\"empty\" GroupID=\"0\"/>"
    "<SoundCue Name=\"mute\" GroupID=\"0\"><Sound Filename=\"voiceless.wav\"/></SoundCue>"
    "</SoundPack>";

// kPack registered with a manager whose groups are set up as the game sets them.
struct SGameSounds : SSoundWorld {
    explicit SGameSounds(IAudioDriver* given = nullptr) : SSoundWorld(given) {
        for (const char16_t* file :
             {u"sounds/shot.wav", u"sounds/step.wav", u"sounds/music1.wav", u"sounds/music2.wav",
              u"sounds/bird.wav", u"sounds/ui.wav", u"sounds/tracked.wav", u"sounds/voiceless.wav"}) {
            addFile(file);
        }
        // The file exists but its sound gets no voice, so a failure to play "mute" cannot come
        // from a missing file.
        fakeDriver()->voiceless.insert(u"sounds/voiceless.wav");
        pack = loadPack(kPack);
        test::setGameSoundGroups(manager.get());
    }

    // The fade-in comes before the flag here, the other way round than in the manager's play().
    // Null comes back when no instance starts.
    CSoundCue* play(const char* name, int32_t fadeIn = 0, bool onlyIfNotPlaying = false) {
        return manager->play(CName(name), onlyIfNotPlaying, fadeIn);
    }
    const core::CArray<CSoundCue*>& playing() const { return manager->getPlaying(); }
    static float volumeOf(CSoundCue* cue) {
        // -1 lies outside the volume range, so a cue without a sound cannot pass for a silent one.
        CFakeSound* sound = currentOf(cue);
        return sound ? sound->getVolume() : -1.0f;
    }

    CRefHolder<CSoundPack> pack;
};

// Writes "who:type id" and, for a finished event, the cue's name for each event offered; answers
// consume.
class CSoundEventLog : public IEventHandler {
public:
    // The mask decides which event categories reach the log; sound events are the default.
    CSoundEventLog(std::string who, std::vector<std::string>* log, uint32_t mask = EVENT_CATEGORY_SOUND)
        : m_who(std::move(who)), m_log(log) {
        setEventCategoryMask(mask);
    }

    bool handleEvent(CEvent* event) override {
        std::string entry = m_who + ":" + std::to_string(event->getTypeId());
        // The name is read at once and stored as text, because the cue may be gone by the time the
        // log is compared.
        if (CEventSoundFinished* finished = castTo<CEventSoundFinished>(event)) {
            entry += std::string(" ") + finished->getCue()->getName().getString().c_str();
        }
        m_log->push_back(entry);
        return consume;
    }

    bool consume = false;

protected:
    ~CSoundEventLog() override = default;

private:
    std::string m_who;
    std::vector<std::string>* m_log;
};

// Each case fills group 0 with running instances, may change the oldest one, then starts one more.
// The cases show steal mode 0 refusing the newcomer, 1 making the oldest give way and 2 letting
// the group grow beyond its maximum.
TEST(SoundManagerAdmission, FollowsTheGroupsMaximumStealModeAndFadeOut) {
    enum class Before { Nothing, FadeOldest, PauseOldest };
    struct Case {
        const char* what;
        uint32_t maxInstances;
        int32_t stealMode;
        int running;
        Before before;
        bool admitted;
        // The oldest instance afterwards.
        int32_t oldestState;
        int32_t oldestFade;
        int32_t oldestFadeDuration;
    };
    const Case cases[] = {
        {"full, the oldest is stolen over the group's fade-out", 16, 1, 16, Before::Nothing, true,
         CUE_PLAYING, CUE_FADE_OUT, 500},
        {"full, refused", 16, 0, 16, Before::Nothing, false, CUE_PLAYING, CUE_FADE_NONE, 0},
        {"full, admitted beyond the maximum", 16, 2, 16, Before::Nothing, true, CUE_PLAYING, CUE_FADE_NONE,
         0},
        {"one place left", 16, 0, 15, Before::Nothing, true, CUE_PLAYING, CUE_FADE_NONE, 0},
        {"no limit", 0, 0, 40, Before::Nothing, true, CUE_PLAYING, CUE_FADE_NONE, 0},
        {"an instance fading out makes room", 1, 0, 1, Before::FadeOldest, true, CUE_PLAYING, CUE_FADE_OUT,
         1000},
        {"a paused instance counts", 1, 0, 1, Before::PauseOldest, false, CUE_PAUSED, CUE_FADE_NONE, 0},
        {"a paused oldest is stolen at once", 1, 1, 1, Before::PauseOldest, true, CUE_STOPPED, CUE_FADE_NONE,
         0},
    };
    for (const Case& c : cases) {
        SGameSounds sounds;
        // The reference leads to the manager's own settings, so the limits apply from the first
        // instance on.
        SSoundGroupSettings& group = sounds.manager->getGroupSettings(0);
        group.maxInstances = c.maxInstances;
        group.stealMode = c.stealMode;
        for (int i = 0; i < c.running; ++i) {
            // Two cue names alternate, which shows that the limit counts the group and not the
            // single cue.
            ASSERT_NE(sounds.play(i % 2 == 0 ? "shot" : "step"), nullptr) << c.what << ": instance " << i;
        }
        // A cue stopped within its first moments ends at once instead of fading, so the instances
        // play for 100 ms first.
        sounds.tick(100);
        CSoundCue* oldest = sounds.playing()[0];
        if (c.before == Before::FadeOldest) {
            // A fade of 1000 ms, unlike the group's 500, shows that the later start leaves this
            // fade alone.
            oldest->stop(1000);
        } else if (c.before == Before::PauseOldest) {
            oldest->setPaused(true);
        }
        CSoundCue* fresh = sounds.play("shot");
        EXPECT_EQ(fresh != nullptr, c.admitted) << c.what;
        // A stolen instance is still in the list, even a stopped one, since no tick follows: 16
        // running and 1 admitted give 17.
        EXPECT_EQ(sounds.playing().size(), static_cast<uint32_t>(c.running + (c.admitted ? 1 : 0))) << c.what;
        EXPECT_EQ(oldest->getState(), c.oldestState) << c.what;
        EXPECT_EQ(oldest->getFadeState(), c.oldestFade) << c.what;
        EXPECT_EQ(oldest->getFadeDuration(), c.oldestFadeDuration) << c.what;
        if (c.running > 1) {
            EXPECT_EQ(sounds.playing()[1]->getFadeState(), CUE_FADE_NONE)
                << c.what << ": only the oldest goes";
        }
    }
}

// The stolen instance no longer counts, so each further start steals the next oldest.
TEST(SoundManagerAdmission, EachStartOfAFullGroupStealsTheNextOldest) {
    SGameSounds sounds;
    for (int i = 0; i < 16; ++i) {
        sounds.play("shot");
    }
    sounds.tick(100);
    // Of 16 instances the first start turns the oldest to fading, which leaves 15 counted plus the
    // new one. The group is full again, so the second start takes the next oldest; 18 are then
    // listed.
    ASSERT_NE(sounds.play("step"), nullptr);
    ASSERT_NE(sounds.play("step"), nullptr);
    EXPECT_EQ(sounds.playing()[0]->getFadeState(), CUE_FADE_OUT);
    EXPECT_EQ(sounds.playing()[1]->getFadeState(), CUE_FADE_OUT);
    EXPECT_EQ(sounds.playing()[2]->getFadeState(), CUE_FADE_NONE);
    // The two fade over 500 ms and leave; the group holds its 16 again.
    sounds.tick(500);
    EXPECT_EQ(sounds.playing().size(), 16u);
}

TEST(SoundManagerAdmission, AMutedGroupStartsNothingAndSilencesItsInstances) {
    SGameSounds sounds;
    CSoundCue* shot = sounds.play("shot");
    CSoundCue* bird = sounds.play("bird");
    sounds.manager->setGroupVolume(0.0f, 0);
    EXPECT_EQ(SGameSounds::volumeOf(shot), 0.0f);
    EXPECT_EQ(SGameSounds::volumeOf(bird), 1.0f) << "another group";
    // Volume 0 refuses new instances, while those already there stay listed and silent, so the
    // size remains 2.
    EXPECT_EQ(sounds.play("shot"), nullptr);
    EXPECT_EQ(sounds.playing().size(), 2u);
    sounds.manager->setGroupVolume(0.5f, 0);
    EXPECT_EQ(SGameSounds::volumeOf(shot), 0.5f);
    CSoundCue* again = sounds.play("shot");
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(SGameSounds::volumeOf(again), 0.5f);
    // The master volume scales every group.
    sounds.manager->setGroupVolume(0.5f, -1);
    // The factors multiply: 0.5 of the group times 0.5 of the master is 0.25; the bird's group
    // stands at 1, which leaves 0.5.
    EXPECT_EQ(SGameSounds::volumeOf(again), 0.25f);
    EXPECT_EQ(SGameSounds::volumeOf(bird), 0.5f);
}

// What counts is the playing list and not whether anything can be heard: a fading, paused or
// stopped instance still blocks its name until an update takes it out.
TEST(SoundManagerAdmission, OnlyIfNotPlayingRefusesWhileAnInstanceIsListed) {
    struct Case {
        const char* what;
        std::function<void(SGameSounds&, CSoundCue*)> then;
        bool admitted;
    };
    const Case cases[] = {
        {"playing", [](SGameSounds&, CSoundCue*) {}, false},
        {"fading out", [](SGameSounds&, CSoundCue* first) { first->stop(1000); }, false},
        {"paused", [](SGameSounds&, CSoundCue* first) { first->setPaused(true); }, false},
        {"stopped, not yet removed", [](SGameSounds&, CSoundCue* first) { first->stop(0); }, false},
        {"removed by the update",
         [](SGameSounds& sounds, CSoundCue* first) {
             first->stop(0);
             sounds.tick(15);
         },
         true},
    };
    for (const Case& c : cases) {
        SGameSounds sounds;
        CSoundCue* first = sounds.play("shot");
        sounds.tick(100);
        c.then(sounds, first);
        EXPECT_EQ(sounds.play("shot", 0, true) != nullptr, c.admitted) << c.what;
        // The check goes by cue name, so another cue of the same group still starts.
        EXPECT_NE(sounds.play("step", 0, true), nullptr) << c.what << ": another name";
    }
}

TEST(SoundManagerAdmission, UnknownNamesAndCuesWithoutAVoiceGiveNullSilently) {
    SGameSounds sounds;
    // With a maximum of 1 the running shot fills the group, so the call for "empty" steals from it
    // before failing for want of a sound.
    sounds.manager->getGroupSettings(0).maxInstances = 1;
    CSoundCue* shot = sounds.play("shot");
    sounds.tick(100);
    test::CLogCapture log;
    EXPECT_EQ(sounds.play("not registered"), nullptr);
    EXPECT_EQ(sounds.play("empty"), nullptr);
    EXPECT_EQ(shot->getFadeState(), CUE_FADE_OUT) << "a steal stays done when the new instance fails";
    EXPECT_EQ(sounds.play("mute"), nullptr);
    EXPECT_EQ(sounds.play(""), nullptr) << "no cue has the empty name";
    // Only the shot is left in the list: it is still fading, as no tick has passed since, and none
    // of the failed starts was added.
    EXPECT_EQ(sounds.playing().size(), 1u);
    EXPECT_TRUE(log.lines().empty());
}

TEST(SoundManagerFades, ASecondMusicCueCrossFadesWithTheFirst) {
    SGameSounds sounds;
    // play() passes a fade-in of 0, which makes the manager use the group's own time of 1000 ms.
    CSoundCue* first = sounds.play("music1");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->getFadeState(), CUE_FADE_IN) << "the group's fade-in";
    sounds.tick(1000);
    EXPECT_EQ(SGameSounds::volumeOf(first), 1.0f);
    // Starting the second cue makes the first fade out, so both run their 1000 ms side by side:
    // levels 1 and 0 now, 0.5 each after 500 ms, then 0 and 1.
    CSoundCue* second = sounds.play("music2");
    ASSERT_NE(second, nullptr);
    ASSERT_EQ(sounds.playing().size(), 2u);
    EXPECT_EQ(sounds.playing()[0], first);
    EXPECT_EQ(sounds.playing()[1], second);
    EXPECT_EQ(SGameSounds::volumeOf(second), 0.0f);
    sounds.tick(500);
    EXPECT_EQ(SGameSounds::volumeOf(first), 0.5f);
    EXPECT_EQ(SGameSounds::volumeOf(second), 0.5f);
    sounds.tick(500);
    // The fade that reaches its end stops the first cue, and the same tick removes it.
    ASSERT_EQ(sounds.playing().size(), 1u);
    EXPECT_EQ(sounds.playing()[0], second);
    EXPECT_EQ(SGameSounds::volumeOf(second), 1.0f);
    EXPECT_EQ(second->getFadeState(), CUE_FADE_NONE);
}

TEST(SoundManagerFades, AFadeInRisesToTheEffectiveVolume) {
    SGameSounds sounds;
    sounds.manager->setGroupVolume(0.8f, 0);
    CSoundCue* shot = sounds.play("shot", 400);
    EXPECT_EQ(SGameSounds::volumeOf(shot), 0.0f);
    sounds.tick(100);
    // The fade scales the group volume: 100 of 400 ms give 0.8 * 0.25 = 0.2.
    EXPECT_FLOAT_EQ(SGameSounds::volumeOf(shot), 0.2f);
    sounds.tick(299);
    EXPECT_FLOAT_EQ(SGameSounds::volumeOf(shot), 0.8f * 399.0f / 400.0f);
    EXPECT_EQ(shot->getFadeState(), CUE_FADE_IN);
    // This tick overshoots the 400 ms fade by 15: 100 + 299 + 16 = 415. The level stops at 0.8,
    // while the elapsed time keeps the full 415.
    sounds.tick(16);
    EXPECT_FLOAT_EQ(SGameSounds::volumeOf(shot), 0.8f);
    EXPECT_EQ(shot->getFadeState(), CUE_FADE_NONE);
    EXPECT_EQ(shot->getElapsed(), 415u);
}

TEST(SoundManagerStops, StopAtOnceOrFadeOutByTheirRules) {
    // One way to stop a cue, with the fade-in and play time before it and the state it must leave.
    // The fade values are compared only while the cue is still playing, so they stand at 0 in the
    // stopped cases.
    struct Case {
        const char* what;
        int32_t fadeIn;
        uint32_t playedFor;
        bool paused;
        std::function<void(SGameSounds&, CSoundCue*)> stop;
        int32_t state;
        // How far the level still has to fall, on the scale of the fade-out. A cue halfway through
        // its fade-in has half its level left, so a 1000 ms fade-out starts at 500; a quarter with
        // 400 ms starts at 100.
        int32_t fadePosition;
        int32_t fadeDuration;
    };
    // Captures the time by value, since the returned function runs after this call has ended.
    const auto stopWith = [](int32_t ms) { return [ms](SGameSounds&, CSoundCue* cue) { cue->stop(ms); }; };
    const Case cases[] = {
        {"30 ms after play: at once", 0, 30, false, stopWith(1000), CUE_STOPPED, 0, 0},
        {"50 ms after play: a fade-out", 0, 50, false, stopWith(1000), CUE_PLAYING, 1000, 1000},
        {"no fade-out time: at once", 0, 100, false, stopWith(0), CUE_STOPPED, 0, 0},
        {"halfway through a fade-in: from its level", 1000, 500, false, stopWith(1000), CUE_PLAYING, 500,
         1000},
        {"a quarter into a fade-in, a shorter fade-out", 1000, 250, false, stopWith(400), CUE_PLAYING, 100,
         400},
        {"paused: at once", 0, 100, true, stopWith(1000), CUE_STOPPED, 0, 0},
        {"a second stop changes nothing", 0, 100, false,
         [](SGameSounds& sounds, CSoundCue* cue) {
             cue->stop(1000);
             // 200 of the 1000 ms are gone, so 800 remain; the second stop must not restart the
             // fade with its own 300.
             sounds.tick(200);
             cue->stop(300);
         },
         CUE_PLAYING, 800, 1000},
        {"stopCue without a time: the group's 500", 0, 100, false,
         [](SGameSounds& sounds, CSoundCue*) { sounds.manager->stopCue(CName("shot"), 0); }, CUE_PLAYING, 500,
         500},
        {"stopCue with its own time", 0, 100, false,
         [](SGameSounds& sounds, CSoundCue*) { sounds.manager->stopCue(CName("shot"), 300); }, CUE_PLAYING,
         300, 300},
        {"stopGroup: at once", 0, 100, false,
         [](SGameSounds& sounds, CSoundCue*) { sounds.manager->stopGroup(0); }, CUE_STOPPED, 0, 0},
        {"stopGroup -1: every group at once", 0, 100, false,
         [](SGameSounds& sounds, CSoundCue*) { sounds.manager->stopGroup(-1); }, CUE_STOPPED, 0, 0},
    };
    for (const Case& c : cases) {
        SGameSounds sounds;
        CSoundCue* cue = sounds.play("shot", c.fadeIn);
        ASSERT_NE(cue, nullptr) << c.what;
        // Kept beyond its removal, with its sound.
        CRefHolder<CSoundCue> kept(IReferenceCounted::addRefIfNotNull(cue));
        // Fetched before the stop, so the checks do not depend on the cue still having a current
        // sound.
        CFakeSound* sound = SGameSounds::currentOf(cue);
        // The clock runs before the pause is set, so the paused case is not also a stop right
        // after play.
        sounds.tick(c.playedFor);
        cue->setPaused(c.paused);
        c.stop(sounds, cue);
        EXPECT_EQ(cue->getState(), c.state) << c.what;
        EXPECT_EQ(sound->getState(), c.state == CUE_STOPPED ? SOUND_STOPPED : SOUND_PLAYING) << c.what;
        if (c.state == CUE_STOPPED) {
            sounds.tick(15);
        } else {
            EXPECT_EQ(cue->getFadeState(), CUE_FADE_OUT) << c.what;
            EXPECT_EQ(cue->getFadePosition(), c.fadePosition) << c.what;
            EXPECT_EQ(cue->getFadeDuration(), c.fadeDuration) << c.what;
            // The level falls linearly from where it is to nothing over the remaining time.
            const int32_t half = c.fadePosition / 2;
            sounds.tick(static_cast<uint32_t>(half));
            EXPECT_FLOAT_EQ(sound->getVolume(),
                            static_cast<float>(c.fadePosition - half) / static_cast<float>(c.fadeDuration))
                << c.what;
            ASSERT_EQ(sounds.playing().size(), 1u) << c.what;
            sounds.tick(static_cast<uint32_t>(c.fadePosition - half));
            EXPECT_EQ(sound->getState(), SOUND_STOPPED) << c.what;
        }
        EXPECT_TRUE(sounds.playing().empty()) << c.what << ": removed by the next update";
    }
}

TEST(SoundManagerUpdate, InstancesEndingInOneUpdateLeaveInOrderEachWithItsEvent) {
    SGameSounds sounds;
    std::vector<std::string> log;
    CRefHolder<CSoundEventLog> listener(new CSoundEventLog("own", &log));
    CSoundCue* a = sounds.play("shot");
    CSoundCue* b = sounds.play("step");
    CSoundCue* c = sounds.play("bird");
    CSoundCue* d = sounds.play("ui");
    CSoundCue* e = sounds.play("shot");
    for (CSoundCue* cue : {a, b, c, d, e}) {
        cue->addPostListener(listener.get());
    }
    sounds.tick(15);
    EXPECT_TRUE(log.empty());
    // The ends come in the order bird, step, but the events follow the playing list, in which step
    // stands first.
    SGameSounds::currentOf(c)->reachEnd();
    SGameSounds::currentOf(b)->reachEnd();
    sounds.tick(15);
    EXPECT_EQ(log, (std::vector<std::string>{"own:88 step", "own:88 bird"}));
    ASSERT_EQ(sounds.playing().size(), 3u);
    EXPECT_EQ(sounds.playing()[0], a);
    EXPECT_EQ(sounds.playing()[1], d);
    EXPECT_EQ(sounds.playing()[2], e);
    // With nothing left to do a tick changes nothing.
    sounds.manager->stopGroup(-1);
    sounds.tick(15);
    sounds.tick(15);
    EXPECT_EQ(log.size(), 5u);
    EXPECT_TRUE(sounds.playing().empty());
}

// A receiver of the finished event may take the instance out of the list itself.
TEST(SoundManagerUpdate, AReceiverMayRemoveTheFinishedInstance) {
    SGameSounds sounds;
    CSoundCue* a = sounds.play("shot");
    CSoundCue* b = sounds.play("step");
    CSoundCue* c = sounds.play("bird");
    // Takes the instance out before the base class logs it, so the list shrinks while the update
    // is still handling that instance, and the event's cue must stay readable after its removal.
    struct CRemover : CSoundEventLog {
        CRemover(std::vector<std::string>* log, CSoundManager* manager)
            : CSoundEventLog("remover", log), m_manager(manager) {}
        bool handleEvent(CEvent* event) override {
            m_manager->removePlaying(castTo<CEventSoundFinished>(event)->getCue());
            return CSoundEventLog::handleEvent(event);
        }
        CSoundManager* m_manager;
    };
    std::vector<std::string> log;
    CRefHolder<CRemover> remover(new CRemover(&log, sounds.manager.get()));
    a->addPreListener(remover.get());
    SGameSounds::currentOf(a)->reachEnd();
    sounds.tick(15);
    EXPECT_EQ(log, std::vector<std::string>{"remover:88 shot"});
    ASSERT_EQ(sounds.playing().size(), 2u);
    // Either order is accepted: the test asks that both survive, not where they stand.
    EXPECT_TRUE(sounds.playing()[0] == b || sounds.playing()[1] == b);
    EXPECT_TRUE(sounds.playing()[0] == c || sounds.playing()[1] == c);
}

TEST(SoundManagerUpdate, TrackedCuesAnnounceTheirEndToTheDeviceAndItsSoundReceivers) {
    CRefHolder<test::CFakeSoundDriver> driver(new test::CFakeSoundDriver());
    test::SAudioDeviceWorld world(driver.get());
    CDevice* device = world.device.get();
    SGameSounds sounds(driver.get());
    std::vector<std::string> log;
    // Captured by reference below, so the test can change the handler's answer between the two
    // runs.
    bool deviceTakesIt = false;
    world.device->onHandle = [&](CEvent* event) {
        if (CEventSoundFinished* finished = castTo<CEventSoundFinished>(event)) {
            log.push_back(std::string("device:88 ") + finished->getCue()->getName().getString().c_str());
        }
        return deviceTakesIt;
    };
    CRefHolder<CSoundEventLog> soundReceiver(new CSoundEventLog("sound", &log));
    // Listens to frame events only, so a "frames" line in the log would mean a wrongly routed
    // event.
    CRefHolder<CSoundEventLog> frameReceiver(new CSoundEventLog("frames", &log, EVENT_CATEGORY_FRAME));
    CRefHolder<CSoundEventLog> own(new CSoundEventLog("own", &log));
    ASSERT_TRUE(device->addEventReceiver(soundReceiver.get(), 5));
    ASSERT_TRUE(device->addEventReceiver(frameReceiver.get(), 0));

    CSoundCue* tracked = sounds.play("tracked");
    CSoundCue* plain = sounds.play("shot");
    ASSERT_TRUE(tracked && plain);
    tracked->addPostListener(own.get());
    plain->addPostListener(own.get());
    SGameSounds::currentOf(tracked)->reachEnd();
    SGameSounds::currentOf(plain)->reachEnd();
    sounds.tick(15);
    // The tracked cue's event goes to its own listener, then the device's handler, then the
    // device's sound receiver. The untracked one ends at its own listener.
    EXPECT_EQ(log, (std::vector<std::string>{"own:88 tracked", "device:88 tracked", "sound:88 tracked",
                                             "own:88 shot"}));

    // Taken by the device's own handler, it goes no further.
    log.clear();
    deviceTakesIt = true;
    // A new instance without the listener of the first one, hence no "own" line this time.
    tracked = sounds.play("tracked");
    SGameSounds::currentOf(tracked)->reachEnd();
    sounds.tick(15);
    EXPECT_EQ(log, (std::vector<std::string>{"device:88 tracked"}));

    device->removeEventReceiver(soundReceiver.get());
    device->removeEventReceiver(frameReceiver.get());
}

TEST(SoundManagerUpdate, QueuedCuesPlayOneAfterAnotherOnceNothingPlays) {
    SGameSounds sounds;
    CSoundCue* bird = sounds.play("bird");
    // The queue takes names unchecked; the unknown one is dealt with only when its turn comes.
    for (const char* name : {"shot", "not registered", "music1"}) {
        sounds.manager->queueCue(CName(name));
    }
    const auto names = [&sounds] {
        std::vector<std::string> texts;
        for (CSoundCue* cue : sounds.playing()) {
            texts.push_back(cue->getName().getString().c_str());
        }
        return texts;
    };
    sounds.tick(15);
    EXPECT_EQ(names(), std::vector<std::string>{"bird"});
    EXPECT_EQ(sounds.manager->getCueQueue().size(), 3u);

    SGameSounds::currentOf(bird)->reachEnd();
    sounds.tick(15);
    EXPECT_EQ(names(), std::vector<std::string>{"shot"}) << "in the update that removed the last one";
    sounds.tick(15);
    EXPECT_EQ(names(), std::vector<std::string>{"shot"});

    SGameSounds::currentOf(sounds.playing()[0])->reachEnd();
    // One name leaves the queue in this update: the shot goes, the unknown name is used up without
    // a start, and music1 has to wait for the next tick.
    sounds.tick(15);
    EXPECT_TRUE(names().empty()) << "an unknown name leaves the queue and starts nothing";
    EXPECT_EQ(sounds.manager->getCueQueue().size(), 1u);
    sounds.tick(15);
    ASSERT_EQ(names(), std::vector<std::string>{"music1"});
    EXPECT_EQ(sounds.playing()[0]->getFadeState(), CUE_FADE_IN);
    EXPECT_EQ(sounds.playing()[0]->getFadeDuration(), 1000) << "its group's fade-in";
    EXPECT_TRUE(sounds.manager->getCueQueue().empty());
}

TEST(SoundManagerPause, GroupMinusOnePausesEverythingAndRecordsNothing) {
    SGameSounds sounds;
    CSoundCue* shot = sounds.play("shot");
    CSoundCue* bird = sounds.play("bird");
    // Group -1 pauses the instances there are and sets no flag, so the shot started next plays at
    // once.
    sounds.manager->setGroupPaused(true, -1);
    EXPECT_EQ(shot->getState(), CUE_PAUSED);
    EXPECT_EQ(bird->getState(), CUE_PAUSED);
    EXPECT_FALSE(sounds.manager->getGroupSettings(-1).paused);
    EXPECT_FALSE(sounds.manager->getGroupSettings(0).paused);
    EXPECT_EQ(sounds.play("shot")->getState(), CUE_PLAYING);
    sounds.manager->setGroupPaused(false, -1);
    EXPECT_EQ(shot->getState(), CUE_PLAYING);

    // A real group keeps the flag in its settings, which also governs instances started later.
    sounds.manager->setGroupPaused(true, 2);
    EXPECT_EQ(bird->getState(), CUE_PAUSED);
    EXPECT_EQ(shot->getState(), CUE_PLAYING);
    EXPECT_TRUE(sounds.manager->getGroupSettings(2).paused);
    CSoundCue* later = sounds.play("bird");
    EXPECT_EQ(later->getState(), CUE_PAUSED) << "a paused group starts its instances paused";
    EXPECT_EQ(sounds.play("step")->getState(), CUE_PLAYING);
    // Resuming everything resumes group 2 too, though its settings still say paused.
    sounds.manager->setGroupPaused(false, -1);
    EXPECT_EQ(bird->getState(), CUE_PLAYING);
    EXPECT_EQ(later->getState(), CUE_PLAYING);
    // The flag of group 2 outlived the general resume, so a new bird still starts paused until the
    // group itself is resumed.
    EXPECT_EQ(sounds.play("bird")->getState(), CUE_PAUSED);
    sounds.manager->setGroupPaused(false, 2);
    EXPECT_EQ(sounds.play("bird")->getState(), CUE_PLAYING);
}

TEST(SoundManagerCues, RemovalUnlinksTheCuesAndCopiesOfOtherCuesPlayOn) {
    SGameSounds sounds;
    CSoundManager* manager = sounds.manager.get();
    CSoundCue* registeredShot = manager->getCue(CName("shot"));
    ASSERT_NE(registeredShot, nullptr);
    EXPECT_EQ(registeredShot->getManager(), manager);
    EXPECT_FALSE(manager->addCue(registeredShot)) << "a name registers once";
    // A holder takes over a reference rather than adding one, so one is added for it first. The
    // count of 2 below is this holder plus the playing list.
    CRefHolder<CSoundCue> shot(IReferenceCounted::addRefIfNotNull(sounds.play("shot")));
    CRefHolder<CSoundCue> bird(IReferenceCounted::addRefIfNotNull(sounds.play("bird")));
    EXPECT_EQ(shot->getReferenceCount(), 2);

    // Removing the group takes both its registered cues and their playing copies from the manager.
    manager->removeGroupCues(0);
    EXPECT_EQ(manager->getCue(CName("shot")), nullptr);
    EXPECT_EQ(manager->getCue(CName("tracked")), nullptr);
    EXPECT_NE(manager->getCue(CName("bird")), nullptr);
    EXPECT_EQ(registeredShot->getManager(), nullptr);
    EXPECT_EQ(shot->getManager(), nullptr);
    EXPECT_EQ(shot->getReferenceCount(), 1) << "out of the playing list";
    EXPECT_FALSE(manager->isGroupPlaying(0));
    EXPECT_TRUE(manager->isGroupPlaying(2));

    // The registered cue goes; its copy plays on.
    manager->removeCue(manager->getCue(CName("bird")));
    EXPECT_EQ(manager->getCue(CName("bird")), nullptr);
    EXPECT_TRUE(manager->isCuePlaying(CName("bird")));
    EXPECT_EQ(bird->getManager(), manager);
    // A listed instance given to removeCue leaves the list.
    manager->removeCue(bird.get());
    EXPECT_FALSE(manager->isCuePlaying(CName("bird")));
    EXPECT_EQ(bird->getManager(), nullptr);

    CRefHolder<CSoundCue> ui(IReferenceCounted::addRefIfNotNull(sounds.play("ui")));
    // The manager goes while a copy still plays. The holder keeps that cue alive with the last
    // reference, so its link to the manager must be cleared, or it would point at a destroyed
    // object.
    sounds.manager.set(nullptr);
    EXPECT_EQ(ui->getManager(), nullptr) << "the manager's end unlinks what it holds";
    EXPECT_EQ(ui->getReferenceCount(), 1);
}

} // namespace
} // namespace audio
} // namespace tov

/*
 * Checks how sound packs are read from XML and how their cues behave once a manager plays them.
 * The pack builds its cues from a reader over the text, and the files the cues name are resolved
 * against the pack's folder and loaded through a content manager. The first tests read packs
 * directly; later ones go through SSoundWorld, whose manager hands out playing copies of the cues
 * and is moved on by ticks. A fake driver is started before the world that uses it is built, and
 * the engine's random generator is shared state that the random-pick test seeds for itself.
 */
#include "engine/audio/SoundPack.h"

#include "engine/audio/OpenALSound.h"
#include "engine/audio/Sound.h"
#include "engine/audio/SoundCue.h"
#include "engine/core/Random.h"
#include "engine/platform/EngineServices.h"
#include "tests/support/AudioTestSupport.h"
#include "tests/support/ContentLoaderSupport.h"
#include "tests/support/LogCapture.h"
#include "tests/support/SoundSupport.h"
#include "tests/support/XmlSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

using tov::audio::CSoundCue;
using tov::audio::CSoundPack;
using tov::content::CCreationParams;
using tov::core::CRefHolder;
using tov::core::CStringW;

namespace {

// A pack read from text with manager as its content manager and path as the file being read.
CRefHolder<CSoundPack> packFrom(tov::content::CContentManager* manager, const std::string& text,
                                const char16_t* path = u"sounds/SoundPack.xml") {
    // path is both the pack's creation name and the source of the base folder, so relative names
    // in text resolve beside the pack: with the default path, b.wav becomes sounds/b.wav.
    CRefHolder<CSoundPack> pack(new CSoundPack(CCreationParams(manager, CStringW(path))));
    CRefHolder<tov::io::CXmlReader> reader(tov::test::readerOf(text));
    if (manager) {
        manager->pushBaseFolder(CStringW(path));
    }
    pack->load(reader.get());
    // The push is undone once loading is over; otherwise later relative names would still resolve
    // against this pack's folder.
    if (manager) {
        manager->popBaseFolder();
    }
    return pack;
}

} // namespace

TEST(SoundPack, ReadsEachCuesAttributes) {
    // Two elements must not become cues: Other, which has an unknown tag, and the last SoundCue,
    // which follows the closing tag. Reading has to stop at the end of SoundPack and not at the
    // end of the text.
    CRefHolder<CSoundPack> pack = packFrom(
        nullptr, "<SoundPack>"
                 "<SoundCue Name=\"music\" GroupID=\"1\" Vol=\"0.5\" Loop=\"true\" TrackPlayStates=\"true\"/>"
                 "<SoundCue Name=\"click\" Loop=\"True\" TrackPlayStates=\"yes\"/>"
                 "<SoundCue GroupID=\"3\"/>"
                 "<Other Name=\"not a cue\"/>"
                 "</SoundPack><SoundCue Name=\"after the pack\"/>");
    struct Case {
        const char* name;
        int32_t group;
        float volume;
        bool loop;
        bool track;
    };
    // The last two rows pin the defaults: no GroupID gives -1 and no Vol gives 1. They also show
    // that flags are matched exactly, since True and yes both read as false.
    const Case cases[] = {
        {"music", 1, 0.5f, true, true},
        {"click", -1, 1.0f, false, false},
        {"", 3, 1.0f, false, false},
    };
    ASSERT_EQ(pack->getCues().size(), 3u);
    for (uint32_t i = 0; i < 3; ++i) {
        const Case& c = cases[i];
        const CSoundCue* cue = pack->getCues()[i];
        EXPECT_STREQ(cue->getName().getString().c_str(), c.name) << "cue " << i;
        EXPECT_EQ(cue->getGroup(), c.group) << c.name;
        EXPECT_EQ(cue->getVolume(), c.volume) << c.name;
        EXPECT_EQ(cue->isLooping(), c.loop) << c.name;
        EXPECT_EQ(cue->getTrackPlayStates(), c.track) << c.name;
        EXPECT_EQ(cue->getSounds().size(), 0u) << c.name << ": no manager, no sounds";
        EXPECT_EQ(cue->getEventCategoryMask(), tov::EVENT_CATEGORY_SOUND) << c.name;
    }
    EXPECT_TRUE(pack->getCues()[2]->getName().empty()) << "a missing name is the empty name";
    EXPECT_EQ(pack->getContentFlags(), tov::content::CONTENT_FLAG_SHARE);
    EXPECT_EQ(pack->clone(), nullptr);
}

TEST(SoundPack, CuesHoldTheSoundsThatLoadInFileOrder) {
    tov::test::SFakeAudio audio;
    ASSERT_TRUE(audio.start());
    tov::test::SLoaderWorld world(audio.driver.get());
    for (const char16_t* path : {u"sounds/a.wav", u"sounds/b.wav", u"music/theme.wav"}) {
        world.addFile(path, tov::test::wavFileBytes(64));
    }
    // This file exists but holds no valid wave, while missing.wav is not added at all, so the pack
    // meets both kinds of failure.
    world.addFile(u"sounds/broken.wav", "RIFF not really");
    CRefHolder<CSoundPack> pack = packFrom(
        world.manager.get(), "<SoundPack><SoundCue Name=\"two\"><Sound Filename=\"b.wav\"/>"
                             "<Sound Filename=\"missing.wav\"/><Sound Filename=\"broken.wav\"/>"
                             "<Sound/><Other Filename=\"a.wav\"/><Sound Filename=\"a.wav\"/></SoundCue>"
                             "<SoundCue Name=\"theme\"><Sound Filename=\"../music/theme.wav\"/></SoundCue>"
                             "</SoundPack>");
    ASSERT_EQ(pack->getCues().size(), 2u);
    const CSoundCue* two = pack->getCues()[0];
    ASSERT_EQ(two->getSounds().size(), 2u) << "missing, broken and nameless sounds are left out";
    // b.wav comes first although a.wav was added to the world before it: the order is that of the
    // cue's elements. The four elements between the two leave no empty slot.
    EXPECT_TRUE(two->getSounds()[0]->getCreationParams().getName() == u"sounds/b.wav");
    EXPECT_TRUE(two->getSounds()[1]->getCreationParams().getName() == u"sounds/a.wav");
    EXPECT_EQ(two->getSounds()[0]->getReferenceCount(), 1) << "the cue's own clone";
    ASSERT_EQ(pack->getCues()[1]->getSounds().size(), 1u);
    // The parent step is folded away: sounds/ plus ../music/theme.wav gives music/theme.wav, the
    // name under which the file was added.
    EXPECT_TRUE(pack->getCues()[1]->getSounds()[0]->getCreationParams().getName() == u"music/theme.wav");
}

// A self-closing cue has no children: the next cue keeps its own sounds.
TEST(SoundPack, ASelfClosingCueTakesNoSoundsOfTheNext) {
    tov::test::SFakeAudio audio;
    ASSERT_TRUE(audio.start());
    tov::test::SLoaderWorld world(audio.driver.get());
    world.addFile(u"sounds/a.wav", tov::test::wavFileBytes(64));
    CRefHolder<CSoundPack> pack =
        packFrom(world.manager.get(), "<SoundPack><SoundCue Name=\"empty\"/>"
                                      "<SoundCue Name=\"full\"><Sound Filename=\"a.wav\"/>"
                                      "</SoundCue></SoundPack>");
    ASSERT_EQ(pack->getCues().size(), 2u);
    // A cue that read on to the next closing SoundCue tag would take in the second cue's a.wav,
    // and this count would not be 0.
    EXPECT_EQ(pack->getCues()[0]->getSounds().size(), 0u);
    EXPECT_EQ(pack->getCues()[1]->getSounds().size(), 1u);
}

namespace {

using tov::audio::CSoundManager;
using tov::core::CName;
using tov::test::CFakeSound;
using tov::test::SSoundWorld;

// A playing copy of a pack's only cue, registered with the world's manager.
CSoundCue* playOnly(SSoundWorld& world, const char* name) {
    // The name chooses the cue, so packs with several cues work as well. The caller gets a plain
    // pointer and no reference: a copy that has played out leaves the manager's list on a tick,
    // and the pointer should not be used after that. Null comes back for a cue without sounds.
    return world.manager->play(CName(name), false, 0);
}

} // namespace

TEST(SoundCue, AOneSoundLoopingCueLoopsInsideItsSound) {
    SSoundWorld world;
    world.addFile(u"sounds/wind.wav");
    world.addFile(u"sounds/click.wav");
    CRefHolder<CSoundPack> pack = world.loadPack(
        "<SoundPack><SoundCue Name=\"wind\" Loop=\"true\"><Sound Filename=\"wind.wav\"/></SoundCue>"
        "<SoundCue Name=\"click\" Loop=\"TRUE\"><Sound Filename=\"click.wav\"/></SoundCue></SoundPack>");
    CSoundCue* wind = playOnly(world, "wind");
    CFakeSound* sound = SSoundWorld::currentOf(wind);
    ASSERT_NE(sound, nullptr);
    EXPECT_TRUE(sound->isLooping());
    // A looping sound wraps by itself at its end, so three ends give 3 wraps while plays stays at
    // 1. The tick after each end is the manager's chance to restart or drop the cue, which it must
    // not do here.
    for (int round = 0; round < 3; ++round) {
        sound->reachEnd();
        world.tick(15);
    }
    EXPECT_EQ(SSoundWorld::currentOf(wind), sound);
    EXPECT_EQ(sound->plays, 1) << "no new start: the sound goes round by itself";
    EXPECT_EQ(sound->wraps, 3);

    CSoundCue* click = playOnly(world, "click");
    EXPECT_FALSE(SSoundWorld::currentOf(click)->isLooping()) << "only \"true\" loops";
    SSoundWorld::currentOf(click)->reachEnd();
    world.tick(15);
    // One tick after its end the click copy is gone, which leaves wind as the sole entry. The
    // click pointer is not used from here on.
    ASSERT_EQ(world.manager->getPlaying().size(), 1u);
    EXPECT_EQ(world.manager->getPlaying()[0], wind);
}

TEST(SoundCue, ALoopingCueOfThreeSoundsNeverPlaysOneTwiceInARow) {
    SSoundWorld world;
    for (const char16_t* file : {u"sounds/a.wav", u"sounds/b.wav", u"sounds/c.wav"}) {
        world.addFile(file);
    }
    CRefHolder<CSoundPack> pack = world.loadPack("<SoundPack><SoundCue Name=\"rain\" Loop=\"true\">"
                                                 "<Sound Filename=\"a.wav\"/><Sound Filename=\"b.wav\"/>"
                                                 "<Sound Filename=\"c.wav\"/></SoundCue></SoundPack>");
    const uint32_t seed = 4242;
    std::printf("seed %u\n", seed);
    // The cue draws its first sound from this shared generator, so no other draw may come between
    // the seeding and the play, or the oracle falls out of step.
    tov::getEngineServices()->getRandom()->seed(seed);
    CRefHolder<tov::core::CRandom> oracle(new tov::core::CRandom());
    oracle->seed(seed);

    CSoundCue* rain = playOnly(world, "rain");
    ASSERT_NE(rain, nullptr);
    EXPECT_EQ(static_cast<uint32_t>(rain->getCurrentIndex()), oracle->next() % 3) << "the engine's generator";
    int seen[3] = {0, 0, 0};
    for (int round = 0; round < 90; ++round) {
        const int32_t before = rain->getCurrentIndex();
        ++seen[before];
        SSoundWorld::currentOf(rain)->reachEnd();
        world.tick(15);
        // This is an assertion because the next round uses the index to address seen, where -1
        // would write outside the array.
        ASSERT_GE(rain->getCurrentIndex(), 0) << "round " << round;
        EXPECT_NE(rain->getCurrentIndex(), before) << "round " << round;
        EXPECT_FALSE(SSoundWorld::currentOf(rain)->isLooping()) << "a cue of several sounds loops by picking";
    }
    // Ninety rounds over three sounds average 30 each, and without repeats one sound can reach 45
    // at most. The bound of 15 is loose but still catches a sound that is hardly picked.
    for (int i = 0; i < 3; ++i) {
        EXPECT_GT(seen[i], 15) << "sound " << i;
    }
}

TEST(SoundCue, TheEffectiveVolumeIsBaseTimesMasterTimesGroupOnEverySound) {
    SSoundWorld world;
    for (const char16_t* file : {u"sounds/a.wav", u"sounds/b.wav"}) {
        world.addFile(file);
    }
    CRefHolder<CSoundPack> pack = world.loadPack(
        "<SoundPack><SoundCue Name=\"grouped\" GroupID=\"0\" Vol=\"0.5\">"
        "<Sound Filename=\"a.wav\"/><Sound Filename=\"b.wav\"/></SoundCue>"
        "<SoundCue Name=\"master\" Vol=\"0.8\"><Sound Filename=\"a.wav\"/></SoundCue></SoundPack>");
    CSoundManager* manager = world.manager.get();
    manager->setGroupVolume(0.4f, 0);
    struct Case {
        const char* cue;
        float master;
        float expected;
    };
    // The grouped cue gives 0.5 * 1 * 0.4 = 0.2 and 0.5 * 0.5 * 0.4 = 0.1. The cue without a group
    // gives 0.8 * 0.5 = 0.4, untouched by the volume of group 0.
    for (const Case& c :
         {Case{"grouped", 1.0f, 0.2f}, Case{"grouped", 0.5f, 0.1f}, Case{"master", 0.5f, 0.4f}}) {
        // Index -1 addresses the master volume; it is also the group number of a cue without
        // GroupID.
        manager->setGroupVolume(c.master, -1);
        CSoundCue* copy = playOnly(world, c.cue);
        ASSERT_NE(copy, nullptr) << c.cue;
        EXPECT_FLOAT_EQ(copy->getEffectiveVolume(), c.expected) << c.cue << " at master " << c.master;
        for (tov::audio::ISound* sound : copy->getSounds()) {
            EXPECT_FLOAT_EQ(sound->getVolume(), c.expected) << c.cue << " at master " << c.master;
        }
    }
    EXPECT_EQ(manager->getCue(CName("master"))->getGroup(), -1) << "no \"GroupID\"";
}

TEST(SoundCue, StreamingTypeDecidesForItsSoundsAndPutsTheThresholdBack) {
    tov::test::SFakeAudio audio;
    ASSERT_TRUE(audio.start());
    // StreamingType takes effect only while an audio device exists, so the device has to be there
    // before the pack is loaded.
    tov::test::SAudioDeviceWorld device(audio.driver.get());
    SSoundWorld world(audio.driver.get());
    // 200000 differs from the 262144 an untouched driver reports, so the last check can tell a
    // restored threshold from one reset to the default.
    audio.driver->setStreamingThreshold(200000);
    // Type 1 streams even a small file and type 2 keeps even a large one from streaming; 0, 9 and
    // a missing attribute leave the choice to the size. Types 1 and 2 are paired with the size
    // that would give the opposite result by itself.
    struct Case {
        const char* cue;
        const char* type;
        uint32_t frames;
        bool streamed;
    };
    // 16-bit mono: 150000 frames decode to 300000 bytes, above the threshold; 1000 frames below.
    const Case cases[] = {
        {"large0", "0", 150000, true},  {"small0", "0", 1000, false},  {"small1", "1", 1000, true},
        {"large2", "2", 150000, false}, {"large9", "9", 150000, true}, {"largeNone", nullptr, 150000, true},
    };
    std::string text = "<SoundPack>";
    for (const Case& c : cases) {
        // The range constructor widens the name char by char, which is right for these ASCII
        // names. Each cue gets a file of its own, so one type's loading cannot affect another's.
        world.addFile(u"sounds/" + std::u16string(c.cue, c.cue + std::strlen(c.cue)) + u".wav",
                      tov::test::wavFileBytes(c.frames));
        text += std::string("<SoundCue Name=\"") + c.cue + "\"" +
                (c.type ? std::string(" StreamingType=\"") + c.type + "\"" : std::string()) +
                "><Sound Filename=\"" + c.cue + ".wav\"/></SoundCue>";
    }
    CRefHolder<CSoundPack> pack = world.loadPack(text + "</SoundPack>");
    ASSERT_EQ(pack->getCues().size(), std::size(cases));
    for (uint32_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        ASSERT_EQ(pack->getCues()[i]->getSounds().size(), 1u) << c.cue;
        tov::audio::ISound* sound = pack->getCues()[i]->getSounds()[0];
        // Both casts are checked because a sound of neither class would otherwise pass as not
        // streamed.
        EXPECT_EQ(dynamic_cast<tov::audio::COpenALStreamedSound*>(sound) != nullptr, c.streamed) << c.cue;
        EXPECT_EQ(dynamic_cast<tov::audio::COpenALSound*>(sound) != nullptr, !c.streamed) << c.cue;
        // A streamed sound's copy loads the file anew; either kind plays.
        CSoundCue* copy = playOnly(world, c.cue);
        ASSERT_NE(copy, nullptr) << c.cue;
        EXPECT_EQ(copy->getSounds().size(), 1u) << c.cue;
        EXPECT_EQ(copy->getState(), tov::audio::CUE_PLAYING) << c.cue;
    }
    EXPECT_EQ(audio.driver->getStreamingThreshold(), 200000u);
}

// A pack read where there is no device leaves the threshold to decide.
TEST(SoundCue, WithoutADeviceStreamingTypeIsNotApplied) {
    tov::test::SFakeAudio audio;
    ASSERT_TRUE(audio.start());
    SSoundWorld world(audio.driver.get());
    world.addFile(u"sounds/large.wav", tov::test::wavFileBytes(150000));
    CRefHolder<CSoundPack> pack =
        world.loadPack("<SoundPack><SoundCue Name=\"large\" StreamingType=\"2\"><Sound "
                       "Filename=\"large.wav\"/></SoundCue></SoundPack>");
    ASSERT_EQ(pack->getCues()[0]->getSounds().size(), 1u);
    // 150000 frames of 2 bytes are 300000 bytes, above the threshold of 262144, so the sound is
    // streamed although type 2 would prevent that with a device present.
    EXPECT_NE(dynamic_cast<tov::audio::COpenALStreamedSound*>(pack->getCues()[0]->getSounds()[0]), nullptr);
    EXPECT_EQ(audio.driver->getStreamingThreshold(), 262144u);
}

TEST(SoundPack, TheFirstCueOfANameIsRegisteredAndUnregisteringLetsGoOfEveryCue) {
    SSoundWorld world;
    world.addFile(u"sounds/a.wav");
    world.addFile(u"sounds/b.wav");
    CRefHolder<CSoundPack> pack = world.loadPack(
        "<SoundPack><SoundCue Name=\"twice\" GroupID=\"2\"><Sound Filename=\"a.wav\"/></SoundCue>"
        "<SoundCue Name=\"twice\" GroupID=\"3\"><Sound Filename=\"b.wav\"/></SoundCue>"
        "<SoundCue Name=\"other\"/></SoundPack>");
    CSoundManager* manager = world.manager.get();
    ASSERT_EQ(pack->getCues().size(), 3u);
    CSoundCue* first = pack->getCues()[0];
    CSoundCue* second = pack->getCues()[1];
    // The second cue of the name stays in the pack but gets no manager. The reference counts show
    // the same: one from the pack for both cues, and one more from the manager for the first.
    EXPECT_EQ(manager->getCue(CName("twice")), first);
    EXPECT_EQ(first->getManager(), manager);
    EXPECT_EQ(second->getManager(), nullptr);
    EXPECT_EQ(first->getReferenceCount(), 2);
    EXPECT_EQ(second->getReferenceCount(), 1);

    CSoundCue* copy = manager->play(CName("twice"), false, 0);
    ASSERT_NE(copy, nullptr);
    // Group 2 shows that the copy came from the first cue; the second would give 3.
    EXPECT_EQ(copy->getGroup(), 2);
    pack->unregisterCues(manager);
    // Removing the first cue must not let the second take over the name, so the lookup gives null.
    EXPECT_EQ(manager->getCue(CName("twice")), nullptr);
    EXPECT_EQ(manager->getCue(CName("other")), nullptr);
    EXPECT_EQ(first->getManager(), nullptr);
    EXPECT_EQ(first->getReferenceCount(), 1);
    EXPECT_TRUE(manager->isCuePlaying(CName("twice"))) << "copies play on";
    pack->registerCues(manager);
    EXPECT_EQ(manager->getCue(CName("twice")), first);
}

// The pack as the game ships it, read while the device runs the null driver.
TEST(SoundPack, UnderTheNullDriverAGameShapedPackLoadsAndEveryPlayGivesNullSilently) {
    tov::test::SAudioDeviceWorld device(nullptr);
    tov::audio::IAudioDriver* driver = device.device->getAudioDriver();
    ASSERT_NE(driver, nullptr);
    EXPECT_EQ(std::string(driver->getDescription().c_str()), "Null audio device");
    SSoundWorld world(driver);
    // The files exist under the names the pack uses, so the empty sound lists further down cannot
    // be put down to missing files.
    for (const char16_t* file :
         {u"sounds/music/menu.ogg", u"sounds/click.wav", u"sounds/rain1.wav", u"sounds/rain2.wav"}) {
        world.addFile(file, tov::test::wavFileBytes(100));
    }
    // Capture begins before the load, so the final check covers loading as well as the plays and
    // the tick.
    tov::test::CLogCapture log;
    CRefHolder<CSoundPack> pack = world.loadPack(
        "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<SoundPack>\r\n"
        "\t<SoundCue Name=\"Music_Menu\" GroupID=\"1\" Loop=\"true\" StreamingType=\"1\">\r\n"
        "\t\t<Sound Filename=\"music/menu.ogg\"/>\r\n\t</SoundCue>\r\n"
        "\t<SoundCue Name=\"Button_Click\" GroupID=\"0\" Vol=\"0.7\"><Sound "
        "Filename=\"click.wav\"/></SoundCue>\r\n"
        "\t<SoundCue Name=\"Weather_Rain\" GroupID=\"3\" Loop=\"true\" TrackPlayStates=\"true\">\r\n"
        "\t\t<Sound Filename=\"rain1.wav\"/><Sound Filename=\"rain2.wav\"/>\r\n\t</SoundCue>\r\n"
        "</SoundPack>\r\n");
    ASSERT_TRUE(pack);
    ASSERT_EQ(pack->getCues().size(), 3u);
    for (const char* name : {"Music_Menu", "Button_Click", "Weather_Rain"}) {
        CSoundCue* cue = world.manager->getCue(CName(name));
        ASSERT_NE(cue, nullptr) << name;
        EXPECT_TRUE(cue->getSounds().empty()) << name;
        EXPECT_EQ(world.manager->play(CName(name), false, 0), nullptr) << name;
        EXPECT_EQ(world.manager->play(CName(name), true, 500), nullptr) << name;
    }
    world.manager->queueCue(CName("Music_Menu"));
    world.tick(15);
    EXPECT_TRUE(world.manager->getPlaying().empty());
    // Music_Menu carries StreamingType 1, and loading it must leave no changed threshold behind.
    EXPECT_EQ(driver->getStreamingThreshold(), 262144u);
    EXPECT_TRUE(log.lines().empty());
}

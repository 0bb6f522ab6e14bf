#include "engine/audio/SoundPack.h"

#include "engine/audio/Sound.h"
#include "engine/audio/SoundCue.h"
#include "tests/support/AudioTestSupport.h"
#include "tests/support/ContentLoaderSupport.h"
#include "tests/support/XmlSupport.h"

#include <gtest/gtest.h>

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
    CRefHolder<CSoundPack> pack(new CSoundPack(CCreationParams(manager, CStringW(path))));
    CRefHolder<tov::io::CXmlReader> reader(tov::test::readerOf(text));
    if (manager) {
        manager->pushBaseFolder(CStringW(path));
    }
    pack->load(reader.get());
    if (manager) {
        manager->popBaseFolder();
    }
    return pack;
}

} // namespace

TEST(SoundPack, ReadsEachCuesAttributes) {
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
    EXPECT_TRUE(two->getSounds()[0]->getCreationParams().getName() == u"sounds/b.wav");
    EXPECT_TRUE(two->getSounds()[1]->getCreationParams().getName() == u"sounds/a.wav");
    EXPECT_EQ(two->getSounds()[0]->getReferenceCount(), 1) << "the cue's own clone";
    ASSERT_EQ(pack->getCues()[1]->getSounds().size(), 1u);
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
    EXPECT_EQ(pack->getCues()[0]->getSounds().size(), 0u);
    EXPECT_EQ(pack->getCues()[1]->getSounds().size(), 1u);
}

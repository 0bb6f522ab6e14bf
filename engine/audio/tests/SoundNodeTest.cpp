/*
 * Tests of the scene node that plays a sound cue: a node takes a cue name, a fade-out time and a
 * play flag, and acts on the sound manager either in its setters or when the tree is collected.
 * SSoundNodeWorld supplies the fake driver, the cues and the tree. The tests step the two clocks
 * apart: frame() lets the nodes look at their settings, tick() lets the manager advance playback,
 * finish fades and drop stopped cues. Results are read from the cue the node holds, from the
 * manager's playing list and from reference counts, which show who still keeps an instance.
 */
#include "engine/audio/SoundNode.h"
#include "engine/audio/SoundCue.h"
#include "engine/audio/SoundManager.h"
#include "engine/audio/SoundPack.h"
#include "engine/core/Properties.h"
#include "engine/scene/NodeFactory.h"
#include "engine/scene/SceneManager.h"
#include "tests/support/LogCapture.h"
#include "tests/support/SceneSupport.h"
#include "tests/support/SoundSupport.h"
#include "tests/support/XmlSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace tov {
namespace scene {
namespace {

using audio::CSoundCue;
using audio::CSoundManager;
using content::CCreationParams;
using core::CName;
using core::CRefHolder;
using core::CStringW;
using test::CFakeSound;
using test::SSoundWorld;

// A one-shot, a looping ambience in group 2 and looping music in group 1, over fake sounds.
const char* const kPack =
    "<SoundPack>"
    "<SoundCue Name=\"Fire\" GroupID=\"0\"><Sound Filename=\"fire.wav\"/></SoundCue>"
    "<SoundCue Name=\"Wind\" GroupID=\"2\" Loop=\"true\"><Sound Filename=\"wind.wav\"/>"
    "</SoundCue>"
    "<SoundCue Name=\"Theme\" GroupID=\"1\" Loop=\"true\"><Sound Filename=\"theme.wav\"/>"
    "</SoundCue>"
    "</SoundPack>";

// A device whose sound manager holds kPack's cues, with the game's group settings, and a tree
// under a scene manager whose frames the test runs by hand.
struct SSoundNodeWorld {
    SSoundNodeWorld() {
        // kPack names its files without a folder, so its fire.wav is the sounds/fire.wav listed
        // here. A cue added to kPack needs its file in this list too.
        for (const char16_t* file : {u"sounds/fire.wav", u"sounds/wind.wav", u"sounds/theme.wav"}) {
            sounds.addFile(file);
        }
        pack = sounds.loadPack(kPack, false);
        pack->registerCues(manager());
        // The group settings go in while the world is built, so a test that wants a limit of its
        // own changes them afterwards through getGroupSettings().
        test::setGameSoundGroups(manager());
    }

    CSoundManager* manager() const { return device.device->getSoundManager(); }
    // This refers to the manager's own list, which changes with each cue started and each tick
    // that drops a stopped one. Read it afresh after such a step rather than keeping an index or a
    // size.
    const core::CArray<CSoundCue*>& playing() const { return manager()->getPlaying(); }

    // A visible sound node under the root (borrowed: the root holds it), given its name, then its
    // fade-out and its play flag as game code sets them.
    CSoundNode* addNode(const char* cue, bool play, int32_t fadeOut = 0) {
        CSoundNode* node = new CSoundNode(CCreationParams(), root.get(), nullptr);
        // Gives up the count from creation. The root's count keeps the node alive, so the returned
        // pointer is good until the root lets go of it.
        node->release();
        node->setSoundCueName(CName(cue));
        node->setFadeOutTime(fadeOut);
        // Play comes last because it starts the cue inside this call, without a frame, when the
        // node is visible and in a scene manager. The name must be set by then, and tests read
        // getHeldCue() straight after addNode().
        node->setPlay(play);
        return node;
    }
    // One frame: the tree gathers its render entries; sound nodes add none.
    void frame() {
        // No time passes for the sounds here. The list is new each frame, so an entry added by a
        // node shows up in the very frame that added it.
        CRenderList list;
        root->collectRenderEntries(list);
        EXPECT_TRUE(list.empty());
    }
    // One update of the sound manager.
    void tick(uint32_t ms) { SSoundWorld::tick(manager(), ms); }

    // The order of these members matters. The driver is built before the device and the sounds
    // that take it, and the scene manager before the root. Destruction runs backwards, so the root
    // and its nodes go first and can still stop their cues on a living device.
    CRefHolder<test::CFakeSoundDriver> driver{new test::CFakeSoundDriver()};
    test::SAudioDeviceWorld device{driver.get()};
    SSoundWorld sounds{driver.get()};
    CRefHolder<audio::CSoundPack> pack;
    CRefHolder<CSceneManager> sceneManager{new CSceneManager(CCreationParams(), nullptr, nullptr)};
    CRefHolder<CBaseNode> root{new CBaseNode(CCreationParams(), nullptr, sceneManager.get())};
};

// A counted hold on a cue instance, so that a test can look at it after the node and the manager
// let go.
CRefHolder<CSoundCue> keep(CSoundCue* cue) {
    // The holder takes over a count instead of adding one, so the count is raised first. A null
    // cue gives an empty holder, which lets a caller test the result after keeping it.
    return CRefHolder<CSoundCue>(IReferenceCounted::addRefIfNotNull(cue));
}

TEST(SoundNode, IsMadeByTheFactoryAndPublishesItsThreeProperties) {
    CRefHolder<CNodeFactory> factory(new CNodeFactory());
    CRefHolder<CBaseNode> node(factory->createNode(CStringW(u"SoundNode"), CCreationParams()));
    ASSERT_NE(node.get(), nullptr);
    EXPECT_EQ(node->getTypeId(), 19);
    EXPECT_TRUE(node->isKindOf(19));
    EXPECT_TRUE(node->isKindOf(0));
    EXPECT_FALSE(node->isKindOf(5));
    EXPECT_EQ(test::units(node->getClassName()), u"SoundNode");
    EXPECT_EQ(test::units(node->getTypeName()), u"SoundNode");
    EXPECT_EQ(node->getSceneManager(), nullptr);
    // Type names are matched by case: a small first letter makes no node.
    EXPECT_EQ(factory->createNode(CStringW(u"soundNode"), CCreationParams()), nullptr);

    CSoundNode* sound = castTo<CSoundNode>(node.get());
    ASSERT_NE(sound, nullptr);
    EXPECT_TRUE(sound->getSoundCueName().empty());
    EXPECT_FALSE(sound->isPlay());
    EXPECT_EQ(sound->getFadeOutTime(), 0);
    EXPECT_EQ(sound->getHeldCue(), nullptr);

    const PropertyList& list = sound->getPropertyList();
    // The inherited properties come first, so the node's own three start at this index. Taking the
    // size from the base class keeps the test valid when the base gains a property.
    const uint32_t base = CBaseNode::getStaticPropertyList().size();
    ASSERT_EQ(list.size(), base + 3);
    EXPECT_STREQ(list[base].getName().c_str(), "SoundCueName");
    EXPECT_STREQ(list[base + 1].getName().c_str(), "Play");
    EXPECT_STREQ(list[base + 2].getName().c_str(), "FadeOutTime");
}

TEST(SoundNode, PropertySettersTakeTheirKindAndFallBackOnAnother) {
    struct Case {
        const char* property;
        CPropertyDataPtr value;
        const char* readBack;
    };
    // A string property turns another kind into text, so 7 becomes "7". The flag and the number do
    // not convert: integer 1 gives false and 300.0f gives 0. A negative fade-out is raised to 0.
    const Case cases[] = {
        {"SoundCueName", makePropertyData(core::CString("Fire")), "Fire"},
        {"SoundCueName", makePropertyData(7), "7"},
        {"Play", makePropertyData(true), "true"},
        {"Play", makePropertyData(1), "false"},
        {"FadeOutTime", makePropertyData(300), "300"},
        {"FadeOutTime", makePropertyData(-200), "0"},
        {"FadeOutTime", makePropertyData(300.0f), "0"},
    };
    for (const Case& c : cases) {
        // With no parent and no scene manager, setting Play starts nothing, so these cases need no
        // sound world.
        CRefHolder<CSoundNode> node(new CSoundNode(CCreationParams(), nullptr, nullptr));
        // Each starts from a value the setter must replace.
        node->setPlay(true);
        // A setter that ignored a value of the wrong kind would leave 50 here, and the float case
        // would read back "50" instead of "0".
        node->setFadeOutTime(50);
        const CPropertyDescriptor* descriptor =
            findProperty(node->getPropertyList(), core::CString(c.property));
        ASSERT_NE(descriptor, nullptr) << c.property;
        descriptor->set(node.get(), c.value);
        EXPECT_STREQ(descriptor->get(node.get()).toString().c_str(), c.readBack)
            << c.property << " = " << c.value.toString().c_str();
    }
}

// A level with a one-shot and an ambience; the ambience's fade-out is written negative.
const char* const kScene = R"(<SceneNode Type="BaseNode">
	<Properties>
		<string Name="Name" Value="Level" />
	</Properties>
	<SceneNode Type="SoundNode">
		<Properties>
			<bool Name="Play" Value="true" />
			<string Name="SoundCueName" Value="Fire" />
		</Properties>
	</SceneNode>
	<SceneNode Type="SoundNode">
		<Properties>
			<string Name="SoundCueName" Value="Wind" />
			<int Name="FadeOutTime" Value="-200" />
			<bool Name="Play" Value="true" />
		</Properties>
	</SceneNode>
</SceneNode>
)";

// The scene gives the first node Play before its name and the second node its name before Play.
// Neither order matters while the level is outside a scene manager: the first frame finds both
// settings in place and starts the cue then.
TEST(SoundNode, ALoadedSceneStartsItsCuesAtTheFirstFrameOnce) {
    SSoundNodeWorld world;
    CRefHolder<CNodeFactory> factory(new CNodeFactory());
    CRefHolder<CBaseNode> level(new CBaseNode(CCreationParams(), nullptr, nullptr));
    ASSERT_TRUE(test::loadSceneText(level.get(), kScene, factory.get()));
    ASSERT_EQ(level->getChildCount(), 2u);
    CSoundNode* fire = castTo<CSoundNode>(level->getChild(0));
    CSoundNode* wind = castTo<CSoundNode>(level->getChild(1));
    ASSERT_TRUE(fire && wind);
    EXPECT_EQ(fire->getSoundCueName(), CName("Fire"));
    EXPECT_TRUE(fire->isPlay());
    EXPECT_EQ(wind->getFadeOutTime(), 0) << "-200 in the file";
    EXPECT_TRUE(world.playing().empty()) << "loaded outside a scene manager";

    world.root->addChild(level.get());
    EXPECT_TRUE(world.playing().empty()) << "entering the tree starts nothing before a frame";
    world.frame();
    ASSERT_EQ(world.playing().size(), 2u);
    // The playing list follows the order in which the tree was walked, so the first child's cue
    // comes first.
    EXPECT_EQ(fire->getHeldCue(), world.playing()[0]);
    EXPECT_EQ(wind->getHeldCue(), world.playing()[1]);
    EXPECT_EQ(fire->getHeldCue()->getReferenceCount(), 2) << "the playing list's and the node's";
    world.tick(15);
    world.frame();
    world.frame();
    EXPECT_EQ(world.playing().size(), 2u) << "started once";

    // The one-shot ends and leaves the manager; later frames do not start it again.
    CSoundCue* fired = fire->getHeldCue();
    // The fake sound only reports its end here; the cue stops and leaves the list at the next
    // tick.
    SSoundWorld::currentOf(fired)->reachEnd();
    world.tick(100);
    ASSERT_EQ(world.playing().size(), 1u);
    world.frame();
    world.frame();
    EXPECT_EQ(world.playing().size(), 1u);
    // A stopped cue that is still held is what sets this node apart from one whose cue was
    // refused. A node with Play set and nothing held tries again each frame, which would make a
    // one-shot repeat.
    EXPECT_EQ(fire->getHeldCue(), fired) << "still held";
    EXPECT_EQ(fired->getState(), audio::CUE_STOPPED);

    // With no fade-out the ambience stops at once, though it has played long enough to fade.
    CSoundCue* blowing = wind->getHeldCue();
    wind->setPlay(false);
    EXPECT_EQ(blowing->getState(), audio::CUE_STOPPED);
    world.tick(15);
    EXPECT_TRUE(world.playing().empty());
}

TEST(SoundNode, PlayTrueAgainRestartsOnlyACueThatIsNotPlaying) {
    struct Case {
        const char* what;
        const char* cue;
        // What happens to the held cue after it has played 100 ms.
        void (*before)(SSoundNodeWorld&, CSoundNode*);
        bool restarted;
    };
    // The four cases cover the states a held cue can be in, apart from paused, which has a test of
    // its own. The first two leave it stopped, so a new instance is expected. The last two leave
    // it playing, and the node must keep the same one.
    const Case cases[] = {
        {"finished", "Fire",
         [](SSoundNodeWorld& world, CSoundNode* node) {
             SSoundWorld::currentOf(node->getHeldCue())->reachEnd();
             world.tick(15);
         },
         true},
        {"stopped by Play false", "Wind",
         [](SSoundNodeWorld& world, CSoundNode* node) {
             node->setPlay(false);
             world.tick(15);
         },
         true},
        {"playing", "Wind", [](SSoundNodeWorld&, CSoundNode*) {}, false},
        {"fading out", "Wind",
         [](SSoundNodeWorld&, CSoundNode* node) {
             // The fade-out is 300 ms and no tick follows, so the cue has only begun to fade when
             // Play is set again. A fading cue still counts as playing.
             node->setFadeOutTime(300);
             node->setPlay(false);
         },
         false},
    };
    for (const Case& c : cases) {
        SSoundNodeWorld world;
        CSoundNode* node = world.addNode(c.cue, true);
        // The extra count also keeps the address in use. Without it a new instance could be
        // created where the old one was, and the pointer comparison below would prove nothing.
        CRefHolder<CSoundCue> first = keep(node->getHeldCue());
        ASSERT_NE(first.get(), nullptr) << c.what << ": setPlay in a visible node of a scene manager plays";
        world.tick(100);
        c.before(world, node);
        node->setPlay(true);
        ASSERT_NE(node->getHeldCue(), nullptr) << c.what;
        EXPECT_EQ(node->getHeldCue() != first.get(), c.restarted) << c.what;
        if (c.restarted) {
            EXPECT_EQ(node->getHeldCue()->getState(), audio::CUE_PLAYING) << c.what;
            EXPECT_EQ(node->getHeldCue()->getName(), CName(c.cue)) << c.what;
            world.tick(15);
            // The one count left is the test's own, so the playing list must have dropped its
            // count as well.
            EXPECT_EQ(first->getReferenceCount(), 1) << c.what << ": the node let go of the old one";
            ASSERT_EQ(world.playing().size(), 1u) << c.what;
            EXPECT_EQ(world.playing()[0], node->getHeldCue()) << c.what;
        }
    }
}

// The held instance is stopped at once before the new one starts: left paused it would stay in
// the list for good, fill its group and sound again when the group resumes.
TEST(SoundNode, PlayTrueOverAPausedCueStopsItAtOnceAndStartsAnother) {
    SSoundNodeWorld world;
    // Group 2 is the group of Wind in kPack. With room for one instance and no stealing, a second
    // one is refused while the first fills the place, so the node gets a new cue only if it clears
    // the paused one first.
    audio::SSoundGroupSettings& group = world.manager()->getGroupSettings(2);
    group.maxInstances = 1;
    group.stealMode = audio::SOUND_STEAL_NONE;
    CSoundNode* node = world.addNode("Wind", true, 300);
    CRefHolder<CSoundCue> paused = keep(node->getHeldCue());
    ASSERT_NE(paused.get(), nullptr);
    world.tick(100);
    world.manager()->setGroupPaused(true, 2);
    ASSERT_EQ(paused->getState(), audio::CUE_PAUSED);

    // Play is already true, so this shows that setting the same value again still acts. The node's
    // fade-out of 300 is not used for the paused cue: it is stopped within the call, with no tick.
    node->setPlay(true);
    EXPECT_EQ(paused->getState(), audio::CUE_STOPPED);
    CSoundCue* fresh = node->getHeldCue();
    ASSERT_NE(fresh, nullptr) << "the stopped instance no longer fills the group";
    EXPECT_NE(fresh, paused.get());
    EXPECT_EQ(fresh->getState(), audio::CUE_PAUSED) << "its group is still paused";
    world.tick(15);
    ASSERT_EQ(world.playing().size(), 1u) << "the stopped instance leaves at the next update";
    EXPECT_EQ(world.playing()[0], fresh);
    EXPECT_EQ(paused->getReferenceCount(), 1);

    // Resuming the group reaches the new instance alone. The old one has no current sound left
    // that could start again.
    world.manager()->setGroupPaused(false, 2);
    EXPECT_EQ(fresh->getState(), audio::CUE_PLAYING);
    EXPECT_EQ(SSoundWorld::currentOf(paused.get()), nullptr) << "the old one stays silent";
}

TEST(SoundNode, ANewNameFadesTheOldCueOutAndStartsTheNew) {
    struct Case {
        const char* what;
        bool play;
        const char* next;
        bool nextStarts;
    };
    const Case cases[] = {
        {"playing", true, "Theme", true},
        {"Play false", false, "Theme", false},
        {"the name cleared", true, "", false},
    };
    // Each case starts with Wind playing and a fade-out of 300. Setting the same name first must
    // neither replace the instance nor begin a fade.
    for (const Case& c : cases) {
        SSoundNodeWorld world;
        CSoundNode* node = world.addNode("Wind", true, 300);
        CRefHolder<CSoundCue> old = keep(node->getHeldCue());
        world.tick(100);
        node->setSoundCueName(CName("Wind"));
        EXPECT_EQ(node->getHeldCue(), old.get()) << c.what << ": the same name changes nothing";
        EXPECT_EQ(old->getFadeState(), audio::CUE_FADE_NONE) << c.what;
        if (!c.play) {
            node->setPlay(false);
            // Lets the 300 ms fade run out, so in this case the new name meets a cue that has
            // already stopped and must not start Theme.
            world.tick(300);
        }
        node->setSoundCueName(CName(c.next));
        EXPECT_EQ(node->getSoundCueName(), CName(c.next)) << c.what;
        if (c.play) {
            EXPECT_EQ(old->getFadeState(), audio::CUE_FADE_OUT) << c.what;
            // No tick has run since the name changed, so the fade is at its start, which is the
            // full 300 and not 0.
            EXPECT_EQ(old->getFadePosition(), 300) << c.what;
        }
        EXPECT_EQ(node->getHeldCue() != nullptr, c.nextStarts) << c.what;
        if (c.nextStarts) {
            EXPECT_EQ(node->getHeldCue()->getName(), CName(c.next)) << c.what;
            EXPECT_EQ(world.playing().size(), 2u) << c.what << ": both while the old one fades";
        }
        // This ends the fade and removes the old cue from the list. The counts go from 2 to 1 when
        // Theme started, from 1 to 0 when the name was cleared, and stay at 0 when Play was false.
        world.tick(300);
        EXPECT_EQ(world.playing().size(), c.nextStarts ? 1u : 0u) << c.what;
        EXPECT_EQ(old->getReferenceCount(), 1) << c.what;
    }
}

TEST(SoundNode, AHiddenNodeActsWhenItIsShownAgain) {
    SSoundNodeWorld world;
    CSoundNode* node = world.addNode("Wind", true, 300);
    CSoundCue* wind = node->getHeldCue();
    ASSERT_NE(wind, nullptr);
    world.tick(100);
    node->setVisible(false);
    // The setter stores the flag but does not touch the cue, because the node is hidden. The
    // frames that follow pass the node by, so the stop waits until it is shown.
    node->setPlay(false);
    world.frame();
    world.tick(100);
    world.frame();
    EXPECT_EQ(wind->getState(), audio::CUE_PLAYING) << "a hidden node's cue plays on";
    EXPECT_EQ(wind->getFadeState(), audio::CUE_FADE_NONE);
    node->setVisible(true);
    world.frame();
    EXPECT_EQ(wind->getFadeState(), audio::CUE_FADE_OUT) << "stopped at the first frame shown";
    // The delayed stop still uses the node's own fade-out time.
    EXPECT_EQ(wind->getFadeDuration(), 300);

    // A hidden node, or one outside a scene manager, starts nothing until a frame shows it.
    CSoundNode* hidden = world.addNode("", false);
    hidden->setVisible(false);
    hidden->setSoundCueName(CName("Fire"));
    hidden->setPlay(true);
    CRefHolder<CSoundNode> outside(new CSoundNode(CCreationParams(), nullptr, nullptr));
    outside->setSoundCueName(CName("Fire"));
    outside->setPlay(true);
    CRenderList list;
    // This node is not under the root, so world.frame() does not reach it and it is collected
    // directly. It is visible, which leaves the absent scene manager as the reason it starts
    // nothing.
    outside->collectRenderEntries(list);
    world.frame();
    EXPECT_EQ(hidden->getHeldCue(), nullptr);
    EXPECT_EQ(outside->getHeldCue(), nullptr);
    hidden->setVisible(true);
    world.frame();
    ASSERT_NE(hidden->getHeldCue(), nullptr);
    EXPECT_EQ(hidden->getHeldCue()->getName(), CName("Fire"));
}

TEST(SoundNode, ARefusedCueIsTriedAgainEachFrameWhilePlayStaysSet) {
    SSoundNodeWorld world;
    audio::SSoundGroupSettings& group = world.manager()->getGroupSettings(0);
    group.maxInstances = 1;
    group.stealMode = audio::SOUND_STEAL_NONE;
    // This cue takes the single place in group 0, the group of Fire, so the node's own request is
    // refused.
    CSoundCue* other = world.manager()->play(CName("Fire"));
    ASSERT_NE(other, nullptr);
    // Capture begins before the nodes are added, so the attempts made inside setPlay() are covered
    // too.
    test::CLogCapture log;
    CSoundNode* node = world.addNode("Fire", true);
    CSoundNode* unknown = world.addNode("Nobody", true);
    world.frame();
    EXPECT_EQ(node->getHeldCue(), nullptr) << "the group is full";
    EXPECT_EQ(unknown->getHeldCue(), nullptr);
    // Frees the place. The node was told nothing, so it gets its cue only because the next frame
    // asks again.
    other->stop(0);
    world.tick(15);
    world.frame();
    ASSERT_NE(node->getHeldCue(), nullptr);
    EXPECT_EQ(unknown->getHeldCue(), nullptr);
    // By now the unknown name has been through setPlay() and two frames. An attempt that is
    // repeated each frame must not write to the log each time.
    EXPECT_TRUE(log.lines().empty());
}

TEST(SoundNode, ReleasingTheNodeStopsItsCueOverTheFadeOut) {
    struct Case {
        int32_t fadeOut;
        int32_t state;
        int32_t fadeState;
    };
    // With a fade-out of 300 the cue outlives its node: it is still playing and fading. With 0 it
    // is stopped before removeChild() returns and no fade begins.
    for (const Case& c : {Case{300, audio::CUE_PLAYING, audio::CUE_FADE_OUT},
                          Case{0, audio::CUE_STOPPED, audio::CUE_FADE_NONE}}) {
        SSoundNodeWorld world;
        CSoundNode* node = world.addNode("Wind", true, c.fadeOut);
        CRefHolder<CSoundCue> wind = keep(node->getHeldCue());
        world.tick(100);
        // The three counts belong to the playing list, the node and this test.
        ASSERT_EQ(wind->getReferenceCount(), 3);
        // The root held the last count on the node, so the node is destroyed here and its pointer
        // must not be used afterwards.
        ASSERT_TRUE(world.root->removeChild(node));
        EXPECT_EQ(wind->getReferenceCount(), 2) << c.fadeOut << ": the node went and let go";
        EXPECT_EQ(wind->getState(), c.state) << c.fadeOut;
        EXPECT_EQ(wind->getFadeState(), c.fadeState) << c.fadeOut;
        world.tick(300);
        EXPECT_TRUE(world.playing().empty()) << c.fadeOut;
    }
}

TEST(SoundNode, ACopyTakesTheSettingsAndStartsItsOwnInstance) {
    SSoundNodeWorld world;
    CSoundNode* node = world.addNode("Wind", true, 250);
    node->setName(CName("ambience"));
    // The root is the parent of the copy, and the test uses the result as a borrowed pointer,
    // without releasing it.
    CSoundNode* copy = castTo<CSoundNode>(node->clone(world.root.get(), nullptr));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->getName(), CName("ambience"));
    EXPECT_EQ(copy->getSoundCueName(), CName("Wind"));
    EXPECT_EQ(copy->getFadeOutTime(), 250);
    EXPECT_TRUE(copy->isPlay());
    ASSERT_NE(copy->getHeldCue(), nullptr) << "Play arrived in a visible node of a scene manager";
    // The copy shares the settings but not the playing instance, so stopping one node leaves the
    // other's sound alone.
    EXPECT_NE(copy->getHeldCue(), node->getHeldCue());
    EXPECT_EQ(world.playing().size(), 2u);

    // A copy made outside a tree holds nothing until it plays in one.
    CRefHolder<CSoundNode> loose(new CSoundNode(CCreationParams(), nullptr, nullptr));
    // Play is copied as a setting even where it can start nothing; the source's cue is not taken
    // over with it.
    loose->copyFrom(node, nullptr);
    EXPECT_TRUE(loose->isPlay());
    EXPECT_EQ(loose->getHeldCue(), nullptr);
}

TEST(SoundNode, CollectionReachesTheChildrenOnlyOfAVisibleNode) {
    SSoundNodeWorld world;
    CSoundNode* node = world.addNode("", false);
    CBaseNode* child = new CBaseNode(CCreationParams(), node, nullptr);
    child->release();
    // Settles the new child first, so the dirty flags checked below come from the two setters that
    // follow.
    world.frame();
    child->setPosition(core::CVector3d(5, 5, 0));
    child->setTintColor(video::CColor(0x80FFFFFFu));
    node->setVisible(false);
    world.frame();
    // Collection is what brings a child up to date. Under a hidden node it never gets there, so
    // the changes stay pending until the node is shown.
    EXPECT_TRUE(child->isTransformDirty());
    EXPECT_TRUE(child->isColorDirty());
    node->setVisible(true);
    world.frame();
    EXPECT_FALSE(child->isTransformDirty());
    EXPECT_FALSE(child->isColorDirty());
    // The nodes above the child have not been moved, so its absolute position equals the relative
    // one set earlier.
    EXPECT_EQ(child->getAbsolutePosition(), core::CVector3d(5, 5, 0));
}

TEST(SoundNode, SavesItsKeysAfterTheBaseNodesAndReadsThemBack) {
    struct Case {
        const char* what;
        const char* name;
        const char* cue;
        int32_t fadeOut;
        bool play;
        const char* saved;
    };
    // Play is written in each case, while an empty name, an empty cue name and a fade-out of 0 are
    // left out. Play also comes last, so a reader that applies the keys in order knows the cue and
    // the fade-out before it is told to play.
    const Case cases[] = {
        {"defaults: only Play", "", "", 0, false, "Play=false"},
        {"every key", "ambience", "Wind", 250, true,
         "Name=ambience SoundCueName=Wind FadeOutTime=250 Play=true"},
        {"a name, not playing", "", "Fire", 0, false, "SoundCueName=Fire Play=false"},
    };
    CRefHolder<CNodeFactory> factory(new CNodeFactory());
    for (const Case& c : cases) {
        CRefHolder<CSoundNode> node(new CSoundNode(CCreationParams(), nullptr, nullptr));
        node->setName(CName(c.name));
        node->setSoundCueName(CName(c.cue));
        node->setFadeOutTime(c.fadeOut);
        node->setPlay(c.play);
        CRefHolder<CProperties> properties(new CProperties(nullptr));
        node->serialize(properties.get());
        std::string saved;
        for (uint32_t i = 0; i < properties->getCount(); ++i) {
            // Joins the pairs as key=value with one space between them and none before the first,
            // which checks the order of the keys along with their values.
            saved += std::string(i ? " " : "") + properties->getNameAt(i).c_str() + "=" +
                     properties->getValueAt(i).toString().c_str();
        }
        EXPECT_EQ(saved, c.saved) << c.what;

        const std::string text = test::savedSceneText(node.get());
        // The text is loaded into a new node with default settings, so a key that was left out
        // must come back as its default.
        CRefHolder<CSoundNode> reloaded(new CSoundNode(CCreationParams(), nullptr, nullptr));
        ASSERT_TRUE(test::loadSceneText(reloaded.get(), text, factory.get())) << c.what << "\n" << text;
        EXPECT_EQ(reloaded->getName(), CName(c.name)) << c.what;
        EXPECT_EQ(reloaded->getSoundCueName(), CName(c.cue)) << c.what;
        EXPECT_EQ(reloaded->getFadeOutTime(), c.fadeOut) << c.what;
        EXPECT_EQ(reloaded->isPlay(), c.play) << c.what;
        // Saving again must give the same text, which also covers whatever the base node writes
        // and the getters above do not read.
        EXPECT_EQ(test::savedSceneText(reloaded.get()), text) << c.what;
    }
}

} // namespace
} // namespace scene
} // namespace tov

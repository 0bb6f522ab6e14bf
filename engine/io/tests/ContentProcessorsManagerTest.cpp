/*
 * Checks how a processors manager keeps one processor per content type, shares the device's
 * services with the processors and passes driver events on to them. The tests build managers over
 * null drivers, an in-memory file system and a node factory, then look at the processors through
 * lookups, getters and reference counts. Fake processors write to a log, which shows which of them
 * an event reached and in what order. Because the counts are exact, one more holder of a driver or
 * file system changes the expected numbers. The last test adds a content manager and delivers one
 * event to both managers by priority.
 */
#include "engine/io/ContentProcessorsManager.h"

#include "engine/audio/NullAudioDriver.h"
#include "engine/io/ContentLoaders.h"
#include "engine/io/ContentManager.h"
#include "engine/platform/DeviceEvents.h"
#include "engine/scene/NodeFactory.h"
#include "engine/video/NullDriver.h"
#include "tests/support/ContentSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

using tov::CEvent;
using tov::EVENT_CATEGORY_DEVICE;
using tov::EVENT_PHASE_HANDLER_THEN_CHILDREN;
using tov::IEventHandler;
using tov::audio::CNullAudioDriver;
using tov::content::CContentManager;
using tov::content::CContentProcessorsManager;
using tov::content::CCreationParams;
using tov::content::IContentProcessor;
using tov::content::makeContentType;
using tov::core::CRefHolder;
using tov::test::CFakeContent;
using tov::test::CFakeProcessor;
using tov::test::CMemoryFileSystem;
using tov::test::contentTypeLetters;

namespace {

// Neither type belongs to a built-in processor, so fakes registered under them are accepted
// instead of being refused as duplicates.
constexpr uint32_t kTestType = makeContentType("test");
constexpr uint32_t kQuietType = makeContentType("quit");

// The raw pointer carries the object's first reference. A CRefHolder built from it adopts that
// reference without adding one, which is why the counts below fall back to 1 once the manager is
// gone.
CNullAudioDriver* newAudioDriver() {
    return new CNullAudioDriver(tov::audio::SAudioParams(), nullptr, nullptr);
}

tov::video::CNullDriver* newVideoDriver() {
    return new tov::video::CNullDriver(tov::video::SVideoParams(), nullptr);
}

// The device's services and a processors manager over them.
struct SProcessorsWorld {
    // The manager gets plain pointers and takes its own references, so the world and the manager
    // each count once on every service.
    SProcessorsWorld()
        : videoDriver(newVideoDriver()), audioDriver(newAudioDriver()), fileSystem(new CMemoryFileSystem()),
          nodeFactory(new tov::scene::CNodeFactory()),
          manager(new CContentProcessorsManager(videoDriver.get(), audioDriver.get(), fileSystem.get(),
                                                nodeFactory.get())) {}

    // Yields null when no processor has the type or when it is of another class than T, so the
    // type and T must match. The pointer is not counted: it stays valid only while the manager or
    // another holder keeps the processor.
    template <class T> T* builtIn(uint32_t type) { return dynamic_cast<T*>(manager->getProcessor(type)); }

    // The order of these members matters: they are initialised from top to bottom, and the
    // manager's initialiser reads the four holders above it. Destruction runs the other way, so
    // the world lets go of the manager first.
    CRefHolder<tov::video::CNullDriver> videoDriver;
    CRefHolder<CNullAudioDriver> audioDriver;
    CRefHolder<CMemoryFileSystem> fileSystem;
    CRefHolder<tov::scene::CNodeFactory> nodeFactory;
    CRefHolder<CContentProcessorsManager> manager;
};

// Delivers an event as the device does: receivers in ascending priority, each whose category
// mask shares a bit with the event's, in phase 1, until one consumes it.
struct SReceiver {
    IEventHandler* handler;
    int32_t priority;
};
// The list is taken by value, so sorting leaves the caller's order alone. The sort is stable:
// receivers of equal priority keep the order in which they were given. For priorities 1 and -1, in
// that order, the second receiver is asked first.
bool deliverAsTheDevice(std::vector<SReceiver> receivers, CEvent* event) {
    std::stable_sort(receivers.begin(), receivers.end(),
                     [](const SReceiver& a, const SReceiver& b) { return a.priority < b.priority; });
    for (const SReceiver& receiver : receivers) {
        // The mask is tested first, so a receiver with mask 0 is never dispatched to, whatever it
        // would have answered.
        if ((receiver.handler->getEventCategoryMask() & event->getCategory()) != 0 &&
            receiver.handler->dispatch(EVENT_PHASE_HANDLER_THEN_CHILDREN, event)) {
            return true;
        }
    }
    return false;
}

// Goes straight to the handler's dispatch, without the mask test or the ordering of
// deliverAsTheDevice. The holder keeps the event alive during the call and releases it on return,
// so the event itself adds nothing to the driver counts checked later.
template <class TEvent, class... Args> bool dispatchNew(IEventHandler* handler, Args... args) {
    CRefHolder<TEvent> event(new TEvent(args...));
    return handler->dispatch(EVENT_PHASE_HANDLER_THEN_CHILDREN, event.get());
}

} // namespace

TEST(ContentProcessorsManager, RegistersTheTenBuiltInProcessorsInOrder) {
    SProcessorsWorld world;
    struct Case {
        // Four letters and the terminating zero.
        const char letters[5];
        uint32_t categoryMask;
        int32_t eventPriority;
    };
    // The rows stand in registration order, since the loop compares row i with position i. A new
    // or moved built-in processor needs its row at the same place here.
    const Case cases[] = {
        {"itex", 1, 1}, {"atex", 1, 0}, {"atxc", 0, 0}, {"imag", 0, 0}, {"snod", 0, 0},
        {"font", 1, 0}, {"prtc", 0, 0}, {"pemt", 0, 0}, {"isnd", 1, 1}, {"sndp", 0, 0},
    };
    // Asserted rather than expected: the loop below walks exactly ten positions.
    ASSERT_EQ(world.manager->getProcessorCount(), 10u);
    for (uint32_t i = 0; i < 10; ++i) {
        const Case& c = cases[i];
        IContentProcessor* processor = world.manager->getProcessorAt(i);
        ASSERT_NE(processor, nullptr) << c.letters;
        EXPECT_EQ(contentTypeLetters(processor->getContentType()), c.letters) << "position " << i;
        // Lookup by type must give the very object found by position, not just one of the same
        // type.
        EXPECT_EQ(world.manager->getProcessor(makeContentType(c.letters)), processor) << c.letters;
        EXPECT_EQ(processor->getEventCategoryMask(), c.categoryMask) << c.letters;
        EXPECT_EQ(processor->getEventPriority(), c.eventPriority) << c.letters;
        EXPECT_EQ(processor->getReferenceCount(), 1) << c.letters << ": the manager's reference only";
    }
    EXPECT_EQ(world.manager->getProcessorAt(10), nullptr);
    // A type without a processor gives null. "SNOD" shows that the letters' case counts, since
    // "snod" is registered.
    for (uint32_t other : {0u, kTestType, makeContentType("SNOD"), 0xFFFFFFFFu}) {
        EXPECT_EQ(world.manager->getProcessor(other), nullptr) << contentTypeLetters(other);
    }
    EXPECT_EQ(world.manager->getEventCategoryMask(), EVENT_CATEGORY_DEVICE);
}

TEST(ContentProcessorsManager, HoldsItsServicesAndGivesEachProcessorItsOwn) {
    SProcessorsWorld world;
    // One reference each for the test and the manager, plus the processors that are given it.
    EXPECT_EQ(world.videoDriver->getReferenceCount(), 2 + 3) << "textures, atlas textures, fonts";
    EXPECT_EQ(world.audioDriver->getReferenceCount(), 2 + 1) << "sounds";
    EXPECT_EQ(world.fileSystem->getReferenceCount(), 2 + 6)
        << "atlas collections, scenes, fonts, particle collections, particle emitters, sound packs";
    EXPECT_EQ(world.nodeFactory->getReferenceCount(), 2 + 1) << "scenes";
    EXPECT_EQ(
        world.builtIn<tov::content::CTextureProcessor>(tov::content::CONTENT_TYPE_TEXTURE)->getVideoDriver(),
        world.videoDriver.get());
    EXPECT_EQ(world.builtIn<tov::content::CFontProcessor>(tov::content::CONTENT_TYPE_FONT)->getFileSystem(),
              world.fileSystem.get());
    EXPECT_EQ(world.builtIn<tov::content::CSceneNodeProcessor>(tov::content::CONTENT_TYPE_SCENE_NODE)
                  ->getNodeFactory(),
              world.nodeFactory.get());
    EXPECT_EQ(
        world.builtIn<tov::content::CSoundProcessor>(tov::content::CONTENT_TYPE_SOUND)->getAudioDriver(),
        world.audioDriver.get());

    // The world's holder has the only reference to the manager, so this destroys it, and with it
    // the processors that it alone keeps. Every reference they took must come back: the video
    // driver falls from 5 to 1, the file system from 8 to 1.
    world.manager.set(nullptr);
    EXPECT_EQ(world.videoDriver->getReferenceCount(), 1);
    EXPECT_EQ(world.audioDriver->getReferenceCount(), 1);
    EXPECT_EQ(world.fileSystem->getReferenceCount(), 1);
    EXPECT_EQ(world.nodeFactory->getReferenceCount(), 1);

    // Null services are accepted and do not shorten the list; the processors are then registered
    // without them.
    CRefHolder<CContentProcessorsManager> bare(
        new CContentProcessorsManager(nullptr, nullptr, nullptr, nullptr));
    EXPECT_EQ(bare->getProcessorCount(), 10u) << "without services too";
    EXPECT_EQ(bare->getVideoDriver(), nullptr);
}

TEST(ContentProcessorsManager, ASecondProcessorForARegisteredTypeIsRefused) {
    SProcessorsWorld world;
    // Remembered before the duplicate arrives, to compare by identity afterwards.
    IContentProcessor* images = world.manager->getProcessor(tov::content::CONTENT_TYPE_IMAGE);
    CRefHolder<CFakeProcessor> duplicate(new CFakeProcessor(tov::content::CONTENT_TYPE_IMAGE, 0));
    CRefHolder<CFakeProcessor> added(new CFakeProcessor(kTestType, 0));

    // Of these four calls only the first one with the added processor changes anything: the
    // duplicate type, the null and the repeat are ignored, so the count goes from 10 to 11.
    world.manager->registerProcessor(duplicate.get());
    world.manager->registerProcessor(nullptr);
    world.manager->registerProcessor(added.get());
    world.manager->registerProcessor(added.get());

    EXPECT_EQ(world.manager->getProcessor(tov::content::CONTENT_TYPE_IMAGE), images)
        << "the first stays in force";
    EXPECT_EQ(duplicate->getReferenceCount(), 1) << "no reference taken for a refused processor";
    EXPECT_EQ(world.manager->getProcessor(kTestType), added.get());
    EXPECT_EQ(added->getReferenceCount(), 2) << "one reference, however often registered";
    EXPECT_EQ(world.manager->getProcessorCount(), 11u);
    EXPECT_EQ(world.manager->getProcessorAt(10), added.get()) << "appended";
}

// Each driver event in turn: what the manager and its driver-holding processors then hold, and
// which of two fake processors (one taking device events, one not) saw it.
TEST(ContentProcessorsManager, HandsDriverEventsToTheProcessorsThatTakeThem) {
    SProcessorsWorld world;
    CRefHolder<tov::video::CNullDriver> nextVideo(newVideoDriver());
    CRefHolder<CNullAudioDriver> nextAudio(newAudioDriver());
    std::vector<std::string> log;
    // Both fakes write to the same log. If the quiet one were called as well, a second entry would
    // appear and the comparison with a single expected entry would fail.
    CRefHolder<CFakeProcessor> listening(new CFakeProcessor(kTestType, 0, &log, EVENT_CATEGORY_DEVICE));
    CRefHolder<CFakeProcessor> quiet(new CFakeProcessor(kQuietType, 0, &log, 0));
    world.manager->registerProcessor(listening.get());
    world.manager->registerProcessor(quiet.get());
    // Uncounted pointers, fetched once. They stay good through all steps because the manager holds
    // its processors, and they show the same objects changing drivers.
    auto* textures = world.builtIn<tov::content::CTextureProcessor>(tov::content::CONTENT_TYPE_TEXTURE);
    auto* frames =
        world.builtIn<tov::content::CAtlasTextureProcessor>(tov::content::CONTENT_TYPE_ATLAS_TEXTURE);
    auto* fonts = world.builtIn<tov::content::CFontProcessor>(tov::content::CONTENT_TYPE_FONT);
    auto* sounds = world.builtIn<tov::content::CSoundProcessor>(tov::content::CONTENT_TYPE_SOUND);

    // The two drivers are what the processors must hold after the step. The name has to begin with
    // the event's two digits, because the log check cuts them out of it.
    struct Step {
        const char* name;
        std::function<bool(IEventHandler*)> dispatch;
        tov::video::IDriver* video;
        tov::audio::IAudioDriver* audio;
    };
    tov::video::IDriver* const firstVideo = world.videoDriver.get();
    tov::audio::IAudioDriver* const firstAudio = world.audioDriver.get();
    // The steps build on one another, as they all run on the same manager. The video driver goes
    // from the first one to null and then to the next, and stays there while the audio driver does
    // the same in the last two steps.
    const Step steps[] = {
        {"10 video driver released",
         [](IEventHandler* handler) { return dispatchNew<tov::CEventVideoDriverReleased>(handler); }, nullptr,
         firstAudio},
        {"11 video driver created",
         [&](IEventHandler* handler) {
             return dispatchNew<tov::CEventVideoDriverCreated>(
                 handler, static_cast<tov::video::IDriver*>(nextVideo.get()));
         },
         nextVideo.get(), firstAudio},
        {"12 audio driver released",
         [](IEventHandler* handler) { return dispatchNew<tov::CEventAudioDriverReleased>(handler); },
         nextVideo.get(), nullptr},
        {"13 audio driver created",
         [&](IEventHandler* handler) {
             return dispatchNew<tov::CEventAudioDriverCreated>(
                 handler, static_cast<tov::audio::IAudioDriver*>(nextAudio.get()));
         },
         nextVideo.get(), nextAudio.get()},
    };
    EXPECT_EQ(world.manager->getVideoDriver(), firstVideo);
    for (const Step& step : steps) {
        log.clear();
        EXPECT_FALSE(step.dispatch(world.manager.get()))
            << step.name << ": the event goes on to later receivers";
        EXPECT_EQ(world.manager->getVideoDriver(), step.video) << step.name;
        // Compared with the first audio driver in each step, unlike the sound processor below.
        // After step 12 the sound processor holds null while the manager still answers the first
        // driver.
        EXPECT_EQ(world.manager->getAudioDriver(), firstAudio)
            << step.name << ": the manager keeps its audio driver";
        EXPECT_EQ(textures->getVideoDriver(), step.video) << step.name;
        EXPECT_EQ(frames->getVideoDriver(), step.video) << step.name;
        EXPECT_EQ(fonts->getVideoDriver(), step.video) << step.name;
        EXPECT_EQ(sounds->getAudioDriver(), step.audio) << step.name;
        // For the step "10 video driver released" the whole log must be the one line "test handles
        // 10".
        EXPECT_EQ(log, std::vector<std::string>{"test handles " + std::string(step.name).substr(0, 2)})
            << step.name;
    }
    EXPECT_EQ(nextVideo->getReferenceCount(), 1 + 1 + 3 + 1)
        << "the test, the manager, three built-ins, the fake";
    EXPECT_EQ(world.videoDriver->getReferenceCount(), 1);
    // One reference is the test's and the other the sound processor's; neither the manager nor the
    // fake has taken one.
    EXPECT_EQ(nextAudio->getReferenceCount(), 2);
    EXPECT_EQ(world.audioDriver->getReferenceCount(), 2) << "the test and the manager";
}

// With the device's priorities (processors manager -1, content manager 1), the new driver is with
// the processors by the time a content manager passes the event to its cached content.
TEST(ContentProcessorsManager, DriverCreatedReachesTheProcessorsBeforeAnyContentManager) {
    SProcessorsWorld world;
    std::vector<std::string> log;
    // The fake has the same type as the content cached below, so it is also the processor that the
    // content manager turns to when it passes the event to that content.
    CRefHolder<CFakeProcessor> textures(new CFakeProcessor(kTestType, 0, &log, EVENT_CATEGORY_DEVICE));
    world.manager->registerProcessor(textures.get());
    CRefHolder<CContentManager> contentManager(
        new CContentManager(world.videoDriver.get(), world.fileSystem.get(), world.manager.get()));
    CFakeContent* cached =
        new CFakeContent(CCreationParams(contentManager.get(), u"textures/a.png"), kTestType, 1, "texture");
    ASSERT_TRUE(contentManager->addContentWithOwnKey(cached));
    // Gives up the reference from creation, leaving the content to the cache.
    cached->release();
    CRefHolder<tov::video::CNullDriver> nextVideo(newVideoDriver());

    CRefHolder<tov::CEventVideoDriverCreated> created(new tov::CEventVideoDriverCreated(nextVideo.get()));
    // Registered content manager first: the device orders by priority, not by registration.
    EXPECT_FALSE(deliverAsTheDevice({{contentManager.get(), 1}, {world.manager.get(), -1}}, created.get()));

    // The order of the two lines is the point. The fake first handles the event itself, and only
    // then is it asked to deal with its cached content, at which time it already holds the new
    // driver.
    EXPECT_EQ(log, (std::vector<std::string>{"test handles 11",
                                             "test content event 11: 1 cached, driver held: yes"}));
    EXPECT_EQ(contentManager->getVideoDriver(), nextVideo.get());
    EXPECT_EQ(
        world.builtIn<tov::content::CTextureProcessor>(tov::content::CONTENT_TYPE_TEXTURE)->getVideoDriver(),
        nextVideo.get());
}

/*
 * Runs whole devices on a simulated host and checks construction, settings, event delivery, frame
 * timing, driver replacement and teardown. The DeviceTest fixture supplies a CDeviceTestWorld,
 * which makes hosts and holds the driver registry and the fake window system. Fake drivers count
 * their creation and report their death, while recording receivers write the events they are
 * offered into one shared list. A typical test sets up the world, makes a device, adds receivers,
 * acts, and compares the recorded events and captured log lines with exact text. Devices are
 * released by the tests themselves, receivers by TearDown.
 */
#include "engine/audio/NullAudioDriver.h"
#include "engine/audio/SoundManager.h"
#include "engine/core/Properties.h"
#include "engine/io/ContentManager.h"
#include "engine/io/ContentProcessorsManager.h"
#include "engine/io/ProfileManager.h"
#include "engine/io/VirtualFileSystem.h"
#include "engine/platform/DeviceEvents.h"
#include "engine/platform/DisplayModeList.h"
#include "engine/platform/EngineServices.h"
#include "engine/platform/TaskManager.h"
#include "engine/platform/Timer.h"
#include "engine/scene/SceneManager.h"
#include "engine/video/BaseDriver.h"
#include "tests/support/DeviceSupport.h"
#include "tests/support/Joined.h"
#include "tests/support/LogCapture.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <functional>
#include <string>
#include <vector>

namespace tov {
namespace {

using test::CDeviceTestWorld;
using test::CLogCapture;
using test::CWindowedTestDevice;
using test::joined;

// A driver of the base kind that says when it dies.
class CFakeVideoDriver : public video::CBaseDriver {
public:
    CFakeVideoDriver(const video::SVideoParams& params, io::IVirtualFileSystem* fileSystem)
        : CBaseDriver(params, fileSystem) {}

    // Empty until a test sets it, so a driver whose death is of no interest dies silently. What it
    // captures must live until the driver is gone.
    std::function<void()> onDestroy;

protected:
    // Protected, so the driver ends through release() and not by a delete from a test. The
    // callback runs before the base destructor, while the base part of the driver is still whole.
    ~CFakeVideoDriver() override {
        if (onDestroy) {
            onDestroy();
        }
    }
};

// The null audio driver under another name, that says when it dies.
class CFakeAudioDriver : public audio::CNullAudioDriver {
public:
    CFakeAudioDriver(const audio::SAudioParams& params, io::IVirtualFileSystem* fileSystem,
                     audio::CSoundLoaderRegistry* loaders)
        : CNullAudioDriver(params, fileSystem, loaders) {}

    // Appears in the device's "Using audio" log line, which lets a test tell this driver from the
    // plain null one.
    core::CString getDescription() override { return core::CString("Fake audio"); }

    // Called from the destructor if set, as in the video fake.
    std::function<void()> onDestroy;
    // Which creation made this driver (1 for the first): unlike an address, never reused.
    int serial = 0;

protected:
    ~CFakeAudioDriver() override {
        if (onDestroy) {
            onDestroy();
        }
    }
};

// A receiver that writes "name:type id" for each event it is offered, then runs its action and
// answers consume.
class CRecordingReceiver : public IEventHandler {
public:
    // The default mask has all bits set, so the receiver accepts events of any category. The
    // record is borrowed and must outlive the receiver; the fixture meets this by releasing
    // receivers in TearDown, before its own members are destroyed.
    CRecordingReceiver(std::string name, std::vector<std::string>* record, uint32_t mask = 0xFFFFFFFFu)
        : m_name(std::move(name)), m_record(record) {
        setEventCategoryMask(mask);
    }

    // Ticks and renders get short forms without the receiver's name: a 40 ms tick gives "t40", a
    // render "r". Other events keep the long form, so a scene event offered to "first" gives
    // "first:0".
    bool handleEvent(CEvent* event) override {
        std::string entry = m_name + ":" + std::to_string(event->getTypeId());
        if (CEventTimeTick* tick = castTo<CEventTimeTick>(event)) {
            entry = "t" + std::to_string(tick->getElapsed());
        } else if (event->getTypeId() == CEventRender::getStaticTypeId()) {
            entry = "r";
        }
        // Written before the action runs, so events that an action might post in turn would be
        // listed after the one that caused them.
        m_record->push_back(entry);
        if (action) {
            action(event);
        }
        // True ends the delivery at this receiver and becomes the result of postEvent; false lets
        // the event go on to the next one.
        return consume;
    }

    bool consume = false;
    // May change the device's receiver list in the middle of a delivery, which one of the tests
    // below relies on.
    std::function<void(CEvent*)> action;

protected:
    ~CRecordingReceiver() override = default;

private:
    std::string m_name;
    // Borrowed from the fixture, not owned.
    std::vector<std::string>* m_record;
};

// An event of the scene category, which none of the engine's own receivers takes.
CEvent* newSceneEvent() {
    // A plain CEvent has type id 0, which is why the delivery tests expect entries ending in ":0".
    // The caller owns the reference and releases it after posting.
    return new CEvent(EVENT_CATEGORY_SCENE);
}

std::string sizeText(const core::CSize& size) {
    return std::to_string(size.width) + "x" + std::to_string(size.height);
}

class DeviceTest : public testing::Test {
protected:
    // Gives up the creation references kept by makeReceiver. By holding them until here, the
    // fixture keeps a test's receiver pointers valid even after the device has dropped the
    // receiver.
    void TearDown() override {
        for (IEventHandler* receiver : m_receivers) {
            receiver->release();
        }
    }

    // A device on the world's host; the test releases it.
    CDeviceWin32* makeDevice(const SDeviceParams& params = SDeviceParams()) {
        return new CDeviceWin32(params, world.makeHost());
    }

    // The returned pointer is borrowed: the fixture owns the reference, so a test must not release
    // it. All receivers of one test write into the same record, and this is what makes their
    // relative order visible.
    CRecordingReceiver* makeReceiver(const std::string& name, uint32_t mask = 0xFFFFFFFFu) {
        CRecordingReceiver* receiver = new CRecordingReceiver(name, &record, mask);
        m_receivers.push_back(receiver);
        return receiver;
    }

    // Registers in registry a video creator for type that counts its calls and makes a fake driver.
    void registerFakeVideo(CDriverRegistry& registry, uint32_t type) {
        // The creator captures the fixture, so it must not be called once the fixture is gone. It
        // hands its new driver's reference to the caller and keeps only a plain pointer in
        // lastVideo, which dangles after the driver dies.
        registry.registerVideoDriver(
            type,
            [this](const video::SVideoParams& params, io::IVirtualFileSystem* files) -> video::IDriver* {
                ++videoCreatorCalls;
                lastVideo = new CFakeVideoDriver(params, files);
                return lastVideo;
            });
    }

    // Registers in registry an audio creator for type that counts its calls and makes a fake driver.
    void registerFakeAudio(CDriverRegistry& registry, uint32_t type = audio::AUDIO_DRIVER_OPENAL) {
        registry.registerAudioDriver(type,
                                     [this](const audio::SAudioParams& params, io::IVirtualFileSystem* files,
                                            audio::CSoundLoaderRegistry* loaders) -> audio::IAudioDriver* {
                                         lastAudio = new CFakeAudioDriver(params, files, loaders);
                                         // The counter is raised first, so the serial is 1 for the
                                         // first driver. A test that resets the counter starts the
                                         // serials again.
                                         lastAudio->serial = ++audioCreatorCalls;
                                         return lastAudio;
                                     });
    }

    // Takes the engine's own receivers out, so that the list holds only the test's.
    static void clearEngineReceivers(CDevice& device) {
        // These three would otherwise take places in the sorted list. That matters most where
        // priorities are equal, since the order then depends on how many entries are sorted and
        // where they stand.
        device.removeEventReceiver(device.getAudioDriver());
        device.removeEventReceiver(device.getSoundManager());
        device.removeEventReceiver(device.getContentProcessorsManager());
    }

    // Shared by all the devices a test makes through makeDevice, so a driver registered or a
    // window setting changed here affects each of them.
    CDeviceTestWorld world;
    std::vector<std::string> record;
    int videoCreatorCalls = 0;
    int audioCreatorCalls = 0;
    // The newest fake drivers, borrowed: good for comparing addresses, and for calls while a
    // device still holds the driver.
    CFakeVideoDriver* lastVideo = nullptr;
    CFakeAudioDriver* lastAudio = nullptr;

private:
    std::vector<IEventHandler*> m_receivers;
};

// With default parameters both drivers are the null ones. The capture must stand before the device
// is made, because the lines come from its constructor.
TEST_F(DeviceTest, DefaultConstructionLogsInOrderAndMakesTheNullDriversWithoutAWindow) {
    CLogCapture capture;
    CDeviceWin32* device = makeDevice();
    const std::vector<std::string> expected = {
        "INF: TOV Game Engine version 0.9.5",
        std::string("INF: ") + CDeviceTestWorld::kSystemDescription,
        "INF: Using audio: Null audio device",
        "INF: Using renderer: Null Device",
    };
    // The whole list is compared, so an extra line or a changed order fails too. The audio line
    // comes before the renderer line.
    EXPECT_EQ(capture.lines(), expected);

    ASSERT_NE(device->getDriver(), nullptr);
    EXPECT_EQ(device->getDriver()->getDriverType(), video::DRIVER_NULL);
    ASSERT_NE(device->getAudioDriver(), nullptr);
    EXPECT_EQ(device->getAudioDriver()->getDescription(), "Null audio device");
    EXPECT_NE(device->getSoundManager(), nullptr);
    content::CContentProcessorsManager* processors = device->getContentProcessorsManager();
    ASSERT_NE(processors, nullptr);
    // The processors manager must work with the very objects the device hands out, not with others
    // of the same kind.
    EXPECT_EQ(processors->getVideoDriver(), device->getDriver());
    EXPECT_EQ(processors->getAudioDriver(), device->getAudioDriver());
    EXPECT_EQ(processors->getFileSystem(), device->getFileSystem());
    EXPECT_EQ(processors->getNodeFactory(), getEngineServices()->getNodeFactory());
    EXPECT_NE(device->getFileSystem(), nullptr);
    EXPECT_NE(device->getSystemInfo(), nullptr);
    // The window system reports 0 when no window is in front, so the null renderer opened none.
    EXPECT_EQ(world.windows().getForegroundWindow(), 0u);
    // The frame-rate counter reads the device's clock.
    EXPECT_EQ(static_cast<video::CBaseDriver*>(device->getDriver())->getTimer(), device->getTimer());
    // In milliseconds: a pass needs 5 elapsed before it ticks, and one tick covers at most 15.
    EXPECT_EQ(device->getUpdatePeriod(), 5u);
    EXPECT_EQ(device->getMaxUpdateStep(), 15u);
    device->release();
}

// The settings are read by index as well as by name, so the order in which they were added counts
// too.
TEST_F(DeviceTest, SettingsHoldTheirThreeDefaultsInOrder) {
    CDeviceWin32* device = makeDevice();
    CProperties* settings = device->getSettings();
    ASSERT_NE(settings, nullptr);
    // Stops the test if the count is off, so that the loop does not ask for an index past the end.
    ASSERT_EQ(settings->getCount(), 3u);
    const char* names[] = {"PublisherName", "TitleName", "TitleCaption"};
    const char16_t* values[] = {u"TOV", u"TOV Title", u"TOV Title"};
    for (uint32_t i = 0; i < 3; ++i) {
        EXPECT_EQ(settings->getNameAt(i), names[i]) << i;
        EXPECT_EQ(settings->getStringW(names[i]), core::CStringW(values[i])) << names[i];
    }
    device->release();
}

// The path joins the data folder with the default publisher "TOV" and the default title "TOV
// Title", then the file name. Changing those defaults moves the players' files.
TEST_F(DeviceTest, TheProfileManagerKeepsItsFilesInTheDataFolderOfTheSettings) {
    CDeviceWin32* device = makeDevice();
    CProfileManager* profiles = device->getProfileManager();
    ASSERT_NE(profiles, nullptr);
    ASSERT_TRUE(profiles->addProfile(core::CStringW(u"Ann")));
    ASSERT_TRUE(profiles->saveUserProfiles());
    // The word struct is needed here: the function stat hides the type of the same name.
    struct stat status;
    const std::string path = world.folder().file("data") + "/TOV/TOV Title/profile.dat";
    EXPECT_EQ(stat(path.c_str(), &status), 0) << path;
    device->release();
}

// Five modes go in and four come out. 1024x768 at 32 bits is listed for 60 and for 75 Hz, and the
// expected modes have no refresh rate, so the two become one.
TEST_F(DeviceTest, DisplayModesAreTheSystemsUniqueAndAscendingWithTheDesktopSize) {
    world.windows().setDesktopMode({1920, 1080, 32, 60});
    world.windows().setDisplayModes({{1024, 768, 32, 60},
                                     {800, 600, 16, 60},
                                     {1024, 768, 32, 75},
                                     {800, 600, 32, 60},
                                     {640, 480, 32, 60}});
    CDeviceWin32* device = makeDevice();
    const video::CDisplayModeList* modes = device->getDisplayModeList();
    // Sorted by size first and colour depth second, which puts 800x600 at 16 bits ahead of 800x600
    // at 32.
    const video::SVideoMode expected[] = {{640, 480, 32}, {800, 600, 16}, {800, 600, 32}, {1024, 768, 32}};
    ASSERT_EQ(modes->getModeCount(), 4u);
    for (uint32_t i = 0; i < 4; ++i) {
        EXPECT_EQ(modes->getMode(i), expected[i]) << "mode " << i;
    }
    EXPECT_EQ(sizeText(modes->getDesktopSize()), "1920x1080");
    EXPECT_EQ(sizeText(modes->getDisplaySize()), "1920x1080");
    device->release();
}

// Covers the life of the pointer behind getDevice: createEngineDevice sets it, the last release
// clears it, and a call that finds it empty fills it again.
TEST_F(DeviceTest, TheProcessWidePointerIsSetByCreationAndClearedByRelease) {
    CDevice* device = createEngineDevice(SDeviceParams(), world.makeHost());
    ASSERT_NE(device, nullptr);
    EXPECT_EQ(getDevice(), device);
    device->release();
    // With the pointer cleared, getDevice makes a new device, which logs its version line; while
    // it stands, getDevice hands out the same one.
    for (int round = 0; round < 2; ++round) {
        // A capture for each round, so that each new device must log its own lines. Had getDevice
        // returned a leftover pointer, the list would be empty.
        CLogCapture capture;
        CDevice* fresh = getDevice();
        ASSERT_NE(fresh, nullptr);
        EXPECT_EQ(getDevice(), fresh);
        const std::vector<std::string> lines = capture.lines();
        ASSERT_FALSE(lines.empty()) << round;
        EXPECT_EQ(lines.front(), "INF: TOV Game Engine version 0.9.5") << round;
        // Clears the pointer again, so the second round starts from the same state as the first.
        fresh->release();
    }
}

// The drivers' destructors act as probes: each one notes which parts of the device can still be
// reached at the moment it dies.
TEST_F(DeviceTest, DestructionReleasesTheDriversBeforeTheManagersAndTheServices) {
    registerFakeVideo(world.drivers(), video::DRIVER_DIRECT3D9);
    registerFakeAudio(world.drivers());
    CWindowedTestDevice* device = new CWindowedTestDevice(SDeviceParams(), world.makeHost());
    // A device made directly with new is not the current one until it is set here. Without this
    // the word "current" would be absent from the recorded text.
    setDevice(device);
    video::SVideoParams video;
    video.driverType = video::DRIVER_DIRECT3D9;
    audio::SAudioParams audio;
    audio.driverType = audio::AUDIO_DRIVER_OPENAL;
    ASSERT_TRUE(device->initVideo(video));
    ASSERT_TRUE(device->initAudio(audio));

    // What each driver sees of the device as it dies: which slots are still filled. Read through
    // the core, which is all that is left of the device by then.
    CDevice* core = device;
    // Lists the filled slots by name in a fixed order, leaving out the empty ones. The line "files
    // system modes timer settings current" thus means that drivers, profiles, sound and processors
    // are already gone from the device.
    auto slots = [core] {
        const CDevice* device = core;
        std::string text;
        text += device->getAudioDriver() ? "audio " : "";
        text += device->getDriver() ? "video " : "";
        text += device->getProfileManager() ? "profiles " : "";
        text += device->getSoundManager() ? "sound " : "";
        text += device->getContentProcessorsManager() ? "processors " : "";
        text += device->getFileSystem() ? "files " : "";
        text += device->getSystemInfo() ? "system " : "";
        text += device->getDisplayModeList() ? "modes " : "";
        text += device->getTimer() ? "timer " : "";
        text += device->getSettings() ? "settings " : "";
        text += getDevice() == core ? "current" : "";
        return text;
    };
    std::vector<std::string> deaths;
    // Set after both drivers are in place and just before the release. The callbacks refer to
    // local variables, which is fine because the drivers die inside release(), while those are
    // still alive.
    lastVideo->onDestroy = [&] { deaths.push_back("video: " + slots()); };
    lastAudio->onDestroy = [&] { deaths.push_back("audio: " + slots()); };
    device->release();

    // The content processors hold both drivers, so they die with the processors manager, after
    // the sound manager and before the services. The sound processor, released first, holds the
    // audio driver.
    const std::vector<std::string> expected = {
        "audio: files system modes timer settings current",
        "video: files system modes timer settings current",
    };
    // Compares order as well as content: the audio driver has to go first, and at both deaths the
    // services have to be there still.
    EXPECT_EQ(deaths, expected);
    // Leaves no process-wide pointer for later tests, which would otherwise get a dead device from
    // getDevice.
    setDevice(nullptr);
}

// Registers priorities 2, -1, 1 and 0 and expects delivery at -1, 0, 1 and 2. Lower numbers are
// served earlier, and negative ones are allowed.
TEST_F(DeviceTest, ReceiversAreOfferedEventsInAscendingPriorityWhateverTheRegistrationOrder) {
    CDeviceWin32* device = makeDevice();
    clearEngineReceivers(*device);
    ASSERT_TRUE(device->addEventReceiver(makeReceiver("p2"), 2));
    ASSERT_TRUE(device->addEventReceiver(makeReceiver("m1"), -1));
    ASSERT_TRUE(device->addEventReceiver(makeReceiver("p1"), 1));
    ASSERT_TRUE(device->addEventReceiver(makeReceiver("p0"), 0));
    CEvent* event = newSceneEvent();
    // False because no receiver consumed the event.
    EXPECT_FALSE(device->postEvent(event));
    event->release();
    EXPECT_EQ(joined(record, " "), "m1:0 p0:0 p1:0 p2:0");
    device->release();
}

// The sort is not stable, so receivers of equal priority do not keep their registration order.
// This test pins the exact result, and replacing the sort with another one would change it.
TEST_F(DeviceTest, EqualPrioritiesComeInTheOrderTheHeapSortLeaves) {
    // Orders worked through the heap sort after each registration.
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, int32_t>> registrations;
        const char* expected;
    };
    // With equal keys nothing moves while the heap is built; each pass just swaps the first entry
    // with the last of the shrinking range. The four equal receivers go through A, then B A, then
    // A C B, then C B D A. In the mixed row the list grows as B A, B C A, B D A C and at last B D
    // A E C.
    const Case cases[] = {
        {"four equal", {{"A", 5}, {"B", 5}, {"C", 5}, {"D", 5}}, "C:0 B:0 D:0 A:0"},
        {"three equal", {{"A", 5}, {"B", 5}, {"C", 5}}, "A:0 C:0 B:0"},
        {"two priorities", {{"A", 1}, {"B", 0}, {"C", 1}, {"D", 0}, {"E", 1}}, "B:0 D:0 A:0 E:0 C:0"},
    };
    for (const Case& c : cases) {
        record.clear();
        // A new device for each case, because the order depends on all the registrations made
        // before.
        CDeviceWin32* device = makeDevice();
        clearEngineReceivers(*device);
        for (const auto& registration : c.registrations) {
            ASSERT_TRUE(device->addEventReceiver(makeReceiver(registration.first), registration.second))
                << c.name;
        }
        CEvent* event = newSceneEvent();
        device->postEvent(event);
        event->release();
        EXPECT_EQ(joined(record, " "), c.expected) << c.name;
        device->release();
    }
}

// Six receivers show the rules of one delivery: the mask filters, a removal takes effect at once,
// an addition waits for the next event, and a consumer ends the round.
TEST_F(DeviceTest, DeliverySkipsForeignCategoriesAndReceiversRemovedOnTheWayAndStopsAtTheFirstTaker) {
    CDeviceWin32* device = makeDevice();
    clearEngineReceivers(*device);
    CRecordingReceiver* first = makeReceiver("first");
    CRecordingReceiver* mouseOnly = makeReceiver("mouse", EVENT_CATEGORY_MOUSE);
    CRecordingReceiver* removed = makeReceiver("removed");
    CRecordingReceiver* taker = makeReceiver("taker");
    CRecordingReceiver* late = makeReceiver("late");
    CRecordingReceiver* added = makeReceiver("added");
    device->addEventReceiver(first, 0);
    device->addEventReceiver(mouseOnly, 1);
    device->addEventReceiver(removed, 2);
    device->addEventReceiver(taker, 3);
    device->addEventReceiver(late, 4);
    // Runs while the event is being delivered. It takes out a receiver whose turn has not come and
    // adds one at priority 0, which would be served before the taker if the list in use changed.
    first->action = [&](CEvent*) {
        device->removeEventReceiver(removed);
        device->addEventReceiver(added, 0);
    };
    taker->consume = true;

    CEvent* event = newSceneEvent();
    EXPECT_TRUE(device->postEvent(event));
    event->release();
    // "mouse" was filtered out by its mask, "removed" was gone before its turn, "added" came too
    // late, and "late" stands behind the taker.
    EXPECT_EQ(joined(record, " "), "first:0 taker:0");

    // The receiver added during the first delivery takes part in the next one.
    record.clear();
    // Without its action, the first receiver leaves the list as it is during the second delivery.
    first->action = nullptr;
    event = newSceneEvent();
    EXPECT_TRUE(device->postEvent(event));
    event->release();
    EXPECT_EQ(joined(record, " "), "first:0 added:0 taker:0");
    device->release();
}

// A receiver is in the list once or not at all. The refused second registration, though made with
// another priority, must not lead to a second delivery.
TEST_F(DeviceTest, NullAndDuplicateReceiversAreRefusedAndRemovingAnAbsentOneChangesNothing) {
    CDeviceWin32* device = makeDevice();
    clearEngineReceivers(*device);
    CRecordingReceiver* receiver = makeReceiver("once");
    EXPECT_FALSE(device->addEventReceiver(nullptr, 0));
    EXPECT_TRUE(device->addEventReceiver(receiver, 0));
    EXPECT_FALSE(device->addEventReceiver(receiver, 7));
    // This receiver was not registered. Removing it must leave "once" in place, which the delivery
    // below confirms.
    device->removeEventReceiver(makeReceiver("absent"));
    CEvent* event = newSceneEvent();
    device->postEvent(event);
    event->release();
    EXPECT_EQ(joined(record, " "), "once:0");
    device->removeEventReceiver(receiver);
    record.clear();
    event = newSceneEvent();
    device->postEvent(event);
    event->release();
    // Cleared after the removal and still empty, so the removed receiver was offered nothing.
    EXPECT_TRUE(record.empty());
    device->release();
}

// A table of frame passes. Time builds up until at least one period has gone by, is then handed
// out in ticks of at most one step each, and a render follows the ticks. The render flag adds a
// render to passes in which no tick was due.
TEST_F(DeviceTest, RunFrameTurnsElapsedTimeIntoTicksAndRenders) {
    // One pass of the frame runner: the real time moves on by advance ms, then runFrame runs
    // with the flags; expected lists what the pass posted (tN a tick of N ms, r a render).
    struct Pass {
        uint64_t advance;
        bool update;
        bool render;
        const char* expected;
    };
    struct Case {
        const char* name;
        uint32_t period;
        uint32_t maxStep;
        uint64_t startMs;
        std::vector<Pass> passes;
        bool stoppedAtEnd;
    };
    // This is 2 to the power of 32, where a millisecond count kept in 32 bits starts again at 0.
    const uint64_t wrap = 4294967296ull;
    // In the first case 100 ms are used up in six ticks of 15, which leaves 10. The next pass adds
    // no time, but 10 is above the period of 5, so it ticks once with 10. With 30 ms the two steps
    // leave nothing, and the next pass is silent. The wrap case goes from 4294967276 to
    // 4294967306, which reads as 10 in 32 bits; the difference modulo 2 to the 32 is still 30.
    const Case cases[] = {
        {"small steps leave the remainder",
         5,
         15,
         0,
         {{100, true, false, "t15 t15 t15 t15 t15 t15 r"}, {0, true, false, "t10 r"}},
         false},
        {"the lag cap drops a long stall", 15, 1000, 0, {{5000, true, false, "t200 r"}}, false},
        {"one tick carries the elapsed time", 15, 1000, 0, {{40, true, true, "t40 r"}}, false},
        {"too early without render", 15, 1000, 0, {{10, true, false, ""}}, false},
        {"too early with render", 15, 1000, 0, {{10, true, true, "r"}, {5, true, true, "t15 r"}}, false},
        {"a whole step is no remainder",
         5,
         15,
         0,
         {{30, true, false, "t15 t15 r"}, {0, true, false, ""}},
         false},
        {"both flags off stop the timer", 15, 1000, 0, {{50, false, false, ""}}, true},
        {"render alone stops the timer", 15, 1000, 0, {{50, false, true, "r"}}, true},
        {"time while stopped is not counted",
         15,
         1000,
         0,
         {{50, false, false, ""}, {100, true, false, "t50 r"}},
         false},
        {"real time wraps", 15, 1000, wrap - 20, {{30, true, false, "t30 r"}}, false},
        {"device time wraps",
         15,
         1000,
         0,
         {{wrap - 20, true, false, "t200 r"}, {30, true, false, "t30 r"}},
         false},
    };
    for (const Case& c : cases) {
        record.clear();
        // The host's clock starts at the case's own time, so the device begins there and not with
        // a huge first step.
        CDeviceWin32* device = new CDeviceWin32(SDeviceParams(), world.makeHost(c.startMs));
        device->addEventReceiver(makeReceiver("frame", EVENT_CATEGORY_FRAME), 0);
        uint64_t now = c.startMs;
        for (size_t i = 0; i < c.passes.size(); ++i) {
            const Pass& pass = c.passes[i];
            // setRealTime takes an absolute time, so the advances are summed up first.
            now += pass.advance;
            world.setRealTime(*device, now);
            record.clear();
            // The last argument limits the time one pass may catch up: after a stall of 5000 ms a
            // single tick of 200 comes out and the rest is dropped.
            device->runFrame(pass.update, pass.render, c.period, c.maxStep, 200);
            EXPECT_EQ(joined(record, " "), pass.expected) << c.name << ", pass " << i;
        }
        // Checked after the last pass. A pass without update stops the timer, and a later one with
        // update starts it again: 50 ms before the stop are still paid out as t50, while the 100
        // ms spent stopped are not counted.
        EXPECT_EQ(device->getTimer()->isStopped(), c.stoppedAtEnd) << c.name;
        device->release();
    }
}

// Zero is raised to 1 by the setters, while other values such as 15 and 1000 are stored unchanged.
TEST_F(DeviceTest, AZeroUpdatePeriodOrStepIsStoredAsOne) {
    CDeviceWin32* device = makeDevice();
    device->setUpdatePeriod(0);
    device->setMaxUpdateStep(0);
    EXPECT_EQ(device->getUpdatePeriod(), 1u);
    EXPECT_EQ(device->getMaxUpdateStep(), 1u);
    device->setUpdatePeriod(15);
    device->setMaxUpdateStep(1000);
    EXPECT_EQ(device->getUpdatePeriod(), 15u);
    EXPECT_EQ(device->getMaxUpdateStep(), 1000u);

    // A step of 0 given to the runner directly is taken as 1 instead of never using time up.
    device->addEventReceiver(makeReceiver("frame", EVENT_CATEGORY_FRAME), 0);
    world.setRealTime(*device, 3);
    device->runFrame(true, false, 1, 0, 200);
    // 3 ms at one per tick give three ticks and then the render.
    EXPECT_EQ(joined(record, " "), "t1 t1 t1 r");
    device->release();
}

// Each row is a way for initVideo to fail. In all of them the old driver is gone afterwards, the
// new one does not exist, and the log says why. Callers must therefore expect getDriver to return
// null after a failure.
TEST_F(DeviceTest, InitVideoWithoutABackEndOrOfAnUnbuiltKindLogsItsLineAndLeavesNoDriver) {
    // How the window step goes: a test device that skips it, the fake system's own window, a
    // system that refuses windows, a window class whose name is taken.
    enum EWindow { STEP_SKIPPED, WINDOW_MADE, WINDOW_REFUSED, CLASS_TAKEN };
    struct Case {
        const char* name;
        uint32_t type;
        EWindow window;
        bool registered;
        std::vector<std::string> expected;
    };
    // The numbers are driver types: 1 is Direct3D 8, 2 is Direct3D 9, 3 is OpenGL, and 4 and 5 are
    // the embedded kinds. A failed window step logs two lines, its own first and then that of the
    // driver which could not be made.
    const Case cases[] = {
        {"Direct3D 9 without back-end", 2, STEP_SKIPPED, false, {"ERR: Could not create DIRECT3D9 Driver."}},
        {"Direct3D 8 without back-end", 1, WINDOW_MADE, false, {"ERR: Could not create DIRECT3D8 Driver."}},
        {"OpenGL without back-end", 3, STEP_SKIPPED, false, {"ERR: Could not create OpenGL driver."}},
        {"Direct3D 9 without a window",
         2,
         WINDOW_REFUSED,
         true,
         {"ERR: Can't create window", "ERR: Could not create DIRECT3D9 Driver."}},
        {"OpenGL without a window",
         3,
         WINDOW_REFUSED,
         true,
         {"ERR: Can't create window", "ERR: Could not create OpenGL driver."}},
        {"Direct3D 8 without a window class",
         1,
         CLASS_TAKEN,
         true,
         {"ERR: Can't register window class", "ERR: Could not create DIRECT3D8 Driver."}},
        {"embedded OpenGL 1", 4, WINDOW_MADE, true, {"ERR: OpenGLES1 driver was not compiled in."}},
        {"embedded OpenGL 2", 5, STEP_SKIPPED, true, {"ERR: OpenGLES2 driver was not compiled in."}},
        {"unknown kind", 9, STEP_SKIPPED, true, {"ERR: Unable to create video driver of unknown type."}},
        {"far unknown kind",
         0xFFFFFFFFu,
         WINDOW_MADE,
         true,
         {"ERR: Unable to create video driver of unknown type."}},
    };
    for (const Case& c : cases) {
        // Each case gets its own world, so registered creators, refused windows and taken class
        // names do not leak into the next one.
        CDeviceTestWorld caseWorld;
        // The counter belongs to the fixture and is reset by hand, unlike the state in the case's
        // world.
        videoCreatorCalls = 0;
        if (c.registered) {
            // Creators under every kind, so that only the device's own rules keep them uncalled.
            for (uint32_t type : {1u, 2u, 3u, 4u, 5u, 9u, 0xFFFFFFFFu}) {
                registerFakeVideo(caseWorld.drivers(), type);
            }
        }
        caseWorld.windows().setCreateWindowFails(c.window == WINDOW_REFUSED);
        if (c.window == CLASS_TAKEN) {
            host::SWindowClass taken;
            // Uses the device's default title, the name under which it will try to register its
            // own class. The name is then taken and that registration fails.
            taken.name = "TOV Title";
            taken.procedure = [](const host::SMessage&) -> intptr_t { return 0; };
            ASSERT_TRUE(caseWorld.windows().registerWindowClass(taken)) << c.name;
        }
        // The test device skips the step that makes a window, so those cases reach the choice of
        // driver without the fake window system having a say.
        CDeviceWin32* device = c.window == STEP_SKIPPED
                                   ? new CWindowedTestDevice(SDeviceParams(), caseWorld.makeHost())
                                   : new CDeviceWin32(SDeviceParams(), caseWorld.makeHost());
        record.clear();
        device->addEventReceiver(makeReceiver("device", EVENT_CATEGORY_DEVICE), 0);
        video::SVideoParams params;
        params.driverType = c.type;
        // Starts after construction, which keeps the device's opening lines out of the comparison.
        CLogCapture capture;
        EXPECT_FALSE(device->initVideo(params)) << c.name;
        EXPECT_EQ(capture.lines(), c.expected) << c.name;
        EXPECT_EQ(device->getDriver(), nullptr) << c.name;
        EXPECT_EQ(videoCreatorCalls, 0) << c.name;
        // The null driver was let go of, announced first.
        EXPECT_EQ(joined(record, " "), "device:10") << c.name;
        device->release();
    }
}

// Receivers that hold resources of the old driver need to hear of its end while it can still be
// used. The test therefore looks at the device from inside the events.
TEST_F(DeviceTest, InitVideoReplacesTheDriverAnnouncingTheOldOnesEndAndTheNewOne) {
    registerFakeVideo(world.drivers(), video::DRIVER_DIRECT3D9);
    CWindowedTestDevice* device = new CWindowedTestDevice(SDeviceParams(), world.makeHost());
    CRecordingReceiver* receiver = makeReceiver("device", EVENT_CATEGORY_DEVICE);
    video::IDriver* oldDriver = device->getDriver();
    std::vector<const void*> driversSeen;
    // Notes the driver the device shows at each event and, for the created event, also the one in
    // its payload. The cast is null for the released event, so the two events leave three entries.
    receiver->action = [&](CEvent* event) {
        driversSeen.push_back(device->getDriver());
        if (CEventVideoDriverCreated* created = castTo<CEventVideoDriverCreated>(event)) {
            driversSeen.push_back(created->getDriver());
        }
    };
    device->addEventReceiver(receiver, 0);
    video::SVideoParams params;
    params.driverType = video::DRIVER_DIRECT3D9;
    params.windowSize = core::CSize(1024, 768);
    CLogCapture capture;
    ASSERT_TRUE(device->initVideo(params));
    // The fake driver keeps the description it inherits, hence "Null Device" although another
    // driver is in place. The identity check below is what proves the change.
    EXPECT_EQ(capture.lines(), std::vector<std::string>{"INF: Using renderer: Null Device"});
    EXPECT_EQ(videoCreatorCalls, 1);
    // The window step runs once for one successful initVideo.
    EXPECT_EQ(device->windowSteps, 1);
    ASSERT_EQ(device->getDriver(), lastVideo);
    // The new driver must be given the device's timer just as the first one was; its frame counter
    // would otherwise have no clock.
    EXPECT_EQ(lastVideo->getTimer(), device->getTimer());
    EXPECT_EQ(sizeText(device->getDeviceParams().video.windowSize), "1024x768");
    EXPECT_EQ(joined(record, " "), "device:10 device:11");
    // At event 10 the old driver was still there; at event 11 the new one was in place.
    const std::vector<const void*> expected = {oldDriver, lastVideo, lastVideo};
    EXPECT_EQ(driversSeen, expected);
    device->release();
}

// The size comes from the desktop and not from the parameters, so the display mode does not have
// to change on entry and no request is expected.
TEST_F(DeviceTest, FullscreenTakesTheDesktopSizeAndLeavingItRestoresTheDisplay) {
    world.windows().setDesktopMode({1366, 768, 32, 60});
    CDeviceWin32* device = makeDevice();
    video::SVideoParams params;
    params.fullscreen = true;
    params.desktopSizeWhenFullscreen = true;
    ASSERT_TRUE(device->initVideo(params));
    // The stored parameters hold the size really used, not the one passed in.
    EXPECT_EQ(sizeText(device->getDeviceParams().video.windowSize), "1366x768");
    EXPECT_TRUE(device->isFullscreen());
    EXPECT_TRUE(world.windows().getDisplayChangeRequests().empty());

    params.fullscreen = false;
    params.windowSize = core::CSize(1024, 768);
    ASSERT_TRUE(device->initVideo(params));
    EXPECT_EQ(sizeText(device->getDeviceParams().video.windowSize), "1024x768");
    // Both calls together made a single request, and it is the restoring one sent on leaving
    // fullscreen.
    ASSERT_EQ(world.windows().getDisplayChangeRequests().size(), 1u);
    EXPECT_TRUE(world.windows().getDisplayChangeRequests()[0].restore);
    device->release();
}

// The switch is tried with a refresh rate first and, if that is refused, once more without. The
// answer to the second try decides which error line is logged.
TEST_F(DeviceTest, FullscreenOpenGLSwitchesTheDisplayFirstAndReportsARefusal) {
    struct Case {
        const char* name;
        std::vector<host::EDisplayChangeResult> answers;
        size_t requests;
        const char* line;
    };
    // The first answer alone produces no log line: in the second row BAD_MODE is followed by
    // success, and nothing is reported. The last two rows share the general text because their
    // results have no message of their own.
    const Case cases[] = {
        {"accepted with the refresh rate", {host::DISPLAY_CHANGE_SUCCESSFUL}, 1, nullptr},
        {"accepted without it", {host::DISPLAY_CHANGE_BAD_MODE, host::DISPLAY_CHANGE_SUCCESSFUL}, 2, nullptr},
        {"restart",
         {host::DISPLAY_CHANGE_FAILED, host::DISPLAY_CHANGE_RESTART},
         2,
         "ERR: Switch to fullscreen: The computer must be restarted in order for the graphics mode to work."},
        {"bad parameter",
         {host::DISPLAY_CHANGE_FAILED, host::DISPLAY_CHANGE_BAD_PARAM},
         2,
         "ERR: Switch to fullscreen: An invalid parameter was passed in. This can include an invalid flag or "
         "combination of flags."},
        {"bad flags",
         {host::DISPLAY_CHANGE_FAILED, host::DISPLAY_CHANGE_BAD_FLAGS},
         2,
         "ERR: Switch to fullscreen: An invalid set of flags was passed in."},
        {"bad mode",
         {host::DISPLAY_CHANGE_FAILED, host::DISPLAY_CHANGE_BAD_MODE},
         2,
         "ERR: Switch to fullscreen: The graphics mode is not supported."},
        {"driver failed",
         {host::DISPLAY_CHANGE_BAD_MODE, host::DISPLAY_CHANGE_FAILED},
         2,
         "ERR: Switch to fullscreen: The display driver failed the specified graphics mode."},
        {"not updated",
         {host::DISPLAY_CHANGE_FAILED, host::DISPLAY_CHANGE_NOT_UPDATED},
         2,
         "ERR: An unknown error occured while changing to fullscreen."},
        {"bad dual view",
         {host::DISPLAY_CHANGE_FAILED, host::DISPLAY_CHANGE_BAD_DUAL_VIEW},
         2,
         "ERR: An unknown error occured while changing to fullscreen."},
    };
    for (const Case& c : cases) {
        CDeviceTestWorld caseWorld;
        videoCreatorCalls = 0;
        registerFakeVideo(caseWorld.drivers(), video::DRIVER_OPENGL);
        CWindowedTestDevice* device = new CWindowedTestDevice(SDeviceParams(), caseWorld.makeHost());
        // Queued before initVideo, one answer for each request in order. A row with two answers
        // therefore describes a refused first try.
        for (host::EDisplayChangeResult answer : c.answers) {
            caseWorld.windows().queueDisplayChangeResult(answer);
        }
        video::SVideoParams params;
        params.driverType = video::DRIVER_OPENGL;
        params.fullscreen = true;
        params.windowSize = core::CSize(1024, 768);
        params.colorBits = 32;
        CLogCapture capture;
        // The driver is made whatever the display answered.
        EXPECT_TRUE(device->initVideo(params)) << c.name;
        // The error line, if there is one, comes before the renderer line, since the display is
        // switched before the driver is made.
        std::vector<std::string> expected;
        if (c.line) {
            expected.push_back(c.line);
        }
        expected.push_back("INF: Using renderer: Null Device");
        EXPECT_EQ(capture.lines(), expected) << c.name;
        EXPECT_EQ(videoCreatorCalls, 1) << c.name;
        const auto& requests = caseWorld.windows().getDisplayChangeRequests();
        // Stops here if the number is off. An accepted first try must not be followed by a second.
        ASSERT_EQ(requests.size(), c.requests) << c.name;
        for (size_t i = 0; i < requests.size(); ++i) {
            EXPECT_EQ(requests[i].mode.width, 1024) << c.name;
            EXPECT_EQ(requests[i].mode.height, 768) << c.name;
            EXPECT_EQ(requests[i].mode.bitsPerPixel, 32) << c.name;
            // Only the first request names a refresh rate; size and depth are the same in both.
            EXPECT_EQ(requests[i].withRefreshRate, i == 0) << c.name;
        }
        device->release();
    }
}

// The audio counterpart of the failing video cases: the old driver is let go of, no new one takes
// its place, and one line gives the reason.
TEST_F(DeviceTest, InitAudioLogsWhyADriverDidNotComeUp) {
    struct Case {
        const char* name;
        uint32_t type;
        bool registered;
        const char* line;
    };
    const Case cases[] = {
        {"OpenAL without back-end", 1, false, "ERR: Could not create OpenAL Audio Driver."},
        {"unknown kind 2", 2, true, "ERR: Unable to create audio driver of unknown type."},
        {"the kind never built", 3, true,
         "ERR: Qt Audio Driver was not compiled into this dll. Try another one."},
        {"far unknown kind", 77, true, "ERR: Unable to create audio driver of unknown type."},
    };
    for (const Case& c : cases) {
        CDeviceTestWorld caseWorld;
        audioCreatorCalls = 0;
        if (c.registered) {
            // With creators registered for all the types in the table, an uncalled creator shows
            // that the device itself turned the type down.
            for (uint32_t type : {1u, 2u, 3u, 77u}) {
                registerFakeAudio(caseWorld.drivers(), type);
            }
        }
        CDeviceWin32* device = new CDeviceWin32(SDeviceParams(), caseWorld.makeHost());
        audio::SAudioParams params;
        params.driverType = c.type;
        CLogCapture capture;
        EXPECT_FALSE(device->initAudio(params)) << c.name;
        EXPECT_EQ(capture.lines(), std::vector<std::string>{c.line}) << c.name;
        EXPECT_EQ(device->getAudioDriver(), nullptr) << c.name;
        EXPECT_EQ(audioCreatorCalls, 0) << c.name;
        device->release();
    }
}

// Follows two replacements in a row: from the null driver to a fake one, and from that to another
// of the same type. Asking for the same type again still makes a new driver.
TEST_F(DeviceTest, InitAudioReplacesTheDriverAndTheSoundManagerFollows) {
    registerFakeAudio(world.drivers());
    CDeviceWin32* device = makeDevice();
    CRecordingReceiver* receiver = makeReceiver("device", EVENT_CATEGORY_DEVICE);
    device->addEventReceiver(receiver, 0);
    audio::SAudioParams params;
    params.driverType = audio::AUDIO_DRIVER_OPENAL;
    params.threaded = true;

    CLogCapture capture;
    ASSERT_TRUE(device->initAudio(params));
    EXPECT_EQ(capture.lines(), std::vector<std::string>{"INF: Using audio: Fake audio"});
    CFakeAudioDriver* first = lastAudio;
    ASSERT_EQ(device->getAudioDriver(), first);
    EXPECT_TRUE(device->getDeviceParams().audio.threaded);
    // 12 announces the end of the old driver, 13 the new one, in the same order as the video pair
    // 10 and 11.
    EXPECT_EQ(joined(record, " "), "device:12 device:13");
    // The device's reference, the sound manager's and the sound processor's.
    EXPECT_EQ(first->getReferenceCount(), 3);

    bool firstDied = false;
    first->onDestroy = [&] { firstDied = true; };
    // Read now, because the first driver dies in the next call and must not be touched after it.
    const int firstSerial = first->serial;
    ASSERT_TRUE(device->initAudio(params));
    CFakeAudioDriver* second = lastAudio;
    // The first driver is gone, and the allocator may put the second at its address.
    EXPECT_EQ(second->serial, firstSerial + 1);
    EXPECT_EQ(device->getAudioDriver(), second);
    // The old driver was let go of by both holders.
    EXPECT_TRUE(firstDied);
    EXPECT_EQ(second->getReferenceCount(), 3);
    device->release();
}

// initDrivers goes through video first and gives up if that fails, so a device left without video
// keeps the audio driver it had.
TEST_F(DeviceTest, InitDriversLeavesTheAudioDriverAloneWhenVideoFails) {
    registerFakeAudio(world.drivers());
    CDeviceWin32* device = makeDevice();
    audio::IAudioDriver* before = device->getAudioDriver();
    device->addEventReceiver(makeReceiver("device", EVENT_CATEGORY_DEVICE), 0);
    SDeviceParams params;
    params.video.driverType = video::DRIVER_DIRECT3D9;
    params.audio.driverType = audio::AUDIO_DRIVER_OPENAL;
    CLogCapture capture;
    EXPECT_FALSE(device->initDrivers(params));
    // The same object as before and no call of the creator: the audio driver was not replaced by
    // an equal one.
    EXPECT_EQ(device->getAudioDriver(), before);
    EXPECT_EQ(audioCreatorCalls, 0);
    EXPECT_EQ(joined(record, " "), "device:10");

    // With the video driver up, the audio driver follows.
    registerFakeVideo(world.drivers(), video::DRIVER_DIRECT3D9);
    device->release();
    // Drops the first device's entries, so that the list below belongs to the second device alone.
    record.clear();
    CWindowedTestDevice* windowed = new CWindowedTestDevice(SDeviceParams(), world.makeHost());
    windowed->addEventReceiver(makeReceiver("device", EVENT_CATEGORY_DEVICE), 0);
    EXPECT_TRUE(windowed->initDrivers(params));
    EXPECT_EQ(windowed->getDriver(), lastVideo);
    EXPECT_EQ(windowed->getAudioDriver(), lastAudio);
    EXPECT_EQ(joined(record, " "), "device:10 device:11 device:12 device:13");
    windowed->release();
}

// A failed creation has to clean up after itself: the half-made device is closed, null comes back,
// and the device that was current before remains so.
TEST_F(DeviceTest, CreateEngineDeviceGivesNullWhenTheAskedForVideoDriverDoesNotComeUp) {
    registerFakeVideo(world.drivers(), video::DRIVER_DIRECT3D9);
    CDevice* current = createEngineDevice(SDeviceParams(), world.makeHost());
    ASSERT_EQ(getDevice(), current);
    // Set after the first device is up, so the refusal hits the second one alone.
    world.windows().setCreateWindowFails(true);

    SDeviceParams params;
    params.video.driverType = video::DRIVER_DIRECT3D9;
    CLogCapture capture;
    EXPECT_EQ(createEngineDevice(params, world.makeHost()), nullptr);
    // The window is tried before the audio driver is made, and the driver error is logged after
    // it. The closing line comes from giving up the new device.
    const std::vector<std::string> expected = {
        "INF: TOV Game Engine version 0.9.5",
        std::string("INF: ") + CDeviceTestWorld::kSystemDescription,
        "ERR: Can't create window",
        "INF: Using audio: Null audio device",
        "ERR: Could not create DIRECT3D9 Driver.",
        "INF: closeDevice() was called",
    };
    EXPECT_EQ(capture.lines(), expected);
    // The creator is registered but must not be reached when no window could be made for it.
    EXPECT_EQ(videoCreatorCalls, 0);
    // The process-wide device is the one before.
    EXPECT_EQ(getDevice(), current);
    current->release();
}

// A device on the null driver has no window handle, so calls about the window must find that out
// and return without effect.
TEST_F(DeviceTest, WithoutAWindowTheDeviceRunsFramesAndTheWindowOperationsChangeNothing) {
    CDeviceWin32* device = makeDevice();
    EXPECT_EQ(device->getWindow(), 0u);
    // The null driver came up: the device counts as shown and active, and runs its frames.
    EXPECT_TRUE(device->isActive());
    device->addEventReceiver(makeReceiver("frame", EVENT_CATEGORY_FRAME), 0);
    // Of the 40 ms, two steps of 15 are used up and 10 remain for a later pass, hence two ticks
    // and one render.
    world.setRealTime(*device, 40);
    EXPECT_TRUE(device->run());
    // Active, the device's own period and step (5 and 15 ms) apply.
    EXPECT_EQ(joined(record, " "), "t15 t15 r");
    EXPECT_FALSE(device->isWindowMinimized());
    EXPECT_FALSE(device->isFullscreen());
    // Nothing is checked after these two calls; the test asks that they return normally without a
    // window.
    device->setWindowTitle(core::CStringW(u"Nowhere"));
    device->hideWindow();
    core::CTaskManager* tasks = device->createTaskManager();
    ASSERT_NE(tasks, nullptr);
    // The caller owns the single reference and has to release it; the device keeps none.
    EXPECT_EQ(tasks->getReferenceCount(), 1);
    tasks->release();

    // Closing has no window to close: the device goes on.
    CLogCapture capture;
    device->closeDevice();
    EXPECT_EQ(capture.lines(), std::vector<std::string>{"INF: closeDevice() was called"});
    // run still returns true, so a loop around it would go on after this closeDevice.
    EXPECT_TRUE(device->run());
    device->release();
}

// Content managers reload through the processors, so the processors manager has to know of a
// driver change first. The test places a receiver between the two and looks at both sides.
TEST_F(DeviceTest, DriverEventsReachTheProcessorsManagerBeforeAContentManager) {
    CWindowedTestDevice* device = new CWindowedTestDevice(SDeviceParams(), world.makeHost());
    content::CContentProcessorsManager* processors = device->getContentProcessorsManager();
    content::CContentManager* contents = device->createContentManager();
    ASSERT_NE(contents, nullptr);
    EXPECT_EQ(contents->getReferenceCount(), 1);
    EXPECT_EQ(contents->getVideoDriver(), device->getDriver());
    // Priority 1 puts it behind the receiver added at 0 further down. The device does not register
    // a content manager itself, so the test does.
    ASSERT_TRUE(device->addEventReceiver(contents, 1));

    // A receiver between the two sees what each holds when the event passes it.
    CRecordingReceiver* between = makeReceiver("between", EVENT_CATEGORY_DEVICE);
    video::IDriver* oldDriver = device->getDriver();
    std::vector<std::string> seen;
    between->action = [&](CEvent* event) {
        // Tells drivers apart by address: null, the one from before the change, or another, which
        // here can be just the new one.
        auto name = [&](video::IDriver* driver) {
            return std::string(driver == nullptr ? "none" : driver == oldDriver ? "old" : "new");
        };
        seen.push_back(std::to_string(event->getTypeId()) + ": processors " +
                       name(processors->getVideoDriver()) + ", contents " + name(contents->getVideoDriver()));
    };
    ASSERT_TRUE(device->addEventReceiver(between, 0));
    // Registered after the device was made, so the registry has to be consulted at initVideo and
    // not at construction.
    registerFakeVideo(world.drivers(), video::DRIVER_OPENGL);
    video::SVideoParams params;
    params.driverType = video::DRIVER_OPENGL;
    ASSERT_TRUE(device->initVideo(params));
    // At 10 the processors have already let go while the content manager still holds the old
    // driver. At 11 the processors have the new one, and the content manager has dropped the old
    // but not yet received the new.
    const std::vector<std::string> expected = {"10: processors none, contents old",
                                               "11: processors new, contents none"};
    EXPECT_EQ(seen, expected);
    // Once the event has passed the content manager as well, it holds the new driver.
    EXPECT_EQ(contents->getVideoDriver(), lastVideo);

    // Taken out of the list before the test gives up its own reference.
    device->removeEventReceiver(contents);
    contents->release();
    device->release();
}

// Checks the registry on its own, without a device: empty at first, filled by
// registerBuiltInDrivers, then overwritten and cleared by hand.
TEST(DriverRegistry, HoldsOneCreatorPerTypeAndTheEngineRegistersItsBackEnds) {
    CDriverRegistry registry;
    EXPECT_FALSE(registry.findVideoDriver(video::DRIVER_DIRECT3D9));
    EXPECT_FALSE(registry.findAudioDriver(audio::AUDIO_DRIVER_OPENAL));
    registerBuiltInDrivers(registry);
    EXPECT_TRUE(registry.findAudioDriver(audio::AUDIO_DRIVER_OPENAL));
    // Of the graphics back-ends, Direct3D 9, Direct3D 8 and OpenGL are built in.
    for (uint32_t type : {0u, 1u, 2u, 3u}) {
        // Type 0 has no creator, although the built-in ones are registered by now. The conversion
        // to bool asks whether a callable creator came back.
        EXPECT_EQ(bool(registry.findVideoDriver(type)), type == video::DRIVER_DIRECT3D9 ||
                                                            type == video::DRIVER_DIRECT3D8 ||
                                                            type == video::DRIVER_OPENGL)
            << type;
    }

    // The two creators add 1 and 10, so the sum tells which ran: 10 means the second replaced the
    // first, 11 would mean that both were kept.
    int calls = 0;
    registry.registerVideoDriver(video::DRIVER_OPENGL,
                                 [&](const video::SVideoParams&, io::IVirtualFileSystem*) {
                                     calls += 1;
                                     // The cast gives the lambda the pointer return type that a
                                     // creator needs; a bare nullptr would have a type of its own.
                                     return static_cast<video::IDriver*>(nullptr);
                                 });
    registry.registerVideoDriver(video::DRIVER_OPENGL,
                                 [&](const video::SVideoParams&, io::IVirtualFileSystem*) {
                                     calls += 10;
                                     return static_cast<video::IDriver*>(nullptr);
                                 });
    registry.findVideoDriver(video::DRIVER_OPENGL)(video::SVideoParams(), nullptr);
    EXPECT_EQ(calls, 10);
    // Registering null empties the slot, so a built-in back-end can be switched off in this way.
    registry.registerVideoDriver(video::DRIVER_OPENGL, nullptr);
    EXPECT_FALSE(registry.findVideoDriver(video::DRIVER_OPENGL));
    registry.registerAudioDriver(audio::AUDIO_DRIVER_OPENAL, nullptr);
    EXPECT_FALSE(registry.findAudioDriver(audio::AUDIO_DRIVER_OPENAL));
}

// Each call makes a separate manager whose single reference belongs to the caller. A caller who
// wants it to receive events has to register it.
TEST_F(DeviceTest, SceneManagersAreNewRootsThatTheDeviceNeitherKeepsNorRegisters) {
    CDeviceWin32* device = makeDevice();
    scene::CSceneManager* first = device->createSceneManager();
    scene::CSceneManager* second = device->createSceneManager();
    ASSERT_NE(first, nullptr);
    EXPECT_NE(first, second);
    EXPECT_EQ(first->getReferenceCount(), 1);
    // No parent, no manager above it, no owner and a name id of -1: the manager is the top of its
    // own tree.
    EXPECT_EQ(first->getParent(), nullptr);
    EXPECT_EQ(first->getSceneManager(), nullptr);
    EXPECT_EQ(first->getCreationParams().getOwner(), nullptr);
    EXPECT_EQ(first->getCreationParams().getNameId(), -1);
    // Scene kinds are numbered apart from event kinds, so the same number can stand for an event
    // class elsewhere.
    EXPECT_EQ(first->getTypeId(), 23);
    EXPECT_TRUE(first->isKindOf(0));
    EXPECT_FALSE(first->isKindOf(5));
    EXPECT_EQ(first->getPeriod(), 0u);
    const uint32_t wanted = EVENT_CATEGORY_KEYBOARD | EVENT_CATEGORY_MOUSE | EVENT_CATEGORY_SCENE;
    // Masked first, so the manager may accept further categories without failing the test, but
    // these three must be among them.
    EXPECT_EQ(first->getEventCategoryMask() & wanted, wanted);
    first->release();
    second->release();
    device->release();
}

} // namespace
} // namespace tov

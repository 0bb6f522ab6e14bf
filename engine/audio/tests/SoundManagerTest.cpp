#include "engine/audio/SoundManager.h"
#include "engine/audio/NullAudioDriver.h"
#include "engine/platform/DeviceEvents.h"

#include <gtest/gtest.h>

namespace tov {
namespace audio {
namespace {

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

} // namespace
} // namespace audio
} // namespace tov

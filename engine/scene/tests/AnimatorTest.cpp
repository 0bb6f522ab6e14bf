#include "engine/scene/Animator.h"
#include "engine/core/PropertyData.h"
#include "engine/core/ReferenceCounted.h"
#include "engine/platform/TaskManager.h"
#include "engine/scene/BaseNode.h"
#include "engine/scene/SceneEvents.h"
#include "tests/support/SceneSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using tov::content::CCreationParams;
using tov::core::CName;
using tov::core::CRefHolder;
using tov::scene::CAnimator;
using tov::scene::CBaseNode;

using Log = std::vector<std::string>;

class AnimatorTest : public ::testing::Test {
protected:
    AnimatorTest() { owner->addPreListener(listener.get()); }

    Log log;
    CRefHolder<CBaseNode> owner{new CBaseNode(CCreationParams(), nullptr, nullptr)};
    CRefHolder<tov::test::CEventLog> listener{new tov::test::CEventLog(&log, "owner")};
    CRefHolder<tov::core::CTaskManager> tasks{new tov::core::CTaskManager()};
};

TEST_F(AnimatorTest, APlayIsReportedToTheOwnerAndOverAtOnceInsideAScene) {
    struct Case {
        const char* label;
        bool withTasks;
        const char* reported;
        Log expected;
    };
    const Case cases[] = {
        {"outside a scene", false, nullptr, {"owner 76 Fade"}},
        {"inside a scene", true, nullptr, {"owner 76 Fade", "owner 77 Fade"}},
        {"reported under another name", true, "Focus", {"owner 76 Focus", "owner 77 Focus"}},
    };
    for (const Case& c : cases) {
        log.clear();
        CRefHolder<CAnimator> animator(new CAnimator(CName("Fade")));
        animator->setOwner(owner.get());
        animator->play(c.withTasks ? tasks.get() : nullptr,
                       c.reported != nullptr ? CName(c.reported) : CName());
        EXPECT_EQ(log, c.expected) << c.label;
        EXPECT_EQ(animator->getPlayingState(), CName(c.reported != nullptr ? c.reported : "Fade")) << c.label;
        EXPECT_FALSE(animator->isRunning()) << c.label;
        // Nothing runs, so a stop reports nothing.
        log.clear();
        animator->stop(true);
        animator->stop(false);
        EXPECT_TRUE(log.empty()) << c.label;
    }
}

TEST_F(AnimatorTest, WithoutAnOwnerEventsGoNowhere) {
    CRefHolder<CAnimator> animator(new CAnimator(CName("Fade")));
    animator->play(tasks.get());
    EXPECT_TRUE(log.empty());
    // An owner that takes no scene events is not offered them.
    animator->setOwner(owner.get());
    owner->setEventCategoryMask(tov::EVENT_CATEGORY_MOUSE);
    animator->play(tasks.get());
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(animator->getEventCategoryMask(), 0x1020u);
}

TEST_F(AnimatorTest, ActionReportsAreForwardedToTheOwner) {
    CRefHolder<CAnimator> animator(new CAnimator(CName("Fade")));
    animator->setOwner(owner.get());
    tov::CEventSceneActionFinished* finished = new tov::CEventSceneActionFinished(nullptr, 250.0f, false);
    EXPECT_FALSE(animator->handleEvent(finished));
    finished->release();
    // Nothing was running: no finish of the animator follows.
    EXPECT_EQ(log, (Log{"owner 75"}));
}

TEST_F(AnimatorTest, AnAnimatorIsNamedThroughItsProperty) {
    CRefHolder<CAnimator> animator(new CAnimator(CName("Fade")));
    const tov::PropertyList& list = animator->getPropertyList();
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].getName(), tov::core::CString("Name"));
    EXPECT_EQ(tov::getPropertyName(list[0].get(animator.get())), CName("Fade"));
    list[0].set(animator.get(), tov::makePropertyData(tov::core::CString("Glow")));
    EXPECT_EQ(animator->getStateNameId(), CName("Glow"));
    EXPECT_EQ(animator->getStateName(), tov::core::CString("Glow"));
}

TEST_F(AnimatorTest, AClonePlaysTheSameStateForAnotherOwner) {
    const std::string text = "<SceneNode Type=\"BaseNode\"><States>"
                             "<State Name=\"Fade\" NextState=\"Idle\"><Animator Type=\"KeyFrame\"/></State>"
                             "</States></SceneNode>";
    CRefHolder<CBaseNode> node(new CBaseNode(CCreationParams(), nullptr, nullptr));
    ASSERT_TRUE(tov::test::loadSceneText(node.get(), text, nullptr));
    CAnimator* loaded = node->getStateAnimator(CName("Fade"));
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->getOwner(), node.get());
    CRefHolder<CAnimator> copy(loaded->clone());
    EXPECT_EQ(copy->getReferenceCount(), 1);
    EXPECT_EQ(copy->getOwner(), nullptr);
    EXPECT_EQ(copy->getStateNameId(), CName("Fade"));
    EXPECT_EQ(copy->getNextState(), CName("Idle"));
    EXPECT_EQ(copy->getContentSize(), loaded->getContentSize());
    EXPECT_EQ(loaded->getContentSize(), 1u);
}

} // namespace

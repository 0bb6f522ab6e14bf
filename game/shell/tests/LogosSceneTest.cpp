// The logos scene of a started game: its slides, their skipping, the cross-fade, the caption and
// the way on to the intro scene.
#include "game/shell/LogosScene.h"

#include "engine/core/Properties.h"
#include "engine/gui/SpriteNode.h"
#include "engine/platform/DeviceEvents.h"
#include "engine/scene/Animator.h"
#include "engine/scene/ControlNode.h"
#include "engine/scene/SceneManager.h"
#include "game/shell/GameController.h"
#include "game/shell/IntroScene.h"
#include "game/shell/LogosConfig.h"
#include "tests/support/GameSupport.h"
#include "tests/support/HostForms.h"
#include "tests/support/ImageFixtures.h"
#include "tests/support/LogCapture.h"
#include "tests/support/SceneFileWriter.h"
#include "tests/support/SceneSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using game::GLogosScene;
using namespace tov;
using tov::core::CName;
using tov::core::CRefHolder;
using tov::test::CLogCapture;

namespace {

// Two slides: 2000 ms that may be skipped, then 1500 ms that may not.
const char kTwoSlides[] = "<Logos><Logo Image=\"logos/a.png\" Time=\"2000\" Skippable=\"true\"/>"
                          "<Logo Image=\"logos/b.png\" Time=\"1500\"/></Logos>";

std::string pngFile(uint32_t seed) {
    const test::Bytes png =
        test::writePng(test::samplePngRecipe(test::PNG_FIXTURE_RGBA, 8, 4, 4, false, false, seed));
    return std::string(png.begin(), png.end());
}

class LogosSceneTest : public testing::Test {
protected:
    // Starts the game with the logos file (none when null) and lets the scene manager finish the
    // logos scene's entry, which shows the first slide.
    void start(const char* logos) {
        // The files have to be in place before init(), which opens the logos scene; the current
        // scene is read right after it. The intro scene's file is needed only when the slides are
        // over.
        m_world.writeFile("assets/scenes/LogosScene.tscn", test::writeLogosScene("GLogosScene"));
        m_world.writeFile("assets/scenes/IntroScene.tscn", test::writeEmptyScene("GIntroScene"));
        m_world.writeFile("assets/logos/a.png", pngFile(1));
        m_world.writeFile("assets/logos/b.png", pngFile(2));
        if (logos) {
            m_world.writeFile("assets/logos/Logos.xml", logos);
        }
        m_device = m_world.makeDevice();
        m_controller.set(new game::GGameController());
        ASSERT_TRUE(m_controller->init());
        m_logos = castTo<GLogosScene>(manager()->getCurrentScene());
        ASSERT_NE(m_logos, nullptr);
        tick(0);
    }

    scene::CSceneManager* manager() const { return m_controller->getSceneManager(); }
    // One time tick through the device, as the frame loop delivers it.
    void tick(uint32_t ms) {
        CEvent* event = new CEventTimeTick(ms);
        m_device->postEvent(event);
        // The event starts with a reference that belongs to this function; postEvent() does not
        // take it over, so it is released here.
        event->release();
    }
    // Offers a new event to the logos scene as the scene manager offers input; whether it was taken.
    bool offer(CEvent* event) {
        const bool taken = m_logos->dispatch(EVENT_PHASE_CHILDREN_THEN_HANDLER, event);
        event->release();
        return taken;
    }
    bool click() { return offer(new CEventMouseLeftButtonDown(10, 10)); }
    scene::CSpriteNode* sprite(const char* name) const {
        return castTo<scene::CSpriteNode>(
            m_logos->findChildByName(CName("Scene"), 1)->findChildByName(CName(name), 1));
    }
    // The state the sprite played last; empty when none.
    static std::string lastState(const scene::CSpriteNode* node) {
        for (const char* state : {"Swap", "Swap0"}) {
            const scene::CAnimator* animator = node->getStateAnimator(CName(state));
            // The null test matters: for a sprite that lacks the state and plays nothing, both
            // pointers would be null and the comparison alone would report a match.
            if (animator && node->getCurrentStateAnimator() == animator) {
                return state;
            }
        }
        return std::string();
    }
    // The intro scene when it is the current scene; null otherwise.
    game::GIntroScene* intro() const { return castTo<game::GIntroScene>(manager()->getCurrentScene()); }

    // Members go in reverse order, so the controller is released before the world it runs in.
    // m_device and m_logos are plain pointers and do not keep their objects alive.
    test::CGameTestWorld m_world;
    CRefHolder<game::GGameController> m_controller;
    test::CInspectableDevice* m_device = nullptr;
    GLogosScene* m_logos = nullptr;
};

TEST_F(LogosSceneTest, TheSlidesCrossFadeAndThenTheIntroSceneOpens) {
    // Made before start(), because the first slide is already shown, and logged, in there.
    CLogCapture log;
    start(kTwoSlides);
    EXPECT_TRUE(test::containsLine(log.lines(), "INF: GLogosScene::selectNextLogo() - Swap"));
    EXPECT_TRUE(test::containsLine(
        log.lines(), "INF: GLogosScene::selectNextLogo() - after createContent<scene::SAtlasTexture>"));
    scene::CSpriteNode* back = sprite("Logo1");
    scene::CSpriteNode* front = sprite("Logo2");
    EXPECT_EQ(back->getPosition(), core::CVector3d(0.0f, 0.0f, 1.0f));
    EXPECT_EQ(front->getPosition(), core::CVector3d(0.0f, 0.0f, 2.0f));
    EXPECT_TRUE(m_device->isRunInBackground());

    // The first slide: the front sprite had nothing to fade from.
    EXPECT_EQ(m_logos->getTimeLeft(), 2000);
    EXPECT_TRUE(m_logos->isSkippable());
    scene::SAtlasTexture* first = front->getAtlasTexture();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(back->getAtlasTexture(), nullptr);
    EXPECT_EQ(lastState(front), "Swap0");
    EXPECT_EQ(lastState(back), "Swap");
    // Showing a slide takes it off the list: one of the two is left.
    EXPECT_EQ(m_controller->getLogosConfig()->getSlides().size(), 1u);

    // Its time runs out: the second slide comes, the first image passes to the back sprite.
    tick(1990);
    // 2000 - 1990 leaves 10. The next run overshoots by 20 ms, and the second slide still gets its
    // full 1500: the excess is not carried over.
    EXPECT_EQ(m_logos->getTimeLeft(), 10);
    tick(30);
    EXPECT_EQ(m_logos->getTimeLeft(), 1500);
    EXPECT_FALSE(m_logos->isSkippable());
    // The same texture object moves to the back sprite and is not loaded again, which is why the
    // pointers are compared.
    EXPECT_EQ(back->getAtlasTexture(), first);
    ASSERT_NE(front->getAtlasTexture(), nullptr);
    EXPECT_NE(front->getAtlasTexture(), first);
    // Swap instead of Swap0, since this time there was an image to fade from.
    EXPECT_EQ(lastState(front), "Swap");
    EXPECT_TRUE(m_controller->getLogosConfig()->getSlides().empty());

    // After the last the back sprite keeps the last image a second longer.
    scene::SAtlasTexture* second = front->getAtlasTexture();
    tick(1510);
    EXPECT_TRUE(m_logos->isFinished());
    // The list is empty, so no slide sets the time; a fixed 1000 ms keeps the scene up while the
    // front sprite is empty.
    EXPECT_EQ(m_logos->getTimeLeft(), 1000);
    EXPECT_EQ(back->getAtlasTexture(), second);
    EXPECT_EQ(front->getAtlasTexture(), nullptr);
    tick(1000);
    // Exactly 0 ms are left here. The change needs a run that takes the time below 0, as the next
    // one does.
    EXPECT_EQ(intro(), nullptr);
    tick(30);
    ASSERT_NE(intro(), nullptr);
    EXPECT_EQ(intro()->getLoadingMode(), game::LoadMainMenu);
    EXPECT_TRUE(intro()->getLoadingTarget().empty());
}

TEST_F(LogosSceneTest, AClickOrEscapeEndsOnlyASkippableSlideAndReachesNoControl) {
    start(kTwoSlides);
    // A control of the scene that notes what it is offered.
    std::vector<std::string> seen;
    scene::CControlNode* control = new scene::CControlNode(content::CCreationParams(), m_logos, nullptr);
    // The scene it was built into holds the control from here on, so the pointer stays usable
    // after this release.
    control->release();
    CRefHolder<test::CEventLog> listener(new test::CEventLog(&seen, "control"));
    control->addPreListener(listener.get());

    EXPECT_TRUE(offer(new CEventMouseMove(10, 10)));
    EXPECT_TRUE(click());
    // Skipping sets the time left to 0 and takes the skippable mark away; the list itself changes
    // in the next run.
    EXPECT_EQ(m_logos->getTimeLeft(), 0);
    EXPECT_FALSE(m_logos->isSkippable());
    EXPECT_TRUE(click()) << "a second click is taken and changes nothing";
    EXPECT_EQ(m_logos->getTimeLeft(), 0);
    EXPECT_EQ(m_controller->getLogosConfig()->getSlides().size(), 1u) << "the slide ends at the next run";
    tick(30);
    EXPECT_EQ(m_logos->getTimeLeft(), 1500);

    // The second slide may not be skipped.
    EXPECT_TRUE(click());
    // A slide that may not be skipped still takes the click and Escape, without losing time; key
    // 13 is turned down.
    EXPECT_TRUE(offer(new CEventKeyUp(0, 27, false, false, false)));
    EXPECT_FALSE(offer(new CEventKeyUp(0, 13, false, false, false))) << "no key navigation";
    EXPECT_EQ(m_logos->getTimeLeft(), 1500);
    // The listener writes into seen, a local of this test, while the control lives on with the
    // scene, so it must be taken off before seen goes.
    control->removePreListener(listener.get());
    EXPECT_TRUE(test::containsLine(seen, "control 26")) << "other input reaches the controls";
    EXPECT_FALSE(test::containsLine(seen, "control 27"));
}

TEST_F(LogosSceneTest, EscapeSkipsASkippableSlide) {
    start(kTwoSlides);
    EXPECT_TRUE(offer(new CEventKeyUp(0, 27, false, false, false)));
    EXPECT_EQ(m_logos->getTimeLeft(), 0);
    EXPECT_FALSE(m_logos->isSkippable());
}

TEST_F(LogosSceneTest, WithoutSlidesTheIntroSceneOpensASecondAfterTheEntry) {
    start(nullptr);
    EXPECT_TRUE(m_logos->isFinished());
    EXPECT_EQ(sprite("Logo2")->getAtlasTexture(), nullptr);
    // The entry sets 1000 ms: 990 and 10 bring it to exactly 0, and only the run after that goes
    // below.
    tick(990);
    tick(10);
    EXPECT_EQ(intro(), nullptr) << "0 ms are left";
    tick(30);
    ASSERT_NE(intro(), nullptr);
    EXPECT_EQ(intro()->getLoadingMode(), game::LoadMainMenu);
}

TEST_F(LogosSceneTest, ASlideOfNoTimeGoesAtTheNextRun) {
    start("<Logos><Logo Image=\"logos/a.png\" Time=\"0\"/><Logo Image=\"logos/missing.png\" "
          "Time=\"900\"/></Logos>");
    EXPECT_EQ(m_logos->getTimeLeft(), 0);
    tick(30);
    // A missing image does not shorten the slide: its 900 ms count with an empty front sprite, and
    // the first image still moves to the back.
    EXPECT_EQ(m_logos->getTimeLeft(), 900);
    EXPECT_EQ(sprite("Logo2")->getAtlasTexture(), nullptr) << "an image that does not load shows nothing";
    EXPECT_NE(sprite("Logo1")->getAtlasTexture(), nullptr);
}

TEST_F(LogosSceneTest, ANegativeOrHugeSlideTimeIsClampedAtTheStart) {
    CLogCapture log;
    // Both times sit near the ends of the 32-bit range. Taken as it stands, -2147483647 less the
    // 30 ms of the next run would fall below the lowest value, -2147483648.
    start("<Logos><Logo Image=\"logos/a.png\" Time=\"-2147483647\"/><Logo Image=\"logos/b.png\" "
          "Time=\"2147483647\"/></Logos>");
    EXPECT_EQ(m_logos->getTimeLeft(), 0);
    // The countdown of the first slide would overflow here.
    tick(30);
    EXPECT_EQ(m_logos->getTimeLeft(), game::GLogosConfig::kMaxSlideTime);
    tick(static_cast<uint32_t>(game::GLogosConfig::kMaxSlideTime));
    tick(30);
    EXPECT_TRUE(m_logos->isFinished()) << "the second slide is shown for the longest time, not 24 days";
    // One line over all the runs, as the time is clamped when the file is read and not at each
    // tick.
    EXPECT_EQ(test::countLine(log.lines(), "WRN: Logos file: the time -2147483647 ms of slide "
                                           "\"logos/a.png\" is clamped to 0 ms"),
              1u);
}

TEST_F(LogosSceneTest, AnIntroSceneThatDoesNotOpenLeavesTheLogosOnScreen) {
    start(nullptr);
    // Removed after the start, so the failure comes when the logos scene asks for the file and not
    // during init().
    m_world.removeFile("assets/scenes/IntroScene.tscn");
    tick(1030);
    EXPECT_EQ(manager()->getCurrentScene(), m_logos);
    // Outside a task manager the scene no longer counts time as a task, so the opening is not
    // tried a second time.
    EXPECT_EQ(m_logos->core::ITask::getTaskManager(), nullptr) << "the task left";
}

TEST_F(LogosSceneTest, TheCaptionIsTheTitleOfTheDictionary) {
    struct Case {
        const char* name;
        const char* strings;
        const char* caption;
    };
    const Case cases[] = {
        {"with strings", "<Dictionary><s n=\"TitleName\">The Weather Game</s></Dictionary>",
         "The Weather Game"},
        {"without strings", nullptr, "Veltrane_Ostrelmark"},
    };
    for (const Case& c : cases) {
        // Each case has a world of its own instead of the fixture's, because the strings must be
        // there before init(), where the caption is set.
        test::CGameTestWorld world;
        if (c.strings) {
            world.writeFile("assets/strings/strings.xml", c.strings);
        }
        world.writeFile("assets/scenes/LogosScene.tscn", test::writeLogosScene("GLogosScene"));
        test::CInspectableDevice* device = world.makeDevice();
        CRefHolder<game::GGameController> controller(new game::GGameController());
        ASSERT_TRUE(controller->init()) << c.name;
        // The caption has to arrive both in the setting and in the window's title. Without a
        // strings file it falls back to a fixed name.
        EXPECT_EQ(test::utf8(device->getSettings()->getStringW("TitleCaption")), c.caption) << c.name;
        EXPECT_EQ(world.devices().windows().getWindowText(device->getWindow()), c.caption) << c.name;
    }
}

} // namespace

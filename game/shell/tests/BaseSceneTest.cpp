// The base of the game's scenes: its routing and defaults, sounds, aspect-ratio states, key
// navigation, ticking and the way into the intro scene.
#include "game/shell/BaseScene.h"

#include "engine/audio/SoundManager.h"
#include "engine/audio/SoundPack.h"
#include "engine/platform/DeviceEvents.h"
#include "engine/platform/DisplayModeList.h"
#include "engine/scene/ControlNode.h"
#include "engine/scene/SceneEvents.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/TemplateCollectionNode.h"
#include "engine/video/Driver.h"
#include "game/shell/GameController.h"
#include "game/shell/IntroScene.h"
#include "tests/support/GameSupport.h"
#include "tests/support/LogCapture.h"
#include "tests/support/SceneFileWriter.h"
#include "tests/support/SoundSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using game::GBaseScene;
using namespace tov;
using tov::core::CName;
using tov::core::CRefHolder;
using tov::test::CLogCapture;

namespace {

content::CCreationParams noParams() {
    return content::CCreationParams(nullptr, core::CStringW());
}

// A game scene that notes the transition and aspect-ratio states set on it (not the visual states
// of its focus).
class CProbeScene : public GBaseScene {
public:
    explicit CProbeScene(const char* name) : GBaseScene(noParams(), nullptr, nullptr) {
        setName(CName(name));
    }

    void setState(CName state, scene::StateFallbackFunction fallback) override {
        // find(...) == 0 is a prefix test: "NavBackTo" and "Ratio_4/3" are noted, while a state
        // with "Nav" further inside is not. Each state, noted or not, still goes on to the base
        // scene, so the probe behaves like a real scene.
        if (state.getString().find("Nav") == 0 || state.getString().find("Ratio") == 0) {
            states.push_back(state.getString().c_str());
        }
        GBaseScene::setState(state, fallback);
    }

    std::vector<std::string> states;

protected:
    ~CProbeScene() override = default;
};

// A control of the type id a button has, or of a plain control's.
class CTypedControl : public scene::CControlNode {
public:
    // Under parent, which holds its only reference; borrowed.
    static CTypedControl* create(scene::CBaseNode* parent, const char* name, int32_t typeId) {
        CTypedControl* control = new CTypedControl(parent, name, typeId);
        // Drops the reference that new gave, leaving the parent's. The parent must therefore not
        // be null, or the pointer returned below would have nothing keeping it alive.
        control->release();
        return control;
    }
    int32_t getTypeId() const override { return m_typeId; }
    // Answers for the chosen id as well as the kinds a control already has, so a handler that
    // looks for a button by type id accepts this node without a real button being built.
    bool isKindOf(int32_t typeId) const override {
        return typeId == m_typeId || CControlNode::isKindOf(typeId);
    }

protected:
    CTypedControl(scene::CBaseNode* parent, const char* name, int32_t typeId)
        : CControlNode(noParams(), parent, nullptr), m_typeId(typeId) {
        setName(CName(name));
    }
    ~CTypedControl() override = default;

private:
    int32_t m_typeId;
};

// Offers a new event to the scene's own handler; whether it was consumed.
bool offer(scene::CBaseNode* node, CEvent* event, int32_t phase = EVENT_PHASE_HANDLER_ONLY) {
    // The default phase asks the node's handler without its children; tests that need the children
    // to see the event first pass EVENT_PHASE_CHILDREN_THEN_HANDLER. The caller's reference is
    // released straight afterwards, so an event in a case table can be offered only once and must
    // not be read after this call.
    const bool consumed = node->dispatch(phase, event);
    event->release();
    return consumed;
}

// A device whose sound manager holds the cues "ButtonClick" and "Hit" over fake sounds.
struct SSoundingWorld {
    SSoundingWorld() {
        // The fake files come before the pack that names them. The pack says "click.wav" and the
        // file is "sounds/click.wav". Both cues belong to group 0, which lets takePlaying silence
        // them with one call.
        for (const char16_t* file : {u"sounds/click.wav", u"sounds/hit.wav"}) {
            sounds.addFile(file);
        }
        pack = sounds.loadPack(
            "<SoundPack><SoundCue Name=\"ButtonClick\" GroupID=\"0\"><Sound Filename=\"click.wav\"/>"
            "</SoundCue><SoundCue Name=\"Hit\" GroupID=\"0\"><Sound Filename=\"hit.wav\"/>"
            "</SoundCue></SoundPack>",
            false);
        pack->registerCues(manager());
    }
    audio::CSoundManager* manager() const { return device.device->getSoundManager(); }
    // The cues playing, by name, then all stopped.
    std::vector<std::string> takePlaying() {
        std::vector<std::string> playing;
        for (const char* cue : {"ButtonClick", "Hit"}) {
            if (manager()->isCuePlaying(CName(cue))) {
                playing.push_back(cue);
            }
        }
        // The stop and the tick after it keep the sound of one case out of the result of the next.
        // Reading the result therefore changes the state: a second call in a row would find
        // nothing playing.
        manager()->stopGroup(0);
        test::SSoundWorld::tick(manager(), 10);
        return playing;
    }

    // The order of these members matters. The device and the sound world are both built from the
    // driver, so it has to be declared first; destruction runs the other way, with the pack
    // released first and the driver's holder last.
    CRefHolder<test::CFakeSoundDriver> driver{new test::CFakeSoundDriver()};
    test::SAudioDeviceWorld device{driver.get()};
    test::SSoundWorld sounds{driver.get()};
    CRefHolder<audio::CSoundPack> pack;
};

TEST(GameAspectRatioTest, TheNearestRatioNamesTheState) {
    struct Case {
        int32_t width, height;
        const char* state;
    };
    // The cases go beyond exact ratios. 1300 x 1000 is 1.3, nearest to 4/3 (1.333). 2560 x 1080 is
    // about 2.37, wider than every known ratio, and still gets 16/9. 1550 x 1000 is 1.55, midway
    // between 3/2 and 16/10, and has to give 3/2. A height of 0 has no ratio and gives the empty
    // state.
    const Case cases[] = {{1024, 768, "Ratio_4/3"},  {1366, 768, "Ratio_16/9"},  {1280, 800, "Ratio_16/10"},
                          {1440, 960, "Ratio_3/2"},  {1300, 1000, "Ratio_4/3"},  {2560, 1080, "Ratio_16/9"},
                          {1550, 1000, "Ratio_3/2"}, {1920, 1080, "Ratio_16/9"}, {1000, 0, ""}};
    for (const Case& c : cases) {
        EXPECT_EQ(game::getAspectRatioState(core::CSize(c.width, c.height)).getString(), c.state)
            << c.width << "x" << c.height;
    }
}

TEST(BaseSceneTest, ANewDriverGivesTheSceneTheStateOfTheScreensRatio) {
    SSoundingWorld world;
    CDevice* device = world.device.device.get();
    // The display's 1280 x 800 is 1.6 and the window's 1366 x 768 about 1.78, so the state the
    // scene receives shows which of the two sizes was used.
    device->getDisplayModeList()->setDisplayMode(video::SVideoMode{1280, 800, 32});
    CRefHolder<CProbeScene> scene(new CProbeScene("s"));
    struct Case {
        bool fullscreen;
        const char* state;
    };
    // Windowed the driver's 1366 x 768 counts, fullscreen the display's 1280 x 800.
    for (const Case& c : {Case{false, "Ratio_16/9"}, Case{true, "Ratio_16/10"}}) {
        video::SVideoParams params;
        params.windowSize = core::CSize(1366, 768);
        params.fullscreen = c.fullscreen;
        ASSERT_TRUE(device->initVideo(params));
        // Cleared after initVideo and just before the event, so that the single state expected
        // below can come only from the event offered here. The event is not consumed, which leaves
        // it for other nodes.
        scene->states.clear();
        EXPECT_FALSE(offer(scene.get(), new CEventVideoDriverCreated(device->getDriver())));
        EXPECT_EQ(scene->states, std::vector<std::string>{c.state}) << c.fullscreen;
    }
}

TEST(BaseSceneTest, PointerEventsNoChildTakesStayInTheScene) {
    CRefHolder<CProbeScene> scene(new CProbeScene("s"));
    // A plain control takes none of these events, so although the children are asked first, the
    // answer is the scene's own.
    CTypedControl::create(scene.get(), "plain", 5);
    struct Case {
        const char* name;
        CEvent* event;
        bool consumed;
    };
    CLogCapture log;
    const Case cases[] = {
        {"move", new CEventMouseMove(5, 5), true},
        {"left down", new CEventMouseLeftButtonDown(5, 5), true},
        {"left up", new CEventMouseLeftButtonUp(5, 5), true},
        {"right up", new CEventMouseRightButtonUp(5, 5), true},
        {"right down", new CEventMouseRightButtonDown(5, 5), false},
        {"key down", new CEventKeyDown(0, 27, false, false, false), false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(offer(scene.get(), c.event, EVENT_PHASE_CHILDREN_THEN_HANDLER), c.consumed) << c.name;
    }
    // Six events leave one line in all, so a handler that starts to log, or logs twice, fails
    // here.
    EXPECT_EQ(log.lines(), (std::vector<std::string>{"INF: IN BASE SCENE"}));
}

// A scene shown inside another one, as the play scene shows its interface over the field: the
// pointer events its controls leave go on to the nodes and the scene around it.
TEST(BaseSceneTest, PointerEventsGoOnFromASceneInsideAnotherScene) {
    CRefHolder<scene::CSceneNode> field(new scene::CSceneNode(noParams(), nullptr, nullptr));
    CRefHolder<CProbeScene> overlay(new CProbeScene("interface"));
    overlay->setParent(field.get());
    CTypedControl::create(overlay.get(), "plain", 5);
    struct Case {
        const char* name;
        CEvent* event;
    };
    CLogCapture log;
    const Case cases[] = {
        {"move", new CEventMouseMove(5, 5)},
        {"left down", new CEventMouseLeftButtonDown(5, 5)},
        {"left up", new CEventMouseLeftButtonUp(5, 5)},
        {"right up", new CEventMouseRightButtonUp(5, 5)},
    };
    for (const Case& c : cases) {
        // A scene without a parent consumes these same four events, as the test before shows. Here
        // the parent makes the difference: a scene that kept them would cut the field off from the
        // pointer.
        EXPECT_FALSE(offer(overlay.get(), c.event, EVENT_PHASE_CHILDREN_THEN_HANDLER)) << c.name;
    }
    EXPECT_EQ(log.lines(), (std::vector<std::string>{"INF: IN BASE SCENE"}));
    // Unlinks the overlay by hand, so that the two holders release nodes that no longer refer to
    // each other.
    overlay->setParent(nullptr);
}

TEST(BaseSceneTest, ButtonsSoundWhenClickedAndHovered) {
    SSoundingWorld world;
    CRefHolder<CProbeScene> scene(new CProbeScene("s"));
    scene::CBaseNode* button = CTypedControl::create(scene.get(), "button", 9);
    scene::CBaseNode* plain = CTypedControl::create(scene.get(), "plain", 5);
    struct Case {
        const char* name;
        CEvent* event;
        std::vector<std::string> playing;
    };
    // A button sounds on its click and its hover but not on its press, while the press of a list
    // item plays the click even though the node is no button. None of the events is consumed, so
    // the sound is a side effect and later handlers still get their turn.
    const Case cases[] = {
        {"a button's click", new CEventSceneNotifyClick(button), {"ButtonClick"}},
        {"a button's hover", new CEventSceneNotifyHoverSet(nullptr, button), {"Hit"}},
        {"a control's click", new CEventSceneNotifyClick(plain), {}},
        {"a control's hover", new CEventSceneNotifyHoverSet(nullptr, plain), {}},
        {"a button's press", new CEventSceneNotifyPress(button), {}},
        {"a list item's press", new CEventSceneNotifyListItemPress(plain, 2, CName("slot")), {"ButtonClick"}},
    };
    for (const Case& c : cases) {
        EXPECT_FALSE(offer(scene.get(), c.event)) << c.name;
        EXPECT_EQ(world.takePlaying(), c.playing) << c.name;
    }
}

TEST(BaseSceneTest, TheDefaultHandlersLogAndLeaveTheEventsOn) {
    CRefHolder<CProbeScene> scene(new CProbeScene("s"));
    scene::CBaseNode* node = CTypedControl::create(scene.get(), "field", 5);
    struct Case {
        CEvent* event;
        const char* line;
    };
    // For the focus, value and list events the logged name is that of the node concerned: the node
    // gaining the focus when it is set, the one losing it when it is killed. A null line means
    // that the event has to pass without any log output.
    const Case cases[] = {
        {new CEventApplicationClose(), "INF: Application Close, scene cleanup: GBaseSceneNode"},
        {new CEventSceneNotifyMessageBoxResult(2), "INF: Message box result: 2"},
        {new CEventSceneNotifyFocusSet(nullptr, node), "INF: Node was focused: field"},
        {new CEventSceneNotifyFocusKill(node, nullptr), "INF: Node was unfocused: field"},
        {new CEventSceneNotifyValueChanged(node), "INF: Value was changed: field"},
        {new CEventSceneNotifyListItemPress(node, 0, CName("x")), "INF: List item was pressed: field"},
        {new CEventSceneNotifyListItemHover(node, 0), "INF: List item was hovered: field"},
        {new CEventWindowActivate(false), nullptr},
        {new CEventSceneNotifyHoverKill(node, nullptr), nullptr},
    };
    for (const Case& c : cases) {
        // Read before the offer, which releases the event; the id is then still there to name the
        // failing case.
        const int32_t id = c.event->getTypeId();
        CLogCapture log;
        EXPECT_FALSE(offer(scene.get(), c.event)) << id;
        EXPECT_EQ(log.lines(), c.line ? std::vector<std::string>{c.line} : std::vector<std::string>{}) << id;
    }
}

// Two game scenes under a scene manager, the second entered from the first.
struct SSceneChain {
    SSceneChain() {
        // A scene change is only requested by these calls, and run(0) lets the manager carry it
        // out. The first scene has to be current before the second can be entered from it, hence a
        // run after each step.
        manager->switchToScene(first.get());
        manager->run(0);
        manager->navigateTo(first.get(), second.get());
        manager->run(0);
    }

    CRefHolder<CProbeScene> first{new CProbeScene("first")};
    CRefHolder<CProbeScene> second{new CProbeScene("second")};
    // Released first: it holds the scenes.
    CRefHolder<scene::CSceneManager> manager{new scene::CSceneManager(noParams(), nullptr, nullptr)};
};

TEST(BaseSceneTest, EscapeAndEnterGoBackOnlyWithKeyNavigation) {
    struct Case {
        const char* name;
        bool keyNavigation;
        uint32_t key;
        bool back;
    };
    const Case cases[] = {
        {"Escape", true, 27, true},
        {"Enter", true, 13, true},
        {"another key", true, 65, false},
        {"Escape, no navigation", false, 27, false},
        {"Enter, no navigation", false, 13, false},
    };
    for (const Case& c : cases) {
        // Each case gets a chain of its own, because going back changes the current scene and
        // would spoil the start of the next case.
        SSceneChain chain;
        ASSERT_EQ(chain.manager->getCurrentScene(), chain.second.get()) << c.name;
        chain.second->setKeyNavigation(c.keyNavigation);
        // Entering the second scene may already have left navigation states on both probes; they
        // are cleared so that only what the key causes is compared.
        chain.first->states.clear();
        chain.second->states.clear();
        EXPECT_EQ(offer(chain.second.get(), new CEventKeyUp(0, c.key, false, false, false)), c.back)
            << c.name;
        chain.manager->run(0);
        EXPECT_EQ(chain.manager->getCurrentScene(), c.back ? chain.first.get() : chain.second.get())
            << c.name;
        EXPECT_EQ(chain.second->states,
                  c.back ? std::vector<std::string>{"NavBackFrom"} : std::vector<std::string>{})
            << c.name;
        EXPECT_EQ(chain.first->states,
                  c.back ? std::vector<std::string>{"NavBackTo"} : std::vector<std::string>{})
            << c.name;
    }
}

TEST(BaseSceneTest, TheSceneTicksOnItsTaskManagerWhileCurrentAndCountsOnlyWithTheFocus) {
    SSceneChain chain;
    // The scene entered runs on its own task manager, the scene left on none.
    EXPECT_EQ(chain.second->core::ITask::getTaskManager(), chain.second->scene::CSceneNode::getTaskManager());
    EXPECT_NE(chain.second->core::ITask::getTaskManager(), nullptr);
    EXPECT_EQ(chain.first->core::ITask::getTaskManager(), nullptr);
    EXPECT_EQ(chain.second->getPeriod(), 30u);

    chain.second->setFocus(false);
    // Without the focus run still returns true, so the scene stays scheduled, but the 40 are not
    // counted. With the focus 40 and 25 add up to 65; the earlier 40 is not made up for.
    EXPECT_TRUE(chain.second->run(40));
    EXPECT_EQ(chain.second->getElapsedTime(), 0);
    chain.second->setFocus(true);
    chain.second->run(40);
    chain.second->run(25);
    EXPECT_EQ(chain.second->getElapsedTime(), 65);
}

// A started game whose current scene is a game scene, for the way into the intro scene.
class IntroWayTest : public testing::Test {
protected:
    void SetUp() override {
        // The first scene's file has to be in place before init, which makes a scene current. If
        // that scene were no GBaseScene the cast would give null and the assertion would end the
        // test here.
        m_world.writeFile("assets/scenes/LogosScene.tscn", test::writeEmptyScene("GLogosScene"));
        m_world.makeDevice();
        m_controller.set(new game::GGameController());
        ASSERT_TRUE(m_controller->init());
        m_scene = dynamic_cast<GBaseScene*>(manager()->getCurrentScene());
        ASSERT_NE(m_scene, nullptr);
    }

    scene::CSceneManager* manager() const { return m_controller->getSceneManager(); }

    // Declared before the controller, so that the controller's reference is released while the
    // world still exists.
    test::CGameTestWorld m_world;
    CRefHolder<game::GGameController> m_controller;
    GBaseScene* m_scene = nullptr;
};

TEST_F(IntroWayTest, AMissingOrWrongIntroSceneLeavesTheSceneWithOneLine) {
    struct Case {
        const char* name;
        std::string file;
    };
    // An empty string stands for a file that is not there. The second file loads properly but its
    // root is a plain scene node, so the failure comes from the type and not from loading.
    const Case cases[] = {{"missing", ""}, {"a plain scene", test::writeEmptyScene("SceneNode")}};
    for (const Case& c : cases) {
        if (c.file.empty()) {
            m_world.removeFile("assets/scenes/IntroScene.tscn");
        } else {
            m_world.writeFile("assets/scenes/IntroScene.tscn", c.file);
        }
        CLogCapture log;
        EXPECT_FALSE(m_scene->navigateToIntroScene(game::LoadMap, "x")) << c.name;
        std::vector<std::string> lines = log.lines();
        // The content manager names a missing file first.
        if (c.file.empty()) {
            ASSERT_FALSE(lines.empty()) << c.name;
            EXPECT_EQ(lines[0], "ERR: Content file not found: scenes/IntroScene.tscn") << c.name;
            // With the content manager's own line removed, both cases are held to the same rule:
            // exactly one further line, at ERR, that names the scene file.
            lines.erase(lines.begin());
        }
        ASSERT_EQ(lines.size(), 1u) << c.name;
        EXPECT_EQ(lines[0].rfind("ERR: ", 0), 0u) << c.name;
        EXPECT_NE(lines[0].find("scenes/IntroScene.tscn"), std::string::npos) << c.name;
        // A failed navigation must leave the old scene current, so the program still has a screen
        // to show.
        EXPECT_EQ(manager()->getCurrentScene(), m_scene) << c.name;
    }
}

TEST_F(IntroWayTest, TheIntroSceneTakesTheModeAndTheTarget) {
    m_world.writeFile("assets/scenes/IntroScene.tscn", test::writeEmptyScene("GIntroScene"));
    CRefHolder<scene::CTemplateCollectionNode> templates(
        new scene::CTemplateCollectionNode(noParams(), nullptr, nullptr));
    // A collection is set beforehand so that the null expected at the end proves that the way into
    // the intro scene removed it; without this line the check would prove nothing.
    m_controller->getOverlaySceneManager()->setTemplateCollection(templates.get());
    CLogCapture log;
    ASSERT_TRUE(m_scene->navigateToIntroScene(game::LoadLevel, "levels/3/"));
    EXPECT_EQ(test::countErrorLines(log.lines()), 0u);
    // No run is needed before this: unlike navigateTo in the chain above, navigateToIntroScene has
    // the intro scene current by the time it returns. The cast also checks that the scene is of
    // the right type before its mode and target are read.
    game::GIntroScene* intro = castTo<game::GIntroScene>(manager()->getCurrentScene());
    ASSERT_NE(intro, nullptr);
    EXPECT_EQ(intro->getLoadingMode(), game::LoadLevel);
    EXPECT_EQ(intro->getLoadingTarget(), "levels/3/");
    EXPECT_EQ(m_controller->getOverlaySceneManager()->getTemplateCollection(), nullptr);
}

} // namespace

// The level start panel, the dialogue opened over the level, the focused object and the object
// by place.
#include "game/play/GamePlayScene.h"

#include "engine/gui/SpriteNode.h"
#include "engine/gui/TextNode.h"
#include "engine/io/Dictionary.h"
#include "engine/platform/EngineServices.h"
#include "engine/scene/SceneManager.h"
#include "engine/video/AtlasTexture.h"
#include "game/shell/GameController.h"
#include "game/story/DialogScene.h"
#include "tests/support/ControlSupport.h"
#include "tests/support/LevelObjectSupport.h"
#include "tests/support/LogCapture.h"
#include "tests/support/PlaySceneSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace tov;
using tov::test::CLogCapture;
using tov::test::textOf;

namespace {

// The name of the image a sprite shows, after the last "/"; "none" without one.
std::string imageOf(scene::CBaseNode* node) {
    // A node that is no sprite and a sprite without a frame both end as "none", so the caller can
    // compare one string in every case.
    const scene::CSpriteNode* sprite = castTo<scene::CSpriteNode>(node);
    const scene::SAtlasTexture* frame = sprite != nullptr ? sprite->getAtlasTexture() : nullptr;
    if (frame == nullptr) {
        return "none";
    }
    const std::string name = core::CString(frame->getCreationParams().getName()).c_str();
    // "images/loading scene/22.jpg" becomes "22.jpg". A name without a slash is kept whole, since
    // npos + 1 wraps to 0.
    return name.substr(name.find_last_of('/') + 1);
}

// What the focus did to the level's objects, and how a test names them.
std::vector<std::string>* g_focus = nullptr;
// Empty until the test can tell its objects apart. While it is empty nothing is recorded, so focus
// changes during the load stay out of the list.
std::function<const char*(const game::CUniversalObjectNode*)> g_who;

// Stands in for a level object and records each focus call before passing it to the base class, so
// the object still behaves as usual. The records go through the globals above, because the factory
// creates these objects during the load.
class CFocusTracedObject : public game::CUniversalObjectNode {
public:
    using CUniversalObjectNode::CUniversalObjectNode;
    void onFocusLost(bool flag) override {
        note("lost");
        CUniversalObjectNode::onFocusLost(flag);
    }
    void onFocusGained(bool flag) override {
        note("gained");
        CUniversalObjectNode::onFocusGained(flag);
    }

private:
    void note(const char* what) const {
        if (g_focus != nullptr && g_who) {
            g_focus->push_back(std::string(what) + " " + g_who(this));
        }
    }
};

class LevelStartTest : public testing::Test {
protected:
    // Looks the panel up anew at each call, so it follows the level loaded last. A level with a
    // "start_panel" must be loaded first, since the panel is used without a null check.
    scene::CBaseNode* panelPart(const char* name) const {
        return world.interfacePart("start_panel")->findChildByName(core::CName(name), 1);
    }

    test::SPlaySceneWorld world;
};

} // namespace

TEST_F(LevelStartTest, EachLevelHasItsBackgroundTitleAndText) {
    for (const char* image : {"11.jpg", "22.jpg", "33.jpg"}) {
        world.writeImage(std::string("images/loading scene/") + image);
    }
    CDictionary* dictionary = getEngineServices()->getDictionary();
    dictionary->setText("Level", u"Level #p");
    // Level 12 alone gets a text. The other levels show their missing key between percent signs,
    // which also proves that the key is built from the level number.
    dictionary->setText("Level12Text", u"The twelfth");
    struct Case {
        int32_t level;
        const char* background;
        const char* text;
    };
    // The borders of the backgrounds are 17 and 18, 30 and 31, 43 and 44, and 45 and 46. Level 46
    // has no background and is the one case where the final panel is expected; the comparison in
    // the loop also checks that the others do not have it.
    const Case cases[] = {
        {1, "11.jpg", "%Level1Text%"},   {12, "11.jpg", "The twelfth"},   {17, "11.jpg", "%Level17Text%"},
        {18, "22.jpg", "%Level18Text%"}, {30, "22.jpg", "%Level30Text%"}, {31, "33.jpg", "%Level31Text%"},
        {43, "33.jpg", "%Level43Text%"}, {44, "11.jpg", "%Level44Text%"}, {45, "11.jpg", "%Level45Text%"},
        {46, "none", "%Level46Text%"},
    };
    for (const Case& c : cases) {
        world.controller->setLevelIndex(c.level - 1);
        test::CTestPlayScene* scene = world.load(test::SPlayLevel());
        ASSERT_NE(scene, nullptr) << c.level;
        EXPECT_TRUE(scene->isStartPanelShown()) << c.level;
        EXPECT_TRUE(world.interfacePart("start_panel")->isVisible()) << c.level;
        EXPECT_EQ(imageOf(panelPart("bg")), c.background) << "level " << c.level;
        EXPECT_EQ(textOf(panelPart("level")), "Level " + std::to_string(c.level)) << c.level;
        EXPECT_EQ(textOf(panelPart("text")), c.text) << c.level;
        EXPECT_EQ(scene->isFinalLevelPanel(), c.level == 46) << c.level;
    }
}

TEST_F(LevelStartTest, TheStartStockIsWrittenQuietlyAndTheKindsTheLevelLacksAreClosed) {
    test::SPlayLevel level;
    level.objects =
        "<GameConfiguration>" + test::objectConfigEntry("farm", {"default"}) + "</GameConfiguration>";
    level.levelObjects = {test::levelObjectDesc("farm", 10, 10)};
    // The properties switch off sun and wind and say nothing of the other kinds, which must
    // therefore stay open.
    level.properties = R"(<int Name="startGold" Value="120"/><int Name="startWood" Value="40"/>)"
                       R"(<int Name="startFood" Value="7"/><bool Name="sun_button" Value="false"/>)"
                       R"(<bool Name="wind_button" Value="false"/>)";
    // The first arrival is run by hand so that its cues can be examined below.
    test::CTestPlayScene* scene = world.make(level);
    scene->preview(true);
    EXPECT_EQ(scene->getGold(), 120);
    EXPECT_EQ(scene->getWood(), 40);
    EXPECT_EQ(scene->getFood(), 7);
    EXPECT_EQ(textOf(world.interfacePart("gold_text")), "120");
    EXPECT_EQ(textOf(world.interfacePart("food_text")), "7");
    // The start stock of 120, 40 and 7 is put in place without counting as collected, so it cannot
    // add to the level's totals. The missing "Add_Resource" cue and the star that shows no state
    // check the same quiet path.
    EXPECT_EQ(scene->getCollectedGold() + scene->getCollectedWood() + scene->getCollectedFood(), 0);
    const std::vector<std::string> cues = world.takeCues();
    EXPECT_EQ(std::count(cues.begin(), cues.end(), "Add_Resource"), 0);
    EXPECT_EQ(test::takeShown(world.interfacePart("gold_text")->findChildByName(core::CName("star"), 1)), "");

    scene::CBaseNode* panel = world.interfacePart("active_panel");
    for (const char* kind : {"farm", "mill", "mine", "lumbercamp", "sun", "lightning", "wind"}) {
        const bool closed = std::string(kind) == "sun" || std::string(kind) == "wind";
        const std::string marker = std::string("close_") + kind;
        // A visible "close_" marker means the kind is closed: "close_sun" is shown,
        // "close_lightning" is hidden.
        EXPECT_EQ(panel->findChildByName(core::CName(marker.c_str()), 1)->isVisible(), closed) << kind;
    }
    // Nothing of the play field is hittable under the panel.
    ASSERT_NE(scene->getLevelObject(0), nullptr);
    EXPECT_FALSE(scene->getLevelObject(0)->getCanBeHit());
    EXPECT_FALSE(scene->getLevelSceneNode()->findChildByName(core::CName("bg"), 1)->getCanBeHit());
    EXPECT_FALSE(scene->getHumanController()->getCanBeHit());
}

TEST_F(LevelStartTest, TheFocusedObjectLosesThenGainsTheFocusAndNoneBringsTheNormalCursor) {
    std::vector<std::string> focus;
    g_focus = &focus;
    // The class has to be known to the factory before the load, because the level below names it
    // for both objects.
    world.factory->registerClass(core::CStringW(u"FocusTracedObject"),
                                 [](const content::CCreationParams& params) -> scene::CBaseNode* {
                                     return new CFocusTracedObject(params, nullptr, nullptr);
                                 });
    world.writeImage("levels/common/cursor.png");
    test::SPlayLevel level;
    level.objects =
        "<GameConfiguration>" + test::objectConfigEntry("farm", {"default"}) + "</GameConfiguration>";
    // Both nearest to the road point 0.
    level.levelObjects = {
        test::SSceneNodeDesc("FocusTracedObject", "farm", {{"vector3d", "Position", "10;10;0"}}),
        test::SSceneNodeDesc("FocusTracedObject", "farm", {{"vector3d", "Position", "20;10;0"}})};
    test::CTestPlayScene* scene = world.load(level);
    game::CUniversalObjectNode* first = scene->getLevelObject(0);
    game::CUniversalObjectNode* second = scene->getLevelObject(1);
    ASSERT_NE(second, nullptr);
    ASSERT_EQ(first->getPlace(), second->getPlace());
    // Two objects share the point, and the lookup returns the one with the lower index. A place
    // without an object, here -5, gives null.
    EXPECT_EQ(scene->getObjectByPlace(first->getPlace()), first) << "the first object on the point";
    EXPECT_EQ(scene->getObjectByPlace(-5), nullptr);

    const auto who = [first](const game::CUniversalObjectNode* object) {
        return object == first ? "1" : "2";
    };
    g_who = who;
    scene->setFocusedObject(first);
    // Focusing the same object again is not skipped. The three calls give "gained 1", then "lost
    // 1" and "gained 1", then "lost 1" and "gained 2": the old object loses the focus before the
    // new one gains it.
    scene->setFocusedObject(first);
    scene->setFocusedObject(second);
    EXPECT_EQ(focus, (std::vector<std::string>{"gained 1", "lost 1", "gained 1", "lost 1", "gained 2"}));
    EXPECT_EQ(scene->getFocusedObject(), second);
    // Moving the focus between objects sets no cursor; the change to null further down does.
    EXPECT_TRUE(world.takeCursors().empty());
    focus.clear();
    scene->setFocusedObject(nullptr);
    EXPECT_EQ(focus, std::vector<std::string>{"lost 2"});
    EXPECT_EQ(scene->getFocusedObject(), nullptr);
    EXPECT_EQ(world.takeCursors(), std::vector<std::string>{"cursor.png 2 2"});
    // The list is local to this test, while the world and its objects live until the fixture is
    // destroyed. Clearing both globals keeps a late focus call from writing into a list that is
    // gone.
    g_focus = nullptr;
    g_who = nullptr;
}

TEST_F(LevelStartTest, ADialogueOpensOverTheLevel) {
    world.files.writeFile("assets/scenes/DialogScene.tscn", test::writeEmptyScene("GDialogScene", "dialog"));
    test::CTestPlayScene* scene = world.load(test::SPlayLevel());
    scene::CSceneManager* manager = world.controller->getSceneManager();
    // The level has to be the current scene before the dialogue opens, as the dialogue takes the
    // current scene as its previous one.
    manager->switchToScene(scene, scene::getNavToName());
    scene->showDialog("Dialog1", u"little hero", u"WORM");
    scene::CSceneNode* current = manager->getCurrentScene();
    ASSERT_NE(castTo<game::GDialogScene>(current), nullptr);
    EXPECT_EQ(current->getPreviousScene(), scene) << "pushed over the level";
}

TEST_F(LevelStartTest, ADialogueSceneThatDoesNotLoadOrIsNoDialogueSaysSoAndStays) {
    test::CTestPlayScene* scene = world.load(test::SPlayLevel());
    scene::CSceneManager* manager = world.controller->getSceneManager();
    manager->switchToScene(scene, scene::getNavToName());
    struct Case {
        const char* name;
        const char* file;
    };
    // The order matters: both cases share one world, and the second writes the dialogue file. Run
    // the other way round, the "no file" case would find it.
    const Case cases[] = {{"no file", nullptr}, {"another scene", "SceneNode"}};
    for (const Case& c : cases) {
        if (c.file != nullptr) {
            world.files.writeFile("assets/scenes/DialogScene.tscn", test::writeEmptyScene(c.file, "other"));
        }
        CLogCapture log;
        scene->showDialog("Dialog1", u"a", u"b");
        // A file that is missing and a file that loads as another kind of scene end alike: the
        // level stays current and the same error line is logged.
        EXPECT_EQ(manager->getCurrentScene(), scene) << c.name;
        const std::vector<std::string> lines = log.lines();
        EXPECT_NE(std::find(lines.begin(), lines.end(),
                            "ERR: Can't open the dialogue scene scenes/DialogScene.tscn"),
                  lines.end())
            << c.name;
    }
}

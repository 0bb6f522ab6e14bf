// The hover feedback: the build panel's hint, the bubbles of objects and bubble buttons, enemies,
// clouds under the take cursor, and what leaving undoes.
#include "game/play/GamePlayScene.h"

#include "engine/scene/SceneEvents.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/TemplateCollectionNode.h"
#include "game/level/WeatherNames.h"
#include "game/objects/LevelParts.h"
#include "game/objects/WeatherNode.h"
#include "game/shell/GameController.h"
#include "tests/support/LevelObjectSupport.h"
#include "tests/support/PlayInteractionSupport.h"
#include "tests/support/PlaySceneSupport.h"
#include "tests/support/SceneFileWriter.h"
#include "tests/support/SceneSupport.h"

#include <gtest/gtest.h>

#include <string>

using namespace tov;

namespace {

// The cursor images the scene may ask for while hovering. The constructor writes them as files,
// and the names return at the start of the entries that takeCursors() yields.
const char* const kCursorFiles[] = {"cursor_take.png",  "cursor.png",        "cursor_hit.png",
                                    "cursor_build.png", "cursor_attack.png", "cursor_heal.png"};

// Hover events are handed straight to the scene's two handlers, without a mouse or hit testing, so
// a test can hover any node, even one that is out of reach. The handlers' results and the nodes
// they change are then compared.
class HoverFeedbackTest : public testing::Test {
protected:
    HoverFeedbackTest() {
        // Registered before any level loads, because the farm is built from this class and
        // object() casts to it unchecked.
        test::registerButtonedObject(world.factory.get());
        for (const char* file : kCursorFiles) {
            world.writeImage(std::string("levels/common/") + file);
        }
    }

    // A farm with a title.
    test::CTestPlayScene* load() {
        test::SPlayLevel level;
        // The farm is the level's one described object, so object(0) is the farm throughout.
        level.levelObjects = {test::buttonedObjectDesc("farm", 100, 0)};
        level.objects = test::configXml(
            test::objectXml("farm", test::stageXml("farm_stage1"), test::keyXml("nameTitle", "Farm")));
        level.interface = test::interactionInterfaceNodes();
        scene = world.load(level);
        // Throws away the cursors set during loading, so that later calls return just what a hover
        // or a leave caused.
        world.takeCursors();
        return scene;
    }
    // The entered node is the event's second argument; the first is left null. The event is
    // reference counted, so the creator's reference is released once the handler has answered.
    // Returns whether the scene consumed the event.
    bool hover(scene::CBaseNode* node) {
        CEventSceneNotifyHoverSet* event = new CEventSceneNotifyHoverSet(nullptr, node);
        const bool consumed = scene->OnEventSceneNotifyHoverSet(event);
        event->release();
        return consumed;
    }
    // The mirror of hover(): the node being left is the first argument here, and nothing is
    // entered in its place.
    bool leave(scene::CBaseNode* node) {
        CEventSceneNotifyHoverKill* event = new CEventSceneNotifyHoverKill(node, nullptr);
        const bool consumed = scene->OnEventSceneNotifyHoverKill(event);
        event->release();
        return consumed;
    }
    // A plain node named name under the interface.
    scene::CBaseNode* node(const char* name) {
        // The interface node is the parent and keeps the node alive, which is why the creator's
        // reference can be dropped below and the plain pointer still be returned.
        scene::CBaseNode* made =
            new scene::CBaseNode(content::CCreationParams(), world.interfaceNode(), nullptr);
        made->setName(core::CName(name));
        made->release();
        return made;
    }
    scene::CBaseNode* panel() const { return world.interfacePart("active_panel"); }
    scene::CBaseNode* panelPart(const std::string& name) const {
        return panel()->findChildByName(core::CName(name.c_str()), 1);
    }
    // The hint inside the build panel. It shares its name with the building bubble, which is
    // reached through world.interfacePart("bubble"); the two must not be mixed up.
    scene::CBaseNode* hint() const { return panelPart("bubble"); }
    void openPanel(bool open) {
        panel()->applyState(core::CName(open ? "open" : "close"), nullptr, core::CName());
    }
    test::CButtonedObject* object(uint32_t index) const {
        return static_cast<test::CButtonedObject*>(scene->getLevelObject(index));
    }

    test::SPlaySceneWorld world;
    test::CTestPlayScene* scene = nullptr;
};

TEST_F(HoverFeedbackTest, ABuildButtonOfTheOpenPanelShowsItsHintBesideItUnlessItsKindIsClosed) {
    struct Case {
        const char* kind;
        float depth;
        // The title the kind's bubble fills.
        const char* title;
    };
    // The four building kinds fill "title", the four weather kinds "title_mid". The depth climbs
    // by one per kind from 500 to 505, then snow and lightning share 506.
    const Case cases[] = {
        {"farm", 500, "title"},       {"mine", 501, "title"},          {"mill", 502, "title"},
        {"lumbercamp", 503, "title"}, {"sun", 504, "title_mid"},       {"wind", 505, "title_mid"},
        {"snow", 506, "title_mid"},   {"lightning", 506, "title_mid"},
    };
    load();
    for (const Case& c : cases) {
        const std::string kind = c.kind;
        scene::CBaseNode* button = panelPart(kind + "_build");
        // Read before hovering, as the hint is placed relative to it.
        const core::CVector3d place = button->getPosition();

        openPanel(false);
        // Hidden by hand, so that the check does not depend on how the hint was loaded.
        hint()->setVisible(false);
        // The event is consumed even when no hint appears, both here and for a closed kind.
        EXPECT_TRUE(hover(button)) << kind;
        EXPECT_FALSE(hint()->isVisible()) << kind << " on a closed panel";

        openPanel(true);
        // The visible marker alone suppresses the hint: neither the level's flag nor the button is
        // changed here.
        panelPart("close_" + kind)->setVisible(true);
        EXPECT_TRUE(hover(button)) << kind;
        EXPECT_FALSE(hint()->isVisible()) << kind << " closed";

        panelPart("close_" + kind)->setVisible(false);
        EXPECT_TRUE(hover(button)) << kind;
        EXPECT_TRUE(hint()->isVisible()) << kind;
        // The offset is 30 across and 10 down the y value from the button, while the depth comes
        // from the kind and not from the button. A farm button at (x, y) puts the hint at (x + 30,
        // y + 10, 500).
        EXPECT_EQ(hint()->getPosition(), core::CVector3d(place.x + 30, place.y + 10, c.depth)) << kind;
        EXPECT_TRUE(panelPart("bubble")->findChildByName(core::CName(c.title), 1)->isVisible()) << kind;

        EXPECT_TRUE(leave(button)) << kind;
        EXPECT_FALSE(hint()->isVisible()) << kind;
    }
}

TEST_F(HoverFeedbackTest, LeavingABuildButtonOnlyHidesTheHint) {
    load();
    scene->getEnemyController()->spawnEnemy(core::CString("ogre"), 1);
    scene::CBaseNode* button = object(0)->addBubbleButton(scene->getLevelSceneNode(), "upgrade_farm");
    // Object, enemy and bubble button are hovered in turn without a leave between them. The scene
    // keeps the three separately, so a later hover does not replace an earlier one.
    hover(object(0));
    hover(scene->getEnemyController()->getEnemy(0));
    hover(button);
    openPanel(true);
    // Hovered last, so that the leave below has a hint to hide while the other three are still
    // remembered.
    hover(panelPart("mill_build"));
    leave(panelPart("mill_build"));
    EXPECT_FALSE(hint()->isVisible());
    // Had the build button's leave run on into the general clean-up, these three would be null and
    // the bubble hidden.
    EXPECT_EQ(scene->getHoveredObject(), object(0));
    EXPECT_EQ(scene->getHoveredEnemy(), scene->getEnemyController()->getEnemy(0));
    EXPECT_EQ(scene->getBubbleAnchor(), button);
    EXPECT_TRUE(world.interfacePart("bubble")->isVisible());

    // Leaving anything else forgets all three and closes the building bubble.
    EXPECT_FALSE(leave(node("elsewhere")));
    EXPECT_EQ(scene->getHoveredObject(), nullptr);
    EXPECT_EQ(scene->getHoveredEnemy(), nullptr);
    EXPECT_EQ(scene->getBubbleAnchor(), nullptr);
    EXPECT_FALSE(world.interfacePart("bubble")->isVisible());
}

// Unlike leaving an unrelated node, leaving the object itself is consumed. It hides the simple
// bubble and drops the hovered object together.
TEST_F(HoverFeedbackTest, AHoveredObjectShowsItsBubbleAndLeavingItHidesIt) {
    load();
    EXPECT_TRUE(hover(object(0)));
    EXPECT_EQ(scene->getHoveredObject(), object(0));
    EXPECT_TRUE(world.interfacePart("simple_bubble")->isVisible());
    EXPECT_TRUE(leave(object(0)));
    EXPECT_FALSE(world.interfacePart("simple_bubble")->isVisible());
    EXPECT_EQ(scene->getHoveredObject(), nullptr);
}

TEST_F(HoverFeedbackTest, ABubbleButtonAnchorsTheBuildingBubbleWhichAStockChangeRebuildsThere) {
    load();
    scene::CBaseNode* button = object(0)->addBubbleButton(scene->getLevelSceneNode(), "add_warrior_farm");
    button->setPosition(core::CVector3d(300, 400, 5));
    // One short of what the warrior needs: at 4 food its text is dark red, at 5 it is black.
    scene->setFood(4);
    EXPECT_TRUE(hover(button));
    scene::CBaseNode* bubble = world.interfacePart("bubble");
    // The bubble takes x and y from the button but has a depth of its own, so the button's 5
    // becomes 2000.
    EXPECT_EQ(bubble->getPosition(), core::CVector3d(300, 400, 2000));
    EXPECT_EQ(bubble->findChildByName(core::CName("text_warrior"), 1)->getTintColor().color, 0xFFAA0000u);

    // Moving the button alone does not move the bubble. The stock change below rebuilds it from
    // the remembered anchor's present position, without a new hover.
    button->setPosition(core::CVector3d(10, 20, 5));
    scene->addFood(1);
    EXPECT_EQ(bubble->getPosition(), core::CVector3d(10, 20, 2000));
    EXPECT_EQ(bubble->findChildByName(core::CName("text_warrior"), 1)->getTintColor().color, 0xFF000000u);
}

TEST_F(HoverFeedbackTest, TheAddWarriorButtonOpensTheBuildingBubble) {
    load();
    // A plain node of this name is enough: it belongs to no object and has no class of its own, so
    // the scene recognises it by name.
    scene::CBaseNode* button = node("add_warrior_button");
    EXPECT_TRUE(hover(button));
    EXPECT_EQ(scene->getBubbleAnchor(), button);
    EXPECT_TRUE(world.interfacePart("bubble")->isVisible());
}

// The enemy is looked up by the hovered node's name, so hovering a warrior that carries an enemy's
// name marks both. The warrior needs a template with a "timing" part, since that is where its own
// mark shows.
TEST_F(HoverFeedbackTest, AnEnemyNamedLikeAWarriorIsHoveredToo) {
    // The warrior's look, with the bar its hover shows.
    core::CRefHolder<scene::CTemplateCollectionNode> templates(
        new scene::CTemplateCollectionNode(content::CCreationParams(), nullptr, nullptr));
    core::CRefHolder<scene::CBaseNode> look(
        new scene::CBaseNode(content::CCreationParams(), nullptr, nullptr));
    test::loadSceneText(look.get(),
                        test::writeSceneFile(test::SSceneNodeDesc(
                            "BaseNode", "warrior", {}, {test::SSceneNodeDesc("StateProbe", "timing")})),
                        world.factory.get());
    templates->addTemplate(look.get());
    // Installed before the warrior is added, so that the warrior gets a template root with the bar
    // in it.
    world.controller->getSceneManager()->setTemplateCollection(templates.get());
    load();
    scene->getEnemyController()->spawnEnemy(core::CString("ogre"), 1);
    scene->getHumanController()->addWarrior();
    scene::CBaseNode* enemy = scene->getEnemyController()->getEnemy(0);
    // The one link between the two units: from here on the hovered warrior's name also leads to
    // the enemy.
    scene->getHumanController()->getWarrior(0)->setName(enemy->getName());
    // Drops the cursors of loading and spawning; the next call must return the attack cursor
    // alone.
    world.takeCursors();
    EXPECT_TRUE(hover(scene->getHumanController()->getWarrior(0)));
    EXPECT_EQ(scene->getHoveredEnemy(), enemy);
    EXPECT_EQ(world.takeCursors(), std::vector<std::string>{"cursor_attack.png 4 20"})
        << "the enemy is marked";
    scene::CBaseNode* bar =
        game::findDirectChild(scene->getHumanController()->getWarrior(0)->getTemplateRoot(), "timing");
    // A substring search, because the probe may have been shown other states as well.
    EXPECT_NE(test::takeShown(bar).find("micro_visible"), std::string::npos) << "and so is the warrior";
    // Leaving unmarks both: each gives the normal cursor back.
    EXPECT_FALSE(leave(enemy));
    EXPECT_EQ(world.takeCursors(), (std::vector<std::string>{"cursor.png 2 2", "cursor.png 2 2"}));
    EXPECT_EQ(scene->getHoveredEnemy(), nullptr);
    // Taken off the manager while the local holder still keeps the collection alive.
    world.controller->getSceneManager()->setTemplateCollection(nullptr);
}

TEST_F(HoverFeedbackTest, ACloudLightsUpUnderTheTakeCursor) {
    load();
    // Creation can yield null, hence the assertion before the cloud is hovered.
    game::GWeatherNode* cloud = scene->createWeatherNode(game::WEATHER_RAIN);
    ASSERT_NE(cloud, nullptr);
    EXPECT_TRUE(hover(cloud));
    EXPECT_EQ(world.takeCursors(), std::vector<std::string>{"cursor_take.png 2 2"});
    EXPECT_TRUE(leave(cloud));
    EXPECT_EQ(world.takeCursors(), std::vector<std::string>{"cursor.png 2 2"});
}

TEST_F(HoverFeedbackTest, LeavingAFieldObjectWithAHitPartHidesItAndIsNotConsumed) {
    load();
    scene::CBaseNode* rock = node("rock");
    scene::CBaseNode* hit = test::addNamedNode(rock, "hit");
    // Shown by hand, since no hover comes before the leave and there would be nothing to hide.
    scene->findFocusBubble()->setVisible(true);
    // The result is false although the leave does three things: it hides the hit part, hides the
    // focus bubble and restores the cursor. An unconsumed event is therefore no sign that nothing
    // happened.
    EXPECT_FALSE(leave(rock));
    EXPECT_FALSE(hit->isVisible());
    EXPECT_FALSE(scene->findFocusBubble()->isVisible());
    EXPECT_EQ(world.takeCursors(), std::vector<std::string>{"cursor.png 2 2"});
}

TEST_F(HoverFeedbackTest, LeavingASkillButtonHidesTheFocusBubble) {
    load();
    // Plain nodes again, so the names decide. "add_warrior" is a different name from the
    // "add_warrior_button" that opens the building bubble.
    for (const char* name : {"speedButton", "stormButton", "add_warrior"}) {
        scene->findFocusBubble()->setVisible(true);
        EXPECT_FALSE(leave(node(name))) << name;
        EXPECT_FALSE(scene->findFocusBubble()->isVisible()) << name;
    }
    // The counter-check: a node with neither a hit part nor one of these names leaves the focus
    // bubble on.
    scene->findFocusBubble()->setVisible(true);
    leave(node("other"));
    EXPECT_TRUE(scene->findFocusBubble()->isVisible());
}

} // namespace

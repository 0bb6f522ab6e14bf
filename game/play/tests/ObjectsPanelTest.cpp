// The objects panel that shows the inventory, and the field hit switch.
#include "game/play/GamePlayScene.h"

#include "engine/gui/SpriteNode.h"
#include "engine/gui/TextNode.h"
#include "game/objects/WeatherNode.h"
#include "game/units/EnemyControllerNode.h"
#include "game/units/HumanControllerNode.h"
#include "game/units/WarriorNode.h"
#include "tests/support/LevelObjectSupport.h"
#include "tests/support/LogCapture.h"
#include "tests/support/PlaySceneSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using game::GGamePlayScene;
using namespace tov;

namespace {

scene::CBaseNode* child(const scene::CBaseNode* node, const char* name) {
    return node->findChildByName(core::CName(name), 1);
}

// A slot as "<name> <x> <shown|hidden> <count>[+]" ("+" while the number and its decoration show),
// then " [<states>]" when states were played on it, then " icon" while its sprite has a frame.
std::string describeSlot(scene::CBaseNode* slot) {
    // The number's node is used without a check, so each slot described here must have a "count"
    // child. The x is cut to a whole number, which keeps the texts short.
    const scene::CTextNode* count = castTo<scene::CTextNode>(child(slot, "count"));
    std::string text = std::string(slot->getName().getString().c_str()) + " " +
                       std::to_string(static_cast<int>(slot->getPosition().x)) + " " +
                       (slot->isVisible() ? "shown" : "hidden") + " " +
                       core::CString(count->getText()).c_str();
    // The number and its decoration are meant to appear and vanish together. When they differ the
    // text gets a "?", which no expectation contains, so the comparison fails.
    const bool countShown = count->isVisible() && child(slot, "count_text")->isVisible();
    const bool countHidden = !count->isVisible() && !child(slot, "count_text")->isVisible();
    text += countShown ? "+" : countHidden ? "" : "?";
    // Reading the states also clears them: describing a slot twice reports in the second text only
    // what was played in between.
    const std::string states = test::takeShown(slot);
    if (!states.empty()) {
        text += " [" + states + "]";
    }
    const scene::CSpriteNode* icon = castTo<scene::CSpriteNode>(child(slot, "hg"));
    // A hidden slot can still report an icon, since emptying one does not remove its texture.
    if (icon != nullptr && icon->getAtlasTexture() != nullptr) {
        text += " icon";
    }
    return text;
}

// The tests change the inventory through the scene and read the panel back as text, one line per
// slot, so that number, place, visibility and played states are compared at once.
class ObjectsPanelTest : public testing::Test {
protected:
    // Also called by the table tests at the start of each case, to get a fresh level with an empty
    // inventory. Pictures exist for A to G only, which is what makes "Z" a kind without an icon.
    void SetUp() override {
        for (const char* kind : {"A", "B", "C", "D", "E", "F", "G"}) {
            world.writeImage(std::string("images/interface/Objects/") + kind + ".png");
        }
        scene = world.load(test::SPlayLevel());
        ASSERT_NE(scene, nullptr);
        // Drops the cues of the load, so a test sees just its own.
        world.takeCues();
    }

    // The first six children of the panel, by child index, described; their notes cleared.
    std::vector<std::string> panel() {
        // The slots are read by child index, not by name. Sliding renames the slots but leaves
        // their order among the children, so the index follows the same node throughout.
        scene::CBaseNode* objects = world.interfacePart("objects");
        std::vector<std::string> slots;
        for (uint32_t i = 0; i < 6; ++i) {
            slots.push_back(describeSlot(objects->getChild(i)));
        }
        return slots;
    }

    test::SPlaySceneWorld world;
    // Points at the level loaded last; a test that loads its own replaces it.
    test::CTestPlayScene* scene = nullptr;
};

} // namespace

TEST_F(ObjectsPanelTest, AddingOpensTheNextSlotOrRaisesItsNumber) {
    struct Case {
        const char* name;
        std::function<void(GGamePlayScene*)> before;
        std::function<void(GGamePlayScene*)> change;
        std::vector<std::string> cues;
        std::vector<std::string> slots;
    };
    // Only the pointer to the name is captured, which is enough because the callers pass literals.
    const auto add = [](const char* kind, int32_t count) {
        return [kind, count](GGamePlayScene* s) { s->addInventoryObject(kind, count); };
    };
    const auto nothing = [](GGamePlayScene*) {};
    const std::vector<std::string> closed = {"1 100 hidden 1", "2 200 hidden 1", "3 300 hidden 1",
                                             "4 400 hidden 1", "5 500 hidden 1", "6 600 hidden 1"};
    // Starts from six closed slots and replaces those given by index, so a case names only what
    // differs.
    const auto with = [&closed](std::vector<std::pair<int, std::string>> changed) {
        std::vector<std::string> slots = closed;
        for (const auto& [index, text] : changed) {
            slots[index] = text;
        }
        return slots;
    };
    const auto sixKinds = [](GGamePlayScene* s) {
        for (const char* kind : {"A", "B", "C", "D", "E", "F"}) {
            s->addInventoryObject(kind, 2);
        }
    };
    // All six hold two pieces. The number is displayed from two upwards, hence the "+" here and
    // its absence on slots that hold one.
    const std::string full[] = {"1 100 shown 2+ icon", "2 200 shown 2+ icon", "3 300 shown 2+ icon",
                                "4 400 shown 2+ icon", "5 500 shown 2+ icon", "6 600 shown 2+ icon"};
    // Opening plays "open" and happens for a new kind only; more of a held kind just raises the
    // number, 1 + 2 = 3. A kind without a loadable icon still sounds the cue but leaves its slot
    // closed. With six kinds held the panel no longer changes at all, not even for a kind it
    // shows.
    const Case cases[] = {
        {"one of a new kind", nothing, add("A", 1), {"Add_invent"}, with({{0, "1 100 shown 1 [open] icon"}})},
        {"two more of it", add("A", 1), add("A", 2), {"Add_invent"}, with({{0, "1 100 shown 3+ icon"}})},
        {"three of a new kind",
         add("A", 1),
         add("B", 3),
         {"Add_invent"},
         with({{0, "1 100 shown 1 icon"}, {1, "2 200 shown 3+ [open] icon"}})},
        {"a kind whose icon does not load",
         add("A", 1),
         add("Z", 1),
         {"Add_invent"},
         with({{0, "1 100 shown 1 icon"}})},
        {"a seventh kind",
         sixKinds,
         add("G", 1),
         {},
         std::vector<std::string>(std::begin(full), std::end(full))},
        {"more of a kind while six are held",
         sixKinds,
         add("A", 1),
         {},
         std::vector<std::string>(std::begin(full), std::end(full))},
    };
    for (const Case& c : cases) {
        SetUp();
        c.before(scene);
        world.takeCues();
        // Called for its side effect: it clears the "open" states of the preparation, so that a
        // state in the expected texts comes from the change under test.
        panel();
        c.change(scene);
        EXPECT_EQ(world.takeCues(), c.cues) << c.name;
        EXPECT_EQ(panel(), c.slots) << c.name;
    }
    // The inventory keeps what the panel could not show.
    EXPECT_EQ(scene->getInventoryCount("A"), 3);
}

TEST_F(ObjectsPanelTest, TakingLowersTheNumberOrEmptiesTheSlotAndSlidesTheLaterOnes) {
    struct Case {
        const char* name;
        // Added in this order, which decides the slot each kind gets.
        std::vector<std::pair<const char*, int32_t>> held;
        const char* kind;
        // Unsigned and allowed to exceed what is held: 0xFFFFFFFF empties a slot of 7.
        uint32_t count;
        // The first slots by child index; the others stay closed.
        std::vector<std::string> slots;
    };
    const std::vector<std::pair<const char*, int32_t>> four = {{"A", 1}, {"B", 1}, {"C", 1}, {"D", 1}};
    const std::vector<std::pair<const char*, int32_t>> seven = {{"A", 2}, {"B", 2}, {"C", 2}, {"D", 2},
                                                                {"E", 2}, {"F", 2}, {"G", 2}};
    // An emptied slot is hidden, its number goes back to 1, and it takes the name and place of the
    // last occupied slot. For B of four, child 1 becomes "4" at 400, while C and D become "2" and
    // "3" and play the state of that name. Their x is still 300 and 400 because no pass has run to
    // slide them. With seven held, the freed sixth slot stays hidden and G does not move in.
    const Case cases[] = {
        {"5 less 2", {{"A", 5}}, "A", 2, {"1 100 shown 3+ icon"}},
        {"3 less 2", {{"A", 3}}, "A", 2, {"1 100 shown 1 icon"}},
        {"2 less 2", {{"A", 2}}, "A", 2, {"1 100 hidden 1 icon"}},
        {"all of 7", {{"A", 7}}, "A", 0xFFFFFFFFu, {"1 100 hidden 1 icon"}},
        {"a kind not held", {{"A", 2}}, "Q", 1, {"1 100 shown 2+ icon"}},
        {"the last of four",
         four,
         "D",
         1,
         {"1 100 shown 1 icon", "2 200 shown 1 icon", "3 300 shown 1 icon", "4 400 hidden 1 icon"}},
        {"the second of four",
         four,
         "B",
         1,
         {"1 100 shown 1 icon", "4 400 hidden 1 icon", "2 300 shown 1 [2] icon", "3 400 shown 1 [3] icon"}},
        {"the first of seven",
         seven,
         "A",
         2,
         {"6 600 hidden 1 icon", "1 200 shown 2+ [1] icon", "2 300 shown 2+ [2] icon",
          "3 400 shown 2+ [3] icon", "4 500 shown 2+ [4] icon", "5 600 shown 2+ [5] icon"}},
        {"the seventh, which has no slot",
         seven,
         "G",
         2,
         {"1 100 shown 2+ icon", "2 200 shown 2+ icon", "3 300 shown 2+ icon", "4 400 shown 2+ icon",
          "5 500 shown 2+ icon", "6 600 shown 2+ icon"}},
    };
    const char* const closed[] = {"1 100 hidden 1", "2 200 hidden 1", "3 300 hidden 1",
                                  "4 400 hidden 1", "5 500 hidden 1", "6 600 hidden 1"};
    for (const Case& c : cases) {
        SetUp();
        for (const auto& [kind, count] : c.held) {
            scene->addInventoryObject(kind, count);
        }
        // Clears the opening states, so that the numbers in brackets can only come from the slide.
        panel();
        world.takeCues();
        // Addresses the panel directly; the later tests reach it through removeInventoryObject.
        scene->removeInventoryIcon(c.kind, c.count);
        std::vector<std::string> expected = c.slots;
        // Slots beyond those listed were never opened, so they still have their original name,
        // place and number.
        for (size_t i = expected.size(); i < 6; ++i) {
            expected.push_back(closed[i]);
        }
        EXPECT_EQ(panel(), expected) << c.name;
        // Taking is silent, unlike adding.
        EXPECT_TRUE(world.takeCues().empty()) << c.name;
    }
}

TEST_F(ObjectsPanelTest, ANameThatWouldLeaveTheIconFolderOpensNoSlot) {
    // An icon there, which the name would reach through "images/interface/Objects/".
    world.writeImage("images/secret.png");
    const std::vector<std::string> closed = panel();
    // From the icon folder, two steps up lead to "images/", where the picture lies. The other two
    // names try the same with backslashes and with a detour through a folder "a".
    for (const char* name : {"../../secret", "..\\..\\secret", "a/../../../secret"}) {
        // A new capture per name, so exactly one error line is expected each time.
        test::CLogCapture log;
        scene->addInventoryObject(name, 1);
        EXPECT_EQ(panel(), closed) << name;
        EXPECT_EQ(log.lines(),
                  std::vector<std::string>{std::string("ERR: Refused a name from data: ") + name})
            << name;
        EXPECT_EQ(scene->getInventoryCount(name), 1) << name << ": the inventory still holds it";
    }
    scene->addInventoryObject("A", 1);
    // The three refused names occupy the first three places of the inventory. A is thus the fourth
    // kind and opens the slot at child index 3, leaving the first three closed.
    EXPECT_EQ(describeSlot(world.interfacePart("objects")->getChild(3)), "4 400 shown 1 [open] icon")
        << "the next kind opens after the places of those whose icon did not load";
}

TEST_F(ObjectsPanelTest, APanelOfFewerSlotsIsNeverAddressedBeyondThem) {
    test::SPlayLevel level;
    level.interface = test::playInterfaceNodes();
    for (test::SSceneNodeDesc& node : level.interface) {
        if (node.name == "objects") {
            // Removes the children from the third up to, but not including, the last. Two slots
            // and the final "tmp" node remain, so an index one past the slots would land on "tmp".
            node.children.erase(node.children.begin() + 2, node.children.end() - 1);
        }
    }
    scene = world.load(level);
    ASSERT_EQ(world.interfacePart("objects")->getChildCount(), 3u);
    // C is the third kind and finds no slot; only the inventory knows of it.
    for (const char* kind : {"A", "B", "C"}) {
        scene->addInventoryObject(kind, 1);
    }
    scene::CBaseNode* objects = world.interfacePart("objects");
    for (uint32_t i = 0; i < 2; ++i) {
        test::takeShown(objects->getChild(i));
    }
    // Both A's slot and B's are affected: the first becomes "2", hidden at 200, and the second
    // becomes "1" and plays that state, still standing at 200.
    scene->removeInventoryObject("A", 1);
    EXPECT_EQ(describeSlot(objects->getChild(0)), "2 200 hidden 1 icon");
    EXPECT_EQ(describeSlot(objects->getChild(1)), "1 200 shown 1 [1] icon");
    // The node behind the slots keeps its name, so the renumbering stopped at the last real slot
    // although three kinds were held.
    EXPECT_EQ(objects->getChild(2)->getName(), core::CName("tmp"));
    EXPECT_EQ(scene->getInventoryCount("C"), 1);
}

TEST_F(ObjectsPanelTest, TheHitSwitchTurnsThePlayFieldOffAndOnButNotTheInterface) {
    test::SSeededRandom random(4242);
    test::SPlayLevel level;
    level.objects =
        "<GameConfiguration>" + test::objectConfigEntry("tree", {"grown"}) + "</GameConfiguration>";
    level.levelObjects = {test::levelObjectDesc("tree", 0, 0), test::levelObjectDesc("tree", 100, 0)};
    scene = world.load(level);
    game::CHumanControllerNode* humans = scene->getHumanController();
    ASSERT_NE(humans, nullptr);
    humans->addWarrior();
    humans->addWarrior();
    game::CEnemyControllerNode* enemies = scene->getEnemyController();
    enemies->spawnEnemy("ogre", 1);
    enemies->spawnEnemy("ogre", 2);
    game::GWeatherNode* flying = scene->createWeatherNode(game::WEATHER_RAIN);
    game::GWeatherNode* parked = scene->createWeatherNode(game::WEATHER_SUN);
    // Made unselectable but hittable by hand. The switch passes over such a cloud, so its flag
    // must survive both directions.
    parked->setSelectable(false);
    parked->setCanBeHit(true);

    // On the human side the controller and its warriors are all switched. On the enemy side only
    // the enemies are, and their controller belongs to the untouched nodes below.
    std::vector<scene::CBaseNode*> field = {child(scene->getLevelSceneNode(), "bg"),
                                            flying,
                                            humans,
                                            humans->getWarrior(0),
                                            humans->getWarrior(1),
                                            enemies->getEnemy(0),
                                            enemies->getEnemy(1),
                                            scene->getLevelObject(0),
                                            scene->getLevelObject(1)};
    std::vector<scene::CBaseNode*> untouched = {parked, enemies,
                                                child(world.interfacePart("active_panel"), "farm_build")};
    // One digit per node in list order, so a failed comparison points at the node whose flag is
    // wrong.
    const auto hittable = [](const std::vector<scene::CBaseNode*>& nodes) {
        std::string flags;
        for (const scene::CBaseNode* node : nodes) {
            flags += node->getCanBeHit() ? "1" : "0";
        }
        return flags;
    };
    // The start panel left the field as it was loaded unhittable.
    scene->setFieldCanBeHit(true);
    // Both starting states are asserted, since the zeros and ones that follow prove nothing if a
    // flag was already off.
    ASSERT_EQ(hittable(field), "111111111");
    ASSERT_EQ(hittable(untouched), "111");
    scene->setFieldCanBeHit(false);
    EXPECT_EQ(hittable(field), "000000000");
    EXPECT_EQ(hittable(untouched), "111");
    scene->setFieldCanBeHit(true);
    EXPECT_EQ(hittable(field), "111111111");

    // A pause takes the field with it, unless a cloud is carried.
    scene->setPaused(true);
    EXPECT_EQ(hittable(field), "000000000");
    scene->setPaused(false);
    EXPECT_EQ(hittable(field), "111111111");
    // With a cloud in hand the pause itself still takes effect, as isPaused shows, but the field
    // stays hittable.
    scene->setCarriedCloud(flying);
    scene->setPaused(true);
    EXPECT_TRUE(scene->isPaused());
    EXPECT_EQ(hittable(field), "111111111");
}

// Follows two slots by pointer through two removals, then opens the one that was emptied last and
// checks which node the opening acted on.
TEST_F(ObjectsPanelTest, ASlidSlotOpenedAgainPlaysItsOwnOpening) {
    test::SPlayLevel level;
    level.interface = test::playInterfaceNodes();
    for (test::SSceneNodeDesc& node : level.interface) {
        if (node.name == "objects") {
            // The last child of the panel is changed rather than a slot. Its last state gets a
            // tint that appears on the slot when it opens, which makes the target of the opening
            // visible.
            test::SSceneNodeDesc& holder = node.children.back();
            holder.states.back().animators =
                R"(<StartAnimator Type="SetProps"><color Name="TintColor" Value="80ffffff"/></StartAnimator>)";
        }
    }
    scene = world.load(level);
    for (const char* kind : {"A", "B", "C", "D"}) {
        scene->addInventoryObject(kind, 1);
    }
    scene::CBaseNode* objects = world.interfacePart("objects");
    // Pointers are taken before anything is removed, because the names will change: after B goes,
    // C's slot is "2" and D's is "3"; after C goes, D's is "2" and C's is "3".
    scene::CBaseNode* slotC = objects->getChild(2);
    scene::CBaseNode* slotD = objects->getChild(3);
    scene->removeInventoryObject("B", 1);
    scene->removeInventoryObject("C", 1);
    ASSERT_EQ(slotC->getName(), core::CName("3"));
    // Two kinds are held, A and D, so E takes the third place, which now belongs to the node that
    // first showed C.
    scene->addInventoryObject("E", 1);
    EXPECT_TRUE(slotC->isVisible());
    EXPECT_EQ(slotC->getTintColor().color, 0x80FFFFFFu) << "the opening acts on the slot that plays it";
    // D's slot bore the name "3" between the two removals. An opening still tied to that earlier
    // bearer would tint this node instead.
    EXPECT_EQ(slotD->getTintColor().color, 0xFFFFFFFFu);
}

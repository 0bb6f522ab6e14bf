// The farm, lumber camp and mine building classes and the plain object and tower, built directly
// (no scene file can name them): their class pattern, the set-up with its buttons, upgrades and
// levels, the marker and the focus bubble, speed-ups, timers and the worker cycles with their
// shared site images.

#include "game/objects/ProductionBuildingNodes.h"

#include "engine/gui/ButtonNode.h"
#include "engine/gui/SpriteNode.h"
#include "engine/gui/TextNode.h"
#include "engine/io/Dictionary.h"
#include "engine/platform/EngineServices.h"
#include "engine/scene/NodeFactory.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/SceneNode.h"
#include "game/level/GameConfiguration.h"
#include "game/objects/ObjectBuildingNodes.h"
#include "game/units/PeopleNode.h"
#include "tests/support/LevelObjectSupport.h"
#include "tests/support/LogCapture.h"
#include "tests/support/MathPrinters.h"
#include "tests/support/NodeClassSupport.h"
#include "tests/support/SoundSupport.h"
#include "tests/support/XmlSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using game::GBuildingNode;
using game::GFarmNode;
using game::GLumberCampNode;
using game::GMineNode;
using game::GProductionBuildingNode;
using game::GWorkSiteBuildingNode;
using tov::content::CCreationParams;
using tov::core::CName;
using tov::core::CRefHolder;
using tov::core::CVector3d;
using tov::scene::CBaseNode;
using tov::scene::CControlNode;
using tov::test::partDesc;
using tov::test::probeDesc;
using tov::test::SSceneNodeDesc;
using tov::test::takeShown;
using Calls = std::vector<std::string>;

// A people node whose walker operations are the recording walker's, each overriding the people
// node's own.
class CWalkingPeople : public game::GPeopleNode, public tov::test::CFakeWalker {
public:
    using game::GPeopleNode::GPeopleNode;

    // Both bases declare these operations, so each override here settles which one runs: the
    // recorder's. Calls made through the people node type land in the recorder, and the people
    // node's own walking code stays out of the tests.
    bool update(uint32_t elapsedMs) override { return CFakeWalker::update(elapsedMs); }
    void walkPath(int32_t fromPoint, int32_t toPoint, game::GGraphMov* graph,
                  const CVector3d& offset) override {
        CFakeWalker::walkPath(fromPoint, toPoint, graph, offset);
    }
    void goToPoint(int32_t destination, game::GGraphMov* graph, const CVector3d& offset) override {
        CFakeWalker::goToPoint(destination, graph, offset);
    }
    void setAnimationPrefix(const tov::core::CString& prefix) override {
        CFakeWalker::setAnimationPrefix(prefix);
    }
    void setDirection(const tov::core::CString& direction) override { CFakeWalker::setDirection(direction); }
    void faceTowards(const CVector3d& point) override { CFakeWalker::faceTowards(point); }
    void playMoveAnimation() override { CFakeWalker::playMoveAnimation(); }
    void playStaticAnimation(const tov::core::CString& prefix) override {
        CFakeWalker::playStaticAnimation(prefix);
    }
    void setPathOffset(const CVector3d& offset) override { CFakeWalker::setPathOffset(offset); }
    void setSpeed(float speed) override { CFakeWalker::setSpeed(speed); }
    CVector3d getTargetOffset() const override { return CFakeWalker::getTargetOffset(); }

    // The calls so far, then forgotten.
    Calls take() {
        Calls taken;
        // Swapping with an empty list hands over the record and clears it in one step, so each
        // comparison covers just the calls made since the previous take. A test that forgets a
        // take sees the earlier calls mixed into its next expectation.
        taken.swap(log().calls);
        return taken;
    }

protected:
    // Protected because nodes are reference counted: a test can't put one on the stack or delete
    // it directly, and has to go through a holder.
    ~CWalkingPeople() override = default;
};

// A mine whose work state a test sets.
class CTestMine : public GMineNode {
public:
    using GMineNode::GMineNode;
    // Writes the state directly, without the transitions of startWork or stepWorkCycle, so a test
    // can reach any stage without walking the cycle there. Nothing else is brought in line with
    // the new state.
    void setWorkState(int32_t state) { m_workState = state; }

protected:
    ~CTestMine() override = default;
};

// Matches the factory's creation signature, so the same function serves as a registration entry
// and as a case table's constructor. It returns a bare new node that the caller has to put in a
// holder.
template <class T> CBaseNode* createNode(const CCreationParams& params) {
    return new T(params, nullptr, nullptr);
}

// A building template of the parts the classes use: the level marks, "hit" and "snow" with "1"
// and "2", "anim", the amount parts with their "text", "tree", "timing" and "bubble".
SSceneNodeDesc buildingTemplate(const char* name) {
    // The parts start out visible, so a test that expects something to be shown has to hide it
    // first; otherwise the check would pass without the code having done anything.
    std::vector<SSceneNodeDesc> parts;
    for (const char* probe : {"num0", "num1", "num2", "anim", "tree", "timing", "bubble"}) {
        parts.push_back(probeDesc(probe));
    }
    for (const char* layer : {"hit", "snow"}) {
        // The layer is a node of its own around "1" and "2", which lets the tests check two things
        // apart: selection switches the whole "hit" layer, while an upgrade switches the marks
        // inside it.
        parts.push_back(SSceneNodeDesc("BaseNode", layer, {}, {probeDesc("1"), probeDesc("2")}));
    }
    for (const char* amount : {"addFood", "addWood", "addGold"}) {
        // The amount part is a probe, so its played state can be read back, and its text is a real
        // text node, so the "+3" written into it can be read as well.
        parts.push_back(SSceneNodeDesc("StateProbe", amount, {}, {SSceneNodeDesc("TextNode", "text")}));
    }
    return SSceneNodeDesc("BaseNode", name, {}, parts);
}

// A work site's template: "g1" and the tree and mine images.
SSceneNodeDesc siteTemplate() {
    // The trees count from 0 and the mines from 1. That follows the two sequences: a counter at 0
    // shows "tree0" for a lumber camp but "mine3" for a mine.
    std::vector<SSceneNodeDesc> parts;
    for (const char* probe : {"g1", "tree0", "tree1", "tree2", "tree3", "mine1", "mine2", "mine3"}) {
        parts.push_back(probeDesc(probe));
    }
    return SSceneNodeDesc("BaseNode", "site", {}, parts);
}

// The level-object world with the five classes in its factory, the building templates "farm"
// and "mill", the site template, and an interface of "active_building" and a "focus_bubble"
// holding "title", "inc_count_text", "res_img_left" (with the four icons) and "other".
struct SProductionWorld {
    SProductionWorld() {
        tov::scene::CNodeFactory* factory = world.factory.get();
        factory->registerClass(GFarmNode::getStaticClassName(), &GFarmNode::create);
        factory->registerClass(GLumberCampNode::getStaticClassName(), &GLumberCampNode::create);
        factory->registerClass(GMineNode::getStaticClassName(), &GMineNode::create);
        // The test mine is registered under a name of its own, so a scene description can ask for
        // it while "GMineNode" still creates the real class.
        factory->registerClass(tov::core::CStringW(u"TestMine"), &createNode<CTestMine>);
        factory->registerClass(game::GObjectNode::getStaticClassName(), &game::GObjectNode::create);
        factory->registerClass(game::GTowerNode::getStaticClassName(), &game::GTowerNode::create);
        world.addTemplate(buildingTemplate("farm"));
        world.addTemplate(buildingTemplate("mill"));
        world.addTemplate(siteTemplate());
        // Attaching a building creates its buttons from these two templates, so they have to be
        // known before the first building is attached.
        world.addTemplate(SSceneNodeDesc("BaseNode", "upgrade_button"));
        world.addTemplate(SSceneNodeDesc("BaseNode", "delete_button"));
        std::vector<SSceneNodeDesc> icons;
        for (const char* icon : {"food", "wood", "gold", "ppl"}) {
            icons.push_back(probeDesc(icon));
        }
        world.setInterface(SSceneNodeDesc(
            "BaseNode", "interface", {},
            {probeDesc("active_building"),
             SSceneNodeDesc("BaseNode", "focus_bubble", {},
                            {SSceneNodeDesc("TextNode", "title"),
                             SSceneNodeDesc("TextNode", "inc_count_text"),
                             SSceneNodeDesc("BaseNode", "res_img_left", {}, icons), probeDesc("other")})}));
        // The run and walk speeds differ so that the recorded setSpeed calls tell them apart.
        // Without a speed-up call the workers use half of each: 1.5 on the way out and 1 on the
        // way back with cargo.
        configuration->worker_speed_run = 3.0f;
        configuration->worker_speed_walk = 2.0f;
        world.scene.gameConfiguration = configuration.get();
        tov::CDictionary* dictionary = tov::getEngineServices()->getDictionary();
        // The titles of the focus bubble are looked up by these keys. The mine's title comes from
        // "Factory", not from a key named after its class.
        dictionary->setText("Mill", tov::core::CStringW(u"Mill"));
        dictionary->setText("Sawmill", tov::core::CStringW(u"Sawmill"));
        dictionary->setText("Factory", tov::core::CStringW(u"Factory"));
        // The image counters are static and outlive any one world. Without this reset the first
        // image a test sees would depend on how many laps earlier tests had run.
        GLumberCampNode::resetSiteImages();
        GMineNode::resetSiteImages();
    }
    ~SProductionWorld() {
        // The dictionary belongs to the engine services and not to this world, so the texts set in
        // the constructor have to be removed here or they would reach the tests that follow.
        tov::getEngineServices()->getDictionary()->clear();
        GLumberCampNode::resetSiteImages();
        GMineNode::resetSiteImages();
    }

    // A building of class type and template at (300, 200) named name; borrowed.
    template <class T>
    T* building(const char* type, const char* templateName, const std::string& name = "12") {
        // The cast gives null both when loading fails and when the node is of another class, so
        // callers assert on the result before they use it. The name matters too: set-up reads the
        // point number from it, 12 by default.
        return dynamic_cast<T*>(
            world.load(partDesc(type, name, 300, 200, 0, {{"string", "TemplateName", templateName}})));
    }
    // The building attached to the scene.
    template <class T>
    T* attached(const char* type, const char* templateName, const std::string& name = "12") {
        T* made = building<T>(type, templateName, name);
        // Attaching runs the class's set-up, which reads the point id, creates the buttons and
        // puts the building in the waiting state, 100. Tests that examine the set-up itself use
        // building() and attach later.
        if (made != nullptr) {
            made->attachToScene(&world.scene);
        }
        return made;
    }
    // A work site node of the site template; borrowed.
    CControlNode* site() {
        // Each call loads a new node, so two camps equipped in one world have separate sites even
        // though their image counter is shared.
        return dynamic_cast<CControlNode*>(
            world.load(partDesc("ControlNode", "site", 0, 0, 0, {{"string", "TemplateName", "site"}})));
    }
    // A walking worker held by the world.
    CWalkingPeople* worker() {
        // The holder in the list keeps the worker alive until the world goes, so the returned
        // pointer may be used for the whole test, whatever the building does with its own
        // reference.
        workers.emplace_back(new CWalkingPeople(CCreationParams(), nullptr, nullptr));
        return workers.back().get();
    }
    // A lumber camp or mine attached at point 12 with its site at point 3, a worker, and a timing
    // bar of 80 x 10.
    template <class T> T* equipped(const char* type) {
        T* made = attached<T>(type, "mill");
        // Leaves before the setters would use a null pointer; the test's own assertion then
        // reports the failure.
        if (made == nullptr) {
            return nullptr;
        }
        // The work point is the far end of the walk. With the building at 12, the way out is
        // recorded as "walkPath 12 3" and the way back as "walkPath 3 12".
        made->setWorkPoint(3);
        made->setWorkSite(site());
        made->setWorker(worker());
        // The vector is the size of the full bar. The timer scales its x by the elapsed share, so
        // 1500 of 3000 ms gives 40, and leaves the height of 10 alone.
        made->setTimingBar(bar(), CVector3d(80, 10, 0));
        return made;
    }
    tov::scene::CSpriteNode* bar() {
        return dynamic_cast<tov::scene::CSpriteNode*>(world.load(SSceneNodeDesc("SpriteNode", "bar")));
    }
    CBaseNode* interfacePart(const char* name) const { return world.interfacePart(name); }

    // Members are destroyed in reverse order, so the worker holders and the configuration holder
    // let go before the world with its scene and factory is taken down.
    tov::test::SLevelObjectWorld world;
    CRefHolder<game::GGameConfiguration> configuration{new game::GGameConfiguration()};
    std::vector<CRefHolder<CWalkingPeople>> workers;
};

// The part at path ("hit/2") under the node's template root; null when missing.
CBaseNode* part(const CControlNode* node, const std::string& path) {
    // Walks one name per round. For "hit/2" the first round takes "hit" and moves start to 4; the
    // second finds no further slash, takes "2" and stops. A missing name makes the pointer null,
    // which ends the loop and becomes the result.
    CBaseNode* at = node->getTemplateRoot();
    size_t start = 0;
    while (at != nullptr && start <= path.size()) {
        const size_t end = path.find('/', start);
        // On the last name end is npos, so the length is far too large; substr cuts it at the end
        // of the string, which gives exactly the rest of the path.
        at = at->findChildByName(CName(path.substr(start, end - start).c_str()), 1);
        if (end == std::string::npos) {
            break;
        }
        start = end + 1;
    }
    return at;
}

bool shows(const CControlNode* node, const std::string& path) {
    const CBaseNode* at = part(node, path);
    // Reports a missing part as a failure of its own. Without it, a check that a part is hidden
    // would pass when the part isn't there at all.
    EXPECT_NE(at, nullptr) << path;
    // This is the node's own flag and takes no account of its parents: the bubble's title still
    // counts as visible after the bubble around it has been hidden.
    return at != nullptr && at->isVisible();
}

std::u16string textOf(const CBaseNode* node) {
    const auto* text = tov::castTo<const tov::scene::CTextNode>(node);
    // The "-" stands for a node that isn't a text node and keeps that case apart from a text that
    // is empty, which one upgrade case expects.
    return text != nullptr ? tov::test::units(text->getText()) : u"-";
}

TEST(ProductionBuildingTest, TheClassesFollowTheGameClassPatternAndLogTheirConstruction) {
    struct Case {
        const char16_t* name;
        CBaseNode* (*create)(const CCreationParams&);
        int32_t typeId;
        // Null for a class that logs nothing of its own; then the base's line is the whole
        // expectation.
        const char* line;
        int32_t amount;
        uint32_t period;
        // The state straight after construction. The production buildings start at 0 and reach the
        // waiting state, 100, only when they are attached; the plain object is at 100 from the
        // start.
        int32_t workState;
    };
    const Case cases[] = {
        {u"GFarmNode", &createNode<GFarmNode>, 1165, "INF: farm node constructor", 3, 3000, 0},
        {u"GLumberCampNode", &createNode<GLumberCampNode>, 1185, "INF: lumber camp node constructor", 3, 3000,
         0},
        {u"GMineNode", &createNode<GMineNode>, 1189, "INF: mine node constructor", 3, 3000, 0},
        {u"GObjectNode", &createNode<game::GObjectNode>, 1190, "INF: obj node constructor", 1, 10000, 100},
        {u"GTowerNode", &createNode<game::GTowerNode>, 1188, nullptr, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(tov::test::utf8(c.name));
        // The capture has to begin before the node is created, since the lines under test are
        // written by the constructors.
        tov::test::CLogCapture log;
        CRefHolder<CBaseNode> node(c.create(CCreationParams()));
        const std::u16string name = c.name;
        // The kind test passes over the building base to the control's chain.
        EXPECT_EQ(node->getTypeId(), c.typeId);
        EXPECT_TRUE(node->isKindOf(c.typeId));
        EXPECT_TRUE(node->isKindOf(CControlNode::getStaticTypeId()));
        EXPECT_FALSE(node->isKindOf(GBuildingNode::getStaticTypeId()));
        EXPECT_EQ(tov::test::units(node->getClassName()), name);
        EXPECT_EQ(tov::test::units(node->getTypeName()), name);
        const auto* building = dynamic_cast<GBuildingNode*>(node.get());
        ASSERT_NE(building, nullptr);
        EXPECT_EQ(building->getLevel(), 1);
        // The base constructor runs before the derived one, so its line always comes first.
        std::vector<std::string> expected = {"INF: building node constructor"};
        if (c.line != nullptr) {
            expected.push_back(c.line);
        }
        // The plain object offers the same getters but isn't a production building, so it needs a
        // branch of its own. The tower matches neither branch, and the zeros in its row are never
        // compared.
        if (const auto* production = dynamic_cast<GProductionBuildingNode*>(node.get())) {
            EXPECT_EQ(production->getAmount(), c.amount);
            EXPECT_EQ(production->getProductionPeriod(), c.period);
            EXPECT_EQ(production->getWorkState(), c.workState);
            EXPECT_EQ(production->getTimerElapsed(), 0u);
            EXPECT_EQ(production->getTimerDuration(), 3000u);
        } else if (const auto* object = dynamic_cast<game::GObjectNode*>(node.get())) {
            EXPECT_EQ(object->getAmount(), c.amount);
            EXPECT_EQ(object->getProductionPeriod(), c.period);
            EXPECT_EQ(object->getWorkState(), c.workState);
            EXPECT_EQ(object->getTimerDuration(), 3000u);
        }
        // The clone is of the class too.
        CRefHolder<CBaseNode> copy(node->clone(nullptr, nullptr));
        EXPECT_EQ(copy->getTypeId(), c.typeId);
        const std::vector<std::string> lines = log.lines();
        // Has to stop the test when there are too few lines, because the range below would
        // otherwise run past the end of the list.
        ASSERT_GE(lines.size(), expected.size());
        // Only the first lines are compared: cloning has constructed a second node by now, which
        // may have added lines after them.
        EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + expected.size()), expected);
    }
}

TEST(ProductionBuildingTest, SettingUpPlacesTheHiddenButtonsOnTheSceneLayer) {
    struct Case {
        const char* type;
        const char* templateName;
        const char* name;
        // The farm class covers two kinds, told apart by the template: "farm" gives 0 and "mill"
        // gives 1. The other two classes are 2 and 3 with the template used here.
        int32_t kind;
        const char* upgradeName;
        const char* deleteName;
        // The upgrade button's place is the building's (300, 200) plus an offset that depends on
        // the kind. The farm's is (110, -35), which gives (410, 165); the mill's is (100, 45),
        // which gives (400, 245). The depth is 100 in each case.
        CVector3d position;
    };
    const Case cases[] = {
        {"GFarmNode", "farm", "12", 0, "upgrade_farm12", nullptr, {410, 165, 100}},
        {"GFarmNode", "mill", "12", 1, "upgrade_farm12", "delete_lumber12", {400, 245, 100}},
        {"GLumberCampNode", "mill", "12", 2, "upgrade_lumber12", "delete_lumber12", {420, 250, 100}},
        {"GMineNode", "mill", "17", 3, "upgrade_mine17", "delete_lumber17", {400, 220, 100}},
        {"GMineNode", "mill", "mine", 3, "upgrade_mine0", "delete_lumber0", {400, 220, 100}},
    };
    for (const Case& c : cases) {
        const std::string label = std::string(c.type) + " " + c.templateName + " " + c.name;
        SProductionWorld world;
        auto* building = world.building<GProductionBuildingNode>(c.type, c.templateName, c.name);
        ASSERT_NE(building, nullptr) << label;
        // Forgets whatever state "anim" had from loading, so that the "work" read after attaching
        // must have been played by the set-up.
        takeShown(part(building, "anim"));
        building->attachToScene(&world.world.scene);
        EXPECT_EQ(building->getScene(), &world.world.scene) << label;
        EXPECT_EQ(building->getKind(), c.kind) << label;
        EXPECT_EQ(building->getWorkState(), 100) << label;
        // A name that isn't a number gives point 0. The button names are built from that parsed
        // number and not from the name, hence "upgrade_mine0" for the building called "mine".
        EXPECT_EQ(building->getPointId(), std::string(c.name) == "mine" ? 0 : std::stoi(c.name)) << label;
        EXPECT_FALSE(building->isAttached()) << label;
        EXPECT_TRUE(shows(building, "bubble")) << label << ": the base's set-up does not run";
        EXPECT_EQ(takeShown(part(building, "anim")), "work") << label;
        if (auto* farm = dynamic_cast<GFarmNode*>(building)) {
            EXPECT_EQ(farm->isMill(), c.kind == 1) << label;
        }

        const tov::scene::CButtonNode* upgrade = building->getUpgradeButton();
        ASSERT_NE(upgrade, nullptr) << label;
        EXPECT_EQ(upgrade->getName(), CName(c.upgradeName)) << label;
        EXPECT_EQ(upgrade->getTemplateName(), CName("upgrade_button")) << label;
        EXPECT_EQ(upgrade->getPosition(), c.position) << label;
        EXPECT_FALSE(upgrade->isVisible()) << label;
        // The button is a child of the scene layer and not of the building, so its position is in
        // the layer's coordinates and hiding the building would not hide it.
        EXPECT_EQ(upgrade->getParent(), world.world.sceneLayer.get()) << label;
        EXPECT_EQ(upgrade->getSceneManager(), world.world.sceneLayer->getSceneManager()) << label;
        EXPECT_EQ(upgrade->getReferenceCount(), 2) << label << ": the building's and the layer's";
        const tov::scene::CButtonNode* remove = building->getDeleteButton();
        if (c.deleteName == nullptr) {
            EXPECT_EQ(remove, nullptr) << label;
            // A farm with the "farm" template has no delete button, so the checks below would use
            // a null pointer.
            continue;
        }
        ASSERT_NE(remove, nullptr) << label;
        EXPECT_EQ(remove->getName(), CName(c.deleteName)) << label;
        EXPECT_EQ(remove->getTemplateName(), CName("delete_button")) << label;
        // The delete button shares the upgrade button's offset and sits 30 further along y,
        // whatever the kind.
        EXPECT_EQ(remove->getPosition(), c.position + CVector3d(0, 30, 0)) << label;
        EXPECT_FALSE(remove->isVisible()) << label;
    }
}

TEST(ProductionBuildingTest, AnUpgradeRaisesTheLevelOnceAndShowsItsMarks) {
    struct Case {
        const char* type;
        const char* templateName;
        const char* amountPart;
        bool snow;
        // Set for the plain farm only: its upgrade starts a timer and leaves the amount text
        // empty, while the others write "+5" at once and leave the timer idle.
        bool farmTimer;
    };
    const Case cases[] = {
        {"GFarmNode", "farm", "addFood", true, true},
        {"GFarmNode", "mill", "addFood", true, false},
        {"GLumberCampNode", "mill", "addWood", false, false},
        {"GMineNode", "mill", "addGold", false, false},
    };
    for (const Case& c : cases) {
        const std::string label = std::string(c.type) + " " + c.templateName;
        SProductionWorld world;
        auto* building = world.attached<GProductionBuildingNode>(c.type, c.templateName);
        ASSERT_NE(building, nullptr) << label;
        takeShown(part(building, "anim"));
        // The marks of level 2 are hidden first so that seeing them afterwards proves the upgrade
        // showed them. For the camp and the mine "snow/2" then stays hidden, since only the farm
        // class switches the snow.
        part(building, "num2")->setVisible(false);
        part(building, "hit/2")->setVisible(false);
        part(building, "snow/2")->setVisible(false);

        EXPECT_TRUE(building->upgrade()) << label;
        EXPECT_EQ(building->getLevel(), 2) << label;
        // An upgrade raises the amount from 3 to 5. This differs from setLevel(2), which makes the
        // amount 2.
        EXPECT_EQ(building->getAmount(), 5) << label;
        EXPECT_FALSE(shows(building, "num1")) << label;
        EXPECT_TRUE(shows(building, "num2")) << label;
        EXPECT_FALSE(shows(building, "hit/1")) << label;
        EXPECT_TRUE(shows(building, "hit/2")) << label;
        EXPECT_EQ(shows(building, "snow/2"), c.snow) << label;
        EXPECT_EQ(takeShown(part(building, "anim")), "work") << label;
        EXPECT_EQ(textOf(part(building, std::string(c.amountPart) + "/text")), c.farmTimer ? u"" : u"+5")
            << label;
        // Starting a timer sets the elapsed time to 1 and not 0, because 0 means that no timer
        // runs. A value of 1 therefore shows that the timer has started but not yet advanced.
        EXPECT_EQ(building->getTimerElapsed(), c.farmTimer ? 1u : 0u) << label;
        if (c.farmTimer) {
            EXPECT_EQ(building->getTimerDuration(), 400u) << label;
        }

        // At level 2 nothing changes any more.
        part(building, "num1")->setVisible(true);
        EXPECT_FALSE(building->upgrade()) << label;
        EXPECT_EQ(building->getLevel(), 2) << label;
        EXPECT_EQ(building->getAmount(), 5) << label;
        EXPECT_TRUE(shows(building, "num1")) << label;
        EXPECT_TRUE(shows(building, "num2")) << label;
        EXPECT_EQ(takeShown(part(building, "anim")), "") << label;
    }
}

TEST(ProductionBuildingTest, TheFarmsUpgradeTimerRunsFourHundredMillisecondsFromItsUpdate) {
    SProductionWorld world;
    auto* farm = world.attached<GFarmNode>("GFarmNode", "farm");
    ASSERT_NE(farm, nullptr);
    EXPECT_TRUE(farm->update(100));
    // While the elapsed time is 0, update adds nothing to it, so time passed before the upgrade
    // can't shorten the timer.
    EXPECT_EQ(farm->getTimerElapsed(), 0u) << "idle before the upgrade";
    ASSERT_TRUE(farm->upgrade());
    // The start counts as 1 ms, so 398 more make 399, just short of the 400. The next millisecond
    // reaches the limit, which ends the timer and puts it back to 0.
    EXPECT_TRUE(farm->update(398));
    EXPECT_EQ(farm->getTimerElapsed(), 399u);
    EXPECT_TRUE(farm->update(1));
    EXPECT_EQ(farm->getTimerElapsed(), 0u) << "stopped at 400 ms";
    EXPECT_TRUE(farm->update(50));
    EXPECT_EQ(farm->getTimerElapsed(), 0u);
    farm->startTimer(100);
    // The result tells whether the timer is still running: 1 + 98 = 99 is below 100, and one more
    // millisecond reaches it.
    EXPECT_TRUE(farm->advanceTimer(98)) << "a started timer has run 1 ms";
    EXPECT_FALSE(farm->advanceTimer(1));
}

TEST(ProductionBuildingTest, SetLevelShowsItsMarkAndTheAmount) {
    struct Case {
        const char* type;
        int32_t level;
        // False when the level is out of range: with 3 the call does nothing, and the building
        // keeps level 1, amount 3 and its marks. Setting level 1 on a new building still counts as
        // a change, because the amount drops from 3 to 1.
        bool changes;
        // num0, num1, num2 after the call (all shown before).
        bool marks[3];
        // Only the lumber camp at level 0 hides its worker. The mine leaves its worker shown at
        // level 0.
        bool workerShown;
    };
    const Case cases[] = {
        {"GFarmNode", 1, true, {false, true, false}, true},
        {"GLumberCampNode", 0, true, {true, false, false}, false},
        {"GLumberCampNode", 2, true, {false, false, true}, true},
        {"GMineNode", 0, true, {true, false, true}, true},
        {"GMineNode", 2, true, {true, false, true}, true},
        {"GMineNode", 3, false, {true, true, true}, true},
        {"GLumberCampNode", 3, false, {true, true, true}, true},
    };
    for (const Case& c : cases) {
        const std::string label = std::string(c.type) + " " + std::to_string(c.level);
        SProductionWorld world;
        auto* building = world.attached<GProductionBuildingNode>(c.type, "mill");
        ASSERT_NE(building, nullptr) << label;
        CWalkingPeople* worker = world.worker();
        building->setWorker(worker);
        building->setLevel(c.level);
        EXPECT_EQ(building->getLevel(), c.changes ? c.level : 1) << label;
        // setLevel makes the amount equal to the level, so level 0 gives amount 0 and level 2
        // gives amount 2.
        EXPECT_EQ(building->getAmount(), c.changes ? c.level : 3) << label;
        for (int32_t mark = 0; mark < 3; ++mark) {
            EXPECT_EQ(shows(building, "num" + std::to_string(mark)), c.marks[mark])
                << label << " num" << mark;
        }
        EXPECT_EQ(worker->isVisible(), c.workerShown) << label;
    }
    // A fresh world with a camp that never got a worker. Level 0 is the case that would touch the
    // worker, so it is the one to try with none.
    SProductionWorld world;
    auto* camp = world.attached<GLumberCampNode>("GLumberCampNode", "mill");
    ASSERT_NE(camp, nullptr);
    camp->setLevel(0);
    EXPECT_EQ(camp->getLevel(), 0) << "without a worker only the worker's step is skipped";
}

TEST(ProductionBuildingTest, HighlightingShowsTheButtonsPlaysTheCueAndPlacesTheMarker) {
    struct Case {
        const char* type;
        const char* templateName;
        const char* cue;
        // Every case has the building at the same place and under the same letterbox, so the
        // differences between these positions come from the offsets of the classes alone. The
        // lumber camp is also the only one that gives the marker a depth.
        CVector3d marker;
    };
    // The building at (300, 200) through a letterbox twice the size, 100 pixels to the right.
    const Case cases[] = {
        {"GFarmNode", "farm", "Press_House", {345, 225, 0}},
        {"GFarmNode", "mill", "Press_Mill", {345, 280, 0}},
        {"GLumberCampNode", "mill", "Press_Lumbercamp", {370, 305, 5}},
        {"GMineNode", "mill", "Press_Mine", {345, 240, 0}},
    };
    for (const Case& c : cases) {
        const std::string label = std::string(c.type) + " " + c.templateName;
        // Declared before the production world, so the sound device is there when the buildings
        // are made and is taken down after them.
        tov::test::SCueDeviceWorld sounds({"Press_House", "Press_Mill", "Press_Lumbercamp", "Press_Mine"});
        SProductionWorld world;
        auto* building = world.attached<GProductionBuildingNode>(c.type, c.templateName);
        ASSERT_NE(building, nullptr) << label;
        world.world.letterbox(building, 2, 100);
        CBaseNode* marker = world.interfacePart("active_building");
        // Hidden first so that the later check proves the highlight showed it.
        marker->setVisible(false);

        building->setHighlighted(true);
        building->setHighlighted(true);
        EXPECT_EQ(sounds.playingCount(c.cue), 1) << label << ": not restarted while it plays";
        EXPECT_EQ(marker->getPosition(), c.marker) << label;
        EXPECT_TRUE(marker->isVisible()) << label;
        EXPECT_TRUE(building->getUpgradeButton()->isVisible()) << label;
        if (building->getDeleteButton() != nullptr) {
            EXPECT_TRUE(building->getDeleteButton()->isVisible()) << label;
        }
        building->setHighlighted(false);
        EXPECT_FALSE(marker->isVisible()) << label;
        EXPECT_FALSE(building->getUpgradeButton()->isVisible()) << label;

        // From level 2 the upgrade button stays hidden; the delete button still follows.
        building->setLevel(2);
        building->setHighlighted(true);
        EXPECT_FALSE(building->getUpgradeButton()->isVisible()) << label;
        if (building->getDeleteButton() != nullptr) {
            EXPECT_TRUE(building->getDeleteButton()->isVisible()) << label;
        }
    }
}

TEST(ProductionBuildingTest, SelectingShowsTheFocusBubbleOfTheClassSilently) {
    struct Case {
        const char* type;
        const char* templateName;
        const char16_t* title;
        // Null together with the title for the plain farm. The loop over the icons compares a
        // string with it, which is only allowed because that case has left the loop body before.
        const char* resource;
        // The building's (300, 200) plus an offset: (65, 50) for the mill and the lumber camp,
        // (35, 10) for the mine. The depth of 5100 is the same for all three.
        CVector3d position;
    };
    const Case cases[] = {
        {"GFarmNode", "farm", nullptr, nullptr, {}},
        {"GFarmNode", "mill", u"Mill", "food", {365, 250, 5100}},
        {"GLumberCampNode", "mill", u"Sawmill", "wood", {365, 250, 5100}},
        {"GMineNode", "mill", u"Factory", "gold", {335, 210, 5100}},
    };
    for (const Case& c : cases) {
        const std::string label = std::string(c.type) + " " + c.templateName;
        SProductionWorld world;
        auto* building = world.attached<GProductionBuildingNode>(c.type, c.templateName);
        ASSERT_NE(building, nullptr) << label;
        CBaseNode* bubble = world.interfacePart("focus_bubble");
        bubble->setVisible(false);
        // A position that no building would produce, so the plain farm's case can show that the
        // bubble was neither shown nor moved.
        bubble->setPosition(CVector3d(1, 2, 3));
        // Drops the calls made while loading and attaching, so that the empty list below speaks
        // for the selection alone.
        world.world.takeCalls();

        building->setSelected(true);
        EXPECT_TRUE(building->isSelected()) << label;
        EXPECT_TRUE(shows(building, "hit")) << label;
        EXPECT_EQ(world.world.takeCalls(), Calls{}) << label << ": no sound";
        if (c.title == nullptr) {
            EXPECT_FALSE(bubble->isVisible()) << label;
            EXPECT_EQ(bubble->getPosition(), CVector3d(1, 2, 3)) << label;
            building->setSelected(false);
            EXPECT_FALSE(shows(building, "hit")) << label;
            continue;
        }
        EXPECT_TRUE(bubble->isVisible()) << label;
        EXPECT_EQ(bubble->getPosition(), c.position) << label;
        const CBaseNode* title = bubble->findChildByName(CName("title"), 1);
        EXPECT_EQ(textOf(title), c.title) << label;
        EXPECT_TRUE(title->isVisible()) << label;
        const CBaseNode* count = bubble->findChildByName(CName("inc_count_text"), 1);
        // The count is the building's current amount, 3 for a new one, written after "x ".
        EXPECT_EQ(textOf(count), u"x 3") << label;
        EXPECT_TRUE(count->isVisible()) << label;
        // Selection hides the children of the bubble that it doesn't fill, so nothing remains from
        // whatever the bubble showed before.
        EXPECT_FALSE(bubble->findChildByName(CName("other"), 1)->isVisible()) << label;
        const CBaseNode* icons = bubble->findChildByName(CName("res_img_left"), 1);
        EXPECT_TRUE(icons->isVisible()) << label;
        for (const char* icon : {"food", "wood", "gold", "ppl"}) {
            EXPECT_EQ(icons->findChildByName(CName(icon), 1)->isVisible(), std::string(icon) == c.resource)
                << label << " " << icon;
        }
        building->setSelected(false);
        EXPECT_FALSE(bubble->isVisible()) << label;
        EXPECT_TRUE(title->isVisible()) << label << ": the texts are set all the same";
    }
}

TEST(ProductionBuildingTest, SpeedUpsSetTheProductionPeriodAndTheMinesSpeeds) {
    SProductionWorld world;
    auto* farm = world.attached<GFarmNode>("GFarmNode", "mill");
    auto* camp = world.attached<GLumberCampNode>("GLumberCampNode", "mill");
    ASSERT_NE(farm, nullptr);
    ASSERT_NE(camp, nullptr);
    farm->setSpeedUp(4);
    EXPECT_EQ(farm->getSpeedUp(), 4u);
    // The farm keeps the speed-up value but its production period stays at 3000.
    EXPECT_EQ(farm->getProductionPeriod(), 3000u);
    camp->setSpeedUp(4);
    EXPECT_EQ(camp->getSpeedUp(), 4u);
    // What counts is whether the value is zero. A speed-up of 4 gives 5000, half of the 10000 that
    // zero sets, and not a quarter. The 3000 of a new camp doesn't come back after either call.
    EXPECT_EQ(camp->getProductionPeriod(), 5000u);
    camp->setSpeedUp(0);
    EXPECT_EQ(camp->getProductionPeriod(), 10000u);

    // The configuration runs at 3 and walks at 2; a panic is 2.
    struct Case {
        uint32_t speedUp;
        int32_t state;
        // The speed sent to the worker at once, chosen by the stage. In states 100 and 1 it comes
        // from the run speed, 3 or with a speed-up 12; in state 2 from the walk speed, 2 or 8. In
        // state 3, the way home after a pause, it is 2 either way.
        const char* workerSpeed;
        uint32_t period;
    };
    const Case cases[] = {
        {1, 100, "setSpeed 12", 2000}, {1, 1, "setSpeed 12", 2000},  {1, 2, "setSpeed 8", 2000},
        {1, 3, "setSpeed 2", 2000},    {0, 100, "setSpeed 3", 3000}, {0, 2, "setSpeed 2", 3000},
        {0, 3, "setSpeed 2", 3000},
    };
    for (const Case& c : cases) {
        const std::string label = std::to_string(c.speedUp) + " in " + std::to_string(c.state);
        auto* mine = world.attached<CTestMine>("TestMine", "mill");
        ASSERT_NE(mine, nullptr);
        CWalkingPeople* worker = world.worker();
        mine->setWorker(worker);
        // Set before the speed-up because setSpeedUp reads the state to choose the worker's speed.
        mine->setWorkState(c.state);
        mine->setSpeedUp(c.speedUp);
        EXPECT_EQ(mine->getSpeedUp(), c.speedUp) << label;
        EXPECT_EQ(worker->take(), Calls{c.workerSpeed}) << label;
        EXPECT_EQ(mine->getProductionPeriod(), c.period) << label;
        // The worker walks out at the new run speed.
        mine->setWorkState(100);
        mine->setWorkPoint(3);
        mine->startWork();
        const Calls calls = worker->take();
        // The calls are the prefix, the speed and the path, in that order, so index 1 is the
        // speed. A speed-up doubles the configured 3 to 6, and a zero speed-up uses the plain 3.
        // With too few calls, at throws where an index would read past the end.
        EXPECT_EQ(calls.at(1), c.speedUp != 0 ? "setSpeed 6" : "setSpeed 3") << label;
        EXPECT_EQ(mine->getTimerDuration(), c.period) << label;
    }
}

TEST(ProductionBuildingTest, OneLapOfTheLumberCampsWorkerCycle) {
    SProductionWorld world;
    auto* camp = world.equipped<GLumberCampNode>("GLumberCampNode");
    ASSERT_NE(camp, nullptr);
    auto* worker = dynamic_cast<CWalkingPeople*>(camp->getWorker());
    CControlNode* site = camp->getWorkSite();
    // These parts are hidden so that each stage has to show them itself. The camp's stages run 100
    // waiting, 0 walking out, 1 working at the site, 2 carrying home, 3 producing, and then 100 or
    // 0 again.
    worker->setVisible(false);
    part(camp, "timing")->setVisible(false);
    part(site, "tree1")->setVisible(false);

    camp->stepWorkCycle();
    EXPECT_EQ(camp->getWorkState(), 100) << "waiting does nothing";
    camp->startWork();
    EXPECT_EQ(worker->take(),
              (Calls{"setAnimationPrefix ", "setSpeed 1.5", "walkPath 12 3 graph (0, 0, 0)"}));
    EXPECT_TRUE(worker->isVisible());
    EXPECT_FALSE(shows(camp, "timing"));
    EXPECT_EQ(camp->getTimerDuration(), 3000u);
    EXPECT_EQ(camp->getWorkState(), 0);
    // A second start during the lap must not send the worker out again or reset the stage, so
    // neither a call nor a change of state may follow.
    camp->startWork();
    EXPECT_EQ(worker->take(), Calls{}) << "only from waiting";

    camp->stepWorkCycle();
    EXPECT_EQ(worker->take(), (Calls{"setAnimationPrefix work_", "playMoveAnimation"}));
    // The timer starts when the work at the site does, not when the worker sets out. No time
    // passes in the next two steps, so it still stands at 1 when production begins.
    EXPECT_EQ(camp->getTimerElapsed(), 1u);
    EXPECT_TRUE(shows(camp, "timing"));
    // This step hides "g1", and the delivery reads it again at the end of the lap. That is why the
    // first lap ends in waiting unless something shows it in between.
    EXPECT_FALSE(shows(site, "g1"));
    EXPECT_EQ(camp->getWorkState(), 1);

    camp->stepWorkCycle();
    EXPECT_EQ(worker->take(),
              (Calls{"setAnimationPrefix cargo_", "setSpeed 1", "walkPath 3 12 graph (0, 0, 0)"}));
    // The site's image moves on as the worker leaves with the cargo: the counter goes from 0 to 1,
    // so "tree0" gives way to "tree1".
    EXPECT_TRUE(shows(site, "tree1"));
    EXPECT_FALSE(shows(site, "tree0"));
    EXPECT_EQ(camp->getWorkState(), 2);

    part(camp, "tree")->setVisible(false);
    camp->stepWorkCycle();
    EXPECT_FALSE(worker->isVisible());
    EXPECT_TRUE(shows(camp, "tree"));
    EXPECT_TRUE(shows(camp, "timing"));
    EXPECT_EQ(camp->getWorkState(), 3);

    // The timer fills the bar and ends with "timing" and the tree hidden.
    EXPECT_TRUE(camp->advanceTimer(1499));
    EXPECT_FLOAT_EQ(camp->getTimingBar()->getBoundsRef().x, 40.0f);
    EXPECT_FLOAT_EQ(camp->getTimingBar()->getBoundsRef().y, 10.0f);
    // Brings the time to 2500 without redrawing the bar. The 500 that follow reach exactly 3000,
    // which ends the timer with the bar at its full 80.
    EXPECT_TRUE(camp->addTimerTime(1000));
    EXPECT_FLOAT_EQ(camp->getTimingBar()->getBoundsRef().x, 40.0f) << "the second form leaves the bar";
    EXPECT_FALSE(camp->advanceTimer(500));
    EXPECT_FLOAT_EQ(camp->getTimingBar()->getBoundsRef().x, 80.0f);
    EXPECT_FALSE(shows(camp, "timing"));
    EXPECT_FALSE(shows(camp, "tree"));

    // The site's "g1" hidden: the delivery ends the cycle; shown: the worker walks out again.
    world.world.takeCalls();
    takeShown(part(camp, "addWood"));
    // The delivery reports the amount to the game, writes it into the part's text and plays "add",
    // all in the one step that leaves state 3.
    camp->stepWorkCycle();
    EXPECT_EQ(world.world.takeCalls(), Calls{"addWood 3"});
    EXPECT_EQ(textOf(part(camp, "addWood/text")), u"+3");
    EXPECT_EQ(takeShown(part(camp, "addWood")), "add");
    EXPECT_EQ(camp->getWorkState(), 100);
    EXPECT_EQ(worker->take(), Calls{});

    camp->startWork();
    // Three steps bring the second lap from walking out to producing, state 3, so the next step is
    // again the delivery.
    for (int step = 0; step < 3; ++step) {
        camp->stepWorkCycle();
    }
    // Has to come after the loop, because the first of those steps hides "g1" again. "timing" is
    // shown here so that its disappearance can be put down to the new walk.
    part(site, "g1")->setVisible(true);
    part(camp, "timing")->setVisible(true);
    worker->take();
    camp->stepWorkCycle();
    EXPECT_EQ(worker->take(),
              (Calls{"setAnimationPrefix ", "setSpeed 1.5", "walkPath 12 3 graph (0, 0, 0)"}));
    EXPECT_TRUE(worker->isVisible());
    EXPECT_FALSE(shows(camp, "timing"));
    EXPECT_EQ(camp->getWorkState(), 0);
}

TEST(ProductionBuildingTest, OneLapOfTheMinesWorkerCycle) {
    SProductionWorld world;
    auto* mine = world.equipped<GMineNode>("GMineNode");
    ASSERT_NE(mine, nullptr);
    auto* worker = dynamic_cast<CWalkingPeople*>(mine->getWorker());
    CControlNode* site = mine->getWorkSite();
    // Only "mine2" is hidden, since it is the first image the mine shows. "mine3" stays visible so
    // that its being hidden can be checked.
    part(site, "mine2")->setVisible(false);

    mine->startWork();
    EXPECT_EQ(worker->take(),
              (Calls{"setAnimationPrefix ", "setSpeed 1.5", "walkPath 12 3 graph (0, 0, 0)"}));
    EXPECT_FALSE(shows(mine, "timing"));
    // The mine numbers its stages differently from the camp: 1 walking out, 2 carrying home, 0
    // producing, 100 waiting. It has no separate stage of work at the site, so its lap is one step
    // shorter.
    EXPECT_EQ(mine->getWorkState(), 1);

    mine->stepWorkCycle();
    EXPECT_EQ(worker->take(),
              (Calls{"setAnimationPrefix cargo_", "setSpeed 1", "walkPath 3 12 graph (0, 0, 0)"}));
    EXPECT_FALSE(shows(site, "g1"));
    EXPECT_FALSE(shows(site, "mine3"));
    EXPECT_TRUE(shows(site, "mine2"));
    EXPECT_EQ(mine->getWorkState(), 2);

    mine->stepWorkCycle();
    EXPECT_FALSE(worker->isVisible());
    EXPECT_TRUE(shows(mine, "timing")) << "the mine's timer always shows";
    EXPECT_EQ(mine->getTimerDuration(), 3000u);
    EXPECT_EQ(mine->getWorkState(), 0);
    // Going past the end is the same as reaching it: 1 + 3000 is more than the 3000 ms, and the
    // timer stops and hides "timing".
    EXPECT_FALSE(mine->advanceTimer(3000));
    EXPECT_FALSE(shows(mine, "timing"));
    EXPECT_TRUE(shows(mine, "tree")) << "only the lumber camp hides its tree";

    world.world.takeCalls();
    mine->stepWorkCycle();
    EXPECT_EQ(world.world.takeCalls(), Calls{"addGold 3"});
    EXPECT_EQ(textOf(part(mine, "addGold/text")), u"+3");
    EXPECT_EQ(mine->getWorkState(), 100);

    // The mine images: 1 shows "mine2", 2 "mine1", 3 wraps to "mine3", which plays "work".
    mine->startWork();
    mine->stepWorkCycle();
    EXPECT_FALSE(shows(site, "mine2"));
    EXPECT_TRUE(shows(site, "mine1"));
    // Two steps finish the second lap, from carrying home to producing and then to the delivery.
    // "g1" is still hidden, so the mine waits and has to be started again by hand.
    mine->stepWorkCycle();
    mine->stepWorkCycle();
    mine->startWork();
    // Clears the state that "mine3" has recorded, so the "work" read below comes from this one
    // step.
    takeShown(part(site, "mine3"));
    mine->stepWorkCycle();
    EXPECT_FALSE(shows(site, "mine1"));
    EXPECT_TRUE(shows(site, "mine3"));
    EXPECT_EQ(takeShown(part(site, "mine3")), "work");
    // The counter had reached 3 and wrapped to 0, so the next lap would begin again with "mine2".
    EXPECT_EQ(GMineNode::getSiteImageCounter(), 0);
}

TEST(ProductionBuildingTest, PausingHoldsTheWorkerAndResumingOrTheWayBackGoesOn) {
    struct Case {
        const char* type;
        // The stage after the start, the stage while paused and the stage on the way home, which
        // the two classes number differently. The mine's 3 is the way home, while the camp's 3 is
        // production.
        int32_t first, paused, back;
    };
    for (const Case& c : {Case{"GLumberCampNode", 0, 7, 6}, Case{"GMineNode", 1, 4, 3}}) {
        SProductionWorld world;
        auto* building = world.equipped<GWorkSiteBuildingNode>(c.type);
        ASSERT_NE(building, nullptr) << c.type;
        auto* worker = dynamic_cast<CWalkingPeople*>(building->getWorker());
        building->startWork();
        worker->take();
        // Hidden beforehand because the pause starts a timer of its own, and that timer must not
        // bring the display back.
        part(building, "timing")->setVisible(false);

        building->pauseWork();
        EXPECT_EQ(building->getWorkState(), c.paused) << c.type;
        EXPECT_EQ(worker->take(), (Calls{"setAnimationPrefix ", "playStaticAnimation "})) << c.type;
        EXPECT_EQ(building->getTimerDuration(), 3000u) << c.type;
        EXPECT_FALSE(shows(building, "timing")) << c.type << ": the pause's timer shows nothing";
        // Already paused, so nothing may be recorded. A second pause that ran would otherwise
        // replace the stage to return to.
        building->pauseWork();
        EXPECT_EQ(worker->take(), Calls{}) << c.type;

        building->resumeWork();
        EXPECT_EQ(building->getWorkState(), c.first) << c.type;
        EXPECT_EQ(worker->take(), (Calls{"setAnimationPrefix ", "playMoveAnimation"})) << c.type;
        building->resumeWork();
        EXPECT_EQ(worker->take(), Calls{}) << c.type << ": only when paused";

        // Paused, the cycle's step sends the worker home, then on from there.
        building->pauseWork();
        worker->take();
        // Stepping out of a pause doesn't resume the work: the worker goes from where it stands to
        // the building's point, 12, and so uses goToPoint and not a path between two points.
        building->stepWorkCycle();
        EXPECT_EQ(worker->take(), Calls{"goToPoint 12 graph (0, 0, 0)"}) << c.type;
        EXPECT_EQ(building->getWorkState(), c.back) << c.type;
        building->pauseWork();
        EXPECT_EQ(building->getWorkState(), c.back) << c.type << ": on the way back a pause is ignored";
        building->stepWorkCycle();
        // The number is 0 for both classes but not the same stage: the camp's worker walks out
        // again, while the mine is producing.
        EXPECT_EQ(building->getWorkState(), 0) << c.type;
    }
}

TEST(ProductionBuildingTest, TheCycleRunsWithoutTheMembersNoOperationSets) {
    for (const char* type : {"GLumberCampNode", "GMineNode"}) {
        SProductionWorld world;
        // Attached but not equipped: there is no worker, site, work point or timing bar. Each
        // operation below has to skip the part that needs one and still move the stage on.
        auto* building = world.attached<GWorkSiteBuildingNode>(type, "mill");
        ASSERT_NE(building, nullptr) << type;
        building->setSpeedUp(1);
        building->startWork();
        building->pauseWork();
        building->resumeWork();
        // Four steps are the camp's whole lap, 0, 1, 2, 3 and then 100. The mine is back at 100
        // after three, and its fourth step does nothing because it is waiting.
        for (int step = 0; step < 4; ++step) {
            building->stepWorkCycle();
        }
        // Longer than what is left of any period in use here, 5000 for the camp and 2000 for the
        // mine after the speed-up, so the timer can't still be running.
        EXPECT_FALSE(building->advanceTimer(5000)) << type;
        building->setLevel(0);
        EXPECT_EQ(building->getWorkState(), 100) << type << ": no site, so no g1 to go on with";
    }
}

TEST(ProductionBuildingTest, TwoLumberCampsAdvanceOneSharedTreeSequence) {
    SProductionWorld world;
    auto* first = world.equipped<GLumberCampNode>("GLumberCampNode");
    auto* second = world.equipped<GLumberCampNode>("GLumberCampNode");
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    struct Step {
        GLumberCampNode* camp;
        const char* shown;
        const char* hidden;
    };
    for (const char* tree : {"tree1", "tree2", "tree3"}) {
        // Each site begins with only "tree0" shown among its trees, as if no lap had been run
        // there yet.
        part(first->getWorkSite(), tree)->setVisible(false);
        part(second->getWorkSite(), tree)->setVisible(false);
    }
    // The shown number follows the shared counter, 1, 2, 3, 0, 1, whichever camp makes the call.
    // The second camp's first image is therefore "tree2", because the first camp has already used
    // up 1.
    const Step steps[] = {{first, "tree1", "tree0"},
                          {second, "tree2", "tree1"},
                          {first, "tree3", "tree2"},
                          {second, "tree0", "tree3"},
                          {second, "tree1", "tree0"}};
    int index = 0;
    for (const Step& step : steps) {
        step.camp->advanceSiteImages();
        EXPECT_TRUE(shows(step.camp->getWorkSite(), step.shown)) << index;
        EXPECT_FALSE(shows(step.camp->getWorkSite(), step.hidden)) << index;
        ++index;
    }
    // Five advances through four images leave the counter at 5 - 4 = 1.
    EXPECT_EQ(GLumberCampNode::getSiteImageCounter(), 1);
    GLumberCampNode::resetSiteImages();
    EXPECT_EQ(GLumberCampNode::getSiteImageCounter(), 0);
}

TEST(ObjectBuildingTest, ThePlainObjectUpgradesWithoutChangeAndKeepsItsLevel) {
    SProductionWorld world;
    auto* object = world.building<game::GObjectNode>("GObjectNode", "mill");
    ASSERT_NE(object, nullptr);
    // Reports success although the level stays at 1, so a caller can't take the result as proof of
    // a new level.
    EXPECT_TRUE(object->upgrade());
    EXPECT_EQ(object->getLevel(), 1);
    object->setLevel(2);
    // setLevel is ignored as well, even for a level the production buildings accept.
    EXPECT_EQ(object->getLevel(), 1);
    EXPECT_TRUE(object->update(100));

    object->attachToScene(&world.world.scene);
    EXPECT_EQ(object->getScene(), &world.world.scene);
    EXPECT_EQ(object->getWorkState(), 100);
    EXPECT_FALSE(object->isAttached());
    EXPECT_EQ(object->getPointId(), 0) << "the name is not read";
    EXPECT_TRUE(shows(object, "bubble"));

    CBaseNode* marker = world.interfacePart("active_building");
    marker->setVisible(false);
    object->setHighlighted(true);
    // The plain object doesn't react to highlighting, so the marker stays hidden as the test left
    // it.
    EXPECT_FALSE(marker->isVisible());
    object->setSpeedUp(2);
    EXPECT_EQ(object->getSpeedUp(), 2u);
    // As with the lumber camp, any speed-up used here halves the period of 10000, and zero brings
    // it back.
    EXPECT_EQ(object->getProductionPeriod(), 5000u);
    object->setSpeedUp(0);
    EXPECT_EQ(object->getProductionPeriod(), 10000u);
}

TEST(ObjectBuildingTest, ThePlainTowerActsAsTheBuildingBase) {
    // The same operations on a building base and on a tower leave the same traces.
    struct STrace {
        int32_t pointId;
        bool attached, canBeHit, bubbleShown, hitShown;
        int32_t level;
        CVector3d marker, focusBubble;
        Calls calls;
        bool upgraded, updated;
    };
    // Each call builds a world of its own, so nothing the first building did to the marker, the
    // bubble or the call record can reach the second trace.
    auto trace = [](const char* type) {
        SProductionWorld world;
        auto* building = world.building<GBuildingNode>(type, "mill", "12");
        // An expectation and not an assertion, because an assertion returns without a value and
        // this lambda has to return a trace. The null case is dealt with by the early return.
        EXPECT_NE(building, nullptr) << type;
        STrace result{};
        if (building == nullptr) {
            return result;
        }
        // Forgets the calls made while loading, so the trace holds just those of the operations
        // below.
        world.world.takeCalls();
        building->attachToScene(&world.world.scene);
        building->setHighlighted(true);
        building->setSelected(true);
        building->setHittable(true);
        building->setLevel(2);
        // Follows setLevel on purpose of the sequence: both types have to start the upgrade from
        // the same level for their results to be comparable.
        result.upgraded = building->upgrade();
        result.updated = building->update(10);
        result.pointId = building->getPointId();
        result.attached = building->isAttached();
        result.canBeHit = building->getCanBeHit();
        result.bubbleShown = part(building, "bubble")->isVisible();
        result.hitShown = part(building, "hit")->isVisible();
        result.level = building->getLevel();
        result.marker = world.interfacePart("active_building")->getPosition();
        result.focusBubble = world.interfacePart("focus_bubble")->getPosition();
        result.calls = world.world.takeCalls();
        return result;
    };
    const STrace base = trace("GBuildingNode");
    const STrace tower = trace("GTowerNode");
    EXPECT_EQ(tower.pointId, base.pointId);
    // A fixed value beside the comparisons. Two traces that were both left empty would be equal
    // too, and this shows that the set-up really read the name "12".
    EXPECT_EQ(base.pointId, 12);
    EXPECT_EQ(tower.attached, base.attached);
    EXPECT_EQ(tower.canBeHit, base.canBeHit);
    EXPECT_EQ(tower.bubbleShown, base.bubbleShown);
    // The base's set-up hides the bubble. The production buildings and the plain object leave it
    // shown, so this separates the tower from them.
    EXPECT_FALSE(base.bubbleShown);
    EXPECT_EQ(tower.hitShown, base.hitShown);
    EXPECT_EQ(tower.level, base.level);
    EXPECT_EQ(tower.marker, base.marker);
    EXPECT_EQ(tower.focusBubble, base.focusBubble);
    EXPECT_EQ(tower.calls, base.calls);
    EXPECT_EQ(tower.upgraded, base.upgraded);
    EXPECT_EQ(tower.updated, base.updated);
}

} // namespace

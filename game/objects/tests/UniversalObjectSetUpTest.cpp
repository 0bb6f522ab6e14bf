// The universal level object's class and set-up: its record found by the node's Name, its parts
// root, its road point and new Name, its stand places, bars, people walker, warrior kind, hit
// overlay, road marks, income object, snow skins and factory text; inert objects; destruction.

#include "game/objects/UniversalObjectNode.h"

#include "engine/gui/SpriteNode.h"
#include "engine/gui/TextNode.h"
#include "engine/io/Dictionary.h"
#include "engine/platform/EngineServices.h"
#include "engine/scene/NodeFactory.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/SceneNode.h"
#include "engine/scene/TemplateCollectionNode.h"
#include "engine/video/AtlasTexture.h"
#include "game/level/GraphMov.h"
#include "game/level/ObjectConfig.h"
#include "tests/support/GuiSupport.h"
#include "tests/support/Joined.h"
#include "tests/support/LevelFakes.h"
#include "tests/support/LevelFiles.h"
#include "tests/support/LogCapture.h"
#include "tests/support/MathPrinters.h"
#include "tests/support/NodeClassSupport.h"
#include "tests/support/RecordingDriver.h"
#include "tests/support/SceneSupport.h"
#include "tests/support/XmlSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

using game::CUniversalObjectNode;
using game::GGraphMov;
using game::IWalker;
using tov::content::CCreationParams;
using tov::core::CName;
using tov::core::CRefHolder;
using tov::core::CVector3d;
using tov::scene::CBaseNode;
using tov::scene::CSceneManager;
using tov::scene::CSpriteNode;

// The object configuration the objects find their records in.
const char kObjects[] = R"(<GameConfiguration>
  <Object><name Value="farm"/><HP_timer Value="3000"/><warrior_type Value="lightning"/>
    <Stage><stage_name Value="build"/><worker_count Value="2"/><warrior_count Value="1"/></Stage>
    <Stage><stage_name Value="built"/></Stage>
  </Object>
  <Object><name Value="tr_field"/><start_stage Value="2"/>
    <Stage><stage_name Value="plough"/></Stage>
    <Stage><stage_name Value="grow"/><worker_count Value="1"/></Stage>
  </Object>
  <Object><name Value="mill"/><Stage><stage_name Value="default"/></Stage></Object>
  <Object><name Value="box"/><hit_ready Value="true"/><Stage><stage_name Value="closed"/></Stage></Object>
  <Object><name Value="stageless"/><start_stage/><Stage><stage_name Value="only"/></Stage></Object>
  <Object><name Value="beyond"/><start_stage Value="3"/><Stage/><Stage/></Object>
  <Object><name Value="31_level_snow"/><Stage><stage_name Value="snow"/></Stage></Object>
  <Object><name Value="43_level_factory"/><Stage><stage_name Value="work"/></Stage></Object>
  <Object><name Value="aborigen_people"/>
    <Stage><stage_name Value="block"/><clear_road Value="true"/><stage_time Value="3000"/></Stage>
  </Object>
</GameConfiguration>)";

// Four road points: 0 (0, 0), 1 (100, 0), 2 (200, 100), 3 (300, 100), all of layer 1.
const std::vector<CVector3d> kPoints = {{0, 0, 1}, {100, 0, 1}, {200, 100, 1}, {300, 100, 1}};

// A universal object that notes the finishes asked of it and shows its stand places.
class CProbedObject : public CUniversalObjectNode {
public:
    using CUniversalObjectNode::CUniversalObjectNode;

    // Only notes the call and does not pass it on to the base class, so a stage finished during
    // set-up leaves the object in that stage and the test can count the request. A null unit is
    // noted like any other.
    void finishStage(IWalker* unit) override { finishes.push_back(unit); }
    uint32_t getStandPlaceCount() const { return m_standPlaces.size(); }

    // Borrowed pointers in the order of the calls; they are compared, not followed.
    std::vector<IWalker*> finishes;

protected:
    // Protected, so a test cannot delete an object or put one on the stack; objects die when their
    // last reference is released.
    ~CProbedObject() override = default;
};

// Nine significant digits bring a float back unchanged from its text. The longest number, such as
// -1.23456789e-38, has 15 characters, so three of them with two semicolons and the end mark need
// 48 of the 96 bytes.
std::string numbers(float x, float y, float z) {
    char text[96];
    std::snprintf(text, sizeof(text), "%.9g;%.9g;%.9g", x, y, z);
    return text;
}

std::string position(float x, float y, float z) {
    return "<vector3d Name=\"Position\" Value=\"" + numbers(x, y, z) + "\" />";
}

// The value goes into the attribute as it is, without escaping, so a quote, an ampersand or a
// less-than sign in it would break the scene text.
std::string property(const char* kind, const char* name, const std::string& value) {
    return std::string("<") + kind + " Name=\"" + name + "\" Value=\"" + value + "\" />";
}

// Scene-file text of a node of type named name, with further properties and children.
std::string node(const char* type, const std::string& name, const std::string& properties = "",
                 const std::string& children = "") {
    // Name is written first, then the caller's properties, then the children outside the
    // Properties element. Both extra arguments must already be finished XML, as property() and
    // node() return it.
    return std::string("<SceneNode Type=\"") + type + "\"><Properties>" + property("string", "Name", name) +
           properties + "</Properties>" + children + "</SceneNode>";
}

// A plain part at a position.
std::string part(const char* name, float x, float y, float z = 0) {
    // Some parts carry data in their position instead of a place: the z of "warrior_type" is a
    // kind, the z of "income_object" a count, and the x and y of "fromXtoY" are road point
    // indexes.
    return node("BaseNode", name, position(x, y, z));
}

// An object named name at (95, 10) with PivotPoint (5, 0), holding parts.
std::string objectText(const std::string& name, const std::string& parts = "",
                       const std::string& properties = "") {
    // Position minus PivotPoint is (90, 10), the shift from a part's own position to its place in
    // the level. A part at (15, -10) therefore lies at (105, 0), five units from road point 1.
    return node("CUniversalObjectNode", name,
                position(95, 10, 0) + property("vector2d", "PivotPoint", "5;0") + properties, parts);
}

// Objects loaded from scene text under a "level_objects" node of a scene manager with templates,
// set up in a play scene with a road graph of kPoints and the configuration kObjects.
struct SObjectWorld {
    // The members are already built when this body runs, so it only has to register the classes,
    // fill the templates and point the scene at the graph and the configuration.
    SObjectWorld() {
        // The probe is registered under the game's class name, so scene text that asks for the
        // game's class yields a CProbedObject, which load() relies on when it casts.
        factory->registerClass(
            tov::core::CStringW(u"CUniversalObjectNode"), [](const CCreationParams& params) {
                // The cast gives the lambda the base pointer as its return type. The node starts
                // without parent and manager; it gets both when the loader puts it under its
                // holder.
                return static_cast<CBaseNode*>(new CProbedObject(params, nullptr, nullptr));
            });
        // This goes into the engine's shared node factory, not into the world's own one above,
        // which knows the probe.
        tov::test::registerFakePeopleNode(tov::getEngineServices()->getNodeFactory());

        // "bar": the work and health bars; "objectParts": parts given by a template; "blank": none.
        CBaseNode* bar = addTemplate("bar");
        CSpriteNode* full = new CSpriteNode(CCreationParams(), bar, nullptr);
        full->setName(CName("full"));
        // The bar sizes the object reports after set-up are compared with these bounds.
        full->setBounds(CVector3d(80, 10, 0));
        // The parent took its own reference when the node was constructed, so this gives up the
        // creator's one and leaves the collection's tree as the owner.
        full->release();
        CBaseNode* parts = addTemplate("objectParts");
        CBaseNode* first = new CBaseNode(CCreationParams(), parts, nullptr);
        first->setName(CName("p1"));
        first->setPosition(CVector3d(205, 80, 0));
        first->release();
        addTemplate("blank");
        // The manager must know the templates before an object with a TemplateName is loaded and
        // set up, so this belongs in the constructor and not in the tests.
        manager->setTemplateCollection(collection.get());

        // The scene borrows the graph and the configuration as plain pointers. A test that
        // replaces either holder must point the scene at the new object as well, or the scene
        // keeps the address of a released one.
        scene.graph = graph.get();
        scene.objectConfig = config.get();
        // Level 5 is not a snow level, so the snow skin plays no part unless a test sets another
        // number before set-up.
        scene.levelNumber = 5;
    }

    ~SObjectWorld() {
        // The objects' destruction lines are one test's subject only.
        tov::test::CLogCapture quiet;
        // Cleared by hand because members are destroyed only after this body has ended, when the
        // capture is already gone and the destruction lines would reach the real log.
        holders.clear();
    }
    // A copy would hold a scene whose pointers lead into the graph and configuration of another
    // world.
    SObjectWorld(const SObjectWorld&) = delete;
    SObjectWorld& operator=(const SObjectWorld&) = delete;

    CBaseNode* addTemplate(const char* name) {
        CBaseNode* root = new CBaseNode(CCreationParams(), collection.get(), nullptr);
        root->setName(CName(name));
        // The collection is the node's parent and keeps it alive, so the pointer stays usable for
        // addTemplate and for the caller, who borrows it and must not release it.
        root->release();
        collection->addTemplate(root);
        return root;
    }

    // The object of text, made by the factory as a scene file's child; borrowed (its holder node
    // keeps it). Null when the text does not load.
    CProbedObject* load(const std::string& text) {
        // Each load gets a holder of its own, so objects made earlier in a test stay alive and the
        // check for exactly one child is not disturbed by them. The holder stays in the list even
        // when loading fails.
        holders.emplace_back(new CBaseNode(CCreationParams(), nullptr, manager.get()));
        CBaseNode* holder = holders.back().get();
        // The outer scene node describes the holder itself, which thereby takes the name
        // "level_objects", and the text becomes its child. Text with no object or with several is
        // refused like text that does not parse.
        if (!tov::test::loadSceneText(holder, node("BaseNode", "level_objects", "", text), factory.get()) ||
            holder->getChildCount() != 1) {
            return nullptr;
        }
        // Gives null when the child is of another class, so one null check in the test covers
        // every way to fail.
        return dynamic_cast<CProbedObject*>(holder->getChild(0));
    }

    // The same, set up in the scene.
    CProbedObject* setUp(const std::string& text) {
        CProbedObject* loaded = load(text);
        // A failed load is passed on as null without set-up, so a test can assert on the result. A
        // test that must change the object before set-up calls load() and then the object's own
        // setUp().
        if (loaded != nullptr) {
            loaded->setUp(&scene);
        }
        return loaded;
    }

    // Drops every object.
    void clear() { holders.clear(); }

    // A holder takes over the reference that new created, without adding another; this holds for
    // all holders here.
    CRefHolder<tov::scene::CNodeFactory> factory{new tov::scene::CNodeFactory()};
    CRefHolder<CSceneManager> manager{new CSceneManager(CCreationParams(), nullptr, nullptr)};
    CRefHolder<tov::scene::CTemplateCollectionNode> collection{
        new tov::scene::CTemplateCollectionNode(CCreationParams(), nullptr, nullptr)};
    // The roads join the points in a chain, 0 to 1 to 2 to 3. Text and loader are those of a real
    // roads file, so the points carry the layer mark 1 in z, as kPoints gives it.
    CRefHolder<GGraphMov> graph{tov::test::loadedFromXml(
        tov::test::writeRoads(kPoints, {{0, 1}, {1, 2}, {2, 3}}), &GGraphMov::loadRoads)};
    CRefHolder<game::CObjectConfig> config{tov::test::loadedFromXml(kObjects, &game::CObjectConfig::load)};
    tov::test::CFakePlayScene scene;
    // Declared last, so the objects would go before the scene, graph and configuration they were
    // set up with even without the destructor's clear.
    std::vector<CRefHolder<CBaseNode>> holders;
};

CBaseNode* findPart(const CUniversalObjectNode* object, const char* name) {
    // An object that was not set up has no parts root and gives null here, the same result as a
    // missing part.
    return object->getPartsRoot() != nullptr ? object->getPartsRoot()->findChildByName(CName(name), 1)
                                             : nullptr;
}

TEST(UniversalObjectSetUpTest, TheClassFollowsTheGameClassPattern) {
    SObjectWorld world;
    // Loaded but not set up: the checks that follow are about the state the constructor leaves,
    // which must already answer every query without a scene.
    CProbedObject* object = world.load(objectText("farm"));
    ASSERT_NE(object, nullptr) << "made by the registered creator";
    tov::test::expectNodeClass<CUniversalObjectNode>(
        object, 1191, tov::scene::CControlNode::getStaticTypeId(), tov::scene::CSceneNode::getStaticTypeId(),
        u"CUniversalObjectNode");
    const game::ILevelObject* asLevelObject = object;
    EXPECT_EQ(asLevelObject->getStageIndex(), 1) << "the record's default before set-up";
    EXPECT_EQ(object->getPlace(), -1);
    EXPECT_EQ(object->getPartsRoot(), nullptr);
    EXPECT_TRUE(object->run(30));
    EXPECT_FALSE(object->isBlocking());
    // This is the only change between the two isBlocking() checks, so danger alone makes the
    // object block; the flag is kept in the object's own description.
    object->setDanger(true);
    EXPECT_TRUE(object->isBlocking());
    EXPECT_TRUE(object->getObjectDesc().danger);
    EXPECT_FALSE(object->hasBubbleButtons());
    EXPECT_EQ(object->getBubbleButtonCount(), 0u);
    // Index 0 is already past the end here, and the answer is an empty string instead of a
    // failure.
    EXPECT_EQ(object->getBubbleButton(0), "");

    CRefHolder<CBaseNode> copy(object->clone(nullptr, nullptr));
    // The cast fails if clone() hands back a plain node, so it checks that the class makes copies
    // of its own kind. Called with no parent and no manager, the copy takes the manager of its
    // original.
    CUniversalObjectNode* copied = tov::castTo<CUniversalObjectNode>(copy.get());
    ASSERT_NE(copied, nullptr);
    EXPECT_EQ(copied->getName(), object->getName());
    EXPECT_EQ(copied->getPosition(), object->getPosition());
    EXPECT_EQ(copied->getSceneManager(), world.manager.get());
}

TEST(UniversalObjectSetUpTest, TheRecordIsFoundByTheNameWithoutItsFlipAndFieldSetSuffixes) {
    SObjectWorld world;
    struct Case {
        const char* nodeName;
        const char* record;
        const char* stage;
        int32_t stageIndex;
    };
    // The suffixes come off singly or together: "tr_field_3set_flip" loses "_flip" and "_3set" and
    // leaves "tr_field". "farm_fli" has no whole suffix, stays as it is and matches no record,
    // hence the empty names and -1. Stage indexes count from 1, so the field's start_stage 2 is
    // its second stage, "grow"; a record without start_stage begins at 1.
    const Case cases[] = {
        {"farm", "farm", "build", 1},
        {"farm_flip", "farm", "build", 1},
        {"mill_flip", "mill", "default", 1},
        {"tr_field_2set", "tr_field", "grow", 2},
        {"tr_field_3set", "tr_field", "grow", 2},
        {"tr_field_3set_flip", "tr_field", "grow", 2},
        {"farm_fli", "", "", -1},
    };
    for (const Case& c : cases) {
        CProbedObject* object = world.setUp(objectText(c.nodeName));
        ASSERT_NE(object, nullptr) << c.nodeName;
        EXPECT_EQ(object->getConfigName(), c.record) << c.nodeName;
        EXPECT_EQ(object->getStageName(), c.stage) << c.nodeName;
        EXPECT_EQ(object->getStageIndex(), c.stageIndex) << c.nodeName;
        // The description is a copy of the record and so has the record's name, not the suffixed
        // name of the node.
        EXPECT_EQ(object->getObjectDesc().name, c.record) << c.nodeName;
    }
}

TEST(UniversalObjectSetUpTest, TheObjectStandsOnThePointNearestToItsFirstStandPlaceAndIsNamedByIt) {
    SObjectWorld world;
    struct Case {
        const char* label;
        std::string text;
        int32_t place;
    };
    // The mirrored copy's p1 is at (-90, -10) plus (90, 10), which is (0, 0), exactly point 0. In
    // the last case (170, 70) is about 42 from point 2 and 99 from point 1.
    const Case cases[] = {
        // p1 + Position - PivotPoint = (105, 0).
        {"p1", objectText("farm", part("p1", 15, -10)), 1},
        {"p1 of a mirrored copy", objectText("farm_flip", part("p1", -90, -10)), 0},
        // Without p1 the Position itself, without the pivot: (170, 70); the pivot would give point 1.
        {"no p1",
         node("CUniversalObjectNode", "mill",
              position(170, 70, 0) + property("vector2d", "PivotPoint", "60;0")),
         2},
    };
    for (const Case& c : cases) {
        CProbedObject* object = world.setUp(c.text);
        ASSERT_NE(object, nullptr) << c.label;
        EXPECT_EQ(object->getPlace(), c.place) << c.label;
        // The point's number replaces the node's Name, so the record's name has to be read from
        // getConfigName() once set-up is done.
        EXPECT_EQ(object->getName().getString(), tov::core::CString(c.place)) << c.label;
        EXPECT_EQ(object->getConfigName(), object->getObjectDesc().name) << c.label;
        EXPECT_EQ(object->getPartsRoot(), object) << c.label;
    }
}

TEST(UniversalObjectSetUpTest, StandPlacesComeFromTheStagesPartsInOrderAndOnceEach) {
    SObjectWorld world;
    // A place is the part's place in the level minus the road point: p1 gives (105, 0, 0) - (100,
    // 0, 1) = (5, 0, -1), and p3 at (35, 5) gives (125, 15, 0) - (100, 0, 1) = (25, 15, -1). A
    // unit whose part is missing stands on the road point, offset zero. Equal places are kept
    // once, so three missing parts give one zero place and a p2 on top of p1 gives none.
    struct Case {
        const char* label;
        std::string parts;
        std::vector<CVector3d> taken;
    };
    // The farm's first stage needs three units; it stands on point 1, (100, 0, 1).
    const Case cases[] = {
        {"p1 and p3", part("p1", 15, -10) + part("p3", 35, 5), {{5, 0, -1}, {0, 0, 0}, {25, 15, -1}}},
        {"no parts", "", {{0, 0, 0}}},
        {"p2 at p1's place",
         part("p1", 15, -10) + part("p2", 15, -10) + part("p3", 25, -10),
         {{5, 0, -1}, {15, 0, -1}}},
        {"p3 only", part("p3", 15, -10), {{0, 0, 0}, {5, 0, -1}}},
    };
    for (const Case& c : cases) {
        CProbedObject* object = world.setUp(objectText("farm", c.parts));
        ASSERT_NE(object, nullptr) << c.label;
        // The count is needed beside the values, because a zero vector can be a real stand place
        // or the answer when none is left.
        EXPECT_EQ(object->getStandPlaceCount(), c.taken.size()) << c.label;
        for (size_t i = 0; i < c.taken.size(); ++i) {
            // Taking a place uses it up, so the calls walk through the list in the order of the
            // parts.
            EXPECT_EQ(object->takeFreeStandPlace(), c.taken[i]) << c.label << ", place " << i;
        }
        EXPECT_EQ(object->takeFreeStandPlace(), CVector3d()) << c.label << ": none is free";
    }
}

TEST(UniversalObjectSetUpTest, UnitCountsNoLevelHasSetUpAtOnceWithTheStandPlacesThatExist) {
    SObjectWorld world;
    // Opened before the configuration is loaded, since the clamp is reported while the file is
    // read and not at set-up.
    tov::test::CLogCapture log;
    // A sum that overflows, and a count the stand places would be looked for two hundred million
    // times.
    world.config = tov::test::loadedFromXml(
        "<GameConfiguration><Object><name Value=\"flood\"/><Stage><stage_name Value=\"drain\"/>"
        "<worker_count Value=\"2147483647\"/><warrior_count Value=\"1\"/></Stage></Object>"
        "<Object><name Value=\"crowd\"/><Stage><stage_name Value=\"gather\"/>"
        "<worker_count Value=\"200000000\"/></Stage></Object></GameConfiguration>",
        &game::CObjectConfig::load);
    // The assignment above released the old configuration, so the scene's borrowed pointer has to
    // be renewed before an object is set up.
    world.scene.objectConfig = world.config.get();
    for (const char* name : {"flood", "crowd"}) {
        CProbedObject* object = world.setUp(objectText(name, part("p1", 15, -10) + part("p2", 35, 5)));
        ASSERT_NE(object, nullptr) << name;
        const game::ObjectDesc desc = object->getObjectDesc();
        // Both counts are cut to the limit of 100 when the record is read. After that 100 + 1
        // cannot overflow, and the search for stand places runs a hundred times or so.
        EXPECT_EQ(desc.stages[0].workerCount, game::kMaxStageUnits) << name;
        // Units three and up have no part and all fall on the zero offset, which is kept once.
        EXPECT_EQ(object->getStandPlaceCount(), 3u) << name << ": p1, p2 and the place of the others";
    }
    EXPECT_EQ(tov::test::countLine(log.lines(), "WRN: Object configuration: worker_count 2147483647 of "
                                                "object \"flood\" stage \"drain\" is clamped to 100"),
              1u);
}

TEST(UniversalObjectSetUpTest, AnEmptyRoadGraphLeavesNoPlaceAndOffsetsFromTheOrigin) {
    SObjectWorld world;
    CRefHolder<GGraphMov> empty(new GGraphMov());
    // A graph without points and no graph at all must end alike. The cast gives both list entries
    // the same type, which the braced list needs.
    for (GGraphMov* graph : {empty.get(), static_cast<GGraphMov*>(nullptr)}) {
        world.scene.graph = graph;
        // "fromXtoY" names points 0 and 1, which do not exist here, so set-up also has to pass
        // over road marks it cannot find.
        CProbedObject* object = world.setUp(objectText("farm", part("p1", 15, -10) + part("fromXtoY", 0, 1)));
        ASSERT_NE(object, nullptr);
        EXPECT_EQ(object->getPlace(), -1);
        EXPECT_EQ(object->getName().getString(), "-1");
        EXPECT_EQ(object->getStageIndex(), 1) << "the object still acts";
        // With no road point to subtract, the offset is p1's full place: (15, -10) + (90, 10) =
        // (105, 0).
        EXPECT_EQ(object->takeFreeStandPlace(), CVector3d(105, 0, 0));
    }
}

TEST(UniversalObjectSetUpTest, ObjectsWithoutARecordOrAStartStageStayInert) {
    SObjectWorld world;
    struct Case {
        const char* name;
        const char* logged;
        const char* nameAfter;
    };
    // "stranger" has no record, so set-up leaves its name and logs nothing. The other two have a
    // record and still get their road point, hence the new name "1", but their start stage lies
    // outside 1 to the number of stages: a start_stage without a Value reads as 0, and 3 exceeds
    // the two stages of "beyond".
    const Case cases[] = {
        {"stranger", nullptr, "stranger"},
        {"stageless", "INF: CUniversalObjectNode stageless starts at stage 0 of 1: it has no current stage",
         "1"},
        {"beyond", "INF: CUniversalObjectNode beyond starts at stage 3 of 2: it has no current stage", "1"},
    };
    for (const Case& c : cases) {
        // A capture for each case, opened before set-up, so the line count belongs to one object.
        tov::test::CLogCapture log;
        CProbedObject* object = world.setUp(objectText(c.name, part("p1", 15, -10) + part("p2", 0, 0)));
        const std::vector<std::string> lines = log.lines();
        ASSERT_NE(object, nullptr) << c.name;
        EXPECT_EQ(object->getStageIndex(), -1) << c.name;
        EXPECT_EQ(object->getStageName(), "") << c.name;
        // p1 and p2 are there, but without a current stage there are no units to find places for.
        EXPECT_EQ(object->getStandPlaceCount(), 0u) << c.name;
        EXPECT_EQ(object->takeFreeStandPlace(), CVector3d()) << c.name;
        EXPECT_EQ(object->getName().getString(), c.nameAfter) << c.name;
        EXPECT_EQ(lines.size(), c.logged != nullptr ? 1u : 0u) << c.name;
        if (c.logged != nullptr) {
            EXPECT_TRUE(tov::test::containsLine(lines, c.logged))
                << c.name << ": " << tov::test::joined(lines);
        }
    }
}

TEST(UniversalObjectSetUpTest, BarsAndTheHealthTimerAreBound) {
    SObjectWorld world;
    // The bar nodes are empty themselves; their "full" sprite comes from the template named in
    // TemplateName.
    const std::string bars = node("ControlNode", "timing", property("string", "TemplateName", "bar")) +
                             node("ControlNode", "HP_timing", property("string", "TemplateName", "bar"));
    CProbedObject* object = world.setUp(objectText("farm", bars));
    ASSERT_NE(object, nullptr);
    for (const char* name : {"timing", "HP_timing"}) {
        const tov::scene::CControlNode* bar = tov::castTo<tov::scene::CControlNode>(findPart(object, name));
        ASSERT_NE(bar, nullptr) << name;
        ASSERT_NE(bar->getTemplateRoot(), nullptr) << name;
        CBaseNode* full = bar->getTemplateRoot()->findChildByName(CName("full"), 1);
        // Compares the pointers: the object must keep the very sprite in its own bar's template
        // root, and the two bars must not be swapped.
        EXPECT_EQ(std::string(name) == "timing" ? object->getTimingBar() : object->getHealthBar(), full)
            << name;
    }
    EXPECT_EQ(object->getTimingBarSize(), CVector3d(80, 10, 0));
    EXPECT_EQ(object->getHealthBarSize(), CVector3d(80, 10, 0));
    // The farm's HP_timer. The mill below has none and starts at 0.
    EXPECT_EQ(object->getHealth(), 3000.0f);

    // A bar without a "full" sprite, and no bar at all.
    CProbedObject* plain = world.setUp(
        objectText("mill", node("ControlNode", "timing", property("string", "TemplateName", "blank"))));
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->getTimingBar(), nullptr);
    EXPECT_EQ(plain->getHealthBar(), nullptr);
    EXPECT_EQ(plain->getHealth(), 0.0f);
}

TEST(UniversalObjectSetUpTest, PartsComeFromTheTemplateRootWhenItHasAny) {
    SObjectWorld world;
    // The own p1 is placed at (0, 0) on purpose, so that reading the wrong root would show as
    // another road point.
    CProbedObject* templated = world.setUp(
        objectText("farm", part("p1", -90, -10), property("string", "TemplateName", "objectParts")));
    ASSERT_NE(templated, nullptr);
    ASSERT_NE(templated->getTemplateRoot(), nullptr);
    EXPECT_EQ(templated->getPartsRoot(), templated->getTemplateRoot());
    // The template's p1: (205, 80) + (95, 10) - (5, 0) is (295, 80), nearest to point 3; the
    // object's own p1 would give point 0.
    EXPECT_EQ(templated->getPlace(), 3);

    CProbedObject* blank =
        world.setUp(objectText("farm", part("p1", 15, -10), property("string", "TemplateName", "blank")));
    ASSERT_NE(blank, nullptr);
    // A template root without children counts as no parts, so the object falls back to its own
    // children and its p1 at (105, 0) decides the place.
    EXPECT_EQ(blank->getPartsRoot(), blank) << "an empty template root";
    EXPECT_EQ(blank->getPlace(), 1);
}

TEST(UniversalObjectSetUpTest, TheWarriorTypePartSetsTheKindOnlyForAWholeKind) {
    SObjectWorld world;
    struct Case {
        const char* label;
        std::string parts;
        int32_t kind;
    };
    // The kind is the part's z. A fraction such as 2.5 is not rounded but ignored, and so is 5,
    // which is no kind; both leave the record's lightning. 0 is a kind like the others and must
    // not be taken for a missing value.
    const Case cases[] = {
        {"no part: the record's lightning", "", game::WARRIOR_LIGHTNING},
        {"2.5", part("warrior_type", 0, 0, 2.5f), game::WARRIOR_LIGHTNING},
        {"3", part("warrior_type", 0, 0, 3), 3},
        {"0", part("warrior_type", 0, 0, 0), 0},
        {"5", part("warrior_type", 0, 0, 5), game::WARRIOR_LIGHTNING},
    };
    for (const Case& c : cases) {
        CProbedObject* object = world.setUp(objectText("farm", c.parts));
        ASSERT_NE(object, nullptr) << c.label;
        EXPECT_EQ(object->getObjectDesc().warriorType, c.kind) << c.label;
    }
}

TEST(UniversalObjectSetUpTest, UnderMakesEveryPartUnhittable) {
    SObjectWorld world;
    const std::string parts = part("p1", 15, -10) + part("roof", 0, 0) + node("SpriteNode", "image");
    CProbedObject* under = world.setUp(objectText("mill", parts + part("under", 0, 0)));
    CProbedObject* open = world.setUp(objectText("mill", parts));
    ASSERT_NE(under, nullptr);
    ASSERT_NE(open, nullptr);
    // Goes over all children, so the sprite and the "under" marker are checked together with the
    // plain parts.
    for (uint32_t i = 0; i < under->getChildCount(); ++i) {
        EXPECT_FALSE(under->getChild(i)->getCanBeHit()) << under->getChild(i)->getName().getString().c_str();
    }
    // The same parts without the marker are hittable, which shows that the flag comes from "under"
    // and not from loading.
    EXPECT_TRUE(findPart(open, "roof")->getCanBeHit());
    EXPECT_TRUE(under->getCanBeHit()) << "the object itself stays hittable";
}

TEST(UniversalObjectSetUpTest, FromXToYClearsTheLayerMarksOfExistingPoints) {
    struct Case {
        const char* label;
        float x;
        float y;
        std::vector<float> marks;
    };
    // x and y are cut to whole indexes, 1.9 to 1 and 2.7 to 2, and the z of those points goes from
    // 1 to 0. The two are not treated alike: an x that names no point still lets y be cleared, but
    // a y that names none, or is negative, leaves the point of x marked too.
    const Case cases[] = {
        {"both points", 1, 2, {1, 0, 0, 1}},  {"cut toward zero", 1.9f, 2.7f, {1, 0, 0, 1}},
        {"x names none", 9, 2, {1, 1, 0, 1}}, {"y names none", 1, 9, {1, 1, 1, 1}},
        {"negative y", 3, -1, {1, 1, 1, 1}},
    };
    for (const Case& c : cases) {
        // Set-up changes the graph itself, so each case needs a fresh one.
        SObjectWorld world;
        ASSERT_NE(world.setUp(objectText("mill", part("fromXtoY", c.x, c.y))), nullptr) << c.label;
        for (int32_t i = 0; i < 4; ++i) {
            EXPECT_EQ(world.graph->getPoint(i)->getPosition().z, c.marks[i]) << c.label << ", point " << i;
            // Only the mark in z may change; the point must not move.
            EXPECT_EQ(world.graph->getPoint(i)->getPosition().x, kPoints[i].x) << c.label << ", point " << i;
        }
    }
}

TEST(UniversalObjectSetUpTest, TheIncomeObjectPartGivesTheCurrentStageItsIncomeObject) {
    SObjectWorld world;
    CProbedObject* field = world.setUp(objectText("tr_field", part("income_object", 0, 0, 4.7f)));
    ASSERT_NE(field, nullptr);
    const game::ObjectDesc desc = field->getObjectDesc();
    EXPECT_EQ(desc.stages[1].incomeObject, "income_object");
    // The count is the part's z cut toward zero, 4.7 to 4. The field starts at stage 2, which is
    // stages[1].
    EXPECT_EQ(desc.stages[1].incomeObjectCount, 4);
    EXPECT_EQ(desc.stages[0].incomeObject, "") << "only the current stage";
    // Set-up writes into the object's own description. If it wrote into the shared record, later
    // objects of the same name would inherit the income object.
    EXPECT_EQ(world.config->findObject("tr_field").stages[1].incomeObject, "") << "the record is a copy";
}

TEST(UniversalObjectSetUpTest, APictureGetsAnInvisibleAdditiveHitOverlayUnlessHitReady) {
    SObjectWorld world;
    CRefHolder<tov::test::CRecordingTexture> texture = tov::test::newTexture(64, 64);
    CRefHolder<tov::scene::SAtlasTexture> frame(
        tov::test::makeFrame(texture.get(), tov::core::CRect<float>(0, 0, 32, 32)));
    // Values that differ from a new sprite's, so a property that set-up forgets to copy to the
    // overlay shows up in the checks below.
    const std::string picture = position(10, 20, 4) + property("vector3d", "Scale", "2;3;1") +
                                property("vector3d", "Rotation", "0;0;45") +
                                property("vector2d", "PivotPoint", "16;8") +
                                property("bool", "FlipX", "true");
    struct Case {
        const char* label;
        std::string text;
        const char* pictureName;
        bool overlay;
    };
    // In the third case "img" comes first but has none of the picture properties, so an overlay
    // made from it would fail on position and scale; "image" wins whatever the order. The "box"
    // record has hit_ready and needs no overlay, and a plain node has no frame to copy.
    const Case cases[] = {
        {"image", objectText("mill", node("SpriteNode", "image", picture)), "image", true},
        {"img", objectText("mill", node("SpriteNode", "img", picture)), "img", true},
        {"image before img",
         objectText("mill", node("SpriteNode", "img") + node("SpriteNode", "image", picture)), "image", true},
        {"hit ready", objectText("box", node("SpriteNode", "image", picture)), "image", false},
        {"a picture that is no sprite", objectText("mill", part("image", 10, 20)), "image", false},
        {"no picture", objectText("mill"), nullptr, false},
    };
    for (const Case& c : cases) {
        // Loaded without set-up, because the frame has to be on the picture before set-up copies
        // it to the overlay.
        CProbedObject* object = world.load(c.text);
        ASSERT_NE(object, nullptr) << c.label;
        // Searched from the object itself, since findPart() gives null until set-up has chosen the
        // parts root.
        CSpriteNode* source = c.pictureName != nullptr
                                  ? tov::castTo<CSpriteNode>(object->findChildByName(CName(c.pictureName), 1))
                                  : nullptr;
        // Null for a case without a picture and for one that is not a sprite; set-up still has to
        // cope with both.
        if (source != nullptr) {
            source->setAtlasTexture(frame.get());
        }
        object->setUp(&world.scene);
        CSpriteNode* hit = tov::castTo<CSpriteNode>(findPart(object, "hit"));
        // Stops on an unexpected or missing overlay, so the checks after the next condition can
        // use the pointer.
        ASSERT_EQ(hit != nullptr, c.overlay) << c.label;
        if (!c.overlay) {
            continue;
        }
        EXPECT_EQ(hit->getParent(), object->getPartsRoot()) << c.label;
        EXPECT_EQ(hit->getAtlasTexture(), frame.get()) << c.label;
        EXPECT_FALSE(hit->isVisible()) << c.label;
        // Opaque grey, 100 of 255 in each colour; blended additively it brightens the picture by a
        // part of itself.
        EXPECT_EQ(hit->getTintColor().color, 0xFF646464u) << c.label;
        EXPECT_TRUE(hit->getAdditiveBlending()) << c.label;
        // The overlay lies above the picture and would otherwise be found first by a hit test.
        EXPECT_FALSE(hit->getCanBeHit()) << c.label;
        EXPECT_EQ(hit->getPosition(), CVector3d(10, 20, 5)) << c.label << ": one above the picture";
        EXPECT_EQ(hit->getScale(), CVector3d(2, 3, 1)) << c.label;
        EXPECT_EQ(hit->getRotation(), CVector3d(0, 0, 45)) << c.label;
        EXPECT_EQ(hit->getPivotPoint(), tov::core::CVector2d(16, 8)) << c.label;
        EXPECT_TRUE(hit->getFlipX()) << c.label;
        EXPECT_FALSE(hit->getFlipY()) << c.label;
    }
}

TEST(UniversalObjectSetUpTest, SnowLevelsShowTheSnowSkinAndFinishTheSnowAtOnce) {
    struct Case {
        int32_t level;
        const char* name;
        bool skin;
        size_t finishes;
    };
    // The cases mark both ends of the snow levels: 31 and 43 are in, 30 and 44 are out. The skin
    // shows for any object there, but only the "31_level_snow" record is finished during set-up,
    // and only when the level is a snow level; the farm in level 35 is not.
    const Case cases[] = {{31, "31_level_snow", true, 1},
                          {30, "31_level_snow", false, 0},
                          {43, "31_level_snow", true, 1},
                          {44, "31_level_snow", false, 0},
                          {35, "farm", true, 0}};
    for (const Case& c : cases) {
        SObjectWorld world;
        // Set before set-up, which is when the level number is read.
        world.scene.levelNumber = c.level;
        // The skin is hidden in the scene text, so when it is visible afterwards, set-up has shown
        // it.
        CProbedObject* object = world.setUp(
            objectText(c.name, node("BaseNode", "snow_skin", property("bool", "Visible", "false"))));
        ASSERT_NE(object, nullptr) << c.name << " in level " << c.level;
        EXPECT_EQ(findPart(object, "snow_skin")->isVisible(), c.skin) << c.name << " in level " << c.level;
        EXPECT_EQ(object->finishes.size(), c.finishes) << c.name << " in level " << c.level;
        if (c.finishes > 0) {
            EXPECT_EQ(object->finishes.front(), nullptr) << "finished for the object itself";
        }
    }
}

TEST(UniversalObjectSetUpTest, TheLevel43FactoryShowsItsCount) {
    SObjectWorld world;
    // The text must be in the engine's dictionary before set-up, which puts the count in place of
    // #p.
    tov::getEngineServices()->getDictionary()->setText("43_factory_current",
                                                       tov::core::CStringW(u"Made #p of 5"));
    const std::string text = node("TextNode", "text");
    CProbedObject* factory = world.setUp(objectText("43_level_factory", text));
    // The same text part under another record stays empty, so the count is tied to the factory's
    // record and not to the part's name.
    CProbedObject* other = world.setUp(objectText("mill", text));
    ASSERT_NE(factory, nullptr);
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(tov::test::units(tov::castTo<tov::scene::CTextNode>(findPart(factory, "text"))->getText()),
              u"Made 3 of 5");
    EXPECT_EQ(tov::test::units(tov::castTo<tov::scene::CTextNode>(findPart(other, "text"))->getText()), u"");
}

TEST(UniversalObjectSetUpTest, ARoadClearingStageMakesAPeopleWalkerAndAStageTimeWaits) {
    SObjectWorld world;
    CProbedObject* object = world.setUp(objectText(
        "aborigen_people", node("BaseNode", "people", property("color", "TintColor", "00ffffff"))));
    ASSERT_NE(object, nullptr);
    // The cast succeeds only for the fake that the world registered, and gives access to its list
    // of calls.
    auto* walker = dynamic_cast<tov::test::CFakePeopleNode*>(object->getPeople());
    ASSERT_NE(walker, nullptr);
    // The walker is a child of the object, not of the "people" part, which only asks for it and
    // lends its tint.
    EXPECT_EQ(walker->getParent(), object);
    EXPECT_EQ(walker->getSceneManager(), world.manager.get());
    EXPECT_FALSE(walker->getCanBeHit());
    EXPECT_EQ(walker->getTemplateName().getString(), "aborigen");
    EXPECT_EQ(walker->getTintColor().color, 0x00FFFFFFu);
    // The path offset is Position minus PivotPoint, (95, 10) - (5, 0) = (90, 10). The list also
    // fixes the order of the calls.
    EXPECT_EQ(walker->calls(),
              (std::vector<std::string>{"setPathOffset (90, 10, 0)", "playStaticAnimation ", "setSpeed 5"}));
    EXPECT_TRUE(object->isWorking());
    // The stage's time of 3000 starts to count at set-up, without any unit arriving.
    EXPECT_TRUE(object->isWaitingStageTime());

    // A visible "people" part keeps the walker's tint; without the part, or without clear_road, none.
    CProbedObject* shown = world.setUp(objectText("aborigen_people", part("people", 0, 0)));
    ASSERT_NE(shown, nullptr);
    ASSERT_NE(shown->getPeople(), nullptr);
    // The part has no tint of its own here, so the walker stays opaque white, unlike the fully
    // transparent one above.
    EXPECT_EQ(shown->getPeople()->getTintColor().color, 0xFFFFFFFFu);
    EXPECT_EQ(world.setUp(objectText("aborigen_people"))->getPeople(), nullptr);
    // The reverse case: the part is there, but the farm's stage has neither clear_road nor a stage
    // time.
    CProbedObject* farm = world.setUp(objectText("farm", part("people", 0, 0)));
    EXPECT_EQ(farm->getPeople(), nullptr);
    EXPECT_FALSE(farm->isWorking());
    EXPECT_FALSE(farm->isWaitingStageTime());

    // The walker leaves with its object.
    CRefHolder<CBaseNode> kept(tov::IReferenceCounted::addRefIfNotNull(object->getPeople()));
    // Drops the holders and with them the objects, while the reference held by the test keeps the
    // walker alive for a look at it.
    world.clear();
    EXPECT_EQ(kept->getParent(), nullptr);
    // Only the test's reference is left, so the object gave back each one it had, and the walker
    // has no pointer to a dead parent.
    EXPECT_EQ(kept->getReferenceCount(), 1);
}

TEST(UniversalObjectSetUpTest, DestructionLogsTheConfigurationName) {
    SObjectWorld world;
    // By now the node is named "1" and was loaded as "farm_flip"; the expected line has neither,
    // but the record's name.
    ASSERT_NE(world.setUp(objectText("farm_flip", part("p1", 15, -10))), nullptr);
    // Never set up, so no record was looked up and its line ends after the space.
    ASSERT_NE(world.load(objectText("not_set_up")), nullptr);
    // Opened after both objects exist, so that only lines from their destruction are compared.
    tov::test::CLogCapture log;
    world.clear();
    EXPECT_EQ(log.lines(), (std::vector<std::string>{"INF: CUniversalObjectNode DESTRUCT farm",
                                                     "INF: CUniversalObjectNode DESTRUCT "}));
}

} // namespace

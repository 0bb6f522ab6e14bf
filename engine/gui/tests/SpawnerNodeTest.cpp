/*
 * Checks the spawner node, which turns scene time into copies of template nodes. The fixture seeds
 * the engine's random generator, fills a template collection, hands it to the scene manager and
 * then puts a spawner under a panel, in that order. Tests drive the spawner through the task
 * manager, by run with a number of milliseconds, or by spawn with a count. Since spawner and tests
 * share one generator, a copy of it taken just before an action predicts each drawn value, and
 * comparing the next value of both afterwards shows that nothing else was drawn.
 */
#include "engine/gui/SpawnerNode.h"

#include "engine/core/Properties.h"
#include "engine/core/Random.h"
#include "engine/platform/EngineServices.h"
#include "engine/platform/TaskManager.h"
#include "engine/scene/ControlNode.h"
#include "engine/scene/NodeFactory.h"
#include "engine/scene/SceneEvents.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/SceneNode.h"
#include "engine/scene/TemplateCollectionNode.h"
#include "tests/support/ControlSupport.h"
#include "tests/support/LogCapture.h"
#include "tests/support/SceneSupport.h"

#include <gtest/gtest.h>

#include <climits>
#include <limits>
#include <string>
#include <vector>

namespace {

using tov::CProperties;
using tov::content::CCreationParams;
using tov::core::CName;
using tov::core::CRandom;
using tov::core::CRefHolder;
using tov::core::CString;
using tov::core::CVector2d;
using tov::core::CVector3d;
using tov::scene::CBaseNode;
using tov::scene::CSpawnerNode;
using tov::scene::CTemplateCollectionNode;
using tov::test::childNames;

// Fixed so that each run draws the same values. The test that picks between two templates needs a
// seed that gives both within 12 picks, so a new value here can fail its assertions.
constexpr uint32_t kSeed = 20240921u;
const float kInfinity = std::numeric_limits<float>::infinity();

// The engine's shared generator, not one owned by the tests: the spawner draws from it too, so a
// stray draw in a test shifts the values that follow.
CRandom* generator() {
    return tov::getEngineServices()->getRandom();
}

// A template node that publishes "LifeTime", as game nodes do, and keeps the last value given.
class CLifeTimeNode : public CBaseNode {
public:
    CLifeTimeNode(const CCreationParams& params, CBaseNode* parent, tov::scene::CSceneManager* manager)
        : CBaseNode(params, parent, manager) {}

    // The list is built on the first call and shared by all instances. The base properties go in
    // first, then "LifeTime", the name under which the spawner's lifetime reaches setLifeTime.
    const tov::PropertyList& getPropertyList() const override {
        static tov::PropertyList s_list;
        // A static initializer runs once, so later calls do not append the properties again.
        static const bool s_built = [] {
            tov::appendPropertyList(s_list, CBaseNode::getStaticPropertyList());
            s_list.push_back(tov::makePropertyDescriptor<CLifeTimeNode, &CLifeTimeNode::getLifeTime,
                                                         &CLifeTimeNode::setLifeTime>("LifeTime"));
            return true;
        }();
        (void)s_built;
        return s_list;
    }
    using CBaseNode::clone;
    // Declaring this override hides the base overloads of the same name, which is why they are
    // brought back in above.
    CBaseNode* clone(CBaseNode* parent, tov::scene::CSceneManager* manager) const override {
        return cloneAs(this, parent, manager);
    }
    int32_t getLifeTime() const { return lifeTime; }
    void setLifeTime(int32_t value) { lifeTime = value; }

    // Starts at a value that no test expects, so a lifetime that was never handed over cannot pass
    // for one that was.
    int32_t lifeTime = -7;

protected:
    // Not public, so a node cannot live on the stack or be deleted directly; it ends through
    // release.
    ~CLifeTimeNode() override = default;
};

// A scene with a task manager and a template collection holding "a" (with a child "a.part") and
// "b" (a node that takes "LifeTime"), with a spawner under its panel; the generator seeded anew.
class Spawner : public ::testing::Test {
protected:
    void SetUp() override {
        // The generator outlives a single test, so it is seeded here to make the values
        // independent of which tests ran before.
        generator()->seed(kSeed);
        CBaseNode* a = new CBaseNode(CCreationParams(), collection.get(), nullptr);
        a->setName(CName("a"));
        // Hidden and away from the origin on purpose: a copy that is visible, or has other x and
        // y, can then be told from a plain clone.
        a->setVisible(false);
        a->setPosition(CVector3d(1, 2, 3));
        // Gives up the reference from new. The collection now holds the node, and the raw pointer
        // stays usable as long as it does.
        a->release();
        CBaseNode* part = new CBaseNode(CCreationParams(), a, nullptr);
        part->setName(CName("a.part"));
        part->release();
        b = new CLifeTimeNode(CCreationParams(), collection.get(), nullptr);
        b->setName(CName("b"));
        b->release();
        // Called once the children are in place. A template made after this point is handed over
        // with addTemplate, as the test of templates that spawn themselves does.
        collection->onPostLoad();
        // Comes before the spawner is made, so that the name "a" can be resolved as soon as
        // newSpawner sets it.
        world.manager()->setTemplateCollection(collection.get());
        spawner = newSpawner(world.panel());
    }

    // With a parent, the parent holds the result and the caller borrows it. With null, the
    // reference from new stays with the caller, who puts it into a CRefHolder.
    static CSpawnerNode* newSpawner(CBaseNode* parent) {
        CSpawnerNode* node = new CSpawnerNode(CCreationParams(), parent, nullptr);
        node->setName(CName("spawner"));
        node->setTemplateNames(CString("a"));
        if (parent != nullptr) {
            node->release();
        }
        return node;
    }

    // The cast reaches update, with which the tests move scene time by hand.
    tov::core::CTaskManager* tasks() const {
        return static_cast<tov::core::CTaskManager*>(world.scene()->getTaskManager());
    }

    // A copy of the generator as it stands: it draws what the spawner will draw.
    static CRefHolder<CRandom> oracle() { return CRefHolder<CRandom>(new CRandom(*generator())); }

    // Declared before the world, so it is destroyed after it: members go in reverse order, and the
    // world's manager was given this collection.
    CRefHolder<CTemplateCollectionNode> collection{
        new CTemplateCollectionNode(CCreationParams(), nullptr, nullptr)};
    tov::test::CControlWorld world{true};
    CLifeTimeNode* b = nullptr;
    // Held by the panel.
    CSpawnerNode* spawner = nullptr;
};

} // namespace

// The new spawner counts as enabled but is in no schedule until setEnabled runs under a scene. One
// per second means a period of 1000 ms, so nine updates of 100 give nothing and the tenth gives
// one copy.
TEST_F(Spawner, DefaultsMakeOneCopyPerSecondOfSceneTimeWithOneRawDrawEach) {
    EXPECT_TRUE(spawner->isEnabled());
    EXPECT_TRUE(spawner->isSpawnedObjectGhost());
    EXPECT_EQ(spawner->getPerSecRange(), CVector2d(1, 1));
    EXPECT_EQ(spawner->getLifeTimeRange(), CVector2d(1000, 1000));
    EXPECT_EQ(spawner->getTaskManager(), nullptr) << "the constructor schedules nothing";

    CRefHolder<CRandom> expected = oracle();
    spawner->setEnabled(true);
    EXPECT_EQ(spawner->getTaskManager(), tasks());
    EXPECT_EQ(spawner->getAccumulator(), 0.0f) << "a start delay of (0, 0) draws nothing";
    for (int step = 1; step <= 9; ++step) {
        tasks()->update(100);
    }
    EXPECT_EQ(spawner->getChildCount(), 0u) << "900 ms";
    tasks()->update(100);
    ASSERT_EQ(spawner->getChildCount(), 1u) << "1000 ms";
    EXPECT_EQ(spawner->getAccumulator(), 0.0f);

    const CBaseNode* copy = spawner->getChild(0);
    EXPECT_EQ(copy->getName(), CName("a"));
    EXPECT_EQ(childNames(copy), "a.part") << "the template's children come along";
    EXPECT_TRUE(copy->isVisible()) << "copies are shown whatever the template";
    EXPECT_TRUE(copy->isUnlisted()) << "ghost copies";
    // The template stands at (1, 2, 3). Its x and y are replaced by the drawn 0 and 0, not added
    // to them.
    EXPECT_EQ(copy->getPosition(), CVector3d(0, 0, 3)) << "x and y drawn, the template's depth kept";
    EXPECT_EQ(copy->getParent(), spawner);
    EXPECT_EQ(copy->getOwningScene(), world.scene());
    // Move the predicting copy past the one pick. If both generators then give the same next
    // value, they stand at the same place and the spawner drew nothing more.
    expected->nextMwc();
    EXPECT_EQ(generator()->nextMwc(), expected->nextMwc()) << "one raw value for the pick, no other draw";
}

// Enabling sets the kept time to minus the start delay, a run adds its milliseconds, and each copy
// takes 1000 / rate of them away.
TEST_F(Spawner, RunsTurnTheRateIntoWholeObjectsAndKeepTheRest) {
    struct Case {
        const char* name;
        CVector2d delay;
        CVector2d rate;
        std::vector<uint32_t> runs;
        std::vector<uint32_t> counts;
        // May be shorter than runs. A run without an entry gets a bound instead of an exact value.
        std::vector<float> kept;
    };
    // Traced for the delay of 500: the time starts at -500, the first 700 bring it to 200 and the
    // next 700 to 900, both short of 1000; the last 100 reach 1000, which gives one copy and
    // leaves 0. At 2 per second a copy takes 500 ms, so 1300 ms give two and leave 300. A rate of
    // 0 or below makes nothing and lets the time pile up.
    const Case cases[] = {
        // name, start delay, rate, runs (ms), copies after each, time kept after each
        {"(2, 2) over 1300 ms", CVector2d(0, 0), CVector2d(2, 2), {1300}, {2}, {300}},
        {"a delay of 500", CVector2d(500, 500), CVector2d(1, 1), {700, 700, 100}, {0, 0, 1}, {200, 900, 0}},
        {"a rate of 0", CVector2d(0, 0), CVector2d(0, 0), {1000, 100000}, {0, 0}, {1000, 101000}},
        {"a negative rate", CVector2d(0, 0), CVector2d(-5, -5), {1000}, {0}, {1000}},
        {"1e9 per second, 1000 a run and in all",
         CVector2d(0, 0),
         CVector2d(1e9f, 1e9f),
         {30, 30, 30},
         {1000, 1000, 1000},
         {}},
        {"infinite", CVector2d(0, 0), CVector2d(1, kInfinity), {30, 30}, {1000, 1000}, {0, 0}},
    };
    for (const Case& c : cases) {
        // A new node for each case, so that neither copies nor kept time carry over from the one
        // before.
        CRefHolder<CSpawnerNode> node(newSpawner(nullptr));
        world.panel()->addChild(node.get());
        // The name newSpawner set was given without a scene manager to resolve it. It is set again
        // now that the node is under the panel.
        node->setTemplateNames(CString("a"));
        node->setStartDelayRange(c.delay);
        node->setPerSecRange(c.rate);
        node->setEnabled(true);
        // Both ends of each delay range are equal, so the start value is exact and needs no
        // prediction.
        EXPECT_EQ(node->getAccumulator(), -c.delay.x) << c.name;
        for (size_t i = 0; i < c.runs.size(); ++i) {
            EXPECT_TRUE(node->run(c.runs[i])) << c.name;
            EXPECT_EQ(node->getChildCount(), c.counts[i]) << c.name << ", run " << i;
            if (i < c.kept.size()) {
                EXPECT_EQ(node->getAccumulator(), c.kept[i]) << c.name << ", run " << i;
            } else {
                EXPECT_GE(node->getAccumulator(), 0.0f) << c.name << ", run " << i;
                // At 1e9 per second a copy takes 0.000001 ms, so 1000 copies use up just 0.001 of
                // the 30 ms. The rest must be dropped down to less than a period; kept, it would
                // grow with each run while the spawner is full.
                EXPECT_LT(node->getAccumulator(), 1e-5f) << c.name << ", run " << i << ": below one period";
            }
        }
        node->detachFromParent();
    }
}

TEST_F(Spawner, EnablingDrawsANewStartDelayAndDisablingClearsTheTimeKept) {
    spawner->setStartDelayRange(CVector2d(100, 300));
    // The spawner is already enabled here, yet the new range has no effect until the next
    // setEnabled(true).
    EXPECT_EQ(spawner->getAccumulator(), 0.0f) << "setting a range only stores it";
    CRefHolder<CRandom> expected = oracle();
    spawner->setEnabled(true);
    const float first = spawner->getAccumulator();
    EXPECT_EQ(first, -expected->range(100, 300));
    spawner->run(50);
    // The delay is at least 100, so after 50 ms the time is still negative. No copy is made and no
    // pick drawn, which keeps the predicting generator in step for the second delay below.
    EXPECT_EQ(spawner->getAccumulator(), first + 50);

    spawner->setEnabled(false);
    EXPECT_FALSE(spawner->isEnabled());
    EXPECT_EQ(spawner->getAccumulator(), 0.0f);
    EXPECT_EQ(spawner->getTaskManager(), nullptr);
    // Five seconds would be enough for five copies if the spawner were still scheduled.
    tasks()->update(5000);
    EXPECT_EQ(spawner->getChildCount(), 0u) << "a disabled spawner does not run";

    spawner->setEnabled(true);
    // The same predicting generator goes on from the first delay, so this shows that disabling and
    // enabling again cost exactly one more draw.
    EXPECT_EQ(spawner->getAccumulator(), -expected->range(100, 300)) << "a new delay each time";
    EXPECT_EQ(spawner->getTaskManager(), tasks());
}

// Enabling without an owning scene leaves no task manager to join, and being added to the panel
// does not make up for it. The next collecting of render entries does.
TEST_F(Spawner, OneEnabledOutsideAScheduleJoinsItsScenesTaskManagerWhenDrawn) {
    CRefHolder<CSpawnerNode> loose(newSpawner(nullptr));
    loose->setEnabled(true);
    EXPECT_EQ(loose->getTaskManager(), nullptr) << "no owning scene yet";
    world.panel()->addChild(loose.get());
    EXPECT_EQ(loose->getTaskManager(), nullptr);
    tov::scene::CRenderList list;
    world.scene()->collectRenderEntries(list);
    EXPECT_EQ(loose->getTaskManager(), tasks());

    // A disabled one stays off.
    CRefHolder<CSpawnerNode> off(newSpawner(nullptr));
    // Disabled before it is added, so collecting entries must not schedule it as it did the other
    // one.
    off->setEnabled(false);
    world.panel()->addChild(off.get());
    world.scene()->collectRenderEntries(list);
    EXPECT_EQ(off->getTaskManager(), nullptr);
    loose->detachFromParent();
    off->detachFromParent();
}

// Names are split at semicolons, stripped of surrounding blanks, tabs and line breaks, and dropped
// when nothing is left. A name without a template stays in the text but adds no template.
TEST_F(Spawner, TemplateNamesAreTrimmedAndOnlyTheFoundOnesSpawn) {
    struct Case {
        const char* text;
        const char* joined;
        // How many of the joined names have a template in the collection: "a;missing" joins to two
        // names and finds one.
        uint32_t templates;
    };
    const Case cases[] = {
        {" a ; ;b", "a;b", 2},
        {"a;missing", "a;missing", 1},
        {"missing", "missing", 0},
        {"\tb\r\n;;", "b", 1},
        {"", "", 0},
    };
    for (const Case& c : cases) {
        spawner->setTemplateNames(CString(c.text));
        EXPECT_EQ(std::string(spawner->getTemplateNamesText().c_str()), c.joined) << c.text;
        EXPECT_EQ(spawner->getTemplateCount(), c.templates) << c.text;
    }

    // With one of two found, every copy is of that one; each pick still draws.
    spawner->setTemplateNames(CString("missing;a"));
    CRefHolder<CRandom> expected = oracle();
    spawner->spawn(5);
    EXPECT_EQ(childNames(spawner), "a a a a a");
    // One draw per copy even though there is a single template to choose from, so the number of
    // draws does not depend on how many names are found.
    for (int i = 0; i < 5; ++i) {
        expected->nextMwc();
    }
    EXPECT_EQ(generator()->nextMwc(), expected->nextMwc());

    // Without a template nothing is made and nothing is drawn.
    spawner->setTemplateNames(CString("missing"));
    // A new copy of the generator, taken after the check above has moved both on.
    expected = oracle();
    spawner->spawn(3);
    // The five copies made before are still there, and none has been added.
    EXPECT_EQ(spawner->getChildCount(), 5u);
    EXPECT_EQ(generator()->nextMwc(), expected->nextMwc());
}

// Replays the draws for 12 copies. Per copy these are the pick, then a value for each range whose
// ends differ; the lifetime range has equal ends and so takes no draw.
TEST_F(Spawner, EachCopyPicksItsTemplateAndGetsItsValuesInOrder) {
    spawner->setTemplateNames(CString("a;b"));
    spawner->setLifeTimeRange(CVector2d(1500.9f, 1500.9f));
    spawner->setXDeltaRange(CVector2d(-10, 10));
    spawner->setYDeltaRange(CVector2d(0, 5));
    spawner->setRotationDeltaRange(CVector2d(30, 60));
    CRefHolder<CProperties> values(new CProperties(nullptr));
    values->setColor("TintColor", tov::video::CColor(0xFF00FF00u));
    // This extra key must not keep TintColor from reaching the copies.
    values->setInt("Unknown", 3);
    spawner->setObjectsProperties(values.get());

    CRefHolder<CRandom> expected = oracle();
    spawner->spawn(12);
    ASSERT_EQ(spawner->getChildCount(), 12u);
    int picks[2] = {0, 0};
    for (uint32_t i = 0; i < 12; ++i) {
        // The pick is the raw value modulo the number of templates, as an index in the order of
        // the names: 0 is "a" and 1 is "b".
        const uint32_t k = expected->nextMwc() % 2;
        ++picks[k];
        const char* name = k == 0 ? "a" : "b";
        // The order of the draws: y, then x, then the rotation.
        const float y = expected->range(0, 5);
        // Each draw is a statement of its own, since C++ leaves the order open in which the
        // arguments of one call are evaluated.
        const float x = expected->range(-10, 10);
        const float r = expected->range(30, 60);
        const CBaseNode* copy = spawner->getChild(i);
        const std::string label = "copy " + std::to_string(i);
        EXPECT_EQ(copy->getName(), CName(name)) << label;
        EXPECT_EQ(copy->getPosition().x, x) << label;
        EXPECT_EQ(copy->getPosition().y, y) << label;
        EXPECT_EQ(copy->getRotation(), CVector3d(0, 0, r)) << label;
        EXPECT_EQ(copy->getTintColor().color, 0xFF00FF00u) << label;
    }
    // Both templates must have been picked for the loop to mean anything, and the lifetime checked
    // next is written when b is picked.
    ASSERT_GT(picks[1], 0) << "seed " << kSeed << " picks b";
    ASSERT_GT(picks[0], 0) << "seed " << kSeed << " picks a";
    // Read from the template b, not from a copy: 1500.9 loses its fraction and becomes 1500.
    EXPECT_EQ(b->lifeTime, 1500) << "truncated toward zero";
    EXPECT_EQ(b->getTintColor().color, 0xFF00FF00u) << "the template keeps the values";

    // A lifetime beyond the int range saturates.
    spawner->setTemplateNames(CString("b"));
    struct Case {
        float lifeTime;
        // 3e9 is above the largest int32_t, 2147483647, and -3e9 is below the smallest, so each
        // ends at its limit. -2.7 becomes -2, which rounding down would make -3.
        int32_t given;
    } cases[] = {{3e9f, INT32_MAX}, {-3e9f, INT32_MIN}, {-2.7f, -2}};
    for (const Case& c : cases) {
        spawner->setLifeTimeRange(CVector2d(c.lifeTime, c.lifeTime));
        spawner->spawn(1);
        EXPECT_EQ(b->lifeTime, c.given) << c.lifeTime;
    }
}

// Ghost copies belong to the running scene and are left out of saved text and clones. Others are
// treated like ordinary children.
TEST_F(Spawner, CopiesThatAreNotGhostsAreSavedAndClonedWithTheSpawner) {
    struct Case {
        bool ghost;
        uint32_t cloned;
        bool saved;
    } cases[] = {{true, 0, false}, {false, 2, true}};
    for (const Case& c : cases) {
        // Takes away the copies of the case before, which were made with the other ghost setting.
        spawner->removeAllChildren();
        spawner->setSpawnedObjectGhost(c.ghost);
        spawner->spawn(2);
        ASSERT_EQ(spawner->getChildCount(), 2u) << "ghost " << c.ghost;
        const std::string text = tov::test::savedSceneText(spawner);
        // Looks for the child's name because the spawner saves its own template name "a" in either
        // case, while "a.part" can come from a copy alone.
        EXPECT_EQ(text.find("\"a.part\"") != std::string::npos, c.saved) << "ghost " << c.ghost << "\n"
                                                                         << text;
        CRefHolder<CBaseNode> copy(spawner->clone(nullptr, nullptr));
        EXPECT_EQ(copy->getChildCount(), c.cloned) << "ghost " << c.ghost;
    }
}

TEST_F(Spawner, CopyingTakesTheSettingsAndSharesTheObjectProperties) {
    spawner->setSpawnedObjectGhost(false);
    spawner->setStartDelayRange(CVector2d(40, 40));
    spawner->setPerSecRange(CVector2d(3, 4));
    spawner->setLifeTimeRange(CVector2d(5, 6));
    spawner->setXDeltaRange(CVector2d(7, 8));
    spawner->setYDeltaRange(CVector2d(9, 10));
    spawner->setRotationDeltaRange(CVector2d(11, 12));
    spawner->setTemplateNames(CString("b;a"));
    CRefHolder<CProperties> values(new CProperties(nullptr));
    spawner->setObjectsProperties(values.get());

    // A clone under the panel: resolved with the manager's templates, enabled on the scene's tasks.
    CSpawnerNode* copy = static_cast<CSpawnerNode*>(spawner->clone(world.panel(), nullptr));
    EXPECT_FALSE(copy->isSpawnedObjectGhost());
    EXPECT_EQ(copy->getStartDelayRange(), CVector2d(40, 40));
    // The clone starts its own delay when it is enabled. The original, whose range was set after
    // it was made, never began one.
    EXPECT_EQ(copy->getAccumulator(), -40.0f);
    EXPECT_EQ(copy->getPerSecRange(), CVector2d(3, 4));
    EXPECT_EQ(copy->getLifeTimeRange(), CVector2d(5, 6));
    EXPECT_EQ(copy->getXDeltaRange(), CVector2d(7, 8));
    EXPECT_EQ(copy->getYDeltaRange(), CVector2d(9, 10));
    EXPECT_EQ(copy->getRotationDeltaRange(), CVector2d(11, 12));
    EXPECT_EQ(std::string(copy->getTemplateNamesText().c_str()), "b;a");
    ASSERT_EQ(copy->getTemplateCount(), 2u);
    // The templates follow the order of the names, so "b;a" puts b first.
    EXPECT_EQ(copy->getTemplate(0), b);
    EXPECT_TRUE(copy->isEnabled());
    EXPECT_EQ(copy->getTaskManager(), tasks());
    EXPECT_EQ(copy->getObjectsProperties(), values.get()) << "the same set, not a copy";

    // A clone takes over the disabled state too. No delay is started for it, so its time is 0 and
    // not -40.
    spawner->setEnabled(false);
    CRefHolder<CBaseNode> off(spawner->clone(nullptr, nullptr));
    EXPECT_FALSE(static_cast<CSpawnerNode*>(off.get())->isEnabled());
    EXPECT_EQ(static_cast<CSpawnerNode*>(off.get())->getAccumulator(), 0.0f);
}

TEST_F(Spawner, TemplatesAreResolvedAgainWhenTheCollectionChanges) {
    // Both names are kept, though the first collection has "a" alone. The second one has "c"
    // alone, so the count stays 1 while the template changes.
    spawner->setTemplateNames(CString("a;c"));
    ASSERT_EQ(spawner->getTemplateCount(), 1u);
    CRefHolder<CTemplateCollectionNode> other(
        new CTemplateCollectionNode(CCreationParams(), nullptr, nullptr));
    CBaseNode* c = new CBaseNode(CCreationParams(), other.get(), nullptr);
    c->setName(CName("c"));
    c->release();
    other->onPostLoad();
    world.manager()->setTemplateCollection(other.get());
    ASSERT_EQ(spawner->getTemplateCount(), 1u);
    EXPECT_EQ(spawner->getTemplate(0), c) << "43 from the manager";

    // 42 resolves with the attaching manager's collection.
    world.manager()->setTemplateCollection(collection.get());
    // Made without a parent and so without a manager: its names wait as text until a manager is
    // attached.
    CRefHolder<CSpawnerNode> fresh(newSpawner(nullptr));
    fresh->setTemplateNames(CString("c;b"));
    EXPECT_EQ(fresh->getTemplateCount(), 0u) << "no scene manager to resolve with";
    // The event is sent by hand in place of a real attach. The false result means the spawner did
    // not consume it, and the reference from new is released after the call.
    tov::CEventSceneManagerAttach* attach = new tov::CEventSceneManagerAttach(world.manager());
    EXPECT_FALSE(fresh->handleEvent(attach));
    attach->release();
    // "c" is not in the collection that was put back, so b is the one template found.
    ASSERT_EQ(fresh->getTemplateCount(), 1u);
    EXPECT_EQ(fresh->getTemplate(0), b);
}

// Loads a text in which every setting differs from its default, then saves, loads and saves again.
// The two saved texts must match, so nothing is lost or altered on the way.
TEST_F(Spawner, SceneFilesKeepTheSettingsThatDifferFromTheDefaults) {
    CRefHolder<tov::scene::CNodeFactory> factory(new tov::scene::CNodeFactory());
    const char* const text = R"(<SceneNode Type="SpawnerNode"><Properties>
  <string Name="ObjTemplate" Value=" b ;a"/><bool Name="IsSpawnedObjectGhost" Value="false"/>
  <bool Name="Enabled" Value="false"/><vector2d Name="ObjectsSpawnStartDelayRange" Value="20;20"/>
  <vector2d Name="ObjectsPerSecRange" Value="2;3"/><vector2d Name="ObjectsLifeTimeRange" Value="10;20"/>
  <vector2d Name="ObjectsXDeltaRange" Value="-1;1"/><vector2d Name="ObjectsYDeltaRange" Value="-2;2"/>
  <vector2d Name="ObjectsRotationDeltaRange" Value="0;90"/>
  <properties Name="ObjectsProperties"><color Name="TintColor" Value="ff112233"/></properties>
</Properties></SceneNode>)";
    CRefHolder<CBaseNode> root(factory->createNode(tov::core::CStringW(u"SpawnerNode"), CCreationParams()));
    ASSERT_TRUE(tov::test::loadSceneText(root.get(), text, factory.get()));
    const CSpawnerNode* loaded = tov::castTo<CSpawnerNode>(root.get());
    ASSERT_NE(loaded, nullptr);
    // The blanks around b in the file are gone, as when the names are set in code.
    EXPECT_EQ(std::string(loaded->getTemplateNamesText().c_str()), "b;a");
    EXPECT_FALSE(loaded->isSpawnedObjectGhost());
    EXPECT_FALSE(loaded->isEnabled());
    EXPECT_EQ(loaded->getStartDelayRange(), CVector2d(20, 20));
    EXPECT_EQ(loaded->getPerSecRange(), CVector2d(2, 3));
    EXPECT_EQ(loaded->getLifeTimeRange(), CVector2d(10, 20));
    EXPECT_EQ(loaded->getXDeltaRange(), CVector2d(-1, 1));
    EXPECT_EQ(loaded->getYDeltaRange(), CVector2d(-2, 2));
    EXPECT_EQ(loaded->getRotationDeltaRange(), CVector2d(0, 90));
    ASSERT_NE(loaded->getObjectsProperties(), nullptr);
    EXPECT_EQ(std::string(loaded->getObjectsProperties()->get("TintColor").toString().c_str()), "ff112233");

    const std::string saved = tov::test::savedSceneText(loaded);
    CRefHolder<CBaseNode> again(factory->createNode(tov::core::CStringW(u"SpawnerNode"), CCreationParams()));
    ASSERT_TRUE(tov::test::loadSceneText(again.get(), saved, factory.get()));
    EXPECT_EQ(tov::test::savedSceneText(again.get()), saved);

    // A spawner left at its defaults writes none of its keys; values of other kinds read as zero.
    CRefHolder<CSpawnerNode> plain(newSpawner(nullptr));
    // newSpawner gave it the name "a", which has to go for the spawner to be at its defaults.
    plain->setTemplateNames(CString());
    // The keys of the ranges and of the object properties all begin with "Objects", so one search
    // covers them.
    EXPECT_EQ(tov::test::savedSceneText(plain.get()).find("Objects"), std::string::npos);
    CRefHolder<CProperties> wrong(new CProperties(nullptr));
    wrong->setInt("ObjectsPerSecRange", 4);
    wrong->setInt("Enabled", 1);
    wrong->setInt("ObjectsProperties", 1);
    // Set first so that the null expected at the end shows that deserialize cleared it. The same
    // holds for the others: the rate goes from (1, 1) to (0, 0), and enabled from true to false.
    plain->setObjectsProperties(wrong.get());
    plain->deserialize(wrong.get());
    EXPECT_EQ(plain->getPerSecRange(), CVector2d(0, 0));
    EXPECT_FALSE(plain->isEnabled());
    EXPECT_EQ(plain->getObjectsProperties(), nullptr);
}

// The limit counts the children present, not the copies ever made, so removing some makes room for
// as many new ones.
TEST_F(Spawner, ItHoldsABoundedNumberOfCopiesAndSpawnsAgainWhenSomeGo) {
    spawner->setPerSecRange(CVector2d(1e9f, 1e9f));
    spawner->setEnabled(true);
    // At this rate 30 ms are worth 30 million copies, so one run is enough to reach the limit.
    spawner->run(30);
    ASSERT_EQ(spawner->getChildCount(), CSpawnerNode::kMaxChildren);
    spawner->run(30);
    EXPECT_EQ(spawner->getChildCount(), CSpawnerNode::kMaxChildren) << "full";
    // Other code removes copies; the spawner fills the room they leave.
    for (int i = 0; i < 10; ++i) {
        // The first child goes each time, ten in all, and the next run must bring the count back
        // up to the limit.
        spawner->removeChild(spawner->getChild(0));
    }
    spawner->run(30);
    EXPECT_EQ(spawner->getChildCount(), CSpawnerNode::kMaxChildren);
}

// Copying such a template would never come to an end, so it is dropped with one logged error when
// the names are resolved. The other names in the list are kept.
TEST_F(Spawner, ATemplateWhoseCopiesWouldSpawnItAgainIsRefused) {
    // A template holding a spawner, of the names given; a control showing a template is held by
    // "shows".
    auto addSpawningTemplate = [&](const char* name, const char* spawns) {
        // The collection's onPostLoad ran in SetUp, so a template made now is passed to
        // addTemplate below.
        CBaseNode* design = new CBaseNode(CCreationParams(), collection.get(), nullptr);
        design->setName(CName(name));
        design->release();
        CSpawnerNode* inner = newSpawner(design);
        inner->setTemplateNames(CString(spawns));
        collection->addTemplate(design);
    };
    // "self" leads straight back to itself, and x and y lead to each other through two spawners.
    // "spawnsA" ends at "a", which holds no spawner, so it is allowed. Spawners refer to templates
    // by name, which lets x name y before y exists.
    addSpawningTemplate("self", "self");
    addSpawningTemplate("x", "y");
    addSpawningTemplate("y", "a; x");
    addSpawningTemplate("spawnsA", "a");
    tov::scene::CControlNode* shows =
        new tov::scene::CControlNode(CCreationParams(), collection.get(), nullptr);
    shows->setName(CName("shows"));
    shows->release();
    tov::scene::CControlNode* control = new tov::scene::CControlNode(CCreationParams(), shows, nullptr);
    // Closes a loop through a control: "shows" holds a control that shows "viaControl", whose
    // spawner makes "shows" again. The search therefore has to follow controls as well as
    // spawners.
    control->setTemplateName(CName("viaControl"));
    control->release();
    collection->addTemplate(shows);
    addSpawningTemplate("viaControl", "shows");
    struct Case {
        const char* names;
        const char* kept;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {"self", "", {"ERR: Template spawns itself: self"}},   {"x", "", {"ERR: Template spawns itself: x"}},
        {"y; a", "a", {"ERR: Template spawns itself: y"}},     {"spawnsA", "spawnsA", {}},
        {"shows", "", {"ERR: Template spawns itself: shows"}},
    };
    for (const Case& c : cases) {
        // A capture for each case, so its lines are those of this one call. The error names the
        // template that was asked for, even when the loop runs through another.
        tov::test::CLogCapture capture;
        spawner->setTemplateNames(CString(c.names));
        std::string kept;
        for (uint32_t i = 0; i < spawner->getTemplateCount(); ++i) {
            kept += (i ? " " : "") + std::string(spawner->getTemplate(i)->getName().getString().c_str());
        }
        EXPECT_EQ(kept, c.kept) << c.names;
        EXPECT_EQ(capture.lines(), c.lines) << c.names;
    }
    spawner->setTemplateNames(CString("spawnsA"));
    // The spawner inside the copy is part of that copy, so the outer spawner still has one child.
    spawner->spawn(1);
    ASSERT_EQ(spawner->getChildCount(), 1u) << "a template spawning another is copied";
}

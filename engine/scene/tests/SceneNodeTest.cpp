/*
 * Checks the navigation calls that a scene offers: to a file, to another scene, and back by count,
 * by scene or by type. They act on the manager the scene belongs to, so they fail for a scene
 * outside one, and a refused call returns null or false and leaves the current scene as it was. A
 * successful call changes the current scene at once, whereas scenes left behind on the way back
 * leave the tree when the stage settles.
 */
#include "engine/scene/SceneNode.h"
#include "engine/core/ReferenceCounted.h"
#include "engine/io/ContentManager.h"
#include "engine/scene/NodeFactory.h"
#include "engine/scene/SceneManager.h"
#include "tests/support/ContentSupport.h"
#include "tests/support/NavigationSupport.h"
#include "tests/support/SceneSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using tov::content::CCreationParams;
using tov::core::CName;
using tov::core::CRefHolder;
using tov::core::CStringW;
using tov::scene::CBaseNode;
using tov::scene::CSceneNode;
using tov::test::childNames;
using tov::test::CTraceScene;
using tov::test::SNavigationStage;

class SceneNodeTest : public ::testing::Test {
protected:
    tov::test::SSceneDeviceWorld world;
};

// A plain node that counts the nodes of its class alive.
class CCountedNode : public CBaseNode {
public:
    explicit CCountedNode(const CCreationParams& params) : CBaseNode(params, nullptr, nullptr) { ++live; }
    // The function the factory calls for the registered class name; the new node's creating
    // reference passes to the caller.
    static CBaseNode* create(const CCreationParams& params) { return new CCountedNode(params); }

    // One counter for the whole process, so the test has to bring it back to 0 before it ends.
    static inline int live = 0;

protected:
    ~CCountedNode() override { --live; }
};

TEST_F(SceneNodeTest, NavigatingToAFileEntersOnlyAScene) {
    CRefHolder<tov::test::CMemoryFileSystem> files(new tov::test::CMemoryFileSystem());
    CRefHolder<tov::test::CFakeProcessorsManager> processors(new tov::test::CFakeProcessorsManager());
    CRefHolder<tov::scene::CNodeFactory> factory(new tov::scene::CNodeFactory());
    // Makes Type="CountedNode" in Plain.tscn resolvable. That file then loads properly and is
    // turned down for its type, not because loading failed.
    factory->registerClass(CStringW(u"CountedNode"), &CCountedNode::create);
    tov::test::CTestSceneProcessor* scenes = new tov::test::CTestSceneProcessor(factory.get());
    processors->registerProcessor(scenes);
    scenes->release();
    CRefHolder<tov::content::CContentManager> contents(
        new tov::content::CContentManager(nullptr, files.get(), processors.get()));
    files->files[u"scenes/Next.tscn"] =
        R"(<SceneNode Type="SceneNode"><Properties><string Name="Name" Value="Next" /></Properties></SceneNode>)";
    files->files[u"scenes/Plain.tscn"] = R"(<SceneNode Type="CountedNode" />)";

    SNavigationStage stage;
    // The content manager given here is what navigateToFile() loads through. The raw pointer is
    // adopted by the holder on the next line, so the test keeps A alive whatever the manager does.
    CSceneNode* a = new CSceneNode(CCreationParams(contents.get(), CStringW(u"A")), nullptr, nullptr);
    CRefHolder<CSceneNode> heldA(a);
    a->setName(CName("A"));
    stage.manager->switchToScene(a);
    stage.settle();

    EXPECT_EQ(a->navigateToFile(CStringW(), false), nullptr);
    EXPECT_TRUE(files->opened.empty()) << "an empty path loads nothing";
    EXPECT_EQ(a->navigateToFile(CStringW(u"scenes/Missing.tscn"), false), nullptr);
    EXPECT_EQ(a->navigateToFile(CStringW(u"scenes/Plain.tscn"), false), nullptr);
    // The content manager caches the loaded node, and the instance made for the navigation was
    // released when it proved to be no scene. A leaked one would make this 2.
    EXPECT_EQ(CCountedNode::live, 1) << "only the cached original lives on";
    EXPECT_EQ(childNames(stage.manager.get()), "A");
    EXPECT_EQ(stage.manager->getCurrentScene(), a);

    // The true keeps A visible behind the new scene. The result is borrowed: after settling, the
    // manager's reference is the only one.
    CSceneNode* next = a->navigateToFile(CStringW(u"scenes/Next.tscn"), true);
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(next->getName(), CName("Next"));
    EXPECT_EQ(stage.manager->getCurrentScene(), next);
    EXPECT_EQ(next->getPreviousScene(), a);
    EXPECT_EQ(next->getParent(), stage.manager.get());
    stage.settle();
    EXPECT_EQ(next->getReferenceCount(), 1) << "the manager holds it alone";
    EXPECT_TRUE(a->isVisible()) << "kept visible";

    // A scene made without a content manager loads nothing.
    CTraceScene* plain = stage.scene("S", false);
    EXPECT_EQ(plain->navigateToFile(CStringW(u"scenes/Next.tscn"), false), nullptr);
    stage.manager.set(nullptr);
    // The cached CountedNode outlives the stage, so the counter can reach 0 only after the cache
    // has been emptied.
    contents->clearCache();
    EXPECT_EQ(CCountedNode::live, 0);
}

// The argument of navigateBack() is the number of links to skip beyond the first: from C in A, B,
// C, 0 leads to B and 2 would need a third link. A scene is no target for its own way back.
TEST_F(SceneNodeTest, NavigatingBackCountsTheLinksOfTheChain) {
    SNavigationStage stage;
    CTraceScene* a = stage.scene("A", false);
    CTraceScene* b = stage.scene("B", false);
    CTraceScene* c = stage.scene("C", false);
    stage.enterChain({a, b, c});
    EXPECT_FALSE(c->navigateBack(2)) << "two links only";
    EXPECT_FALSE(c->navigateBackTo(c));
    EXPECT_FALSE(c->navigateBackTo(nullptr));
    EXPECT_EQ(stage.manager->getCurrentScene(), c);
    ASSERT_TRUE(c->navigateBack(0));
    EXPECT_EQ(stage.manager->getCurrentScene(), b);
    stage.settle();
    EXPECT_EQ(childNames(stage.manager.get()), "A B");
    // Outside a manager nothing navigates.
    EXPECT_FALSE(c->navigateBack(0));
    // Settling has taken C off the manager, so it has nobody to navigate through, even though A is
    // still in the tree.
    EXPECT_FALSE(c->navigateTo(a, false));
}

// Searches the chain backwards from the scene before the current one. From D, type 1100 matches C
// before B, and from C, type 1101 skips B and finds A. A type found nowhere changes nothing.
TEST_F(SceneNodeTest, NavigatingBackToATypeReturnsToTheNearestSceneOfIt) {
    SNavigationStage stage;
    CTraceScene* a = stage.scene("A", false, 1101);
    CTraceScene* b = stage.scene("B", false, 1100);
    CTraceScene* c = stage.scene("C", false, 1100);
    CTraceScene* d = stage.scene("D", false);
    stage.enterChain({a, b, c, d});
    EXPECT_FALSE(d->navigateBackToType(1200));
    ASSERT_TRUE(d->navigateBackToType(1100));
    EXPECT_EQ(stage.manager->getCurrentScene(), c);
    stage.settle();
    EXPECT_EQ(childNames(stage.manager.get()), "A B C");
    ASSERT_TRUE(c->navigateBackToType(1101));
    EXPECT_EQ(stage.manager->getCurrentScene(), a);
}

TEST_F(SceneNodeTest, ASceneNavigatesOnFromTheManagersCurrentScene) {
    SNavigationStage stage;
    CTraceScene* a = stage.scene("A", false);
    CTraceScene* b = stage.scene("B", false);
    CTraceScene* c = stage.scene("C", false);
    stage.enterChain({a, b});
    EXPECT_FALSE(a->navigateTo(nullptr, false));
    // A is asked, but B is the scene that gets left and becomes C's previous one, since the chain
    // continues from the current scene. The two names are the states played: Out on the scene
    // left, In on the scene entered.
    ASSERT_TRUE(a->navigateTo(c, false, CName("Out"), CName("In")));
    EXPECT_EQ(c->getPreviousScene(), b) << "B was current";
    EXPECT_EQ(stage.take(),
              (tov::test::Trace{"B focus off", "B 45 B>C", "B 47 B>C", "C focus off", "C 42", "C 45 B>C",
                                "C 47 B>C", "B state Out", "C state In", "C focus on"}));
}

} // namespace

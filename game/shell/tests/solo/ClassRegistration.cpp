// Own program: the game's classes enter the process's node factory for good, so a fresh process
// sees the moments before they are registered.
#include "engine/io/ContentManager.h"
#include "engine/platform/EngineServices.h"
#include "engine/scene/NodeFactory.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/SceneNode.h"
#include "game/shell/GameController.h"
#include "game/shell/LogosScene.h"
#include "game/units/WorkerNode.h"
#include "tests/support/GameSupport.h"
#include "tests/support/HostForms.h"
#include "tests/support/SceneFileWriter.h"

#include <gtest/gtest.h>

#include <string>

using namespace tov;
using tov::core::CRefHolder;

namespace {

// A node of class type made by the process's factory, held by the result; null when the class is
// not registered.
CRefHolder<scene::CBaseNode> create(const char16_t* type) {
    return CRefHolder<scene::CBaseNode>(getEngineServices()->getNodeFactory()->createNode(
        core::CStringW(type), content::CCreationParams(nullptr, core::CStringW())));
}

TEST(ClassRegistration, TheGamesClassesComeWithTheLogosScene) {
    test::CGameTestWorld world;
    // The logos scene holds a worker: it is read before its own navigation registers the class.
    world.writeFile("assets/scenes/LogosScene.tscn",
                    test::writeSceneFile({"GLogosScene", "", {}, {{"GWorkerNode", "early"}}}));
    world.writeFile("assets/scenes/Workers.tscn",
                    test::writeSceneFile({"SceneNode", "", {}, {{"GWorkerNode", "late"}}}));
    // These two have to run before init(): once the classes are registered they stay so for the
    // rest of the process, and the null results cannot be had again.
    EXPECT_EQ(create(u"GLogosScene").get(), nullptr) << "before the start-up";
    EXPECT_EQ(create(u"GWorkerNode").get(), nullptr) << "before the start-up";

    world.makeDevice();
    CRefHolder<game::GGameController> controller(new game::GGameController());
    ASSERT_TRUE(controller->init());
    // init() itself opens the logos scene, and navigating to it registers the worker's class, so
    // workers can be made from here on.
    scene::CSceneNode* logos = controller->getSceneManager()->getCurrentScene();
    ASSERT_NE(castTo<game::GLogosScene>(logos), nullptr);
    // The worker in this file is left out and the scene loads without it, because "GWorkerNode"
    // was unknown while the file was read.
    EXPECT_EQ(logos->findChildByName(core::CName("early"), 1), nullptr);

    // The counterpart of "early": the same node type in a file read after the registration does
    // arrive.
    CRefHolder<scene::CBaseNode> workers(controller->getContentManager()->createContent<scene::CBaseNode>(
        core::CStringW(u"scenes/Workers.tscn"), true));
    ASSERT_NE(workers.get(), nullptr);
    scene::CBaseNode* worker = workers->findChildByName(core::CName("late"), 1);
    ASSERT_NE(castTo<game::CWorkerNode>(worker), nullptr);
    EXPECT_EQ(worker->getTypeId(), 1183);
    // The C++ class is CWorkerNode, but scene files and the factory know it as "GWorkerNode".
    EXPECT_EQ(test::utf8(worker->getClassName()), "GWorkerNode");

    struct Row {
        const char16_t* name;
        int32_t typeId;
    };
    // Pins each registered name to its type id, so renaming one of these classes or renumbering it
    // fails here. The rows follow no order of ids.
    const Row rows[] = {
        {u"GLogosScene", 1101},
        {u"GWeatherTowerNode", 1228},
        {u"GPeopleNode", 1182},
        {u"GGameMenuScene", 1175},
        {u"GIntroScene", 1102},
        {u"GCartoonScene", 1236},
        {u"GAchivmentsScene", 1235},
        {u"GLoadingLevelScene", 1120},
        {u"GOptionsScene", 1111},
        {u"GSelectPlayerScene", 1109},
        {u"GSelectPlayerInputNameScene", 1110},
        {u"GGamePlayScene", 1121},
        {u"GQuitScene", 1170},
        {u"GDeletePlayerScene", 1177},
        {u"GAuthorsScene", 1178},
        {u"GChoiceLevelScene", 1172},
        {u"GMapScene", 1117},
        {u"GLevelResultsScene", 1173},
        {u"GStartLevelScene", 1176},
        {u"GWorkerNode", 1183},
        {u"CWarriorNode", 1184},
        {u"CHumanControllerNode", 1181},
        {u"CUniversalObjectNode", 1191},
        {u"GDialogScene", 1180},
    };
    for (const Row& row : rows) {
        const std::string name = test::utf8(row.name);
        CRefHolder<scene::CBaseNode> node = create(row.name);
        ASSERT_NE(node.get(), nullptr) << name;
        EXPECT_EQ(node->getTypeId(), row.typeId) << name;
        EXPECT_TRUE(node->isKindOf(row.typeId)) << name;
        // Each class in the table, scenes included, has to descend from CControlNode.
        EXPECT_TRUE(node->isKindOf(scene::CControlNode::getStaticTypeId())) << name;
        EXPECT_EQ(test::utf8(node->getClassName()), name) << name;
        EXPECT_EQ(test::utf8(node->getTypeName()), name) << name;
        // The class pattern's copy is of the same class.
        CRefHolder<scene::CBaseNode> copy(node->clone(nullptr, nullptr));
        // The copy must be of the most derived class: a class that merely inherited clone() would
        // come back with the id of its base.
        ASSERT_NE(copy.get(), nullptr) << name;
        EXPECT_EQ(copy->getTypeId(), row.typeId) << name;
    }
    // Names that make no node even after the start-up. "CWorkerNode" is among them although the
    // C++ class exists, since the factory goes by the registered name alone.
    for (const char16_t* unregistered : {u"GBaseSceneNode", u"GMainMenuScene", u"GEnemyNode",
                                         u"CEnemyControllerNode", u"GBuildingNode", u"CWorkerNode"}) {
        EXPECT_EQ(create(unregistered).get(), nullptr) << test::utf8(unregistered);
    }
}

} // namespace

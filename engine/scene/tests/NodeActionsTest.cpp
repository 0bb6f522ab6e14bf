/*
 * Checks the instant and timed scene actions from three sides: how they are created and typed,
 * what they do to a node when one of its states runs, and how they load from and write to XML. The
 * state tests build a small node tree from XML text on a shared stage, enter a state by name, and
 * compare node values or the lines collected in a shared log. Log lines are compared whole and in
 * order, so an extra, missing or reordered event fails a test.
 */
#include "engine/core/Properties.h"
#include "engine/core/ReferenceCounted.h"
#include "engine/scene/Animator.h"
#include "engine/scene/BaseAction.h"
#include "engine/scene/BaseNode.h"
#include "engine/scene/KeyFrame.h"
#include "engine/scene/NodeFactory.h"
#include "engine/scene/SetProps.h"
#include "engine/scene/SetStates.h"
#include "tests/support/MathPrinters.h"
#include "tests/support/SceneSupport.h"
#include "tests/support/XmlSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using tov::content::CCreationParams;
using tov::core::CName;
using tov::core::CRefHolder;
using tov::core::CStringW;
using tov::core::CVector3d;
using tov::scene::CBaseAction;
using tov::scene::CBaseNode;
using tov::scene::CKeyFrame;
using tov::scene::CSetProps;
using tov::scene::CSetStates;

using Log = std::vector<std::string>;

TEST(NodeActionsTest, CastsFollowTheActionKinds) {
    CRefHolder<tov::scene::CNodeFactory> factory(new tov::scene::CNodeFactory());
    for (const char16_t* name : {u"KeyFrame", u"SetProps", u"SetStates"}) {
        CRefHolder<CBaseAction> action(factory->createAction(CStringW(name), CCreationParams()));
        ASSERT_NE(action.get(), nullptr);
        const std::u16string kind = tov::test::units(action->getClassName());
        EXPECT_EQ(kind, name);
        EXPECT_EQ(tov::test::units(action->getTypeName()), kind);
        // The expected side is itself a comparison, so one loop body covers hits and misses: for
        // u"SetProps" this cast and the CSetStates one must give null, and the CSetProps cast must
        // not.
        EXPECT_EQ(tov::castTo<CKeyFrame>(action.get()) != nullptr, kind == u"KeyFrame")
            << tov::test::utf8(kind);
        EXPECT_EQ(tov::castTo<CSetProps>(action.get()) != nullptr, kind == u"SetProps")
            << tov::test::utf8(kind);
        EXPECT_EQ(tov::castTo<CSetStates>(action.get()) != nullptr, kind == u"SetStates")
            << tov::test::utf8(kind);
        EXPECT_EQ(tov::castTo<CBaseAction>(action.get()), action.get());
        EXPECT_TRUE(action->isKindOf(CBaseAction::getStaticTypeId()));
        EXPECT_EQ(action->getEventCategoryMask(), 0u) << "actions take no events";
    }
    // The static_cast gives castTo a class to deduce from; a bare nullptr has none. A null input
    // must come back as null.
    EXPECT_EQ(tov::castTo<CKeyFrame>(static_cast<CBaseAction*>(nullptr)), nullptr);
    // Instant actions run at the first update; key frames every 20 ms.
    EXPECT_EQ(CRefHolder<CSetProps>(new CSetProps())->getPeriod(), 1u);
    EXPECT_EQ(CRefHolder<CSetStates>(new CSetStates())->getPeriod(), 1u);
    EXPECT_EQ(CRefHolder<CKeyFrame>(new CKeyFrame())->getPeriod(), 20u);
}

class NodeActionsStatesTest : public ::testing::Test {
protected:
    // Declared before the stage, which is handed its address: members are destroyed in reverse
    // order, so the log outlives the stage that writes to it.
    Log log;
    tov::test::SStateStage stage{&log};
};

// Of the six values only Position, TintColor and Visible take effect. "position" differs in case,
// "Unknown" matches no property, and "nokind" is no known value kind. If names were matched
// without regard to case, the later 9;9;9 would overwrite 1;2;3.
TEST_F(NodeActionsStatesTest, SetPropsSetsTheTargetsPropertiesOfTheSameExactNames) {
    ASSERT_TRUE(stage.build(R"(<States><State Name="S"><StartAnimator Type="SetProps">
        <vector3d Name="Position" Value="1;2;3" />
        <vector3d Name="position" Value="9;9;9" />
        <int Name="Unknown" Value="4" />
        <color Name="TintColor" Value="80ffffff" />
        <bool Name="Visible" Value="false" />
        <nokind Name="Scale" Value="5;5;5" />
    </StartAnimator></State></States>)",
                            false));
    CBaseNode* node = stage.node;
    node->applyState(CName("S"), nullptr, CName());
    EXPECT_EQ(node->getPosition(), CVector3d(1, 2, 3));
    EXPECT_EQ(node->getTintColor().color, 0x80FFFFFFu);
    EXPECT_FALSE(node->isVisible());
    EXPECT_EQ(node->getScale(), CVector3d(1, 1, 1)) << "a value of no known kind sets nothing";
    // Without values an apply leaves the target alone.
    node->setVisible(true);
    // Index 0 is the StartAnimator of state S, the same action that applyState ran above. It is
    // now called directly, with Visible set back to true so that a write of false would show.
    CBaseAction* action = node->getStateAnimator(CName("S"))->getStartAction(0);
    action->apply(0.0f, false);
    EXPECT_TRUE(node->isVisible());
    action->apply(250.0f, true);
    EXPECT_FALSE(node->isVisible()) << "the time plays no part";
}

TEST_F(NodeActionsStatesTest, SetStatesReachesNamedNodesOrTheTargetsChildren) {
    // Both states are empty: they give a node something to enter, so a start is logged without any
    // further effect.
    const std::string glowAndDim = R"(<States><State Name="Glow" /><State Name="Dim" /></States>)";
    // The tree is a with c below it, and b beside a. The first entry's child list has stray
    // spaces, a tab and an empty item, which must be trimmed or dropped. The second names no
    // children, the third has no state name, and the last names only nodes that do not exist.
    ASSERT_TRUE(stage.build(
        R"(<States><State Name="Go"><StartAnimator Type="SetStates">
            <State Name="Glow" Children=" c ;b;;missing	" />
            <State Name="Dim" />
            <State Children="a" />
            <State Name="Glow" Children="missing;other" />
        </StartAnimator></State></States>
        <SceneNode Type="BaseNode"><Properties><string Name="Name" Value="a" /></Properties>)" +
            glowAndDim +
            R"(<SceneNode Type="BaseNode"><Properties><string Name="Name" Value="c" /></Properties>)" +
            glowAndDim + R"(</SceneNode></SceneNode>
        <SceneNode Type="BaseNode"><Properties><string Name="Name" Value="b" /></Properties>)" +
            glowAndDim + "</SceneNode>",
        false));
    CBaseNode* node = stage.node;
    // These holders keep the listeners alive for the whole test, while the nodes are given plain
    // pointers.
    std::vector<CRefHolder<tov::test::CEventLog>> listeners;
    for (const char* name : {"a", "b", "c"}) {
        listeners.emplace_back(new tov::test::CEventLog(&log, name));
        // The depth of -1 lets the search go below the direct children; c is only found through a.
        node->findChildByName(CName(name), -1)->addPreListener(listeners.back().get());
    }
    const auto* action = tov::castTo<CSetStates>(node->getStateAnimator(CName("Go"))->getStartAction(0));
    ASSERT_NE(action, nullptr);
    ASSERT_EQ(action->getEntries().size(), 3u) << "an entry without a name is left out";
    EXPECT_EQ(tov::test::utf8(tov::test::units(tov::core::joinNames(action->getEntries()[0].children))),
              "c;b;missing");
    EXPECT_TRUE(action->getEntries()[1].children.empty());

    node->applyState(CName("Go"), nullptr, CName());
    // Glow goes to c and then b, in the order listed rather than in tree order, and "missing" is
    // passed over without a line. Dim, with no children given, is logged at n first and then
    // reaches a and b. c has a Dim state too but gets none, because only direct children count.
    // The last entry adds nothing.
    EXPECT_EQ(log, (Log{"n 76 Go", "c 76 Glow", "b 76 Glow", "n 82 Dim", "a 76 Dim", "b 76 Dim"}));
}

TEST_F(NodeActionsStatesTest, TimedSetActionsApplyAtOnceAndNeverFinish) {
    ASSERT_TRUE(stage.build(R"(<States><State Name="S">
        <Animator Type="SetProps"><vector3d Name="Position" Value="4;0;0" /></Animator>
        <Animator Type="SetStates"><State Name="Glow" Children="missing" /></Animator>
    </State></States>)",
                            true));
    CBaseNode* node = stage.node;
    node->applyState(CName("S"), nullptr, CName());
    EXPECT_EQ(log, (Log{"n 76 S"}));
    // Read before any tick, so the value must have been set within applyState itself.
    EXPECT_EQ(node->getPosition().x, 4.0f);
    tov::scene::CAnimator* animator = node->getStateAnimator(CName("S"));
    EXPECT_EQ(animator->getAction(0)->getTaskManager(), stage.scene.tasks.get());
    // Moves the node off 4 so that a second application during the ticks would be seen.
    node->setPosition(CVector3d());
    for (uint32_t ms : {1u, 20u, 60000u}) {
        stage.tick(ms);
    }
    EXPECT_EQ(log, (Log{"n 76 S"})) << "no report: the state runs on";
    EXPECT_EQ(node->getPosition().x, 0.0f) << "applied once, at the start";
    EXPECT_TRUE(animator->isRunning());
    EXPECT_EQ(animator->getAction(0)->getTaskManager(), nullptr) << "one run, then off the task manager";
    EXPECT_EQ(animator->getAction(1)->getTaskManager(), nullptr);
    log.clear();
    // The log was cleared first, so both lines compared below come from this call: the end of the
    // state is reported only once it is stopped.
    animator->stop(false);
    EXPECT_EQ(log, (Log{"n 77 S stopped", "p 80 S"}));
}

TEST(NodeActionsTest, SetActionsReadAndWriteTheirElements) {
    struct Case {
        const char* label;
        CBaseAction* action;
        const char* name;
        const char* text;
        const char* written;
    };
    // Each written text differs from its input where loading drops or tidies something. "Other"
    // and "Extra" are not read, the state with an empty name is left out, " x ; y;" becomes "x;y",
    // and a missing Children comes back as an empty attribute. An action without content is still
    // written with separate opening and closing tags.
    const Case cases[] = {
        {"properties", new CSetProps(), "p",
         R"(<StartAnimator Type="SetProps"><vector3d Name="Position" Value="1;2;3" /><Other />)"
         R"(<bool Name="Visible" Value="false" /></StartAnimator>)",
         "<StartAnimator Type=\"SetProps\" Name=\"p\">\r\n"
         "\t<vector3d Name=\"Position\" Value=\"1;2;3\" />\r\n"
         "\t<bool Name=\"Visible\" Value=\"false\" />\r\n"
         "</StartAnimator>\r\n"},
        {"no properties", new CSetProps(), nullptr, R"(<Animator Type="SetProps" />)",
         "<Animator Type=\"SetProps\">\r\n</Animator>\r\n"},
        {"states", new CSetStates(), nullptr,
         R"(<EndAnimator Type="SetStates"><State Name="A" Children=" x ; y;" /><State Name="" Children="z" />)"
         R"(<Extra Name="B" /><State Name="B" /></EndAnimator>)",
         "<EndAnimator Type=\"SetStates\">\r\n"
         "\t<State Name=\"A\" Children=\"x;y\" />\r\n"
         "\t<State Name=\"B\" Children=\"\" />\r\n"
         "</EndAnimator>\r\n"},
    };
    for (const Case& c : cases) {
        // From here the holder owns the action that the table made with new, so each table entry
        // can be used only once.
        CRefHolder<CBaseAction> action(c.action);
        ASSERT_TRUE(tov::test::loadActionText(action.get(), c.text)) << c.label;
        if (c.name != nullptr) {
            action->setName(CName(c.name));
        }
        // Takes the element name from between the opening bracket and the first space. In
        // "<Animator Type=..." the space is at index 9, so substr(1, 8) gives "Animator". Every
        // text in the table must therefore have a space right after its element name.
        const std::string element = std::string(c.text).substr(1, std::string(c.text).find(' ') - 1);
        const CStringW elementName(element.c_str());
        // The element name is passed in by the caller, so the source and its clone are written
        // under the same one and their texts can be compared directly.
        auto write = [&](const CBaseAction* source) {
            return tov::test::writtenSceneText(
                [&](tov::io::IXmlWriter* writer) { source->saveToXml(writer, elementName); });
        };
        EXPECT_EQ(write(action.get()), c.written) << c.label;
        // A clone holds the same content apart from the source.
        CRefHolder<CBaseAction> copy(action->clone());
        EXPECT_EQ(write(copy.get()), c.written) << c.label;
        // Equal text would also result from a shared property object, so the pointers must differ.
        // This holds for the case without properties as well, where two null pointers would fail
        // the check. For CSetStates the cast gives null and the step is skipped.
        if (const auto* props = tov::castTo<CSetProps>(copy.get())) {
            EXPECT_NE(props->getProperties(), tov::castTo<CSetProps>(action.get())->getProperties())
                << c.label;
        }
    }
}

} // namespace

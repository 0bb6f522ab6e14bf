/*
 * Tests how a check box turns its flag, enabled state, focus and hover into a state name, and how
 * its parts follow it. Probe parts record the names they are asked for; for boxes read from scene
 * text, playedState tells which state a real part ended up playing. A click shows "Press", toggles
 * the flag and shows the check state, while the press stays pending until its animation ends or is
 * stopped. setUpBox brings a box into given conditions, and SLoadedBox reads one from text
 * together with its part "Mark".
 */
#include "engine/gui/CheckBoxNode.h"

#include "engine/core/Properties.h"
#include "engine/scene/Animator.h"
#include "engine/scene/NodeFactory.h"
#include "engine/scene/SceneManager.h"
#include "tests/support/ControlSupport.h"
#include "tests/support/SceneSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using tov::CProperties;
using tov::content::CCreationParams;
using tov::core::CName;
using tov::core::CRefHolder;
using tov::scene::CBaseNode;
using tov::scene::CCheckBoxNode;
using tov::test::addNode;
using tov::test::CControlWorld;
using tov::test::CStateProbe;

using Strings = std::vector<std::string>;

// The state whose animator a node played last; "none" when it played none.
std::string playedState(const CBaseNode* node) {
    // A null node is reported as "none" too, just like a part that has played nothing.
    const tov::scene::CAnimator* animator = node != nullptr ? node->getCurrentStateAnimator() : nullptr;
    // Both arms are character pointers, and the string returned is copied from them before the
    // temporaries of this statement end.
    return animator != nullptr ? animator->getStateNameId().getString().c_str() : "none";
}

TEST(CheckBoxNodeTest, AClickTogglesShowsTheCheckStateAtOnceAndTellsTheParent) {
    CControlWorld world(false);
    CCheckBoxNode* box = addNode<CCheckBoxNode>(world.panel(), "box");
    CStateProbe* mark = CStateProbe::create(box, "mark");
    // The probe keeps "Press" running until finishHeldState, so the test decides when the press
    // completes and can look at the box in between.
    mark->held = CName("Press");
    EXPECT_TRUE(box->isFocusOnHover()) << "hovering a check box focuses it";

    EXPECT_TRUE(box->click());
    EXPECT_TRUE(box->isChecked());
    EXPECT_TRUE(box->isPressPending());
    EXPECT_EQ(mark->shown, (Strings{"Press", "NormalCheck"})) << "the check state while the press runs";
    EXPECT_EQ(world.runQueue(), "65 68") << "the click, then the value change";

    // A second click while the press is pending changes nothing.
    mark->shown.clear();
    // The refused click must not toggle back: the flag stays true, no state is shown and no event
    // is queued.
    EXPECT_FALSE(box->click());
    EXPECT_TRUE(box->isChecked());
    EXPECT_TRUE(mark->shown.empty());
    EXPECT_EQ(world.runQueue(), "");

    // The press completes as a button's, leaving the check state shown.
    ASSERT_TRUE(mark->finishHeldState());
    EXPECT_FALSE(box->isPressPending());
    EXPECT_TRUE(mark->shown.empty()) << "no state after the press";
    EXPECT_EQ(world.runQueue(), "67");

    // The setter is silent.
    box->setChecked(false);
    EXPECT_EQ(mark->shown, Strings{"Normal"});
    EXPECT_EQ(world.runQueue(), "");
}

// A check box with a probe part, hovering apart from focusing, in the conditions given.
struct SBoxConditions {
    bool checked;
    bool enabled;
    bool focused;
    bool hovered;
};

// Brings box into the conditions c and returns its probe with an empty record. The pointer is
// borrowed.
CStateProbe* setUpBox(CCheckBoxNode* box, const SBoxConditions& c) {
    CStateProbe* mark = CStateProbe::create(box, "mark");
    // Comes before setHovered, since hovering would otherwise focus the box as well and the
    // conditions hovered but not focused could not be set up.
    box->setFocusOnHover(false);
    box->setChecked(c.checked);
    box->setEnabled(c.enabled);
    box->setFocus(c.focused);
    box->setHovered(c.hovered);
    // The setters above show states of their own, so the record is emptied and the caller sees
    // just what its next step shows.
    mark->shown.clear();
    return mark;
}

// Names a case in failure messages: checked, disabled and hovered without focus gives "checked
// disabled hovered".
std::string label(const SBoxConditions& c) {
    return std::string(c.checked ? "checked" : "unchecked") + (c.enabled ? " enabled" : " disabled") +
           (c.focused ? " focused" : "") + (c.hovered ? " hovered" : "");
}

TEST(CheckBoxNodeTest, TheCheckStateFollowsTheFlagEnabledFocusAndHover) {
    struct Case {
        SBoxConditions conditions;
        const char* state;
    };
    // All 16 combinations. A name starts with Focus or Normal, takes Check when the flag is set,
    // and ends in Disable when disabled or else in Hover when hovered. Disabled wins over hovered,
    // so those rows come in pairs with the same name.
    const Case cases[] = {
        {{true, true, true, true}, "FocusCheckHover"},
        {{true, true, true, false}, "FocusCheck"},
        {{true, true, false, true}, "NormalCheckHover"},
        {{true, true, false, false}, "NormalCheck"},
        {{true, false, true, true}, "FocusCheckDisable"},
        {{true, false, true, false}, "FocusCheckDisable"},
        {{true, false, false, true}, "NormalCheckDisable"},
        {{true, false, false, false}, "NormalCheckDisable"},
        {{false, true, true, true}, "FocusHover"},
        {{false, true, true, false}, "Focus"},
        {{false, true, false, true}, "NormalHover"},
        {{false, true, false, false}, "Normal"},
        {{false, false, true, true}, "FocusDisable"},
        {{false, false, true, false}, "FocusDisable"},
        {{false, false, false, true}, "NormalDisable"},
        {{false, false, false, false}, "NormalDisable"},
    };
    for (const Case& c : cases) {
        CRefHolder<CCheckBoxNode> box(addNode<CCheckBoxNode>(nullptr, "box"));
        CStateProbe* mark = setUpBox(box.get(), c.conditions);
        // Comparing the whole list also proves that one state is asked for, with nothing shown on
        // the way to it.
        box->applyCheckState();
        EXPECT_EQ(mark->shown, Strings{c.state}) << label(c.conditions);
    }
}

TEST(CheckBoxNodeTest, HoveringShowsTheHoverStatesOnlyWhileEnabled) {
    struct Case {
        SBoxConditions conditions;
        // Empty: hovering shows nothing.
        const char* state;
    };
    // The hovered column is the value after the change. Leaving an enabled box shows a KillHover
    // state of its own instead of going straight to the state at rest.
    const Case cases[] = {
        {{true, true, true, true}, "FocusCheckHover"},
        {{true, true, false, true}, "NormalCheckHover"},
        {{false, true, true, true}, "FocusHover"},
        {{false, true, false, true}, "NormalHover"},
        {{true, true, true, false}, "FocusCheckKillHover"},
        {{true, true, false, false}, "NormalCheckKillHover"},
        {{false, true, true, false}, "FocusKillHover"},
        {{false, true, false, false}, "NormalKillHover"},
        {{true, false, false, true}, ""},
        {{false, false, true, false}, ""},
    };
    for (const Case& c : cases) {
        CRefHolder<CCheckBoxNode> box(addNode<CCheckBoxNode>(nullptr, "box"));
        SBoxConditions before = c.conditions;
        // The box starts with the opposite hover, so that setHovered is a real change. For the row
        // with "FocusKillHover" it starts hovered and the pointer then leaves.
        before.hovered = !c.conditions.hovered;
        CStateProbe* mark = setUpBox(box.get(), before);
        box->setHovered(c.conditions.hovered);
        // An empty name stands for an empty list, which differs from a list holding one empty
        // string.
        EXPECT_EQ(mark->shown, c.state[0] != '\0' ? Strings{c.state} : Strings()) << label(c.conditions);
    }
}

// A check box whose part "Mark" has only the state "NormalCheck", before its flag is read.
const char* const kBoxScene = R"(<SceneNode Type="CheckBoxNode">
  <SceneNode Type="BaseNode"><Properties><string Name="Name" Value="Mark" /></Properties>
    <States><State Name="NormalCheck" /></States></SceneNode>
  <Properties><string Name="Name" Value="box" />%s</Properties>
</SceneNode>)";

// Builds a check box from kBoxScene with the given properties put in. Tests must check loaded and
// mark before using the box, as the constructor reports no failure otherwise.
struct SLoadedBox {
    explicit SLoadedBox(const std::string& properties) : factory(new tov::scene::CNodeFactory()) {
        std::string text = kBoxScene;
        // Replaces the two characters of the placeholder; an empty string just removes them and
        // leaves the box with its name alone.
        text.replace(text.find("%s"), 2, properties);
        CRefHolder<CBaseNode> root(
            factory->createNode(tov::core::CStringW(u"CheckBoxNode"), CCreationParams()));
        // The box gets a reference of its own, because root gives up the one from the factory when
        // the constructor ends.
        box.set(tov::castTo<CCheckBoxNode>(tov::IReferenceCounted::addRefIfNotNull(root.get())));
        // When the node is not a check box nothing is loaded, loaded becomes false and mark stays
        // null.
        loaded = box && tov::test::loadSceneText(box.get(), text, factory.get());
        mark = loaded ? box->findChildByName(CName("Mark"), 1) : nullptr;
    }

    CRefHolder<tov::scene::CNodeFactory> factory;
    CRefHolder<CCheckBoxNode> box;
    bool loaded = false;
    // Borrowed from box, which has to stay alive while this is used.
    CBaseNode* mark = nullptr;
};

TEST(CheckBoxNodeTest, OneDefinedCheckStateShowsEveryCheckStateThroughTheFallbacks) {
    SLoadedBox scene("");
    ASSERT_TRUE(scene.loaded && scene.mark != nullptr);
    // Added after loading and without any states, so it tries every name down to the end of the
    // fallbacks, while "Mark" stops at the first one it has.
    CStateProbe* probe = CStateProbe::create(scene.box.get(), "probe");
    struct Case {
        const char* state;
        // The states a part without any state tries, in order.
        Strings tried;
        // The state the part "Mark" plays.
        const char* played;
    };
    // Hover and KillHover fall back differently: "FocusCheckHover" gives up the focus first and
    // goes on to "NormalCheckHover", while "FocusCheckKillHover" gives up the hover and goes on to
    // "FocusCheck". Both end at "NormalCheck", the one state "Mark" has.
    const Case cases[] = {
        {"FocusCheckHover", {"FocusCheckHover", "NormalCheckHover", "NormalCheck"}, "NormalCheck"},
        {"FocusCheckKillHover", {"FocusCheckKillHover", "FocusCheck", "NormalCheck"}, "NormalCheck"},
        {"FocusCheckDisable", {"FocusCheckDisable", "FocusCheck", "NormalCheck"}, "NormalCheck"},
        {"NormalCheckHover", {"NormalCheckHover", "NormalCheck"}, "NormalCheck"},
        {"NormalCheckKillHover", {"NormalCheckKillHover", "NormalCheck"}, "NormalCheck"},
        {"NormalCheckDisable", {"NormalCheckDisable", "NormalCheck"}, "NormalCheck"},
        {"FocusCheck", {"FocusCheck", "NormalCheck"}, "NormalCheck"},
        {"NormalCheck", {"NormalCheck"}, "NormalCheck"},
        // The control's states go on along the control's table and never reach a check state.
        {"FocusDisable", {"FocusDisable", "NormalDisable", "Normal"}, "none"},
        {"Press", {"Press", "Focus", "Normal"}, "none"},
    };
    for (const Case& c : cases) {
        // Without this the state played for the row before would still be reported, and the rows
        // expecting "none" would find "NormalCheck".
        scene.mark->stopCurrentStateAnimator(0);
        probe->tried.clear();
        // The table of fallbacks is passed along with the state, so each part can walk it by
        // itself as far as it needs to.
        scene.box->setState(CName(c.state), &CCheckBoxNode::getCheckFallbackState);
        EXPECT_EQ(probe->tried, c.tried) << c.state;
        EXPECT_EQ(playedState(scene.mark), c.played) << c.state;
    }
}

TEST(CheckBoxNodeTest, ACheckedBoxFromAFileShowsItsCheckStateBeforeAnyTemplate) {
    SLoadedBox checked(R"(<bool Name="IsChecked" Value="true" />)");
    ASSERT_TRUE(checked.loaded && checked.mark != nullptr);
    EXPECT_TRUE(checked.box->isChecked());
    // The state was shown by loading alone: no template root exists, and the part is a direct
    // child from the file.
    EXPECT_EQ(checked.box->getTemplateRoot(), nullptr);
    EXPECT_EQ(playedState(checked.mark), "NormalCheck");
    const std::string saved = tov::test::savedSceneText(checked.box.get());
    EXPECT_NE(saved.find(R"(<bool Name="IsChecked" Value="true")"), std::string::npos) << saved;

    // Unchecked, by default or by a value of another kind: the control's state, which Mark lacks.
    for (const char* properties : {"", R"(<int Name="IsChecked" Value="1" />)"}) {
        SLoadedBox unchecked(properties);
        ASSERT_TRUE(unchecked.loaded) << properties;
        EXPECT_FALSE(unchecked.box->isChecked()) << properties;
        EXPECT_EQ(playedState(unchecked.mark), "none") << properties;
        // An unchecked box leaves the property out when saved, even if the file it came from had
        // one of another kind.
        EXPECT_EQ(tov::test::savedSceneText(unchecked.box.get()).find("IsChecked"), std::string::npos);
    }

    // A copy takes the flag; a property value of another kind unchecks.
    CRefHolder<CBaseNode> copy(checked.box->clone(nullptr, nullptr));
    CCheckBoxNode* clone = tov::castTo<CCheckBoxNode>(copy.get());
    ASSERT_NE(clone, nullptr);
    EXPECT_TRUE(clone->isChecked());
    const tov::CPropertyDescriptor* flag = tov::findProperty(clone->getPropertyList(), "IsChecked");
    ASSERT_NE(flag, nullptr);
    // The clone is checked at this point, so the float 1.0 really clears the flag rather than
    // being ignored.
    flag->set(clone, tov::makePropertyData(1.0f));
    EXPECT_FALSE(clone->isChecked());
    flag->set(clone, tov::makePropertyData(true));
    EXPECT_TRUE(clone->isChecked());
}

// A check box whose part "Mark" plays "Press" for 200 ms and, when given, has a state "NormalCheck".
std::string timedPressScene(bool withCheckState) {
    // "NormalCheck" has no animator here; that the part has the state at all is what makes the
    // difference.
    return std::string(R"(<SceneNode Type="CheckBoxNode">
  <SceneNode Type="BaseNode"><Properties><string Name="Name" Value="Mark" /></Properties><States>
    <State Name="Press"><Animator Type="KeyFrame" Period="10">
      <Properties><color Name="TintColor" Value="00ffffff" /></Properties>
      <KeyFrame t="0" Value0="00ffffff" /><KeyFrame t="200" Value0="ffffffff" /></Animator></State>)") +
           (withCheckState ? R"(<State Name="NormalCheck" />)" : "") + "</States></SceneNode></SceneNode>";
}

TEST(CheckBoxNodeTest, ACheckStateThePartsHaveEndsThePressAtOnce) {
    for (bool withCheckState : {false, true}) {
        SCOPED_TRACE(withCheckState ? "with NormalCheck" : "without NormalCheck");
        CRefHolder<tov::scene::CNodeFactory> factory(new tov::scene::CNodeFactory());
        CRefHolder<CCheckBoxNode> box(new CCheckBoxNode(CCreationParams(), nullptr, nullptr));
        ASSERT_TRUE(tov::test::loadSceneText(box.get(), timedPressScene(withCheckState), factory.get()));
        tov::test::STaskScene scene;
        // The box enters the scene before the click, so that its animation is run by the scene's
        // tasks and advances with the update below.
        scene.enter(box.get());
        ASSERT_TRUE(box->click());
        // The check state stops the running "Press", and its stop reports the press complete.
        EXPECT_EQ(box->isPressPending(), !withCheckState);
        // 250 ms reach past the 200 ms of "Press". Without "NormalCheck" the press completes here;
        // with it the press was over already, and the flag is set in both cases.
        scene.tasks->update(250);
        EXPECT_FALSE(box->isPressPending());
        EXPECT_TRUE(box->isChecked());
    }
}

} // namespace

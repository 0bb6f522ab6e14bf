/*
 * Checks how a progress bar turns its value into the place and length of a knob inside a sliding
 * area, and how it finds those two parts. The helpers build the same geometry for the tests, so
 * the expected numbers follow from an area of 100 starting at 10 and a knob of 20. Parts reach the
 * bar as its own children, from scene text or from a template; a value set afterwards goes through
 * the range check and then moves or stretches the knob. Loading, cloning and part removal are
 * covered too, because they bypass or interrupt that path.
 */
#include "engine/gui/ProgressBarNode.h"

#include "engine/core/Properties.h"
#include "engine/scene/NodeFactory.h"
#include "engine/scene/SceneManager.h"
#include "tests/support/ControlSupport.h"
#include "tests/support/MathPrinters.h"
#include "tests/support/SceneSupport.h"
#include "tests/support/XmlSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using tov::CProperties;
using tov::content::CCreationParams;
using tov::core::CName;
using tov::core::CRefHolder;
using tov::core::CVector3d;
using tov::scene::CBaseNode;
using tov::scene::CBaseProgressBarNode;
using tov::scene::CProgressBarNode;
using tov::test::addNode;
using tov::test::CControlWorld;

// The parts of a bar: an area 100 long and 20 across at 10 along the axis, a knob 20 x 20.
void addArea(CBaseNode* parent, bool vertical) {
    // Swapping x and y is the whole difference between the two directions, so one set of expected
    // numbers serves both.
    addNode<CBaseNode>(parent, "SlidingArea", vertical ? CVector3d(0, 10, 0) : CVector3d(10, 0, 0),
                       vertical ? CVector3d(20, 100, 0) : CVector3d(100, 20, 0));
}

void addKnob(CBaseNode* parent) {
    addNode<CBaseNode>(parent, "Knob", CVector3d(0, 0, 0), CVector3d(20, 20, 0));
}

// A bar holding its parts as children, as a scene file gives them.
CRefHolder<CProgressBarNode> newBarWithParts(bool vertical) {
    CRefHolder<CProgressBarNode> bar(addNode<CProgressBarNode>(nullptr, "bar"));
    addArea(bar.get(), vertical);
    addKnob(bar.get());
    // The parts have to be children by now: this call makes the bar look them up, and without it a
    // later setValue would have no knob to move.
    bar->onPostLoad();
    return bar;
}

TEST(ProgressBarNodeTest, TheBarShowsTheValueByFillOrByAMovingKnob) {
    struct Case {
        const char* label;
        bool vertical;
        int32_t knobType;
        float value;
        // The knob's start and length along the axis.
        float start;
        float length;
    };
    // A moving knob travels the area's length less its own, 100 - 20 = 80, so 50 of 100 starts it
    // at 10 + 80 * 0.5 = 50. A fill stays at 10 and takes the value's share of the 100 as its
    // length, so 25 gives 25.
    const Case cases[] = {
        {"fill", false, 1, 25, 10, 25},
        {"fill at the min", false, 1, 0, 10, 0},
        {"fill past the max", false, 1, 150, 10, 100},
        {"moving", false, 0, 50, 50, 20},
        {"moving, not snapped", false, 0, 33.3f, 10 + 80 * 0.333f, 20},
        {"any other type moves", false, 2, 100, 90, 20},
        {"fill, vertical", true, 1, 75, 10, 75},
        {"moving, vertical", true, 0, 25, 30, 20},
    };
    for (const Case& c : cases) {
        CRefHolder<CProgressBarNode> bar = newBarWithParts(c.vertical);
        // The type goes first because changing it does not redraw the knob; the setValue that
        // follows does.
        bar->setKnobType(c.knobType);
        bar->setValue(c.value);
        EXPECT_EQ(bar->getValue(), c.value > 100 ? 100 : c.value) << c.label;
        const CVector3d& position = bar->getKnob()->getPosition();
        const CVector3d& size = bar->getKnob()->getBoundsRef();
        // Bar positions are not rounded to whole units: 33.3 gives 36.64, hence the tolerant
        // comparison here.
        EXPECT_FLOAT_EQ(c.vertical ? position.y : position.x, c.start) << c.label;
        EXPECT_EQ(c.vertical ? size.y : size.x, c.length) << c.label;
        EXPECT_EQ(c.vertical ? position.x : position.y, 0.0f) << c.label << ": across the axis";
    }
}

TEST(ProgressBarNodeTest, TheSettersKeepTheRangeAndNeverPost) {
    CControlWorld world(false);
    // This bar has no area or knob, so the setters must also work with nothing to draw.
    CProgressBarNode* bar = addNode<CProgressBarNode>(world.panel(), "bar");
    bar->setValue(150);
    EXPECT_EQ(bar->getValue(), 100);
    // A minimum equal to the maximum is refused, as is a maximum below the minimum. Both calls
    // leave the range at 0 to 100 instead of adjusting the other end.
    bar->setMinValue(100);
    bar->setMaxValue(-1);
    EXPECT_EQ(bar->getMinValue(), 0);
    EXPECT_EQ(bar->getMaxValue(), 100);
    // An accepted limit pulls the value along: 100 no longer fits under 60 and becomes 60.
    bar->setMaxValue(60);
    EXPECT_EQ(bar->getValue(), 60);
    bar->setMinValue(70);
    EXPECT_EQ(bar->getMinValue(), 0) << "not below the max";
    bar->setMinValue(20);
    bar->setValue(10);
    EXPECT_EQ(bar->getValue(), 20);
    // Several calls above changed the value, yet the queue is empty. A slider differs here, since
    // its input handling does post a notification.
    EXPECT_EQ(world.runQueue(), "");
}

// The value 150 lies above the default maximum of 100 on purpose, and the knob has no position, so
// it starts at 0 until the bar draws it.
const char* const kBarScene = R"(<SceneNode Type="ProgressBarNode">
  <Properties><string Name="Name" Value="bar" /><float Name="Value" Value="150" /><int Name="KnobType" Value="0" /></Properties>
  <SceneNode Type="BaseNode"><Properties><string Name="Name" Value="SlidingArea" />
    <vector3d Name="Position" Value="10;0;0" /><vector3d Name="Bounds" Value="100;20;0" /></Properties></SceneNode>
  <SceneNode Type="BaseNode"><Properties><string Name="Name" Value="Knob" />
    <vector3d Name="Bounds" Value="20;20;0" /></Properties></SceneNode>
</SceneNode>)";

TEST(ProgressBarNodeTest, PartsOfAFileAreFoundAtLoadAndAValueOutOfRangeIsDrawnOutside) {
    CRefHolder<tov::scene::CNodeFactory> factory(new tov::scene::CNodeFactory());
    CRefHolder<CBaseNode> node(
        factory->createNode(tov::core::CStringW(u"ProgressBarNode"), CCreationParams()));
    CProgressBarNode* bar = tov::castTo<CProgressBarNode>(node.get());
    ASSERT_NE(bar, nullptr);
    ASSERT_TRUE(tov::test::loadSceneText(bar, kBarScene, factory.get()));
    ASSERT_NE(bar->getSlidingArea(), nullptr);
    ASSERT_NE(bar->getKnob(), nullptr);
    EXPECT_EQ(bar->getKnob()->getPosition().x, 0) << "found, not yet shown";
    EXPECT_EQ(bar->getValue(), 150) << "not clamped";

    // Drawing uses the stored value as it is: 10 + 80 * 1.5 = 130.
    bar->updateBar();
    EXPECT_EQ(bar->getKnob()->getPosition().x, 130) << "past the area's end";
    // Passing the bar its own value still runs the range check, so 150 becomes 100 and the knob
    // ends at 10 + 80 = 90.
    bar->setValue(bar->getValue());
    EXPECT_EQ(bar->getKnob()->getPosition().x, 90);

    // What is saved: the non-default values only.
    CRefHolder<CProperties> saved(new CProperties(nullptr));
    bar->serialize(saved.get());
    EXPECT_EQ(saved->getFloat("Value"), 100);
    EXPECT_FALSE(saved->hasProperty("MinValue"));
    EXPECT_FALSE(saved->hasProperty("KnobType"));
    bar->setKnobType(1);
    // A fresh property set, so that nothing written by the first serialize can satisfy the check
    // below.
    saved.set(new CProperties(nullptr));
    bar->serialize(saved.get());
    EXPECT_EQ(saved->getInt("KnobType"), 1);

    // A copy finds its own parts and keeps the values and the knob type.
    CRefHolder<CBaseNode> copy(bar->clone(nullptr, nullptr));
    CProgressBarNode* clone = tov::castTo<CProgressBarNode>(copy.get());
    ASSERT_NE(clone, nullptr);
    EXPECT_EQ(clone->getValue(), 100);
    EXPECT_EQ(clone->getKnobType(), 1);
    ASSERT_NE(clone->getKnob(), nullptr);
    EXPECT_NE(clone->getKnob(), bar->getKnob());
    EXPECT_EQ(clone->getKnob()->getParent(), clone);
}

TEST(ProgressBarNodeTest, TemplatePartsAreFoundWhenTheTemplateIsApplied) {
    struct Case {
        const char* label;
        bool ownArea;
        bool ownKnob;
    };
    // The lookup is made per part: a child of the bar wins over the template's part of the same
    // name, and a missing one is taken from the template.
    const Case cases[] = {
        {"both in the template", false, false},
        {"the area its own", true, false},
        {"both its own", true, true},
    };
    for (const Case& c : cases) {
        CControlWorld world(false);
        CBaseNode* root = tov::test::addTemplate(world.templates(), "Bar");
        addArea(root, false);
        addKnob(root);
        CRefHolder<CProgressBarNode> bar(addNode<CProgressBarNode>(nullptr, "bar"));
        if (c.ownArea) {
            addArea(bar.get(), false);
        }
        if (c.ownKnob) {
            addKnob(bar.get());
        }
        bar->setKnobType(1);
        // The name is merely remembered at this point. Building the parts has to wait until the
        // bar joins a tree that has a scene manager, which addChild brings about below.
        bar->setTemplateName(CName("Bar"));
        EXPECT_EQ(bar->getTemplateRoot(), nullptr) << c.label << ": no scene manager yet";
        world.panel()->addChild(bar.get());
        bar->applyTemplate();
        ASSERT_NE(bar->getSlidingArea(), nullptr) << c.label;
        ASSERT_NE(bar->getKnob(), nullptr) << c.label;
        EXPECT_EQ(bar->getSlidingArea()->getParent(), c.ownArea ? bar.get() : bar->getTemplateRoot())
            << c.label;
        EXPECT_EQ(bar->getKnob()->getParent(), c.ownKnob ? bar.get() : bar->getTemplateRoot()) << c.label;
        // No value was set, so the fill of 50 comes from the default value of 50 and shows that
        // applying the template also draws the knob.
        EXPECT_EQ(bar->getKnob()->getBoundsRef().x, 50) << c.label << ": shown at once";
    }
}

TEST(ProgressBarNodeTest, AKnobTypeChangeWaitsForTheNextValue) {
    CRefHolder<CProgressBarNode> bar = newBarWithParts(false);
    bar->setValue(50);
    EXPECT_EQ(bar->getKnob()->getPosition().x, 50);
    // Setting the type through its property descriptor takes the route of generic property code
    // instead of the setter.
    const tov::CPropertyDescriptor* knobType = tov::findProperty(bar->getPropertyList(), "KnobType");
    ASSERT_NE(knobType, nullptr);
    knobType->set(bar.get(), tov::makePropertyData(int32_t(1)));
    EXPECT_EQ(bar->getKnobType(), 1);
    EXPECT_EQ(bar->getKnob()->getPosition().x, 50);
    EXPECT_EQ(bar->getKnob()->getBoundsRef().x, 20);
    // Now the fill type takes effect: the knob goes back to the area's start at 10 and becomes 40
    // long.
    bar->setValue(40);
    EXPECT_EQ(bar->getKnob()->getPosition().x, 10);
    EXPECT_EQ(bar->getKnob()->getBoundsRef().x, 40);
    // A float given to this integer property is neither truncated to 2 nor ignored; the type falls
    // back to 0.
    knobType->set(bar.get(), tov::makePropertyData(2.5f));
    EXPECT_EQ(bar->getKnobType(), 0) << "a value of another kind";
}

TEST(ProgressBarNodeTest, TheBaseIsAKindOfControlThatCannotBeCloned) {
    CRefHolder<CBaseProgressBarNode> base(new CBaseProgressBarNode(CCreationParams(), nullptr, nullptr));
    EXPECT_EQ(base->clone(nullptr, nullptr), nullptr);
    // The cast selects the interface's clone without arguments, a separate overload that must
    // refuse as well.
    EXPECT_EQ(static_cast<tov::content::IContentObject*>(base.get())->clone(), nullptr);
    EXPECT_EQ(tov::test::utf8(base->getClassName().c_str()), "BaseProgressBarNode");
    base->setValue(30);
    EXPECT_EQ(base->getValue(), 30) << "the base shows nothing";

    CRefHolder<CProgressBarNode> bar(addNode<CProgressBarNode>(nullptr, "bar"));
    // Scanning a range of ids also catches a type that claims too much. The knob bar adds 16 to
    // what the base answers to.
    for (int32_t id = 0; id <= 24; ++id) {
        const bool base15 = id == 0 || id == 5 || id == 15;
        EXPECT_EQ(base->isKindOf(id), base15) << id;
        EXPECT_EQ(bar->isKindOf(id), base15 || id == 16) << id;
    }
    // A knob bar copies the range and value of any progress bar.
    base->setMinValue(10);
    bar->copyFrom(base.get(), nullptr);
    EXPECT_EQ(bar->getMinValue(), 10);
    EXPECT_EQ(bar->getValue(), 30);
}

TEST(ProgressBarNodeTest, APartRemovedFromTheBarIsLetGo) {
    CRefHolder<CProgressBarNode> bar = newBarWithParts(false);
    // The holder takes over a reference without adding one, so the extra reference must be added
    // first; the counts below rely on it.
    CRefHolder<CBaseNode> knob(tov::IReferenceCounted::addRefIfNotNull(bar->getKnob()));
    bar->setValue(50);
    ASSERT_TRUE(bar->removeChild(knob.get()));
    EXPECT_EQ(knob->getReferenceCount(), 2) << "the test's and the bar's";
    // The bar notices at this update that the knob is no longer its child. It drops its reference
    // and leaves the knob at 50, where the value 50 had put it.
    bar->setValue(100);
    EXPECT_EQ(knob->getPosition().x, 50) << "not moved any more";
    EXPECT_EQ(bar->getKnob(), nullptr);
    EXPECT_EQ(knob->getReferenceCount(), 1);

    // With nothing else holding it, the removed part is gone; the bar reaches nothing of it.
    CRefHolder<CProgressBarNode> other = newBarWithParts(false);
    other->removeChild(other->getSlidingArea());
    other->setValue(10);
    EXPECT_EQ(other->getSlidingArea(), nullptr);
    // A second update runs with the area already let go, which must not touch the removed part.
    other->setValue(20);
}

} // namespace

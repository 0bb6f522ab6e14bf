/*
 * Drives a slider the way a scene does and checks its value, its knob and the notifications it
 * queues. The fixture registers a template and puts a slider that uses it under a panel; small
 * helpers then deliver pointer and key events to a node and report whether they were taken. Input
 * changes the value, the value places the knob, and a change made by input shows up as 68 in the
 * text that runQueue returns. Tests therefore empty the queue after their setup, so that what they
 * read next belongs to the step under test.
 */
#include "engine/gui/SliderNode.h"

#include "engine/core/Properties.h"
#include "engine/gui/ButtonNode.h"
#include "engine/platform/DeviceEvents.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/TemplateCollectionNode.h"
#include "tests/support/ControlSupport.h"
#include "tests/support/MathPrinters.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using tov::CProperties;
using tov::content::CCreationParams;
using tov::core::CName;
using tov::core::CRefHolder;
using tov::core::CVector3d;
using tov::scene::CBaseNode;
using tov::scene::CButtonNode;
using tov::scene::CControlNode;
using tov::scene::CSliderNode;
using tov::test::addNode;
using tov::test::CControlWorld;
using tov::test::CStateProbe;
using tov::test::deliverInput;

// A part that takes every input event it is offered.
class CGreedyProbe : public CStateProbe {
public:
    using CStateProbe::clone;
    using CStateProbe::CStateProbe;
    // The copy has to be of this class: the slider's parts come from a template, and a plain probe
    // in the knob's place would no longer take the input.
    CBaseNode* clone(CBaseNode* parent, tov::scene::CSceneManager* sceneManager) const override {
        return cloneAs(this, parent, sceneManager);
    }
    // Input events are reported as taken without reaching the base class, while other events keep
    // the base's handling.
    bool handleEvent(tov::CEvent* event) override {
        return event->isKindOf(tov::CEventInput::getStaticTypeId()) || CStateProbe::handleEvent(event);
    }

protected:
    // Not public, so instances cannot live on the stack or be deleted directly; they end through
    // their reference count.
    ~CGreedyProbe() override = default;
};

// A slider under the world's panel built from the template "Slider": a sliding area 100 long and
// 20 across at 10 along the axis, a knob 20 x 20, step buttons 20 x 20 before and after the area
// (each hit through a probe of its own).
struct SSliderWorld {
    explicit SSliderWorld(bool vertical = false, bool greedyKnob = false) {
        // The template must be complete before the slider names it, because the slider already
        // stands in the world and gets its parts as soon as setTemplateName is called.
        CBaseNode* root = tov::test::addTemplate(world.templates(), "Slider");
        const CVector3d square(20, 20, 0);
        addNode<CStateProbe>(root, "SlidingArea", along(vertical, 10),
                             vertical ? CVector3d(20, 100, 0) : CVector3d(100, 20, 0));
        if (greedyKnob) {
            addNode<CGreedyProbe>(root, "Knob", CVector3d(), square);
        } else {
            addNode<CStateProbe>(root, "Knob", CVector3d(), square);
        }
        // The buttons leave gaps beside the area at 10 to 110: the previous one covers -30 to -10,
        // the next one 120 to 140. No test point can hit a button and the area at once.
        addButton(root, "PrevButton", along(vertical, -30));
        addButton(root, "NextButton", along(vertical, 120));
        slider = addNode<CSliderNode>(world.panel(), "slider");
        slider->setTemplateName(CName("Slider"));
    }

    static CVector3d along(bool vertical, float offset) {
        return vertical ? CVector3d(0, offset, 0) : CVector3d(offset, 0, 0);
    }

    static void addButton(CBaseNode* root, const char* name, const CVector3d& position) {
        CButtonNode* button = addNode<CButtonNode>(root, name, position, CVector3d(20, 20, 0));
        addNode<CStateProbe>(button, "face", CVector3d(), CVector3d(20, 20, 0));
    }

    // Asks the slider each time, since the nodes added to the template root in the constructor are
    // the pattern and not the parts the slider works with.
    CBaseNode* knob() const { return slider->getKnob(); }
    CButtonNode* button(bool next) const {
        return tov::castTo<CButtonNode>(next ? slider->getNextButton() : slider->getPrevButton());
    }

    // Declared before the slider pointer and built before the constructor's body, which needs its
    // templates and panel. The pointer below is plain because the slider is a child of the panel.
    CControlWorld world{false};
    CSliderNode* slider = nullptr;
};

// Coordinates are those of the fixture, where the area covers 10 to 110 along the axis and 0 to 20
// across it. The result tells whether the node took the event.
bool press(CBaseNode* node, int32_t x, int32_t y) {
    return deliverInput(node, new tov::CEventMouseLeftButtonDown(x, y));
}

bool move(CBaseNode* node, int32_t x, int32_t y) {
    return deliverInput(node, new tov::CEventMouseMove(x, y));
}

bool releaseAt(CBaseNode* node, int32_t x, int32_t y) {
    return deliverInput(node, new tov::CEventMouseLeftButtonUp(x, y));
}

// The key is a plain numeric code; the table in the key test names the ones in use.
bool keyDown(CBaseNode* node, uint32_t key) {
    return deliverInput(node, new tov::CEventKeyDown(0, key, false, false, false));
}

TEST(SliderNodeTest, TheTemplateGivesThePartsAndTheSettersKeepTheRange) {
    SSliderWorld w;
    ASSERT_NE(w.slider->getSlidingArea(), nullptr);
    ASSERT_NE(w.knob(), nullptr);
    ASSERT_NE(w.button(false), nullptr);
    ASSERT_NE(w.button(true), nullptr);
    EXPECT_EQ(w.slider->getSlidingArea()->getParent(), w.slider->getTemplateRoot());
    EXPECT_EQ(w.knob()->getReferenceCount(), 2) << "the template root's and the slider's";

    enum EOperation { SET_MIN, SET_MAX, SET_VALUE, SET_PAGE };
    struct Case {
        const char* label;
        EOperation operation;
        float argument;
        float min;
        float max;
        float value;
    };
    // Every case starts from a range of 0 to 100 and a value of 50. A limit that would meet or
    // cross the other one is ignored, an accepted one drags the value inside, and a value outside
    // is cut to the nearer end. The page size touches none of the three.
    const Case cases[] = {
        {"min at the max", SET_MIN, 100, 0, 100, 50},
        {"min above the max", SET_MIN, 150, 0, 100, 50},
        {"min raises the value", SET_MIN, 60, 60, 100, 60},
        {"min below the value", SET_MIN, -20, -20, 100, 50},
        {"max at the min", SET_MAX, 0, 0, 100, 50},
        {"max below the min", SET_MAX, -5, 0, 100, 50},
        {"max lowers the value", SET_MAX, 40, 0, 40, 40},
        {"value above", SET_VALUE, 150, 0, 100, 100},
        {"value below", SET_VALUE, -5, 0, 100, 0},
        {"value inside", SET_VALUE, 12.5f, 0, 100, 12.5f},
        {"page", SET_PAGE, 40, 0, 100, 50},
    };
    for (const Case& c : cases) {
        // A new slider per case keeps one case's limits out of the next. It has no template, so
        // the setters run without a knob.
        CRefHolder<CSliderNode> slider(addNode<CSliderNode>(nullptr, "slider"));
        switch (c.operation) {
        case SET_MIN:
            slider->setMinValue(c.argument);
            break;
        case SET_MAX:
            slider->setMaxValue(c.argument);
            break;
        case SET_VALUE:
            slider->setValue(c.argument);
            break;
        case SET_PAGE:
            slider->setPageSize(c.argument);
            break;
        }
        EXPECT_EQ(slider->getMinValue(), c.min) << c.label;
        EXPECT_EQ(slider->getMaxValue(), c.max) << c.label;
        EXPECT_EQ(slider->getValue(), c.value) << c.label;
    }
}

TEST(SliderNodeTest, TheKnobShowsTheValueByItsKnobType) {
    struct Case {
        const char* label;
        bool vertical;
        int32_t knobType;
        float page;
        float value;
        // The knob's start and length along the axis.
        float start;
        float length;
    };
    // For a moving knob the page shortens the range: with a page of 40, value 30 is 30 / (100 -
    // 40) = half of the 80 of travel, giving 10 + 40 = 50. A page as large as the range leaves
    // nothing to travel and the knob stays at 10. The result is rounded to whole units, so 33.3
    // gives 36.64 and then 37. A proportional knob is as long as the page's share of the area, but
    // at least 25, and starts at 10 + 100 * 20 / 100 = 30 even when that minimum applies.
    const Case cases[] = {
        {"moving at the middle", false, 0, 0, 50, 50, 20},
        {"moving at the start", false, 0, 0, 0, 10, 20},
        {"moving at the end", false, 0, 0, 100, 90, 20},
        {"moving, snapped", false, 0, 0, 33.3f, 37, 20},
        {"moving over the pages", false, 0, 40, 30, 50, 20},
        {"moving, a page the range", false, 0, 100, 70, 10, 20},
        {"moving, a page past the range", false, 0, 150, 70, 10, 20},
        {"fill", false, 1, 0, 25, 10, 25},
        {"fill at the min", false, 1, 0, 0, 10, 0},
        {"proportional", false, 2, 40, 20, 30, 40},
        {"proportional, at least 25", false, 2, 10, 20, 30, 25},
        {"proportional, a page the range", false, 2, 100, 0, 10, 100},
        {"moving, vertical", true, 0, 0, 25, 30, 20},
        {"fill, vertical", true, 1, 0, 75, 10, 75},
    };
    for (const Case& c : cases) {
        SSliderWorld w(c.vertical);
        // Type and page are set before the value, because it is the setValue call that redraws the
        // knob with them.
        w.slider->setKnobType(c.knobType);
        w.slider->setPageSize(c.page);
        w.slider->setValue(c.value);
        const CVector3d& position = w.knob()->getPosition();
        const CVector3d& size = w.knob()->getBoundsRef();
        EXPECT_EQ(c.vertical ? position.y : position.x, c.start) << c.label;
        EXPECT_EQ(c.vertical ? size.y : size.x, c.length) << c.label;
        EXPECT_EQ(c.vertical ? position.x : position.y, 0.0f) << c.label << ": across the axis";
        // The size across the axis must survive even a fill of length 0, so resizing may change
        // one component only.
        EXPECT_EQ(c.vertical ? size.x : size.y, 20.0f) << c.label << ": across the axis";
    }

    // Another knob type leaves the knob where it is; a new knob type waits for the next value.
    SSliderWorld w;
    w.knob()->setPosition(CVector3d(3, 4, 0));
    w.slider->setKnobType(7);
    // With type 0 this value would have put the knob at 10 + 80 * 0.8 = 74.
    w.slider->setValue(80);
    EXPECT_EQ(w.knob()->getPosition(), CVector3d(3, 4, 0));
    w.slider->setKnobType(0);
    EXPECT_EQ(w.knob()->getPosition(), CVector3d(3, 4, 0));
}

TEST(SliderNodeTest, APressOnTheAreaPutsTheValueUnderThePointer) {
    struct Case {
        const char* label;
        bool vertical;
        int32_t knobType;
        float page;
        int32_t pointer;
        float value;
        // The knob's start along the axis afterwards.
        float knob;
    };
    // The press reverses the drawing formula. For a moving knob, half its length is taken off
    // first: pointer 40 gives (40 - 10 - 10) / 80 = 25 of 100, and pointer 15 gives a negative
    // share that is cut to 0. A fill uses the pointer's distance from the area's start, so 35
    // gives 25, and with a page of 40 pointer 109 is held at 100 - 40 = 60.
    const Case cases[] = {
        // A moving knob is centred under the pointer within the track's ends.
        {"moving, middle", false, 0, 0, 60, 50, 50},
        {"moving, a quarter", false, 0, 0, 40, 25, 30},
        {"moving, near the start", false, 0, 0, 15, 0, 10},
        {"moving, near the end", false, 0, 0, 105, 100, 90},
        {"moving, vertical", true, 0, 0, 40, 25, 30},
        // A fill takes the pointer's place, no later than a page before the end.
        {"fill", false, 1, 0, 35, 25, 10},
        {"fill, the last page", false, 1, 40, 109, 60, 10},
        {"fill, before the last page", false, 1, 40, 50, 40, 10},
    };
    for (const Case& c : cases) {
        SSliderWorld w(c.vertical);
        w.slider->setKnobType(c.knobType);
        w.slider->setPageSize(c.page);
        // No case expects 1, so each press really changes the value. Left at the default of 50,
        // the first case would change nothing and would have no notification to find.
        w.slider->setValue(1);
        w.world.runQueue();
        // The other coordinate is 10, the middle of the area's 20 across.
        const int32_t x = c.vertical ? 10 : c.pointer;
        const int32_t y = c.vertical ? c.pointer : 10;
        EXPECT_TRUE(press(w.slider, x, y)) << c.label;
        EXPECT_TRUE(w.slider->isPressedDown()) << c.label;
        EXPECT_FLOAT_EQ(w.slider->getValue(), c.value) << c.label;
        const CVector3d& knob = w.knob()->getPosition();
        EXPECT_EQ(c.vertical ? knob.y : knob.x, c.knob) << c.label;
        // A press may queue other notifications too, so this looks for 68 within the text instead
        // of comparing all of it.
        EXPECT_NE(w.world.runQueue().find("68"), std::string::npos) << c.label;
    }
}

TEST(SliderNodeTest, ADragFollowsThePointerInsideTheAreaAndStopsOutsideIt) {
    SSliderWorld w;
    // The pointer is at the middle of the knob's default place, 50 to 70, so the value stays 50
    // while the drag begins.
    ASSERT_TRUE(press(w.slider, 60, 10));
    EXPECT_EQ(w.slider->getValue(), 50);
    // The first move also hovers the slider.
    EXPECT_TRUE(move(w.slider, 61, 10));
    // One unit of pointer movement is 100 / 80 = 1.25 of value.
    EXPECT_EQ(w.slider->getValue(), 51.25f);
    // Drops what the hover and the first step queued, so the next read shows a drag step alone.
    w.world.runQueue();

    EXPECT_TRUE(move(w.slider, 80, 10));
    EXPECT_EQ(w.slider->getValue(), 75);
    EXPECT_EQ(w.world.runQueue(), "68");
    // The same place again changes nothing and tells nothing.
    EXPECT_TRUE(move(w.slider, 80, 12));
    EXPECT_EQ(w.world.runQueue(), "");

    // Over the knob but outside the area (the knob now reaches below it): the value stays.
    w.knob()->setBounds(CVector3d(20, 30, 0));
    // Where the knob moved to, as drawing a frame computes it.
    w.slider->callUpdateAbsoluteTransform();
    // The knob covers 70 to 90 by 0 to 30 here, while the area ends at 20 across. The point at 25
    // is thus taken by the slider but does not count as a drag.
    EXPECT_TRUE(move(w.slider, 75, 25));
    EXPECT_EQ(w.slider->getValue(), 75);
    // Off the slider: not taken, and the knob stays where it last was.
    EXPECT_FALSE(move(w.slider, 300, 10));
    EXPECT_EQ(w.slider->getValue(), 75);
    EXPECT_EQ(w.knob()->getPosition().x, 70);

    // Released, the slider no longer drags.
    releaseAt(w.slider, 300, 10);
    // A release outside the slider still ends the press; otherwise the move to 30 below would
    // change the value.
    EXPECT_FALSE(w.slider->isPressedDown());
    EXPECT_TRUE(move(w.slider, 30, 10));
    EXPECT_EQ(w.slider->getValue(), 75);
}

TEST(SliderNodeTest, TheKnobTakesNoMoveOrPressFromTheSlider) {
    SSliderWorld w(false, true);
    // Over the knob (at 50 .. 70) the press still drags.
    EXPECT_TRUE(press(w.slider, 65, 10));
    // (65 - 20) / 80 = 0.5625. The knob takes any input offered to it, so this value shows that
    // the slider handled the press itself.
    EXPECT_EQ(w.slider->getValue(), 56.25f);
    EXPECT_TRUE(w.slider->isPressedDown());
    // Other input the knob takes stops at the knob.
    EXPECT_TRUE(keyDown(w.slider, 35));
    // Key 35 would have moved the value to 100 had the slider received it.
    EXPECT_EQ(w.slider->getValue(), 56.25f);
    EXPECT_TRUE(releaseAt(w.slider, 65, 10));
    EXPECT_TRUE(w.slider->isPressedDown()) << "the release never reached the slider";
}

TEST(SliderNodeTest, KeysStepAlongTheSlidersAxis) {
    struct Case {
        const char* label;
        bool vertical;
        uint32_t key;
        float from;
        float to;
        bool used;
    };
    // The default step is 5 and is cut at the limits, so 98 goes to 100. An arrow along the axis
    // that cannot change the value is reported as unused, leaving it for others, whereas Home and
    // End count as used even when the value is already there.
    const Case cases[] = {
        {"End", false, 35, 50, 100, true},
        {"Home", false, 36, 50, 0, true},
        {"End at the end", false, 35, 100, 100, true},
        {"Left", false, 37, 50, 45, true},
        {"Left at the min", false, 37, 0, 0, false},
        {"Right", false, 39, 50, 55, true},
        {"Right near the max", false, 39, 98, 100, true},
        {"Right at the max", false, 39, 100, 100, false},
        {"Up across", false, 38, 50, 50, false},
        {"Down across", false, 40, 50, 50, false},
        {"vertical End", true, 35, 50, 100, true},
        {"vertical Home", true, 36, 50, 0, true},
        {"vertical Up", true, 38, 50, 55, true},
        {"vertical Up at the max", true, 38, 100, 100, false},
        {"vertical Down", true, 40, 50, 45, true},
        {"vertical Down at the min", true, 40, 0, 0, false},
        {"vertical Left", true, 37, 50, 50, false},
        {"vertical Right", true, 39, 50, 50, false},
        {"another key", false, 13, 50, 50, false},
    };
    for (const Case& c : cases) {
        SSliderWorld w(c.vertical);
        w.slider->setValue(c.from);
        w.world.runQueue();
        EXPECT_EQ(keyDown(w.slider, c.key), c.used) << c.label;
        EXPECT_EQ(w.slider->getValue(), c.to) << c.label;
        // The notification depends on a real change and not on the key being used: End at the end
        // is taken but queues nothing.
        EXPECT_EQ(w.world.runQueue(), c.from != c.to ? "68" : "") << c.label;
    }
}

TEST(SliderNodeTest, ArrowsAcrossAVerticalSliderMoveTheFocus) {
    SSliderWorld w(true);
    CControlNode* row = addNode<CControlNode>(w.world.panel(), "row");
    // The slider moves into the row so that it and its neighbour share a parent that can pass the
    // focus between them.
    row->addChild(w.slider);
    CControlNode* other = addNode<CControlNode>(row, "other");
    w.slider->setNavLeftObjectName(CName("other"));
    w.slider->setFocus(true);
    ASSERT_EQ(row->getFocusedChild(), w.slider);

    // The key goes to the row, which offers it to its focused child first. A vertical slider has
    // no use for key 37, so the row follows the slider's left navigation name to the other
    // control.
    EXPECT_TRUE(keyDown(row, 37));
    EXPECT_TRUE(other->isFocused());
    EXPECT_FALSE(w.slider->isFocused());
    EXPECT_EQ(w.slider->getValue(), 50);
}

TEST(SliderNodeTest, TheStepButtonsStepTheValueAndAtTheEndsTellNothing) {
    struct Case {
        const char* label;
        bool next;
        float from;
        float to;
        const char* queue;
    };
    // The codes 65 and 67 come with the button's click whether or not there is room to step. The
    // 68 follows when the step changed the value, and is missing at either end.
    const Case cases[] = {
        {"next", true, 50, 55, "65 67 68"},
        {"previous", false, 50, 45, "65 67 68"},
        {"next at the end", true, 100, 100, "65 67"},
        {"previous at the start", false, 0, 0, "65 67"},
    };
    for (const Case& c : cases) {
        SSliderWorld w;
        w.slider->setValue(c.from);
        w.world.runQueue();
        // Pressed by the pointer: the step button is offered the input the slider's children leave.
        const int32_t x = c.next ? 125 : -25;
        EXPECT_TRUE(press(w.slider, x, 10)) << c.label;
        EXPECT_FALSE(w.slider->isPressedDown()) << c.label << ": the button took the press";
        // The step is checked after the release, as a click needs both halves at the same place.
        releaseAt(w.slider, x, 10);
        w.world.runQueue();
        EXPECT_EQ(w.slider->getValue(), c.to) << c.label;
        // The press as a scene sees it: the notifications rise past the slider.
        w.slider->setValue(c.from);
        w.world.runQueue();
        // Clicking the button directly skips hit testing and pointer state, so the queue holds
        // just the click's own notifications and can be compared as a whole.
        ASSERT_TRUE(w.button(c.next)->click()) << c.label;
        EXPECT_EQ(w.world.runQueue(), c.queue) << c.label;
    }

    // A disabled slider's buttons get no input.
    SSliderWorld w;
    w.slider->setEnabled(false);
    // The point lies on the next button, so a refusal here shows that the disabled slider keeps
    // input from its children.
    EXPECT_FALSE(press(w.slider, 125, 10));
    EXPECT_FALSE(w.button(true)->isPressedDown());
}

TEST(SliderNodeTest, LoadedValuesStayAsTheFileGivesThemUntilTheNextSetter) {
    CRefHolder<CProperties> defaults(new CProperties(nullptr));
    CRefHolder<CSliderNode> fresh(addNode<CSliderNode>(nullptr, "slider"));
    fresh->serialize(defaults.get());
    // A default value is not written, so a key missing from the saved properties stands for its
    // default.
    for (const char* key : {"MinValue", "MaxValue", "Value", "DeltaValue", "KnobType"}) {
        EXPECT_FALSE(defaults->hasProperty(key)) << key;
    }

    SSliderWorld w;
    CRefHolder<CProperties> file(new CProperties(nullptr));
    file->setFloat("Value", 150);
    file->setFloat("DeltaValue", 2);
    file->setInt("KnobType", 1);
    // Loading stores the numbers without the setters' range check, so 150 stays although the
    // maximum is 100.
    w.slider->deserialize(file.get());
    EXPECT_EQ(w.slider->getValue(), 150);
    EXPECT_EQ(w.slider->getDeltaValue(), 2);
    EXPECT_EQ(w.slider->getKnobType(), 1);
    w.slider->applyTemplate();
    // The fill is drawn from the stored value, 100 * 150 / 100 = 150, and so overruns the area of
    // 100.
    EXPECT_EQ(w.knob()->getBoundsRef().x, 150) << "a fill past the area";

    CRefHolder<CProperties> saved(new CProperties(nullptr));
    w.slider->serialize(saved.get());
    EXPECT_EQ(saved->getFloat("Value"), 150);
    EXPECT_EQ(saved->getFloat("DeltaValue"), 2);
    EXPECT_EQ(saved->getInt("KnobType"), 1);
    EXPECT_FALSE(saved->hasProperty("MaxValue"));

    // Setting the value to itself is enough to bring a loaded one into the range and redraw the
    // knob.
    w.slider->setValue(w.slider->getValue());
    EXPECT_EQ(w.slider->getValue(), 100);
    EXPECT_EQ(w.knob()->getBoundsRef().x, 100);

    // Neither ordered: an inverted range from a file keeps the knob at the start.
    file.set(new CProperties(nullptr));
    file->setFloat("MinValue", 80);
    file->setFloat("MaxValue", 20);
    // Keys absent from these properties keep their present values: the step of 2 and the fill type
    // loaded earlier are still there when the copy is checked below.
    w.slider->deserialize(file.get());
    EXPECT_EQ(w.slider->getMinValue(), 80);
    EXPECT_EQ(w.slider->getMaxValue(), 20);
    w.slider->applyTemplate();
    // The range 20 - 80 is negative, so the fill gets length 0 instead of a negative one.
    EXPECT_EQ(w.knob()->getBoundsRef().x, 0);

    // A copy takes the values but not the page.
    w.slider->setPageSize(30);
    CRefHolder<CBaseNode> copy(w.slider->clone(nullptr, nullptr));
    const CSliderNode* clone = tov::castTo<CSliderNode>(copy.get());
    ASSERT_NE(clone, nullptr);
    EXPECT_EQ(clone->getMinValue(), 80);
    EXPECT_EQ(clone->getDeltaValue(), 2);
    EXPECT_EQ(clone->getKnobType(), 1);
    // The page is back at 0 in the copy although the source has 30, so whoever clones a slider
    // must set it again.
    EXPECT_EQ(clone->getPageSize(), 0);
}

} // namespace

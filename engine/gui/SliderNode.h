#pragma once

#include "engine/gui/ValueRange.h"
#include "engine/scene/ControlNode.h"

#include <cstdint>

namespace tov {

class CEventSceneNotifyClick;
class CEventSceneNotifyPress;

namespace scene {

// How a slider's knob shows the value ("KnobType"); any other value leaves the knob untouched.
enum ESliderKnobType : int32_t {
    // Keeps its length; moves from the area's start to its end minus that length.
    SLIDER_KNOB_MOVING = 0,
    // Starts at the area's start, as long as the area times the relative value.
    SLIDER_KNOB_FILL = 1,
    // As long as the page ratio times the area (at least 25), starting at the area's start plus the
    // area's length times the relative value.
    SLIDER_KNOB_PROPORTIONAL = 2,
};

// A control holding a float value between a minimum and a maximum ("SliderNode", type id 17). It
// shows the value by placing (and by its knob type sizing) the part "Knob" along the part
// "SlidingArea", both direct children of its template root; pressing and dragging inside the
// area, the Home, End and arrow keys and the step parts "PrevButton" and "NextButton" change it,
// each such change posting the value-changed event (68) to the parent. The setters are silent.
// The slider is horizontal when the area is at most as high as it is wide. A page size (the span
// one view of a list covers) sizes a proportional knob and keeps a fill from running past the
// last page. Main thread only.
class CSliderNode : public CControlNode {
    TOV_NODE_TYPE(CSliderNode, CControlNode, 17)
    // The control's routing, then 65 and 67.
    TOV_DECLARE_EVENT_HANDLER_MAP()

    // As the control's constructor; range 0 to 100, value 50, step 5, a moving knob, no page.
    CSliderNode(const content::CCreationParams& params, CBaseNode* parent, CSceneManager* sceneManager);

    // The control's list, then "MinValue", "MaxValue", "Value", "DeltaValue", "KnobType".
    const PropertyList& getPropertyList() const override;
    static const PropertyList& getStaticPropertyList();
    using CControlNode::clone;
    CBaseNode* clone(CBaseNode* parent, CSceneManager* sceneManager) const override;
    // "SliderNode". Static storage.
    const core::CStringW& getClassName() const override;
    const core::CStringW& getTypeName() const override;
    // The control's copy; from a slider also the range, value, step and knob type (not the page).
    void copyFrom(const CBaseNode* source, CSceneManager* sceneManager) override;
    // Nothing without a scene manager. Otherwise the control's, then the four parts are looked up
    // again (of any kind) and the knob laid out.
    void applyTemplate() override;

    // Over the slider (the control's hover tracking), drags the value while pressed down. True
    // over the slider.
    bool OnEventMouseMove(CEventMouseMove* event) override;
    // A press the control takes (enabled, hit) drags the value to the pointer; true then.
    bool OnEventMouseLeftDown(CEventMouseLeftButtonDown* event) override;
    // End and Home go to the ends, the arrows along the slider's axis step by DeltaValue (true);
    // other keys go to the control's navigation.
    bool OnEventKeyDown(CEventKeyDown* event) override;
    bool OnEventKeyUp(CEventKeyUp* event) override;

    // The control's keys, then "MinValue", "MaxValue", "Value", "DeltaValue" and "KnobType" where
    // they differ from the defaults.
    void serialize(CProperties* properties) const override;
    // The control's keys, then each of the slider's present, stored as it is (neither clamped nor
    // ordered; a value of another kind stores 0).
    void deserialize(CProperties* properties) override;

    // The control's rule; what no child takes goes to the step parts in turn, then to the knob,
    // which takes no pointer move or press from the slider's own dragging. While the slider is
    // disabled or invisible, input reaches no part.
    bool passToChildren(int32_t phase, CEvent* event) override;

    // Places and sizes the knob by the knob type; snaps its position to whole units. Nothing
    // without the knob and the area, or for another knob type.
    virtual void updateKnob();
    // Sets the value at the pointer (window pixels) inside the sliding area; nothing outside it
    // (its edges count as inside) or without the knob and the area.
    virtual void dragTo(int32_t x, int32_t y);
    // The start of a moving knob of knobLength along a track at start of length, for the relative
    // value r and the page ratio p.
    virtual float getKnobPosition(float start, float length, float knobLength, float r, float p) const;
    // The value for a pointer at offset along a track of length (grabbing the knob of knobLength
    // at its middle), for the page ratio p; start is not used.
    virtual float getValueAtPosition(float start, float length, float knobLength, float offset,
                                     float p) const;
    // 65: false.
    virtual bool OnEventSceneNotifyClick(CEventSceneNotifyClick* event);
    // 67 from a step part: steps the value by DeltaValue (down for "PrevButton", up for
    // "NextButton"). False, so that the press goes on up.
    virtual bool OnEventSceneNotifyPress(CEventSceneNotifyPress* event);

    // Ignored unless value is below MaxValue; raises Value to it when needed, then the knob.
    void setMinValue(float value);
    // Ignored unless value is above MinValue; lowers Value to it when needed, then the knob.
    void setMaxValue(float value);
    // Value held inside MinValue .. MaxValue, then the knob.
    void setValue(float value);
    // The span of values one view covers, then the knob.
    void setPageSize(float size);
    float getMinValue() const { return m_range.minValue; }
    float getMaxValue() const { return m_range.maxValue; }
    float getValue() const { return m_range.value; }
    float getPageSize() const { return m_pageSize; }
    // The step of the keys and step parts; stored without laying the knob out.
    void setDeltaValue(float delta) { m_deltaValue = delta; }
    float getDeltaValue() const { return m_deltaValue; }
    // An ESliderKnobType; stored without laying the knob out.
    void setKnobType(int32_t type) { m_knobType = type; }
    int32_t getKnobType() const { return m_knobType; }

    // The parts found at the last template application, borrowed; null when missing.
    CBaseNode* getSlidingArea() const { return m_slidingArea; }
    CBaseNode* getKnob() const { return m_knob; }
    CBaseNode* getNextButton() const { return m_nextButton; }
    CBaseNode* getPrevButton() const { return m_prevButton; }

protected:
    // Releases the parts.
    ~CSliderNode() override;

private:
    // The page size over the range, at most 1; 0 for an empty or inverted range.
    float getPageRatio() const;
    bool isHorizontal() const;
    // Posts 68 when the value is no longer before.
    void notifyIfChanged(float before);

    // One reference each.
    CBaseNode* m_slidingArea = nullptr;
    CBaseNode* m_knob = nullptr;
    CBaseNode* m_nextButton = nullptr;
    CBaseNode* m_prevButton = nullptr;
    SValueRange m_range;
    float m_pageSize = 0.0f;
    float m_deltaValue = 5.0f;
    int32_t m_knobType = SLIDER_KNOB_MOVING;
};

} // namespace scene
} // namespace tov

#pragma once

#include "engine/gui/ValueRange.h"
#include "engine/scene/ControlNode.h"

#include <cstdint>

namespace tov {
namespace scene {

// The range and value of a progress bar ("BaseProgressBarNode", type id 15); updateBar shows
// them, which the base leaves to derived classes. A control only to carry a template and states:
// it takes no input. Never cloned, and never made from scene files. None of its operations posts
// an event. Main thread only.
class CBaseProgressBarNode : public CControlNode {
    TOV_NODE_TYPE(CBaseProgressBarNode, CControlNode, 15)

    // As the control's constructor; range 0 to 100, value 50.
    CBaseProgressBarNode(const content::CCreationParams& params, CBaseNode* parent,
                         CSceneManager* sceneManager);

    // The control's list, then "MinValue", "MaxValue", "Value".
    const PropertyList& getPropertyList() const override;
    static const PropertyList& getStaticPropertyList();
    using CControlNode::clone;
    // Null: the base shows nothing worth copying.
    CBaseNode* clone(CBaseNode* parent, CSceneManager* sceneManager) const override;
    // "BaseProgressBarNode". Static storage.
    const core::CStringW& getClassName() const override;
    const core::CStringW& getTypeName() const override;
    // The control's copy; from a progress bar also the range and the value (not shown yet).
    void copyFrom(const CBaseNode* source, CSceneManager* sceneManager) override;

    // The control's keys, then "MinValue", "MaxValue" and "Value" where they differ from the
    // defaults.
    void serialize(CProperties* properties) const override;
    // The control's keys, then each of the three present, stored as it is (neither clamped nor
    // shown; a value of another kind stores 0).
    void deserialize(CProperties* properties) override;

    // Shows the value; nothing here.
    virtual void updateBar() {}

    // Ignored unless value is below MaxValue; raises Value to it when needed, then the bar.
    void setMinValue(float value);
    // Ignored unless value is above MinValue; lowers Value to it when needed, then the bar.
    void setMaxValue(float value);
    // Value held inside MinValue .. MaxValue, then the bar.
    void setValue(float value);
    float getMinValue() const { return m_range.minValue; }
    float getMaxValue() const { return m_range.maxValue; }
    float getValue() const { return m_range.value; }

protected:
    ~CBaseProgressBarNode() override = default;

    // Where the value lies in the range (0 to 1 inside it); 0 for an empty or inverted range.
    float getRelativeValue() const { return m_range.getRelativeValue(); }

private:
    SValueRange m_range;
};

// How a knob bar shows its value ("KnobType").
enum EProgressKnobType : int32_t {
    // Any other value than a fill: the knob keeps its length and moves along the area.
    PROGRESS_KNOB_MOVING = 0,
    // The knob starts at the area's start, as long as the area times the relative value.
    PROGRESS_KNOB_FILL = 1,
};

// A progress bar that moves or stretches the part "Knob" along the part "SlidingArea"
// ("ProgressBarNode", type id 16). The parts are looked for among the bar's own direct children,
// then among its template root's; they are held with references and let go when they are looked
// up again, when they leave the bar's tree and when the bar goes. The bar is horizontal when the
// area is at most as high as it is wide. Positions are not snapped and a fill has no minimum
// length.
class CProgressBarNode : public CBaseProgressBarNode {
    TOV_NODE_TYPE(CProgressBarNode, CBaseProgressBarNode, 16)

    // As the base's constructor; a moving knob, no parts.
    CProgressBarNode(const content::CCreationParams& params, CBaseNode* parent, CSceneManager* sceneManager);

    // The base's list, then "KnobType".
    const PropertyList& getPropertyList() const override;
    static const PropertyList& getStaticPropertyList();
    using CBaseProgressBarNode::clone;
    CBaseNode* clone(CBaseNode* parent, CSceneManager* sceneManager) const override;
    // "ProgressBarNode". Static storage.
    const core::CStringW& getClassName() const override;
    const core::CStringW& getTypeName() const override;
    // Finds the parts among the bar's own direct children; does not show the value.
    void onPostLoad() override;
    // The base's copy; from a knob bar also the knob type.
    void copyFrom(const CBaseNode* source, CSceneManager* sceneManager) override;
    // Nothing without a scene manager. Otherwise the control's, then each part is looked for
    // among the bar's direct children, else among the template root's, and the value shown.
    void applyTemplate() override;
    // Moves the knob along the area by the relative value, or stretches it from the area's start
    // for a fill. Nothing without both parts.
    void updateBar() override;

    // The base's keys, then "KnobType" when not 0.
    void serialize(CProperties* properties) const override;
    // The base's keys, then "KnobType" when present.
    void deserialize(CProperties* properties) override;

    // An EProgressKnobType; stored without showing the value.
    void setKnobType(int32_t type) { m_knobType = type; }
    int32_t getKnobType() const { return m_knobType; }
    // The parts, borrowed; null when missing.
    CBaseNode* getSlidingArea() const { return m_slidingArea; }
    CBaseNode* getKnob() const { return m_knob; }

protected:
    // Releases the parts.
    ~CProgressBarNode() override;

private:
    // Looks the part named name up among the bar's direct children, else (with lookInTemplate)
    // among the template root's, holding what it finds in slot.
    void findBarPart(CBaseNode*& slot, core::CName name, bool lookInTemplate);

    // One reference each.
    CBaseNode* m_slidingArea = nullptr;
    CBaseNode* m_knob = nullptr;
    int32_t m_knobType = PROGRESS_KNOB_MOVING;
};

} // namespace scene
} // namespace tov

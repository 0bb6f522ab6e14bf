/*
 * Turns pointer, key and step button input into a number within a range, and lays a knob out along
 * an area to show it. Each input path works out a new value and hands it to setValue, which limits
 * it and calls updateKnob. The handlers save the value beforehand and compare it afterwards
 * through notifyIfChanged, which is how user changes are announced while plain setter calls are
 * not. applyTemplate fills the part pointers; without a knob and an area, dragging and layout do
 * nothing, but the keys still change the value.
 */
#include "engine/gui/SliderNode.h"

#include "engine/core/MathTypes.h"
#include "engine/core/Properties.h"
#include "engine/gui/GuiEvents.h"
#include "engine/gui/WidgetParts.h"
#include "engine/platform/DeviceEvents.h"
#include "engine/scene/SceneEvents.h"

namespace tov {
namespace scene {

namespace {

// A proportional knob is never shorter than this, in the area's units.
constexpr float kMinProportionalKnobLength = 25.0f;

// Virtual-key codes the slider uses.
constexpr uint32_t kKeyEnd = 35;
constexpr uint32_t kKeyHome = 36;
constexpr uint32_t kKeyLeft = 37;
constexpr uint32_t kKeyUp = 38;
constexpr uint32_t kKeyRight = 39;
constexpr uint32_t kKeyDown = 40;

core::CName nextButtonName() {
    static const core::CName s_name("NextButton");
    return s_name;
}

core::CName prevButtonName() {
    static const core::CName s_name("PrevButton");
    return s_name;
}

bool buildSliderNodeList(PropertyList& list) {
    appendPropertyList(list, CControlNode::getStaticPropertyList());
    list.push_back(makePropertyDescriptor<CSliderNode, &CSliderNode::getMinValue, &CSliderNode::setMinValue>(
        "MinValue"));
    list.push_back(makePropertyDescriptor<CSliderNode, &CSliderNode::getMaxValue, &CSliderNode::setMaxValue>(
        "MaxValue"));
    list.push_back(
        makePropertyDescriptor<CSliderNode, &CSliderNode::getValue, &CSliderNode::setValue>("Value"));
    list.push_back(
        makePropertyDescriptor<CSliderNode, &CSliderNode::getDeltaValue, &CSliderNode::setDeltaValue>(
            "DeltaValue"));
    list.push_back(makePropertyDescriptor<CSliderNode, &CSliderNode::getKnobType, &CSliderNode::setKnobType>(
        "KnobType"));
    return true;
}

} // namespace

// These two notifications have handlers first declared in this class, so they need entries here;
// the mouse and key handlers are overrides of the control's own.
TOV_BEGIN_EVENT_HANDLER_MAP(CSliderNode, CControlNode)
TOV_EVENT_HANDLER(CEventSceneNotifyClick, OnEventSceneNotifyClick)
TOV_EVENT_HANDLER(CEventSceneNotifyPress, OnEventSceneNotifyPress)
TOV_END_EVENT_HANDLER_MAP()

CSliderNode::CSliderNode(const content::CCreationParams& params, CBaseNode* parent,
                         CSceneManager* sceneManager)
    : CControlNode(params, parent, sceneManager) {}

CSliderNode::~CSliderNode() {
    releaseAndClear(m_slidingArea);
    releaseAndClear(m_knob);
    releaseAndClear(m_nextButton);
    releaseAndClear(m_prevButton);
}

const PropertyList& CSliderNode::getPropertyList() const {
    return getStaticPropertyList();
}

const PropertyList& CSliderNode::getStaticPropertyList() {
    static PropertyList s_list;
    static const bool s_built = buildSliderNodeList(s_list);
    (void)s_built;
    return s_list;
}

CBaseNode* CSliderNode::clone(CBaseNode* parent, CSceneManager* sceneManager) const {
    return cloneAs(this, parent, sceneManager);
}

const core::CStringW& CSliderNode::getClassName() const {
    static const core::CStringW s_name(u"SliderNode");
    return s_name;
}

const core::CStringW& CSliderNode::getTypeName() const {
    return getClassName();
}

void CSliderNode::copyFrom(const CBaseNode* source, CSceneManager* sceneManager) {
    CControlNode::copyFrom(source, sceneManager);
    const CSliderNode* slider = castTo<const CSliderNode>(source);
    if (slider == nullptr || slider == this) {
        return;
    }
    // The range is copied as one piece because setMinValue and setMaxValue each check against the
    // other end and could refuse a value halfway. The parts are not copied: this slider finds its
    // own in applyTemplate.
    m_range = slider->m_range;
    m_deltaValue = slider->m_deltaValue;
    m_knobType = slider->m_knobType;
}

void CSliderNode::applyTemplate() {
    if (getSceneManager() == nullptr) {
        return;
    }
    CControlNode::applyTemplate();
    // Read after the base call, so the lookups search the root that call leaves in place.
    // updateKnob comes last because it returns early while the knob or the area is missing.
    const CControlNode* root = getTemplateRoot();
    holdPart(m_slidingArea, root, getSlidingAreaPartName());
    holdPart(m_knob, root, getKnobPartName());
    holdPart(m_nextButton, root, nextButtonName());
    holdPart(m_prevButton, root, prevButtonName());
    updateKnob();
}

void CSliderNode::setMinValue(float value) {
    if (m_range.setMinValue(value)) {
        updateKnob();
    }
}

// A refused maximum skips the layout. Moving the range from 0..100 down to -50..-10 needs the
// minimum first, because -10 is not above the old minimum of 0.
void CSliderNode::setMaxValue(float value) {
    if (m_range.setMaxValue(value)) {
        updateKnob();
    }
}

void CSliderNode::setValue(float value) {
    m_range.setValue(value);
    updateKnob();
}

void CSliderNode::setPageSize(float size) {
    m_pageSize = size;
    updateKnob();
}

float CSliderNode::getPageRatio() const {
    const float range = m_range.maxValue - m_range.minValue;
    // Written as a negated comparison so that a range that is not a number also ends here instead
    // of reaching the division.
    if (!(range > 0.0f)) {
        return 0.0f;
    }
    const float ratio = m_pageSize / range;
    // A page of 20 in a range of 100 gives 0.2. A page of 150 gives 1, the limit that
    // getKnobPosition tests for.
    return ratio < 1.0f ? ratio : 1.0f;
}

bool CSliderNode::isHorizontal() const {
    // Without an area the keys still step the value along the horizontal axis.
    return m_slidingArea == nullptr || isHorizontalArea(m_slidingArea);
}

void CSliderNode::notifyIfChanged(float before) {
    // Compares the value after limiting, so a step that is held at the end of the range posts
    // nothing.
    if (m_range.value != before) {
        postValueChanged(this);
    }
}

float CSliderNode::getKnobPosition(float start, float length, float knobLength, float r, float p) const {
    // A page covering the whole range leaves nothing to scroll, and 1 - p below would be a
    // division by zero.
    if (p == 1.0f) {
        return start;
    }
    // Dividing by 1 - p makes the knob reach the end when the last page starts, not when the value
    // reaches the maximum. With length 200, knob 40 and p 0.2, the travel is 160: r 0.4 places the
    // knob at 80, and r 0.8 at the full 160.
    return start + (length - knobLength) * r / (1.0f - p);
}

float CSliderNode::getValueAtPosition(float, float length, float knobLength, float offset, float p) const {
    // Undoes the knob placement for a pointer on the knob's middle. With length 200, knob 40, p 0
    // and a range of 0 to 100, an offset of 100 gives 80 out of 160, so a value of 50;
    // getKnobPosition then puts the knob at 80, with its middle back at 100.
    const float grabbed = offset - knobLength / 2.0f;
    const float span = length - knobLength;
    float fraction;
    if (grabbed <= 0.0f) {
        fraction = 0.0f;
    } else if (grabbed >= span) {
        fraction = 1.0f;
    } else if (span == 0.0f) {
        fraction = 0.0f;
    } else {
        fraction = grabbed * (1.0f - p) / span;
    }
    return m_range.minValue + (m_range.maxValue - m_range.minValue) * fraction;
}

void CSliderNode::updateKnob() {
    if (m_knob == nullptr || m_slidingArea == nullptr) {
        return;
    }
    const float r = m_range.getRelativeValue();
    const float p = getPageRatio();
    SKnobTrack track(m_slidingArea, m_knob);
    switch (m_knobType) {
    case SLIDER_KNOB_MOVING:
        // The length is only read here, so the knob keeps its present size when the bounds are
        // written below.
        track.start() = getKnobPosition(track.areaStart, track.areaLength, track.length(), r, p);
        break;
    case SLIDER_KNOB_FILL:
        track.length() = track.areaLength * r;
        track.start() = track.areaStart;
        break;
    case SLIDER_KNOB_PROPORTIONAL:
        track.length() = p * track.areaLength;
        // A page ratio of 0.1 on an area of 200 gives 20, which is raised to 25. Without a page
        // the ratio is 0 and the knob gets the minimum length.
        if (track.length() < kMinProportionalKnobLength) {
            track.length() = kMinProportionalKnobLength;
        }
        track.start() = track.areaStart + track.areaLength * r;
        break;
    default:
        // Leaves before anything is written to the knob, which keeps its place and size.
        return;
    }
    // Only the knob's place is rounded. The range keeps the exact value, so repeated layouts do
    // not make it drift.
    track.position.x = core::roundToNearest(track.position.x);
    track.position.y = core::roundToNearest(track.position.y);
    m_knob->setPosition(track.position);
    m_knob->setBounds(track.size);
}

void CSliderNode::dragTo(int32_t x, int32_t y) {
    if (m_slidingArea == nullptr || m_knob == nullptr) {
        return;
    }
    // The inverse below is taken from the area's absolute transform, so a pending change has to be
    // worked in first or the pointer would be mapped with an old placement.
    if (m_slidingArea->isTransformDirty()) {
        m_slidingArea->updateWorldTransform();
    }
    if (m_slidingArea->isColorDirty()) {
        m_slidingArea->updateWorldColor();
    }
    core::CVector3d local(static_cast<float>(x), static_cast<float>(y), 0.0f);
    core::CMatrix44 inverse(2);
    // A transform without an inverse leaves the point as it is.
    if (m_slidingArea->getAbsoluteTransform().computeInverse(inverse)) {
        inverse.applyToPoint(local);
    }
    const core::CVector3d& area = m_slidingArea->getBoundsRef();
    // The test is made in the area's own space, so it holds for a moved or scaled area. A drag
    // that leaves the area keeps the last value reached inside; it does not run on to the end.
    if (local.x < 0.0f || local.x > area.x || local.y < 0.0f || local.y > area.y) {
        return;
    }
    SKnobTrack track(m_slidingArea, m_knob);
    const float along = track.horizontal ? local.x : local.y;
    const float areaLength = track.areaLength;
    const float p = getPageRatio();
    float value = m_range.value;
    switch (m_knobType) {
    case SLIDER_KNOB_MOVING:
    case SLIDER_KNOB_PROPORTIONAL:
        // The track start is 0 because the pointer is already measured from the area's own origin.
        value = getValueAtPosition(0.0f, areaLength, track.length(), along, p);
        break;
    case SLIDER_KNOB_FILL:
        if (areaLength > 0.0f) {
            value = m_range.minValue + (along / areaLength) * (m_range.maxValue - m_range.minValue);
            if (value < m_range.minValue) {
                value = m_range.minValue;
            }
            // The last page starts no later than a page before the end.
            if (value + m_pageSize > m_range.maxValue) {
                // With a range of 0 to 100 and a page of 20, a pointer at 95 gives 80. A page
                // larger than the range gives a value below the minimum, which setValue brings
                // back up.
                value = m_range.maxValue - m_pageSize;
            }
        }
        break;
    default:
        break;
    }
    setValue(value);
}

bool CSliderNode::OnEventMouseMove(CEventMouseMove* event) {
    if (!CControlNode::OnEventMouseMove(event)) {
        return false;
    }
    // The base call has already dealt with hovering, and a move it does not accept never drags.
    // Without this test, merely passing over the slider would change the value.
    if (isPressedDown()) {
        const float before = m_range.value;
        dragTo(event->getX(), event->getY());
        notifyIfChanged(before);
    }
    return true;
}

bool CSliderNode::OnEventMouseLeftDown(CEventMouseLeftButtonDown* event) {
    if (!CControlNode::OnEventMouseLeftDown(event)) {
        return false;
    }
    const float before = m_range.value;
    dragTo(event->getX(), event->getY());
    notifyIfChanged(before);
    return true;
}

// A key counts as used when it is End or Home, or an arrow along the slider's axis with room left
// to move. An arrow at the end of the range, or across the axis, falls through to the control, so
// it can still serve navigation there.
bool CSliderNode::OnEventKeyDown(CEventKeyDown* event) {
    const float before = m_range.value;
    const bool horizontal = isHorizontal();
    bool used = false;
    switch (event->getKeyCode()) {
    case kKeyEnd:
        setValue(m_range.maxValue);
        used = true;
        break;
    case kKeyHome:
        setValue(m_range.minValue);
        used = true;
        break;
    case kKeyLeft:
    case kKeyDown:
        // Left steps down a horizontal slider, Down a vertical one.
        if (horizontal == (event->getKeyCode() == kKeyLeft) && m_range.value > m_range.minValue) {
            // May go past the minimum, as with value 3 and step 5, which asks for -2; setValue
            // holds it at the minimum.
            setValue(m_range.value - m_deltaValue);
            used = true;
        }
        break;
    case kKeyRight:
    case kKeyUp:
        if (horizontal == (event->getKeyCode() == kKeyRight) && m_range.value < m_range.maxValue) {
            setValue(m_range.value + m_deltaValue);
            used = true;
        }
        break;
    default:
        break;
    }
    notifyIfChanged(before);
    return used || CControlNode::OnEventKeyDown(event);
}

bool CSliderNode::OnEventKeyUp(CEventKeyUp* event) {
    return CControlNode::OnEventKeyUp(event);
}

bool CSliderNode::OnEventSceneNotifyClick(CEventSceneNotifyClick*) {
    return false;
}

bool CSliderNode::OnEventSceneNotifyPress(CEventSceneNotifyPress* event) {
    const CBaseNode* pressed = event->getControl();
    // Needed before the comparisons below: a missing step part is a null pointer, so a null sender
    // would match it and step the value.
    if (pressed == nullptr) {
        return false;
    }
    const float before = getValue();
    if (pressed == m_prevButton) {
        setValue(m_range.value - m_deltaValue);
    } else if (pressed == m_nextButton) {
        setValue(m_range.value + m_deltaValue);
    }
    notifyIfChanged(before);
    return false;
}

bool CSliderNode::passToChildren(int32_t phase, CEvent* event) {
    // The slider's children are asked first, then the step parts, then the knob. The first taker
    // ends the search, so a press on a step part that takes it never reaches the knob.
    if (CControlNode::passToChildren(phase, event)) {
        return true;
    }
    // The parts lie below the slider as its children do.
    if (withholdsInput(event)) {
        return false;
    }
    if (dispatchToPart(m_prevButton, phase, event) || dispatchToPart(m_nextButton, phase, event)) {
        return true;
    }
    // The pointer over the knob still drags: the knob keeps no move or press from the slider.
    const bool knobTook = dispatchToPart(m_knob, phase, event);
    const int32_t type = event->getTypeId();
    // The knob has seen the event by now; for a move or a left press its answer is dropped, so the
    // slider's own handlers still run and drag. Other events the knob takes, such as a button
    // release, stop here.
    return knobTook && type != CEventMouseMove::getStaticTypeId() &&
           type != CEventMouseLeftButtonDown::getStaticTypeId();
}

void CSliderNode::serialize(CProperties* properties) const {
    CControlNode::serialize(properties);
    if (properties == nullptr) {
        return;
    }
    m_range.serialize(properties);
    // A skipped key leaves the reader's member as it was, so this constant must match the initial
    // value of m_deltaValue. If one changes alone, saved sliders load with the wrong step.
    if (m_deltaValue != 5.0f) {
        properties->setFloat("DeltaValue", m_deltaValue);
    }
    if (m_knobType != SLIDER_KNOB_MOVING) {
        properties->setInt("KnobType", m_knobType);
    }
}

void CSliderNode::deserialize(CProperties* properties) {
    CControlNode::deserialize(properties);
    if (properties == nullptr) {
        return;
    }
    // Stored as they are; the knob is laid out when the template is applied.
    m_range.deserialize(properties);
    if (properties->hasProperty("DeltaValue")) {
        m_deltaValue = properties->getFloat("DeltaValue");
    }
    if (properties->hasProperty("KnobType")) {
        m_knobType = properties->getInt("KnobType");
    }
}

} // namespace scene
} // namespace tov

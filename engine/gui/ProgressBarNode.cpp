/*
 * Shows a number within a range by moving or stretching one part along another. The base type
 * keeps the range and calls the virtual updateBar once a setter has changed it; the derived knob
 * bar overrides that call to lay out its parts. The parts are found by name in onPostLoad and
 * applyTemplate and held by reference, and updateBar gives up those that have left the tree.
 * Copying and loading write the fields without a layout, so what they bring becomes visible at the
 * next updateBar.
 */
#include "engine/gui/ProgressBarNode.h"

#include "engine/core/Properties.h"
#include "engine/gui/WidgetParts.h"

namespace tov {
namespace scene {

namespace {

bool buildBaseProgressBarNodeList(PropertyList& list) {
    appendPropertyList(list, CControlNode::getStaticPropertyList());
    list.push_back(makePropertyDescriptor<CBaseProgressBarNode, &CBaseProgressBarNode::getMinValue,
                                          &CBaseProgressBarNode::setMinValue>("MinValue"));
    list.push_back(makePropertyDescriptor<CBaseProgressBarNode, &CBaseProgressBarNode::getMaxValue,
                                          &CBaseProgressBarNode::setMaxValue>("MaxValue"));
    list.push_back(makePropertyDescriptor<CBaseProgressBarNode, &CBaseProgressBarNode::getValue,
                                          &CBaseProgressBarNode::setValue>("Value"));
    return true;
}

bool buildProgressBarNodeList(PropertyList& list) {
    appendPropertyList(list, CBaseProgressBarNode::getStaticPropertyList());
    list.push_back(makePropertyDescriptor<CProgressBarNode, &CProgressBarNode::getKnobType,
                                          &CProgressBarNode::setKnobType>("KnobType"));
    return true;
}

} // namespace

// The base.

CBaseProgressBarNode::CBaseProgressBarNode(const content::CCreationParams& params, CBaseNode* parent,
                                           CSceneManager* sceneManager)
    : CControlNode(params, parent, sceneManager) {}

const PropertyList& CBaseProgressBarNode::getPropertyList() const {
    return getStaticPropertyList();
}

const PropertyList& CBaseProgressBarNode::getStaticPropertyList() {
    static PropertyList s_list;
    // Runs the builder on the first call alone. A static initializer needs a value, which is why
    // the builder returns a bool.
    static const bool s_built = buildBaseProgressBarNodeList(s_list);
    (void)s_built;
    return s_list;
}

CBaseNode* CBaseProgressBarNode::clone(CBaseNode*, CSceneManager*) const {
    return nullptr;
}

const core::CStringW& CBaseProgressBarNode::getClassName() const {
    static const core::CStringW s_name(u"BaseProgressBarNode");
    return s_name;
}

const core::CStringW& CBaseProgressBarNode::getTypeName() const {
    return getClassName();
}

void CBaseProgressBarNode::copyFrom(const CBaseNode* source, CSceneManager* sceneManager) {
    CControlNode::copyFrom(source, sceneManager);
    if (const CBaseProgressBarNode* bar = castTo<const CBaseProgressBarNode>(source)) {
        // Copied whole rather than through the setters, whose checks depend on order: with 0 to
        // 100 in place, a copied minimum of 200 would be refused before the maximum of 300
        // arrived.
        m_range = bar->m_range;
    }
}

// A refused value causes no layout. To move a range from 0..100 to 200..300, set MaxValue first,
// since 200 is not below the old maximum of 100.
void CBaseProgressBarNode::setMinValue(float value) {
    if (m_range.setMinValue(value)) {
        updateBar();
    }
}

void CBaseProgressBarNode::setMaxValue(float value) {
    if (m_range.setMaxValue(value)) {
        updateBar();
    }
}

// Lays the bar out even when the value stays the same, so setting the current value again works as
// a refresh.
void CBaseProgressBarNode::setValue(float value) {
    m_range.setValue(value);
    updateBar();
}

void CBaseProgressBarNode::serialize(CProperties* properties) const {
    CControlNode::serialize(properties);
    if (properties != nullptr) {
        m_range.serialize(properties);
    }
}

void CBaseProgressBarNode::deserialize(CProperties* properties) {
    CControlNode::deserialize(properties);
    if (properties != nullptr) {
        m_range.deserialize(properties);
    }
}

// The knob bar.

CProgressBarNode::CProgressBarNode(const content::CCreationParams& params, CBaseNode* parent,
                                   CSceneManager* sceneManager)
    : CBaseProgressBarNode(params, parent, sceneManager) {}

CProgressBarNode::~CProgressBarNode() {
    releaseAndClear(m_slidingArea);
    releaseAndClear(m_knob);
}

const PropertyList& CProgressBarNode::getPropertyList() const {
    return getStaticPropertyList();
}

const PropertyList& CProgressBarNode::getStaticPropertyList() {
    static PropertyList s_list;
    static const bool s_built = buildProgressBarNodeList(s_list);
    (void)s_built;
    return s_list;
}

CBaseNode* CProgressBarNode::clone(CBaseNode* parent, CSceneManager* sceneManager) const {
    return cloneAs(this, parent, sceneManager);
}

const core::CStringW& CProgressBarNode::getClassName() const {
    static const core::CStringW s_name(u"ProgressBarNode");
    return s_name;
}

const core::CStringW& CProgressBarNode::getTypeName() const {
    return getClassName();
}

void CProgressBarNode::copyFrom(const CBaseNode* source, CSceneManager* sceneManager) {
    CBaseProgressBarNode::copyFrom(source, sceneManager);
    if (const CProgressBarNode* bar = castTo<const CProgressBarNode>(source)) {
        m_knobType = bar->m_knobType;
    }
}

void CProgressBarNode::findBarPart(CBaseNode*& slot, core::CName name, bool lookInTemplate) {
    CBaseNode* part = findPart<CBaseNode>(this, name);
    if (part == nullptr && lookInTemplate) {
        part = findPart<CBaseNode>(getTemplateRoot(), name);
    }
    // A failed lookup is stored too, so the slot never keeps a part from an earlier template.
    assignReference(slot, part);
}

void CProgressBarNode::onPostLoad() {
    CBaseProgressBarNode::onPostLoad();
    findBarPart(m_slidingArea, getSlidingAreaPartName(), false);
    findBarPart(m_knob, getKnobPartName(), false);
}

void CProgressBarNode::applyTemplate() {
    if (getSceneManager() == nullptr) {
        return;
    }
    CBaseProgressBarNode::applyTemplate();
    // The lookups follow the base call so that they search the template root it leaves in place,
    // and they precede updateBar, which needs both slots filled.
    findBarPart(m_slidingArea, getSlidingAreaPartName(), true);
    findBarPart(m_knob, getKnobPartName(), true);
    updateBar();
}

void CProgressBarNode::updateBar() {
    // A part that left the bar's tree shows nothing of the bar's any more.
    if (m_slidingArea != nullptr && !isAncestorOf(m_slidingArea)) {
        releaseAndClear(m_slidingArea);
    }
    if (m_knob != nullptr && !isAncestorOf(m_knob)) {
        releaseAndClear(m_knob);
    }
    // A part released above stays gone even if it rejoins the tree: only onPostLoad and
    // applyTemplate fill the slots again.
    if (m_slidingArea == nullptr || m_knob == nullptr) {
        return;
    }
    const float r = getRelativeValue();
    SKnobTrack track(m_slidingArea, m_knob);
    if (m_knobType == PROGRESS_KNOB_FILL) {
        track.start() = track.areaStart;
        // With an area 200 long and a relative value of 0.25 the knob becomes 50 long. Only this
        // branch sets the bounds, so a bar switched from fill to moving keeps the length of its
        // last fill.
        track.length() = track.areaLength * r;
        m_knob->setBounds(track.size);
    } else {
        // The knob travels the area less its own length, so that its far end meets the area's end
        // at 1. An area of 200 and a knob of 40 leave 160 of travel; 0.25 puts the knob 40 past
        // the start.
        track.start() = track.areaStart + (track.areaLength - track.length()) * r;
    }
    m_knob->setPosition(track.position);
}

void CProgressBarNode::serialize(CProperties* properties) const {
    CBaseProgressBarNode::serialize(properties);
    // An omitted key leaves the reader's member untouched, so the value skipped here must stay
    // equal to the initial value of m_knobType.
    if (properties != nullptr && m_knobType != PROGRESS_KNOB_MOVING) {
        properties->setInt("KnobType", m_knobType);
    }
}

void CProgressBarNode::deserialize(CProperties* properties) {
    CBaseProgressBarNode::deserialize(properties);
    if (properties != nullptr && properties->hasProperty("KnobType")) {
        m_knobType = properties->getInt("KnobType");
    }
}

} // namespace scene
} // namespace tov

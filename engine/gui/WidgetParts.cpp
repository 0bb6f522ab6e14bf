/*
 * Finds out along which axis a knob slides, copies its geometry for the caller to change, and
 * hands events on to a widget's parts.
 */
#include "engine/gui/WidgetParts.h"

namespace tov {
namespace scene {

core::CName getSlidingAreaPartName() {
    static const core::CName s_name("SlidingArea");
    return s_name;
}

core::CName getKnobPartName() {
    static const core::CName s_name("Knob");
    return s_name;
}

bool isHorizontalArea(const CBaseNode* area) {
    const core::CVector3d& size = area->getBoundsRef();
    return size.y <= size.x;
}

// The members are initialised in the order they are declared, so horizontal must stay declared
// before areaStart and areaLength, which read it.
SKnobTrack::SKnobTrack(const CBaseNode* area, const CBaseNode* knob)
    : horizontal(isHorizontalArea(area)),
      areaStart(horizontal ? area->getPosition().x : area->getPosition().y),
      areaLength(horizontal ? area->getBoundsRef().x : area->getBoundsRef().y), position(knob->getPosition()),
      size(knob->getBoundsRef()) {}

bool dispatchToPart(CBaseNode* part, int32_t phase, CEvent* event) {
    if (part == nullptr) {
        return false;
    }
    const core::CRefHolder<CBaseNode> hold(IReferenceCounted::addRefIfNotNull(part));
    return part->dispatch(phase, event);
}

} // namespace scene
} // namespace tov

#pragma once

#include "engine/core/Name.h"
#include "engine/core/ReferenceCounted.h"
#include "engine/scene/BaseNode.h"

#include <cstdint>

namespace tov {
namespace scene {

// The names of the parts a slider or a progress bar moves its knob by: "SlidingArea" and "Knob".
core::CName getSlidingAreaPartName();
core::CName getKnobPartName();

// A knob and the sliding area it moves along, on the area's axis: x when the area is at most as
// high as it is wide, y otherwise. Holds copies of the knob's Position and Bounds to change along
// the axis and store back.
struct SKnobTrack {
    SKnobTrack(const CBaseNode* area, const CBaseNode* knob);

    // The knob's start and length along the axis.
    float& start() { return horizontal ? position.x : position.y; }
    float& length() { return horizontal ? size.x : size.y; }

    bool horizontal;
    // The area's start and length along the axis.
    float areaStart;
    float areaLength;
    core::CVector3d position;
    core::CVector3d size;
};

// Whether a sliding area lies along x: at most as high as it is wide.
bool isHorizontalArea(const CBaseNode* area);

// The direct child of parent named name when it is of kind T, borrowed; null when parent is null
// or has no such child.
template <class T> T* findPart(const CBaseNode* parent, core::CName name) {
    return parent != nullptr ? castTo<T>(parent->findChildByName(name, 1)) : nullptr;
}

// Holds findPart's result in slot with a reference of its own, releasing the part held before.
template <class T> void holdPart(T*& slot, const CBaseNode* parent, core::CName name) {
    assignReference(slot, findPart<T>(parent, name));
}

// Offers event to part (may be null) in phase, holding the part across the delivery, whose
// handlers may apply templates that let it go; whether the part took it.
bool dispatchToPart(CBaseNode* part, int32_t phase, CEvent* event);

} // namespace scene
} // namespace tov

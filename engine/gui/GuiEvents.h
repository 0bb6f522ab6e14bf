#pragma once

#include "engine/scene/SceneEvents.h"

#include <cstdint>

namespace tov {

namespace scene {

// Posts 68 naming control to control's parent, phase 3 (queued in control's scene manager;
// dropped without one).
void postValueChanged(CBaseNode* control);

} // namespace scene
} // namespace tov

#pragma once

#include "engine/core/Event.h"

#include <cstdint>

namespace tov {

namespace scene {
class CBaseNode;
} // namespace scene

// Events the widgets post (category 32). Each is created by its poster with count 1 and released
// by the poster once queued; the node pointers they carry hold no references.

// 68: input changed a widget's value (a check box's flag, a slider's value, ...); posted to the
// widget's parent in phase 3, where the receiver reads the widget's current value.
class CEventSceneNotifyValueChanged : public CEventScene {
    TOV_EVENT_TYPE(CEventSceneNotifyValueChanged, CEventScene, 68)
    explicit CEventSceneNotifyValueChanged(scene::CBaseNode* control) : m_control(control) {}
    // The widget whose value changed, not owned.
    scene::CBaseNode* getControl() const { return m_control; }

private:
    scene::CBaseNode* m_control;
};

namespace scene {

// Posts 68 naming control to control's parent, phase 3 (queued in control's scene manager;
// dropped without one).
void postValueChanged(CBaseNode* control);

} // namespace scene
} // namespace tov

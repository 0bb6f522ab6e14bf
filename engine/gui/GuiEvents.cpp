/*
 * Posts a value-changed event for a control to its parent, then gives back the reference held
 * since creation.
 */
#include "engine/gui/GuiEvents.h"

#include "engine/scene/BaseNode.h"

namespace tov {
namespace scene {

void postValueChanged(CBaseNode* control) {
    CEventSceneNotifyValueChanged* event = new CEventSceneNotifyValueChanged(control);
    control->postEventToParent(EVENT_PHASE_HANDLER_THEN_PARENT, event);
    event->release();
}

} // namespace scene
} // namespace tov

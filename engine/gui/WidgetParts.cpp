#include "engine/gui/WidgetParts.h"

namespace tov {
namespace scene {

bool dispatchToPart(CBaseNode* part, int32_t phase, CEvent* event) {
    if (part == nullptr) {
        return false;
    }
    const core::CRefHolder<CBaseNode> hold(IReferenceCounted::addRefIfNotNull(part));
    return part->dispatch(phase, event);
}

} // namespace scene
} // namespace tov

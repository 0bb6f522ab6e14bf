#include "engine/core/Event.h"

namespace tov {

// Every event class answers with this same text; callers that log it rely on it.
const char16_t* CEvent::getClassName() const {
    return u"#thisClassName";
}

} // namespace tov

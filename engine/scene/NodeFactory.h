#pragma once

#include "engine/core/EventHandler.h"

namespace tov {
namespace scene {

// Creates scene nodes by their wide class names. Reference counted; it handles no events. The
// engine services own the process's one factory.
class CNodeFactory : public IEventHandler {
public:
    CNodeFactory() = default;

protected:
    ~CNodeFactory() override = default;
};

} // namespace scene
} // namespace tov

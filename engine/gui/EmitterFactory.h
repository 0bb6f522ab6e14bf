#pragma once

#include "engine/core/EventHandler.h"

namespace tov {
namespace scene {

// Creates particle emitters by their wide class names. Reference counted; it handles no events.
// The engine services own the process's one factory.
class CEmitterFactory : public IEventHandler {
public:
    CEmitterFactory() = default;

protected:
    ~CEmitterFactory() override = default;
};

} // namespace scene
} // namespace tov

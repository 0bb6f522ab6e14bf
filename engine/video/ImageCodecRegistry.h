#pragma once

#include "engine/core/EventHandler.h"

namespace tov {
namespace video {

// Turns files into software images and back through its image decoders and encoders. Reference
// counted; it handles no events. The engine services own the process's one registry.
class CImageCodecRegistry : public IEventHandler {
public:
    CImageCodecRegistry() = default;

protected:
    ~CImageCodecRegistry() override = default;
};

} // namespace video
} // namespace tov

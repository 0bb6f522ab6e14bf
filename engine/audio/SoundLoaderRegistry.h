#pragma once

#include "engine/core/EventHandler.h"

namespace tov {
namespace audio {

// The sound-file loaders and writers the audio drivers decode and write sounds with. Reference
// counted; it handles no events. The engine services own the process's one registry.
class CSoundLoaderRegistry : public IEventHandler {
public:
    CSoundLoaderRegistry() = default;

protected:
    ~CSoundLoaderRegistry() override = default;
};

} // namespace audio
} // namespace tov

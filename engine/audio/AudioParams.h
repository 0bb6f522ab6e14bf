#pragma once

#include <cstdint>

namespace tov {
namespace audio {

// Audio driver kinds the device can create.
enum EAudioDriverType : uint32_t {
    AUDIO_DRIVER_NULL = 0,
    AUDIO_DRIVER_OPENAL = 1,
};

// The audio part of the device's creation parameters: which driver, and whether it feeds its
// streams from a thread of its own. Both 0 by default.
struct SAudioParams {
    uint32_t driverType = AUDIO_DRIVER_NULL;
    bool threaded = false;
};

} // namespace audio
} // namespace tov

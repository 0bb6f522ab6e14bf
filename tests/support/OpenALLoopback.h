#pragma once

#include "engine/audio/OpenALApi.h"

#include <cstdint>
#include <vector>

namespace tov {
namespace test {

// The installed OpenAL library with its loopback device in place of the default one: the test
// gives the render format and pulls the mixed output itself, synchronously. Named devices do not
// open, as the driver's preferred named device never does here.
class COpenALLoopbackApi : public audio::COpenALSystemApi {
public:
    // Output of channels (1 or 2) 16-bit channels at rate Hz.
    COpenALLoopbackApi(int channels, int rate);

    // True when the library offers the loopback device.
    static bool isAvailable();

    ALCdevice* openDevice(const ALCchar* name) override;
    // A context in the render format.
    ALCcontext* createContext(ALCdevice* device) override;
    // Mixes frames frames of output from the open device (interleaved samples); empty without one.
    std::vector<int16_t> render(uint32_t frames);

protected:
    ~COpenALLoopbackApi() override = default;

private:
    int m_channels;
    int m_rate;
    ALCdevice* m_device = nullptr;
};

} // namespace test
} // namespace tov

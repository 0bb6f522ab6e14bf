/*
 * Puts an OpenAL device under the test's control that mixes only when render() is called.
 * openDevice() remembers the device, createContext() fixes its output format and render() then
 * pulls samples in that format, so they are called in this order.
 */
#include "tests/support/OpenALLoopback.h"

#include <AL/alext.h>

namespace tov {
namespace test {

namespace {

LPALCLOOPBACKOPENDEVICESOFT loopbackOpen() {
    return reinterpret_cast<LPALCLOOPBACKOPENDEVICESOFT>(
        alcGetProcAddress(nullptr, "alcLoopbackOpenDeviceSOFT"));
}

LPALCRENDERSAMPLESSOFT renderSamples() {
    return reinterpret_cast<LPALCRENDERSAMPLESSOFT>(alcGetProcAddress(nullptr, "alcRenderSamplesSOFT"));
}

} // namespace

COpenALLoopbackApi::COpenALLoopbackApi(int channels, int rate) : m_channels(channels), m_rate(rate) {}

bool COpenALLoopbackApi::isAvailable() {
    // Both entry points are checked along with the extension, since openDevice() and render() call
    // them without a null test.
    return alcIsExtensionPresent(nullptr, "ALC_SOFT_loopback") == ALC_TRUE && loopbackOpen() &&
           renderSamples();
}

ALCdevice* COpenALLoopbackApi::openDevice(const ALCchar* name) {
    if (name || !isAvailable()) {
        return nullptr;
    }
    m_device = loopbackOpen()(nullptr);
    return m_device;
}

ALCcontext* COpenALLoopbackApi::createContext(ALCdevice* device) {
    // Pairs of key and value, ended by 0. A channel count other than 1 asks for stereo.
    const ALCint attributes[] = {ALC_FORMAT_CHANNELS_SOFT,
                                 m_channels == 1 ? ALC_MONO_SOFT : ALC_STEREO_SOFT,
                                 ALC_FORMAT_TYPE_SOFT,
                                 ALC_SHORT_SOFT,
                                 ALC_FREQUENCY,
                                 m_rate,
                                 0};
    return alcCreateContext(device, attributes);
}

std::vector<int16_t> COpenALLoopbackApi::render(uint32_t frames) {
    std::vector<int16_t> samples;
    if (!m_device) {
        return samples;
    }
    // The library writes frames times channels 16-bit samples without knowing the buffer's size:
    // 100 stereo frames need 200 elements.
    samples.resize(static_cast<size_t>(frames) * static_cast<size_t>(m_channels));
    renderSamples()(m_device, samples.data(), static_cast<ALCsizei>(frames));
    return samples;
}

} // namespace test
} // namespace tov

#pragma once

// Records frames a Direct3D 9 driver draws on the stand-in device, for D3D9FrameCapture: the
// recorder's "d3d9.dll" hands out the stand-in's objects behind thin wrappers that pass every call
// on and, while a frame is being captured, keep the calls that shape its picture. Texture pixels
// are followed through every lock of a texture's levels.

#include "tests/support/D3D9FrameCapture.h"

#include <cstdint>
#include <string>
#include <vector>

namespace tov {
namespace test {

class CRecordingDevice9;

class CD3D9FrameRecorder {
public:
    CD3D9FrameRecorder();
    // Takes its "d3d9.dll" out of the module registry.
    ~CD3D9FrameRecorder();
    CD3D9FrameRecorder(const CD3D9FrameRecorder&) = delete;
    CD3D9FrameRecorder& operator=(const CD3D9FrameRecorder&) = delete;

    // Registers the recorder's "d3d9.dll" with the process's module registry, before the game
    // registers its own (which then finds the name taken). False when the name is taken already
    // or another recorder is installed.
    bool install();
    // Starts capturing at once (between two frames): the device's state now, then every call up
    // to and including the next present, kept under name. False without a device.
    bool captureNextFrame(const std::string& name);
    // True while a frame is being captured.
    bool isCapturing() const;
    // The frames captured so far with the textures they sample.
    const SFrameCapture& capture() const { return m_capture; }

    // For the wrappers.
    struct STextureShadow {
        uint32_t width = 0;
        uint32_t height = 0;
        uint32_t format = 0;
        std::vector<std::vector<uint8_t>> levels;
        // Changes with every written lock, so a frame keeps the pixels it saw.
        uint32_t version = 0;
    };
    uint32_t addTexture(uint32_t width, uint32_t height, uint32_t levels, uint32_t format);
    STextureShadow& shadow(uint32_t id) { return m_shadows[id]; }
    void setDevice(CRecordingDevice9* device, const host::d3d::SPresentParameters* params);
    // The call when a frame is being captured; a texture call names the recorder's texture id.
    void record(uint32_t call, std::vector<uint32_t> words, const void* bytes = nullptr, size_t size = 0);
    // Ends the frame being captured (after its present).
    void endFrame();

private:
    // The capture's texture for the shadow's present pixels.
    uint32_t captureTexture(uint32_t id);

    CRecordingDevice9* m_device = nullptr;
    bool m_installed = false;
    bool m_capturing = false;
    SCapturedFrame m_frame;
    SFrameCapture m_capture;
    std::vector<STextureShadow> m_shadows;
    // Capture texture index per shadow id and version already kept.
    std::vector<std::vector<std::pair<uint32_t, uint32_t>>> m_kept;
};

} // namespace test
} // namespace tov

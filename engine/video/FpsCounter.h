#pragma once

#include <cstdint>

namespace tov {
namespace video {

// Counts frames and primitives over windows of at least 1500 ms of real time; the rates are
// those of the last window closed.
class CFpsCounter {
public:
    // Records a frame drawn with primitives primitives at real time now (ms); closes the
    // window when it has lasted 1500 ms or more.
    void registerFrame(uint32_t now, uint32_t primitives);

    // Frames per second of the last closed window (60 before the first).
    uint32_t getFps() const { return m_fps; }
    // Primitives of the last registered frame.
    uint32_t getPrimitivesLastFrame() const { return m_primitivesLastFrame; }
    // Primitives per second of the last closed window.
    uint32_t getPrimitivesAverage() const { return m_primitivesPerSecond; }
    // Primitives of every frame registered, wrapping at 2^32.
    uint32_t getPrimitivesTotal() const { return m_primitivesTotal; }

private:
    uint32_t m_fps = 60;
    uint32_t m_primitivesLastFrame = 0;
    uint32_t m_windowStart = 0;
    uint32_t m_framesInWindow = 0;
    uint32_t m_primitivesInWindow = 0;
    uint32_t m_primitivesPerSecond = 0;
    uint32_t m_primitivesTotal = 0;
};

} // namespace video
} // namespace tov

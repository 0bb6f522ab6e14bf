#pragma once

// Frames as a Direct3D 9 driver drew them, kept in a file to be drawn again: the calls that shape
// the pictures (states, transforms, textures, clears, draws from memory, presents), the device
// state each frame starts from, and the pixels of every texture the frames sample. The file is
// the capture deflated with zlib behind a small header; readFrameCapture checks every size
// against what is left of the data.

#include "engine/platform/host/d3d/Direct3D9.h"

#include <cstdint>
#include <string>
#include <vector>

namespace tov {
namespace test {

// What a captured call does; the numbers are the file's.
enum EFrameCall : uint32_t {
    // words: state, value.
    FRAME_CALL_RENDER_STATE = 1,
    // words: stage, state, value.
    FRAME_CALL_STAGE_STATE,
    // words: sampler, state, value.
    FRAME_CALL_SAMPLER_STATE,
    // words: state, then the 16 floats of the matrix as bits.
    FRAME_CALL_TRANSFORM,
    // words: x, y, width, height, minZ and maxZ as bits.
    FRAME_CALL_VIEWPORT,
    // words: left, top, right, bottom.
    FRAME_CALL_SCISSOR,
    // words: fvf.
    FRAME_CALL_FVF,
    // words: stage, texture (an index into the capture's textures; kNoTexture: none).
    FRAME_CALL_TEXTURE,
    // words: flags, colour, z as bits, stencil, then four words per rectangle.
    FRAME_CALL_CLEAR,
    FRAME_CALL_BEGIN_SCENE,
    FRAME_CALL_END_SCENE,
    // words: type, primitive count, stride; bytes: the vertices.
    FRAME_CALL_DRAW,
    // words: type, minIndex, vertex count, primitive count, index format, stride, index bytes;
    // bytes: the indices, then the vertices.
    FRAME_CALL_DRAW_INDEXED,
    // No words: the whole back buffer to the device's window.
    FRAME_CALL_PRESENT,
};

constexpr uint32_t kNoTexture = 0xFFFFFFFFu;

struct SFrameCall {
    uint32_t call = 0;
    std::vector<uint32_t> words;
    std::vector<uint8_t> bytes;
};

// A texture's levels as the frames sample them, rows packed (width x bytes per texel each).
struct SCapturedTexture {
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t format = host::d3d::D3DFMT_UNKNOWN;
    std::vector<std::vector<uint8_t>> levels;
};

// One frame: the state it starts from as calls, then its own calls up to its present.
struct SCapturedFrame {
    std::string name;
    std::vector<SFrameCall> calls;
};

// The back buffer's size and format and the automatic depth buffer's format (D3DFMT_UNKNOWN:
// none) the frames were drawn into, the textures, the frames.
struct SFrameCapture {
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t format = host::d3d::D3DFMT_UNKNOWN;
    uint32_t depthFormat = host::d3d::D3DFMT_UNKNOWN;
    std::vector<SCapturedTexture> textures;
    std::vector<SCapturedFrame> frames;
};

// Writes capture to path; false, with an ERR line naming the file, when it cannot.
bool writeFrameCapture(const std::string& path, const SFrameCapture& capture);
// The capture in bytes as writeFrameCapture stores them, and back; readFrameCaptureBytes is false
// for bytes that are not a whole capture (every size checked before it is used).
std::vector<uint8_t> frameCaptureBytes(const SFrameCapture& capture);
bool readFrameCaptureBytes(const std::vector<uint8_t>& bytes, SFrameCapture& capture);
// Reads the capture at path; false, with an ERR line naming the file, when it is missing or not
// a whole capture.
bool readFrameCapture(const std::string& path, SFrameCapture& capture);

// The capture's textures made on device (managed pool, every level written through a lock).
class CReplayTextures {
public:
    CReplayTextures(host::d3d::IDirect3DDevice9* device, const SFrameCapture& capture);
    ~CReplayTextures();
    CReplayTextures(const CReplayTextures&) = delete;
    CReplayTextures& operator=(const CReplayTextures&) = delete;

    // False when the device refused one of them.
    bool isComplete() const { return m_complete; }
    // Texture index of the capture; null for kNoTexture or out of range. Not counted.
    host::d3d::IDirect3DTexture9* get(uint32_t index) const;

private:
    std::vector<host::d3d::IDirect3DTexture9*> m_textures;
    bool m_complete = true;
};

// Makes frame's calls on device with textures; false when a call failed or is malformed.
bool replayFrame(host::d3d::IDirect3DDevice9* device, const SCapturedFrame& frame,
                 const CReplayTextures& textures);

// Present parameters of a windowed device with the capture's back buffer and depth buffer.
host::d3d::SPresentParameters replayPresentParameters(const SFrameCapture& capture);

} // namespace test
} // namespace tov

/*
 * Packs captured Direct3D 9 frames into a compressed file, reads them back and replays them on a
 * device. Writing flattens a capture into 32-bit words and length-prefixed byte runs and
 * compresses the result behind a 12-byte header; reading undoes this through CReader, which
 * refuses sizes the data cannot hold. For a replay, CReplayTextures first makes the capture's
 * textures on the device, then replayFrame issues a frame's calls in order and finds textures by
 * their index in the capture. The writing and reading functions must name the same fields in the
 * same order.
 */
#include "tests/support/D3D9FrameCapture.h"

#include "engine/core/Logger.h"
#include "tests/support/D3DTestDevice.h"

#include <zlib.h>

#include <cstring>
#include <fstream>
#include <iterator>

namespace tov {
namespace test {

using namespace host::d3d;

namespace {

const char kMagic[4] = {'T', 'O', 'V', 'F'};
// Reading accepts this number alone, so a change to the layout needs a new one, or older files
// would be misread.
constexpr uint32_t kVersion = 1;
// Nothing the game draws comes near these; larger values are taken for a broken file.
constexpr uint32_t kMostTextureSide = 8192;
constexpr uint32_t kMostBytes = 1u << 30;

// Lowest byte first whatever the machine's own order: 0x01020304 is stored as 04 03 02 01.
void put(std::vector<uint8_t>& out, uint32_t value) {
    for (int i = 0; i < 4; ++i) {
        out.push_back(uint8_t(value >> (8 * i)));
    }
}

void putBytes(std::vector<uint8_t>& out, const std::vector<uint8_t>& bytes) {
    put(out, uint32_t(bytes.size()));
    out.insert(out.end(), bytes.begin(), bytes.end());
}

// Reads what put wrote; every read fails once the data runs short, and stays failed.
class CReader {
public:
    CReader(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}

    bool word(uint32_t& value) {
        // m_at never passes m_size, so the subtraction cannot wrap, as m_at + 4 could near the top
        // of the range.
        if (!m_ok || m_size - m_at < 4) {
            m_ok = false;
            return false;
        }
        value = 0;
        for (int i = 0; i < 4; ++i) {
            value |= uint32_t(m_data[m_at + size_t(i)]) << (8 * i);
        }
        m_at += 4;
        return true;
    }
    // A count of items at least itemBytes long each, no more than what is left could hold.
    bool count(uint32_t& value, size_t itemBytes) {
        // Bounds what a caller then allocates by the data really present: with 100 bytes left and
        // items of at least 12, a count of 8 passes and 9 fails.
        if (!word(value) || (itemBytes > 0 && value > (m_size - m_at) / itemBytes)) {
            m_ok = false;
        }
        return m_ok;
    }
    bool bytes(std::vector<uint8_t>& out) {
        uint32_t size = 0;
        if (!count(size, 1)) {
            return false;
        }
        out.assign(m_data + m_at, m_data + m_at + size);
        m_at += size;
        return true;
    }
    // Bytes left over count as failure too, since they mean the layout was not the expected one.
    bool atEnd() const { return m_ok && m_at == m_size; }

private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_at = 0;
    bool m_ok = true;
};

bool readTexture(CReader& in, SCapturedTexture& texture) {
    uint32_t levels = 0;
    if (!in.word(texture.width) || !in.word(texture.height) || !in.word(texture.format) ||
        !in.count(levels, 4)) {
        return false;
    }
    // Refusing formats of 0 bytes and empty sides here also keeps the row size that
    // CReplayTextures divides by from being zero.
    const uint32_t bytes = getFormatBytes(texture.format);
    if (bytes == 0 || texture.width == 0 || texture.height == 0 || texture.width > kMostTextureSide ||
        texture.height > kMostTextureSide || levels == 0) {
        return false;
    }
    texture.levels.resize(levels);
    for (uint32_t level = 0; level < levels; ++level) {
        // Each level halves the sides, rounding down but never below 1, and must hold exactly its
        // pixels: 8 x 2 at 4 bytes a pixel gives levels of 64, 16, 8 and 4 bytes.
        const uint64_t width = std::max<uint32_t>(texture.width >> level, 1);
        const uint64_t height = std::max<uint32_t>(texture.height >> level, 1);
        if (!in.bytes(texture.levels[level]) || texture.levels[level].size() != width * height * bytes) {
            return false;
        }
    }
    return true;
}

bool readFrame(CReader& in, SCapturedFrame& frame) {
    std::vector<uint8_t> name;
    uint32_t calls = 0;
    // A call takes at least 12 bytes: its code, its word count and its byte count, with no words
    // or bytes following.
    if (!in.bytes(name) || !in.count(calls, 12)) {
        return false;
    }
    frame.name.assign(name.begin(), name.end());
    frame.calls.resize(calls);
    for (SFrameCall& call : frame.calls) {
        uint32_t words = 0;
        if (!in.word(call.call) || !in.count(words, 4)) {
            return false;
        }
        call.words.resize(words);
        for (uint32_t& word : call.words) {
            // The result needs no check: count has already made sure that all these words are
            // there.
            in.word(word);
        }
        if (!in.bytes(call.bytes)) {
            return false;
        }
    }
    return true;
}

// Returns false in every case, so that a caller can write its success test, then || and this call.
bool failWith(const std::string& path, const char* what) {
    core::getLogger()->log((std::string(what) + path).c_str(), core::LOG_ERROR);
    return false;
}

} // namespace

std::vector<uint8_t> frameCaptureBytes(const SFrameCapture& capture) {
    std::vector<uint8_t> raw;
    put(raw, capture.width);
    put(raw, capture.height);
    put(raw, capture.format);
    put(raw, capture.depthFormat);
    put(raw, uint32_t(capture.textures.size()));
    for (const SCapturedTexture& texture : capture.textures) {
        put(raw, texture.width);
        put(raw, texture.height);
        put(raw, texture.format);
        put(raw, uint32_t(texture.levels.size()));
        for (const std::vector<uint8_t>& level : texture.levels) {
            putBytes(raw, level);
        }
    }
    put(raw, uint32_t(capture.frames.size()));
    for (const SCapturedFrame& frame : capture.frames) {
        putBytes(raw, std::vector<uint8_t>(frame.name.begin(), frame.name.end()));
        put(raw, uint32_t(frame.calls.size()));
        for (const SFrameCall& call : frame.calls) {
            put(raw, call.call);
            put(raw, uint32_t(call.words.size()));
            for (uint32_t word : call.words) {
                put(raw, word);
            }
            putBytes(raw, call.bytes);
        }
    }
    // compressBound gives the largest size the packed data can reach. compress2 takes packedSize
    // as the room available and replaces it with the size used, to which the buffer is then cut.
    uLongf packedSize = compressBound(uLong(raw.size()));
    std::vector<uint8_t> out(kMagic, kMagic + 4);
    put(out, kVersion);
    put(out, uint32_t(raw.size()));
    const size_t header = out.size();
    out.resize(header + packedSize);
    if (compress2(out.data() + header, &packedSize, raw.data(), uLong(raw.size()), Z_BEST_COMPRESSION) !=
        Z_OK) {
        // A packed capture always has its header, so an empty result can only mean failure;
        // writeFrameCapture relies on this.
        return {};
    }
    out.resize(header + packedSize);
    return out;
}

bool readFrameCaptureBytes(const std::vector<uint8_t>& bytes, SFrameCapture& capture) {
    // Nothing of an earlier capture survives, but after a failure the part read so far remains, so
    // the contents count only when true is returned.
    capture = SFrameCapture();
    uint32_t version = 0;
    uint32_t rawSize = 0;
    // The header is 12 bytes: the magic, the version and the unpacked size, 4 each.
    if (bytes.size() < 12 || std::memcmp(bytes.data(), kMagic, 4) != 0) {
        return false;
    }
    CReader fields(bytes.data() + 4, 8);
    // The size is checked before it is used to allocate the buffer.
    if (!fields.word(version) || !fields.word(rawSize) || version != kVersion || rawSize > kMostBytes) {
        return false;
    }
    std::vector<uint8_t> raw(rawSize);
    uLongf unpacked = rawSize;
    // unpacked goes in as the room and comes out as the bytes produced. Data longer than the
    // header says fails in uncompress; shorter data is caught by the comparison.
    if (uncompress(raw.data(), &unpacked, bytes.data() + 12, uLong(bytes.size() - 12)) != Z_OK ||
        unpacked != rawSize) {
        return false;
    }
    CReader in(raw.data(), raw.size());
    uint32_t textures = 0;
    uint32_t frames = 0;
    // A texture takes at least 16 bytes (width, height, format, level count); a frame, counted
    // further down, at least 8 (name length, call count).
    if (!in.word(capture.width) || !in.word(capture.height) || !in.word(capture.format) ||
        !in.word(capture.depthFormat) || !in.count(textures, 16)) {
        return false;
    }
    capture.textures.resize(textures);
    for (SCapturedTexture& texture : capture.textures) {
        if (!readTexture(in, texture)) {
            return false;
        }
    }
    if (!in.count(frames, 8)) {
        return false;
    }
    capture.frames.resize(frames);
    for (SCapturedFrame& frame : capture.frames) {
        if (!readFrame(in, frame)) {
            return false;
        }
    }
    return in.atEnd();
}

// The target is opened and emptied even when packing failed, so an earlier file at path is lost
// either way.
bool writeFrameCapture(const std::string& path, const SFrameCapture& capture) {
    const std::vector<uint8_t> bytes = frameCaptureBytes(capture);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return (!bytes.empty() && out.good()) || failWith(path, "Can't write frame capture: ");
}

bool readFrameCapture(const std::string& path, SFrameCapture& capture) {
    std::ifstream in(path, std::ios::binary);
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A stream that did not open yields no bytes, so testing after the read is enough; it tells a
    // file that cannot be opened from a damaged one in the log.
    if (!in.is_open()) {
        return failWith(path, "Can't open frame capture: ");
    }
    return readFrameCaptureBytes(bytes, capture) || failWith(path, "Not a whole frame capture: ");
}

CReplayTextures::CReplayTextures(IDirect3DDevice9* device, const SFrameCapture& capture) {
    for (const SCapturedTexture& texture : capture.textures) {
        IDirect3DTexture9* made = nullptr;
        if (failed(device->createTexture(texture.width, texture.height, uint32_t(texture.levels.size()), 0,
                                         texture.format, D3DPOOL_MANAGED, &made, nullptr)) ||
            made->getLevelCount() != texture.levels.size()) {
            m_complete = false;
        }
        // A texture that was not made skips the filling; a level that cannot be locked is left
        // unfilled while the others go on. Both clear m_complete.
        for (uint32_t level = 0; made && level < texture.levels.size(); ++level) {
            SLockedRect locked;
            if (failed(made->lockRect(level, &locked, nullptr, 0))) {
                m_complete = false;
                continue;
            }
            // Captured rows are packed tightly, while the locked level may pad its rows, so each
            // row is copied to its own multiple of the pitch. For a 5 x 4 texture at 4 bytes a
            // pixel, level 1 has rows of 8 bytes, and its 16 bytes make 2 rows.
            const size_t row =
                size_t(std::max<uint32_t>(texture.width >> level, 1)) * getFormatBytes(texture.format);
            const size_t rows = texture.levels[level].size() / row;
            for (size_t y = 0; y < rows; ++y) {
                std::memcpy(static_cast<uint8_t*>(locked.bits) + y * size_t(locked.pitch),
                            texture.levels[level].data() + y * row, row);
            }
            made->unlockRect(level);
        }
        // Added even when null, because recorded calls name textures by position and a gap would
        // shift all later ones.
        m_textures.push_back(made);
    }
}

CReplayTextures::~CReplayTextures() {
    for (IDirect3DTexture9* texture : m_textures) {
        releaseFaceObject(texture);
    }
}

IDirect3DTexture9* CReplayTextures::get(uint32_t index) const {
    return index < m_textures.size() ? m_textures[index] : nullptr;
}

// Stops at the first call that is malformed or that the device refuses; the calls before it have
// already taken effect. The reader checks only that the words are present, so the number each call
// needs is checked here, before any is used.
bool replayFrame(IDirect3DDevice9* device, const SCapturedFrame& frame, const CReplayTextures& textures) {
    for (const SFrameCall& call : frame.calls) {
        const std::vector<uint32_t>& w = call.words;
        const size_t n = w.size();
        TResult result = D3D_OK;
        switch (call.call) {
        case FRAME_CALL_RENDER_STATE:
            if (n != 2) {
                return false;
            }
            result = device->setRenderState(w[0], w[1]);
            break;
        case FRAME_CALL_STAGE_STATE:
            if (n != 3) {
                return false;
            }
            result = device->setTextureStageState(w[0], w[1], w[2]);
            break;
        case FRAME_CALL_SAMPLER_STATE:
            if (n != 3) {
                return false;
            }
            result = device->setSamplerState(w[0], w[1], w[2]);
            break;
        case FRAME_CALL_TRANSFORM: {
            if (n != 17) {
                return false;
            }
            SMatrix matrix;
            for (int i = 0; i < 16; ++i) {
                // Word 0 is the transform's state, and the 16 elements follow row by row as float
                // bits: word 7 (i = 6) becomes m[1][2].
                matrix.m[i / 4][i % 4] = bitsFloat(w[size_t(1 + i)]);
            }
            result = device->setTransform(w[0], &matrix);
            break;
        }
        case FRAME_CALL_VIEWPORT: {
            if (n != 6) {
                return false;
            }
            SViewport viewport;
            viewport.x = w[0];
            viewport.y = w[1];
            viewport.width = w[2];
            viewport.height = w[3];
            viewport.minZ = bitsFloat(w[4]);
            viewport.maxZ = bitsFloat(w[5]);
            result = device->setViewport(&viewport);
            break;
        }
        case FRAME_CALL_SCISSOR: {
            if (n != 4) {
                return false;
            }
            // Edges are signed but stored as unsigned words; the cast brings back negative ones,
            // 0xFFFFFFFF becoming -1.
            const SRect rect = {int32_t(w[0]), int32_t(w[1]), int32_t(w[2]), int32_t(w[3])};
            result = device->setScissorRect(&rect);
            break;
        }
        case FRAME_CALL_FVF:
            if (n != 1) {
                return false;
            }
            result = device->setFvf(w[0]);
            break;
        case FRAME_CALL_TEXTURE: {
            // get answers null for an unknown index as well, so null is accepted only where the
            // call recorded kNoTexture; otherwise a missing texture would silently draw
            // untextured.
            if (n != 2 || (w[1] != kNoTexture && !textures.get(w[1]))) {
                return false;
            }
            result = device->setTexture(w[0], textures.get(w[1]));
            break;
        }
        case FRAME_CALL_CLEAR: {
            // Four fixed words (flags, color, depth, stencil) come first, then four for each
            // rectangle: 12 words mean two rectangles, 4 mean none.
            if (n < 4 || (n - 4) % 4 != 0) {
                return false;
            }
            std::vector<SRect> rects((n - 4) / 4);
            for (size_t i = 0; i < rects.size(); ++i) {
                rects[i] = {int32_t(w[4 + 4 * i]), int32_t(w[5 + 4 * i]), int32_t(w[6 + 4 * i]),
                            int32_t(w[7 + 4 * i])};
            }
            // With no rectangles Direct3D wants a null pointer and clears the whole viewport.
            result = device->clear(uint32_t(rects.size()), rects.empty() ? nullptr : rects.data(), w[0], w[1],
                                   bitsFloat(w[2]), w[3]);
            break;
        }
        case FRAME_CALL_BEGIN_SCENE:
            result = device->beginScene();
            break;
        case FRAME_CALL_END_SCENE:
            result = device->endScene();
            break;
        case FRAME_CALL_DRAW:
            // The device reads the vertices straight from call.bytes, so these must cover the
            // vertex count times the stride w[2]: 6 vertices of 24 bytes need 144.
            if (n != 3 || w[2] == 0 || call.bytes.size() < getPrimitiveVertexCount(w[0], w[1]) * w[2]) {
                return false;
            }
            result = device->drawPrimitiveUp(w[0], w[1], call.bytes.data(), w[2]);
            break;
        case FRAME_CALL_DRAW_INDEXED: {
            // call.bytes holds the indices in its first w[6] bytes and the vertices after them.
            // Checking w[6] against the size first keeps the subtraction below from wrapping.
            if (n != 7 || w[5] == 0 || w[6] > call.bytes.size()) {
                return false;
            }
            const uint64_t indexSize = w[4] == D3DFMT_INDEX16 ? 2 : 4;
            const uint64_t vertexBytes = call.bytes.size() - w[6];
            // The vertex data starts at vertex 0, so those before the lowest used index w[1] must
            // be present too: w[1] = 2, w[2] = 4 and a stride of 20 need 120 bytes. The sum is
            // made in 64 bits so that it cannot wrap.
            if (w[6] < getPrimitiveVertexCount(w[0], w[3]) * indexSize ||
                vertexBytes < (uint64_t(w[1]) + w[2]) * w[5]) {
                return false;
            }
            result = device->drawIndexedPrimitiveUp(w[0], w[1], w[2], w[3], call.bytes.data(), w[4],
                                                    call.bytes.data() + w[6], w[5]);
            break;
        }
        case FRAME_CALL_PRESENT:
            result = device->present(nullptr, nullptr, 0, nullptr);
            break;
        default:
            // An unknown call ends the replay instead of being skipped, as later calls may depend
            // on what it did.
            return false;
        }
        if (failed(result)) {
            return false;
        }
    }
    return true;
}

// The target takes the capture's own size and formats, because the recorded viewports and
// rectangles are in its pixels.
SPresentParameters replayPresentParameters(const SFrameCapture& capture) {
    return windowedPresentParameters(capture.width, capture.height, capture.format, capture.depthFormat);
}

} // namespace test
} // namespace tov

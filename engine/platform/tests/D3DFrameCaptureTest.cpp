/*
 * Checks that Direct3D 9 frames can be recorded, written to a file, read back and replayed to the
 * same pixels. A shared helper loads the recorder's module from the host's registry, draws two
 * captured frames through it and keeps a front buffer picture of each beside the capture. One test
 * replays that capture on fresh devices and compares pictures; others damage its bytes or hand the
 * replay malformed calls and expect refusal. The last checks the log line for each kind of file
 * failure. Random content comes from fixed seeds, so a run can be repeated.
 */
#include "engine/platform/host/HostModules.h"
#include "engine/platform/host/d3d/D3DModules.h"
#include "engine/platform/host/d3d/Direct3D9.h"
#include "tests/support/D3D9FrameCapture.h"
#include "tests/support/D3D9FrameRecorder.h"
#include "tests/support/D3DTestDevice.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <random>
#include <vector>

using namespace tov::host::d3d;
using namespace tov::test;

namespace {

// A row of 23 pixels is 92 bytes of 32-bit colour, so code that touches surface memory has to step
// by the locked pitch and not by the width.
constexpr uint32_t kWidth = 23;
constexpr uint32_t kHeight = 17;

// The desktop is exactly as large as the frame, because a front buffer read in Direct3D 9 returns
// the whole display; with equal sizes the picture holds the frame and nothing around it.
SAdapterProfile desktopOfTheFrame() {
    SAdapterProfile profile = getDefaultAdapterProfile();
    profile.displayMode.width = kWidth;
    profile.displayMode.height = kHeight;
    profile.rasterThreads = 2;
    return profile;
}

// The caller owns the returned device and must release it before the IDirect3D9 that made it, as
// the tests here do.
IDirect3DDevice9* makeDevice(IDirect3D9* d3d, uint32_t depthFormat) {
    SPresentParameters params = windowedPresentParameters(kWidth, kHeight, D3DFMT_X8R8G8B8, depthFormat);
    IDirect3DDevice9* device = nullptr;
    EXPECT_EQ(D3D_OK,
              d3d->createDevice(0, D3DDEVTYPE_HAL, 1, D3DCREATE_HARDWARE_VERTEXPROCESSING, &params, &device));
    return device;
}

// What the desktop shows after a present.
std::vector<uint32_t> shown(IDirect3DDevice9* device) {
    std::vector<uint32_t> pixels(kWidth * kHeight);
    IDirect3DSurface9* front = nullptr;
    // Front buffer data is delivered as A8R8G8B8 into a surface the CPU can lock, hence a plain
    // scratch surface and not a render target.
    device->createOffscreenPlainSurface(kWidth, kHeight, D3DFMT_A8R8G8B8, D3DPOOL_SCRATCH, &front, nullptr);
    EXPECT_EQ(D3D_OK, device->getFrontBufferData(0, front));
    SLockedRect locked;
    front->lockRect(&locked, nullptr, D3DLOCK_READONLY);
    for (uint32_t y = 0; y < kHeight; ++y) {
        // Rows are copied one at a time since the pitch may exceed the 92 bytes of a row; the
        // result is packed, with pixel (x, y) at y * 23 + x.
        std::memcpy(&pixels[y * kWidth], static_cast<const uint8_t*>(locked.bits) + y * size_t(locked.pitch),
                    kWidth * 4);
    }
    front->unlockRect();
    front->release();
    return pixels;
}

// Fills an 8x8 texture with noise that depends only on the seed, so two seeds give textures that
// can be told apart in a picture. The caller releases it.
IDirect3DTexture9* makeTexture(IDirect3DDevice9* device, uint32_t seed) {
    IDirect3DTexture9* texture = nullptr;
    EXPECT_EQ(D3D_OK, device->createTexture(8, 8, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr));
    std::mt19937 random(seed);
    SLockedRect locked;
    texture->lockRect(0, &locked, nullptr, 0);
    for (uint32_t y = 0; y < 8; ++y) {
        for (uint32_t x = 0; x < 8; ++x) {
            const uint32_t texel = random();
            std::memcpy(static_cast<uint8_t*>(locked.bits) + y * size_t(locked.pitch) + 4 * x, &texel, 4);
        }
    }
    texture->unlockRect(0);
    return texture;
}

// The field order and the size of 24 bytes must match the vertex format set in drawFrame: 12 bytes
// of position, 4 of diffuse colour, 8 of one texture coordinate pair. A field added here without
// changing that format would shift what the device reads.
struct SVertex {
    float x, y, z;
    uint32_t color;
    float u, v;
};

// One frame of the calls a driver makes: a clear, blended fans and an indexed list through a
// projection, a scissored part; seed varies the geometry.
void drawFrame(IDirect3DDevice9* device, IDirect3DTexture9* texture, uint32_t seed) {
    std::mt19937 random(seed);
    // The range reaches past the 23x17 target on each side, so some shapes are clipped: a fan
    // starting at x = -4 covers -4 to 5.
    std::uniform_real_distribution<float> position(-4.0f, 26.0f);
    SMatrix projection;
    // Maps pixel units to clip space with y pointing down: x = 0 gives -1 and x = 23 gives 1,
    // while y = 0 gives 1 and y = 17 gives -1.
    projection.m[0][0] = 2.0f / kWidth;
    projection.m[1][1] = -2.0f / kHeight;
    projection.m[3][0] = -1.0f;
    projection.m[3][1] = 1.0f;
    // Adding the seed changes the background too: 10 clears to 0xFF20304A and 11 to 0xFF20304B.
    device->clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF203040u + seed, 1.0f, 0);
    device->beginScene();
    device->setTransform(D3DTS_PROJECTION, &projection);
    device->setFvf(D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1);
    device->setRenderState(D3DRS_LIGHTING, 0);
    device->setRenderState(D3DRS_ZENABLE, 0);
    // The indexed triangles have random corners and so either winding; with culling on, some would
    // vanish.
    device->setRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    device->setRenderState(D3DRS_ALPHABLENDENABLE, 1);
    device->setRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    device->setRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    device->setTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    device->setTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
    device->setTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
    // Even seeds sample by point and odd ones linearly, so the captured frames, seeds 10 and 11,
    // differ in sampler state as well as in geometry.
    device->setSamplerState(0, D3DSAMP_MAGFILTER, seed % 2 ? D3DTEXF_LINEAR : D3DTEXF_POINT);
    device->setTexture(0, texture);
    for (int i = 0; i < 4; ++i) {
        const float x = position(random);
        const float y = position(random);
        // Setting this bit keeps the alpha at 0x40 or more, so no fan is blended away to nothing.
        const uint32_t color = random() | 0x40000000u;
        const SVertex fan[4] = {{x, y, 0, color, 0, 0},
                                {x + 9, y, 0, color, 1, 0},
                                {x + 9, y + 7, 0, color, 1, 1},
                                {x, y + 7, 0, color, 0, 1}};
        device->drawPrimitiveUp(D3DPT_TRIANGLEFAN, 2, fan, sizeof(SVertex));
    }
    const SRect cut = {3, 2, 19, 12};
    device->setScissorRect(&cut);
    device->setRenderState(D3DRS_SCISSORTESTENABLE, 1);
    device->setTexture(0, nullptr);
    std::vector<SVertex> list;
    for (int i = 0; i < 6; ++i) {
        // Braces evaluate their items from left to right, which fixes the order of the random
        // draws. The cast is needed because the generator's result type may be wider than 32 bits
        // and braces forbid narrowing.
        list.push_back({position(random), position(random), 0, uint32_t(random()), 0, 0});
    }
    const uint16_t indices[6] = {0, 1, 2, 3, 4, 5};
    device->drawIndexedPrimitiveUp(D3DPT_TRIANGLELIST, 0, 6, 2, indices, D3DFMT_INDEX16, list.data(),
                                   sizeof(SVertex));
    // Scissoring also limits a clear, so leaving it on would confine the next frame's clear and
    // fans to the 16x10 rectangle.
    device->setRenderState(D3DRS_SCISSORTESTENABLE, 0);
    device->endScene();
    device->present(nullptr, nullptr, 0, nullptr);
}

// Two frames recorded through the recorder's "d3d9.dll", the texture rewritten in between, and
// what each showed.
struct SRecording {
    SFrameCapture capture;
    std::vector<std::vector<uint32_t>> pictures;
};

// The desktop setup is put in place before the module is loaded and the device made, and the
// default one is put back at the end for the tests that follow.
SRecording record() {
    SRecording recording;
    setHostDirect3DSetup(desktopOfTheFrame(), nullptr);
    CD3D9FrameRecorder recorder;
    EXPECT_TRUE(recorder.install());
    // The refused second recorder is a temporary that dies at once; the first must still be the
    // one serving the module loaded below.
    EXPECT_FALSE(CD3D9FrameRecorder().install()) << "one recorder at a time";
    tov::host::CModuleRegistry& modules = tov::host::getModuleRegistry();
    const tov::host::HostModule module = modules.loadModule("C:\\Windows\\d3d9.dll");
    const auto create = reinterpret_cast<TDirect3DCreate9>(modules.getFunction(module, "Direct3DCreate9"));
    if (!create) {
        ADD_FAILURE() << "the recorder's d3d9.dll has no Direct3DCreate9";
        return recording;
    }
    IDirect3D9* d3d = create(D3D_SDK_VERSION_9);
    IDirect3DDevice9* device = makeDevice(d3d, D3DFMT_D24S8);
    EXPECT_FALSE(recorder.isCapturing());
    IDirect3DTexture9* texture = makeTexture(device, 1);
    // A frame drawn before the capture leaves states the captured frame starts from.
    drawFrame(device, texture, 3);
    // The frames use geometry seeds 10 and 11, and texture seeds 1 and 2. The texture made after
    // the second frame is released undrawn, which is why two textures are expected in the capture
    // and not three.
    for (uint32_t frame = 0; frame < 2; ++frame) {
        EXPECT_TRUE(recorder.captureNextFrame(frame == 0 ? "first" : "second"));
        EXPECT_TRUE(recorder.isCapturing());
        drawFrame(device, texture, 10 + frame);
        EXPECT_FALSE(recorder.isCapturing()) << "the present ends the frame";
        // The picture is taken once the present has ended the capture, so the surface calls it
        // needs do not become part of the frame.
        recording.pictures.push_back(shown(device));
        // The first texture is gone before the second frame is drawn, so the capture has to hold
        // its own copy of the pixels.
        texture->release();
        texture = makeTexture(device, 2 + frame);
    }
    texture->release();
    device->release();
    d3d->release();
    modules.freeModule(module);
    // Taken while the recorder still exists; it is destroyed when this function returns.
    recording.capture = recorder.capture();
    setHostDirect3DSetup(getDefaultAdapterProfile(), nullptr);
    return recording;
}

// Replays the frames in order on one new device, made without the recorder, and returns one
// picture per frame. The inner block ends the replay textures before the device they were made on
// is released.
std::vector<std::vector<uint32_t>> replayAll(const SFrameCapture& capture) {
    std::vector<std::vector<uint32_t>> pictures;
    IDirect3D9* d3d = createDirect3D9(desktopOfTheFrame(), nullptr);
    SPresentParameters params = replayPresentParameters(capture);
    IDirect3DDevice9* device = nullptr;
    EXPECT_EQ(D3D_OK,
              d3d->createDevice(0, D3DDEVTYPE_HAL, 1, D3DCREATE_HARDWARE_VERTEXPROCESSING, &params, &device));
    {
        CReplayTextures textures(device, capture);
        EXPECT_TRUE(textures.isComplete());
        for (const SCapturedFrame& frame : capture.frames) {
            EXPECT_TRUE(replayFrame(device, frame, textures)) << frame.name;
            pictures.push_back(shown(device));
        }
    }
    device->release();
    d3d->release();
    return pictures;
}

TEST(D3DFrameCaptureTest, RecordedFramesReplayToTheirPicturesThroughTheFile) {
    const SRecording recording = record();
    ASSERT_EQ(2u, recording.capture.frames.size());
    EXPECT_EQ("first", recording.capture.frames[0].name);
    EXPECT_EQ(kWidth, recording.capture.width);
    EXPECT_EQ(uint32_t(D3DFMT_D24S8), recording.capture.depthFormat);
    EXPECT_EQ(2u, recording.capture.textures.size()) << "each frame's own pixels of the texture";
    // If both pictures were equal, a replay that mixed up the frames would still pass the
    // comparisons below.
    EXPECT_NE(recording.pictures[0], recording.pictures[1]);

    CTempFolder folder;
    const std::string path = folder.file("frames.tcap");
    ASSERT_TRUE(writeFrameCapture(path, recording.capture));
    SFrameCapture read;
    ASSERT_TRUE(readFrameCapture(path, read));
    // Each frame alone, on a device that drew nothing before it.
    EXPECT_EQ(recording.pictures, replayAll(read));
    // Dropping the first frame but keeping the texture list shows that the second needs nothing
    // the first left on the device: its starting states must come from its own record.
    SFrameCapture second = read;
    second.frames.erase(second.frames.begin());
    EXPECT_EQ(recording.pictures[1], replayAll(second)[0]);
}

// The raw capture inside bytes, and bytes made around a raw capture with the same header.
std::vector<uint8_t> unpack(const std::vector<uint8_t>& bytes) {
    // The raw size is at byte 8 and the zlib data starts at byte 12; the size tells how large a
    // buffer to inflate into.
    uint32_t size = 0;
    std::memcpy(&size, bytes.data() + 8, 4);
    std::vector<uint8_t> raw(size);
    uLongf length = size;
    EXPECT_EQ(Z_OK, uncompress(raw.data(), &length, bytes.data() + 12, uLong(bytes.size() - 12)));
    return raw;
}

// Keeps the first 8 bytes of the given header and writes a size that fits the new raw bytes. The
// outer layer is thus consistent, and a refusal has to come from reading the capture inside. The
// header must hold at least 12 bytes.
std::vector<uint8_t> pack(const std::vector<uint8_t>& header, const std::vector<uint8_t>& raw) {
    std::vector<uint8_t> bytes(header.begin(), header.begin() + 12);
    const uint32_t size = uint32_t(raw.size());
    std::memcpy(bytes.data() + 8, &size, 4);
    // compressBound gives the worst case, so the buffer is large enough; compress then puts the
    // real length in packed, and the second resize cuts off the unused tail.
    uLongf packed = compressBound(uLong(raw.size()));
    bytes.resize(12 + packed);
    compress(bytes.data() + 12, &packed, raw.data(), uLong(raw.size()));
    bytes.resize(12 + packed);
    return bytes;
}

TEST(D3DFrameCaptureTest, BrokenCapturesAreRefusedWholeAndReplayNothingUnsafe) {
    const SRecording recording = record();
    const std::vector<uint8_t> bytes = frameCaptureBytes(recording.capture);
    ASSERT_FALSE(bytes.empty());
    SFrameCapture read;
    ASSERT_TRUE(readFrameCaptureBytes(bytes, read));
    const std::vector<uint8_t> raw = unpack(bytes);

    // Cut short anywhere, inside the deflated data or inside the capture it holds.
    for (size_t length = 0; length < bytes.size(); length += 1 + length / 16) {
        EXPECT_FALSE(readFrameCaptureBytes(std::vector<uint8_t>(bytes.begin(), bytes.begin() + length), read))
            << "file cut at " << length;
    }
    for (size_t length = 0; length < raw.size(); length += 1 + length / 32) {
        EXPECT_FALSE(
            readFrameCaptureBytes(pack(bytes, std::vector<uint8_t>(raw.begin(), raw.begin() + length)), read))
            << "capture cut at " << length;
    }
    std::vector<uint8_t> longer = raw;
    longer.push_back(0);
    EXPECT_FALSE(readFrameCaptureBytes(pack(bytes, longer), read)) << "bytes after the capture";
    std::vector<uint8_t> wrongVersion = bytes;
    wrongVersion[4] = 9;
    EXPECT_FALSE(readFrameCaptureBytes(wrongVersion, read)) << "another version";

    // Any word of the capture set to large or small values (counts, sizes, texture numbers, call
    // kinds): refused, or read and replayed without touching memory it does not own.
    std::mt19937 random(5);
    const uint32_t values[] = {0, 1, 7, 0x7FFFFFFFu, 0xFFFFFFFFu, 0x10000u};
    uint32_t refused = 0;
    for (int round = 0; round < 300; ++round) {
        std::vector<uint8_t> broken = raw;
        // Picks a 4-byte aligned offset that leaves room for the whole word: with 1002 raw bytes
        // there are 250 words, so the last offset is 996 and the write ends at 999.
        const size_t at = (random() % (raw.size() / 4)) * 4;
        const uint32_t value = values[random() % 6];
        std::memcpy(broken.data() + at, &value, 4);
        SFrameCapture capture;
        if (!readFrameCaptureBytes(pack(bytes, broken), capture)) {
            ++refused;
            continue;
        }
        SAdapterProfile profile = desktopOfTheFrame();
        IDirect3D9* d3d = createDirect3D9(profile, nullptr);
        SPresentParameters params = replayPresentParameters(capture);
        IDirect3DDevice9* device = nullptr;
        // Damaged sizes or formats may make the device creation fail, which is an allowed outcome.
        // The result of replayFrame is ignored for the same reason: a frame may replay or be
        // refused.
        if (d3d->createDevice(0, D3DDEVTYPE_HAL, 1, D3DCREATE_HARDWARE_VERTEXPROCESSING, &params, &device) ==
            D3D_OK) {
            CReplayTextures textures(device, capture);
            for (const SCapturedFrame& frame : capture.frames) {
                replayFrame(device, frame, textures);
            }
            device->release();
        }
        d3d->release();
    }
    // Guards against a reader that accepts anything, since the loop itself has no expectations.
    EXPECT_GT(refused, 0u);
}

TEST(D3DFrameCaptureTest, MalformedCallsEndTheReplay) {
    const SRecording recording = record();
    IDirect3D9* d3d = createDirect3D9(desktopOfTheFrame(), nullptr);
    IDirect3DDevice9* device = makeDevice(d3d, D3DFMT_UNKNOWN);
    {
        CReplayTextures textures(device, recording.capture);
        // Each call breaks one rule, and the byte counts are chosen to fall short. Two triangles
        // of stride 24 need 144 bytes but get 100. In the indexed cases 78 bytes are three
        // vertices (72) plus three 16-bit indices (6): an index size of 200 exceeds them all, and
        // a range of three vertices from index 2 reaches vertex 4, so it needs five vertices, 120
        // bytes. Texture 99 lies beyond the two recorded ones.
        const struct {
            const char* name;
            SFrameCall call;
        } cases[] = {
            {"render state without its value", {FRAME_CALL_RENDER_STATE, {1}, {}}},
            {"a texture past the capture's", {FRAME_CALL_TEXTURE, {0, 99}, {}}},
            {"a draw short of its vertices",
             {FRAME_CALL_DRAW, {D3DPT_TRIANGLELIST, 2, 24}, std::vector<uint8_t>(100)}},
            {"a draw of stride 0", {FRAME_CALL_DRAW, {D3DPT_TRIANGLELIST, 1, 0}, std::vector<uint8_t>(100)}},
            {"indices past the bytes",
             {FRAME_CALL_DRAW_INDEXED,
              {D3DPT_TRIANGLELIST, 0, 3, 1, D3DFMT_INDEX16, 24, 200},
              std::vector<uint8_t>(78)}},
            {"vertices short of the index range",
             {FRAME_CALL_DRAW_INDEXED,
              {D3DPT_TRIANGLELIST, 2, 3, 1, D3DFMT_INDEX16, 24, 6},
              std::vector<uint8_t>(78)}},
            {"a clear of half a rectangle", {FRAME_CALL_CLEAR, {1, 0, 0, 0, 1, 2}, {}}},
            {"an unknown call", {77, {}, {}}},
        };
        for (const auto& c : cases) {
            // A new frame holding one call, so that a refusal can't be owed to an earlier case.
            SCapturedFrame frame;
            frame.calls.push_back(c.call);
            EXPECT_FALSE(replayFrame(device, frame, textures)) << c.name;
        }
    }
    device->release();
    d3d->release();
}

TEST(D3DFrameCaptureTest, FilesThatCannotBeReadOrWrittenAreNamed) {
    CTempFolder folder;
    const std::string missing = folder.file("missing.tcap");
    const std::string garbage = folder.file("garbage.tcap");
    {
        // The text is 28 bytes, longer than the 12-byte header, so it can't be refused merely for
        // being too short to hold one. It is closed before the read so that the bytes have reached
        // the file.
        FILE* out = std::fopen(garbage.c_str(), "wb");
        std::fputs("TOVF and then nothing of use", out);
        std::fclose(out);
    }
    // Starts after the files are prepared, so the lines it gathers come from the three failing
    // calls.
    CLogCapture log;
    SFrameCapture capture;
    EXPECT_FALSE(readFrameCapture(missing, capture));
    EXPECT_FALSE(readFrameCapture(garbage, capture));
    EXPECT_FALSE(writeFrameCapture(folder.path(), capture)) << "a folder is no file";
    const std::vector<std::string> lines = log.lines();
    EXPECT_TRUE(containsLine(lines, "ERR: Can't open frame capture: " + missing));
    EXPECT_TRUE(containsLine(lines, "ERR: Not a whole frame capture: " + garbage));
    EXPECT_TRUE(containsLine(lines, "ERR: Can't write frame capture: " + folder.path()));
    // One error line per failure: a second message from any of the three calls would break the
    // count.
    EXPECT_EQ(3u, countErrorLines(lines));
}

} // namespace

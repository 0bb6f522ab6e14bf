/*
 * Exercises the Direct3D 9 interfaces of the host's software device: adapter answers, creation,
 * reference counts, locks, reset and loss, the call log, presentation and the front buffer.
 * Behaviour is steered by an SAdapterProfile that is changed before the object using it is
 * created, and later by losses and failures scripted through the core. Frames travel from the back
 * buffer through a presenter into an SDL surface in memory that serves as the window, and the
 * tests compare window, front buffer and back buffer pixel by pixel. CD3DTestDevice hands out a
 * device whose scene is open, so tests that present or reset with it end the scene first and begin
 * it again before the helper goes. The device is gone before a test releases its presenter and
 * frees the surface.
 */
#include "engine/platform/host/HostModules.h"
#include "engine/platform/host/d3d/D3DModules.h"
#include "engine/platform/host/d3d/D3DPresenter.h"
#include "engine/platform/host/d3d/Direct3D9.h"
#include "engine/platform/host/d3d/RasterPixels.h"
#include "tests/support/D3DTestDevice.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

using namespace tov::host::d3d;
using tov::test::CD3DTestDevice;
using tov::test::SScreenVertex;

namespace {

// Gives parameters that the default adapter accepts; tests then spoil or vary single fields. A
// width and height of 0 leave the size to the window, and creation writes the chosen size back
// into the caller's structure.
SPresentParameters windowedParams(uint32_t width, uint32_t height) {
    SPresentParameters params;
    params.backBufferWidth = width;
    params.backBufferHeight = height;
    params.backBufferFormat = D3DFMT_X8R8G8B8;
    params.windowed = true;
    params.swapEffect = D3DSWAPEFFECT_DISCARD;
    params.enableAutoDepthStencil = true;
    params.autoDepthStencilFormat = D3DFMT_D16;
    return params;
}

// The front buffer of a desktop width x height pixels, row by row (empty when it cannot be read).
std::vector<uint32_t> frontBuffer(CD3DTestDevice& t, uint32_t width, uint32_t height) {
    // Stays empty until the read and the lock have both succeeded, so callers check the size
    // before they index into it.
    std::vector<uint32_t> pixels;
    IDirect3DSurface9* front = nullptr;
    // The surface has to be as large as the desktop, since getFrontBufferData refuses other sizes.
    if (t.device()->createOffscreenPlainSurface(width, height, D3DFMT_A8R8G8B8, D3DPOOL_SCRATCH, &front,
                                                nullptr) != D3D_OK) {
        return pixels;
    }
    SLockedRect locked;
    if (t.device()->getFrontBufferData(0, front) == D3D_OK &&
        front->lockRect(&locked, nullptr, D3DLOCK_READONLY) == D3D_OK) {
        pixels.resize(size_t(width) * height);
        for (uint32_t y = 0; y < height; ++y) {
            // Copied row by row because the locked rows are pitch bytes apart, which may be more
            // than width * 4, while the result is packed tightly.
            std::memcpy(&pixels[size_t(y) * width],
                        static_cast<const uint8_t*>(locked.bits) + y * locked.pitch, size_t(width) * 4);
        }
        front->unlockRect();
    }
    front->release();
    return pixels;
}

// Sets unusual values in the profile and checks that the adapter queries give them back. A second
// object, made from a profile with failures switched on, covers the error answers.
TEST(D3DDeviceTest, AdapterAnswersFollowTheProfile) {
    SAdapterProfile profile = getDefaultAdapterProfile();
    profile.maxMultiSample = 4;
    // Puts the sample limit between the two multisample cases: 4 is accepted and 5 is refused.
    profile.multiSampleQualityLevels = 3;
    // D24S8 is still offered as a depth format but refused by the match query, so the two
    // questions must be answered apart from each other.
    profile.unmatchedDepthFormats = {D3DFMT_D24S8};
    profile.extraSurfaceFormats = {makeFourCC('A', 'T', 'O', 'C')};
    IDirect3D9* d3d = createDirect3D9(profile, nullptr);
    struct Case {
        const char* name;
        TResult result;
        TResult expected;
    };
    uint32_t quality = 0;
    // The queries run while this table is being built, so d3d must already exist, and the loop
    // below merely compares stored results.
    const Case cases[] = {
        {"depth format offered",
         d3d->checkDeviceFormat(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, D3DUSAGE_DEPTHSTENCIL, D3DRTYPE_SURFACE,
                                D3DFMT_D24S8),
         D3D_OK},
        {"depth format missing",
         d3d->checkDeviceFormat(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, D3DUSAGE_DEPTHSTENCIL, D3DRTYPE_SURFACE,
                                D3DFMT_D15S1),
         D3DERR_NOTAVAILABLE},
        {"four-character surface format",
         d3d->checkDeviceFormat(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, 0, D3DRTYPE_SURFACE,
                                makeFourCC('A', 'T', 'O', 'C')),
         D3D_OK},
        {"depth match refused",
         d3d->checkDepthStencilMatch(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, D3DFMT_X8R8G8B8, D3DFMT_D24S8),
         D3DERR_NOTAVAILABLE},
        {"depth match",
         d3d->checkDepthStencilMatch(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, D3DFMT_X8R8G8B8, D3DFMT_D16),
         D3D_OK},
        {"multisample 4",
         d3d->checkDeviceMultiSampleType(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, true, 4, &quality), D3D_OK},
        {"multisample 5",
         d3d->checkDeviceMultiSampleType(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, true, 5, nullptr),
         D3DERR_NOTAVAILABLE},
        {"second adapter",
         d3d->checkDeviceFormat(1, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, 0, D3DRTYPE_TEXTURE, D3DFMT_A8R8G8B8),
         D3DERR_INVALIDCALL},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.expected, c.result) << c.name;
    }
    d3d->checkDeviceMultiSampleType(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, true, 4, &quality);
    // The quality count comes from multiSampleQualityLevels and is written through the optional
    // last argument, which the 5-sample case leaves null.
    EXPECT_EQ(3u, quality);
    SAdapterIdentifier identifier;
    ASSERT_EQ(D3D_OK, d3d->getAdapterIdentifier(0, 0, &identifier));
    EXPECT_EQ(0x10DEu, identifier.vendorId);
    EXPECT_STREQ("TOV software rasteriser", identifier.description);
    d3d->release();

    // Set after the first object is released, for a second one whose identifier and display mode
    // queries fail on purpose.
    profile.identifierFails = true;
    profile.displayModeFails = true;
    d3d = createDirect3D9(profile, nullptr);
    SDisplayMode mode;
    EXPECT_EQ(D3DERR_INVALIDCALL, d3d->getAdapterIdentifier(0, 0, &identifier));
    EXPECT_EQ(D3DERR_INVALIDCALL, d3d->getAdapterDisplayMode(0, &mode));
    d3d->release();
}

// Tells two kinds of refusal apart: D3DERR_NOTAVAILABLE for something the adapter does not offer,
// and D3DERR_INVALIDCALL for flags that make no sense in themselves.
TEST(D3DDeviceTest, CreationRefusesWhatTheAdapterLacks) {
    SAdapterProfile profile = getDefaultAdapterProfile();
    profile.refusedBehaviorFlags = D3DCREATE_HARDWARE_VERTEXPROCESSING;
    IDirect3D9* d3d = createDirect3D9(profile, nullptr);
    struct Case {
        const char* name;
        uint32_t flags;
        uint32_t depthFormat;
        uint32_t backBufferFormat;
        TResult expected;
    };
    // The profile refuses the hardware flag alone, so mixed processing still passes.
    // D3DCREATE_FPU_PRESERVE by itself names no kind of vertex processing, which makes the call
    // invalid rather than unavailable.
    const Case cases[] = {
        {"hardware processing refused", D3DCREATE_HARDWARE_VERTEXPROCESSING, D3DFMT_D16, D3DFMT_X8R8G8B8,
         D3DERR_NOTAVAILABLE},
        {"mixed processing", D3DCREATE_MIXED_VERTEXPROCESSING | D3DCREATE_FPU_PRESERVE, D3DFMT_D16,
         D3DFMT_X8R8G8B8, D3D_OK},
        {"no processing kind", D3DCREATE_FPU_PRESERVE, D3DFMT_D16, D3DFMT_X8R8G8B8, D3DERR_INVALIDCALL},
        {"missing depth format", D3DCREATE_SOFTWARE_VERTEXPROCESSING, D3DFMT_D15S1, D3DFMT_X8R8G8B8,
         D3DERR_NOTAVAILABLE},
        {"missing back-buffer format", D3DCREATE_SOFTWARE_VERTEXPROCESSING, D3DFMT_D16, D3DFMT_A4R4G4B4,
         D3DERR_NOTAVAILABLE},
    };
    for (const Case& c : cases) {
        SPresentParameters params = windowedParams(16, 8);
        params.autoDepthStencilFormat = c.depthFormat;
        params.backBufferFormat = c.backBufferFormat;
        IDirect3DDevice9* device = nullptr;
        EXPECT_EQ(c.expected, d3d->createDevice(0, D3DDEVTYPE_HAL, 1, c.flags, &params, &device)) << c.name;
        // The out pointer has to agree with the result: a device on success, null on a refusal.
        EXPECT_EQ(c.expected == D3D_OK, device != nullptr) << c.name;
        if (device) {
            // The creator's reference is the sole one, so releasing it has to end the device.
            EXPECT_EQ(0u, device->release()) << c.name;
        }
    }
    // A count of 0 shows that neither the created device nor the refused attempts kept a reference
    // to the Direct3D object.
    EXPECT_EQ(0u, d3d->release());
}

// Leaves size and format open and checks what creation chooses: the default profile's window is
// 800 x 600 and its display X8R8G8B8.
TEST(D3DDeviceTest, WindowedBackBufferTakesTheClientSizeAndDisplayFormat) {
    IDirect3D9* d3d = createDirect3D9(getDefaultAdapterProfile(), nullptr);
    SPresentParameters params = windowedParams(0, 0);
    params.backBufferFormat = D3DFMT_UNKNOWN;
    IDirect3DDevice9* device = nullptr;
    ASSERT_EQ(D3D_OK,
              d3d->createDevice(0, D3DDEVTYPE_HAL, 1, D3DCREATE_HARDWARE_VERTEXPROCESSING, &params, &device));
    IDirect3DSurface9* backBuffer = nullptr;
    ASSERT_EQ(D3D_OK, device->getBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &backBuffer));
    SSurfaceDesc desc;
    backBuffer->getDesc(&desc);
    EXPECT_EQ(800u, desc.width);
    EXPECT_EQ(600u, desc.height);
    EXPECT_EQ(uint32_t(D3DFMT_X8R8G8B8), desc.format);
    // The chosen width also has to appear in the caller's parameters, not just in the surface.
    EXPECT_EQ(800u, params.backBufferWidth);
    backBuffer->release();
    device->release();
    d3d->release();
}

// addRef and release return the new count, so a matched pair of calls reads the count without
// changing it. The test uses this to show who holds what.
TEST(D3DDeviceTest, ReferenceCountsFollowTheDriversExpectations) {
    CD3DTestDevice t(8, 8);
    IDirect3DTexture9* texture = nullptr;
    ASSERT_EQ(D3D_OK,
              t.device()->createTexture(8, 8, 0, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr));
    // A level count of 0 asks for the full chain: 8, 4, 2 and 1 pixels make four levels.
    EXPECT_EQ(4u, texture->getLevelCount());
    IDirect3DSurface9* level = nullptr;
    // The texture now counts two references, its own and the level's. The addRef below makes
    // three, and releasing the level lowers the same count to two.
    ASSERT_EQ(D3D_OK, texture->getSurfaceLevel(1, &level));
    // A level shares the texture's count.
    EXPECT_EQ(3u, texture->addRef());
    EXPECT_EQ(2u, level->release());
    EXPECT_EQ(1u, texture->release());
    // A bound texture is held by the device.
    t.device()->setTexture(0, texture);
    // One reference from creation, one from the binding and the one added here make three.
    EXPECT_EQ(3u, texture->addRef());
    EXPECT_EQ(2u, texture->release());
    t.device()->setTexture(0, nullptr);
    // Unbinding gave back the device's reference, so this release is the last one and the texture
    // ends.
    EXPECT_EQ(0u, texture->release());
    // The device holds its Direct3D object.
    EXPECT_EQ(3u, t.direct3D()->addRef());
    // Outside this pair of calls the count is two, one of them being the device's.
    EXPECT_EQ(2u, t.direct3D()->release());
}

// Checks that locks hand out padded rows, that a partial lock points at its corner, and that
// drawing reads the texels through the same pitch.
TEST(D3DDeviceTest, TextureLocksHavePaddedPitch) {
    SAdapterProfile profile = getDefaultAdapterProfile();
    // A row of 10 texels takes 40 bytes and is padded to 64, so code that mistakes the width for
    // the pitch reads the wrong texels from the second row on.
    profile.pitchAlignment = 64;
    CD3DTestDevice t(10, 3, 1, D3DFMT_A8R8G8B8, profile);
    // Thirty different values, so a texel in the wrong place cannot pass for the right one.
    const std::vector<uint32_t> texels = {0xFF010203u, 0xFF111213u, 0xFF212223u, 0xFF313233u, 0xFF414243u,
                                          0xFF515253u, 0xFF616263u, 0xFF717273u, 0xFF818283u, 0xFF919293u,
                                          0xFFA1A2A3u, 0xFFB1B2B3u, 0xFFC1C2C3u, 0xFFD1D2D3u, 0xFFE1E2E3u,
                                          0xFFF1F2F3u, 0xFF0A0B0Cu, 0xFF1A1B1Cu, 0xFF2A2B2Cu, 0xFF3A3B3Cu,
                                          0xFF4A4B4Cu, 0xFF5A5B5Cu, 0xFF6A6B6Cu, 0xFF7A7B7Cu, 0xFF8A8B8Cu,
                                          0xFF9A9B9Cu, 0xFFAAABACu, 0xFFBABBBCu, 0xFFCACBCCu, 0xFFDADBDCu};
    IDirect3DTexture9* texture = t.makeTexture(10, 3, texels);
    SLockedRect locked;
    ASSERT_EQ(D3D_OK, texture->lockRect(0, &locked, nullptr, D3DLOCK_READONLY));
    EXPECT_EQ(64, locked.pitch);
    EXPECT_EQ(D3DERR_INVALIDCALL, texture->lockRect(0, &locked, nullptr, 0)) << "locked twice";
    texture->unlockRect(0);
    // Left 2 and top 1 in a texture 10 wide make 1 * 10 + 2 = 12, the index compared below.
    const SRect part = {2, 1, 4, 3};
    ASSERT_EQ(D3D_OK, texture->lockRect(0, &locked, &part, 0));
    uint32_t first;
    std::memcpy(&first, locked.bits, 4);
    EXPECT_EQ(texels[12], first) << "a rect lock starts at its corner";
    texture->unlockRect(0);
    // Drawn one to one, the texels come back in place: rows were written through the pitch.
    t.useTexture(texture);
    // The target is also 10 x 3, so each texel lands on one pixel and the read-back can be
    // compared with the texels as a whole.
    t.quad(0, 0, 10, 3);
    EXPECT_EQ(texels, t.readTarget());
    texture->release();
}

// Two things block the reset in turn, a live default-pool texture and a held back buffer. Once
// both are released it succeeds with the new size, and the managed texture comes through with its
// memory.
TEST(D3DDeviceTest, ResetIsRefusedWhileDefaultPoolResourcesLive) {
    CD3DTestDevice t(8, 8);
    t.device()->endScene();
    SPresentParameters params = windowedParams(12, 6);
    IDirect3DTexture9* target = nullptr;
    ASSERT_EQ(D3D_OK, t.device()->createTexture(4, 4, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8,
                                                D3DPOOL_DEFAULT, &target, nullptr));
    // Held across the successful reset, unlike the render target, which has to go first.
    IDirect3DTexture9* managed = nullptr;
    ASSERT_EQ(D3D_OK,
              t.device()->createTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &managed, nullptr));
    // A refused reset leaves the device in the not-reset state: the cooperative level says so, and
    // present reports the device as lost until a reset succeeds.
    EXPECT_EQ(D3DERR_INVALIDCALL, t.device()->reset(&params));
    EXPECT_EQ(D3DERR_DEVICENOTRESET, t.device()->testCooperativeLevel());
    EXPECT_EQ(D3DERR_DEVICELOST, t.device()->present(nullptr, nullptr, 0, nullptr));
    target->release();

    IDirect3DSurface9* backBuffer = nullptr;
    t.device()->getBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &backBuffer);
    // A back buffer belongs to the swap chain that the reset replaces, so a reference from outside
    // stands in its way.
    EXPECT_EQ(D3DERR_INVALIDCALL, t.device()->reset(&params)) << "the back buffer is held";
    backBuffer->release();

    ASSERT_EQ(D3D_OK, t.device()->reset(&params));
    EXPECT_EQ(D3D_OK, t.device()->testCooperativeLevel());
    // Fetched anew because the one from before the reset was released, and its size belonged to
    // the old swap chain.
    t.device()->getBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &backBuffer);
    SSurfaceDesc desc;
    backBuffer->getDesc(&desc);
    EXPECT_EQ(12u, desc.width);
    EXPECT_EQ(6u, desc.height);
    backBuffer->release();
    uint32_t cull = 0;
    t.device()->getRenderState(D3DRS_CULLMODE, &cull);
    EXPECT_EQ(uint32_t(D3DCULL_CCW), cull) << "states are back to their defaults";
    SLockedRect locked;
    EXPECT_EQ(D3D_OK, managed->lockRect(0, &locked, nullptr, 0)) << "managed textures survive";
    managed->unlockRect(0);
    managed->release();
    // Puts the scene back as the helper handed it out.
    t.device()->beginScene();
}

// Plays a loss in three stages: lost, ready for a reset, working again. Scripted failures of
// single calls follow, and a removed device comes last.
TEST(D3DDeviceTest, ScriptedLossWalksThroughLostAndNotReset) {
    CD3DTestDevice t(8, 8);
    t.device()->endScene();
    CDeviceCore& core = t.core();
    EXPECT_EQ(D3D_OK, t.device()->present(nullptr, nullptr, 0, nullptr));
    // The 2 counts cooperative-level queries: the next two report a lost device and the third says
    // it may be reset. The present and the reset tried in between do not use up the count.
    core.loseDevice(2);
    EXPECT_EQ(D3DERR_DEVICELOST, t.device()->present(nullptr, nullptr, 0, nullptr));
    EXPECT_EQ(D3DERR_DEVICELOST, t.device()->testCooperativeLevel());
    SPresentParameters params = windowedParams(8, 8);
    EXPECT_EQ(D3DERR_DEVICELOST, t.device()->reset(&params)) << "still lost";
    EXPECT_EQ(D3DERR_DEVICELOST, t.device()->testCooperativeLevel());
    // The count has run out, so from here a reset may succeed.
    EXPECT_EQ(D3DERR_DEVICENOTRESET, t.device()->testCooperativeLevel());
    // Drawing while lost succeeds and changes nothing.
    EXPECT_EQ(D3D_OK, t.device()->clear(0, nullptr, D3DCLEAR_TARGET, 0xFFFFFFFFu, 1.0f, 0));
    EXPECT_EQ(D3D_OK, t.device()->reset(&params));
    EXPECT_EQ(D3D_OK, t.device()->testCooperativeLevel());
    EXPECT_EQ(D3D_OK, t.device()->present(nullptr, nullptr, 0, nullptr));

    // A scripted present failure loses the device the way a real loss does.
    core.getFaults().failNext("Present", D3DERR_DEVICELOST);
    // The injected result also changes the device's state. No countdown was set, so the next query
    // already asks for a reset.
    EXPECT_EQ(D3DERR_DEVICELOST, t.device()->present(nullptr, nullptr, 0, nullptr));
    EXPECT_EQ(D3DERR_DEVICENOTRESET, t.device()->testCooperativeLevel());
    // failNext covers a single call: the first reset returns the injected error and the second one
    // goes through.
    core.getFaults().failNext("Reset", D3DERR_OUTOFVIDEOMEMORY);
    EXPECT_EQ(D3DERR_OUTOFVIDEOMEMORY, t.device()->reset(&params));
    EXPECT_EQ(D3D_OK, t.device()->reset(&params));
    core.removeDevice();
    EXPECT_EQ(D3DERR_DEVICEREMOVED, t.device()->present(nullptr, nullptr, 0, nullptr));
    t.device()->beginScene();
}

// Makes a run of calls and compares their log lines, then checks that states which are logged have
// no effect on the pixels, and that a log switched off takes no more lines.
TEST(D3DDeviceTest, CallLogRecordsCallsAndWhatIsNotComputed) {
    CD3DTestDevice t(4, 4);
    CCallLog& log = t.core().getCallLog();
    log.setEnabled(true);
    t.device()->setRenderState(D3DRS_ZENABLE, 0);
    t.device()->setTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
    t.device()->setSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP);
    // Left at its defaults, which give a point light; the log line shows that type and no other
    // field.
    SLight light;
    t.device()->setLight(0, &light);
    t.device()->lightEnable(0, true);
    t.device()->setRenderState(D3DRS_LIGHTING, 1);
    t.device()->setRenderState(D3DRS_FOGENABLE, 1);
    t.clear(0xFF000000u);
    t.quad(0, 0, 4, 4, 0xFF336699u);
    // These are the first calls in the order made. Later lines include calls the helper issues for
    // its clear and quad, so only the beginning is compared word for word.
    const std::vector<std::string> expected = {
        "SetRenderState(D3DRS_ZENABLE, 0)",
        "SetTextureStageState(1, D3DTSS_COLOROP, " + std::to_string(D3DTOP_DISABLE) + ")",
        "SetSamplerState(0, D3DSAMP_ADDRESSU, " + std::to_string(D3DTADDRESS_CLAMP) + ")",
        "SetLight(0, " + std::to_string(D3DLIGHT_POINT) + ")",
        "LightEnable(0, 1)",
    };
    const std::vector<std::string> lines = log.getLines();
    // An ASSERT, because the loop below would index past the end of a shorter log.
    ASSERT_GE(lines.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(expected[i], lines[i]) << "call " << i;
    }
    // The helper's quad reaches the device as a single indexed draw from user memory.
    EXPECT_EQ(1u, log.countFunction("DrawIndexedPrimitiveUP"));
    EXPECT_EQ(1u, log.count("SetRenderState(D3DRS_FOGENABLE, 1)"));
    // Lighting and fog are on, yet the vertex colour is drawn as given.
    EXPECT_EQ(0xFF336699u, t.readTarget()[5]);
    log.setEnabled(false);
    t.device()->setRenderState(D3DRS_ZENABLE, 1);
    // The call two lines up changed the state but left no line. The earlier call had the value 0,
    // so it does not match this text.
    EXPECT_EQ(0u, log.count("SetRenderState(D3DRS_ZENABLE, 1)"));
}

// While a pixel shader is bound, draws leave the target as it was; once it is unbound the same
// quad appears.
TEST(D3DDeviceTest, ShadersAreRecordedAndDrawNothing) {
    CD3DTestDevice t(2, 2);
    t.clear(0xFF000000u);
    const uint32_t code[3] = {1, 2, 3};
    IDirect3DPixelShader9* shader = nullptr;
    ASSERT_EQ(D3D_OK, t.device()->createPixelShader(code, 3, &shader));
    t.device()->setPixelShader(shader);
    t.quad(0, 0, 2, 2, 0xFFFFFFFFu);
    EXPECT_EQ(0xFF000000u, t.readTarget()[0]);
    t.device()->setPixelShader(nullptr);
    // Zero is reached because unbinding gave back the device's reference. With the shader still
    // bound, the count would stay above it.
    EXPECT_EQ(0u, shader->release());
    t.quad(0, 0, 2, 2, 0xFFFFFFFFu);
    EXPECT_EQ(0xFFFFFFFFu, t.readTarget()[0]);
}

// Uses three different sizes, a back buffer of 8 x 2, a window of 4 x 2 and a desktop of 6 x 3, so
// a mix-up between them shows in the pixels.
TEST(D3DDeviceTest, PresentShowsTheSourcePartAndKeepsTheFrontBuffer) {
    // A plain surface in memory serves as the window, so no display is needed.
    SDL_Surface* window = SDL_CreateRGBSurfaceWithFormat(0, 4, 2, 32, SDL_PIXELFORMAT_ARGB8888);
    ASSERT_NE(nullptr, window);
    CSdlSurfacePresenter* presenter = new CSdlSurfacePresenter(window);
    SAdapterProfile profile = getDefaultAdapterProfile();
    profile.displayMode.width = 6;
    profile.displayMode.height = 3;
    {
        // The inner block ends the device first; after it the test gives up its own presenter
        // reference and frees the surface that the presenter drew into.
        CD3DTestDevice t(8, 2, 1, D3DFMT_X8R8G8B8, profile, presenter);
        t.clear(0xFF000000u);
        t.quad(4, 0, 8, 2, 0xFF00FF00u);
        t.device()->endScene();
        // The right half alone is green, and its 4 x 2 pixels fit the window without scaling.
        // Black in the window would mean that the left half was shown.
        const SRect right = {4, 0, 8, 2};
        ASSERT_EQ(D3D_OK, t.device()->present(&right, nullptr, 0, nullptr));
        const uint32_t* shown = static_cast<const uint32_t*>(window->pixels);
        EXPECT_EQ(0xFF00FF00u, shown[0]);
        // Index 7 in a window 4 wide is pixel (3, 1), the last one.
        EXPECT_EQ(0xFF00FF00u, shown[7]);

        const std::vector<uint32_t> desktop = frontBuffer(t, 6, 3);
        ASSERT_EQ(18u, desktop.size());
        EXPECT_EQ(0xFF00FF00u, desktop[0]);
        // Index 12 in a desktop 6 wide starts row 2, while the window covers rows 0 and 1.
        EXPECT_EQ(0xFF000000u, desktop[12]) << "below the window the desktop stays black";

        // As large as the window, which is still refused: the front buffer is the whole desktop,
        // also for a windowed device.
        IDirect3DSurface9* wrong = nullptr;
        t.device()->createOffscreenPlainSurface(4, 2, D3DFMT_A8R8G8B8, D3DPOOL_SCRATCH, &wrong, nullptr);
        EXPECT_EQ(D3DERR_INVALIDCALL, t.device()->getFrontBufferData(0, wrong)) << "not the desktop's size";
        wrong->release();
        t.device()->beginScene();
    }
    presenter->release();
    SDL_FreeSurface(window);
}

// Holds blitFrameToSurface against SDL_BlitSurface on the same bits, for several format pairs,
// once with the whole frame and once with a part of it.
TEST(D3DDeviceTest, PresentedFramesMatchSdlsOwnBlit) {
    // Random bits, alpha and X bits included, so a copy that drops or keeps them wrongly shows.
    std::mt19937 random(11);
    // Four rows of 24 bytes. A row of four pixels uses 16 bytes in the 32-bit formats and 8 in the
    // 16-bit one, so there is padding in both cases and the pitch matters.
    std::vector<uint8_t> bits(6 * 16);
    for (uint8_t& b : bits) {
        b = uint8_t(random());
    }
    const struct {
        const char* name;
        uint32_t frameFormat;
        uint32_t sdlFrameFormat;
        uint32_t targetFormat;
    } cases[] = {
        {"A8R8G8B8 to ARGB8888", D3DFMT_A8R8G8B8, SDL_PIXELFORMAT_ARGB8888, SDL_PIXELFORMAT_ARGB8888},
        {"X8R8G8B8 to ARGB8888", D3DFMT_X8R8G8B8, SDL_PIXELFORMAT_RGB888, SDL_PIXELFORMAT_ARGB8888},
        {"X8R8G8B8 to RGB888", D3DFMT_X8R8G8B8, SDL_PIXELFORMAT_RGB888, SDL_PIXELFORMAT_RGB888},
        {"A8R8G8B8 to RGB888", D3DFMT_A8R8G8B8, SDL_PIXELFORMAT_ARGB8888, SDL_PIXELFORMAT_RGB888},
        {"R5G6B5 to RGB565", D3DFMT_R5G6B5, SDL_PIXELFORMAT_RGB565, SDL_PIXELFORMAT_RGB565},
        {"R5G6B5 to ARGB8888", D3DFMT_R5G6B5, SDL_PIXELFORMAT_RGB565, SDL_PIXELFORMAT_ARGB8888},
    };
    for (const auto& c : cases) {
        for (bool part : {false, true}) {
            SPresentFrame frame;
            frame.bits = bits.data();
            frame.width = 4;
            frame.height = 4;
            frame.pitch = 24;
            frame.format = c.frameFormat;
            // The part is 2 wide and 3 high and starts away from both edges, so swapped sides or
            // an ignored offset change the result.
            frame.source = part ? SRect{1, 1, 3, 4} : SRect{0, 0, 4, 4};
            const int w = frame.source.right - frame.source.left;
            const int h = frame.source.bottom - frame.source.top;
            SDL_Surface* ours = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, c.targetFormat);
            SDL_Surface* sdl = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, c.targetFormat);
            ASSERT_TRUE(ours && sdl) << c.name;
            ASSERT_TRUE(blitFrameToSurface(frame, ours)) << c.name;
            // SDL wraps the memory without copying it, so bits has to outlive this surface, and
            // freeing the surface leaves bits alone.
            SDL_Surface* source = SDL_CreateRGBSurfaceWithFormatFrom(
                bits.data(), 4, 4, SDL_BITSPERPIXEL(c.sdlFrameFormat), 24, c.sdlFrameFormat);
            // SDL blends surfaces that have an alpha channel by default. Without this the random
            // alpha would mix the colours with the target instead of copying them.
            SDL_SetSurfaceBlendMode(source, SDL_BLENDMODE_NONE);
            SDL_Rect from = {frame.source.left, frame.source.top, w, h};
            ASSERT_EQ(0, SDL_BlitSurface(source, &from, sdl, nullptr)) << c.name;
            // Rows are compared over their pixels alone, since the bytes that may follow up to the
            // pitch are not part of the picture.
            const int rowBytes = w * ours->format->BytesPerPixel;
            for (int y = 0; y < h; ++y) {
                EXPECT_EQ(0,
                          std::memcmp(static_cast<uint8_t*>(ours->pixels) + y * ours->pitch,
                                      static_cast<uint8_t*>(sdl->pixels) + y * sdl->pitch, size_t(rowBytes)))
                    << c.name << (part ? ", part" : ", whole") << ", row " << y;
            }
            SDL_FreeSurface(source);
            SDL_FreeSurface(sdl);
            SDL_FreeSurface(ours);
        }
    }
}

// Random triangles over the whole target, so that every band has pixels of its own.
void drawNoise(CD3DTestDevice& t, uint32_t seed) {
    // The seed fixes the picture: the same seed gives the same triangles within a run, and another
    // seed gives different ones.
    std::mt19937 random(seed);
    // Corners may lie up to two pixels outside the target, so clipping at the edges takes part as
    // well.
    std::uniform_real_distribution<float> x(-2.0f, float(t.width()) + 2.0f);
    std::uniform_real_distribution<float> y(-2.0f, float(t.height()) + 2.0f);
    // Forty triangles of three corners each.
    std::vector<SScreenVertex> triangles(3 * 40);
    for (SScreenVertex& v : triangles) {
        v.x = x(random);
        v.y = y(random);
        v.color = random();
    }
    t.triangles(triangles);
}

// Compares the window after a present with a reference made from the back buffer as read back.
// Each way into the window runs with several worker counts, so a row lost or doubled where two
// bands meet shows as a difference.
TEST(D3DDeviceTest, PresentsGiveTheWindowTheBackBufferThroughEveryWayAndWorkerCount) {
    // The window takes the rows as the workers finish their bands (its size and layout), or the
    // presenter converts or scales the finished frame.
    const struct {
        const char* name;
        uint32_t windowFormat;
        int windowWidth;
        int windowHeight;
        bool part;
    } cases[] = {
        {"rows into ARGB8888", SDL_PIXELFORMAT_ARGB8888, 37, 23, false},
        {"rows into RGB888", SDL_PIXELFORMAT_RGB888, 37, 23, false},
        {"rows of a part", SDL_PIXELFORMAT_ARGB8888, 20, 9, true},
        {"scaled", SDL_PIXELFORMAT_ARGB8888, 74, 46, false},
        {"converted", SDL_PIXELFORMAT_RGB565, 37, 23, false},
    };
    for (const auto& c : cases) {
        // The 23 rows do not divide evenly by 3 or 7, so the workers' shares cannot all be equal.
        for (uint32_t threads : {1u, 3u, 7u}) {
            SDL_Surface* window =
                SDL_CreateRGBSurfaceWithFormat(0, c.windowWidth, c.windowHeight, 32, c.windowFormat);
            ASSERT_NE(nullptr, window);
            CSdlSurfacePresenter* presenter = new CSdlSurfacePresenter(window);
            {
                CD3DTestDevice t(37, 23, threads, D3DFMT_X8R8G8B8, getDefaultAdapterProfile(), presenter);
                t.clear(0xFF000000u);
                drawNoise(t, threads);
                const std::vector<uint32_t> back = t.readTarget();
                drawNoise(t, threads + 100);
                // Drawn after the read, so that the present has work left for its bands.
                const std::vector<uint32_t> drawn = t.readTarget();
                t.device()->endScene();
                // 25 - 5 = 20 by 16 - 7 = 9, exactly the window of the case that shows a part, so
                // that case needs no scaling.
                const SRect part = {5, 7, 25, 16};
                ASSERT_EQ(D3D_OK, t.device()->present(c.part ? &part : nullptr, nullptr, 0, nullptr))
                    << c.name;
                t.device()->beginScene();
                // The reference has the window's size and format and is filled by
                // blitFrameToSurface, in one go from the finished pixels.
                SDL_Surface* expected =
                    SDL_CreateRGBSurfaceWithFormat(0, c.windowWidth, c.windowHeight, 32, c.windowFormat);
                SPresentFrame frame;
                frame.bits = reinterpret_cast<const uint8_t*>(drawn.data());
                frame.width = 37;
                frame.height = 23;
                // The read-back vector is packed tightly, unlike a surface, whose rows may be
                // padded.
                frame.pitch = 37 * 4;
                // As read back: alpha set, which the back buffer's X bits hold too.
                frame.format = D3DFMT_X8R8G8B8;
                frame.source = c.part ? part : SRect{0, 0, 37, 23};
                ASSERT_TRUE(blitFrameToSurface(frame, expected)) << c.name;
                // Differing rows are counted, so a broken combination gives one message with a
                // number instead of one for each row.
                size_t wrong = 0;
                for (int y = 0; y < c.windowHeight; ++y) {
                    wrong += std::memcmp(static_cast<uint8_t*>(window->pixels) + y * window->pitch,
                                         static_cast<uint8_t*>(expected->pixels) + y * expected->pitch,
                                         size_t(c.windowWidth) * window->format->BytesPerPixel) != 0
                                 ? 1
                                 : 0;
                }
                EXPECT_EQ(0u, wrong) << c.name << ", " << threads << " threads: rows that differ";
                // The second round of triangles must have changed the target, or the comparison
                // could not tell a stale frame from the current one.
                EXPECT_NE(back, drawn) << c.name;
                SDL_FreeSurface(expected);
            }
            presenter->release();
            SDL_FreeSurface(window);
        }
    }
}

// The front buffer has to keep the presented frame while the next one is being cleared and drawn.
// The test looks at it before the first present, after it, during the next frame and after the
// second present.
TEST(D3DDeviceTest, TheFrontBufferShowsTheFramePresentedLastWhateverTheBackBufferHoldsSince) {
    // Through a window that takes the rows (a band only cleared goes to it as its colour) and
    // without a window, with a discarding and a copying swap chain.
    for (bool window : {true, false}) {
        for (uint32_t swapEffect : {uint32_t(D3DSWAPEFFECT_DISCARD), uint32_t(D3DSWAPEFFECT_COPY)}) {
            const std::string name = std::string(swapEffect == D3DSWAPEFFECT_COPY ? "copy" : "discard") +
                                     (window ? ", window" : ", no window");
            SAdapterProfile profile = getDefaultAdapterProfile();
            // Desktop, window and back buffer share one size, so the front buffer as a whole can
            // be compared with a frame.
            profile.displayMode.width = 9;
            profile.displayMode.height = 20;
            SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, 9, 20, 32, SDL_PIXELFORMAT_ARGB8888);
            // Without a presenter the device has no window to write to, and the front buffer has
            // to be right all the same.
            CSdlSurfacePresenter* presenter = window ? new CSdlSurfacePresenter(surface) : nullptr;
            IDirect3D9* d3d = createDirect3D9(profile, presenter);
            SPresentParameters params = windowedParams(9, 20);
            params.swapEffect = swapEffect;
            IDirect3DDevice9* device = nullptr;
            ASSERT_EQ(D3D_OK, d3d->createDevice(0, D3DDEVTYPE_HAL, 1, D3DCREATE_HARDWARE_VERTEXPROCESSING,
                                                &params, &device));
            IDirect3DSurface9* front = nullptr;
            ASSERT_EQ(D3D_OK, device->createOffscreenPlainSurface(9, 20, D3DFMT_A8R8G8B8, D3DPOOL_SCRATCH,
                                                                  &front, nullptr));
            // Asks the device for the front buffer again on each call, so it reports the state at
            // that moment. It fills the one surface created above.
            auto shown = [&]() {
                std::vector<uint32_t> pixels(9 * 20);
                SLockedRect locked;
                EXPECT_EQ(D3D_OK, device->getFrontBufferData(0, front));
                front->lockRect(&locked, nullptr, D3DLOCK_READONLY);
                for (uint32_t y = 0; y < 20; ++y) {
                    std::memcpy(&pixels[y * 9], static_cast<const uint8_t*>(locked.bits) + y * locked.pitch,
                                9 * 4);
                }
                front->unlockRect();
                return pixels;
            };
            // Reads the surface as one run of pixels: nine pixels of four bytes make rows of 36
            // bytes, with no padding between them.
            auto inWindow = [&]() {
                const uint32_t* pixels = static_cast<const uint32_t*>(surface->pixels);
                return std::vector<uint32_t>(pixels, pixels + 9 * 20);
            };
            // Reads the top left pixel of the back buffer. A render target's data goes to a
            // system-memory surface of the same size and format, which can then be locked.
            auto firstOfBack = [&]() {
                IDirect3DSurface9* target = nullptr;
                IDirect3DSurface9* copy = nullptr;
                device->getRenderTarget(0, &target);
                device->createOffscreenPlainSurface(9, 20, D3DFMT_X8R8G8B8, D3DPOOL_SYSTEMMEM, &copy,
                                                    nullptr);
                device->getRenderTargetData(target, copy);
                SLockedRect locked;
                copy->lockRect(&locked, nullptr, D3DLOCK_READONLY);
                const uint32_t first = readColor(static_cast<const uint8_t*>(locked.bits), D3DFMT_X8R8G8B8);
                copy->unlockRect();
                copy->release();
                target->release();
                return first;
            };
            // Before the first present the desktop is opaque black, not whatever the memory held.
            EXPECT_EQ(std::vector<uint32_t>(9 * 20, 0xFF000000u), shown())
                << name << ": nothing presented yet";
            device->clear(0, nullptr, D3DCLEAR_TARGET, 0xFF112233u, 1.0f, 0);
            ASSERT_EQ(D3D_OK, device->present(nullptr, nullptr, 0, nullptr));
            EXPECT_EQ(std::vector<uint32_t>(9 * 20, 0xFF112233u), shown()) << name;
            if (window) {
                EXPECT_EQ(std::vector<uint32_t>(9 * 20, 0xFF112233u), inWindow()) << name;
            }
            // The check is limited to the copying chain, because a discarding one makes no promise
            // about the back buffer after a present.
            if (swapEffect == D3DSWAPEFFECT_COPY) {
                EXPECT_EQ(0xFF112233u, firstOfBack())
                    << name << ": a copying swap chain keeps its back buffer";
            }
            // The next frame: cleared, its first rows drawn over; before and after its present.
            device->clear(0, nullptr, D3DCLEAR_TARGET, 0xFF445566u, 1.0f, 0);
            device->setFvf(D3DFVF_XYZRHW | D3DFVF_DIFFUSE);
            device->setRenderState(D3DRS_ZENABLE, 0);
            device->setRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
            device->setRenderState(D3DRS_LIGHTING, 0);
            // This test sets up its device without the helper. No texture is bound, and the second
            // argument is by default the incoming colour, which at stage 0 is the vertex colour.
            device->setTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2);
            // From -0.5 to 2.5 the quad covers the centres of rows 0, 1 and 2, and from -0.5 to
            // 8.5 the nine columns. The corners run around the quad, as a fan needs them.
            const struct {
                float x, y, z, rhw;
                uint32_t color;
            } top[4] = {{-0.5f, -0.5f, 0, 1, 0xFFABCDEFu},
                        {8.5f, -0.5f, 0, 1, 0xFFABCDEFu},
                        {8.5f, 2.5f, 0, 1, 0xFFABCDEFu},
                        {-0.5f, 2.5f, 0, 1, 0xFFABCDEFu}};
            device->beginScene();
            device->drawPrimitiveUp(D3DPT_TRIANGLEFAN, 2, top, sizeof(top[0]));
            device->endScene();
            // The new frame is already in the back buffer here, while the check after it still
            // finds the old one in front.
            EXPECT_EQ(0xFFABCDEFu, firstOfBack()) << name;
            EXPECT_EQ(std::vector<uint32_t>(9 * 20, 0xFF112233u), shown())
                << name << ": the next frame is not shown yet";
            ASSERT_EQ(D3D_OK, device->present(nullptr, nullptr, 0, nullptr));
            std::vector<uint32_t> expected(9 * 20, 0xFF445566u);
            // The quad's three rows of nine pixels are the first 27, and the rest keeps the clear
            // colour.
            std::fill(expected.begin(), expected.begin() + 9 * 3, 0xFFABCDEFu);
            EXPECT_EQ(expected, shown()) << name;
            if (window) {
                EXPECT_EQ(expected, inWindow()) << name;
            }
            front->release();
            device->release();
            d3d->release();
            // Gives up the test's own reference after the device and the Direct3D object are
            // released; there is none to give up in the runs without a window.
            if (presenter) {
                presenter->release();
            }
            SDL_FreeSurface(surface);
        }
    }
}

// A window whose client area lies at a given place on the desktop; frames go nowhere.
class COffsetPresenter : public IPresenter {
public:
    COffsetPresenter(int32_t x, int32_t y) : m_x(x), m_y(y) {}
    // Reports success without using the frame, so what a test finds in the front buffer was put
    // there by the device itself.
    bool present(const SPresentFrame&, HostWindowHandle) override { return true; }
    bool getClientSize(HostWindowHandle, uint32_t& width, uint32_t& height) override {
        // The same size as the back buffer in the test below, so a whole frame fits the client
        // area one to one.
        width = 5;
        height = 3;
        return true;
    }
    // In desktop coordinates. The values may be negative or lie past the edge, when the window is
    // partly or wholly outside.
    void getClientOrigin(HostWindowHandle, int32_t& x, int32_t& y) override {
        x = m_x;
        y = m_y;
    }

private:
    int32_t m_x;
    int32_t m_y;
};

// Presents a frame to windows at several places and works out for each desktop pixel which
// back-buffer pixel belongs there. What the window does not cover has to be black.
TEST(D3DDeviceTest, FrontBufferTakesThePresentedPartWhereTheWindowLies) {
    SAdapterProfile profile = getDefaultAdapterProfile();
    profile.displayMode.width = 6;
    profile.displayMode.height = 4;
    const struct {
        const char* name;
        int32_t x;
        int32_t y;
        bool part;
    } cases[] = {{"at the origin", 0, 0, false},
                 {"inside", 1, 1, false},
                 {"over the left edge", -2, 0, false},
                 {"over the right and bottom edges", 4, 2, true},
                 {"above", 0, -2, true},
                 {"off the desktop", 7, 0, false}};
    for (const auto& c : cases) {
        COffsetPresenter* presenter = new COffsetPresenter(c.x, c.y);
        {
            CD3DTestDevice t(5, 3, 1, D3DFMT_X8R8G8B8, profile, presenter);
            t.clear(0xFF000000u);
            // Paints each of the 15 pixels in a colour of its own; the largest, 14 * 0x10203 =
            // 0x0E1C2A, stays clear of the alpha bits. A shift by a single pixel therefore shows.
            for (uint32_t i = 0; i < 15; ++i) {
                const float x = float(i % 5);
                const float y = float(i / 5);
                t.quad(x, y, x + 1, y + 1, 0xFF000000u | (i * 0x10203u));
            }
            const std::vector<uint32_t> back = t.readTarget();
            t.device()->endScene();
            // The part is 3 x 2 and goes to the window's corner at its own size; it is not
            // stretched over the 5 x 3 client area.
            const SRect part = c.part ? SRect{1, 1, 4, 3} : SRect{0, 0, 5, 3};
            ASSERT_EQ(D3D_OK, t.device()->present(&part, nullptr, 0, nullptr)) << c.name;
            const std::vector<uint32_t> desktop = frontBuffer(t, 6, 4);
            ASSERT_EQ(24u, desktop.size()) << c.name;
            for (int32_t fy = 0; fy < 4; ++fy) {
                for (int32_t fx = 0; fx < 6; ++fx) {
                    // Maps back from the desktop to the frame. With the window at (4, 2) and the
                    // part starting at (1, 1), desktop pixel (5, 3) gives x = 5 - 4 + 1 = 2 and y
                    // = 3 - 2 + 1 = 2, so index 2 * 5 + 2 = 12.
                    const int32_t x = fx - c.x + part.left;
                    const int32_t y = fy - c.y + part.top;
                    const bool shown = x >= part.left && x < part.right && y >= part.top && y < part.bottom;
                    // The frame is indexed just when the mapped point lies in the part. With the
                    // window at x = 7 each mapped x is negative, so the whole desktop is expected
                    // black.
                    EXPECT_EQ(shown ? back[size_t(y) * 5 + size_t(x)] : 0xFF000000u,
                              desktop[size_t(fy) * 6 + size_t(fx)])
                        << c.name << ", desktop pixel " << fx << ", " << fy;
                }
            }
            t.device()->beginScene();
        }
        presenter->release();
    }
}

// Each read moves the scan line on by a fixed step, so a program that waits for the vertical blank
// by polling gets there without a real display.
TEST(D3DDeviceTest, RasterStatusReachesTheVerticalBlank) {
    SAdapterProfile profile = getDefaultAdapterProfile();
    profile.displayMode.height = 100;
    // The line wraps after 100 visible and 40 blank lines. The fifth read therefore gives 150 -
    // 140 = 10, which is visible again.
    profile.scanLineStep = 30;
    profile.verticalBlankLines = 40;
    CD3DTestDevice t(2, 2, 1, D3DFMT_A8R8G8B8, profile);
    SRasterStatus status;
    // Lines 30, 60, 90, then 120 inside the blank of lines 100 to 139, then 10.
    const bool expected[5] = {false, false, false, true, false};
    for (int i = 0; i < 5; ++i) {
        ASSERT_EQ(D3D_OK, t.device()->getRasterStatus(0, &status));
        EXPECT_EQ(expected[i], status.inVBlank) << "read " << i;
    }
    // Without the capability bits the query itself is refused; a second device is created from the
    // changed profile to see that.
    profile.caps.caps = 0;
    CD3DTestDevice noScanLine(2, 2, 1, D3DFMT_A8R8G8B8, profile);
    EXPECT_EQ(D3DERR_INVALIDCALL, noScanLine.device()->getRasterStatus(0, &status));
}

// Goes through reasons why a texture may be refused: its size, its format as a render target, a
// power-of-two rule, and finally a scripted failure.
TEST(D3DDeviceTest, TextureCreationFollowsTheCaps) {
    SAdapterProfile profile = getDefaultAdapterProfile();
    CD3DTestDevice t(2, 2, 1, D3DFMT_A8R8G8B8, profile);
    IDirect3DTexture9* texture = nullptr;
    // A height of 100 passes because the default caps do not ask for powers of two.
    EXPECT_EQ(D3D_OK, t.device()->createTexture(4096, 100, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture,
                                                nullptr));
    texture->release();
    EXPECT_EQ(D3DERR_INVALIDCALL,
              t.device()->createTexture(8193, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr));
    EXPECT_EQ(D3DERR_INVALIDCALL, t.device()->createTexture(4, 4, 1, D3DUSAGE_RENDERTARGET, D3DFMT_R16F,
                                                            D3DPOOL_DEFAULT, &texture, nullptr));
    // The rule applies to the device created next: a width of 100 is now refused although a height
    // of 64 is fine.
    profile.caps.textureCaps |= D3DPTEXTURECAPS_POW2;
    CD3DTestDevice pow2(2, 2, 1, D3DFMT_A8R8G8B8, profile);
    EXPECT_EQ(D3DERR_INVALIDCALL, pow2.device()->createTexture(100, 64, 1, 0, D3DFMT_A8R8G8B8,
                                                               D3DPOOL_MANAGED, &texture, nullptr));
    // A size of 64 x 64 satisfies the rule just switched on, so the error can come from nothing
    // but the script.
    pow2.core().getFaults().failNext("CreateTexture", D3DERR_OUTOFVIDEOMEMORY);
    EXPECT_EQ(D3DERR_OUTOFVIDEOMEMORY, pow2.device()->createTexture(64, 64, 1, 0, D3DFMT_A8R8G8B8,
                                                                    D3DPOOL_MANAGED, &texture, nullptr));
}

// Takes a program's way to the 9 face, by module path, function name and SDK version, with a null
// result for a version that does not match.
TEST(D3DDeviceTest, ModuleRegistryServesDirect3DCreate9) {
    tov::host::CModuleRegistry registry;
    ASSERT_TRUE(registerDirect3DModules(registry));
    EXPECT_FALSE(registerDirect3DModules(registry)) << "registered once";
    const tov::host::HostModule module = registry.loadModule("C:\\Windows\\D3D9.DLL");
    ASSERT_NE(0u, module);
    const TDirect3DCreate9 create =
        reinterpret_cast<TDirect3DCreate9>(registry.getFunction(module, "Direct3DCreate9"));
    ASSERT_NE(nullptr, create);
    EXPECT_EQ(nullptr, create(31)) << "another SDK version";
    IDirect3D9* d3d = create(D3D_SDK_VERSION_9);
    ASSERT_NE(nullptr, d3d);
    EXPECT_EQ(1u, d3d->getAdapterCount());
    d3d->release();
    // Zero is the answer for a module that the registry does not serve, which callers can test
    // for.
    EXPECT_EQ(0u, registry.loadModule("d3dx9_30.dll"));
}

} // namespace

/*
 * Exercises the Direct3D 8 interfaces that the host layer serves, from module lookup and device
 * creation to shader handles, surface copies, render targets and reset. The two module tests
 * create their own Direct3D object, while the fixture tests share the set-up of a small device
 * whose scene is already open when the test body starts. Pixels are judged by drawing a
 * pre-transformed quad and reading the back buffer through a copy into a lockable image surface. A
 * test that presents, or expects a reset to succeed, ends the scene first and begins it again
 * afterwards, because the teardown ends it once more. Interfaces are reference-counted by hand, so
 * what a test obtains it also releases.
 */
#include "engine/platform/host/HostModules.h"
#include "engine/platform/host/d3d/D3DDeviceCore.h"
#include "engine/platform/host/d3d/D3DModules.h"
#include "engine/platform/host/d3d/Direct3D8.h"
#include "engine/platform/host/d3d/Direct3D9.h"
#include "engine/video/PixelMemory.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace tov::host::d3d;

namespace {

// Tests start from these parameters and change single fields, so a refusal can be put down to the
// changed field. A zero size is passed on as it is, and creation then fills in the window's size.
SPresentParameters8 windowedParams8(uint32_t width, uint32_t height) {
    SPresentParameters8 params;
    params.backBufferWidth = width;
    params.backBufferHeight = height;
    params.backBufferFormat = D3DFMT_X8R8G8B8;
    params.windowed = true;
    params.swapEffect = D3DSWAPEFFECT_DISCARD;
    params.enableAutoDepthStencil = true;
    params.autoDepthStencilFormat = D3DFMT_D16;
    return params;
}

// A windowed 8-face device of 16 x 16 pixels on the default adapter, inside a scene.
class D3D8Face : public testing::Test {
protected:
    // A failed ASSERT here makes gtest skip the test body but still run TearDown, which therefore
    // has to cope with a device that was never created.
    void SetUp() override {
        m_d3d = createDirect3D8(getDefaultAdapterProfile(), nullptr);
        SPresentParameters8 params = windowedParams8(16, 16);
        ASSERT_EQ(D3D_OK, m_d3d->createDevice(0, D3DDEVTYPE_HAL, 0, D3DCREATE_HARDWARE_VERTEXPROCESSING,
                                              &params, &m_device));
        // With lighting, culling and depth testing off, neither the quad's winding nor its depth
        // can keep its colour from the target.
        m_device->setRenderState(D3DRS_LIGHTING, 0);
        m_device->setRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
        m_device->setRenderState(D3DRS_ZENABLE, 0);
        ASSERT_EQ(D3D_OK, m_device->beginScene());
    }
    // The device goes before the Direct3D object that created it. The scene has to be open at this
    // point, so a test that ended it begins it again.
    void TearDown() override {
        if (m_device) {
            m_device->endScene();
            m_device->release();
        }
        m_d3d->release();
    }

    // Reaches behind the interface to the core, for the call log and for states that the 8 face
    // does not expose under the same name. The reference is valid while m_device lives.
    CDeviceCore& core() { return *m_device->getHostCore(); }

    // A pre-transformed quad over the whole target in color.
    void drawQuad(uint32_t color) {
        // The layout has to match D3DFVF_XYZRHW | D3DFVF_DIFFUSE: four floats, then a 32-bit
        // colour, 20 bytes in all. The method does not select that format itself; the test does so
        // through setVertexShader.
        struct SVertex {
            float x, y, z, rhw;
            uint32_t color;
        };
        // Pixel centres lie on whole coordinates in Direct3D 8, so the edges are moved by half a
        // pixel: -0.5 to 15.5 covers the centres 0 to 15 exactly. The corners are in strip order,
        // the middle two being shared by both triangles.
        const SVertex quad[4] = {{-0.5f, -0.5f, 0, 1, color},
                                 {15.5f, -0.5f, 0, 1, color},
                                 {-0.5f, 15.5f, 0, 1, color},
                                 {15.5f, 15.5f, 0, 1, color}};
        m_device->drawPrimitiveUp(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(SVertex));
    }

    // The back buffer's pixel (x, y), read through CopyRects into an image surface.
    uint32_t backBufferPixel(uint32_t x, uint32_t y) {
        // Both pointers start as null so that the cleanup below can tell which surfaces were
        // obtained, whatever step failed.
        IDirect3DSurface8* backBuffer = nullptr;
        IDirect3DSurface8* copy = nullptr;
        uint32_t pixel = 0;
        // The chain stops at the first failure and leaves pixel at 0, which differs from the
        // opaque colours the tests expect. No rectangles and a count of 0 ask for the whole
        // surface.
        if (succeeded(m_device->getBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &backBuffer)) &&
            succeeded(m_device->createImageSurface(16, 16, D3DFMT_X8R8G8B8, &copy)) &&
            succeeded(m_device->copyRects(backBuffer, nullptr, 0, copy, nullptr))) {
            SLockedRect locked;
            if (succeeded(copy->lockRect(&locked, nullptr, D3DLOCK_READONLY))) {
                // Rows are pitch bytes apart, not necessarily 16 * 4. With a pitch of 64, pixel
                // (4, 4) would lie at 4 * 64 + 4 * 4 = 272.
                pixel = tov::video::readPixel32(static_cast<const uint8_t*>(locked.bits) +
                                                size_t(y) * size_t(locked.pitch) + 4 * size_t(x));
                copy->unlockRect();
            }
        }
        if (copy) {
            copy->release();
        }
        if (backBuffer) {
            backBuffer->release();
        }
        return pixel;
    }

    IDirect3D8* m_d3d = nullptr;
    IDirect3DDevice8* m_device = nullptr;
};

// Walks the way a program takes to the 8 face: load the module by path, look up the entry point,
// call it with an SDK version. The 8 module must not offer the entry point of the 9 face.
TEST(D3D8FaceModules, TheRegistryServesDirect3DCreate8ForItsSdkVersionOnly) {
    tov::host::CModuleRegistry registry;
    ASSERT_TRUE(registerDirect3DModules(registry));
    EXPECT_FALSE(registerDirect3DModules(registry)) << "registered once";
    // The path and the upper case are part of the check: the registry has to find the module by
    // its file name alone, whatever the case.
    const tov::host::HostModule module = registry.loadModule("C:\\Windows\\system32\\D3D8.DLL");
    ASSERT_NE(0u, module);
    const TDirect3DCreate8 create =
        reinterpret_cast<TDirect3DCreate8>(registry.getFunction(module, "Direct3DCreate8"));
    ASSERT_NE(nullptr, create);
    EXPECT_EQ(nullptr, registry.getFunction(module, "Direct3DCreate9"));
    EXPECT_EQ(nullptr, create(D3D_SDK_VERSION_9)) << "the other face's version";
    IDirect3D8* d3d = create(D3D_SDK_VERSION_8);
    ASSERT_NE(nullptr, d3d);
    EXPECT_EQ(1u, d3d->getAdapterCount());
    d3d->release();
}

// Each case applies one change to good parameters and compares the result of createDevice. The
// rest checks the sample limit on its own and the size that creation writes back.
TEST(D3D8FaceModules, CreationFollowsTheEightFacesParameters) {
    SAdapterProfile profile = getDefaultAdapterProfile();
    // The limit lies at 4, so 4 samples must pass, while creation with 8 and the plain query with
    // 5 must fail.
    profile.maxMultiSample = 4;
    IDirect3D8* d3d = createDirect3D8(profile, nullptr);
    struct Case {
        const char* name;
        // A lambda without captures converts to this plain function pointer, which keeps the table
        // a simple array.
        void (*change)(SPresentParameters8&);
        TResult expected;
    };
    const Case cases[] = {
        {"windowed", [](SPresentParameters8&) {}, D3D_OK},
        {"windowed with an interval",
         [](SPresentParameters8& p) { p.fullScreenPresentationInterval = D3DPRESENT_INTERVAL_ONE; },
         D3DERR_INVALIDCALL},
        {"fullscreen with an interval",
         [](SPresentParameters8& p) {
             // The same field that is refused in a window is accepted in fullscreen, so the mode
             // has to change together with the interval.
             p.windowed = false;
             p.fullScreenPresentationInterval = D3DPRESENT_INTERVAL_IMMEDIATE;
         },
         D3D_OK},
        {"four samples", [](SPresentParameters8& p) { p.multiSampleType = 4; }, D3D_OK},
        {"eight samples", [](SPresentParameters8& p) { p.multiSampleType = 8; }, D3DERR_NOTAVAILABLE},
    };
    for (const Case& c : cases) {
        // Built anew for each case, since creation may write into the parameters and a change must
        // not leak into the next case.
        SPresentParameters8 params = windowedParams8(32, 24);
        c.change(params);
        IDirect3DDevice8* device = nullptr;
        EXPECT_EQ(c.expected, d3d->createDevice(0, D3DDEVTYPE_HAL, 0, D3DCREATE_SOFTWARE_VERTEXPROCESSING,
                                                &params, &device))
            << c.name;
        // A refused creation must also leave the out pointer null, or the release below would act
        // on a device that does not exist.
        EXPECT_EQ(c.expected == D3D_OK, device != nullptr) << c.name;
        if (device) {
            device->release();
        }
    }
    EXPECT_EQ(D3D_OK, d3d->checkDeviceMultiSampleType(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, true, 4));
    EXPECT_EQ(D3DERR_NOTAVAILABLE,
              d3d->checkDeviceMultiSampleType(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, true, 5));

    // A windowed device without a size takes the window's and says so.
    SPresentParameters8 sized = windowedParams8(0, 0);
    IDirect3DDevice8* device = nullptr;
    ASSERT_EQ(D3D_OK,
              d3d->createDevice(0, D3DDEVTYPE_HAL, 0, D3DCREATE_HARDWARE_VERTEXPROCESSING, &sized, &device));
    EXPECT_EQ(profile.windowWidth, sized.backBufferWidth);
    EXPECT_EQ(profile.windowHeight, sized.backBufferHeight);
    device->release();
    d3d->release();
}

// In the 8 face the filter and address states belong to the texture stage. Each one is set, read
// back, looked up in the log and then found in the core's sampler states.
TEST_F(D3D8Face, SamplingStatesAreStageStates) {
    const uint32_t states[] = {D3DTSS_ADDRESSU,  D3DTSS_ADDRESSV,      D3DTSS_MAGFILTER,    D3DTSS_MINFILTER,
                               D3DTSS_MIPFILTER, D3DTSS_MAXANISOTROPY, D3DTSS_MIPMAPLODBIAS};
    CCallLog& log = core().getCallLog();
    for (uint32_t state : states) {
        const std::string name = getStageStateName(state);
        SCOPED_TRACE(name);
        // The log is cleared and switched on around the one call, so the comparison below can
        // demand exactly one line.
        log.clear();
        log.setEnabled(true);
        ASSERT_EQ(D3D_OK, m_device->setTextureStageState(1, state, 3));
        log.setEnabled(false);
        uint32_t value = 0;
        ASSERT_EQ(D3D_OK, m_device->getTextureStageState(1, state, &value));
        EXPECT_EQ(3u, value);
        EXPECT_EQ(std::vector<std::string>{"SetTextureStageState(1, " + name + ", 3)"}, log.getLines());
        // The core keeps them as the stage's sampler states, which the 9 face sets by that name.
        ASSERT_EQ(D3D_OK, core().getSamplerState(1, state - D3DTSS_SAMPLER_FIRST, &value));
        // The core's index is the state's number less D3DTSS_SAMPLER_FIRST, so this also checks
        // that the two numberings run in step.
        EXPECT_EQ(3u, value);
    }

    // The 9 face has no such stage states.
    IDirect3D9* d3d9 = createDirect3D9(getDefaultAdapterProfile(), nullptr);
    SPresentParameters params9;
    params9.backBufferWidth = params9.backBufferHeight = 8;
    params9.backBufferFormat = D3DFMT_X8R8G8B8;
    params9.windowed = true;
    IDirect3DDevice9* device9 = nullptr;
    ASSERT_EQ(D3D_OK, d3d9->createDevice(0, D3DDEVTYPE_HAL, 0, D3DCREATE_HARDWARE_VERTEXPROCESSING, &params9,
                                         &device9));
    // The 9 face sets these through setSamplerState, so the number is refused here although the
    // core behind both faces knows it.
    EXPECT_EQ(D3DERR_INVALIDCALL, device9->setTextureStageState(0, D3DTSS_ADDRESSU, D3DTADDRESS_CLAMP));
    device9->release();
    d3d9->release();
}

// Follows one shader handle from creation to deletion. setVertexShader takes either a handle or a
// vertex format, so setting one replaces the other.
TEST_F(D3D8Face, VertexShadersAreHandlesThatReplaceTheVertexFormat) {
    // Four tokens, so the declaration's size is reported as 16: sizes here count bytes, not
    // tokens.
    const uint32_t declaration[] = {D3DVSD_STREAM(0), D3DVSD_REG(0, D3DVSDT_FLOAT3),
                                    D3DVSD_REG(1, D3DVSDT_D3DCOLOR), D3DVSD_END()};
    // createVertexShader takes no length, so the end token is what bounds the code.
    const uint32_t code[] = {0xFFFE0101u, 0x00000001u, D3DVS_END()};
    uint32_t handle = 0;
    ASSERT_EQ(D3D_OK, m_device->createVertexShader(declaration, code, &handle, 0));
    // This bit is what tells a handle from a vertex format when both go through the same call.
    EXPECT_NE(0u, handle & D3DVS_SHADER_HANDLE_BIT);
    uint32_t size = 0;
    // A null buffer asks for the size alone.
    ASSERT_EQ(D3D_OK, m_device->getVertexShaderDeclaration(handle, nullptr, &size));
    ASSERT_EQ(sizeof declaration, size);
    uint32_t read[4] = {};
    // Four bytes hold one token of the four, and a buffer that is too small is refused rather than
    // partly filled.
    size = 4;
    EXPECT_EQ(D3DERR_INVALIDCALL, m_device->getVertexShaderDeclaration(handle, read, &size)) << "too small";
    size = sizeof read;
    ASSERT_EQ(D3D_OK, m_device->getVertexShaderDeclaration(handle, read, &size));
    EXPECT_EQ(std::vector<uint32_t>(declaration, declaration + 4), std::vector<uint32_t>(read, read + 4));

    const uint32_t screenFormat = D3DFVF_XYZRHW | D3DFVF_DIFFUSE;
    // Opaque black is the background that shows through when a draw leaves the target alone.
    m_device->clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000u, 1.0f, 0);
    ASSERT_EQ(D3D_OK, m_device->setVertexShader(handle));
    uint32_t current = 0;
    m_device->getVertexShader(&current);
    EXPECT_EQ(handle, current);
    drawQuad(0xFFFF0000u);
    EXPECT_EQ(0xFF000000u, backBufferPixel(4, 4)) << "a shader is recorded, not run";
    ASSERT_EQ(D3D_OK, m_device->setVertexShader(screenFormat));
    drawQuad(0xFF00FF00u);
    EXPECT_EQ(0xFF00FF00u, backBufferPixel(4, 4)) << "a vertex format draws again";

    // A vertex format is current by now, so the deleted shader is not the one in use. Afterwards
    // the stale handle is refused both for setting and for a second deletion.
    EXPECT_EQ(D3D_OK, m_device->deleteVertexShader(handle));
    EXPECT_EQ(D3DERR_INVALIDCALL, m_device->setVertexShader(handle)) << "deleted";
    EXPECT_EQ(D3DERR_INVALIDCALL, m_device->deleteVertexShader(handle));
}

// Each case breaks either the declaration or the code and pairs it with a good counterpart, so the
// refusal has one cause.
TEST_F(D3D8Face, BrokenShadersAreRefused) {
    const uint32_t good[] = {D3DVSD_STREAM(0), D3DVSD_REG(0, D3DVSDT_FLOAT3), D3DVSD_END()};
    const uint32_t badType[] = {D3DVSD_STREAM(0), D3DVSD_REG(0, 9), D3DVSD_END()};
    const uint32_t badToken[] = {D3DVSD_STREAM(0), 0x70000000u, D3DVSD_END()};
    // 300 valid register tokens and no end: the reader has to give up at a limit of its own before
    // it runs off the vector.
    std::vector<uint32_t> endless(300, D3DVSD_REG(0, D3DVSDT_FLOAT3));
    const uint32_t code[] = {0xFFFE0101u, D3DVS_END()};
    // One token more than 65536, none of them an end token, for the same reason as the endless
    // declaration.
    std::vector<uint32_t> endlessCode((1u << 16) + 1, 0);
    struct Case {
        const char* name;
        const uint32_t* declaration;
        const uint32_t* code;
    };
    const Case cases[] = {
        {"register type", badType, code},
        {"unknown token", badToken, code},
        {"declaration without an end", endless.data(), code},
        {"no declaration", nullptr, code},
        {"no code", good, nullptr},
        {"code without an end", good, endlessCode.data()},
    };
    for (const Case& c : cases) {
        uint32_t handle = 0;
        EXPECT_EQ(D3DERR_INVALIDCALL, m_device->createVertexShader(c.declaration, c.code, &handle, 0))
            << c.name;
    }
    uint32_t pixel = 0;
    EXPECT_EQ(D3DERR_INVALIDCALL, m_device->createPixelShader(endlessCode.data(), &pixel));
    ASSERT_EQ(D3D_OK, m_device->createPixelShader(code, &pixel));
    EXPECT_EQ(D3D_OK, m_device->setPixelShader(pixel));
    EXPECT_EQ(D3DERR_INVALIDCALL, m_device->setPixelShader(pixel + 1)) << "unknown handle";
    // Handle 0 unbinds the shader, so it is no longer current when it is deleted.
    EXPECT_EQ(D3D_OK, m_device->setPixelShader(0));
    EXPECT_EQ(D3D_OK, m_device->deletePixelShader(pixel));
}

// Checks copyRects and its refusals first, then follows the cleared frame through a present into
// the front buffer.
TEST_F(D3D8Face, CopyRectsAndTheFrontBufferReadWhatWasDrawn) {
    ASSERT_EQ(D3D_OK, m_device->setVertexShader(D3DFVF_XYZRHW | D3DFVF_DIFFUSE));
    m_device->clear(0, nullptr, D3DCLEAR_TARGET, 0xFF102030u, 1.0f, 0);
    EXPECT_EQ(0xFF102030u, backBufferPixel(15, 15));

    IDirect3DSurface8* backBuffer = nullptr;
    IDirect3DSurface8* small = nullptr;
    IDirect3DSurface8* other = nullptr;
    ASSERT_EQ(D3D_OK, m_device->getBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &backBuffer));
    ASSERT_EQ(D3D_OK, m_device->createImageSurface(4, 4, D3DFMT_X8R8G8B8, &small));
    ASSERT_EQ(D3D_OK, m_device->createImageSurface(16, 16, D3DFMT_R5G6B5, &other));
    // The part is 6 - 2 = 4 pixels wide and high and just fills the 4 x 4 surface from the origin.
    // Moved to (2, 2) it would end at 2 + 4 = 6, and an 8 x 8 part is too large at any point.
    const SRect inside = {2, 2, 6, 6};
    const SRect tooLarge = {0, 0, 8, 8};
    const SSurfacePoint origin = {0, 0};
    const SSurfacePoint offside = {2, 2};
    struct Case {
        const char* name;
        IDirect3DSurface8* dest;
        const SRect* rect;
        const SSurfacePoint* point;
        TResult expected;
    };
    const Case cases[] = {
        {"a part to the origin", small, &inside, &origin, D3D_OK},
        {"a part larger than the destination", small, &tooLarge, &origin, D3DERR_INVALIDCALL},
        {"a part pushed out of the destination", small, &inside, &offside, D3DERR_INVALIDCALL},
        {"another format", other, nullptr, nullptr, D3DERR_INVALIDCALL},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.expected, m_device->copyRects(backBuffer, c.rect, c.rect ? 1 : 0, c.dest, c.point))
            << c.name;
    }
    SLockedRect locked;
    ASSERT_EQ(D3D_OK, small->lockRect(&locked, nullptr, D3DLOCK_READONLY));
    // The last pixel of the first row, at byte 12, shows that the full width of the part arrived.
    EXPECT_EQ(0xFF102030u, tov::video::readPixel32(static_cast<const uint8_t*>(locked.bits) + 4 * 3));
    small->unlockRect();

    // Presented, the frame reaches the front buffer, the desktop's size while windowed.
    m_device->endScene();
    ASSERT_EQ(D3D_OK, m_device->present(nullptr, nullptr, 0, nullptr));
    const SAdapterProfile profile = getDefaultAdapterProfile();
    IDirect3DSurface8* front = nullptr;
    ASSERT_EQ(D3D_OK, m_device->createImageSurface(profile.displayMode.width, profile.displayMode.height,
                                                   D3DFMT_A8R8G8B8, &front));
    EXPECT_EQ(D3DERR_INVALIDCALL, m_device->getFrontBuffer(small)) << "not the desktop's size";
    ASSERT_EQ(D3D_OK, m_device->getFrontBuffer(front));
    ASSERT_EQ(D3D_OK, front->lockRect(&locked, nullptr, D3DLOCK_READONLY));
    // The colour alone is compared; setting the alpha bits takes whatever alpha the front buffer
    // delivers out of the check.
    EXPECT_EQ(0xFF102030u, tov::video::readPixel32(static_cast<const uint8_t*>(locked.bits)) | 0xFF000000u);
    front->unlockRect();
    m_device->beginScene();
    for (IDirect3DSurface8* surface : {backBuffer, small, other, front}) {
        surface->release();
    }
}

// Direct3D 8 sets target and depth buffer in one call. The test switches both, drops the depth
// buffer, restores the screen and then checks what stands in the way of a reset.
TEST_F(D3D8Face, ARenderTargetIsSetWithItsDepthBuffer) {
    IDirect3DTexture8* texture = nullptr;
    ASSERT_EQ(D3D_OK, m_device->createTexture(8, 8, 1, D3DUSAGE_RENDERTARGET, D3DFMT_X8R8G8B8,
                                              D3DPOOL_DEFAULT, &texture));
    IDirect3DSurface8* level = nullptr;
    IDirect3DSurface8* depth = nullptr;
    IDirect3DSurface8* screen = nullptr;
    ASSERT_EQ(D3D_OK, texture->getSurfaceLevel(0, &level));
    ASSERT_EQ(D3D_OK, m_device->getDepthStencilSurface(&depth));
    ASSERT_EQ(D3D_OK, m_device->getRenderTarget(&screen));
    ASSERT_EQ(D3D_OK, m_device->setRenderTarget(level, depth));
    IDirect3DSurface8* current = nullptr;
    ASSERT_EQ(D3D_OK, m_device->getRenderTarget(&current));
    // The same interface pointer has to come back, with a reference of its own that is released
    // next.
    EXPECT_EQ(level, current);
    current->release();
    // Without a depth buffer the target stays and nothing is depth-tested.
    ASSERT_EQ(D3D_OK, m_device->setRenderTarget(nullptr, nullptr));
    EXPECT_EQ(D3DERR_NOTAVAILABLE, m_device->getDepthStencilSurface(&current));
    // Puts the back buffer in place again, so the texture's level is no longer bound when its
    // references are given up.
    ASSERT_EQ(D3D_OK, m_device->setRenderTarget(screen, depth));

    // Held surfaces and a live render target keep a reset from happening.
    SPresentParameters8 params = windowedParams8(16, 16);
    EXPECT_EQ(D3DERR_INVALIDCALL, m_device->reset(&params));
    for (IDirect3DSurface8* surface : {level, depth, screen}) {
        surface->release();
    }
    texture->release();
    m_device->endScene();
    // A zero width alone is enough to be filled in; the height stays as given.
    params.backBufferWidth = 0;
    EXPECT_EQ(D3D_OK, m_device->reset(&params));
    EXPECT_EQ(getDefaultAdapterProfile().windowWidth, params.backBufferWidth)
        << "filled as creation fills it";
    m_device->beginScene();
}

} // namespace

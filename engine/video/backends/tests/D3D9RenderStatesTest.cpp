/*
 * Draws quads through a Direct3D 9 driver and checks which device calls come out, as text lines
 * recorded around a call. Expected lines are built from the same state names and values, then
 * compared as a whole list or counted. The driver sends only what differs from the material it
 * applied before, so what a draw records depends on the draws ahead of it. Several tests therefore
 * make an unrecorded draw first to put the device in a known state. The fixture keeps a frame open
 * around the test body and lends it one small texture.
 */
#include "engine/video/DeviceTexture.h"
#include "engine/video/Light.h"
#include "engine/video/Material.h"
#include "engine/video/QuadBatcher.h"
#include "engine/video/SoftwareImage.h"
#include "engine/video/backends/D3D9Driver.h"
#include "engine/video/backends/D3DMaterialRenderers.h"
#include "tests/support/D3D9DriverSetup.h"
#include "tests/support/LogCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using namespace tov;
using namespace tov::host::d3d;
using tov::core::CVector2d;
using tov::test::CD3D9TestDriver;
using tov::test::CD3D9TestEnvironment;
using tov::video::CColor;
using tov::video::CMaterial;

// Builds the exact text of a recorded render state call, with the value in decimal. The tests
// compare whole strings, so a change to the recorder's spacing or naming has to be made here too.
std::string renderState(uint32_t state, uint32_t value) {
    return std::string("SetRenderState(") + getRenderStateName(state) + ", " + std::to_string(value) + ")";
}

// The stage number comes first, then the state's name, then the value. Flags and operations such
// as D3DTA_DIFFUSE appear as plain decimal numbers.
std::string stageState(uint32_t stage, uint32_t state, uint32_t value) {
    return "SetTextureStageState(" + std::to_string(stage) + ", " + getStageStateName(state) + ", " +
           std::to_string(value) + ")";
}

// Has the shape of the stage state line, but takes its names from the sampler state table, as
// Direct3D 9 numbers the two kinds separately.
std::string samplerState(uint32_t sampler, uint32_t state, uint32_t value) {
    return "SetSamplerState(" + std::to_string(sampler) + ", " + getSamplerStateName(state) + ", " +
           std::to_string(value) + ")";
}

// The state calls among lines (render, stage and sampler states, textures, materials, transforms,
// vertex formats).
std::vector<std::string> stateCalls(const std::vector<std::string>& lines) {
    std::vector<std::string> states;
    for (const std::string& line : lines) {
        // Searching backwards from position 0 can match only at the start of the line, so each
        // test is a prefix test. The filter works by exclusion: a new kind of call that is not a
        // draw, a clear or a frame call counts as a state. "Draw" also covers the longer names,
        // such as DrawIndexedPrimitiveUP.
        if (line.rfind("Draw", 0) != 0 && line.rfind("Clear", 0) != 0 && line.rfind("BeginScene", 0) != 0 &&
            line.rfind("EndScene", 0) != 0 && line.rfind("Present", 0) != 0) {
            states.push_back(line);
        }
    }
    return states;
}

// Each test gets its own device and driver, with a frame already begun, so no state is carried
// over from one test to the next.
class D3D9RenderStates : public testing::Test {
protected:
    void SetUp() override {
        // A fatal failure here makes GoogleTest skip the test body, which uses the driver without
        // checking it.
        ASSERT_TRUE(m_driver.get());
        video::CSoftwareImage* image = new video::CSoftwareImage(
            content::CCreationParams(), video::COLOR_FORMAT_A8R8G8B8, core::CSize(2, 2));
        image->fill(CColor(0xFFFFFFFFu));
        m_texture = m_driver->createDeviceTexture(image);
        // Gives up the fixture's own reference once the texture exists; the image is not used here
        // again.
        image->release();
        ASSERT_TRUE(m_driver->beginFrame(true, true, CColor(0xFF000000u)));
    }
    void TearDown() override {
        // GoogleTest runs TearDown even when SetUp failed, so the driver may be missing and the
        // texture still null.
        if (m_driver.get()) {
            m_driver->endFrame();
        }
        releaseContent(m_texture);
    }

    // Apart from these three fields the material keeps its defaults, so two materials of the same
    // type are equal and a test can change one field to see what that field alone sends. Lighting
    // is off, which keeps it out of the recorded states.
    CMaterial makeMaterial(uint32_t type) const {
        CMaterial material;
        material.materialType = type;
        material.layers[0].texture = m_texture;
        material.lighting = false;
        return material;
    }

    // Declared before the driver, so it is constructed first and destroyed last; the driver lives
    // entirely inside the environment.
    CD3D9TestEnvironment m_environment;
    CD3D9TestDriver m_driver;
    // A plain pointer holding one reference, given back in TearDown while the driver still exists.
    video::IDeviceTexture* m_texture = nullptr;
};

TEST_F(D3D9RenderStates, AnEqualMaterialSendsNoState) {
    const CMaterial material = makeMaterial(video::MATERIAL_SPRITE_COLOR_MODULATE);
    // This draw sends the states and is not recorded. The recorded one after it has the same
    // material and so nothing left to change.
    m_driver.drawBatch(material);
    const std::vector<std::string> lines = m_driver.record([&] { m_driver.drawBatch(material); });
    EXPECT_EQ(stateCalls(lines), std::vector<std::string>{});
    // Shows that the quad was really drawn; without this, a draw that did nothing would also give
    // an empty state list.
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "DrawIndexedPrimitiveUP(4, 4, 2, 60)"), 1);
}

TEST_F(D3D9RenderStates, TheAdditiveFlagResendsTheSpriteBlock) {
    CMaterial material = makeMaterial(video::MATERIAL_SPRITE_COLOR_MODULATE);
    m_driver.drawBatch(material);
    material.additiveBlending = true;
    // Only the destination blend differs from the draw before, yet the whole block is expected,
    // stage 1 being switched off included. The vectors are compared element by element, so the
    // order of the calls counts as well.
    const std::vector<std::string> expected = {
        renderState(D3DRS_ALPHABLENDENABLE, 1),         renderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA),
        renderState(D3DRS_DESTBLEND, D3DBLEND_ONE),     stageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE),
        stageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE), stageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE),
        stageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE), stageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE),
        stageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE), stageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE),
        stageState(1, D3DTSS_ALPHAOP, D3DTOP_DISABLE),
    };
    EXPECT_EQ(stateCalls(m_driver.record([&] { m_driver.drawBatch(material); })), expected);
    material.additiveBlending = false;
    const std::vector<std::string> back = stateCalls(m_driver.record([&] { m_driver.drawBatch(material); }));
    ASSERT_EQ(back.size(), expected.size());
    // Index 2 is the place of the destination blend in the block above. Clearing the flag sends a
    // block of the same length, with the inverse source alpha back in that place.
    EXPECT_EQ(back[2], renderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA));
}

TEST_F(D3D9RenderStates, AlphaChannelReferenceComesFromTheFirstParameter) {
    struct Case {
        float parameter;
        uint32_t reference;
    };
    // The reference is the parameter times 255, cut to an integer: 0.5 gives 127.5 and so 127, 0.2
    // gives 51, 1.0 gives 255. Zero gives 127 too, the same as one half. With 0.0 and 0.5 next to
    // each other, the second draw must send its block although the reference stays the same.
    const Case cases[] = {{0.0f, 127}, {0.5f, 127}, {0.2f, 51}, {1.0f, 255}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "parameter " << c.parameter);
        CMaterial material = makeMaterial(video::MATERIAL_TRANS_ALPHACH);
        // A different parameter each time: the block is sent again for it.
        material.firstParameter = c.parameter;
        const std::vector<std::string> lines = m_driver.record([&] { m_driver.drawBatch(material); });
        EXPECT_EQ(std::count(lines.begin(), lines.end(), renderState(D3DRS_ALPHAREF, c.reference)), 1);
        EXPECT_EQ(std::count(lines.begin(), lines.end(), renderState(D3DRS_ALPHATESTENABLE, 1)), 1);
    }
}

TEST_F(D3D9RenderStates, DepthComparisonAndWrapModes) {
    struct DepthCase {
        uint8_t depthTest;
        std::vector<std::string> expected;
    };
    // Zero turns the depth test off and sends no comparison. The values 1, 3 and 7 send the enable
    // and then the function, and 8 sends neither.
    const DepthCase depthCases[] = {
        {0, {renderState(D3DRS_ZENABLE, 0)}},
        {1, {renderState(D3DRS_ZENABLE, 1), renderState(D3DRS_ZFUNC, D3DCMP_LESSEQUAL)}},
        {3, {renderState(D3DRS_ZENABLE, 1), renderState(D3DRS_ZFUNC, D3DCMP_LESS)}},
        {7, {renderState(D3DRS_ZENABLE, 1), renderState(D3DRS_ZFUNC, D3DCMP_ALWAYS)}},
        {8, {}},
    };
    for (const DepthCase& c : depthCases) {
        SCOPED_TRACE(testing::Message() << "depth test " << int(c.depthTest));
        CMaterial material = makeMaterial(video::MATERIAL_SOLID);
        // Draws first with some other depth test, so that the recorded draw has a change to apply.
        // For 3, 7 and 8 that is 1, which means the enable is expected again although the test was
        // already on.
        material.depthTest = c.depthTest == 1 ? 0 : 1;
        m_driver.drawBatch(material);
        material.depthTest = c.depthTest;
        std::vector<std::string> lines = stateCalls(m_driver.record([&] { m_driver.drawBatch(material); }));
        // Keeps every line naming a state that starts with D3DRS_Z. That includes the depth write
        // state, so a write change sent along with the comparison would fail the test.
        lines.erase(
            std::remove_if(lines.begin(), lines.end(),
                           [](const std::string& line) { return line.find("D3DRS_Z") == std::string::npos; }),
            lines.end());
        EXPECT_EQ(lines, c.expected);
    }
    struct WrapCase {
        uint8_t wrap;
        uint32_t address;
    };
    // Neighbouring cases have different address modes, so each draw has something to send. Both 1
    // and 2 clamp, and 9 ends up as wrap, like 0.
    const WrapCase wrapCases[] = {{1, D3DTADDRESS_CLAMP},  {0, D3DTADDRESS_WRAP},   {2, D3DTADDRESS_CLAMP},
                                  {3, D3DTADDRESS_BORDER}, {4, D3DTADDRESS_MIRROR}, {9, D3DTADDRESS_WRAP}};
    for (const WrapCase& c : wrapCases) {
        SCOPED_TRACE(testing::Message() << "wrap " << int(c.wrap));
        CMaterial material = makeMaterial(video::MATERIAL_SOLID);
        material.layers[0].wrapMode = c.wrap;
        const std::vector<std::string> lines = m_driver.record([&] { m_driver.drawBatch(material); });
        EXPECT_EQ(std::count(lines.begin(), lines.end(), samplerState(0, D3DSAMP_ADDRESSU, c.address)), 1);
        EXPECT_EQ(std::count(lines.begin(), lines.end(), samplerState(0, D3DSAMP_ADDRESSV, c.address)), 1);
    }
}

TEST_F(D3D9RenderStates, ColourWriteMaskAndFilters) {
    struct MaskCase {
        uint8_t mask;
        uint32_t expected;
    };
    // The engine's mask bits are paired with the device's by name, one channel at a time, so
    // swapped channels would show. The combined case shows that the bits add up.
    const MaskCase maskCases[] = {
        {video::COLOR_WRITE_RED, D3DCOLORWRITEENABLE_RED},
        {video::COLOR_WRITE_GREEN, D3DCOLORWRITEENABLE_GREEN},
        {video::COLOR_WRITE_BLUE, D3DCOLORWRITEENABLE_BLUE},
        {video::COLOR_WRITE_ALPHA, D3DCOLORWRITEENABLE_ALPHA},
        {video::COLOR_WRITE_RED | video::COLOR_WRITE_ALPHA,
         D3DCOLORWRITEENABLE_RED | D3DCOLORWRITEENABLE_ALPHA},
        {15, 0xF},
    };
    for (const MaskCase& c : maskCases) {
        SCOPED_TRACE(testing::Message() << "mask " << int(c.mask));
        CMaterial material = makeMaterial(video::MATERIAL_SOLID);
        material.colorWriteMask = c.mask;
        const std::vector<std::string> lines = m_driver.record([&] { m_driver.drawBatch(material); });
        EXPECT_EQ(std::count(lines.begin(), lines.end(), renderState(D3DRS_COLORWRITEENABLE, c.expected)), 1);
    }
    CMaterial material = makeMaterial(video::MATERIAL_SOLID);
    // Without bilinear filtering the magnification filter is point and no mip level is blended.
    material.layers[0].bilinear = false;
    const std::vector<std::string> point = m_driver.record([&] { m_driver.drawBatch(material); });
    EXPECT_EQ(std::count(point.begin(), point.end(), samplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_POINT)), 1);
    EXPECT_EQ(std::count(point.begin(), point.end(), samplerState(0, D3DSAMP_MIPFILTER, D3DTEXF_NONE)), 1);
    // Bilinear stays off here, so the linear filters expected below come from the trilinear flag
    // alone.
    material.layers[0].trilinear = true;
    const std::vector<std::string> trilinear = m_driver.record([&] { m_driver.drawBatch(material); });
    EXPECT_EQ(
        std::count(trilinear.begin(), trilinear.end(), samplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR)),
        1);
    EXPECT_EQ(
        std::count(trilinear.begin(), trilinear.end(), samplerState(0, D3DSAMP_MIPFILTER, D3DTEXF_LINEAR)),
        1);
}

TEST_F(D3D9RenderStates, TransparentTypesDrawWithoutDepthWritesAndSolidOnesWriteAgain) {
    // Leaves depth writes on, so the transparent draw after it has to switch them off, and the
    // last solid draw has to switch them on again.
    m_driver.drawBatch(makeMaterial(video::MATERIAL_SOLID));
    const std::vector<std::string> transparent =
        m_driver.record([&] { m_driver.drawBatch(makeMaterial(video::MATERIAL_TRANS_VERTEX_ALPHA)); });
    EXPECT_EQ(std::count(transparent.begin(), transparent.end(), renderState(D3DRS_ZWRITEENABLE, 0)), 1);
    const std::vector<std::string> solid =
        m_driver.record([&] { m_driver.drawBatch(makeMaterial(video::MATERIAL_SOLID)); });
    EXPECT_EQ(std::count(solid.begin(), solid.end(), renderState(D3DRS_ZWRITEENABLE, 1)), 1);
}

TEST_F(D3D9RenderStates, ATypeWithoutRendererKeepsTheStatesBefore) {
    m_driver.drawBatch(makeMaterial(video::MATERIAL_SPRITE_COLOR_MODULATE));
    // The type has a number but no renderer: the lookup gives null, while the name lookup still
    // gives a usable string.
    EXPECT_EQ(m_driver->getMaterialRenderer(video::MATERIAL_LIGHTMAP), nullptr);
    EXPECT_STREQ(m_driver->getMaterialRendererName(video::MATERIAL_LIGHTMAP), "null");
    EXPECT_STREQ(m_driver->getMaterialRendererName(video::MATERIAL_SPRITE_COLOR_MODULATE),
                 "sprite_color_modulate");
    EXPECT_EQ(m_driver->getMaterialRendererCount(), 27u);
    // Sets the material and the 2D mode directly, without a quad, so the record holds just what
    // the mode change sends. It must succeed and send nothing, leaving the sprite's states on the
    // device.
    m_driver->setMaterial(makeMaterial(video::MATERIAL_LIGHTMAP));
    std::vector<std::string> lines;
    lines = m_driver.record([&] { EXPECT_TRUE(m_driver->setRenderMode2D()); });
    EXPECT_EQ(stateCalls(lines), std::vector<std::string>{});
}

TEST_F(D3D9RenderStates, EveryTargetSwitchAndImageDrawGivesTheBatchItsOwnProjection) {
    const CMaterial material = makeMaterial(video::MATERIAL_SPRITE_COLOR_MODULATE);
    m_driver.drawBatch(material);
    core::CRefHolder<video::IDeviceTexture> target(
        m_driver->createRenderTargetTexture(core::CSize(32, 32), video::COLOR_FORMAT_A8R8G8B8));
    // The recorded line names only the kind of transform and not its matrix, so the test counts
    // how often the projection is sent and does not check its values.
    const std::string projection = "SetTransform(" + std::to_string(D3DTS_PROJECTION) + ")";
    auto projections = [&](const std::vector<std::string>& lines) {
        return std::count(lines.begin(), lines.end(), projection);
    };
    ASSERT_TRUE(m_driver->setRenderTarget(target.get(), true, false, CColor(0)));
    EXPECT_EQ(projections(m_driver.record([&] { m_driver.drawBatch(material); })), 1);
    // The target is the same as for the draw before, so the projection is still valid and is not
    // sent twice.
    EXPECT_EQ(projections(m_driver.record([&] { m_driver.drawBatch(material); })), 0);
    // Null goes back to the screen. This also leaves the texture unused as a target before its
    // holder releases it at the end of the test.
    ASSERT_TRUE(m_driver->setRenderTarget(nullptr, false, false, CColor(0)));
    EXPECT_EQ(projections(m_driver.record([&] { m_driver.drawBatch(material); })), 1);
    // An image draw puts identity transforms on the device; the next batch sets its own again.
    m_driver->drawImage(m_texture, core::CPoint2d(0, 0), core::CRect<int32_t>(0, 0, 2, 2), nullptr,
                        CColor(0xFFFFFFFFu), true);
    EXPECT_EQ(projections(m_driver.record([&] { m_driver.drawBatch(material); })), 1);
}

TEST_F(D3D9RenderStates, ClipPlanesAndLights) {
    video::SPlane plane;
    plane.normal = core::CVector3d(1, 0, 0);
    plane.distance = 2.0f;
    // Index 6 is refused, while index 1 below is accepted.
    EXPECT_FALSE(m_driver->setClipPlane(6, plane, true));
    const std::vector<std::string> lines =
        m_driver.record([&] { EXPECT_TRUE(m_driver->setClipPlane(1, plane, true)); });
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "SetClipPlane(1)"), 1);
    uint32_t enabled = 0;
    m_driver.device()->getRenderState(D3DRS_CLIPPLANEENABLE, &enabled);
    // The enable state is a bit mask with one bit per plane: plane 1 is 1 << 1, which is 2.
    // Disabling it below clears the bit and leaves 0.
    EXPECT_EQ(enabled, 2u);
    float stored[4] = {};
    m_driver.device()->getClipPlane(1, stored);
    // The device holds a plane as four floats, the normal first and the distance last, here 1, 0,
    // 0, 2.
    EXPECT_FLOAT_EQ(stored[0], 1.0f);
    EXPECT_FLOAT_EQ(stored[3], 2.0f);
    m_driver->enableClipPlane(1, false);
    m_driver.device()->getRenderState(D3DRS_CLIPPLANEENABLE, &enabled);
    EXPECT_EQ(enabled, 0u);

    video::CLight light;
    light.type = video::LIGHT_SPOT;
    // The returned index counts up from 0 and is the number the light has in the LightEnable lines
    // below.
    EXPECT_EQ(m_driver->addLight(light), 0);
    EXPECT_EQ(m_driver->addLight(light), 1);
    EXPECT_EQ(m_driver->getMaxLightCount(), 8u);
    const std::vector<std::string> removed = m_driver.record([&] { m_driver->removeAllLights(); });
    // Compares the full record: one call to switch off each light that was added, in index order,
    // and nothing for the other slots of the eight.
    EXPECT_EQ(removed, (std::vector<std::string>{"LightEnable(0, 0)", "LightEnable(1, 0)"}));
    EXPECT_EQ(m_driver->getLightCount(), 0u);
}

} // namespace

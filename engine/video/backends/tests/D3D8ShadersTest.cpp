// The shader materials of the Direct3D 8 driver with the stand-in's assembler, which assembles
// nothing, and the vertex declarations its shaders are made with.

#include "engine/video/Material.h"
#include "engine/video/ShaderServices.h"
#include "engine/video/Vertex.h"
#include "engine/video/backends/D3D8Driver.h"
#include "engine/video/backends/D3D8ShaderRenderer.h"
#include "tests/support/D3D8DriverSetup.h"
#include "tests/support/LogCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using namespace tov;
using namespace tov::host::d3d;
using tov::test::CD3D8TestDriver;
using tov::test::CD3DTestEnvironment;
using tov::test::CLogCapture;

// Every attempt to add a material must return -1 and log exactly one line, and the renderer count
// taken at the start must be unchanged afterwards, so a failed attempt leaves no renderer
// registered.
TEST(D3D8Shaders, WithoutAnAssemblerNoShaderMaterialIsMade) {
    CD3DTestEnvironment environment;
    CD3D8TestDriver driver;
    ASSERT_TRUE(driver.get());
    video::IShaderServices* services = driver->getShaderServices();
    // The driver is its own shader service. The cast to the interface makes both sides the same
    // pointer type, with any base class offset applied.
    ASSERT_EQ(services, static_cast<video::IShaderServices*>(driver.get()));
    const uint32_t renderers = driver->getMaterialRendererCount();
    struct Case {
        const char* name;
        const char* vertex;
        const char* pixel;
        const char* line;
    };
    // With both programs given, the vertex shader is tried first and its failure ends the attempt,
    // so no line about the pixel shader follows.
    const Case cases[] = {
        {"both programs", "vs.1.1", "ps.1.1", "INF: Could not create vertex shader."},
        {"a pixel program only", nullptr, "ps.1.1", "INF: Could not create pixel shader."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CLogCapture capture;
        EXPECT_EQ(services->addProgramMaterial(c.vertex, c.pixel, nullptr, video::MATERIAL_SOLID, 0), -1);
        EXPECT_EQ(capture.lines(), std::vector<std::string>{c.line});
    }
    {
        CLogCapture capture;
        // High level programs are turned down with a different line from the one for a failed
        // assembly, though the answer is still -1.
        EXPECT_EQ(services->addHighLevelProgramMaterial("float4 main() : POSITION { return 0; }", "main", 1,
                                                        nullptr, nullptr, 0, nullptr, video::MATERIAL_SOLID,
                                                        0),
                  -1);
        EXPECT_EQ(capture.lines(),
                  std::vector<std::string>{
                      "INF: High level shader materials not available (yet) in this driver, sorry"});
    }
    EXPECT_EQ(driver->getMaterialRendererCount(), renderers);

    // Constants by name do not exist on this face; by register they go to the device.
    const float values[8] = {};
    {
        CLogCapture capture;
        EXPECT_FALSE(driver->setVertexConstantByName("tint", values, 4));
        EXPECT_FALSE(driver->setPixelConstantByName("tint", values, 4));
        EXPECT_EQ(capture.lines(),
                  std::vector<std::string>(2, "INF: Cannot set constant, no HLSL supported in D3D8"));
    }
    // The arguments are the data, the first register and the number of registers. Two registers of
    // four floats use all eight values. The third call has null data and must not reach the
    // device, which is why only two calls are expected.
    const std::vector<std::string> calls = driver.record([&] {
        driver->setVertexConstants(values, 3, 2);
        driver->setPixelConstants(values, 1, 1);
        driver->setVertexConstants(nullptr, 0, 1);
    });
    EXPECT_EQ(calls,
              (std::vector<std::string>{"SetVertexShaderConstant(3, 2)", "SetPixelShaderConstant(1, 1)"}));
}

// A vertex shader's declaration reads stream 0 as the engine's record of its vertex kind, one
// register a field, so that its size is the record's.
TEST(D3D8Shaders, DeclarationsFollowTheRecordOfTheVertexKind) {
    struct Case {
        uint32_t kind;
        std::vector<uint32_t> types;
    };
    // Kind 7 gets the same declaration as VERTEX_2D, and its size must agree: 12 + 4 + 8 = 24
    // bytes.
    const Case cases[] = {
        {video::VERTEX_2D, {D3DVSDT_FLOAT3, D3DVSDT_D3DCOLOR, D3DVSDT_FLOAT2}},
        {video::VERTEX_2D_TWO_COORDS, {D3DVSDT_FLOAT3, D3DVSDT_D3DCOLOR, D3DVSDT_FLOAT2, D3DVSDT_FLOAT2}},
        {video::VERTEX_STANDARD, {D3DVSDT_FLOAT3, D3DVSDT_FLOAT3, D3DVSDT_D3DCOLOR, D3DVSDT_FLOAT2}},
        {video::VERTEX_TWO_COORDS,
         {D3DVSDT_FLOAT3, D3DVSDT_FLOAT3, D3DVSDT_D3DCOLOR, D3DVSDT_FLOAT2, D3DVSDT_FLOAT2}},
        {video::VERTEX_TANGENTS,
         {D3DVSDT_FLOAT3, D3DVSDT_FLOAT3, D3DVSDT_D3DCOLOR, D3DVSDT_FLOAT2, D3DVSDT_FLOAT3, D3DVSDT_FLOAT3}},
        {7, {D3DVSDT_FLOAT3, D3DVSDT_D3DCOLOR, D3DVSDT_FLOAT2}},
    };
    // Indexed by the D3DVSDT values, which run from FLOAT1 at 0 through FLOAT4 at 3 to D3DCOLOR at
    // 4. VERTEX_STANDARD therefore adds up to 12 + 12 + 4 + 8 = 36 bytes.
    const uint32_t bytesOf[] = {4, 8, 12, 16, 4};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "kind " << c.kind);
        std::vector<uint32_t> expected = {D3DVSD_STREAM(0)};
        uint32_t bytes = 0;
        for (uint32_t i = 0; i < c.types.size(); ++i) {
            // Registers are numbered by the field's position, so a field added in the middle of a
            // record moves the registers of all fields after it, and shaders written for the old
            // numbers would read the wrong data.
            expected.push_back(D3DVSD_REG(i, c.types[i]));
            bytes += bytesOf[c.types[i]];
        }
        expected.push_back(D3DVSD_END());
        EXPECT_EQ(video::makeD3D8VertexDeclaration(c.kind), expected);
        // The declaration carries no stride, so a size that differs from the record's would make
        // the fields drift further with every vertex.
        EXPECT_EQ(bytes, video::getVertexSize(c.kind));
    }
}

} // namespace

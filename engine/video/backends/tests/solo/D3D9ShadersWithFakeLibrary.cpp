// The shader materials of the Direct3D 9 driver over a fake D3DX library with canned answers. A
// program of its own: the library functions once found are the process's.

#include "engine/video/Material.h"
#include "engine/video/MaterialRenderer.h"
#include "engine/video/QuadBatcher.h"
#include "engine/video/RenderStateServices.h"
#include "engine/video/ShaderServices.h"
#include "engine/video/backends/D3D9Driver.h"
#include "tests/support/D3D9DriverSetup.h"
#include "tests/support/FakeD3DX.h"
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
using tov::test::CFakeD3DX;
using tov::test::CLogCapture;
using tov::test::CRecordingConstantsCallback;
using tov::test::SFakeD3DXAnswer;
using tov::video::CColor;
using tov::video::CMaterial;

CMaterial materialOf(uint32_t type) {
    CMaterial material;
    material.materialType = type;
    return material;
}

using tov::test::countLine;

// Gives each test a new driver and a reset fake library. The fake module is not unregistered
// afterwards, because the library functions stay with the process once they are found.
class D3D9ShadersWithFakeLibrary : public testing::Test {
protected:
    void SetUp() override {
        // Comes before any shader is added, since the library functions are looked up by name and
        // have to be found in the fake module.
        CFakeD3DX::registerModule();
        CFakeD3DX::reset();
        ASSERT_TRUE(m_driver.get());
        m_services = m_driver->getShaderServices();
    }

    // Built before the driver and destroyed after it, as members go in reverse order.
    CD3D9TestEnvironment m_environment;
    CD3D9TestDriver m_driver;
    video::IShaderServices* m_services = nullptr;
};

TEST_F(D3D9ShadersWithFakeLibrary, NewMaterialsTakeTheNextFreeIndices) {
    EXPECT_EQ(m_services->addProgramMaterial("vs.1.1", "ps.1.1", nullptr, video::MATERIAL_SOLID, 0), 29);
    // The targets are numbers that the driver turns into profile names: 1 becomes vs_2_0 and 6
    // becomes ps_2_b, as the recorded calls below show.
    EXPECT_EQ(m_services->addHighLevelProgramMaterial("vertex", "main", 1, "pixel", "main", 6, nullptr,
                                                      video::MATERIAL_SOLID, 0),
              30);
    EXPECT_EQ(m_driver->getMaterialRendererCount(), 31u);
    // The first program material went to 29, past the 27 renderers present before; the skipped
    // index 27 holds a renderer named "null".
    EXPECT_STREQ(m_driver->getMaterialRendererName(27), "null");
    // The order counts as well: assembly for the first material, then for the second the vertex
    // program before the pixel program.
    EXPECT_EQ(CFakeD3DX::calls(),
              (std::vector<std::string>{"D3DXAssembleShader", "D3DXAssembleShader",
                                        "D3DXCompileShader main vs_2_0", "D3DXCompileShader main ps_2_b"}));
}

TEST_F(D3D9ShadersWithFakeLibrary, TheRendererSetsItsProgramsAndAsksForConstants) {
    // The test keeps its own reference to read the records after the draw, and gives it up with
    // release() at the end.
    CRecordingConstantsCallback* callback = new CRecordingConstantsCallback;
    const int32_t type =
        m_services->addProgramMaterial("vs.1.1", "ps.1.1", callback, video::MATERIAL_SOLID, 7);
    ASSERT_EQ(type, 29);
    ASSERT_TRUE(m_driver->beginFrame(true, true, CColor(0)));
    const std::vector<std::string> lines =
        m_driver.record([&] { m_driver.drawBatch(materialOf(uint32_t(type))); });
    EXPECT_EQ(countLine(lines, "SetVertexShader(1)"), 1u);
    EXPECT_EQ(countLine(lines, "SetPixelShader(1)"), 1u);
    // One vector from register 0, uploaded once for the single draw; the user data 7 is therefore
    // recorded once too.
    EXPECT_EQ(countLine(lines, "SetVertexShaderConstantF(0, 1)"), 1u);
    EXPECT_EQ(callback->materialsSet, std::vector<uint32_t>{29});
    EXPECT_EQ(callback->userDatas, std::vector<int32_t>{7});
    EXPECT_FALSE(m_driver->getMaterialRenderer(29)->isTransparent());

    // In 3D the next material's type takes the programs off again.
    CMaterial shaded;
    shaded.materialType = 29;
    m_driver->setMaterial(shaded);
    // Puts the programs on the device first; the recorded switch further down then has something
    // to clear.
    ASSERT_TRUE(m_driver->setRenderMode3D());
    CMaterial plain;
    m_driver->setMaterial(plain);
    const std::vector<std::string> off = m_driver.record([&] { m_driver->setRenderMode3D(); });
    // Direct3D 9 sets the vertex format with a call of its own, which does not remove a vertex
    // shader. Both programs therefore have to be cleared explicitly, unlike in Direct3D 8, where
    // the format takes the shader's place.
    EXPECT_EQ(countLine(off, "SetVertexShader(0)"), 1u);
    EXPECT_EQ(countLine(off, "SetPixelShader(0)"), 1u);
    EXPECT_TRUE(m_driver->endFrame());
    callback->release();
}

TEST_F(D3D9ShadersWithFakeLibrary, APixelProgramAloneLeavesTheVertexShaderAlone) {
    const int32_t type = m_services->addProgramMaterial(nullptr, "ps.1.1", nullptr, video::MATERIAL_SOLID, 0);
    ASSERT_EQ(type, 29);
    CMaterial shaded;
    shaded.materialType = uint32_t(type);
    m_driver->setMaterial(shaded);
    const std::vector<std::string> on = m_driver.record([&] { m_driver->setRenderMode3D(); });
    EXPECT_EQ(countLine(on, "SetPixelShader(1)"), 1u);
    CMaterial plain;
    m_driver->setMaterial(plain);
    const std::vector<std::string> off = m_driver.record([&] { m_driver->setRenderMode3D(); });
    // Joins the recordings of switching on and switching off, so one count covers both directions.
    const std::vector<std::string> both = [&] {
        std::vector<std::string> all = on;
        all.insert(all.end(), off.begin(), off.end());
        return all;
    }();
    // A match on the start of the line without the parenthesis also covers
    // SetVertexShaderConstantF, so neither a vertex shader nor its constants may be touched.
    EXPECT_EQ(std::count_if(both.begin(), both.end(),
                            [](const std::string& line) { return line.rfind("SetVertexShader", 0) == 0; }),
              0);
    EXPECT_EQ(countLine(off, "SetPixelShader(0)"), 1u);
}

TEST_F(D3D9ShadersWithFakeLibrary, CompileAndAssemblyErrorsAreLogged) {
    struct Case {
        const char* name;
        bool highLevel;
        bool vertex;
        SFakeD3DXAnswer answer;
        std::vector<std::string> lines;
    };
    SFakeD3DXAnswer assemblyError;
    assemblyError.code = false;
    assemblyError.errors = "error X5: bad token";
    // Same message and missing code as for assembly, but with a failing result, which is how the
    // compile cases report their error.
    SFakeD3DXAnswer compileError = assemblyError;
    compileError.result = E_FAIL;
    SFakeD3DXAnswer noCode;
    noCode.code = false;
    // The wording depends on the path: a vertex assembly error is one warning, while pixel
    // assembly and both compile errors are a heading and the message as two information lines.
    // Missing code without a message is logged for assembly but passes silently for the compiler,
    // although the material is refused in both.
    const Case cases[] = {
        {"vertex assembly",
         false,
         true,
         assemblyError,
         {"WRN: Vertex shader compilation failed: error X5: bad token"}},
        {"pixel assembly",
         false,
         false,
         assemblyError,
         {"INF: Pixel shader compilation failed:", "INF: error X5: bad token"}},
        {"vertex assembly without code", false, true, noCode, {"INF: Could not create vertex shader."}},
        {"vertex compile",
         true,
         true,
         compileError,
         {"INF: HLSL vertex shader compilation failed:", "INF: error X5: bad token"}},
        {"pixel compile",
         true,
         false,
         compileError,
         {"INF: HLSL pixel shader compilation failed:", "INF: error X5: bad token"}},
        {"compile without code", true, true, noCode, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears answers and records of the case before, so the answer queued next belongs to this
        // case.
        CFakeD3DX::reset();
        CFakeD3DX::queue(c.answer);
        CLogCapture capture;
        int32_t index;
        if (c.highLevel) {
            // The absent program is null while its entry point and target are still given, so a
            // null source alone means that there is nothing to compile.
            index = m_services->addHighLevelProgramMaterial(c.vertex ? "v" : nullptr, "main", 0,
                                                            c.vertex ? nullptr : "p", "main", 0, nullptr,
                                                            video::MATERIAL_SOLID, 0);
        } else {
            index = m_services->addProgramMaterial(c.vertex ? "v" : nullptr, c.vertex ? nullptr : "p",
                                                   nullptr, video::MATERIAL_SOLID, 0);
        }
        // The caller learns of the failure from -1 even in the case that logs nothing.
        EXPECT_EQ(index, -1);
        EXPECT_EQ(capture.lines(), c.lines);
    }
    // None of the six failures left a renderer behind.
    EXPECT_EQ(m_driver->getMaterialRendererCount(), 27u);
}

TEST_F(D3D9ShadersWithFakeLibrary, NamedVariablesGoThroughTheConstantTable) {
    SFakeD3DXAnswer vertex;
    // Each entry is a name, its first register and its register count. A register holds four
    // floats, so the four registers of worldViewProj take the 16 floats written below, and tint
    // follows at register 4.
    vertex.constants = {{"worldViewProj", 0, 4}, {"tint", 4, 1}};
    // Queued before the material is added, because the constant table comes with the compiler's
    // answer.
    CFakeD3DX::queue(vertex);
    const int32_t type = m_services->addHighLevelProgramMaterial("v", "main", 1, nullptr, nullptr, 0, nullptr,
                                                                 video::MATERIAL_SOLID, 0);
    ASSERT_EQ(type, 29);
    CMaterial shaded;
    shaded.materialType = uint32_t(type);
    // Setting the material is enough for names to be resolved; the first write below succeeds
    // before the render mode is set.
    m_driver->setMaterial(shaded);
    // The values do not matter: the fake records only the name and the number of floats.
    const float matrix[16] = {};
    EXPECT_TRUE(m_driver->setVertexConstantByName("worldViewProj", matrix, 16));
    EXPECT_EQ(CFakeD3DX::writes(), std::vector<std::string>{"worldViewProj 16"});
    // The pixel program has no table.
    EXPECT_FALSE(m_driver->setPixelConstantByName("tint", matrix, 4));
    {
        // Its own scope ends this capture before the next one starts. The name asked for merely
        // begins with a known one, which is not a match, and the warning then lists the table in
        // its own order.
        CLogCapture capture;
        EXPECT_FALSE(m_driver->setVertexConstantByName("worldViewProjection", matrix, 16));
        EXPECT_EQ(capture.lines(),
                  (std::vector<std::string>{
                      "WRN: HLSL Variable to set not found: 'worldViewProjection'. Available variables are:",
                      "INF:   'worldViewProj' Registers:[begin:0, count:4]",
                      "INF:   'tint' Registers:[begin:4, count:1]"}));
    }
    // The table's defaults go to the device before each draw.
    ASSERT_TRUE(m_driver->setRenderMode3D());
    // Only the last write is looked at, since the earlier write by name is still in the record.
    EXPECT_EQ(CFakeD3DX::writes().back(), "defaults");
    // Fixed renderers have no named variables.
    m_driver->setMaterial(CMaterial());
    CLogCapture capture;
    // The name exists in the shaded material's table, but the lookup goes to the current material,
    // so the complaint is about the material and not about the name.
    EXPECT_FALSE(m_driver->setVertexConstantByName("tint", matrix, 4));
    EXPECT_EQ(capture.lines(), std::vector<std::string>{"INF: Invalid material to set variable in."});
}

} // namespace

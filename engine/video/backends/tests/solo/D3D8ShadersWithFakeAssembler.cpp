// The shader materials of the Direct3D 8 driver over a fake D3DX 8 assembler with canned answers.
// A program of its own: the assembler in place is the process's.

#include "engine/platform/host/d3d/D3DX8.h"
#include "engine/video/Material.h"
#include "engine/video/MaterialRenderer.h"
#include "engine/video/RenderStateServices.h"
#include "engine/video/ShaderServices.h"
#include "engine/video/backends/D3D8Driver.h"
#include "engine/video/backends/D3D8ShaderRenderer.h"
#include "tests/support/D3D8DriverSetup.h"
#include "tests/support/FakeD3DX.h"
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
using tov::test::CFakeD3DX;
using tov::test::CLogCapture;
using tov::test::CRecordingConstantsCallback;
using tov::test::SFakeD3DXAnswer;
using tov::video::CColor;
using tov::video::CMaterial;

// Two materials from here differ only in their type, so a difference in the recorded device calls
// comes from the change of renderer.
CMaterial materialOf(uint32_t type) {
    CMaterial material;
    material.materialType = type;
    material.lighting = false;
    return material;
}

using tov::test::countLine;

// The arguments of the calls of function, in order.
std::vector<uint32_t> argumentsOf(const std::vector<std::string>& lines, const std::string& function) {
    std::vector<uint32_t> arguments;
    // The parenthesis belongs to the match: without it "SetVertexShader" would also pick up the
    // "SetVertexShaderConstant(0, 1)" lines.
    const std::string start = function + "(";
    for (const std::string& line : lines) {
        if (line.compare(0, start.size(), start) == 0) {
            // stoul stops at the first character that is not a digit, so "SetPixelShader(0)"
            // leaves "0)" and yields 0. Only the first argument is read, and it has to be a
            // decimal number or stoul throws.
            arguments.push_back(uint32_t(std::stoul(line.substr(start.size()))));
        }
    }
    return arguments;
}

// Puts the fake assembler in the process-wide slot for the length of one test and puts the earlier
// one back afterwards. Tests reach the driver through m_driver and add materials through
// m_services, which is borrowed from that driver.
class D3D8ShadersWithFakeAssembler : public testing::Test {
protected:
    void SetUp() override {
        CFakeD3DX::reset();
        m_previous = setD3DX8Assembler(CFakeD3DX::assembler8());
        // A fatal failure here skips the test body, but googletest still runs TearDown, so the
        // earlier assembler returns either way.
        ASSERT_TRUE(m_driver.get());
        m_services = m_driver->getShaderServices();
    }
    void TearDown() override { setD3DX8Assembler(m_previous); }

    // Declared before the driver, so it is built first and destroyed last.
    CD3DTestEnvironment m_environment;
    CD3D8TestDriver m_driver;
    video::IShaderServices* m_services = nullptr;
    TD3DX8AssembleShader m_previous = nullptr;
};

TEST_F(D3D8ShadersWithFakeAssembler, NewMaterialsTakeTheNextFreeIndices) {
    // The renderer count is 27 while no program material has been added, as the failure test
    // shows, yet the first one gets 29: indices 27 and 28 are passed over. The second gets 30,
    // which makes the count 31.
    EXPECT_EQ(m_services->addProgramMaterial("vs.1.1", "ps.1.1", nullptr, video::MATERIAL_SOLID, 0), 29);
    EXPECT_EQ(m_services->addProgramMaterial(nullptr, "ps.1.1", nullptr, video::MATERIAL_TRANS_ADD, 0), 30);
    EXPECT_EQ(m_driver->getMaterialRendererCount(), 31u);
    // Two programs for the first material and one for the second; a null program is not sent to
    // the assembler.
    EXPECT_EQ(CFakeD3DX::calls(), std::vector<std::string>(3, "D3DXAssembleShader"));
    EXPECT_FALSE(m_driver->getMaterialRenderer(29)->isTransparent());
    EXPECT_TRUE(m_driver->getMaterialRenderer(30)->isTransparent()) << "the base renderer's answer";
}

// The programs are set when the material is applied and stay through its draws: the fixed vertex
// format would replace the vertex shader, so it is not sent while the program is current.
TEST_F(D3D8ShadersWithFakeAssembler, TheProgramsStayThroughTheDrawsOfTheirMaterial) {
    // The test holds its own reference, so the recorded values can be read until the release at
    // the end.
    CRecordingConstantsCallback* callback = new CRecordingConstantsCallback;
    const int32_t type =
        m_services->addProgramMaterial("vs.1.1", "ps.1.1", callback, video::MATERIAL_SOLID, 7);
    ASSERT_EQ(type, 29);
    ASSERT_TRUE(m_driver->beginFrame(true, true, CColor(0)));
    // Only calls made inside the lambda are returned, which keeps those of beginFrame out of the
    // counts.
    const std::vector<std::string> drawn = m_driver.record([&] {
        m_driver.drawBatch(materialOf(uint32_t(type)));
        m_driver.drawBatch(materialOf(uint32_t(type)));
    });
    const std::vector<uint32_t> vertexShaders = argumentsOf(drawn, "SetVertexShader");
    ASSERT_EQ(vertexShaders.size(), 1u) << "no vertex format between the draws";
    const uint32_t handle = vertexShaders[0];
    // Direct3D 8 uses the same call for shader handles and vertex format codes; this bit tells
    // that a program was set and not a format.
    EXPECT_NE(handle & D3DVS_SHADER_HANDLE_BIT, 0u);
    EXPECT_EQ(argumentsOf(drawn, "SetPixelShader").size(), 1u);
    // Constants before each draw, and when the second batch begins with the material current.
    EXPECT_EQ(countLine(drawn, "SetVertexShaderConstant(0, 1)"), 3u);
    // Told once although there are two draws, because the material does not change between them.
    // The user data below arrives three times, once for each upload of constants.
    EXPECT_EQ(callback->materialsSet, std::vector<uint32_t>{29});
    EXPECT_EQ(callback->userDatas, (std::vector<int32_t>{7, 7, 7}));

    // The shader reads the kind-2 record.
    uint32_t size = 0;
    // The first call, with a null buffer, only asks for the size in bytes; the second fills the
    // buffer. Tokens are 32 bits wide, hence the division by 4.
    ASSERT_EQ(m_driver.device()->getVertexShaderDeclaration(handle, nullptr, &size), D3D_OK);
    std::vector<uint32_t> declaration(size / 4);
    ASSERT_EQ(m_driver.device()->getVertexShaderDeclaration(handle, declaration.data(), &size), D3D_OK);
    // In Direct3D 8 the declaration is bound to the shader when it is created, so a mismatch with
    // the vertex layout would feed wrong inputs to every draw.
    EXPECT_EQ(declaration, video::makeD3D8VertexDeclaration(video::VERTEX_STANDARD));

    // A fixed material's draw sends the vertex format again, which takes the program's place.
    const std::vector<std::string> plain = m_driver.record([&] { m_driver.drawBatch(materialOf(0)); });
    EXPECT_EQ(argumentsOf(plain, "SetVertexShader"),
              std::vector<uint32_t>{D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1});

    // In 3D taking the material off clears only the pixel shader.
    m_driver->setMaterial(materialOf(uint32_t(type)));
    // Applies the program, so that the next change of material has something to take off.
    ASSERT_TRUE(m_driver->setRenderMode3D());
    m_driver->setMaterial(materialOf(0));
    const std::vector<std::string> off = m_driver.record([&] { m_driver->setRenderMode3D(); });
    // A pixel shader left in place would go on shading the fixed material. The vertex shader needs
    // no call of its own here, since the next draw's vertex format replaces it.
    EXPECT_EQ(countLine(off, "SetPixelShader(0)"), 1u);
    EXPECT_TRUE(argumentsOf(off, "SetVertexShader").empty());
    EXPECT_TRUE(m_driver->endFrame());

    // A renderer that goes deletes its shaders.
    const std::vector<std::string> gone =
        m_driver.record([&] { m_driver->setMaterialRenderer(type, m_driver->getMaterialRenderer(0)); });
    // The same handle the draws used, deleted exactly once, when another renderer takes over its
    // index.
    EXPECT_EQ(argumentsOf(gone, "DeleteVertexShader"), std::vector<uint32_t>{handle});
    EXPECT_EQ(argumentsOf(gone, "DeletePixelShader").size(), 1u);
    callback->release();
}

TEST_F(D3D8ShadersWithFakeAssembler, AssemblyAndDeviceFailuresAreLogged) {
    struct Case {
        const char* name;
        bool vertex;
        SFakeD3DXAnswer answer;
        const char* refusedCall;
        std::vector<std::string> lines;
    };
    SFakeD3DXAnswer assemblyError;
    // No code and a message: the message decides what is logged, and the result value stays at its
    // default.
    assemblyError.code = false;
    assemblyError.errors = "error X5: bad token";
    SFakeD3DXAnswer noCode;
    // Without a message the assembly step has nothing to report, so the only log line comes from
    // the creation step.
    noCode.code = false;
    // The default answer carries code, so in these cases the failure comes from the device.
    const SFakeD3DXAnswer code;
    const Case cases[] = {
        {"vertex assembly",
         true,
         assemblyError,
         nullptr,
         {"WRN: Vertex shader compilation failed: error X5: bad token"}},
        {"pixel assembly",
         false,
         assemblyError,
         nullptr,
         {"INF: Pixel shader compilation failed:", "INF: error X5: bad token"}},
        {"vertex assembly without code", true, noCode, nullptr, {"INF: Could not create vertex shader."}},
        {"vertex shader refused", true, code, "CreateVertexShader", {"INF: Could not create vertex shader."}},
        {"pixel shader refused", false, code, "CreatePixelShader", {"INF: Could not create pixel shader."}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Drops whatever the case before left in the fake, so the queued answer is the next one
        // given.
        CFakeD3DX::reset();
        CFakeD3DX::queue(c.answer);
        if (c.refusedCall) {
            m_driver.core().getFaults().failNext(c.refusedCall, D3DERR_INVALIDCALL);
        }
        CLogCapture capture;
        // Exactly one program is passed, so the single queued answer goes to the program the case
        // is about.
        EXPECT_EQ(m_services->addProgramMaterial(c.vertex ? "v" : nullptr, c.vertex ? nullptr : "p", nullptr,
                                                 video::MATERIAL_SOLID, 0),
                  -1);
        // The whole log is compared, so an additional message fails the case too.
        EXPECT_EQ(capture.lines(), c.lines);
    }
    EXPECT_EQ(m_driver->getMaterialRendererCount(), 27u);

    // A program the device will not set is logged when it is applied.
    const int32_t type = m_services->addProgramMaterial("v", "p", nullptr, video::MATERIAL_SOLID, 0);
    // Still 29, the index a first success gets: the five failures above used up no index.
    ASSERT_EQ(type, 29);
    ASSERT_TRUE(m_driver->beginFrame(true, true, CColor(0)));
    // Set after creation and beginFrame, so it is the draw's own SetVertexShader that fails.
    m_driver.core().getFaults().failNext("SetVertexShader", D3DERR_INVALIDCALL);
    CLogCapture capture;
    m_driver.drawBatch(materialOf(uint32_t(type)));
    EXPECT_EQ(capture.lines(), std::vector<std::string>{"INF: Could not set vertex shader."});
    EXPECT_TRUE(m_driver->endFrame());
}

} // namespace

// The shader materials of the Direct3D 9 driver on a host without the D3DX library. A program of
// its own: which library functions were looked for is the process's state.

#include "engine/video/Material.h"
#include "engine/video/backends/D3D9Driver.h"
#include "tests/support/D3D9DriverSetup.h"
#include "tests/support/LogCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using namespace tov;
using tov::test::CD3D9TestDriver;
using tov::test::CD3D9TestEnvironment;
using tov::test::CLogCapture;

using tov::test::countLine;

// Counts error lines whatever their text, so that a second error with other wording would show up
// beside the expected one.
size_t countErrors(const std::vector<std::string>& lines) {
    return size_t(std::count_if(lines.begin(), lines.end(),
                                [](const std::string& line) { return line.rfind("ERR: ", 0) == 0; }));
}

// The steps build on each other: the first call uses up the one report for the assembler function,
// and the later cases expect silence about it. They have to stay in this order within one process.
TEST(D3D9ShadersWithoutLibrary, TheMissingLibraryIsReportedOnceAndNoRendererIsAdded) {
    CD3D9TestEnvironment environment;
    CD3D9TestDriver driver;
    ASSERT_TRUE(driver.get());
    video::IShaderServices* services = driver->getShaderServices();
    // The driver itself is the shader service, so the pointer lives exactly as long as the driver.
    ASSERT_EQ(services, static_cast<video::IShaderServices*>(driver.get()));
    // Taken before any attempt, so the check at the end does not depend on how many renderers the
    // driver starts with.
    const uint32_t renderers = driver->getMaterialRendererCount();
    {
        CLogCapture capture;
        // Both programs are given, but the vertex program is the one reported as not created.
        EXPECT_EQ(services->addProgramMaterial("vs.1.1", "ps.1.1", nullptr, video::MATERIAL_SOLID, 0), -1);
        const std::vector<std::string> lines = capture.lines();
        EXPECT_EQ(countLine(lines, "ERR: Could not load shader function D3DXAssembleShader from dll, shaders "
                                   "disabled: d3dx9_30.dll"),
                  1u);
        // Together with the check above, this means that the missing function is the only error
        // logged.
        EXPECT_EQ(countErrors(lines), 1u);
        EXPECT_EQ(countLine(lines, "INF: Could not create vertex shader."), 1u);
    }
    struct Case {
        const char* name;
        const char* vertex;
        const char* pixel;
        const char* line;
    };
    const Case cases[] = {
        {"vertex program again", "vs.1.1", nullptr, "INF: Could not create vertex shader."},
        {"pixel program only", nullptr, "ps.1.1", "INF: Could not create pixel shader."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CLogCapture capture;
        EXPECT_EQ(services->addProgramMaterial(c.vertex, c.pixel, nullptr, video::MATERIAL_SOLID, 0), -1);
        const std::vector<std::string> lines = capture.lines();
        // The failed lookup is remembered: the call still returns -1 and logs that the shader was
        // not created, but the error about the library does not come again.
        EXPECT_EQ(countErrors(lines), 0u);
        EXPECT_EQ(countLine(lines, c.line), 1u);
    }
    {
        // The compiler is a second library function with a report of its own, so the assembler's
        // earlier error does not silence it. Two calls are made under one capture, and exactly one
        // error may result.
        CLogCapture capture;
        EXPECT_EQ(services->addHighLevelProgramMaterial("float4 main() : POSITION { return 0; }", "main", 1,
                                                        nullptr, nullptr, 0, nullptr, video::MATERIAL_SOLID,
                                                        0),
                  -1);
        EXPECT_EQ(services->addHighLevelProgramMaterial("float4 main() : POSITION { return 0; }", "main", 1,
                                                        nullptr, nullptr, 0, nullptr, video::MATERIAL_SOLID,
                                                        0),
                  -1);
        const std::vector<std::string> lines = capture.lines();
        EXPECT_EQ(countLine(lines, "ERR: Could not load shader function D3DXCompileShader from dll, shaders "
                                   "disabled: d3dx9_30.dll"),
                  1u);
        EXPECT_EQ(countErrors(lines), 1u);
    }
    // Four kinds of failed call later, the driver has no more renderers than at the start.
    EXPECT_EQ(driver->getMaterialRendererCount(), renderers);
}

// Looks only for particular messages and not for the absence of library errors, so it does not
// matter what the other test has already made the process remember.
TEST(D3D9ShadersWithoutLibrary, TargetsAndFilesAreCheckedFirst) {
    CD3D9TestEnvironment environment;
    CD3D9TestDriver driver;
    ASSERT_TRUE(driver.get());
    video::IShaderServices* services = driver->getShaderServices();
    struct Case {
        uint32_t vertexTarget;
        uint32_t pixelTarget;
        const char* line;
    };
    // Each row spoils one target and leaves the other at 0, so the message shows which of the two
    // was refused.
    const Case cases[] = {
        {4, 0, "INF: Invalid HLSL vertex shader compilation target"},
        {0, 8, "INF: Invalid HLSL pixel shader compilation target"},
    };
    for (const Case& c : cases) {
        // The expected message serves as the label, as these cases have no name.
        SCOPED_TRACE(c.line);
        CLogCapture capture;
        EXPECT_EQ(services->addHighLevelProgramMaterial("v", "main", c.vertexTarget, "p", "main",
                                                        c.pixelTarget, nullptr, video::MATERIAL_SOLID, 0),
                  -1);
        EXPECT_EQ(countLine(capture.lines(), c.line), 1u);
    }
    CLogCapture capture;
    // Neither file exists. Only the message about the vertex file is required; whether the pixel
    // file is mentioned as well is left open.
    EXPECT_EQ(services->addProgramMaterialFromFileNames(u"shaders/missing.vsh", u"shaders/missing.psh",
                                                        nullptr, video::MATERIAL_SOLID, 0),
              -1);
    EXPECT_EQ(
        countLine(capture.lines(), "WRN: Could not open vertex shader program file: shaders/missing.vsh"),
        1u);
}

} // namespace

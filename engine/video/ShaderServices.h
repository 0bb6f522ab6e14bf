#pragma once

#include "engine/core/ReferenceCounted.h"

#include <cstdint>

namespace tov {

namespace io {
class IInputFile;
} // namespace io

namespace video {

class CMaterial;
class IRenderStateServices;

// The caller's hook into a program material: told when the material is applied and asked for the
// shader constants before each draw. Reference counted.
class IShaderConstantsCallback : public virtual IReferenceCounted {
public:
    // The material is being applied.
    virtual void onMaterialSet(const CMaterial& material) = 0;
    // Sets the constants through services; userData is the value given when the material was added.
    virtual void setConstants(IRenderStateServices* services, int32_t userData) = 0;

protected:
    ~IShaderConstantsCallback() override = default;
};

// How materials with vertex and pixel programs are added to a driver. Each operation returns the
// new material type, or -1. Program texts are zero-terminated; a null text means no program of
// that kind. The file forms read opened files whole; the name forms open files through the
// driver's file system. Files and names are not kept.
class IShaderServices {
public:
    virtual ~IShaderServices() = default;

    // High-level programs; the targets index "vs_1_1", "vs_2_0", "vs_2_a", "vs_3_0" and "ps_1_1",
    // "ps_1_2", "ps_1_3", "ps_1_4", "ps_2_0", "ps_2_a", "ps_2_b", "ps_3_0". baseMaterial draws the
    // fixed states; callback (may be null) gets userData.
    virtual int32_t addHighLevelProgramMaterial(const char* vertexProgram, const char* vertexEntryPoint,
                                                uint32_t vertexTarget, const char* pixelProgram,
                                                const char* pixelEntryPoint, uint32_t pixelTarget,
                                                IShaderConstantsCallback* callback, uint32_t baseMaterial,
                                                int32_t userData) = 0;
    virtual int32_t addHighLevelProgramMaterialFromFiles(io::IInputFile* vertexProgram,
                                                         const char* vertexEntryPoint, uint32_t vertexTarget,
                                                         io::IInputFile* pixelProgram,
                                                         const char* pixelEntryPoint, uint32_t pixelTarget,
                                                         IShaderConstantsCallback* callback,
                                                         uint32_t baseMaterial, int32_t userData) = 0;
    virtual int32_t addHighLevelProgramMaterialFromFileNames(
        const char16_t* vertexProgramName, const char* vertexEntryPoint, uint32_t vertexTarget,
        const char16_t* pixelProgramName, const char* pixelEntryPoint, uint32_t pixelTarget,
        IShaderConstantsCallback* callback, uint32_t baseMaterial, int32_t userData) = 0;
    // Assembly programs.
    virtual int32_t addProgramMaterial(const char* vertexProgram, const char* pixelProgram,
                                       IShaderConstantsCallback* callback, uint32_t baseMaterial,
                                       int32_t userData) = 0;
    virtual int32_t addProgramMaterialFromFileNames(const char16_t* vertexProgramName,
                                                    const char16_t* pixelProgramName,
                                                    IShaderConstantsCallback* callback, uint32_t baseMaterial,
                                                    int32_t userData) = 0;
    virtual int32_t addProgramMaterialFromFiles(io::IInputFile* vertexProgram, io::IInputFile* pixelProgram,
                                                IShaderConstantsCallback* callback, uint32_t baseMaterial,
                                                int32_t userData) = 0;
};

} // namespace video
} // namespace tov

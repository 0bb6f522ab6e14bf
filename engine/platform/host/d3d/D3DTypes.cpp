/*
 * Backs the layer's constants with lookups and small calculations that keep no state. The name
 * tables expand the same lists as the enums, so a new entry reaches both at once. The other
 * functions classify formats, count the vertices of a draw, decode vertex format bits into byte
 * offsets and do matrix work on row vectors. An unknown format or state number gives null, 0 or
 * false.
 */
#include "engine/platform/host/d3d/D3DTypes.h"

#include <algorithm>
#include <cstring>

namespace tov {
namespace host {
namespace d3d {

namespace {
// Results and formats have gaps in their numbers, so they go through a switch; the state lists
// count up from 0 without gaps and can be indexed arrays.
#define TOV_D3D_NAME_CASE(name, value)                                                                       \
    case value:                                                                                              \
        return #name;
#define TOV_D3D_NAME_ENTRY(name) #name,

const char* const kRenderStateNames[] = {TOV_D3D_RENDER_STATES(TOV_D3D_NAME_ENTRY)};
const char* const kStageStateNames[] = {TOV_D3D_STAGE_STATES(TOV_D3D_NAME_ENTRY)};
const char* const kSamplerStateNames[] = {TOV_D3D_SAMPLER_STATES(TOV_D3D_NAME_ENTRY)};
#define TOV_D3D_STAGE_SAMPLER_NAME_ENTRY(name, sampler) #name,
// Indexed from D3DTSS_SAMPLER_FIRST, so this list has to keep the order of the sampler states:
// D3DTSS_MINFILTER is 32 + 5 and its name sits at index 5.
const char* const kStageSamplerStateNames[] = {
    TOV_D3D_STAGE_SAMPLER_STATES(TOV_D3D_STAGE_SAMPLER_NAME_ENTRY)};

template <size_t N> const char* nameAt(const char* const (&names)[N], uint32_t index) {
    return index < N ? names[index] : nullptr;
}
} // namespace

const char* getResultName(TResult result) {
    switch (result) { TOV_D3D_RESULTS(TOV_D3D_NAME_CASE) }
    return nullptr;
}

const char* getFormatName(uint32_t format) {
    switch (format) { TOV_D3D_FORMATS(TOV_D3D_NAME_CASE) }
    return nullptr;
}

const char* getRenderStateName(uint32_t state) {
    return nameAt(kRenderStateNames, state);
}
const char* getStageStateName(uint32_t state) {
    // The two ranges don't meet: stage states end at 12 and the sampler ones start at 32, so a
    // number between them finds no name.
    if (isStageSamplerState(state)) {
        return nameAt(kStageSamplerStateNames, state - D3DTSS_SAMPLER_FIRST);
    }
    return nameAt(kStageStateNames, state);
}
const char* getSamplerStateName(uint32_t state) {
    return nameAt(kSamplerStateNames, state);
}

uint32_t getFormatBytes(uint32_t format) {
    switch (format) {
    case D3DFMT_R8G8B8:
        return 3;
    case D3DFMT_A8R8G8B8:
    case D3DFMT_X8R8G8B8:
    case D3DFMT_A8B8G8R8:
    case D3DFMT_D24S8:
    case D3DFMT_D24X8:
    case D3DFMT_D24X4S4:
    case D3DFMT_D32:
    case D3DFMT_G16R16F:
    case D3DFMT_R32F:
    case D3DFMT_INDEX32:
        return 4;
    case D3DFMT_R5G6B5:
    case D3DFMT_X1R5G5B5:
    case D3DFMT_A1R5G5B5:
    case D3DFMT_A4R4G4B4:
    case D3DFMT_D16:
    case D3DFMT_D15S1:
    case D3DFMT_R16F:
    case D3DFMT_INDEX16:
        return 2;
    case D3DFMT_A16B16G16R16F:
    case D3DFMT_G32R32F:
        return 8;
    case D3DFMT_A32B32G32R32F:
        return 16;
    default:
        return 0;
    }
}

bool isDepthFormat(uint32_t format) {
    switch (format) {
    case D3DFMT_D16:
    case D3DFMT_D15S1:
    case D3DFMT_D24S8:
    case D3DFMT_D24X8:
    case D3DFMT_D24X4S4:
    case D3DFMT_D32:
        return true;
    default:
        return false;
    }
}

uint32_t getStencilBits(uint32_t format) {
    switch (format) {
    case D3DFMT_D15S1:
        return 1;
    case D3DFMT_D24S8:
        return 8;
    case D3DFMT_D24X4S4:
        return 4;
    default:
        return 0;
    }
}

bool isRasterColorFormat(uint32_t format) {
    switch (format) {
    case D3DFMT_R8G8B8:
    case D3DFMT_A8R8G8B8:
    case D3DFMT_X8R8G8B8:
    case D3DFMT_A8B8G8R8:
    case D3DFMT_R5G6B5:
    case D3DFMT_X1R5G5B5:
    case D3DFMT_A1R5G5B5:
    case D3DFMT_A4R4G4B4:
        return true;
    default:
        return false;
    }
}

bool hasAlphaChannel(uint32_t format) {
    switch (format) {
    case D3DFMT_A8R8G8B8:
    case D3DFMT_A8B8G8R8:
    case D3DFMT_A1R5G5B5:
    case D3DFMT_A4R4G4B4:
        return true;
    default:
        return false;
    }
}

// Widened to 64 bits before multiplying: 2,000,000,000 list triangles need 6,000,000,000 vertices,
// which 32 bits can't hold. A strip or fan shares vertices, so 5 triangles read 7.
uint64_t getPrimitiveVertexCount(uint32_t type, uint32_t count) {
    switch (type) {
    case D3DPT_POINTLIST:
        return count;
    case D3DPT_LINELIST:
        return 2ull * count;
    case D3DPT_LINESTRIP:
        return count + 1ull;
    case D3DPT_TRIANGLELIST:
        return 3ull * count;
    case D3DPT_TRIANGLESTRIP:
    case D3DPT_TRIANGLEFAN:
        return count + 2ull;
    default:
        return 0;
    }
}

SMatrix multiplyMatrices(const SMatrix& a, const SMatrix& b) {
    SMatrix r;
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) {
            float sum = 0.0f;
            for (int k = 0; k < 4; ++k) {
                sum += a.m[i][k] * b.m[k][j];
            }
            r.m[i][j] = sum;
        }
    }
    return r;
}

// Row 3 holds the translation and is added whole, as the input w is 1. out[3] is the resulting w;
// no division by it happens here.
void transformPoint(const SMatrix& m, float x, float y, float z, float out[4]) {
    for (int j = 0; j < 4; ++j) {
        out[j] = x * m.m[0][j] + y * m.m[1][j] + z * m.m[2][j] + m.m[3][j];
    }
}

// Walks the parts in their fixed order, adding up bytes. XYZRHW with diffuse and one two-float set
// gives diffuse at 16, texture at 20 and a size of 28.
SVertexLayout decodeFvf(uint32_t fvf) {
    SVertexLayout layout;
    uint32_t offset = 0;
    if ((fvf & D3DFVF_POSITION_MASK) == D3DFVF_XYZRHW) {
        layout.transformed = true;
        offset = 16;
    } else if ((fvf & D3DFVF_POSITION_MASK) == D3DFVF_XYZ) {
        offset = 12;
    }
    // Normal, point size and specular get no field in the layout, yet their bytes must count or
    // the later offsets would be wrong.
    if (fvf & D3DFVF_NORMAL) {
        offset += 12;
    }
    if (fvf & D3DFVF_PSIZE) {
        offset += 4;
    }
    if (fvf & D3DFVF_DIFFUSE) {
        layout.diffuse = int32_t(offset);
        offset += 4;
    }
    if (fvf & D3DFVF_SPECULAR) {
        offset += 4;
    }
    // The count field can hold up to 15, but the layout has room for 8 sets; the cap also keeps
    // the shift below within 32 bits.
    layout.texSets = std::min<uint32_t>((fvf & D3DFVF_TEXCOUNT_MASK) >> D3DFVF_TEXCOUNT_SHIFT, 8);
    static const uint32_t kSizes[4] = {2, 1, 3, 4};
    for (uint32_t i = 0; i < layout.texSets; ++i) {
        layout.texOffset[i] = int32_t(offset);
        // Two bits per set pick the size: D3DFVF_TEXCOORDSIZE3(1) puts 2 at bit 18, so set 1 reads
        // kSizes[2], 3 floats or 12 bytes.
        layout.texSize[i] = kSizes[(fvf >> (16 + 2 * i)) & 3];
        offset += 4 * layout.texSize[i];
    }
    layout.size = offset;
    return layout;
}

// Copies the bytes because reading a float through an integer pointer is undefined; 1.0f gives
// 0x3F800000.
uint32_t floatBits(float value) {
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

float bitsFloat(uint32_t bits) {
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

} // namespace d3d
} // namespace host
} // namespace tov

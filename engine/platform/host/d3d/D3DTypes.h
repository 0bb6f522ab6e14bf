#pragma once

#include <cstdint>

namespace tov {
namespace host {
namespace d3d {

// The numbers, records and result codes of the Direct3D stand-in. The names are the ones the
// drivers use; the values are this layer's own (every constant is an enum of ours), so nothing
// outside the layer may rely on a number except where a comment says so.

// A call's result: 0 success, negative failure, as the drivers test it.
using TResult = int32_t;

#define TOV_D3D_RESULTS(X)                                                                                   \
    X(D3D_OK, 0)                                                                                             \
    X(D3DERR_INVALIDCALL, -1001)                                                                             \
    X(D3DERR_NOTAVAILABLE, -1002)                                                                            \
    X(D3DERR_DEVICELOST, -1003)                                                                              \
    X(D3DERR_DEVICENOTRESET, -1004)                                                                          \
    X(D3DERR_DEVICEREMOVED, -1005)                                                                           \
    X(D3DERR_OUTOFVIDEOMEMORY, -1006)                                                                        \
    X(D3DERR_DRIVERINTERNALERROR, -1007)                                                                     \
    X(D3DERR_WASSTILLDRAWING, -1008)                                                                         \
    X(E_OUTOFMEMORY, -2001)                                                                                  \
    X(E_FAIL, -2002)

#define TOV_D3D_ENUM_ENTRY(name, value) name = value,
enum EResult : int32_t { TOV_D3D_RESULTS(TOV_D3D_ENUM_ENTRY) };
#undef TOV_D3D_ENUM_ENTRY

// True for a failure result.
inline bool failed(TResult result) {
    return result < 0;
}
// True for a success result.
inline bool succeeded(TResult result) {
    return result >= 0;
}
// The result's name ("D3DERR_DEVICELOST"), or null for a number the layer never returns.
const char* getResultName(TResult result);

// A four-character code as a format value: the first character in the lowest byte.
constexpr uint32_t makeFourCC(char a, char b, char c, char d) {
    return uint32_t(uint8_t(a)) | (uint32_t(uint8_t(b)) << 8) | (uint32_t(uint8_t(c)) << 16) |
           (uint32_t(uint8_t(d)) << 24);
}

// Surface, texture, index and depth formats. Four-character codes are formats too (makeFourCC).
#define TOV_D3D_FORMATS(X)                                                                                   \
    X(D3DFMT_UNKNOWN, 0)                                                                                     \
    X(D3DFMT_R8G8B8, 1)                                                                                      \
    X(D3DFMT_A8R8G8B8, 2)                                                                                    \
    X(D3DFMT_X8R8G8B8, 3)                                                                                    \
    X(D3DFMT_R5G6B5, 4)                                                                                      \
    X(D3DFMT_X1R5G5B5, 5)                                                                                    \
    X(D3DFMT_A1R5G5B5, 6)                                                                                    \
    X(D3DFMT_A4R4G4B4, 7)                                                                                    \
    X(D3DFMT_A8B8G8R8, 8)                                                                                    \
    X(D3DFMT_D16, 20)                                                                                        \
    X(D3DFMT_D15S1, 21)                                                                                      \
    X(D3DFMT_D24S8, 22)                                                                                      \
    X(D3DFMT_D24X8, 23)                                                                                      \
    X(D3DFMT_D24X4S4, 24)                                                                                    \
    X(D3DFMT_D32, 25)                                                                                        \
    X(D3DFMT_R16F, 40)                                                                                       \
    X(D3DFMT_G16R16F, 41)                                                                                    \
    X(D3DFMT_A16B16G16R16F, 42)                                                                              \
    X(D3DFMT_R32F, 43)                                                                                       \
    X(D3DFMT_G32R32F, 44)                                                                                    \
    X(D3DFMT_A32B32G32R32F, 45)                                                                              \
    X(D3DFMT_INDEX16, 60)                                                                                    \
    X(D3DFMT_INDEX32, 61)

#define TOV_D3D_ENUM_ENTRY(name, value) name = value,
enum EFormat : uint32_t { TOV_D3D_FORMATS(TOV_D3D_ENUM_ENTRY) };
#undef TOV_D3D_ENUM_ENTRY

// The format's name, or null for an unknown number (four-character codes included).
const char* getFormatName(uint32_t format);
// Bytes per pixel of a colour or depth format: 2, 3, 4, 8 or 16; 0 for formats without pixels.
uint32_t getFormatBytes(uint32_t format);
// True for the depth formats.
bool isDepthFormat(uint32_t format);
// Stencil bits of a depth format (0 without stencil).
uint32_t getStencilBits(uint32_t format);
// True for the colour formats the rasteriser draws into and samples from: R8G8B8 (sampling
// only), A8R8G8B8, X8R8G8B8, A8B8G8R8, R5G6B5, X1R5G5B5, A1R5G5B5, A4R4G4B4.
bool isRasterColorFormat(uint32_t format);
// True for the colour formats with an alpha channel.
bool hasAlphaChannel(uint32_t format);

enum EDeviceType : uint32_t { D3DDEVTYPE_HAL = 1, D3DDEVTYPE_REF = 2, D3DDEVTYPE_SW = 3 };

enum EResourceType : uint32_t { D3DRTYPE_SURFACE = 1, D3DRTYPE_TEXTURE = 3 };

enum EPool : uint32_t {
    D3DPOOL_DEFAULT = 0,
    D3DPOOL_MANAGED = 1,
    D3DPOOL_SYSTEMMEM = 2,
    D3DPOOL_SCRATCH = 3
};

// Usage bits.
enum EUsage : uint32_t { D3DUSAGE_RENDERTARGET = 0x1, D3DUSAGE_DEPTHSTENCIL = 0x2, D3DUSAGE_DYNAMIC = 0x4 };

// Lock flags.
enum ELockFlags : uint32_t { D3DLOCK_READONLY = 0x1, D3DLOCK_DISCARD = 0x2, D3DLOCK_NOSYSLOCK = 0x4 };

// Behaviour flags of device creation.
enum ECreateFlags : uint32_t {
    D3DCREATE_FPU_PRESERVE = 0x1,
    D3DCREATE_MULTITHREADED = 0x2,
    D3DCREATE_PUREDEVICE = 0x4,
    D3DCREATE_SOFTWARE_VERTEXPROCESSING = 0x8,
    D3DCREATE_HARDWARE_VERTEXPROCESSING = 0x10,
    D3DCREATE_MIXED_VERTEXPROCESSING = 0x20,
};

enum ESwapEffect : uint32_t { D3DSWAPEFFECT_DISCARD = 1, D3DSWAPEFFECT_FLIP = 2, D3DSWAPEFFECT_COPY = 3 };

enum EPresentInterval : uint32_t {
    D3DPRESENT_INTERVAL_DEFAULT = 0,
    D3DPRESENT_INTERVAL_ONE = 1,
    D3DPRESENT_INTERVAL_TWO = 2,
    D3DPRESENT_INTERVAL_IMMEDIATE = 0x100,
};

// Multisample kinds: 0 none, 1 non-maskable, 2 to 16 that many samples.
enum EMultiSampleType : uint32_t { D3DMULTISAMPLE_NONE = 0, D3DMULTISAMPLE_NONMASKABLE = 1 };

enum EBackBufferType : uint32_t { D3DBACKBUFFER_TYPE_MONO = 0 };

// Clear flags.
enum EClearFlags : uint32_t { D3DCLEAR_TARGET = 0x1, D3DCLEAR_ZBUFFER = 0x2, D3DCLEAR_STENCIL = 0x4 };

enum EPrimitiveType : uint32_t {
    D3DPT_POINTLIST = 1,
    D3DPT_LINELIST = 2,
    D3DPT_LINESTRIP = 3,
    D3DPT_TRIANGLELIST = 4,
    D3DPT_TRIANGLESTRIP = 5,
    D3DPT_TRIANGLEFAN = 6,
};

// The vertices a draw of count primitives of type reads in order (and the indices an indexed one
// reads); 0 for a type that is none of the above.
uint64_t getPrimitiveVertexCount(uint32_t type, uint32_t count);

// Transform states: view, projection, world and the texture matrices of stages 0 to 7.
enum ETransformState : uint32_t {
    D3DTS_VIEW = 1,
    D3DTS_PROJECTION = 2,
    D3DTS_WORLD = 3,
    D3DTS_TEXTURE0 = 16,
    D3DTS_TEXTURE7 = 23,
};

// Flexible vertex format bits. Positions come first, then the normal, diffuse, specular and the
// texture coordinate sets, each set two floats unless its size bits say otherwise.
enum EFvf : uint32_t {
    D3DFVF_XYZ = 0x001,
    D3DFVF_XYZRHW = 0x002,
    D3DFVF_POSITION_MASK = 0x003,
    D3DFVF_NORMAL = 0x004,
    D3DFVF_PSIZE = 0x008,
    D3DFVF_DIFFUSE = 0x010,
    D3DFVF_SPECULAR = 0x020,
    D3DFVF_TEXCOUNT_MASK = 0xF00,
    D3DFVF_TEXCOUNT_SHIFT = 8,
    D3DFVF_TEX0 = 0x000,
    D3DFVF_TEX1 = 0x100,
    D3DFVF_TEX2 = 0x200,
    D3DFVF_TEX3 = 0x300,
    D3DFVF_TEX4 = 0x400,
};

// Size bits of texture coordinate set index (two bits from bit 16 on): 0 two floats, 1 one,
// 2 three, 3 four.
constexpr uint32_t D3DFVF_TEXCOORDSIZE2(uint32_t index) {
    return 0u << (index * 2 + 16);
}
constexpr uint32_t D3DFVF_TEXCOORDSIZE1(uint32_t index) {
    return 1u << (index * 2 + 16);
}
constexpr uint32_t D3DFVF_TEXCOORDSIZE3(uint32_t index) {
    return 2u << (index * 2 + 16);
}
constexpr uint32_t D3DFVF_TEXCOORDSIZE4(uint32_t index) {
    return 3u << (index * 2 + 16);
}

// Render states.
#define TOV_D3D_RENDER_STATES(X)                                                                             \
    X(D3DRS_ZENABLE)                                                                                         \
    X(D3DRS_FILLMODE)                                                                                        \
    X(D3DRS_SHADEMODE)                                                                                       \
    X(D3DRS_ZWRITEENABLE)                                                                                    \
    X(D3DRS_ALPHATESTENABLE)                                                                                 \
    X(D3DRS_LASTPIXEL)                                                                                       \
    X(D3DRS_SRCBLEND)                                                                                        \
    X(D3DRS_DESTBLEND)                                                                                       \
    X(D3DRS_CULLMODE)                                                                                        \
    X(D3DRS_ZFUNC)                                                                                           \
    X(D3DRS_ALPHAREF)                                                                                        \
    X(D3DRS_ALPHAFUNC)                                                                                       \
    X(D3DRS_DITHERENABLE)                                                                                    \
    X(D3DRS_ALPHABLENDENABLE)                                                                                \
    X(D3DRS_FOGENABLE)                                                                                       \
    X(D3DRS_SPECULARENABLE)                                                                                  \
    X(D3DRS_FOGCOLOR)                                                                                        \
    X(D3DRS_FOGTABLEMODE)                                                                                    \
    X(D3DRS_FOGSTART)                                                                                        \
    X(D3DRS_FOGEND)                                                                                          \
    X(D3DRS_FOGDENSITY)                                                                                      \
    X(D3DRS_RANGEFOGENABLE)                                                                                  \
    X(D3DRS_STENCILENABLE)                                                                                   \
    X(D3DRS_STENCILFAIL)                                                                                     \
    X(D3DRS_STENCILZFAIL)                                                                                    \
    X(D3DRS_STENCILPASS)                                                                                     \
    X(D3DRS_STENCILFUNC)                                                                                     \
    X(D3DRS_STENCILREF)                                                                                      \
    X(D3DRS_STENCILMASK)                                                                                     \
    X(D3DRS_STENCILWRITEMASK)                                                                                \
    X(D3DRS_TEXTUREFACTOR)                                                                                   \
    X(D3DRS_WRAP0)                                                                                           \
    X(D3DRS_CLIPPING)                                                                                        \
    X(D3DRS_LIGHTING)                                                                                        \
    X(D3DRS_AMBIENT)                                                                                         \
    X(D3DRS_FOGVERTEXMODE)                                                                                   \
    X(D3DRS_COLORVERTEX)                                                                                     \
    X(D3DRS_LOCALVIEWER)                                                                                     \
    X(D3DRS_NORMALIZENORMALS)                                                                                \
    X(D3DRS_DIFFUSEMATERIALSOURCE)                                                                           \
    X(D3DRS_SPECULARMATERIALSOURCE)                                                                          \
    X(D3DRS_AMBIENTMATERIALSOURCE)                                                                           \
    X(D3DRS_EMISSIVEMATERIALSOURCE)                                                                          \
    X(D3DRS_VERTEXBLEND)                                                                                     \
    X(D3DRS_CLIPPLANEENABLE)                                                                                 \
    X(D3DRS_POINTSIZE)                                                                                       \
    X(D3DRS_POINTSIZE_MIN)                                                                                   \
    X(D3DRS_POINTSPRITEENABLE)                                                                               \
    X(D3DRS_POINTSCALEENABLE)                                                                                \
    X(D3DRS_POINTSCALE_A)                                                                                    \
    X(D3DRS_POINTSCALE_B)                                                                                    \
    X(D3DRS_POINTSCALE_C)                                                                                    \
    X(D3DRS_MULTISAMPLEANTIALIAS)                                                                            \
    X(D3DRS_MULTISAMPLEMASK)                                                                                 \
    X(D3DRS_POINTSIZE_MAX)                                                                                   \
    X(D3DRS_COLORWRITEENABLE)                                                                                \
    X(D3DRS_BLENDOP)                                                                                         \
    X(D3DRS_SCISSORTESTENABLE)                                                                               \
    X(D3DRS_SLOPESCALEDEPTHBIAS)                                                                             \
    X(D3DRS_ANTIALIASEDLINEENABLE)                                                                           \
    X(D3DRS_ADAPTIVETESS_Y)                                                                                  \
    X(D3DRS_TWOSIDEDSTENCILMODE)                                                                             \
    X(D3DRS_SEPARATEALPHABLENDENABLE)                                                                        \
    X(D3DRS_DEPTHBIAS)

#define TOV_D3D_ENUM_ENTRY(name) name,
enum ERenderState : uint32_t { TOV_D3D_RENDER_STATES(TOV_D3D_ENUM_ENTRY) D3DRS_COUNT };
#undef TOV_D3D_ENUM_ENTRY

// Texture-stage states (the sampling ones are sampler states).
#define TOV_D3D_STAGE_STATES(X)                                                                              \
    X(D3DTSS_COLOROP)                                                                                        \
    X(D3DTSS_COLORARG1)                                                                                      \
    X(D3DTSS_COLORARG2)                                                                                      \
    X(D3DTSS_ALPHAOP)                                                                                        \
    X(D3DTSS_ALPHAARG1)                                                                                      \
    X(D3DTSS_ALPHAARG2)                                                                                      \
    X(D3DTSS_BUMPENVMAT00)                                                                                   \
    X(D3DTSS_TEXCOORDINDEX)                                                                                  \
    X(D3DTSS_TEXTURETRANSFORMFLAGS)                                                                          \
    X(D3DTSS_COLORARG0)                                                                                      \
    X(D3DTSS_ALPHAARG0)                                                                                      \
    X(D3DTSS_RESULTARG)                                                                                      \
    X(D3DTSS_CONSTANT)

#define TOV_D3D_ENUM_ENTRY(name) name,
enum EStageState : uint32_t { TOV_D3D_STAGE_STATES(TOV_D3D_ENUM_ENTRY) D3DTSS_COUNT };
#undef TOV_D3D_ENUM_ENTRY

#define TOV_D3D_SAMPLER_STATES(X)                                                                            \
    X(D3DSAMP_ADDRESSU)                                                                                      \
    X(D3DSAMP_ADDRESSV)                                                                                      \
    X(D3DSAMP_ADDRESSW)                                                                                      \
    X(D3DSAMP_BORDERCOLOR)                                                                                   \
    X(D3DSAMP_MAGFILTER)                                                                                     \
    X(D3DSAMP_MINFILTER)                                                                                     \
    X(D3DSAMP_MIPFILTER)                                                                                     \
    X(D3DSAMP_MIPMAPLODBIAS)                                                                                 \
    X(D3DSAMP_MAXMIPLEVEL)                                                                                   \
    X(D3DSAMP_MAXANISOTROPY)

#define TOV_D3D_ENUM_ENTRY(name) name,
enum ESamplerState : uint32_t { TOV_D3D_SAMPLER_STATES(TOV_D3D_ENUM_ENTRY) D3DSAMP_COUNT };
#undef TOV_D3D_ENUM_ENTRY

// The 8 face's texture-stage states for what the 9 face has as sampler states: the sampler
// state's number past D3DTSS_SAMPLER_FIRST. The 9 face refuses them as stage states.
#define TOV_D3D_STAGE_SAMPLER_STATES(X)                                                                      \
    X(D3DTSS_ADDRESSU, D3DSAMP_ADDRESSU)                                                                     \
    X(D3DTSS_ADDRESSV, D3DSAMP_ADDRESSV)                                                                     \
    X(D3DTSS_ADDRESSW, D3DSAMP_ADDRESSW)                                                                     \
    X(D3DTSS_BORDERCOLOR, D3DSAMP_BORDERCOLOR)                                                               \
    X(D3DTSS_MAGFILTER, D3DSAMP_MAGFILTER)                                                                   \
    X(D3DTSS_MINFILTER, D3DSAMP_MINFILTER)                                                                   \
    X(D3DTSS_MIPFILTER, D3DSAMP_MIPFILTER)                                                                   \
    X(D3DTSS_MIPMAPLODBIAS, D3DSAMP_MIPMAPLODBIAS)                                                           \
    X(D3DTSS_MAXMIPLEVEL, D3DSAMP_MAXMIPLEVEL)                                                               \
    X(D3DTSS_MAXANISOTROPY, D3DSAMP_MAXANISOTROPY)

constexpr uint32_t D3DTSS_SAMPLER_FIRST = 32;
#define TOV_D3D_ENUM_ENTRY(name, sampler) name = D3DTSS_SAMPLER_FIRST + sampler,
enum EStageSamplerState : uint32_t { TOV_D3D_STAGE_SAMPLER_STATES(TOV_D3D_ENUM_ENTRY) };
#undef TOV_D3D_ENUM_ENTRY
static_assert(D3DTSS_COUNT <= D3DTSS_SAMPLER_FIRST, "the stage states end before the sampler ones");

// True for the 8 face's stage states that are sampler states.
constexpr bool isStageSamplerState(uint32_t state) {
    return state >= D3DTSS_SAMPLER_FIRST && state < D3DTSS_SAMPLER_FIRST + D3DSAMP_COUNT;
}

// Names of the states ("D3DRS_ZENABLE"); null outside the lists. Stage-state names include the
// 8 face's sampler states.
const char* getRenderStateName(uint32_t state);
const char* getStageStateName(uint32_t state);
const char* getSamplerStateName(uint32_t state);

// Texture-stage operations.
enum ETextureOp : uint32_t {
    D3DTOP_DISABLE = 1,
    D3DTOP_SELECTARG1,
    D3DTOP_SELECTARG2,
    D3DTOP_MODULATE,
    D3DTOP_MODULATE2X,
    D3DTOP_MODULATE4X,
    D3DTOP_ADD,
    D3DTOP_ADDSIGNED,
    D3DTOP_ADDSIGNED2X,
    D3DTOP_SUBTRACT,
    D3DTOP_ADDSMOOTH,
    D3DTOP_BLENDDIFFUSEALPHA,
    D3DTOP_BLENDTEXTUREALPHA,
    D3DTOP_BLENDFACTORALPHA,
    D3DTOP_BLENDCURRENTALPHA,
    // Operations the game never uses; the stage selects its first argument for them.
    D3DTOP_PREMODULATE,
    D3DTOP_DOTPRODUCT3,
    D3DTOP_MULTIPLYADD,
    D3DTOP_LERP,
};

// Texture-stage arguments: a source in the low bits, modifier bits above.
enum ETextureArg : uint32_t {
    D3DTA_DIFFUSE = 0,
    D3DTA_CURRENT = 1,
    D3DTA_TEXTURE = 2,
    D3DTA_TFACTOR = 3,
    D3DTA_SPECULAR = 4,
    D3DTA_TEMP = 5,
    D3DTA_CONSTANT = 6,
    D3DTA_SELECTMASK = 0xF,
    D3DTA_COMPLEMENT = 0x10,
    D3DTA_ALPHAREPLICATE = 0x20,
};

// Texture coordinate index: the set number in the low bits, a generation kind above.
enum ETexCoordIndex : uint32_t {
    D3DTSS_TCI_PASSTHRU = 0x00000,
    D3DTSS_TCI_CAMERASPACENORMAL = 0x10000,
    D3DTSS_TCI_CAMERASPACEPOSITION = 0x20000,
    D3DTSS_TCI_CAMERASPACEREFLECTIONVECTOR = 0x30000,
    D3DTSS_TCI_SPHEREMAP = 0x40000,
};

enum ETextureTransformFlags : uint32_t {
    D3DTTFF_DISABLE = 0,
    D3DTTFF_COUNT1 = 1,
    D3DTTFF_COUNT2 = 2,
    D3DTTFF_COUNT3 = 3,
    D3DTTFF_COUNT4 = 4,
    D3DTTFF_PROJECTED = 256,
};

enum ETextureAddress : uint32_t {
    D3DTADDRESS_WRAP = 1,
    D3DTADDRESS_MIRROR = 2,
    D3DTADDRESS_CLAMP = 3,
    D3DTADDRESS_BORDER = 4,
    D3DTADDRESS_MIRRORONCE = 5,
};

enum ETextureFilter : uint32_t {
    D3DTEXF_NONE = 0,
    D3DTEXF_POINT = 1,
    D3DTEXF_LINEAR = 2,
    D3DTEXF_ANISOTROPIC = 3,
};

enum EBlend : uint32_t {
    D3DBLEND_ZERO = 1,
    D3DBLEND_ONE,
    D3DBLEND_SRCCOLOR,
    D3DBLEND_INVSRCCOLOR,
    D3DBLEND_SRCALPHA,
    D3DBLEND_INVSRCALPHA,
    D3DBLEND_DESTALPHA,
    D3DBLEND_INVDESTALPHA,
    D3DBLEND_DESTCOLOR,
    D3DBLEND_INVDESTCOLOR,
    D3DBLEND_SRCALPHASAT,
    D3DBLEND_BLENDFACTOR,
};

enum EBlendOp : uint32_t {
    D3DBLENDOP_ADD = 1,
    D3DBLENDOP_SUBTRACT,
    D3DBLENDOP_REVSUBTRACT,
    D3DBLENDOP_MIN,
    D3DBLENDOP_MAX,
};

enum ECompare : uint32_t {
    D3DCMP_NEVER = 1,
    D3DCMP_LESS,
    D3DCMP_EQUAL,
    D3DCMP_LESSEQUAL,
    D3DCMP_GREATER,
    D3DCMP_NOTEQUAL,
    D3DCMP_GREATEREQUAL,
    D3DCMP_ALWAYS,
};

enum ECull : uint32_t { D3DCULL_NONE = 1, D3DCULL_CW = 2, D3DCULL_CCW = 3 };

enum EFill : uint32_t { D3DFILL_POINT = 1, D3DFILL_WIREFRAME = 2, D3DFILL_SOLID = 3 };

enum EShade : uint32_t { D3DSHADE_FLAT = 1, D3DSHADE_GOURAUD = 2 };

enum EFogMode : uint32_t { D3DFOG_NONE = 0, D3DFOG_EXP = 1, D3DFOG_EXP2 = 2, D3DFOG_LINEAR = 3 };

enum EMaterialSource : uint32_t { D3DMCS_MATERIAL = 0, D3DMCS_COLOR1 = 1, D3DMCS_COLOR2 = 2 };

enum EStencilOp : uint32_t {
    D3DSTENCILOP_KEEP = 1,
    D3DSTENCILOP_ZERO,
    D3DSTENCILOP_REPLACE,
    D3DSTENCILOP_INCRSAT,
    D3DSTENCILOP_DECRSAT,
    D3DSTENCILOP_INVERT,
    D3DSTENCILOP_INCR,
    D3DSTENCILOP_DECR,
};

// Colour write mask bits.
enum EColorWrite : uint32_t {
    D3DCOLORWRITEENABLE_RED = 0x1,
    D3DCOLORWRITEENABLE_GREEN = 0x2,
    D3DCOLORWRITEENABLE_BLUE = 0x4,
    D3DCOLORWRITEENABLE_ALPHA = 0x8,
};

enum ELightType : uint32_t { D3DLIGHT_POINT = 1, D3DLIGHT_SPOT = 2, D3DLIGHT_DIRECTIONAL = 3 };

// Capability bits.
enum ECapsBits : uint32_t {
    // Caps
    D3DCAPS_READ_SCANLINE = 0x1,
    // DevCaps
    D3DDEVCAPS_HWTRANSFORMANDLIGHT = 0x1,
    // TextureCaps
    D3DPTEXTURECAPS_POW2 = 0x1,
    D3DPTEXTURECAPS_SQUAREONLY = 0x2,
    D3DPTEXTURECAPS_NONPOW2CONDITIONAL = 0x4,
    D3DPTEXTURECAPS_MIPMAP = 0x8,
    // PrimitiveMiscCaps
    D3DPMISCCAPS_CULLNONE = 0x1,
    D3DPMISCCAPS_COLORWRITEENABLE = 0x2,
    // RasterCaps
    D3DPRASTERCAPS_SCISSORTEST = 0x1,
    // TextureFilterCaps
    D3DPTFILTERCAPS_MINFPOINT = 0x1,
    D3DPTFILTERCAPS_MINFLINEAR = 0x2,
    D3DPTFILTERCAPS_MINFANISOTROPIC = 0x4,
    D3DPTFILTERCAPS_MIPFPOINT = 0x8,
    D3DPTFILTERCAPS_MIPFLINEAR = 0x10,
    D3DPTFILTERCAPS_MAGFPOINT = 0x20,
    D3DPTFILTERCAPS_MAGFLINEAR = 0x40,
    D3DPTFILTERCAPS_MAGFANISOTROPIC = 0x80,
    // StencilCaps
    D3DSTENCILCAPS_KEEP = 0x1,
    D3DSTENCILCAPS_ZERO = 0x2,
    D3DSTENCILCAPS_REPLACE = 0x4,
    D3DSTENCILCAPS_INCRSAT = 0x8,
    D3DSTENCILCAPS_DECRSAT = 0x10,
    D3DSTENCILCAPS_INVERT = 0x20,
    D3DSTENCILCAPS_INCR = 0x40,
    D3DSTENCILCAPS_DECR = 0x80,
};

// Shader versions as the caps give them: major in bits 8-15, minor in bits 0-7, so versions
// compare as numbers.
constexpr uint32_t D3DVS_VERSION(uint32_t major, uint32_t minor) {
    return (major << 8) | minor;
}
constexpr uint32_t D3DPS_VERSION(uint32_t major, uint32_t minor) {
    return (major << 8) | minor;
}

// The SDK version numbers the creation functions expect: 32 for the 9 face, 120 for the 8 face.
constexpr uint32_t D3D_SDK_VERSION_9 = 32;
constexpr uint32_t D3D_SDK_VERSION_8 = 120;

// The adapter number of the only adapter.
constexpr uint32_t D3DADAPTER_DEFAULT = 0;

// A window of the host's window system (0: none), as the video parameters store it.
using HostWindowHandle = uint32_t;

struct SRect {
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;
};

// A pixel position on a surface.
struct SSurfacePoint {
    int32_t x = 0;
    int32_t y = 0;
};

struct SDisplayMode {
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t refreshRate = 0;
    uint32_t format = D3DFMT_UNKNOWN;
};

struct SPresentParameters {
    uint32_t backBufferWidth = 0;
    uint32_t backBufferHeight = 0;
    uint32_t backBufferFormat = D3DFMT_UNKNOWN;
    uint32_t backBufferCount = 0;
    uint32_t multiSampleType = D3DMULTISAMPLE_NONE;
    uint32_t multiSampleQuality = 0;
    uint32_t swapEffect = 0;
    HostWindowHandle deviceWindow = 0;
    bool windowed = false;
    bool enableAutoDepthStencil = false;
    uint32_t autoDepthStencilFormat = D3DFMT_UNKNOWN;
    uint32_t flags = 0;
    uint32_t fullScreenRefreshRate = 0;
    uint32_t presentationInterval = D3DPRESENT_INTERVAL_DEFAULT;
};

// The adapter's identifier; the texts end with a zero byte.
struct SAdapterIdentifier {
    char driver[512] = {};
    char description[512] = {};
    char deviceName[32] = {};
    // Four 16-bit parts, most significant first: high word of highPart, low word of highPart,
    // high word of lowPart, low word of lowPart.
    uint32_t driverVersionHighPart = 0;
    uint32_t driverVersionLowPart = 0;
    uint32_t vendorId = 0;
    uint32_t deviceId = 0;
    uint32_t subSysId = 0;
    uint32_t revision = 0;
};

// The device's capabilities (the fields the drivers read, and a few that shape drawing).
struct SCaps {
    uint32_t deviceType = D3DDEVTYPE_HAL;
    uint32_t adapterOrdinal = 0;
    uint32_t caps = 0;
    uint32_t devCaps = 0;
    uint32_t primitiveMiscCaps = 0;
    uint32_t rasterCaps = 0;
    uint32_t textureCaps = 0;
    uint32_t textureFilterCaps = 0;
    uint32_t stencilCaps = 0;
    uint32_t maxTextureWidth = 0;
    uint32_t maxTextureHeight = 0;
    uint32_t maxAnisotropy = 0;
    uint32_t maxTextureBlendStages = 0;
    uint32_t maxSimultaneousTextures = 0;
    uint32_t maxActiveLights = 0;
    uint32_t maxUserClipPlanes = 0;
    uint32_t maxPrimitiveCount = 0;
    uint32_t maxVertexIndex = 0;
    float maxPointSize = 0.0f;
    uint32_t numSimultaneousRTs = 0;
    uint32_t vertexShaderVersion = 0;
    uint32_t pixelShaderVersion = 0;
};

struct SViewport {
    uint32_t x = 0;
    uint32_t y = 0;
    uint32_t width = 0;
    uint32_t height = 0;
    float minZ = 0.0f;
    float maxZ = 1.0f;
};

// A row-major 4 x 4 matrix; points are row vectors multiplied from the left.
struct SMatrix {
    float m[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
};

struct SColorValue {
    float r = 0.0f;
    float g = 0.0f;
    float b = 0.0f;
    float a = 0.0f;
};

struct SVector {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
};

struct SMaterial {
    SColorValue diffuse;
    SColorValue ambient;
    SColorValue specular;
    SColorValue emissive;
    float power = 0.0f;
};

struct SLight {
    uint32_t type = D3DLIGHT_POINT;
    SColorValue diffuse;
    SColorValue specular;
    SColorValue ambient;
    SVector position;
    SVector direction;
    float range = 0.0f;
    float falloff = 0.0f;
    float attenuation0 = 0.0f;
    float attenuation1 = 0.0f;
    float attenuation2 = 0.0f;
    float theta = 0.0f;
    float phi = 0.0f;
};

struct SLockedRect {
    // Bytes from one row to the next; at least the row's bytes, often more.
    int32_t pitch = 0;
    void* bits = nullptr;
};

struct SSurfaceDesc {
    uint32_t format = D3DFMT_UNKNOWN;
    uint32_t type = D3DRTYPE_SURFACE;
    uint32_t usage = 0;
    uint32_t pool = D3DPOOL_DEFAULT;
    uint32_t multiSampleType = D3DMULTISAMPLE_NONE;
    uint32_t multiSampleQuality = 0;
    uint32_t width = 0;
    uint32_t height = 0;
};

struct SRasterStatus {
    bool inVBlank = false;
    uint32_t scanLine = 0;
};

// a x b (a first, then b, for row vectors).
SMatrix multiplyMatrices(const SMatrix& a, const SMatrix& b);
// (x, y, z, 1) x m into out (x, y, z, w).
void transformPoint(const SMatrix& m, float x, float y, float z, float out[4]);

// The layout of a vertex format: byte offsets of its parts (-1: absent) and the float count of
// each texture coordinate set.
struct SVertexLayout {
    bool transformed = false;
    int32_t diffuse = -1;
    uint32_t texSets = 0;
    int32_t texOffset[8] = {};
    uint32_t texSize[8] = {};
    uint32_t size = 0;
};
SVertexLayout decodeFvf(uint32_t fvf);

// The bits of a float as a state value, and back (point sizes, fog distances, biases).
uint32_t floatBits(float value);
float bitsFloat(uint32_t bits);

} // namespace d3d
} // namespace host
} // namespace tov

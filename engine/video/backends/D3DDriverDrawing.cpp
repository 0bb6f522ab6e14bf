// The drawing the Direct3D drivers share: primitive lists, images, shapes, stencil shadows and the
// viewport, with the shared steps of image rectangles, render targets and screenshots. Everything is
// drawn from memory; nothing here allocates except the screenshot.

#include "engine/core/Logger.h"
#include "engine/platform/host/HostWindowSystem.h"
#include "engine/video/MaterialRenderer.h"
#include "engine/video/PixelMemory.h"
#include "engine/video/SoftwareImage.h"
#include "engine/video/Vertex.h"
#include "engine/video/backends/D3DDriverBase.h"

#include <algorithm>
#include <cstring>

namespace tov {
namespace video {

using namespace host::d3d;

namespace {

// The two triangles of a quad whose corners run top-left, top-right, bottom-right, bottom-left.
const uint16_t kQuadIndices[6] = {0, 1, 2, 0, 2, 3};

// Zero serves as "cannot be drawn": no Direct3D primitive type has that value, so
// drawPrimitiveList can test for it and return. A line loop maps to a strip because Direct3D has
// no loop type; drawPrimitiveList adds the closing line itself.
uint32_t toDevicePrimitive(uint32_t primitiveType) {
    switch (primitiveType) {
    case PRIMITIVE_POINTS:
    case PRIMITIVE_POINT_SPRITES:
        return D3DPT_POINTLIST;
    case PRIMITIVE_LINE_STRIP:
    case PRIMITIVE_LINE_LOOP:
        return D3DPT_LINESTRIP;
    case PRIMITIVE_LINES:
        return D3DPT_LINELIST;
    case PRIMITIVE_TRIANGLE_STRIP:
        return D3DPT_TRIANGLESTRIP;
    case PRIMITIVE_TRIANGLE_FAN:
        return D3DPT_TRIANGLEFAN;
    case PRIMITIVE_TRIANGLES:
        return D3DPT_TRIANGLELIST;
    default:
        return 0;
    }
}

// Fills the position, the colour and one pair of texture coordinates; any other member of
// SStandardVertex keeps what its default construction gives. The coordinates are in whatever space
// the current transforms expect: clip space for images and the shadow overlay, world space for
// drawLine3D.
SStandardVertex standardVertex(float x, float y, float z, CColor color, float u, float v) {
    SStandardVertex vertex;
    vertex.position = core::CVector3d(x, y, z);
    vertex.color = color;
    vertex.u = u;
    vertex.v = v;
    return vertex;
}

// Builds a vertex for the batcher's 2D mode, where x and y are pixels of the render target and no
// texture coordinates are set.
S2DVertex flatVertex(float x, float y, CColor color) {
    S2DVertex vertex;
    vertex.x = x;
    vertex.y = y;
    vertex.color = color;
    return vertex;
}

} // namespace

// drawImage and setMaterial leave textures on stage 0, so the untextured shapes and the shadow
// overlay take them off before they draw. Going through bindTexture keeps m_boundTextures in step
// with the device.
void CD3DDriverBase::unbindStageZero() {
    if (m_boundTextures[0]) {
        bindTexture(0, nullptr);
    }
}

// Draws in the mode that is already current: a caller picks 2D or 3D beforehand, and this method
// re-runs that mode's setter so that changed transforms and materials reach the device before the
// draw. Vertices and indices are read from the caller's memory during the call. The vertex format
// is set first, then the mode, then the point, line-loop or plain path issues the draws.
void CD3DDriverBase::drawPrimitiveList(const void* vertices, uint32_t vertexCount, const void* indices,
                                       uint32_t primitiveCount, uint32_t vertexType, uint32_t indexType,
                                       uint32_t primitiveType) {
    if (!checkPrimitiveCount(primitiveCount)) {
        return;
    }
    // The base class gets the call before the device, null and zero tests, so it also sees lists
    // that end up drawing nothing.
    CBaseDriver::drawPrimitiveList(vertices, vertexCount, indices, primitiveCount, vertexType, indexType,
                                   primitiveType);
    if (!m_device || !vertices || vertexCount == 0 || primitiveCount == 0) {
        return;
    }
    const uint32_t devicePrimitive = toDevicePrimitive(primitiveType);
    if (devicePrimitive == 0) {
        return;
    }
    // Any kind outside 1 to 4 is the 2D vertex, as the engine numbers them.
    const uint32_t kind = vertexType <= VERTEX_TANGENTS ? vertexType : uint32_t(VERTEX_2D);
    setVertexKind(int32_t(kind));
    const uint32_t stride = getVertexSize(kind);
    bool ready = false;
    // After an image draw the mode is RENDER_MODE_IMAGE_2D, whose identity transforms do not suit
    // pixel coordinates, so both 2D modes go back to the batcher's 2D mode. In the shadow, overlay
    // and none modes ready stays false and the list is dropped.
    if (m_renderMode == RENDER_MODE_2D || m_renderMode == RENDER_MODE_IMAGE_2D) {
        ready = setRenderMode2D();
    } else if (m_renderMode == RENDER_MODE_3D) {
        ready = setRenderMode3D();
    }
    if (!ready) {
        return;
    }
    const uint32_t indexFormat =
        indexType == INDEX_16BIT ? uint32_t(D3DFMT_INDEX16) : uint32_t(D3DFMT_INDEX32);
    // Passes the whole vertex array with a minimum index of 0, so indices may refer to any of the
    // vertexCount vertices. Without indices the vertices are taken in order from the first.
    auto draw = [&](uint32_t type, uint32_t count) {
        if (indices) {
            m_device->drawIndexedPrimitiveUp(type, 0, vertexCount, count, indices, indexFormat, vertices,
                                             stride);
        } else {
            m_device->drawPrimitiveUp(type, count, vertices, stride);
        }
    };
    if (primitiveType == PRIMITIVE_POINTS || primitiveType == PRIMITIVE_POINT_SPRITES) {
        const bool sprites = primitiveType == PRIMITIVE_POINT_SPRITES;
        if (sprites) {
            setRenderState(D3DRS_POINTSPRITEENABLE, 1);
        }
        // Scaled points are sized as viewport height times POINTSIZE times the root of 1 / (A +
        // B*d + C*d*d), d being the distance from the eye. With A and B at 0 and C at 1 that is
        // height * thickness / d: a thickness of 0.1 at distance 10 in a viewport 600 high gives 6
        // pixels. The states are 32-bit integers, so floats travel as their bit patterns.
        setRenderState(D3DRS_POINTSCALEENABLE, 1);
        setRenderState(D3DRS_POINTSIZE, floatBits(m_currentMaterial.thickness));
        setRenderState(D3DRS_POINTSCALE_C, floatBits(1.0f));
        setRenderState(D3DRS_POINTSIZE_MIN, floatBits(0.0f));
        setRenderState(D3DRS_POINTSCALE_A, floatBits(0.0f));
        setRenderState(D3DRS_POINTSCALE_B, floatBits(0.0f));
        draw(D3DPT_POINTLIST, primitiveCount);
        // Scaling and sprites are switched off again right after the draw, because no other path
        // here sets them and later points would inherit them. The sizes may stay; the next point
        // list writes its own.
        setRenderState(D3DRS_POINTSCALEENABLE, 0);
        if (sprites) {
            setRenderState(D3DRS_POINTSPRITEENABLE, 0);
        }
    } else if (primitiveType == PRIMITIVE_LINE_LOOP) {
        if (primitiveCount > 1) {
            draw(D3DPT_LINESTRIP, primitiveCount - 1);
        }
        // The closing line from the last vertex of the loop back to the first.
        if (indices) {
            if (indexType == INDEX_16BIT) {
                const uint16_t* list = static_cast<const uint16_t*>(indices);
                const uint16_t closing[2] = {list[primitiveCount - 1], list[0]};
                m_device->drawIndexedPrimitiveUp(D3DPT_LINELIST, 0, vertexCount, 1, closing, D3DFMT_INDEX16,
                                                 vertices, stride);
            } else {
                const uint32_t* list = static_cast<const uint32_t*>(indices);
                const uint32_t closing[2] = {list[primitiveCount - 1], list[0]};
                m_device->drawIndexedPrimitiveUp(D3DPT_LINELIST, 0, vertexCount, 1, closing, D3DFMT_INDEX32,
                                                 vertices, stride);
            }
        } else {
            // Without an index list the last and first vertices are still not neighbours in
            // memory, so the closing line is drawn indexed even here, with the vertex numbers as
            // indices.
            const uint32_t closing[2] = {primitiveCount - 1, 0};
            m_device->drawIndexedPrimitiveUp(D3DPT_LINELIST, 0, vertexCount, 1, closing, D3DFMT_INDEX32,
                                             vertices, stride);
        }
    } else {
        draw(devicePrimitive, primitiveCount);
    }
}

// Shared by the image draws and the shadow overlay, whose vertices are already in clip space. It
// overwrites the view, world and projection matrices on the device but not the stored ones, so a
// mode that needs the stored transforms must send them again when it is entered. The caller must
// have checked m_device.
void CD3DDriverBase::setClipSpaceStates(bool plainImage) {
    const SMatrix identity;
    m_device->setTransform(D3DTS_VIEW, identity);
    m_device->setTransform(D3DTS_WORLD, identity);
    m_device->setTransform(D3DTS_PROJECTION, identity);
    setRenderState(D3DRS_ZENABLE, 0);
    if (plainImage) {
        setRenderState(D3DRS_FILLMODE, D3DFILL_SOLID);
    }
    setRenderState(D3DRS_LIGHTING, 0);
    setRenderState(D3DRS_FOGENABLE, 0);
    if (plainImage) {
        setRenderState(D3DRS_SPECULARENABLE, 0);
    }
    // Stages 1 to 3 may still hold a multi-texture material's operations; left on, they would
    // blend further textures into the image. Stage 0 is left to the caller.
    for (uint32_t stage = 1; stage < 4; ++stage) {
        setStageState(stage, D3DTSS_COLOROP, D3DTOP_DISABLE);
        setStageState(stage, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
    }
}

void CD3DDriverBase::setPlain2DStates() {
    if (!m_device) {
        return;
    }
    // A run of image draws pays for these states only once. They are sent again when another mode
    // was current or when something has marked the transforms changed, since the device may then
    // no longer hold the identity matrices.
    if (m_renderMode != RENDER_MODE_IMAGE_2D || m_transformsChanged) {
        setClipSpaceStates(true);
        setRenderState(D3DRS_STENCILENABLE, 0);
        setRenderState(D3DRS_CULLMODE, D3DCULL_CCW);
        for (uint32_t stage = 0; stage < m_traits.wrappedImageStages; ++stage) {
            setSamplingState(stage, D3DSAMP_ADDRESSU, D3DTADDRESS_WRAP);
            setSamplingState(stage, D3DSAMP_ADDRESSV, D3DTADDRESS_WRAP);
        }
        setStageState(0, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_DISABLE);
        setStageState(0, D3DTSS_TEXCOORDINDEX, 0);
        m_device->setTransform(D3DTS_TEXTURE0, SMatrix());
        // Clearing the flag does not lose a pending change for the other modes: they set up their
        // transforms when they find a different m_renderMode.
        m_transformsChanged = false;
        // The 3D material's renderer gets its end call when 3D mode is left, so this must run
        // before m_renderMode is overwritten below. Coming from any other mode there is no 3D
        // material to end.
        if (m_renderMode == RENDER_MODE_3D) {
            if (CMaterialRenderer* renderer = getMaterialRenderer(m_currentMaterial.materialType)) {
                renderer->endMaterial();
            }
        }
    }
    m_renderMode = RENDER_MODE_IMAGE_2D;
}

// Chooses the stage 0 and blend states from three facts: whether the vertex colour is translucent,
// whether there is a texture, and whether the texture's alpha counts. These states are sent on
// every call, even when the mode is unchanged, because consecutive images can differ in all three.
void CD3DDriverBase::setImage2DStates(bool vertexAlpha, bool texture, bool alphaChannel) {
    setPlain2DStates();
    if (!m_device) {
        return;
    }
    auto modulateColor = [&] {
        setStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
        setStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
        setStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
    };
    auto blendOn = [&] {
        setRenderState(D3DRS_ALPHABLENDENABLE, 1);
        setRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
        setRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    };
    auto opaque = [&] {
        modulateColor();
        setStageState(0, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
        setRenderState(D3DRS_ALPHABLENDENABLE, 0);
    };
    if (texture) {
        setSamplingState(0, D3DSAMP_MINFILTER, m_traits.imageMinFilter);
        setSamplingState(0, D3DSAMP_MIPFILTER, m_traits.imageMipFilter);
        setSamplingState(0, D3DSAMP_MAGFILTER, m_traits.imageMagFilter);
        if (alphaChannel) {
            modulateColor();
            // With both alphas in play they are multiplied: a texel alpha of 128 under a vertex
            // alpha of 128 blends at about 64 of 255. With an opaque vertex colour the texture's
            // alpha alone is enough.
            if (vertexAlpha) {
                setStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
                setStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
                setStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
            } else {
                setStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
                setStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
            }
            blendOn();
        } else if (vertexAlpha) {
            setStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG2);
            setStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
            blendOn();
        } else {
            opaque();
        }
    } else if (vertexAlpha) {
        modulateColor();
        setStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
        setStageState(0, D3DTSS_ALPHAARG1, D3DTA_DIFFUSE);
        blendOn();
    } else {
        opaque();
    }
}

// The four vertices must run top-left, top-right, bottom-right, bottom-left. That order makes both
// triangles clockwise on the screen, which the counter-clockwise culling of the image mode keeps.
// The record size comes from kind, so vertices must really be of that kind.
void CD3DDriverBase::drawQuad(const void* vertices, int32_t kind) {
    setVertexKind(kind);
    m_device->drawIndexedPrimitiveUp(D3DPT_TRIANGLELIST, 0, 4, 2, kQuadIndices, D3DFMT_INDEX16, vertices,
                                     getVertexSize(uint32_t(kind)));
}

// Draws at the source's own size, one texel to a pixel. The rectangle is cut in whole pixels
// against clip and then the render target, and only what is left is turned into clip space and
// texture coordinates, so the device never has to clip. The texture is bound before the cutting,
// so even an image that is cut away completely leaves its texture on stage 0.
void CD3DDriverBase::drawImage(IDeviceTexture* texture, const core::CPoint2d& position,
                               const core::CRect<int32_t>& sourceRect, const core::CRect<int32_t>* clip,
                               CColor color, bool useAlpha) {
    if (!texture || !m_device || sourceRect.x2 < sourceRect.x1 || sourceRect.y2 < sourceRect.y1) {
        return;
    }
    if (!bindTexture(0, texture)) {
        return;
    }
    core::CPoint2d at = position;
    core::CPoint2d from(sourceRect.x1, sourceRect.y1);
    core::CSize size(sourceRect.x2 - sourceRect.x1, sourceRect.y2 - sourceRect.y1);
    // Cuts the drawn part to an area; false when nothing of it is left.
    auto cutTo = [&](const core::CRect<int32_t>& area) {
        // Cutting on the left or top moves the source start along with the destination, so the
        // visible part still shows its own texels. A 50 wide image at x -10 cut to an area from 0
        // becomes at.x 0, from.x 10, width 40. Cutting on the right or bottom only shortens the
        // size.
        if (at.x < area.x1) {
            const int32_t cut = area.x1 - at.x;
            at.x += cut;
            from.x += cut;
            size.width -= cut;
        }
        if (at.x + size.width > area.x2) {
            size.width = area.x2 - at.x;
        }
        if (at.y < area.y1) {
            const int32_t cut = area.y1 - at.y;
            at.y += cut;
            from.y += cut;
            size.height -= cut;
        }
        if (at.y + size.height > area.y2) {
            size.height = area.y2 - at.y;
        }
        // Anything wholly outside the area ends with a width or height of zero or less and is
        // rejected here. An empty source rectangle, which passes the first test of the method,
        // stops here too.
        return size.width >= 1 && size.height >= 1;
    };
    const core::CSize& target = getRenderTargetSize();
    if ((clip && !cutTo(*clip)) || !cutTo(core::CRect<int32_t>(0, 0, target.width, target.height))) {
        return;
    }
    const core::CSize source = texture->getSourceSize();
    const float sw = float(std::max(source.width, 1));
    const float sh = float(std::max(source.height, 1));
    // The corners below land on whole pixel coordinates, which are pixel centres in this device,
    // so the texture coordinates take the half texel that reaches texel centres. For a 64 wide
    // source drawn whole, u runs from 0.5/64 to 64.5/64, and pixel i samples (i + 0.5)/64. The
    // sizes are at least 1 to keep the division defined.
    const float u0 = (float(from.x) + 0.5f) / sw;
    const float v0 = (float(from.y) + 0.5f) / sh;
    const float u1 = (float(from.x + size.width) + 0.5f) / sw;
    const float v1 = (float(from.y) + 0.5f + float(size.height)) / sh;
    setImage2DStates(color.getAlpha() < 255, true, useAlpha);
    const float w = float(std::max(target.width, 1));
    const float h = float(std::max(target.height, 1));
    const int32_t halfWidth = target.width / 2;
    const int32_t halfHeight = target.height / 2;
    // Maps pixels to clip space around the target's middle, with y turned to point up. On an 800
    // by 600 target a 200 by 150 image at (400, 300) gets left 0, right 0.5, top 0 and bottom
    // -0.5.
    const float left = float(at.x - halfWidth) * 2.0f / w;
    const float right = float(at.x + size.width - halfWidth) * 2.0f / w;
    const float top = float(halfHeight - at.y) * 2.0f / h;
    const float bottom = float(halfHeight - (at.y + size.height)) * 2.0f / h;
    const SStandardVertex quad[4] = {standardVertex(left, top, 0.0f, color, u0, v0),
                                     standardVertex(right, top, 0.0f, color, u1, v0),
                                     standardVertex(right, bottom, 0.0f, color, u1, v1),
                                     standardVertex(left, bottom, 0.0f, color, u0, v1)};
    drawQuad(quad, VERTEX_STANDARD);
}

// Cuts the rectangle itself instead of using a device clip. The four colours go to the corners of
// the cut rectangle, so the whole gradient spans whatever part remains.
void CD3DDriverBase::drawGradientRect(const core::CRect<int32_t>& area, CColor upperLeft, CColor upperRight,
                                      CColor lowerLeft, CColor lowerRight, const core::CRect<int32_t>* clip) {
    if (!m_device) {
        return;
    }
    core::CRect<int32_t> rect = area;
    if (clip) {
        rect.x2 = std::min(rect.x2, clip->x2);
        rect.y2 = std::min(rect.y2, clip->y2);
        rect.x1 = std::max(rect.x1, clip->x1);
        rect.y1 = std::max(rect.y1, clip->y1);
        // A clip that misses the area would leave the edges crossed; pulling the near edge back to
        // the far one makes the rectangle empty instead. An area from 0 to 100 with a clip from
        // 150 to 200 gives x2 100, x1 150 and then x1 100, a quad of no width that covers no
        // pixels.
        rect.y1 = std::min(rect.y1, rect.y2);
        rect.x1 = std::min(rect.x1, rect.x2);
    } else if (rect.x2 < rect.x1) {
        return;
    }
    if (rect.y2 < rect.y1) {
        return;
    }
    const S2DVertex quad[4] = {flatVertex(float(rect.x1), float(rect.y1), upperLeft),
                               flatVertex(float(rect.x2), float(rect.y1), upperRight),
                               flatVertex(float(rect.x2), float(rect.y2), lowerRight),
                               flatVertex(float(rect.x1), float(rect.y2), lowerLeft)};
    setRenderMode2D();
    unbindStageZero();
    drawQuad(quad, VERTEX_2D);
}

void CD3DDriverBase::drawLine(const core::CVector2d& start, const core::CVector2d& end, CColor color) {
    if (!m_device) {
        return;
    }
    const S2DVertex line[2] = {flatVertex(start.x, start.y, color), flatVertex(end.x, end.y, color)};
    setRenderMode2D();
    unbindStageZero();
    setVertexKind(VERTEX_2D);
    m_device->drawPrimitiveUp(D3DPT_LINELIST, 1, line, sizeof(S2DVertex));
}

void CD3DDriverBase::drawPixel(uint32_t x, uint32_t y, CColor color) {
    const core::CSize& target = getRenderTargetSize();
    if (!m_device || x > uint32_t(std::max(target.width, 0)) || y > uint32_t(std::max(target.height, 0))) {
        return;
    }
    // The 2D projection moves pixel coordinates half a pixel up and left, onto pixel edges: the
    // point goes to the pixel's centre, or it would light the pixel above and left of it.
    const S2DVertex point = flatVertex(float(x) + 0.5f, float(y) + 0.5f, color);
    setRenderMode2D();
    unbindStageZero();
    setVertexKind(VERTEX_2D);
    m_device->drawPrimitiveUp(D3DPT_POINTLIST, 1, &point, sizeof(S2DVertex));
}

void CD3DDriverBase::drawLine3D(const core::CVector3d& start, const core::CVector3d& end, CColor color) {
    if (!m_device) {
        return;
    }
    // The vertex format is set before the mode here, in the same order as in drawPrimitiveList.
    // The line takes the current 3D material and transforms, and nothing is drawn when 3D mode
    // cannot be set.
    setVertexKind(VERTEX_STANDARD);
    if (!setRenderMode3D()) {
        return;
    }
    const SStandardVertex line[2] = {standardVertex(start.x, start.y, start.z, color, 0.0f, 0.0f),
                                     standardVertex(end.x, end.y, end.z, color, 0.0f, 0.0f)};
    m_device->drawPrimitiveUp(D3DPT_LINELIST, 1, line, sizeof(SStandardVertex));
}

// Prepares the device to count shadow volume faces in the stencil buffer without touching colour
// or depth. The first block runs on entry from another mode or after a transform change; the
// second runs when the counting method changes, so switching between depth pass and depth fail
// costs only the stencil states. drawShadowVolume sets the culling and the counting operation
// itself.
void CD3DDriverBase::setShadowVolumeStates(bool depthFail) {
    const bool shadowMode =
        m_renderMode == RENDER_MODE_SHADOW_DEPTH_PASS || m_renderMode == RENDER_MODE_SHADOW_DEPTH_FAIL;
    if (!shadowMode || m_transformsChanged) {
        applyDeviceTransforms();
        m_transformsChanged = false;
        for (uint32_t stage = 0; stage < 4; ++stage) {
            bindTexture(stage, nullptr);
            setStageState(stage, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_DISABLE);
        }
        for (uint32_t stage = 0; stage < 4; ++stage) {
            setStageState(stage, D3DTSS_COLOROP, D3DTOP_DISABLE);
            setStageState(stage, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
        }
        m_device->setVertexFormat(D3DFVF_XYZ);
        // The volume's vertices are bare positions, a format outside the numbered vertex kinds.
        // Forgetting the current kind forces the next setVertexKind to send its format; otherwise
        // it could take the old kind as still current and draw with the wrong layout.
        m_vertexKind = -1;
        setRenderState(D3DRS_ZWRITEENABLE, 0);
        // Records the depth-write state just sent, so that m_deviceDepthWrite stays true to the
        // device for code that compares against it.
        m_deviceDepthWrite = false;
        setRenderState(D3DRS_STENCILENABLE, 1);
        setRenderState(D3DRS_SHADEMODE, D3DSHADE_FLAT);
        if (m_renderMode == RENDER_MODE_3D) {
            if (CMaterialRenderer* renderer = getMaterialRenderer(m_currentMaterial.materialType)) {
                renderer->endMaterial();
            }
        }
    }
    bool counting = false;
    if (!depthFail && m_renderMode != RENDER_MODE_SHADOW_DEPTH_PASS) {
        setRenderState(D3DRS_STENCILFUNC, D3DCMP_ALWAYS);
        // Depth pass counts with STENCILPASS, which each pass sets, so only the other two
        // operations are reset here. An earlier depth-fail volume leaves a counting operation in
        // STENCILZFAIL that would otherwise go on counting hidden faces.
        setRenderState(D3DRS_STENCILZFAIL, D3DSTENCILOP_KEEP);
        setRenderState(D3DRS_STENCILFAIL, D3DSTENCILOP_KEEP);
        setRenderState(D3DRS_STENCILREF, 1);
        counting = true;
    } else if (depthFail && m_renderMode != RENDER_MODE_SHADOW_DEPTH_FAIL) {
        setRenderState(D3DRS_STENCILFUNC, D3DCMP_ALWAYS);
        setRenderState(D3DRS_STENCILZFAIL, D3DSTENCILOP_KEEP);
        setRenderState(D3DRS_STENCILFAIL, D3DSTENCILOP_KEEP);
        // The mirror case: a depth-pass volume leaves STENCILPASS counting, and it has to be
        // stopped before hidden faces are counted through STENCILZFAIL.
        setRenderState(D3DRS_STENCILPASS, D3DSTENCILOP_KEEP);
        setRenderState(D3DRS_STENCILREF, 0);
        counting = true;
    }
    if (counting) {
        setRenderState(D3DRS_STENCILMASK, 0xFFFFFFFFu);
        setRenderState(D3DRS_STENCILWRITEMASK, 0xFFFFFFFFu);
        setRenderState(D3DRS_ALPHABLENDENABLE, 1);
        // Zero times the source plus one times the target leaves every colour as it was, so the
        // volume is drawn for its stencil effect alone.
        setRenderState(D3DRS_SRCBLEND, D3DBLEND_ZERO);
        setRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
    }
    m_renderMode = depthFail ? RENDER_MODE_SHADOW_DEPTH_FAIL : RENDER_MODE_SHADOW_DEPTH_PASS;
}

void CD3DDriverBase::drawShadowVolume(const core::CVector3d* triangles, int32_t count, bool depthFail) {
    if (!m_device || !m_stencil || !triangles || count <= 0) {
        return;
    }
    setShadowVolumeStates(depthFail);
    // count is a number of vertices, not triangles, and leftover vertices are ignored: 7 vertices
    // draw 2 triangles.
    const uint32_t triangleCount = uint32_t(count) / 3;
    if (triangleCount == 0) {
        return;
    }
    // Draws the whole volume once with one facing culled and one stencil operation. Two such
    // passes, one for each facing, leave the difference of the two counts.
    auto pass = [&](uint32_t cull, uint32_t state, uint32_t operation) {
        setRenderState(D3DRS_CULLMODE, cull);
        setRenderState(state, operation);
        m_device->drawPrimitiveUp(D3DPT_TRIANGLELIST, triangleCount, triangles, sizeof(core::CVector3d));
    };
    if (depthFail) {
        // Faces hidden behind the scene are counted: the first pass adds for back faces, the
        // second subtracts for front faces. A surface inside the volume hides only the back face
        // and keeps 1; one in front of the volume hides both and returns to 0. Adding comes first
        // because the operations saturate: subtracting from 0 would stay at 0 and the later
        // addition would leave a false 1.
        pass(D3DCULL_CW, D3DRS_STENCILZFAIL, D3DSTENCILOP_INCRSAT);
        pass(D3DCULL_CCW, D3DRS_STENCILZFAIL, D3DSTENCILOP_DECRSAT);
    } else {
        // Visible faces are counted: front faces add, back faces subtract. A surface inside the
        // volume lies behind the front face only and keeps 1, while one beyond the volume lies
        // behind both and returns to 0. As above, the additions must come first.
        pass(D3DCULL_CCW, D3DRS_STENCILPASS, D3DSTENCILOP_INCRSAT);
        pass(D3DCULL_CW, D3DRS_STENCILPASS, D3DSTENCILOP_DECRSAT);
    }
}

void CD3DDriverBase::setShadowOverlayStates(bool alpha) {
    if (m_renderMode != RENDER_MODE_STENCIL_OVERLAY || m_transformsChanged) {
        setClipSpaceStates(false);
        setRenderState(D3DRS_STENCILREF, 1);
        // The test compares the reference with the stored value, 1 <= stencil, so the overlay
        // covers pixels with a count of 1 or more and leaves those at 0 alone. Both operations are
        // set to keep, so drawing the overlay does not alter the counts.
        setRenderState(D3DRS_STENCILFUNC, D3DCMP_LESSEQUAL);
        setRenderState(D3DRS_STENCILPASS, D3DSTENCILOP_KEEP);
        setRenderState(D3DRS_STENCILZFAIL, D3DSTENCILOP_KEEP);
        setRenderState(D3DRS_STENCILMASK, 0xFFFFFFFFu);
        setRenderState(D3DRS_STENCILWRITEMASK, 0xFFFFFFFFu);
        setRenderState(D3DRS_CULLMODE, D3DCULL_CCW);
        m_transformsChanged = false;
        setStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
        setStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
        setStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
        if (alpha) {
            setStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
            setStageState(0, D3DTSS_ALPHAARG1, D3DTA_DIFFUSE);
            setRenderState(D3DRS_ALPHABLENDENABLE, 1);
            setRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
            setRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
        } else {
            setStageState(0, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
            setRenderState(D3DRS_ALPHABLENDENABLE, 0);
        }
    }
    m_renderMode = RENDER_MODE_STENCIL_OVERLAY;
}

// Darkens what the shadow volumes marked, so it belongs after all drawShadowVolume calls whose
// counts it should show. The quad spans the whole viewport in clip space; its depth of 0.9 hides
// nothing because the depth test is off.
void CD3DDriverBase::drawShadowOverlay(bool clearStencil, CColor upperLeft, CColor upperRight,
                                       CColor lowerLeft, CColor lowerRight) {
    if (!m_device || !m_stencil) {
        return;
    }
    const SStandardVertex quad[4] = {standardVertex(1.0f, 1.0f, 0.9f, upperRight, 0.0f, 0.0f),
                                     standardVertex(1.0f, -1.0f, 0.9f, lowerRight, 0.0f, 0.0f),
                                     standardVertex(-1.0f, 1.0f, 0.9f, upperLeft, 0.0f, 0.0f),
                                     standardVertex(-1.0f, -1.0f, 0.9f, lowerLeft, 0.0f, 0.0f)};
    const bool alpha = upperLeft.getAlpha() < 255 || upperRight.getAlpha() < 255 ||
                       lowerLeft.getAlpha() < 255 || lowerRight.getAlpha() < 255;
    setShadowOverlayStates(alpha);
    unbindStageZero();
    setVertexKind(VERTEX_STANDARD);
    // These corners run top-right, bottom-right, top-left, bottom-left, so kQuadIndices does not
    // fit. Both triangles of this list are clockwise on the screen and survive the culling set for
    // the overlay.
    static const uint16_t indices[6] = {0, 1, 2, 1, 3, 2};
    m_device->drawIndexedPrimitiveUp(D3DPT_TRIANGLELIST, 0, 4, 2, indices, D3DFMT_INDEX16, quad,
                                     sizeof(SStandardVertex));
    if (clearStencil) {
        // Returns the counts to 0 for the next set of volumes. Only the stencil flag is given, so
        // the colour and depth arguments have no effect.
        m_device->clear(0, nullptr, D3DCLEAR_STENCIL, 0, 1.0f, 0);
    }
}

void CD3DDriverBase::setViewport(const core::CRect<int32_t>& area) {
    core::CRect<int32_t> cut = area;
    cut.x2 = std::min(cut.x2, m_screenSize.width);
    cut.y2 = std::min(cut.y2, m_screenSize.height);
    cut.x1 = std::max(cut.x1, 0);
    cut.y1 = std::max(cut.y1, 0);
    // Together with the cuts above this makes an area off the screen empty rather than inverted.
    // On an 800 wide screen, 900 to 1000 becomes 800 to 800. An area left of the screen ends with
    // both edges at the same negative value, so the width test below stops it before the
    // conversion to unsigned.
    cut.x1 = std::min(cut.x1, cut.x2);
    cut.y1 = std::min(cut.y1, cut.y2);
    m_viewport = cut;
    const int32_t width = cut.x2 - cut.x1;
    const int32_t height = cut.y2 - cut.y1;
    if (width < 1 || height < 1) {
        core::getLogger()->log("Failed setting the viewport.", core::LOG_WARNING);
        return;
    }
    if (!m_device) {
        return;
    }
    SViewport viewport;
    viewport.x = uint32_t(cut.x1);
    viewport.y = uint32_t(cut.y1);
    viewport.width = uint32_t(width);
    viewport.height = uint32_t(height);
    viewport.minZ = 0.0f;
    viewport.maxZ = 1.0f;
    if (failed(m_device->setViewport(viewport))) {
        core::getLogger()->log("Failed setting the viewport.", core::LOG_WARNING);
    }
}

bool CD3DDriverBase::makeImageRectQuad(IDeviceTexture* texture, const core::CRect<int32_t>& destination,
                                       const core::CRect<int32_t>& sourceRect, const CColor* cornerColors,
                                       bool pixels, SStandardVertex quad[4]) const {
    const core::CSize source = texture->getSourceSize();
    const float sw = float(std::max(source.width, 1));
    const float sh = float(std::max(source.height, 1));
    // No half texel is added here, unlike in drawImage: this quad's corners sit on pixel edges, so
    // texture edges belong there. The source edges are not put in order, so a rectangle with x1
    // above x2 shows the image mirrored.
    const float u0 = float(sourceRect.x1) / sw;
    const float v0 = float(sourceRect.y1) / sh;
    const float u1 = float(sourceRect.x2) / sw;
    const float v1 = float(sourceRect.y2) / sh;
    float left = float(destination.x1);
    float right = float(destination.x2);
    float top = float(destination.y1);
    float bottom = float(destination.y2);
    if (!pixels) {
        // Pixel centres lie on whole coordinates: the corners go half a pixel up and left, onto
        // pixel edges, as the 2D projection puts them, so that texels meet pixels one to one.
        const core::CSize& target = getRenderTargetSize();
        const float w = float(std::max(target.width, 1));
        const float h = float(std::max(target.height, 1));
        // On an 800 wide target a destination from 0 to 800 runs from -1.00125 to 0.99875, half a
        // pixel left of the full clip range. When pixels is true this step is left out, since the
        // 2D projection makes the same shift.
        left = (left - 0.5f) * 2.0f / w - 1.0f;
        right = (right - 0.5f) * 2.0f / w - 1.0f;
        top = 1.0f - (top - 0.5f) * 2.0f / h;
        bottom = 1.0f - (bottom - 0.5f) * 2.0f / h;
    }
    const CColor white(0xFFFFFFFFu);
    // Corner colours arrive as upper-left, lower-left, lower-right, upper-right.
    const CColor topLeft = cornerColors ? cornerColors[0] : white;
    const CColor bottomLeft = cornerColors ? cornerColors[1] : white;
    const CColor bottomRight = cornerColors ? cornerColors[2] : white;
    const CColor topRight = cornerColors ? cornerColors[3] : white;
    quad[0] = standardVertex(left, top, 0.0f, topLeft, u0, v0);
    quad[1] = standardVertex(right, top, 0.0f, topRight, u1, v0);
    quad[2] = standardVertex(right, bottom, 0.0f, bottomRight, u1, v1);
    quad[3] = standardVertex(left, bottom, 0.0f, bottomLeft, u0, v1);
    return topLeft.getAlpha() < 255 || bottomLeft.getAlpha() < 255 || bottomRight.getAlpha() < 255 ||
           topRight.getAlpha() < 255;
}

// Tests ownership before use as a target, and logs a different line for each refusal. texture must
// not be null.
bool CD3DDriverBase::checkRenderTarget(IDeviceTexture* texture, const core::CSize& limit) const {
    if (texture->getDriverType() != m_traits.driverType) {
        core::getLogger()->log("Fatal Error: Tried to set a texture not owned by this driver.",
                               core::LOG_ERROR);
        return false;
    }
    if (!texture->isRenderTarget()) {
        core::getLogger()->log("Fatal Error: Tried to set a non render target texture as render target.",
                               core::LOG_ERROR);
        return false;
    }
    const core::CSize size = texture->getSize();
    // Either side being too large is enough to refuse; a texture exactly as large as limit passes.
    if (size.width > limit.width || size.height > limit.height) {
        core::getLogger()->log("Error: Tried to set a render target texture which is bigger than the screen.",
                               core::LOG_ERROR);
        return false;
    }
    return true;
}

void CD3DDriverBase::clearRenderTarget(bool clearBackBuffer, bool clearZBuffer, CColor clearColor) {
    // With neither flag there is nothing to clear and the device is not called. Depth is cleared
    // to 1, the far end of the range. The caller must have a device.
    if (clearBackBuffer || clearZBuffer) {
        const uint32_t flags = (clearBackBuffer ? uint32_t(D3DCLEAR_TARGET) : 0u) |
                               (clearZBuffer ? uint32_t(D3DCLEAR_ZBUFFER) : 0u);
        m_device->clear(0, nullptr, flags, clearColor.color, 1.0f, 0);
    }
}

SRect CD3DDriverBase::getScreenshotArea() const {
    // Windowed, the front buffer is the desktop: the window's client area lies at its origin.
    host::SPoint origin;
    if (!m_fullscreen && m_windowHandle != 0 &&
        !host::getWindowSystem().clientToScreen(m_windowHandle, origin)) {
        // A failed call may have left something in origin, so it is put back to the default point.
        origin = host::SPoint();
    }
    // For an 800 by 600 screen size and a client area starting at (100, 50) this gives 100, 50,
    // 900, 650; the right and bottom edges are exclusive.
    return {origin.x, origin.y, origin.x + m_screenSize.width, origin.y + m_screenSize.height};
}

// Copies the locked surface into a new image, which the caller owns. bits must point at the
// top-left pixel of the wanted area and stay locked until this returns. An image without pixel
// memory is returned as it is.
CSoftwareImage* CD3DDriverBase::copyScreenshot(const void* bits, int32_t pitch, bool opaqueDisplay) const {
    CSoftwareImage* image =
        new CSoftwareImage(content::CCreationParams(), COLOR_FORMAT_A8R8G8B8, m_screenSize);
    uint8_t* pixels = static_cast<uint8_t*>(image->getData());
    if (!pixels) {
        return image;
    }
    const size_t row = size_t(m_screenSize.width) * 4;
    for (int32_t y = 0; y < m_screenSize.height; ++y) {
        // The surface's rows are pitch bytes apart, which can be more than the visible width,
        // while the image's rows follow each other directly. At a width of 100 the image steps 400
        // bytes a row whatever the pitch is.
        const uint8_t* source = static_cast<const uint8_t*>(bits) + size_t(y) * size_t(pitch);
        uint8_t* target = pixels + size_t(y) * row;
        if (opaqueDisplay) {
            for (int32_t x = 0; x < m_screenSize.width; ++x) {
                // The top byte of an X8R8G8B8 pixel carries no defined value, so it is set to 255;
                // copied as it is, it could make parts of the image transparent.
                writePixel32(target + 4 * size_t(x), readPixel32(source + 4 * size_t(x)) | 0xFF000000u);
            }
        } else {
            std::memcpy(target, source, row);
        }
    }
    return image;
}

} // namespace video
} // namespace tov

// The drawing of the Direct3D 9 driver that its face decides: image rectangles cut by the scissor
// rectangle, render targets, the clip rectangle, screenshots and the antialias states.

#include "engine/video/Vertex.h"
#include "engine/video/backends/D3D9Driver.h"
#include "engine/video/backends/D3D9Texture.h"

#include <algorithm>

namespace tov {
namespace video {

using namespace host::d3d;

// The scissor test is touched last, so the early return after a refused texture leaves no test
// switched on by this call.
void CD3D9Driver::drawImageRect(IDeviceTexture* texture, const core::CRect<int32_t>& destination,
                                const core::CRect<int32_t>& sourceRect, const core::CRect<int32_t>* clip,
                                const CColor* cornerColors, bool useAlpha) {
    if (!texture || !m_device) {
        return;
    }
    SStandardVertex quad[4];
    const bool vertexAlpha = makeImageRectQuad(texture, destination, sourceRect, cornerColors, false, quad);
    setImage2DStates(vertexAlpha, true, useAlpha);
    // Another driver's texture would leave the one bound before on the quad.
    if (!bindTexture(0, texture)) {
        return;
    }
    if (clip) {
        setRenderState(D3DRS_SCISSORTESTENABLE, 1);
        const SRect scissor = {clip->x1, clip->y1, clip->x2, clip->y2};
        m_device9->setScissorRect(&scissor);
    }
    drawQuad(quad, VERTEX_STANDARD);
    // Switched off again so that later draws are not cut by this quad's rectangle.
    if (clip) {
        setRenderState(D3DRS_SCISSORTESTENABLE, 0);
    }
}

bool CD3D9Driver::setRenderTarget(IDeviceTexture* texture, bool clearBackBuffer, bool clearZBuffer,
                                  CColor clearColor) {
    // A null texture means the back buffer and skips the texture check; a refused texture returns
    // before anything is switched or cleared.
    if ((texture && !checkRenderTarget(texture, m_windowSize)) || !m_device9) {
        return false;
    }
    IDirect3DSurface9* surface =
        texture ? static_cast<CD3D9Texture*>(texture)->getRenderTargetSurface() : nullptr;
    // The shared code does the switching and gets the Direct3D 9 calls, bound to target index 0,
    // as two functions. The clear comes after it, so it falls on the new target and is left out
    // when the switch fails.
    const bool switched = switchRenderTarget(
        texture, surface,
        [this](IDirect3DSurface9** target) { return m_device9->getRenderTarget(0, target); },
        [this](IDirect3DSurface9* target) { return m_device9->setRenderTarget(0, target); });
    if (!switched) {
        return false;
    }
    clearRenderTarget(clearBackBuffer, clearZBuffer, clearColor);
    return true;
}

void CD3D9Driver::setClipRect(const core::CRect<int32_t>& area) {
    if (!m_device9) {
        return;
    }
    // For example (-5, 10, 50, -1) becomes (0, 10, 50, 0).
    const SRect scissor = {std::max(area.x1, 0), std::max(area.y1, 0), std::max(area.x2, 0),
                           std::max(area.y2, 0)};
    m_device9->setScissorRect(&scissor);
}

void CD3D9Driver::enableClipRect(bool on) {
    if (m_device) {
        setRenderState(D3DRS_SCISSORTESTENABLE, on ? 1u : 0u);
    }
}

// The front buffer is copied at the size of the display mode, which is why the surface takes its
// size from there and not from the window. The surface is released here only when the copy fails;
// otherwise it passes to readScreenshot.
CSoftwareImage* CD3D9Driver::createScreenshot() {
    SDisplayMode mode;
    if (!m_device9 || failed(m_device9->getDisplayMode(0, &mode))) {
        return nullptr;
    }
    IDirect3DSurface9* surface = nullptr;
    if (failed(m_device9->createOffscreenPlainSurface(mode.width, mode.height, D3DFMT_A8R8G8B8,
                                                      D3DPOOL_SCRATCH, &surface, nullptr))) {
        return nullptr;
    }
    if (failed(m_device9->getFrontBufferData(0, surface))) {
        surface->release();
        return nullptr;
    }
    return readScreenshot(surface, mode.format);
}

// A null texture empties the stage. The cast relies on the texture being one of this driver's, and
// the device must exist.
void CD3D9Driver::setDeviceTexture(uint32_t stage, IDeviceTexture* texture) {
    m_device9->setTexture(stage, texture ? static_cast<CD3D9Texture*>(texture)->getD3DTexture() : nullptr);
}

// An off value is written only when the previous material had the flag. Going from flags 17 to 4,
// for example, switches alpha to coverage and multisampling off and line smoothing on.
void CD3D9Driver::applyAntiAliasStates(const CMaterial& m, const CMaterial& p, bool r) {
    if (r || m.antiAliasing != p.antiAliasing) {
        if (m_alphaToCoverage) {
            const bool on = (m.antiAliasing & 16) != 0;
            const bool wasOn = (p.antiAliasing & 16) != 0;
            if (on) {
                // Direct3D 9 has no render state of its own for alpha to coverage, so the switch
                // is a four-character code written into an unrelated state that depends on the
                // vendor id. The off branch below must use the same state for the same id.
                if (m_vendorId == 0x10DE) {
                    setRenderState(D3DRS_ADAPTIVETESS_Y, makeFourCC('A', 'T', 'O', 'C'));
                } else if (m_vendorId == 0x1002) {
                    setRenderState(D3DRS_POINTSIZE, makeFourCC('A', '2', 'M', '1'));
                }
            } else if (wasOn) {
                if (m_vendorId == 0x10DE) {
                    setRenderState(D3DRS_ADAPTIVETESS_Y, D3DFMT_UNKNOWN);
                } else if (m_vendorId == 0x1002) {
                    setRenderState(D3DRS_POINTSIZE, makeFourCC('A', '2', 'M', '0'));
                }
            }
        }
        if (m_antiAlias > 0) {
            if (m.antiAliasing & 3) {
                setRenderState(D3DRS_MULTISAMPLEANTIALIAS, 1);
            } else if (p.antiAliasing & 3) {
                setRenderState(D3DRS_MULTISAMPLEANTIALIAS, 0);
            }
            if (m.antiAliasing & 4) {
                setRenderState(D3DRS_ANTIALIASEDLINEENABLE, 1);
            } else if (p.antiAliasing & 4) {
                setRenderState(D3DRS_ANTIALIASEDLINEENABLE, 0);
            }
        }
    }
}

} // namespace video
} // namespace tov

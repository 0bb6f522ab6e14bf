#pragma once

#include "engine/core/MathTypes.h"
#include "engine/core/ReferenceCounted.h"
#include "engine/video/Font.h"

#include <cstdint>

namespace tov {

namespace scene {
class SAtlasTexture;
} // namespace scene
namespace video {
class IDeviceTexture;
} // namespace video

namespace test {

class CRecordingTexture;

// A 32-bit driver texture in memory of width x height texels, held for the caller.
core::CRefHolder<CRecordingTexture> newTexture(int32_t width, int32_t height);

// An atlas frame (count 1 for the caller) cut from pixels (left, top, right, bottom) of texture,
// inside a texture object of its own that holds texture (may be null: a frame whose texture object
// has no driver texture), trimmed by the margins lead (left, top) and trail (right, bottom).
scene::SAtlasTexture* makeFrame(video::IDeviceTexture* texture, const core::CRect<float>& pixels,
                                const core::CVector2d& lead = core::CVector2d(),
                                const core::CVector2d& trail = core::CVector2d());
// A frame without a texture object (count 1 for the caller).
scene::SAtlasTexture* makeFrameWithoutTexture();

// A font whose pages, glyphs, kerning pairs and adjustments a test sets; finish makes its default
// glyph and line height. Count 1 for the caller.
class CTestFont final : public video::CFont {
public:
    CTestFont();

    // Appends page (may be null), adding a reference of the font's.
    void addPage(scene::SAtlasTexture* page);
    // Maps character to a glyph of page cut at rect (left, top, right, bottom) of the page's
    // texture, its size the rectangle's.
    void addGlyph(char16_t character, int32_t page, const core::CRect<float>& rect,
                  const core::CVector2d& before = core::CVector2d(),
                  const core::CVector2d& after = core::CVector2d());
    void addKerningPair(char16_t first, char16_t second, int32_t amount);
    // "GlobalKerning" and "GlobalBaseline".
    void setAdjustments(const core::CVector2d& kerning, float baseline);
    // The default glyph and the line height from the glyphs added.
    void finish();

    // Neither reads nor writes anything.
    void loadFromXml(io::IXmlReader*) override {}
    void saveToXml(io::IXmlWriter*) const override {}

private:
    ~CTestFont() override = default;
};

// A font of known metrics (count 1 for the caller), line height 20, no adjustments:
// - page 0 a 128 x 128 texture, page 1 a frame without a driver texture, page 2 a 64 x 64 texture;
// - on page 0, "abcdefhiklmnorstuvwxyz ,./" each 10 x 20 without offsets (advance 10), the space
//   the default glyph, and 'g' cut at (100, 100, 108, 116), before (2, 3), after (1, 0);
// - 'p' on page 1, 'j' on page 9 (which the font lacks), 'q' 10 x 20 on page 2;
// - the kerning pair 'k', 'v' of -3.
CTestFont* makeLayoutFont();

} // namespace test
} // namespace tov

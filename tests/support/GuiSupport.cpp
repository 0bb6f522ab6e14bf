/*
 * Builds atlas frames and fonts with known numbers for GUI tests. A frame is made from a driver
 * texture by wrapping it in a texture content object and turning the pixel rectangle into unit
 * coordinates. A test font collects pages first, then glyphs that refer to them by index, then
 * kerning, and finish must come after the glyphs because it works out the default glyph and line
 * height from them. The layout font runs through that whole sequence.
 */
#include "tests/support/GuiSupport.h"

#include "engine/core/Properties.h"
#include "engine/video/AtlasTexture.h"
#include "engine/video/ColorConverter.h"
#include "engine/video/DeviceTexture.h"
#include "engine/video/Driver.h"
#include "engine/video/TextureContent.h"
#include "tests/support/RecordingDriver.h"

namespace tov {
namespace test {

core::CRefHolder<CRecordingTexture> newTexture(int32_t width, int32_t height) {
    return core::CRefHolder<CRecordingTexture>(
        new CRecordingTexture(video::COLOR_FORMAT_A8R8G8B8, core::CSize(width, height)));
}

scene::SAtlasTexture* makeFrame(video::IDeviceTexture* texture, const core::CRect<float>& pixels,
                                const core::CVector2d& lead, const core::CVector2d& trail) {
    video::CTextureContent* content =
        new video::CTextureContent(content::CCreationParams(), core::CStringW(u"atlas.png"), texture);
    // Without a driver texture there is no size to ask for, so the frame is computed against 0 x
    // 0.
    const core::CSize size = texture != nullptr ? texture->getSize() : core::CSize(0, 0);
    scene::SAtlasTexture* frame = new scene::SAtlasTexture(
        content::CCreationParams(), content, scene::SAtlasTexture::toUnitFrame(pixels, size), lead, trail);
    // The frame keeps its own reference to content, so the one from new is dropped here.
    content->release();
    return frame;
}

scene::SAtlasTexture* makeFrameWithoutTexture() {
    return new scene::SAtlasTexture(content::CCreationParams(), nullptr, core::CRect<float>(0, 0, 1, 1),
                                    core::CVector2d(), core::CVector2d());
}

CTestFont::CTestFont() : CFont(content::CCreationParams()) {}

void CTestFont::addPage(scene::SAtlasTexture* page) {
    // addTexture takes over a reference, so one is added first and the caller's own stays
    // untouched.
    addTexture(IReferenceCounted::addRefIfNotNull(page));
}

void CTestFont::addGlyph(char16_t character, int32_t page, const core::CRect<float>& rect,
                         const core::CVector2d& before, const core::CVector2d& after) {
    video::SFontGlyph glyph;
    glyph.textureIndex = page;
    glyph.rect = rect;
    glyph.before = before;
    glyph.after = after;
    glyph.width = rect.x2 - rect.x1;
    glyph.height = rect.y2 - rect.y1;
    CFont::addGlyph(character, glyph);
}

void CTestFont::addKerningPair(char16_t first, char16_t second, int32_t amount) {
    setKerning(first, second, amount);
}

void CTestFont::setAdjustments(const core::CVector2d& kerning, float baseline) {
    // The adjustments go in through deserialize, the way a stored font would supply them, under
    // the property names it reads.
    CProperties* properties = new CProperties(nullptr);
    properties->setVector2d("GlobalKerning", kerning);
    properties->setFloat("GlobalBaseline", baseline);
    deserialize(properties);
    properties->release();
}

void CTestFont::finish() {
    finishGlyphs();
}

CTestFont* makeLayoutFont() {
    CTestFont* font = new CTestFont();
    core::CRefHolder<CRecordingTexture> first = newTexture(128, 128);
    core::CRefHolder<CRecordingTexture> third = newTexture(64, 64);
    core::CRefHolder<scene::SAtlasTexture> pages[3] = {
        core::CRefHolder<scene::SAtlasTexture>(makeFrame(first.get(), core::CRect<float>(0, 0, 128, 128))),
        core::CRefHolder<scene::SAtlasTexture>(makeFrame(nullptr, core::CRect<float>(0, 0, 1, 1))),
        core::CRefHolder<scene::SAtlasTexture>(makeFrame(third.get(), core::CRect<float>(0, 0, 64, 64))),
    };
    // Pages are numbered in the order they are added, and the glyphs below use those numbers. The
    // font holds its own references, so the local holders may go at the end.
    for (const core::CRefHolder<scene::SAtlasTexture>& page : pages) {
        font->addPage(page.get());
    }
    // The letters g, j, p and q are left out because each gets a special glyph below.
    const char16_t* plain = u"abcdefhiklmnorstuvwxyz ,./";
    for (uint32_t k = 0; plain[k] != 0; ++k) {
        // Twelve cells of 10 x 20 fill a row: 'o' has k = 12 and lands at (0, 20), the space has k
        // = 22 and lands at (100, 20). The three rows end at y = 60, clear of 'g' at y = 100.
        const float x = static_cast<float>((k % 12) * 10);
        const float y = static_cast<float>((k / 12) * 20);
        font->addGlyph(plain[k], 0, core::CRect<float>(x, y, x + 10, y + 20));
    }
    font->addGlyph(u'g', 0, core::CRect<float>(100, 100, 108, 116), core::CVector2d(2, 3),
                   core::CVector2d(1, 0));
    font->addGlyph(u'p', 1, core::CRect<float>(0, 0, 10, 20));
    // Three pages were added, so index 9 gives a glyph whose page does not exist.
    font->addGlyph(u'j', 9, core::CRect<float>(0, 0, 10, 20));
    font->addGlyph(u'q', 2, core::CRect<float>(0, 0, 10, 20));
    font->addKerningPair(u'k', u'v', -3);
    font->finish();
    return font;
}

} // namespace test
} // namespace tov

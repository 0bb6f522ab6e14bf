/*
 * Keeps a font's glyphs, kerning pairs and adjustments, and measures text with them. A load clears
 * the old glyphs and textures, adds those from the XML, then derives the default glyph and the
 * line height in finishGlyphs, on which later lookups and measurements depend. Lookups go from
 * character to index to glyph, so several characters can end at the default glyph. Widths combine
 * glyph size, spacing before and after, global kerning and pair kerning.
 */
#include "engine/video/Font.h"

#include "engine/core/Properties.h"
#include "engine/io/ContentManager.h"
#include "engine/io/XmlReader.h"
#include "engine/video/AtlasTexture.h"
#include "engine/video/DeviceTexture.h"
#include "engine/video/TextureContent.h"

#include <cmath>

namespace tov {
namespace video {

namespace {

constexpr uint32_t kCarriageReturn = 13;
constexpr uint32_t kLineFeed = 10;
constexpr uint32_t kSpace = 32;

// Built on first use and kept for the life of the program, so getGlyph can return a reference even
// when the font has nothing to refer to.
const SFontGlyph& emptyGlyph() {
    static const SFontGlyph s_glyph;
    return s_glyph;
}

// The first unit of an attribute's text; 0 when it is empty.
uint32_t firstUnit(const core::CStringW& text) {
    // Characters are keyed by single UTF-16 units, which is also how getTextExtent walks its text.
    return text.empty() ? 0u : static_cast<uint32_t>(text.c_str()[0]);
}

} // namespace

CFont::CFont(const content::CCreationParams& params) : IContentObject(params, content::CONTENT_FLAG_SHARE) {}

CFont::~CFont() {
    for (scene::SAtlasTexture*& texture : m_textures) {
        releaseAndClear(texture);
    }
}

void CFont::serialize(CProperties* properties) const {
    if (!properties) {
        return;
    }
    // Zero adjustments are left out; a new font already starts with zeros, so deserialize restores
    // the same state without them.
    if (m_globalKerning.x != 0.0f || m_globalKerning.y != 0.0f) {
        properties->setVector2d("GlobalKerning", m_globalKerning);
    }
    if (std::fabs(m_globalBaseline) > 1e-6f) {
        properties->setFloat("GlobalBaseline", m_globalBaseline);
    }
}

void CFont::deserialize(CProperties* properties) {
    if (!properties) {
        return;
    }
    // An absent property keeps the current value rather than resetting it to zero.
    if (properties->hasProperty("GlobalKerning")) {
        m_globalKerning = getPropertyVector2d(properties->get("GlobalKerning"));
    }
    if (properties->hasProperty("GlobalBaseline")) {
        m_globalBaseline = getPropertyFloat(properties->get("GlobalBaseline"));
    }
}

int32_t CFont::getGlyphIndex(uint32_t character) const {
    auto found = m_glyphIndexByChar.find(character);
    return found == m_glyphIndexByChar.end() ? m_defaultGlyph : found.getNode()->getValue();
}

bool CFont::hasGlyph(uint32_t character) const {
    return m_glyphIndexByChar.find(character) != m_glyphIndexByChar.end();
}

const SFontGlyph& CFont::getGlyph(uint32_t character) const {
    const int32_t index = getGlyphIndex(character);
    // A font without glyphs still has default index 0, which this check catches because 0 is not
    // below a size of 0.
    if (index < 0 || static_cast<uint32_t>(index) >= m_glyphs.size()) {
        return emptyGlyph();
    }
    return m_glyphs[static_cast<uint32_t>(index)];
}

int32_t CFont::getKerning(uint32_t first, uint32_t second) const {
    auto found = m_kerningPairs.find(SFontKerningPair{first, second});
    return found == m_kerningPairs.end() ? 0 : found.getNode()->getValue();
}

core::CVector2d CFont::getCharSize(uint32_t character, bool glyphOnly) const {
    const SFontGlyph& glyph = getGlyph(character);
    if (glyphOnly) {
        return core::CVector2d(glyph.width, glyph.height);
    }
    // With width 8, before.x 1, after.x 2 and global kerning 0.5 the advance is 11.5. Pair kerning
    // is not part of it, since it needs a second character.
    return core::CVector2d(glyph.width + (glyph.after.x + glyph.before.x + m_globalKerning.x), glyph.height);
}

core::CVector2d CFont::getTextExtent(const core::CStringW& text, const core::CVector2d& extraSpacing) const {
    const float kx = m_globalKerning.x + extraSpacing.x;
    const float ky = m_globalKerning.y + extraSpacing.y;
    // Height starts at one line, so empty text measures (0, line height).
    core::CVector2d extent(0.0f, m_lineHeight);
    float lineWidth = 0.0f;
    uint32_t lineCount = 0;
    // The spacing lies between characters only, never after a line's last one.
    auto endLine = [&]() {
        // Each character added kx, so one is taken back per line: two advances of 10 with kx 2 sum
        // to 24 and measure 22. An empty line has none to take back.
        if (lineCount > 0) {
            lineWidth -= kx;
        }
        if (lineWidth > extent.x) {
            extent.x = lineWidth;
        }
        lineWidth = 0.0f;
        lineCount = 0;
    };
    for (const char16_t* unit = text.c_str(); *unit != 0; ++unit) {
        const uint32_t character = static_cast<uint32_t>(*unit);
        if (character == kCarriageReturn || character == kLineFeed) {
            // CR followed by LF is one break: the LF is skipped here and the loop steps past it. A
            // lone CR or LF also breaks the line.
            if (character == kCarriageReturn && unit[1] == kLineFeed) {
                ++unit;
            }
            extent.y += m_lineHeight + ky;
            endLine();
            continue;
        }
        const SFontGlyph& glyph = getGlyph(character);
        lineWidth += glyph.before.x + glyph.width + glyph.after.x + kx;
        // The pair's kerning is added with its first character; the terminating zero is not looked
        // up as a partner.
        if (unit[1] != 0) {
            lineWidth += static_cast<float>(getKerning(character, static_cast<uint32_t>(unit[1])));
        }
        ++lineCount;
    }
    // The last line has no break after it, so its width is folded in here.
    endLine();
    return extent;
}

void CFont::clearGlyphs() {
    for (scene::SAtlasTexture*& texture : m_textures) {
        releaseAndClear(texture);
    }
    m_textures.clear();
    m_glyphs.clear();
    m_glyphIndexByChar.clear();
}

void CFont::addTexture(scene::SAtlasTexture* texture) {
    m_textures.push_back(texture);
}

void CFont::addGlyph(uint32_t character, const SFontGlyph& glyph) {
    // The index is the size before the append, so the mapping must come first. A repeated
    // character keeps its earlier mapping, yet its glyph is still stored and counts towards the
    // line height.
    m_glyphIndexByChar.insert(character, static_cast<int32_t>(m_glyphs.size()));
    m_glyphs.push_back(glyph);
}

void CFont::setKerning(uint32_t first, uint32_t second, int32_t amount) {
    // A repeated pair takes the later amount, unlike a repeated character.
    m_kerningPairs[SFontKerningPair{first, second}] = amount;
}

void CFont::finishGlyphs() {
    auto space = m_glyphIndexByChar.find(kSpace);
    // Without a space the first glyph read stands in for absent characters.
    m_defaultGlyph = space == m_glyphIndexByChar.end() ? 0 : space.getNode()->getValue();
    m_lineHeight = 0.0f;
    for (const SFontGlyph& glyph : m_glyphs) {
        // Height 20 with before.y 2 and after.y 3 gives 25; the largest such sum becomes the line
        // height.
        const float height = glyph.height + glyph.before.y + glyph.after.y;
        if (height > m_lineHeight) {
            m_lineHeight = height;
        }
    }
}

CBitmapFont::CBitmapFont(const content::CCreationParams& params) : CFont(params) {}

void CBitmapFont::loadFromXml(io::IXmlReader* reader) {
    if (!reader) {
        return;
    }
    clearGlyphs();
    content::CContentManager* manager = getCreationParams().getOwner();
    while (reader->read()) {
        if (reader->getNodeType() != io::XML_NODE_ELEMENT) {
            continue;
        }
        const core::CStringW& name = reader->getNodeName();
        if (name == u"Properties") {
            CProperties* properties = new CProperties(manager);
            if (properties->loadFromXml(reader, true, core::CStringW(u"Properties"))) {
                deserialize(properties);
            }
            properties->release();
        } else if (name == u"Texture") {
            scene::SAtlasTexture* texture = nullptr;
            if (manager) {
                texture = manager->createContent<scene::SAtlasTexture>(reader->getAttributeValue(u"Filename"),
                                                                       true);
            }
            // Glyphs draw from the texture alone; the image behind it is not needed again.
            if (texture && texture->getTexture() && texture->getTexture()->getTexture()) {
                texture->getTexture()->getTexture()->dropSourceImage();
            }
            // Added even when null, so that the texture indices in the glyphs keep matching the
            // file order. The font now owns the reference.
            addTexture(texture);
        } else if (name == u"c") {
            SFontGlyph glyph;
            float rect[4];
            core::readFloatComponents(reader->getAttributeValue(u"r").c_str(), rect, 4);
            glyph.rect = core::CRect<float>(rect[0], rect[1], rect[2], rect[3]);
            glyph.before = core::CVector2d::fromString(reader->getAttributeValue(u"b"));
            glyph.after = core::CVector2d::fromString(reader->getAttributeValue(u"a"));
            glyph.textureIndex = reader->getIntAttribute(u"i", 0);
            // A rectangle of 10, 20, 18, 32 gives width 8 and height 12.
            glyph.width = rect[2] - rect[0];
            glyph.height = rect[3] - rect[1];
            addGlyph(firstUnit(reader->getAttributeValue(u"c")), glyph);
        } else if (name == u"k") {
            const core::CStringW& pair = reader->getAttributeValue(u"c");
            // Only exactly two units name a pair; other lengths are ignored.
            if (pair.length() == 2) {
                setKerning(static_cast<uint32_t>(pair.c_str()[0]), static_cast<uint32_t>(pair.c_str()[1]),
                           reader->getIntAttribute(u"k", 0));
            }
        }
    }
    // Needs the complete glyph list, so it runs after the last node.
    finishGlyphs();
}

void CBitmapFont::saveToXml(io::IXmlWriter*) const {}

} // namespace video
} // namespace tov

#pragma once

#include "engine/core/Array.h"
#include "engine/core/Map.h"
#include "engine/core/MathTypes.h"
#include "engine/core/Strings.h"
#include "engine/io/ContentObject.h"
#include "engine/io/SerializableObject.h"

#include <cstdint>

namespace tov {

namespace io {
class IXmlReader;
class IXmlWriter;
} // namespace io
namespace scene {
class SAtlasTexture;
} // namespace scene

namespace video {

// One glyph of a font: a rectangle of one of the font's textures and its spacing, in pixels.
struct SFontGlyph {
    // Index into the font's textures.
    int32_t textureIndex = 0;
    // Left, top, right, bottom in the texture.
    core::CRect<float> rect;
    // x is added ahead of the width in the advance; y counts towards the line height.
    core::CVector2d before;
    // x is added behind the width in the advance; y counts towards the line height.
    core::CVector2d after;
    float width = 0.0f;
    float height = 0.0f;
};

// The key of a kerning pair: the first character, then the second.
struct SFontKerningPair {
    uint32_t first = 0;
    uint32_t second = 0;

    bool operator==(const SFontKerningPair& other) const {
        return first == other.first && second == other.second;
    }
    bool operator<(const SFontKerningPair& other) const {
        return first < other.first || (first == other.first && second < other.second);
    }
};

// The content object of type 'font': the glyphs of one typeface at one size, cut out of atlas
// textures, with kerning pairs and two global adjustments. Shared by content requests; the
// default clone (null). Nothing changes a font once it was read, except deserialize.
class CFont : public content::IContentObject, public io::ISerializableObject {
public:
    static constexpr uint32_t CONTENT_TYPE = content::CONTENT_TYPE_FONT;

    // An empty font: no glyphs, no textures, no adjustments.
    explicit CFont(const content::CCreationParams& params);

    // Writes "GlobalKerning" (vector2d) when it is not (0, 0) and "GlobalBaseline" (float) when it
    // lies outside -1e-6 .. 1e-6.
    void serialize(CProperties* properties) const override;
    // Takes "GlobalKerning" and "GlobalBaseline" when present; a value of another kind reads as
    // (0, 0) or 0.
    void deserialize(CProperties* properties) override;
    // (width, height) of the character's glyph; without glyphOnly the width is the advance: width
    // plus after.x, before.x and the global kerning's x.
    virtual core::CVector2d getCharSize(uint32_t character, bool glyphOnly) const;
    // The width of the widest line and the height of all lines of text; extraSpacing is added to
    // the global kerning for this measurement (spacing between characters and between lines).
    virtual core::CVector2d getTextExtent(const core::CStringW& text,
                                          const core::CVector2d& extraSpacing) const;
    // Reads the font from the reader, which stands just after the font's element.
    virtual void loadFromXml(io::IXmlReader* reader) = 0;
    // Writes the font; what is written is the kind's.
    virtual void saveToXml(io::IXmlWriter* writer) const = 0;

    // 'font'.
    uint32_t getContentType() const override { return CONTENT_TYPE; }

    // The character's glyph, the default glyph for a character the font lacks, and an empty
    // glyph (size 0) for a font without glyphs.
    const SFontGlyph& getGlyph(uint32_t character) const;
    // The index of the glyph getGlyph gives (the default glyph's for an absent character).
    int32_t getGlyphIndex(uint32_t character) const;
    // Whether the font has a glyph of its own for the character.
    bool hasGlyph(uint32_t character) const;
    // The extra advance between first and second; 0 for a pair the font lacks.
    int32_t getKerning(uint32_t first, uint32_t second) const;

    const core::CVector2d& getGlobalKerning() const { return m_globalKerning; }
    float getGlobalBaseline() const { return m_globalBaseline; }
    // The largest height plus before.y and after.y over all glyphs; 0 without glyphs.
    float getLineHeight() const { return m_lineHeight; }
    int32_t getDefaultGlyph() const { return m_defaultGlyph; }
    // The glyphs in file order.
    const core::CArray<SFontGlyph>& getGlyphs() const { return m_glyphs; }
    // The textures in file order, not referenced for the caller; an entry is null when its
    // texture failed to load.
    const core::CArray<scene::SAtlasTexture*>& getTextures() const { return m_textures; }

protected:
    // Releases the textures.
    ~CFont() override;

    // Releases every texture and empties the textures, the glyphs and the character map.
    void clearGlyphs();
    // Appends texture (may be null), taking over the caller's reference.
    void addTexture(scene::SAtlasTexture* texture);
    // Appends glyph; character is mapped to it unless the character already has a glyph.
    void addGlyph(uint32_t character, const SFontGlyph& glyph);
    // Sets the pair's amount, adding the pair when new.
    void setKerning(uint32_t first, uint32_t second, int32_t amount);
    // The default glyph (the space's, else 0) and the line height from the glyphs read.
    void finishGlyphs();

private:
    core::CVector2d m_globalKerning;
    float m_globalBaseline = 0.0f;
    float m_lineHeight = 0.0f;
    core::CArray<scene::SAtlasTexture*> m_textures;
    core::CArray<SFontGlyph> m_glyphs;
    // Mutable only because the map's search is not const.
    mutable core::CMap<uint32_t, int32_t> m_glyphIndexByChar;
    mutable core::CMap<SFontKerningPair, int32_t> m_kerningPairs;
    int32_t m_defaultGlyph = 0;
};

// The font of a bitmap-font file: an XML file whose "Font" element of type "Bitmap" holds
// "Properties", "Texture", "c" (glyph) and "k" (kerning) elements.
class CBitmapFont : public CFont {
public:
    explicit CBitmapFont(const content::CCreationParams& params);

    // Reads every node to the end of the input: the adjustments from "Properties", the textures
    // (atlas textures requested beside the file being read), the glyphs (the first of a character
    // wins) and the kerning pairs. Nothing in a font file is reported; nothing for null.
    void loadFromXml(io::IXmlReader* reader) override;
    // Writes nothing: a bitmap font is never written.
    void saveToXml(io::IXmlWriter* writer) const override;

protected:
    ~CBitmapFont() override = default;
};

} // namespace video
} // namespace tov

/*
 * Keeps a text node's settings and carries each change through three stages: the text as set
 * becomes the display text, the display text becomes lines, and the lines become glyph quads. A
 * setter stores its value and starts at the first stage that value affects, so a new text runs all
 * three, a new font or wrap starts at the line breaking, and a new alignment just places the
 * glyphs again. Drawing reads the finished quads and the materials made for the font's pages.
 * Copying and loading end in the same stages.
 */
#include "engine/gui/TextNode.h"

#include "engine/core/Properties.h"
#include "engine/core/PropertyDataContent.h"
#include "engine/gui/NodeDrawing.h"
#include "engine/io/ContentManager.h"
#include "engine/video/Driver.h"
#include "engine/video/Font.h"
#include "engine/video/TextureContent.h"
#include "engine/video/VideoTypes.h"

#include <functional>

namespace tov {
namespace scene {

namespace {

// The result is true in all cases; it exists so that getStaticPropertyList can run this function
// as the initialiser of a static.
bool buildTextNodeList(PropertyList& list) {
    appendPropertyList(list, CBaseNode::getStaticPropertyList());
    list.push_back(
        makePropertyDescriptor<CTextNode, &CTextNode::getKerning, &CTextNode::setKerning>("Kerning"));
    list.push_back(
        makePropertyDescriptor<CTextNode, &CTextNode::getFontScale, &CTextNode::setFontScale>("FontScale"));
    list.push_back(makePropertyDescriptor<CTextNode, &CTextNode::getTextHAlign, &CTextNode::setTextHAlign>(
        "TextHAlign"));
    list.push_back(makePropertyDescriptor<CTextNode, &CTextNode::getTextVAlign, &CTextNode::setTextVAlign>(
        "TextVAlign"));
    list.push_back(
        makePropertyDescriptor<CTextNode, &CTextNode::getWordWrap, &CTextNode::setWordWrap>("WordWrap"));
    list.push_back(makePropertyDescriptor<CTextNode, &CTextNode::getText, &CTextNode::setText>("Text"));
    list.push_back(makePropertyDescriptor<CTextNode, &CTextNode::getFont, &CTextNode::setFont>("Font"));
    return true;
}

} // namespace

// std::less gives a total order even for pointers to unrelated objects, which the built-in < does
// not promise. The order itself means nothing; it just has to bring equal materials together. Both
// quads must exist.
bool CTextNode::SSortedGlyph::operator<(const SSortedGlyph& other) const {
    return std::less<const video::CMaterial*>()(quad->material, other.quad->material);
}

CTextNode::CTextNode(const content::CCreationParams& params, CBaseNode* parent, CSceneManager* sceneManager)
    : CBaseNode(params, parent, sceneManager) {
    setUpImageMaterial(m_material, video::TEXTURE_WRAP_CLAMP_TO_BORDER);
    // One empty line, not a hard break and starting at 0, keeps the three arrays in step and
    // getLine(0) valid before a text is set.
    m_lines.push_back(core::CStringW());
    m_hardBreaks.push_back(false);
    m_lineStarts.push_back(0);
}

CTextNode::~CTextNode() {
    // Gives back the reference taken by assignReference in setFont or copyFrom.
    releaseAndClear(m_font);
}

const PropertyList& CTextNode::getPropertyList() const {
    return getStaticPropertyList();
}

const PropertyList& CTextNode::getStaticPropertyList() {
    static PropertyList s_list;
    // The initialiser of a function-local static runs once, so the list is filled on the first
    // call and later calls return it without appending the entries again.
    static const bool s_built = buildTextNodeList(s_list);
    (void)s_built;
    return s_list;
}

CBaseNode* CTextNode::clone(CBaseNode* parent, CSceneManager* sceneManager) const {
    return cloneAs(this, parent, sceneManager);
}

const core::CStringW& CTextNode::getClassName() const {
    static const core::CStringW s_name(u"TextNode");
    return s_name;
}

const core::CStringW& CTextNode::getTypeName() const {
    return getClassName();
}

void CTextNode::setText(const core::CStringW& text) {
    // Compares the template, not the display text: setting the same template after a dictionary
    // phrase has changed leaves the old phrase on show.
    if (text == m_text) {
        return;
    }
    m_text = text;
    translateAndLayOut();
}

void CTextNode::setTranslated(bool translated) {
    if (translated == m_translated) {
        return;
    }
    m_translated = translated;
    translateAndLayOut();
}

void CTextNode::setFont(video::CFont* font) {
    if (font == m_font) {
        return;
    }
    assignReference(m_font, font);
    // The pages of the old font are no longer drawn from.
    m_glyphMaterials.clear();
    // The quads laid out before still point at the materials just cleared, so the layout has to
    // run before the next draw. The display text does not depend on the font and is kept.
    rewrapLines();
    layoutGlyphs();
}

void CTextNode::loadFont(const core::CStringW& path) {
    content::CContentManager* manager = getCreationParams().getOwner();
    video::CFont* font = manager != nullptr ? manager->createContent<video::CFont>(path, true) : nullptr;
    // setFont takes a reference of its own, so the one from createContent is dropped afterwards. A
    // null font, from a missing manager or a failed request, replaces the current font.
    setFont(font);
    releaseAndClear(font);
}

core::CStringW CTextNode::getFontName() const {
    return m_font != nullptr ? m_font->getCreationParams().getName() : core::CStringW();
}

void CTextNode::setKerning(const core::CVector2d& kerning) {
    m_kerning = kerning;
    rewrapLines();
    layoutGlyphs();
}

void CTextNode::setFontScale(float scale) {
    m_fontScale = scale;
    rewrapLines();
    layoutGlyphs();
}

void CTextNode::setWordWrap(bool wrap) {
    m_wordWrap = wrap;
    rewrapLines();
    layoutGlyphs();
}

void CTextNode::setTextHAlign(int32_t align) {
    m_hAlign = align;
    layoutGlyphs();
}

void CTextNode::setTextVAlign(int32_t align) {
    m_vAlign = align;
    layoutGlyphs();
}

void CTextNode::collectRenderEntries(CRenderList& list) {
    // Tests the template, so a text whose translation comes out empty still counts as set.
    collectLeafEntries(this, list, m_font != nullptr && !m_text.empty(), nullptr);
}

void CTextNode::render(video::IDriver* driver) {
    if (driver == nullptr) {
        return;
    }
    // Quads already waiting belong to the transform in force until now; they are drawn before the
    // world transform changes.
    video::IQuadBatcher* batcher = driver->getQuadBatcher();
    if (batcher != nullptr) {
        batcher->flush();
    }
    // Whole units keep the glyphs' texels on pixels; the depth was used for sorting only.
    core::CMatrix44 world(getAbsoluteTransform());
    // Elements 12 to 14 are the translation: an x of 10.6 is drawn at 11. The node's own transform
    // is untouched, as world is a copy.
    world[12] = core::roundToNearest(world[12]);
    world[13] = core::roundToNearest(world[13]);
    world[14] = 0.0f;
    driver->setTransform(video::TRANSFORM_WORLD, world);
    // Taken again: a new video driver gives each page's texture object a new driver texture.
    for (auto entry = m_glyphMaterials.begin(); entry != m_glyphMaterials.end(); ++entry) {
        // Changed in place through a reference, since the quads hold pointers to these materials.
        SGlyphMaterial& glyphMaterial = entry.getNode()->getValue();
        glyphMaterial.material.layers[0].texture = glyphMaterial.page->getTexture();
    }
    if (batcher != nullptr) {
        for (const SSortedGlyph& glyph : m_sortedGlyphQuads) {
            batcher->addQuad(*glyph.quad);
        }
        // Draws the glyphs while the node's transform is still set; after the next line they would
        // land at the origin.
        batcher->flush();
    }
    driver->setTransform(video::TRANSFORM_WORLD, core::getIdentityMatrix());
}

bool CTextNode::hitTest(const core::CVector3d& point) {
    return isVisible() && containsPoint(point);
}

void CTextNode::updateWorldColor() {
    // The base call comes first because the colour read below is the one it works out. The quads
    // are recoloured where they are, without a new layout.
    CBaseNode::updateWorldColor();
    setQuadColors(m_glyphQuads.data(), m_glyphQuads.size(), getAbsoluteColor());
}

void CTextNode::copyFrom(const CBaseNode* source, CSceneManager* sceneManager) {
    CBaseNode::copyFrom(source, sceneManager);
    const CTextNode* text = castTo<const CTextNode>(source);
    // A source of another kind hands over the base node's values alone.
    if (text == nullptr || text == this) {
        return;
    }
    // Written straight to the members: going through the setters would break and place the lines
    // once for each value instead of once at the end.
    m_kerning = text->m_kerning;
    m_fontScale = text->m_fontScale;
    m_hAlign = text->m_hAlign;
    m_vAlign = text->m_vAlign;
    m_wordWrap = text->m_wordWrap;
    m_material = text->m_material;
    m_text = text->m_text;
    m_displayText = text->m_displayText;
    m_translated = text->m_translated;
    assignReference(m_font, text->m_font);
    // Made again from the copied template.
    m_glyphMaterials.clear();
    rewrapLines();
    layoutGlyphs();
}

void CTextNode::serialize(CProperties* properties) const {
    CBaseNode::serialize(properties);
    if (properties == nullptr) {
        return;
    }
    // A value equal to its default leaves no key, and deserialize skips absent keys, so the
    // default comes back when the data is read into a new node.
    if (m_kerning.x != 0.0f || m_kerning.y != 0.0f) {
        properties->setVector2d("Kerning", m_kerning);
    }
    if (m_fontScale != 1.0f) {
        properties->setFloat("FontScale", m_fontScale);
    }
    if (m_hAlign != TEXT_HALIGN_LEFT) {
        properties->setInt("TextHAlign", m_hAlign);
    }
    if (m_vAlign != TEXT_VALIGN_TOP) {
        properties->setInt("TextVAlign", m_vAlign);
    }
    if (m_wordWrap) {
        properties->setBool("WordWrap", true);
    }
    if (m_font != nullptr) {
        properties->set("Font", makePropertyData(m_font));
    }
    if (!m_text.empty()) {
        properties->setStringW("Text", m_text);
    }
}

void CTextNode::deserialize(CProperties* properties) {
    CBaseNode::deserialize(properties);
    if (properties == nullptr) {
        return;
    }
    // Present keys go through the setters, which lay the text out again; absent ones leave the
    // node's current value.
    if (properties->hasProperty("Kerning")) {
        setKerning(getPropertyVector2d(properties->get("Kerning")));
    }
    if (properties->hasProperty("FontScale")) {
        setFontScale(properties->getFloat("FontScale"));
    }
    if (properties->hasProperty("TextHAlign")) {
        setTextHAlign(properties->getInt("TextHAlign"));
    }
    if (properties->hasProperty("TextVAlign")) {
        setTextVAlign(properties->getInt("TextVAlign"));
    }
    if (properties->hasProperty("WordWrap")) {
        setWordWrap(properties->getBool("WordWrap"));
    }
    if (properties->hasProperty("Font")) {
        setFont(getPropertyFont(properties->get("Font")));
    }
    // Read last, so that a new node breaks and places its characters with the font, scale, wrap
    // and alignment already in place.
    if (properties->hasProperty("Text")) {
        setText(properties->get("Text").toStringW());
    }
}

} // namespace scene
} // namespace tov

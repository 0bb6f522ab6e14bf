/*
 * Follows a text node from its properties to the driver's draw calls. setText stores the template,
 * translates it through the shared dictionary into the display text and, once a font is set, lays
 * that out into glyph quads; render then draws the quads grouped by font page. The tests change
 * one input at a time, such as the phrase, the bounds, the font or a page's texture, and check
 * which stages run again. Saving, cloning, tinting and hit testing are checked on the same nodes.
 */
#include "engine/gui/TextNode.h"

#include "engine/core/Properties.h"
#include "engine/core/PropertyDataContent.h"
#include "engine/io/Dictionary.h"
#include "engine/platform/EngineServices.h"
#include "engine/video/AtlasTexture.h"
#include "engine/video/TextureContent.h"
#include "engine/video/VideoTypes.h"
#include "tests/support/GuiSupport.h"
#include "tests/support/RecordingDriver.h"
#include "tests/support/XmlSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace {

using tov::CProperties;
using tov::content::CCreationParams;
using tov::core::CRefHolder;
using tov::core::CStringW;
using tov::core::CVector2d;
using tov::core::CVector3d;
using tov::scene::CBaseNode;
using tov::scene::CRenderList;
using tov::scene::CTextNode;
using tov::test::CRecordingDriver;
using tov::test::CTestFont;
using tov::test::units;
using tov::video::CColor;

tov::CDictionary* dictionary() {
    return tov::getEngineServices()->getDictionary();
}

// The phrases live in the engine's dictionary and not in the fixture, so they are cleared on both
// sides of a test: a leftover "Title" would change what later texts show.
class TextNode : public ::testing::Test {
protected:
    void SetUp() override { dictionary()->clear(); }
    void TearDown() override { dictionary()->clear(); }

    // The bounds are left at their defaults, and the expected positions rely on a default width of
    // 100. Without a font the node keeps its text but has no quads.
    CRefHolder<CTextNode> newText(bool withFont = true) {
        CRefHolder<CTextNode> node(new CTextNode(CCreationParams(), nullptr, nullptr));
        if (withFont) {
            node->setFont(font.get());
        }
        return node;
    }

    // Looks up the driver texture that the page holds at the time of the call. The pointer carries
    // no reference of its own, so it serves for comparing and not for keeping.
    tov::video::IDeviceTexture* page(uint32_t index) const {
        return font->getTextures()[index]->getTexture()->getTexture();
    }

    CRefHolder<CTestFont> font{tov::test::makeLayoutFont()};
};

} // namespace

TEST_F(TextNode, TextsAreTranslatedThroughTheDictionaryWhenSet) {
    struct Case {
        const char* label;
        const char16_t* text;
        bool withTitle;
        const char16_t* shown;
    };
    // A key between percent signs is replaced by its phrase. Without a phrase it stays, percent
    // signs included, and "%%" becomes a single "%".
    const Case cases[] = {
        {"a key with a phrase", u"%Title% 1", true, u"Level 1"},
        {"a key without one stays", u"%Title% 1", false, u"%Title% 1"},
        {"a doubled percent sign", u"100%%", true, u"100%"},
        {"plain text", u"abc", true, u"abc"},
    };
    for (const Case& c : cases) {
        dictionary()->clear();
        if (c.withTitle) {
            dictionary()->setText("Title", CStringW(u"Level"));
        }
        CRefHolder<CTextNode> node = newText();
        node->setText(CStringW(c.text));
        // The template is kept beside the translated text, and the lines are cut from the
        // translated one.
        EXPECT_EQ(units(node->getText()), c.text) << c.label;
        EXPECT_EQ(units(node->getDisplayText()), c.shown) << c.label;
        EXPECT_EQ(units(node->getLine(0)), c.shown) << c.label;
    }
}

// What a player typed shows as typed: untranslated, "%" stays a character.
TEST_F(TextNode, AnUntranslatedTextShowsAsSet) {
    dictionary()->setText("Title", CStringW(u"Level"));
    CRefHolder<CTextNode> node = newText();
    node->setTranslated(false);
    node->setText(CStringW(u"a%%b%Title%"));
    EXPECT_EQ(units(node->getDisplayText()), u"a%%b%Title%");
    EXPECT_EQ(units(node->getLine(0)), u"a%%b%Title%");
    // The edit goes through the same untranslated path, so the new "%" does not pair up with the
    // ones after it. Erasing it again restores the template for the next step.
    node->insertChar(u'%', 0, 0);
    EXPECT_EQ(units(node->getDisplayText()), u"%a%%b%Title%");
    node->eraseChar(0, 0);
    // Translated again, the same text takes the phrase; a copy keeps the choice.
    node->setTranslated(true);
    // No setText call comes between, so setTranslated itself has to rebuild the display text from
    // the stored template.
    EXPECT_EQ(units(node->getDisplayText()), u"a%bLevel");
    node->setTranslated(false);
    // clone hands over a reference, which the holder takes. The cast adds none, so cloned is valid
    // for as long as copy is.
    CRefHolder<CBaseNode> copy(node->clone(nullptr, nullptr));
    CTextNode* cloned = tov::castTo<CTextNode>(copy.get());
    ASSERT_NE(cloned, nullptr);
    EXPECT_FALSE(cloned->isTranslated());
    cloned->setText(CStringW(u"%Title%"));
    EXPECT_EQ(units(cloned->getDisplayText()), u"%Title%");
}

TEST_F(TextNode, TheSameTextAgainIsNeitherTranslatedNorLaidOut) {
    dictionary()->setText("Title", CStringW(u"Level"));
    CRefHolder<CTextNode> node = newText();
    node->setTextHAlign(3);
    node->setText(CStringW(u"%Title%"));
    // Right-aligned, "Level" is 50 wide in the default 100, so its first quad starts at 49.5. In
    // the new width of 200 it would start at 149.5, which makes a repeated layout visible.
    const float left = node->getGlyphQuads()[0].vertices[0].x;
    // Bounds alone lays nothing out; a layout would follow the new width.
    node->setBounds(CVector3d(200, 100, 0));
    // With a new phrase in place, a repeated translation would show as "Round".
    dictionary()->setText("Title", CStringW(u"Round"));
    node->setText(CStringW(u"%Title%"));
    EXPECT_EQ(units(node->getDisplayText()), u"Level");
    EXPECT_EQ(node->getGlyphQuads()[0].vertices[0].x, left);
    // The added space makes this a different text, so both stages run. Right-aligned lines keep
    // their spaces: six characters are 60 wide and start at 200 - 60 = 140.
    node->setText(CStringW(u"%Title% "));
    EXPECT_EQ(units(node->getDisplayText()), u"Round ");
    EXPECT_EQ(node->getGlyphQuads()[0].vertices[0].x, 140.0f - 0.5f);
}

TEST_F(TextNode, TextSetBeforeTheFontIsLaidOutWhenTheFontComes) {
    CRefHolder<CTextNode> node = newText(false);
    const tov::PropertyList& list = node->getPropertyList();
    // The text is set through the property before there is a font. It has to be kept, because the
    // Font property below lays it out without another call for the text.
    tov::findProperty(list, "Text")->set(node.get(), tov::makePropertyData(u"abc"));
    EXPECT_TRUE(node->getGlyphQuads().empty());
    EXPECT_EQ(units(tov::findProperty(list, "Text")->get(node.get()).toStringW()), u"abc");
    tov::findProperty(list, "Font")->set(node.get(), tov::makePropertyData(font.get()));
    EXPECT_EQ(node->getFont(), font.get());
    EXPECT_EQ(node->getGlyphQuads().size(), 3u);
    EXPECT_EQ(tov::getPropertyFont(tov::findProperty(list, "Font")->get(node.get())), font.get());
    // Text of another kind takes its text form; a font of another kind is none.
    tov::findProperty(list, "Text")->set(node.get(), tov::makePropertyData(int32_t(42)));
    EXPECT_EQ(units(node->getText()), u"42");
    // A string given to the Font property is not taken as a name to load. It clears the font, and
    // the quads go with it.
    tov::findProperty(list, "Font")->set(node.get(), tov::makePropertyData(u"fonts/a.tfnt"));
    EXPECT_EQ(node->getFont(), nullptr);
    EXPECT_TRUE(node->getGlyphQuads().empty());
}

TEST_F(TextNode, UnknownAlignmentsLayOutLeftAndTop) {
    CRefHolder<CTextNode> reference = newText();
    reference->setBounds(CVector3d(100, 100, 0));
    reference->setText(CStringW(u"ab\ncd"));
    struct Case {
        int32_t hAlign;
        int32_t vAlign;
    };
    // The pairs cover values below and above the valid range on both axes. They are set after the
    // text, so the node has to end up like the reference, whose alignments were never touched.
    const Case cases[] = {{7, 0}, {0, 7}, {-1, 4}, {5, -2}};
    for (const Case& c : cases) {
        CRefHolder<CTextNode> node = newText();
        node->setBounds(CVector3d(100, 100, 0));
        node->setText(CStringW(u"ab\ncd"));
        node->setTextHAlign(c.hAlign);
        node->setTextVAlign(c.vAlign);
        ASSERT_EQ(node->getGlyphQuads().size(), 4u);
        for (uint32_t g = 0; g < 4; ++g) {
            EXPECT_EQ(node->getGlyphQuads()[g].vertices[0].x, reference->getGlyphQuads()[g].vertices[0].x)
                << "HAlign " << c.hAlign << ", glyph " << g;
            EXPECT_EQ(node->getGlyphQuads()[g].vertices[0].y, reference->getGlyphQuads()[g].vertices[0].y)
                << "VAlign " << c.vAlign << ", glyph " << g;
        }
    }
}

TEST_F(TextNode, RenderDrawsPageByPageUnderTheSnappedTransform) {
    CRefHolder<CRecordingDriver> driver(new CRecordingDriver());
    CRefHolder<CTextNode> node = newText();
    // The fractions show the rounding: 10.4 goes to 10 and 20.5 goes up to 21. The z value does
    // not reach the matrix; it becomes the depth of the render entry.
    node->setPosition(CVector3d(10.4f, 20.5f, 5));
    node->setTintColor(CColor(0x80FFFFFFu));
    // 'a' and 'b' lie on page 0 and 'q' on page 2, so the pages alternate along the text and
    // drawing in text order would need four draws instead of two.
    node->setText(CStringW(u"aqbq"));
    CRenderList list;
    node->collectRenderEntries(list);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].texture, nullptr);
    EXPECT_EQ(list[0].depth, 5.0f);

    // The batcher has to be started before render. The record is cleared afterwards, so calls made
    // by begin() cannot disturb the checks on the first and last call.
    driver->getQuadBatcher()->begin();
    driver->clearRecord();
    node->render(driver.get());
    ASSERT_EQ(driver->transforms.size(), 2u);
    const tov::core::CMatrix44& world = driver->transforms[0].matrix;
    EXPECT_EQ(driver->transforms[0].state, uint32_t(tov::video::TRANSFORM_WORLD));
    EXPECT_EQ(world[12], 10.0f);
    EXPECT_EQ(world[13], 21.0f);
    EXPECT_EQ(world[14], 0.0f);
    EXPECT_EQ(driver->transforms[1].state, uint32_t(tov::video::TRANSFORM_WORLD));
    // The world transform is put back to identity, so whatever is drawn next does not inherit the
    // node's offset. Since setTransform is both the first and the last call, the batched quads are
    // drawn before it is reset.
    EXPECT_TRUE(driver->transforms[1].matrix.testIdentity());
    EXPECT_EQ(driver->calls.front(), "setTransform");
    EXPECT_EQ(driver->calls.back(), "setTransform");
    // One draw per page, in local coordinates, with the node's colour.
    ASSERT_EQ(driver->draws.size(), 2u);
    uint32_t vertices = 0;
    for (const tov::test::SRecordedDraw& draw : driver->draws) {
        // Two glyphs of four vertices for each page.
        EXPECT_EQ(draw.vertexCount, 8u);
        EXPECT_TRUE(draw.material.layers[0].texture == page(0) || draw.material.layers[0].texture == page(2));
        EXPECT_EQ(draw.material.layers[0].wrapMode, 3) << "clamped to the border";
        EXPECT_EQ(draw.material.materialType, 24u);
        EXPECT_EQ(draw.vertices[0].color.color, 0x80FFFFFFu);
        vertices += draw.vertexCount;
    }
    EXPECT_NE(driver->draws[0].material.layers[0].texture, driver->draws[1].material.layers[0].texture);
    EXPECT_EQ(vertices, 16u);
    // The glyphs of one page together (in no defined order), in the node's own space.
    for (const tov::test::SRecordedDraw& draw : driver->draws) {
        const bool first = draw.material.layers[0].texture == page(0);
        // Vertices 0 and 4 are the first corners of the draw's two quads. The glyphs stand 10
        // apart, so 'a' and 'b' start at 0 and 20 and the two 'q' at 10 and 30, each less half a
        // unit. Minimum and maximum make the check independent of their order.
        const float lefts[2] = {draw.vertices[0].x, draw.vertices[4].x};
        EXPECT_EQ(std::min(lefts[0], lefts[1]), first ? -0.5f : 9.5f);
        EXPECT_EQ(std::max(lefts[0], lefts[1]), first ? 19.5f : 29.5f);
    }
}

TEST_F(TextNode, EntriesNeedAFontATextAndAnAlphaWhileTheChildrenCollect) {
    struct Case {
        const char* label;
        bool withFont;
        const char16_t* text;
        uint32_t tint;
        bool entry;
    };
    // The top byte of the tint is the alpha. Each rejected case lacks exactly one of the three
    // conditions that the first case meets.
    const Case cases[] = {
        {"a font and a text", true, u"ab", 0xFFFFFFFF, true},
        {"no font", false, u"ab", 0xFFFFFFFF, false},
        {"no text", true, u"", 0xFFFFFFFF, false},
        {"an alpha of 0", true, u"ab", 0x00FFFFFF, false},
    };
    for (const Case& c : cases) {
        CRefHolder<CTextNode> node = newText(c.withFont);
        node->setTintColor(CColor(c.tint));
        node->setText(CStringW(c.text));
        CBaseNode* child = new CBaseNode(CCreationParams(), node.get(), nullptr);
        // The parent holds its own reference, so the one from new is given up here. The raw
        // pointer stays usable while node lives.
        child->release();
        // Child and grandchild are plain nodes that draw nothing themselves. The clipping flag on
        // a node with a child is what gives child an entry, while grandchild adds none.
        child->setChildrenClipped(true);
        CBaseNode* grandchild = new CBaseNode(CCreationParams(), child, nullptr);
        grandchild->release();
        CRenderList list;
        node->collectRenderEntries(list);
        // The child's entry appears even when the text node adds none, and it comes last, after
        // the entry of its parent.
        ASSERT_EQ(list.size(), c.entry ? 2u : 1u) << c.label;
        EXPECT_EQ(list[list.size() - 1].node, child) << c.label;
    }
}

TEST_F(TextNode, GlyphsTakeTheAbsoluteColourAndTheNodeIsHitInsideBounds) {
    CRefHolder<CBaseNode> parent(new CBaseNode(CCreationParams(), nullptr, nullptr));
    parent->setTintColor(CColor(0x80FFFFFFu));
    CTextNode* node = new CTextNode(CCreationParams(), parent.get(), nullptr);
    node->release();
    node->setFont(font.get());
    node->setText(CStringW(u"ab"));
    // The tint is set after the text, so the quads already exist and have to take the new colour
    // without another setText. The colours multiply by channel: alpha 0x80 x 0xFF gives 0x80, and
    // red and green become 0 from the node, hence 0x800000FF.
    node->setTintColor(CColor(0xFF0000FFu));
    CRenderList list;
    parent->collectRenderEntries(list);
    for (const tov::video::SQuadRecord& quad : node->getGlyphQuads()) {
        for (const tov::video::S2DVertex& v : quad.vertices) {
            EXPECT_EQ(v.color.color, 0x800000FFu);
        }
    }
    EXPECT_TRUE(node->hitTest(CVector3d(50, 50, 0)));
    // The right edge is outside: in a node 100 wide, x = 100 misses.
    EXPECT_FALSE(node->hitTest(CVector3d(100, 50, 0)));
    node->setCanBeHit(false);
    EXPECT_TRUE(node->hitTest(CVector3d(50, 50, 0))) << "the tree's search tests CanBeHit";
    EXPECT_EQ(parent->findNodeAtPoint(CVector3d(50, 50, 0)), nullptr);
    // Visibility, unlike CanBeHit, is tested by hitTest itself.
    node->setVisible(false);
    EXPECT_FALSE(node->hitTest(CVector3d(50, 50, 0)));
}

TEST_F(TextNode, MeasuresItsLinesAndNamesItsFont) {
    CRefHolder<CTextNode> node = newText();
    node->setText(CStringW(u"abc\nd"));
    EXPECT_FLOAT_EQ(node->getLineWidth(0), 30);
    EXPECT_FLOAT_EQ(node->getLineWidth(1), 10);
    // An index past the last line gives a width of 0. The text width is that of the widest line,
    // and the height is two lines of 20.
    EXPECT_FLOAT_EQ(node->getLineWidth(2), 0);
    EXPECT_FLOAT_EQ(node->getTextWidth(), 30);
    EXPECT_FLOAT_EQ(node->getTextHeight(), 40);
    EXPECT_TRUE(node->getFontName().empty()) << "the font was made without a content name";
    CRefHolder<CTextNode> bare = newText(false);
    bare->setKerning(CVector2d(0, 3));
    bare->setFontScale(2);
    bare->setText(CStringW(u"a\nb"));
    // Without a font the lines have no height of their own, but the LF still splits the text and
    // the kerning counts: 2 lines x scale 2 x 3 = 12.
    EXPECT_FLOAT_EQ(bare->getTextHeight(), 12);
    EXPECT_TRUE(bare->getFontName().empty());
    // The nodes here are created with null for the last constructor argument, so there is no
    // manager to load from, and the call leaves the font null.
    bare->loadFont(CStringW(u"fonts/none.tfnt"));
    EXPECT_EQ(bare->getFont(), nullptr) << "no content manager, no font";
}

TEST_F(TextNode, PropertiesAreSavedOnlyWhenChangedAndReadBackInOrder) {
    const tov::PropertyList& list = CTextNode::getStaticPropertyList();
    const uint32_t base = CBaseNode::getStaticPropertyList().size();
    // Text is registered before Font, but the saved order further down has Font first. Reading in
    // the saved order, the font is already there when the text arrives.
    const char* listed[] = {"Kerning", "FontScale", "TextHAlign", "TextVAlign", "WordWrap", "Text", "Font"};
    ASSERT_EQ(list.size(), base + 7);
    for (uint32_t i = 0; i < 7; ++i) {
        EXPECT_STREQ(list[base + i].getName().c_str(), listed[i]);
    }
    CRefHolder<CProperties> defaults(new CProperties(nullptr));
    // The temporary holder lives to the end of this statement, so the node outlasts the call. A
    // node left at its defaults writes nothing at all.
    newText(false)->serialize(defaults.get());
    EXPECT_EQ(defaults->getCount(), 0u);

    dictionary()->setText("Title", CStringW(u"Level"));
    CRefHolder<CTextNode> node = newText();
    node->setKerning(CVector2d(1, 0));
    node->setFontScale(1.5f);
    node->setTextHAlign(2);
    node->setTextVAlign(3);
    node->setWordWrap(true);
    node->setText(CStringW(u"%Title%"));
    CRefHolder<CProperties> saved(new CProperties(nullptr));
    node->serialize(saved.get());
    const char* written[] = {"Kerning", "FontScale", "TextHAlign", "TextVAlign", "WordWrap", "Font", "Text"};
    ASSERT_EQ(saved->getCount(), 7u);
    for (uint32_t i = 0; i < 7; ++i) {
        EXPECT_STREQ(saved->getNameAt(i).c_str(), written[i]);
    }
    EXPECT_EQ(units(saved->getStringW("Text")), u"%Title%") << "the template, not the phrase";

    CRefHolder<CTextNode> read = newText(false);
    // Starts from a node without a font, so the font and the layout must both come from the saved
    // values. The template is translated again while being read, which is why the phrase has to be
    // in the dictionary still.
    read->deserialize(saved.get());
    EXPECT_EQ(read->getKerning(), CVector2d(1, 0));
    EXPECT_EQ(read->getFontScale(), 1.5f);
    EXPECT_EQ(read->getTextHAlign(), 2);
    EXPECT_EQ(read->getTextVAlign(), 3);
    EXPECT_TRUE(read->getWordWrap());
    EXPECT_EQ(read->getFont(), font.get());
    EXPECT_EQ(units(read->getDisplayText()), u"Level");
    ASSERT_EQ(read->getGlyphQuads().size(), node->getGlyphQuads().size());
    // Comparing the first edge covers the alignment, the scale and the kerning together, since
    // each of them moves a centred line.
    EXPECT_EQ(read->getGlyphQuads()[0].vertices[0].x, node->getGlyphQuads()[0].vertices[0].x);
}

TEST_F(TextNode, ClonesKeepTheirTranslatedTextAndLayOutAgain) {
    dictionary()->setText("Title", CStringW(u"Level"));
    CRefHolder<CTextNode> node = newText();
    node->setBounds(CVector3d(100, 40, 0));
    node->setTextHAlign(3);
    node->setText(CStringW(u"%Title%"));
    // The phrase changes between setText and clone, so a clone that translated again would show
    // "Stage". Both words have five letters, so the quad count below could not tell them apart.
    dictionary()->setText("Title", CStringW(u"Stage"));
    CRefHolder<CBaseNode> copy(node->clone(nullptr, nullptr));
    CTextNode* cloned = tov::castTo<CTextNode>(copy.get());
    ASSERT_NE(cloned, nullptr);
    EXPECT_EQ(units(cloned->getText()), u"%Title%");
    EXPECT_EQ(units(cloned->getDisplayText()), u"Level") << "copied, not translated again";
    EXPECT_EQ(cloned->getFont(), font.get());
    EXPECT_EQ(cloned->getTextHAlign(), 3);
    ASSERT_EQ(cloned->getGlyphQuads().size(), 5u);
    // The clone has the same right-aligned position, 100 - 50 - 0.5 = 49.5, without a setText or
    // setBounds call of its own.
    EXPECT_EQ(cloned->getGlyphQuads()[0].vertices[0].x, node->getGlyphQuads()[0].vertices[0].x);
    EXPECT_NE(cloned->getGlyphQuads()[0].material, node->getGlyphQuads()[0].material)
        << "each node draws with materials of its own";
}

// A new video driver gives each page's texture object a new driver texture; the old one is gone.
TEST_F(TextNode, DrawsWithTheDriverTexturesThePagesHoldNow) {
    CRefHolder<CRecordingDriver> driver(new CRecordingDriver());
    CRefHolder<CTextNode> node = newText();
    node->setText(CStringW(u"ab"));
    CRefHolder<tov::test::CRecordingTexture> after = tov::test::newTexture(128, 128);
    tov::video::CTextureContent* pageTexture = font->getTextures()[0]->getTexture();
    // An extra reference keeps the first texture alive while the page holds another one. The
    // holder takes over the reference that addRefIfNotNull adds.
    CRefHolder<tov::video::IDeviceTexture> before(
        tov::IReferenceCounted::addRefIfNotNull(pageTexture->getTexture()));
    // The swap comes after the layout, so render has to ask the page for its texture when it
    // draws. A pointer stored during the layout would still name the first one.
    pageTexture->setTexture(after.get());
    driver->getQuadBatcher()->begin();
    node->render(driver.get());
    ASSERT_EQ(driver->draws.size(), 1u);
    EXPECT_EQ(driver->draws[0].material.layers[0].texture, after.get());
    // Gives the page its first texture back before the holders for both textures go out of scope.
    pageTexture->setTexture(before.get());
}

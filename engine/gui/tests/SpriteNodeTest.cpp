/*
 * Checks how a sprite node turns an atlas frame and its settings into a four-vertex quad and a
 * material, and how it draws, hit-tests, saves and clones them. A frame refers to a texture
 * object, which in turn holds the driver texture, and links of this chain may be null. Setting a
 * frame or refreshing the transform rebuilds the quad, so tests change settings first and then do
 * one of these before reading vertices. Drawing goes to a recording driver whose draws and calls
 * are compared afterwards; render lists are collected from the node tree.
 */
#include "engine/gui/SpriteNode.h"

#include "engine/core/Properties.h"
#include "engine/core/PropertyDataContent.h"
#include "engine/scene/SceneManager.h"
#include "engine/video/AtlasTexture.h"
#include "engine/video/ColorConverter.h"
#include "engine/video/SoftwareImage.h"
#include "engine/video/TextureContent.h"
#include "engine/video/VideoTypes.h"
#include "tests/support/GuiSupport.h"
#include "tests/support/RecordingDriver.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

using tov::CProperties;
using tov::content::CCreationParams;
using tov::core::CRect;
using tov::core::CRefHolder;
using tov::core::CSize;
using tov::core::CVector2d;
using tov::core::CVector3d;
using tov::scene::CBaseNode;
using tov::scene::CRenderList;
using tov::scene::CSpriteNode;
using tov::scene::SAtlasTexture;
using tov::test::CRecordingDriver;
using tov::test::CRecordingTexture;
using tov::test::makeFrame;
using tov::test::newTexture;
using tov::video::CColor;
using tov::video::S2DVertex;

// The sprite has no parent and no scene manager, so its quad is in its own coordinates. The holder
// takes over the creation reference.
CRefHolder<CSpriteNode> newSprite() {
    return CRefHolder<CSpriteNode>(new CSpriteNode(CCreationParams(), nullptr, nullptr));
}

// The sprite's quad as the rectangle of its first and third vertices.
CRect<float> quadRect(const CSpriteNode* sprite) {
    const S2DVertex* v = sprite->getQuad().vertices;
    return CRect<float>(v[0].x, v[0].y, v[2].x, v[2].y);
}

// The quad's texture coordinates by corner: left u, right u, top v, bottom v.
struct STextureEdges {
    float left;
    float right;
    float top;
    float bottom;
};

// Vertices run top left, top right, bottom right, bottom left, so the right edge comes from vertex
// 1 and the bottom edge from vertex 3. On a flipped sprite left is greater than right, as the
// edges belong to the quad and not to the texture.
STextureEdges textureEdges(const CSpriteNode* sprite) {
    const S2DVertex* v = sprite->getQuad().vertices;
    return STextureEdges{v[0].u, v[1].u, v[0].v, v[3].v};
}

// The two helpers above read a few of the corners each. This check ties the remaining ones to
// them, so that a quad with one misplaced vertex does not pass.
bool isRectangle(const CSpriteNode* sprite) {
    const S2DVertex* v = sprite->getQuad().vertices;
    return v[0].y == v[1].y && v[1].x == v[2].x && v[2].y == v[3].y && v[3].x == v[0].x && v[0].u == v[3].u &&
           v[1].u == v[2].u && v[0].v == v[1].v && v[2].v == v[3].v;
}

} // namespace

TEST(SpriteNode, PlacesTheFrameByItsModesMarginsPivotAndFlips) {
    // The frame: its texture's size, its pixels and its leading and trailing margins.
    struct SFrameSetup {
        CSize texture;
        CRect<float> pixels;
        CVector2d lead;
        CVector2d trail;
    };
    // The sprite's settings, Bounds set before the frame.
    struct SSettings {
        // In both directions 1 stretches to Bounds, 2 sizes Bounds to the image, 3 cuts the image
        // at Bounds, and other values, such as 0, 7 and 15 in the cases, keep the natural size. X
        // and Y are independent.
        int32_t stretchX;
        int32_t stretchY;
        // Subtracted from the position: a pivot of x = 10 puts a 32 wide frame at -10 to 22.
        CVector2d pivot;
        // A flip swaps the texture edges and also the margins, so that the trimmed border is
        // mirrored with the image. Pixels 16 to 48 of 64 give u from 0.75 to 0.25, and the quad
        // starts at the trailing margin 6 instead of the leading 2.
        bool flipX;
        bool flipY;
        // 0 lets a stretched frame repeat, provided that it covers the whole texture: 256 units
        // over 64 texels give u from 0 to 4. A frame on part of a texture cannot repeat without
        // showing its neighbours, so it is stretched and keeps u from 0 to 0.5.
        int32_t wrap;
        CVector2d bounds;
    };
    // Bounds after the frame, the quad's rectangle and its texture edges.
    struct SPlacement {
        // Differs from the bounds in the settings just where a direction is auto-sized, which
        // includes margins: 2 + 40 + 4 = 46 wide and 3 + 20 + 5 = 28 high.
        CVector2d bounds;
        CRect<float> quad;
        STextureEdges uv;
    };
    struct Case {
        const char* label;
        SFrameSetup frame;
        SSettings settings;
        SPlacement expected;
    };
    // Texture edges are pixels divided by the texture size, so 40 of 128 is 0.3125. Clipping moves
    // them along with the quad: with a pivot of 10 the quad would span -10 to 30, is cut to 0 to
    // 30, and u starts at 10 / 64 = 0.15625. Stretching with margins 2 and 3 in 100 units gives 2
    // to 97. The zero-sized frames and the texture of size 0 cover the places where a division by
    // a width or a height would have nothing to divide by.
    const Case cases[] = {
        {"auto-size takes the untrimmed image",
         {{128, 64}, {0, 0, 40, 20}, {2, 3}, {4, 5}},
         {2, 2, {}, false, false, 1, {100, 100}},
         {{46, 28}, {2, 3, 42, 23}, {0, 0.3125f, 0, 0.3125f}}},
        {"the image pivot lies on the origin",
         {{64, 64}, {0, 0, 32, 16}, {}, {}},
         {0, 0, {10, 0}, false, false, 1, {100, 100}},
         {{100, 100}, {-10, 0, 22, 16}, {0, 0.5f, 0, 0.25f}}},
        {"modes other than 1 to 3 are natural",
         {{64, 64}, {0, 0, 32, 16}, {}, {}},
         {7, 15, {10, 0}, false, false, 1, {100, 100}},
         {{100, 100}, {-10, 0, 22, 16}, {0, 0.5f, 0, 0.25f}}},
        {"flips mirror the coordinates and lead with the trailing margins",
         {{64, 64}, {16, 0, 48, 16}, {2, 1}, {6, 3}},
         {2, 2, {}, true, true, 1, {100, 100}},
         {{40, 20}, {6, 3, 38, 19}, {0.75f, 0.25f, 0.25f, 0}}},
        {"clip cuts what lies left of the origin",
         {{64, 64}, {0, 0, 40, 20}, {}, {}},
         {3, 3, {10, 0}, false, false, 1, {100, 100}},
         {{100, 100}, {0, 0, 30, 20}, {0.15625f, 0.625f, 0, 0.3125f}}},
        {"clip cuts what lies beyond Bounds",
         {{64, 64}, {0, 0, 40, 20}, {}, {}},
         {3, 3, {}, false, false, 1, {25, 10}},
         {{25, 10}, {0, 0, 25, 10}, {0, 0.390625f, 0, 0.15625f}}},
        {"stretch reaches Bounds less the trailing margin",
         {{64, 64}, {0, 0, 32, 32}, {2, 1}, {3, 4}},
         {1, 1, {}, false, false, 1, {100, 50}},
         {{100, 50}, {2, 1, 97, 46}, {0, 0.5f, 0, 0.5f}}},
        {"stretch with wrap 0 tiles a whole texture",
         {{64, 32}, {0, 0, 64, 32}, {}, {}},
         {1, 2, {}, false, false, 0, {256, 100}},
         {{256, 32}, {0, 0, 256, 32}, {0, 4, 0, 1}}},
        {"stretch with wrap 0 stretches part of a texture",
         {{64, 32}, {0, 0, 32, 32}, {}, {}},
         {1, 2, {}, false, false, 0, {256, 100}},
         {{256, 32}, {0, 0, 256, 32}, {0, 0.5f, 0, 1}}},
        {"a zero-sized frame is its margins",
         {{64, 64}, {10, 10, 10, 10}, {1, 1}, {1, 1}},
         {2, 2, {}, false, false, 1, {100, 100}},
         {{2, 2}, {1, 1, 1, 1}, {0.15625f, 0.15625f, 0.15625f, 0.15625f}}},
        {"a zero-sized frame is not cut",
         {{64, 64}, {10, 10, 10, 10}, {}, {}},
         {3, 3, {5, 5}, false, false, 1, {100, 100}},
         {{100, 100}, {-5, -5, -5, -5}, {0.15625f, 0.15625f, 0.15625f, 0.15625f}}},
        {"a texture without texels does not tile",
         {{0, 0}, {0, 0, 0, 0}, {}, {}},
         {1, 1, {}, false, false, 0, {50, 40}},
         {{50, 40}, {0, 0, 50, 40}, {0, 1, 0, 1}}},
    };
    for (const Case& c : cases) {
        CRefHolder<CRecordingTexture> texture = newTexture(c.frame.texture.width, c.frame.texture.height);
        CRefHolder<SAtlasTexture> frame(
            makeFrame(texture.get(), c.frame.pixels, c.frame.lead, c.frame.trail));
        CRefHolder<CSpriteNode> sprite = newSprite();
        const SSettings& set = c.settings;
        // The frame is set last, because that is the step that builds the quad from the settings.
        // A flip alone does not rebuild it, so a flip set after the frame would not be seen here.
        sprite->setBounds(CVector3d(set.bounds.x, set.bounds.y, 0));
        sprite->setImageStretchX(set.stretchX);
        sprite->setImageStretchY(set.stretchY);
        sprite->setImagePivotPoint(set.pivot);
        sprite->setFlipX(set.flipX);
        sprite->setFlipY(set.flipY);
        sprite->setWrapType(set.wrap);
        sprite->setAtlasTexture(frame.get());
        const CRect<float> quad = quadRect(sprite.get());
        const STextureEdges uv = textureEdges(sprite.get());
        const SPlacement& e = c.expected;
        EXPECT_FLOAT_EQ(sprite->getBoundsRef().x, e.bounds.x) << c.label;
        EXPECT_FLOAT_EQ(sprite->getBoundsRef().y, e.bounds.y) << c.label;
        EXPECT_FLOAT_EQ(quad.x1, e.quad.x1) << c.label;
        EXPECT_FLOAT_EQ(quad.y1, e.quad.y1) << c.label;
        EXPECT_FLOAT_EQ(quad.x2, e.quad.x2) << c.label;
        EXPECT_FLOAT_EQ(quad.y2, e.quad.y2) << c.label;
        EXPECT_FLOAT_EQ(uv.left, e.uv.left) << c.label;
        EXPECT_FLOAT_EQ(uv.right, e.uv.right) << c.label;
        EXPECT_FLOAT_EQ(uv.top, e.uv.top) << c.label;
        EXPECT_FLOAT_EQ(uv.bottom, e.uv.bottom) << c.label;
        EXPECT_TRUE(isRectangle(sprite.get())) << c.label;
        for (const S2DVertex& vertex : sprite->getQuad().vertices) {
            EXPECT_EQ(vertex.depth, 1.0f) << c.label;
        }
    }
}

TEST(SpriteNode, TheQuadFollowsTheTransformAndTakesFlipsAtItsNextRebuild) {
    CRefHolder<CRecordingTexture> texture = newTexture(64, 64);
    CRefHolder<SAtlasTexture> frame(makeFrame(texture.get(), CRect<float>(0, 0, 32, 16)));
    CRefHolder<CBaseNode> parent(new CBaseNode(CCreationParams(), nullptr, nullptr));
    parent->setPosition(CVector3d(100, 50, 2));
    // The parent keeps the sprite alive after the release, so the plain pointer can be used until
    // the end of the test.
    CSpriteNode* sprite = new CSpriteNode(CCreationParams(), parent.get(), nullptr);
    sprite->release();
    sprite->setScale(CVector3d(2, 3, 1));
    sprite->setAtlasTexture(frame.get());
    CRenderList list;
    // Collecting the entries refreshes the transforms down the tree, and with them the quad. The
    // parent stands at (100, 50) and the scale is (2, 3), so a 32 x 16 frame ends at 100 + 64 =
    // 164 and 50 + 48 = 98.
    parent->collectRenderEntries(list);
    EXPECT_EQ(quadRect(sprite).x1, 100.0f);
    EXPECT_EQ(quadRect(sprite).y1, 50.0f);
    EXPECT_EQ(quadRect(sprite).x2, 164.0f);
    EXPECT_EQ(quadRect(sprite).y2, 98.0f);
    // A flip alone waits; a moved pivot comes with the next refresh of the transform.
    sprite->setFlipX(true);
    sprite->setImagePivotPoint(CVector2d(4, 0));
    EXPECT_EQ(textureEdges(sprite).left, 0.0f);
    // Collecting appends to the list, so it is emptied first; otherwise the entry of the first
    // pass would still be counted.
    list.setCount(0);
    parent->collectRenderEntries(list);
    // The pivot is scaled with the sprite: 4 times 2 moves the left edge from 100 to 92. The same
    // rebuild picks up the waiting flip, which puts 32 / 64 = 0.5 on the left.
    EXPECT_EQ(quadRect(sprite).x1, 92.0f);
    EXPECT_EQ(textureEdges(sprite).left, 0.5f);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].node, sprite);
    EXPECT_EQ(list[0].texture, texture.get());
    // The sprite's own z is 0, so this is the parent's 2: entries carry the absolute depth.
    EXPECT_EQ(list[0].depth, 2.0f);
}

TEST(SpriteNode, BlendAndWrapSettingsKeepOnlyTheirValues) {
    CRefHolder<CSpriteNode> sprite = newSprite();
    struct BlendCase {
        int32_t set;
        int32_t stored;
        uint32_t materialType;
    };
    // A 1 stands before the other values so that a fall back to 0 is a visible change. Values
    // other than 1, here 2 and -1, are stored as 0, and the material type follows, 25 for 1 and 24
    // otherwise.
    const BlendCase blends[] = {{1, 1, 25}, {0, 0, 24}, {1, 1, 25}, {2, 0, 24}, {1, 1, 25}, {-1, 0, 24}};
    for (const BlendCase& c : blends) {
        sprite->setBlendType(c.set);
        EXPECT_EQ(sprite->getBlendType(), c.stored) << "BlendType " << c.set;
        EXPECT_EQ(sprite->getMaterial().materialType, c.materialType) << "BlendType " << c.set;
    }
    struct WrapCase {
        int32_t set;
        int32_t stored;
    };
    // Unlike the blend type, a wrap type out of range leaves the former value in place: 5 and -1
    // keep the 4 set first. The material layer must agree with the stored value after each call.
    const WrapCase wraps[] = {{4, 4}, {5, 4}, {-1, 4}, {0, 0}, {3, 3}};
    for (const WrapCase& c : wraps) {
        sprite->setWrapType(c.set);
        EXPECT_EQ(sprite->getWrapType(), c.stored) << "WrapType " << c.set;
        EXPECT_EQ(sprite->getMaterial().layers[0].wrapMode, c.stored) << "WrapType " << c.set;
    }
    // From a property set: an int outside 0-4 is ignored, a value of another kind is 0.
    struct ReadCase {
        const char* label;
        tov::CPropertyDataPtr value;
        int32_t stored;
    };
    // The order matters, as the cases share one sprite: the 9 is ignored and so the 2 read before
    // it remains. The last value is a bool, which counts as 0 instead of being ignored.
    const ReadCase reads[] = {
        {"an int in range", tov::makePropertyData(int32_t(2)), 2},
        {"an int out of range", tov::makePropertyData(int32_t(9)), 2},
        {"another kind", tov::makePropertyData(true), 0},
    };
    CRefHolder<CProperties> properties(new CProperties(nullptr));
    for (const ReadCase& c : reads) {
        properties->set("WrapType", c.value);
        sprite->deserialize(properties.get());
        EXPECT_EQ(sprite->getWrapType(), c.stored) << c.label;
    }
}

TEST(SpriteNode, TheMaterialIsAFlatUnlitSpriteMaterialOverTheFrame) {
    CRefHolder<CRecordingTexture> texture = newTexture(64, 64);
    CRefHolder<SAtlasTexture> frame(makeFrame(texture.get(), CRect<float>(0, 0, 8, 8)));
    CRefHolder<CSpriteNode> sprite = newSprite();
    sprite->setAtlasTexture(frame.get());
    const tov::video::CMaterial& material = sprite->getMaterial();
    EXPECT_EQ(material.materialType, 24u);
    EXPECT_EQ(material.layerCount, 1u);
    EXPECT_EQ(material.layers[0].texture, texture.get());
    EXPECT_EQ(material.layers[0].wrapMode, 1);
    EXPECT_TRUE(material.layers[0].bilinear);
    EXPECT_FALSE(material.gouraudShading);
    EXPECT_FALSE(material.lighting);
    EXPECT_EQ(material.depthTest, 0);
    EXPECT_FALSE(material.depthWrite);
    EXPECT_FALSE(material.additiveBlending);
    // The quad holds a pointer to its material, not a copy, so it has to be the material of this
    // very sprite.
    EXPECT_EQ(sprite->getQuad().material, &material);
}

TEST(SpriteNode, RenderFlushesTheBatchThenDrawsItsQuadAsAFan) {
    CRefHolder<CRecordingDriver> driver(new CRecordingDriver());
    CRefHolder<CRecordingTexture> texture = newTexture(64, 64);
    CRefHolder<SAtlasTexture> frame(makeFrame(texture.get(), CRect<float>(0, 0, 16, 8)));
    CRefHolder<CSpriteNode> sprite = newSprite();
    sprite->setTintColor(CColor(0x80402010u));
    sprite->setAtlasTexture(frame.get());
    CRenderList list;
    sprite->collectRenderEntries(list);
    ASSERT_EQ(list.size(), 1u);

    tov::video::CMaterial other;
    tov::video::SQuadRecord waiting;
    waiting.material = &other;
    // With the batch open, the added quad waits in the batcher. The record is cleared afterwards,
    // so that the draws seen below come from the sprite's render.
    driver->getQuadBatcher()->begin();
    driver->getQuadBatcher()->addQuad(waiting);
    driver->clearRecord();
    sprite->render(driver.get());
    // The sprite draws around the batcher, so quads collected earlier must reach the driver before
    // it; if they came later, they would cover a sprite that belongs on top of them.
    ASSERT_EQ(driver->draws.size(), 2u) << "the waiting quad is drawn first";
    EXPECT_EQ(driver->draws[0].primitiveType, uint32_t(tov::video::PRIMITIVE_TRIANGLES));
    const tov::test::SRecordedDraw& draw = driver->draws[1];
    EXPECT_EQ(draw.vertexCount, 4u);
    // A fan over four vertices makes two triangles, 0-1-2 and 0-2-3, which is why no index data is
    // needed and the corners must run around the quad.
    EXPECT_EQ(draw.primitiveCount, 2u);
    EXPECT_EQ(draw.primitiveType, uint32_t(tov::video::PRIMITIVE_TRIANGLE_FAN));
    EXPECT_EQ(draw.indexData, nullptr);
    EXPECT_EQ(draw.material.materialType, 24u);
    EXPECT_EQ(draw.material.layers[0].texture, texture.get());
    ASSERT_EQ(draw.vertices.size(), 4u);
    const float corners[4][2] = {{0, 0}, {16, 0}, {16, 8}, {0, 8}};
    for (uint32_t k = 0; k < 4; ++k) {
        EXPECT_EQ(draw.vertices[k].x, corners[k][0]) << "vertex " << k;
        EXPECT_EQ(draw.vertices[k].y, corners[k][1]) << "vertex " << k;
        EXPECT_EQ(draw.vertices[k].color.color, 0x80402010u) << "vertex " << k;
    }
    EXPECT_EQ(driver->calls.back(), "drawPrimitiveList");
    // The material has to be set directly before the draw, since flushing the batch has left the
    // driver with that of the waiting quad.
    EXPECT_EQ(driver->calls[driver->calls.size() - 2], "setMaterial");
}

TEST(SpriteNode, HitsFollowTheTintAndTheTexelsAlpha) {
    // A 4 x 4 image: column 0 of alpha 21, column 1 of alpha 20, the rest opaque.
    CRefHolder<CRecordingTexture> texture = newTexture(4, 4);
    CRefHolder<tov::video::CSoftwareImage> image(
        new tov::video::CSoftwareImage(CCreationParams(), tov::video::COLOR_FORMAT_A8R8G8B8, CSize(4, 4)));
    for (uint32_t y = 0; y < 4; ++y) {
        for (uint32_t x = 0; x < 4; ++x) {
            image->setPixel(x, y, CColor(x == 0 ? 0x15FFFFFFu : x == 1 ? 0x14FFFFFFu : 0xFFFFFFFFu));
        }
    }
    CRefHolder<CRecordingTexture> plain = newTexture(4, 4);
    // Just this texture gets a source image to read alpha from. The plain one has none, which lets
    // the cases check the rule for textures without readable texels.
    texture->holdSourceImage(image.get());
    struct Case {
        const char* label;
        uint32_t tint;
        bool withImage;
        bool flipX;
        bool tiled;
        CVector3d point;
        bool hit;
    };
    // Tint and texel are compared with the limit separately, and each must be above 20. Were they
    // multiplied, 21 over 21 would come out near 2 of 255 and miss, yet it is a hit. Points are
    // mapped back to texels: mirrored, x = 3.5 reads 4 - 3.5 = 0.5 in column 0; tiled, x = 4.5
    // reads 4.5 - 4 = 0.5, also column 0. The quad includes its left and top edges but not the
    // right and bottom ones, so neighbouring quads do not share a point.
    const Case cases[] = {
        {"alpha 21 over a texel of alpha 21", 0x15FFFFFF, true, false, false, {0.5f, 0.5f, 0}, true},
        {"alpha 21 over a texel of alpha 20", 0x15FFFFFF, true, false, false, {1.5f, 0.5f, 0}, false},
        {"tint alpha 20 over an opaque texel", 0x14FFFFFF, true, false, false, {3.5f, 0.5f, 0}, false},
        {"tint alpha 20 without an image", 0x14FFFFFF, false, false, false, {3.5f, 0.5f, 0}, false},
        {"mirrored, the last column reads the first", 0xFFFFFFFF, true, true, false, {3.5f, 2, 0}, true},
        {"mirrored, the third column reads the second", 0xFFFFFFFF, true, true, false, {2.5f, 2, 0}, false},
        {"tiled, the second copy reads the first column", 0xFFFFFFFF, true, false, true, {4.5f, 1, 0}, true},
        {"tiled, the second copy reads the second column",
         0xFFFFFFFF,
         true,
         false,
         true,
         {5.5f, 1, 0},
         false},
        {"without an image any point on the quad", 0xFFFFFFFF, false, false, false, {1.5f, 0.5f, 0}, true},
        {"the left and top edges belong to the quad", 0xFFFFFFFF, false, false, false, {0, 0, 0}, true},
        {"the right edge does not", 0xFFFFFFFF, false, false, false, {4, 1, 0}, false},
        {"the bottom edge does not", 0xFFFFFFFF, false, false, false, {1, 4, 0}, false},
    };
    for (const Case& c : cases) {
        CRefHolder<SAtlasTexture> frame(
            makeFrame(c.withImage ? texture.get() : plain.get(), CRect<float>(0, 0, 4, 4)));
        CRefHolder<CSpriteNode> sprite = newSprite();
        sprite->setTintColor(CColor(c.tint));
        sprite->setFlipX(c.flipX);
        // Stretching a 4 wide frame to Bounds of 8 with wrap 0 repeats it twice, which needs a
        // frame covering the whole texture, as this one does. These settings come before the frame
        // so that the quad is built from them.
        if (c.tiled) {
            sprite->setWrapType(0);
            sprite->setBounds(CVector3d(8, 4, 0));
            sprite->setImageStretchX(1);
        }
        sprite->setAtlasTexture(frame.get());
        // No render list is collected here, so the transform is brought up to date by hand before
        // points are tested.
        sprite->callUpdateAbsoluteTransform();
        EXPECT_EQ(sprite->hitTest(c.point), c.hit) << c.label;
        EXPECT_EQ(sprite->findNodeAtPoint(c.point), c.hit ? sprite.get() : nullptr) << c.label;
    }
}

TEST(SpriteNode, NothingIsHitWithoutAFrameAVisibleHittableNodeOrAnInverse) {
    CRefHolder<CRecordingTexture> texture = newTexture(4, 4);
    CRefHolder<SAtlasTexture> frame(makeFrame(texture.get(), CRect<float>(0, 0, 4, 4)));
    CRefHolder<SAtlasTexture> noDriverTexture(makeFrame(nullptr, CRect<float>(0, 0, 4, 4)));
    CRefHolder<SAtlasTexture> noTextureObject(tov::test::makeFrameWithoutTexture());
    const CVector3d point(1, 1, 0);
    struct Case {
        const char* label;
        // A plain function pointer, which lambdas without captures convert to. That is why the
        // frames are passed in as an array instead of being captured: index 0 is the frame without
        // a driver texture, index 1 the one without a texture object.
        void (*change)(CSpriteNode*, SAtlasTexture* others[2]);
    };
    const Case cases[] = {
        {"a frame without a driver texture",
         [](CSpriteNode* s, SAtlasTexture* o[2]) { s->setAtlasTexture(o[0]); }},
        {"a frame without a texture object",
         [](CSpriteNode* s, SAtlasTexture* o[2]) { s->setAtlasTexture(o[1]); }},
        {"invisible", [](CSpriteNode* s, SAtlasTexture**) { s->setVisible(false); }},
        {"not hittable", [](CSpriteNode* s, SAtlasTexture**) { s->setCanBeHit(false); }},
        {"flattened", [](CSpriteNode* s, SAtlasTexture**) { s->setScale(CVector3d(0, 1, 1)); }},
    };
    SAtlasTexture* others[2] = {noDriverTexture.get(), noTextureObject.get()};
    for (const Case& c : cases) {
        CRefHolder<CSpriteNode> sprite = newSprite();
        sprite->setAtlasTexture(frame.get());
        sprite->callUpdateAbsoluteTransform();
        // Proves that the point is hit beforehand, so that the miss after the change can be put
        // down to that change.
        ASSERT_TRUE(sprite->hitTest(point)) << c.label;
        c.change(sprite.get(), others);
        // Needed for the flattened case: the scale of 0 in x takes effect on the transform here,
        // and such a matrix has no inverse to map the point into the sprite with.
        sprite->callUpdateAbsoluteTransform();
        EXPECT_FALSE(sprite->hitTest(point)) << c.label;
    }
}

TEST(SpriteNode, EntriesNeedAFrameAndAnAlphaWhileTheChildrenCollectRegardless) {
    CRefHolder<CRecordingTexture> texture = newTexture(64, 64);
    CRefHolder<SAtlasTexture> frame(makeFrame(texture.get(), CRect<float>(0, 0, 40, 20)));
    CRefHolder<SAtlasTexture> noDriverTexture(makeFrame(nullptr, CRect<float>(0, 0, 4, 4)));
    struct Case {
        const char* label;
        SAtlasTexture* frame;
        uint32_t tint;
        bool entry;
    };
    // An alpha of 1 is enough for an entry, well under the 21 that a hit requires, so a faint
    // sprite is drawn but cannot be hit.
    const Case cases[] = {
        {"a frame and an alpha", frame.get(), 0x01FFFFFF, true},
        {"an alpha of 0", frame.get(), 0x00FFFFFF, false},
        {"no frame", nullptr, 0xFFFFFFFF, false},
        {"a frame without a driver texture", noDriverTexture.get(), 0xFFFFFFFF, false},
    };
    for (const Case& c : cases) {
        CRefHolder<CSpriteNode> sprite = newSprite();
        sprite->setTintColor(CColor(c.tint));
        sprite->setAtlasTexture(c.frame);
        // A child that draws its subtree clipped enters the list by itself.
        CBaseNode* child = new CBaseNode(CCreationParams(), sprite.get(), nullptr);
        child->release();
        child->setChildrenClipped(true);
        // Belongs to the clipped child, which draws it itself. It must not appear in the list, and
        // the expected sizes below leave no room for it.
        CBaseNode* grandchild = new CBaseNode(CCreationParams(), child, nullptr);
        grandchild->release();
        CRenderList list;
        sprite->collectRenderEntries(list);
        // The child is listed in both situations, so the size is 2 with the sprite's own entry and
        // 1 without. The sprite comes first, which makes the child the last entry either way.
        ASSERT_EQ(list.size(), c.entry ? 2u : 1u) << c.label;
        EXPECT_EQ(list[0].node, c.entry ? static_cast<CBaseNode*>(sprite.get()) : child) << c.label;
        EXPECT_EQ(list[list.size() - 1].node, child) << c.label;
    }
    // A sprite with ChildrenClipped still lists its children one by one.
    CRefHolder<CSpriteNode> sprite = newSprite();
    sprite->setAtlasTexture(frame.get());
    sprite->setChildrenClipped(true);
    CSpriteNode* child = new CSpriteNode(CCreationParams(), sprite.get(), nullptr);
    child->release();
    child->setAtlasTexture(frame.get());
    CRenderList list;
    sprite->collectRenderEntries(list);
    // On a base node the flag keeps the subtree out of the list, as with the child above. A sprite
    // ignores this and lists its child as a separate entry.
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[1].node, child);
}

TEST(SpriteNode, ANullFrameKeepsBoundsAndQuadAndDrawsNothing) {
    CRefHolder<CRecordingDriver> driver(new CRecordingDriver());
    CRefHolder<CRecordingTexture> texture = newTexture(64, 64);
    CRefHolder<SAtlasTexture> frame(makeFrame(texture.get(), CRect<float>(0, 0, 40, 20), {2, 3}, {4, 5}));
    CRefHolder<CSpriteNode> sprite = newSprite();
    sprite->setAtlasTexture(frame.get());
    const CRect<float> before = quadRect(sprite.get());
    sprite->setAtlasTexture(nullptr);
    EXPECT_EQ(sprite->getAtlasTexture(), nullptr);
    // The one reference left is the test's own holder, so the sprite has let go of the frame.
    EXPECT_EQ(frame->getReferenceCount(), 1);
    // Bounds stay as the frame had set them, 2 + 40 + 4 by 3 + 20 + 5, since a null frame offers
    // no size to compute new ones from.
    EXPECT_EQ(sprite->getBoundsRef(), CVector3d(46, 28, 0));
    EXPECT_EQ(quadRect(sprite.get()).x2, before.x2);
    CRenderList list;
    sprite->collectRenderEntries(list);
    EXPECT_TRUE(list.empty());
    // Called directly, because the empty list would otherwise keep render from being reached: it
    // has to cope with the missing frame by itself.
    sprite->render(driver.get());
    EXPECT_TRUE(driver->draws.empty());
}

TEST(SpriteNode, PropertiesAreListedSavedOnlyWhenChangedAndReadBack) {
    const tov::PropertyList& list = CSpriteNode::getStaticPropertyList();
    const tov::PropertyList& base = CBaseNode::getStaticPropertyList();
    // The order counts, as it is compared with both the property list and the saved set. A new
    // sprite property has to be added here and to the two counts of 9 below.
    const char* names[] = {"ImageStretchX", "ImageStretchY", "ImagePivotPoint",  "WrapType",    "FlipX",
                           "FlipY",         "BlendType",     "AdditiveBlending", "AtlasTexture"};
    // The base properties come first and unchanged in number, so the sprite's own start at index
    // base.size().
    ASSERT_EQ(list.size(), base.size() + 9);
    for (uint32_t i = 0; i < 9; ++i) {
        EXPECT_STREQ(list[base.size() + i].getName().c_str(), names[i]);
    }

    CRefHolder<CProperties> defaults(new CProperties(nullptr));
    newSprite()->serialize(defaults.get());
    EXPECT_EQ(defaults->getCount(), 0u) << "a default sprite writes nothing";

    CRefHolder<CRecordingTexture> texture = newTexture(64, 64);
    CRefHolder<SAtlasTexture> frame(makeFrame(texture.get(), CRect<float>(0, 0, 40, 20)));
    CRefHolder<CSpriteNode> sprite = newSprite();
    // The nine settings are moved off their defaults, because a value equal to its default would
    // not be written and the count would fall short.
    sprite->setImageStretchX(3);
    sprite->setImageStretchY(0);
    sprite->setImagePivotPoint(CVector2d(0, 4));
    sprite->setWrapType(4);
    sprite->setFlipX(true);
    sprite->setFlipY(true);
    sprite->setBlendType(1);
    sprite->setAdditiveBlending(true);
    sprite->setAtlasTexture(frame.get());
    CRefHolder<CProperties> saved(new CProperties(nullptr));
    sprite->serialize(saved.get());
    ASSERT_EQ(saved->getCount(), 9u);
    for (uint32_t i = 0; i < 9; ++i) {
        EXPECT_STREQ(saved->getNameAt(i).c_str(), names[i]);
    }

    CRefHolder<CSpriteNode> read = newSprite();
    read->deserialize(saved.get());
    for (const char* name : names) {
        const tov::CPropertyDescriptor* property = tov::findProperty(list, name);
        ASSERT_NE(property, nullptr) << name;
        EXPECT_TRUE(property->get(read.get())->equals(property->get(sprite.get()).get())) << name;
    }
    // Reading must go through the same effects as the setters: the stored blend type alone would
    // not show that the material changed with it.
    EXPECT_EQ(read->getMaterial().materialType, 25u);
    EXPECT_EQ(quadRect(read.get()).y1, quadRect(sprite.get()).y1);

    // Values of another kind through the list: 0, false, null.
    const tov::CPropertyDataPtr text = tov::makePropertyData("7");
    // The value is a string, and although it holds a digit it is not parsed: numbers become 0 and
    // not 7, flags false and the frame null.
    for (const char* name : names) {
        tov::findProperty(list, name)->set(read.get(), text);
    }
    EXPECT_EQ(read->getImageStretchX(), 0);
    EXPECT_EQ(read->getImagePivotPoint(), CVector2d());
    EXPECT_EQ(read->getWrapType(), 0);
    EXPECT_FALSE(read->getFlipX());
    EXPECT_EQ(read->getBlendType(), 0);
    EXPECT_EQ(read->getAtlasTexture(), nullptr);
}

TEST(SpriteNode, ClonesCarryTheSettingsAndTheFrame) {
    CRefHolder<CRecordingTexture> texture = newTexture(64, 64);
    CRefHolder<SAtlasTexture> frame(makeFrame(texture.get(), CRect<float>(0, 0, 40, 20), {2, 3}, {4, 5}));
    CRefHolder<CSpriteNode> sprite = newSprite();
    sprite->setImageStretchX(0);
    sprite->setImagePivotPoint(CVector2d(5, 0));
    sprite->setFlipX(true);
    sprite->setBlendType(1);
    sprite->setAdditiveBlending(true);
    sprite->setWrapType(2);
    sprite->setAtlasTexture(frame.get());
    // Brings the source's quad up to date, so that the vertices compared below come from the
    // settings above.
    sprite->callUpdateAbsoluteTransform();
    CRefHolder<CBaseNode> copy(sprite->clone(nullptr, nullptr));
    CSpriteNode* cloned = tov::castTo<CSpriteNode>(copy.get());
    ASSERT_NE(cloned, nullptr);
    // The frame is shared, not copied. Both sprites therefore see a later change of its driver
    // texture.
    EXPECT_EQ(cloned->getAtlasTexture(), frame.get());
    EXPECT_EQ(cloned->getImageStretchX(), 0);
    EXPECT_EQ(cloned->getImagePivotPoint(), CVector2d(5, 0));
    EXPECT_TRUE(cloned->getFlipX());
    EXPECT_EQ(cloned->getMaterial().materialType, 25u);
    EXPECT_TRUE(cloned->getMaterial().additiveBlending);
    EXPECT_EQ(cloned->getWrapType(), 2);
    EXPECT_EQ(cloned->getMaterial().layers[0].texture, texture.get());
    for (uint32_t k = 0; k < 4; ++k) {
        EXPECT_EQ(cloned->getQuad().vertices[k].x, sprite->getQuad().vertices[k].x) << "vertex " << k;
        EXPECT_EQ(cloned->getQuad().vertices[k].u, sprite->getQuad().vertices[k].u) << "vertex " << k;
    }
    // A quad copied as it is would still point to the material of the source sprite, and would
    // dangle once that sprite is destroyed. The clone must point to its own.
    EXPECT_EQ(cloned->getQuad().material, &cloned->getMaterial());
}

TEST(SpriteNode, ADepthSortedTreeDrawsItsSpritesByDepth) {
    CRefHolder<CRecordingDriver> driver(new CRecordingDriver());
    CRefHolder<CRecordingTexture> texture = newTexture(64, 64);
    CRefHolder<SAtlasTexture> frame(makeFrame(texture.get(), CRect<float>(0, 0, 8, 8)));
    CRefHolder<tov::scene::CSceneManager> manager(
        new tov::scene::CSceneManager(CCreationParams(), nullptr, nullptr));
    CBaseNode* root = new CBaseNode(CCreationParams(), manager.get(), nullptr);
    root->release();
    // Depths are out of order with respect to creation, and x is 10 times the creation index, so
    // the left edge of a draw tells which sprite made it.
    const float depths[] = {2, 0, 1};
    for (uint32_t k = 0; k < 3; ++k) {
        CSpriteNode* sprite = new CSpriteNode(CCreationParams(), root, nullptr);
        sprite->release();
        sprite->setAtlasTexture(frame.get());
        sprite->setPosition(CVector3d(10.0f * float(k), 0, depths[k]));
    }
    struct Case {
        bool sorting;
        float lefts[3];
    };
    // Without sorting the tree order gives 0, 10, 20. With it the depths rise: depth 0 is the
    // sprite at 10, depth 1 the one at 20, depth 2 the one at 0.
    const Case cases[] = {{false, {0, 10, 20}}, {true, {10, 20, 0}}};
    for (const Case& c : cases) {
        // The same tree is rendered twice and just the switch differs, so sorting must work on the
        // collected entries. The record is cleared to count the three draws of one pass.
        manager->setDepthSorting(c.sorting);
        driver->clearRecord();
        manager->render(driver.get());
        ASSERT_EQ(driver->draws.size(), 3u);
        for (uint32_t k = 0; k < 3; ++k) {
            EXPECT_EQ(driver->draws[k].vertices[0].x, c.lefts[k])
                << (c.sorting ? "sorted" : "in tree order") << ", draw " << k;
        }
    }
}

// A new video driver gives the frame's texture object a new driver texture; the old one is gone.
TEST(SpriteNode, DrawsWithTheDriverTextureTheFrameHoldsNow) {
    CRefHolder<CRecordingDriver> driver(new CRecordingDriver());
    CRefHolder<CRecordingTexture> before = newTexture(64, 64);
    CRefHolder<SAtlasTexture> frame(makeFrame(before.get(), CRect<float>(0, 0, 8, 8)));
    CRefHolder<CSpriteNode> sprite = newSprite();
    sprite->setAtlasTexture(frame.get());
    CRefHolder<CRecordingTexture> after = newTexture(64, 64);
    // The change is made on the texture object inside the frame, and the sprite is not told. It
    // has to look the driver texture up while rendering, since one remembered from setAtlasTexture
    // would be the old one.
    frame->getTexture()->setTexture(after.get());
    sprite->render(driver.get());
    ASSERT_EQ(driver->draws.size(), 1u);
    EXPECT_EQ(driver->draws[0].material.layers[0].texture, after.get());
    // With the driver texture gone the sprite skips the draw but keeps its frame.
    frame->getTexture()->setTexture(nullptr);
    driver->clearRecord();
    sprite->render(driver.get());
    EXPECT_TRUE(driver->draws.empty()) << "nothing to draw with between drivers";
}

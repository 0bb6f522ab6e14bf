/*
 * Checks how an atlas frame splits and rebuilds its file name, scales its rectangle and holds its
 * texture content, and how a texture content swaps driver textures. Two helpers build the inputs:
 * a recording texture with or without a source image, and a frame that has nothing but a name.
 * Ownership is checked through reference counts: a new object starts at one, which its holder
 * takes over, so a count of 2 means the test plus one other owner. The cases are independent and
 * share no state.
 */
#include "engine/video/TextureContent.h"

#include "engine/video/AtlasTexture.h"
#include "engine/video/ColorConverter.h"
#include "engine/video/SoftwareImage.h"
#include "tests/support/RecordingDriver.h"
#include "tests/support/XmlSupport.h"

#include <gtest/gtest.h>

#include <string>

using tov::content::CCreationParams;
using tov::core::CRefHolder;
using tov::core::CStringW;
using tov::scene::SAtlasTexture;
using tov::test::CRecordingTexture;
using tov::video::CTextureContent;

namespace {

// The texture comes back with the one reference from new, so the caller must put it in a holder or
// release it.
CRecordingTexture* newTexture(bool withSourceImage) {
    CRecordingTexture* texture =
        new CRecordingTexture(tov::video::COLOR_FORMAT_A8R8G8B8, tov::core::CSize(4, 4));
    if (withSourceImage) {
        // The holder drops its reference at the end of this block, so the image lives on only
        // through the reference the texture takes.
        CRefHolder<tov::video::CSoftwareImage> image(new tov::video::CSoftwareImage(
            CCreationParams(), tov::video::COLOR_FORMAT_A8R8G8B8, tov::core::CSize(4, 4)));
        texture->holdSourceImage(image.get());
    }
    return texture;
}

CRefHolder<SAtlasTexture> frameNamed(const char16_t* name) {
    return CRefHolder<SAtlasTexture>(new SAtlasTexture(CCreationParams(nullptr, CStringW(name)), nullptr,
                                                       tov::core::CRect<float>(0, 0, 1, 1),
                                                       tov::core::CVector2d(), tov::core::CVector2d()));
}

} // namespace

// The number is the run of digits just before the last dot, nine at most, so it fits an int32_t:
// "x1234567890.png" gives prefix "x1" and number 234567890. No digits there give -1. A name with
// no dot has an empty prefix and extension, and one whose only dot comes first has the prefix "."
// and no extension.
TEST(AtlasTexture, SplitsItsNameIntoPrefixFrameNumberAndExtension) {
    struct Case {
        const char16_t* name;
        const char16_t* prefix;
        int32_t number;
        const char16_t* extension;
    };
    const Case cases[] = {
        {u"walk0012.png", u"walk", 12, u".png"},
        {u"logo.png", u"logo", -1, u".png"},
        {u"atlases/idle0003.png", u"atlases/idle", 3, u".png"},
        {u"frame10.png", u"frame", 10, u".png"},
        {u"frame.png", u"frame", -1, u".png"},
        {u"walk0012", u"", -1, u""},
        {u".png", u".", -1, u""},
        {u".0012", u".", -1, u""},
        {u"1.png", u"", 1, u".png"},
        {u"a.b.0007.tga", u"a.b.", 7, u".tga"},
        {u"", u"", -1, u""},
        {u"x1234567890.png", u"x1", 234567890, u".png"},
    };
    for (const Case& c : cases) {
        const std::string name = tov::test::utf8(c.name);
        CRefHolder<SAtlasTexture> frame = frameNamed(c.name);
        EXPECT_EQ(tov::test::units(frame->getNamePrefix()), std::u16string(c.prefix)) << name;
        EXPECT_EQ(frame->getFrameNumber(), c.number) << name;
        EXPECT_EQ(tov::test::units(frame->getNameExtension()), std::u16string(c.extension)) << name;
    }
}

TEST(AtlasTexture, NamesTheFramesOfItsSequenceWithAtLeastFourDigits) {
    CRefHolder<SAtlasTexture> frame = frameNamed(u"anim/walk0012.png");
    struct Case {
        int32_t number;
        const char16_t* name;
    };
    // The number is padded to four digits but never cut: 7 becomes 0007, 12345 stays whole. The
    // smallest int is written as a subtraction because 2147483648 alone does not fit an int.
    const Case cases[] = {
        {7, u"anim/walk0007.png"},
        {12345, u"anim/walk12345.png"},
        {2147483647, u"anim/walk2147483647.png"},
        {-2147483647 - 1, u"anim/walk-2147483648.png"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(tov::test::units(frame->getFrameName(c.number)), std::u16string(c.name)) << c.number;
    }
}

TEST(AtlasTexture, HoldsItsTextureContentWhileItLives) {
    CRefHolder<CTextureContent> texture(new CTextureContent(CCreationParams(), CStringW(u"a.png"), nullptr));
    // A bare pointer, because the test itself must end the frame's life before it reads the
    // texture's count again.
    SAtlasTexture* frame =
        new SAtlasTexture(CCreationParams(), texture.get(), tov::core::CRect<float>(0, 0, 1, 1),
                          tov::core::CVector2d(1, 2), tov::core::CVector2d(3, 4));
    EXPECT_EQ(texture->getReferenceCount(), 2);
    EXPECT_EQ(frame->getContentFlags(), tov::content::CONTENT_FLAG_SHARE);
    EXPECT_EQ(frame->clone(), nullptr);
    EXPECT_EQ(frame->getBefore(), tov::core::CVector2d(1, 2));
    // This drops the last reference and destroys the frame, which must not be touched afterwards.
    frame->release();
    EXPECT_EQ(texture->getReferenceCount(), 1);
}

TEST(AtlasTexture, UnitFramesNeverDivideByZero) {
    struct Case {
        tov::core::CSize size;
        tov::core::CRect<float> expected;
    };
    // The rectangle 10, 20, 74, 84 is divided by width and height: 10 / 256 = 0.0390625 and 84 /
    // 128 = 0.65625. Both sizes are powers of two, so the results are exact and can be compared
    // with ==. One side of zero or less turns the whole frame into 0, 0, 1, 1, not just that axis.
    const Case cases[] = {
        {{256, 128}, {0.0390625f, 0.15625f, 0.2890625f, 0.65625f}},
        {{0, 128}, {0, 0, 1, 1}},
        {{256, 0}, {0, 0, 1, 1}},
        {{-4, -4}, {0, 0, 1, 1}},
    };
    for (const Case& c : cases) {
        const tov::core::CRect<float> frame =
            SAtlasTexture::toUnitFrame(tov::core::CRect<float>(10, 20, 74, 84), c.size);
        EXPECT_EQ(frame.x1, c.expected.x1) << c.size.width << " x " << c.size.height;
        EXPECT_EQ(frame.y1, c.expected.y1) << c.size.width << " x " << c.size.height;
        EXPECT_EQ(frame.x2, c.expected.x2) << c.size.width << " x " << c.size.height;
        EXPECT_EQ(frame.y2, c.expected.y2) << c.size.width << " x " << c.size.height;
    }
}

// Whether replacement textures keep their source images follows the first texture.
TEST(TextureContent, ReplacementTexturesKeepTheirSourceImagesAsTheFirstDid) {
    for (bool firstKept : {true, false}) {
        CRefHolder<CRecordingTexture> first(newTexture(firstKept));
        CRefHolder<CTextureContent> content(
            new CTextureContent(CCreationParams(), CStringW(u"images/a.timg"), first.get()));
        EXPECT_EQ(content->getKeepsSourceImage(), firstKept);
        EXPECT_EQ(content->getTexture(), first.get());
        EXPECT_EQ(first->getReferenceCount(), 2);
        EXPECT_TRUE(content->getImagePath() == u"images/a.timg");

        content->setTexture(nullptr);
        EXPECT_EQ(content->getTexture(), nullptr) << "kept " << firstKept;
        EXPECT_EQ(first->getReferenceCount(), 1) << "kept " << firstKept;

        // The second texture has a source image in both rounds, so what becomes of it depends only
        // on the first texture, even though that one is already gone.
        CRefHolder<CRecordingTexture> second(newTexture(true));
        content->setTexture(second.get());
        EXPECT_EQ(content->getTexture(), second.get()) << "kept " << firstKept;
        EXPECT_EQ(second->getReferenceCount(), 2) << "kept " << firstKept;
        EXPECT_EQ(second->getSourceImage() != nullptr, firstKept) << "kept " << firstKept;
        EXPECT_EQ(second->dropSourceImageCount, firstKept ? 0 : 1) << "kept " << firstKept;

        content->setTexture(second.get());
        EXPECT_EQ(second->getReferenceCount(), 2) << "the same texture again changes nothing";
    }
}

TEST(TextureContent, WithoutAnyTextureItHasNoSizes) {
    CRefHolder<CTextureContent> content(new CTextureContent(CCreationParams(), CStringW(u"a.png"), nullptr));
    // The sizes start at 7, a value no lookup would give here, so a write on the failing path
    // would show.
    tov::core::CSize source(7, 7);
    tov::core::CSize texture(7, 7);
    EXPECT_FALSE(content->getSizes(source, texture)) << "no driver texture and no content manager";
    EXPECT_EQ(source.width, 7) << "left as it was";
    EXPECT_EQ(content->getContentType(), tov::content::CONTENT_TYPE_TEXTURE);
    EXPECT_EQ(content->getContentFlags(), tov::content::CONTENT_FLAG_SHARE);
    EXPECT_EQ(content->clone(), nullptr);
}

/*
 * Checks an in-memory image class and its blitter by building small images, running an operation
 * on them and comparing the stored words with literal values or with a slow rule worked out per
 * pixel. Pixels are mostly planted and read back by helpers that compute addresses from the
 * image's data pointer and pitch, so the results do not depend on the class's own colour
 * conversion in setPixel and getPixel. Each test builds its own images inside reference holders,
 * and the tests can run in any order. Failure messages carry the case name or format, because most
 * tests loop over a table.
 */
#include "engine/video/SoftwareImage.h"

#include "engine/video/Blitter.h"
#include "engine/video/ColorConverter.h"
#include "tests/support/LogCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace tov::video;
using tov::content::CCreationParams;
using tov::core::CPoint2d;
using tov::core::CRect;
using tov::core::CSize;
// Holds the test's reference to an image.
struct ImageHolder : tov::core::CRefHolder<CSoftwareImage> {
    using CRefHolder::CRefHolder;
    // Dereferences without a check, so the holder must hold an image; the tests use it to hand an
    // image to the helpers that take a reference.
    CSoftwareImage& operator*() const { return *get(); }
};

// The new image goes straight into a holder, so no test deletes one by hand. A size the image
// refuses still gives a valid object, but one with null data that the raw pixel helpers must not
// touch.
ImageHolder makeImage(uint32_t format, int32_t width, int32_t height) {
    return ImageHolder(new CSoftwareImage(CCreationParams(), format, CSize(width, height)));
}

// A pixel as stored: 16-bit and 32-bit words, R8G8B8 as 0xRRGGBB.
uint32_t rawPixel(const CSoftwareImage& image, int32_t x, int32_t y) {
    // The row offset uses the pitch and the column offset the pixel size: in a 3 pixel wide R8G8B8
    // image with a pitch of 9, pixel (2, 1) starts at byte 9 + 6 = 15. There is no range check, so
    // x and y must lie inside the image.
    const uint8_t* p =
        static_cast<const uint8_t*>(image.getData()) + y * image.getPitch() + x * image.getBytesPerPixel();
    switch (image.getBytesPerPixel()) {
    case 2:
        return p[0] | (p[1] << 8);
    case 3:
        return (p[0] << 16) | (p[1] << 8) | p[2];
    default:
        // The top byte is widened to unsigned before the shift; as a plain int, a value of 128 or
        // more would be shifted into the sign bit.
        return p[0] | (p[1] << 8) | (p[2] << 16) | (uint32_t(p[3]) << 24);
    }
}

// The inverse of rawPixel: it stores a word already in the image's format and converts nothing. A
// 16-bit image keeps the low 16 bits, which is why a caller may pass 0xFFFFFFFF for any format.
// Coordinates are not checked.
void setRawPixel(CSoftwareImage& image, int32_t x, int32_t y, uint32_t value) {
    uint8_t* p = static_cast<uint8_t*>(image.getData()) + y * image.getPitch() + x * image.getBytesPerPixel();
    switch (image.getBytesPerPixel()) {
    case 2:
        p[0] = uint8_t(value);
        p[1] = uint8_t(value >> 8);
        break;
    case 3:
        p[0] = uint8_t(value >> 16);
        p[1] = uint8_t(value >> 8);
        p[2] = uint8_t(value);
        break;
    default:
        // Stores the word in the machine's byte order, while rawPixel reads the low byte first, so
        // the pair round-trips on a little-endian machine.
        std::memcpy(p, &value, 4);
        break;
    }
}

// The value is a raw word in the image's own format, not a colour. An empty image has no rows, so
// nothing is touched.
void fillRaw(CSoftwareImage& image, uint32_t value) {
    for (int32_t y = 0; y < image.getSize().height; ++y) {
        for (int32_t x = 0; x < image.getSize().width; ++x) {
            setRawPixel(image, x, y, value);
        }
    }
}

// Takes a snapshot of pitch x height bytes. Since it is a copy, it can be taken before an
// operation and compared afterwards to prove that nothing changed.
std::vector<uint8_t> bytesOf(const CSoftwareImage& image) {
    const uint8_t* p = static_cast<const uint8_t*>(image.getData());
    return std::vector<uint8_t>(p, p + image.getPitch() * image.getSize().height);
}

// Each source pixel names its position, so a test sees where every copied pixel came from.
uint32_t positionColor(int32_t x, int32_t y) {
    // Pixel (3, 2) becomes 0xFF000302. The full alpha byte keeps even (0, 0) different from the 0
    // of an untouched target, and positions stay distinct as long as x and y are below 256.
    return 0xFF000000u | (uint32_t(x) << 8) | uint32_t(y);
}

// Per channel d + floor((s - d) x weight / 256), alpha byte 0: the blend rule channel by channel.
uint32_t blendOracle(uint32_t s, uint32_t d, uint32_t weight) {
    uint32_t result = 0;
    for (int shift = 0; shift < 24; shift += 8) {
        const int32_t sc = (s >> shift) & 0xFF;
        const int32_t dc = (d >> shift) & 0xFF;
        const int32_t diff = (sc - dc) * int32_t(weight);
        // Integer division rounds towards zero, so the negative branch adds 255 first to round
        // down. For s = 0, d = 255 and weight 129 the difference is -32895, which moves the
        // channel by -129 to 126; plain division would give -128 and 127.
        const int32_t moved = diff >= 0 ? diff / 256 : -((-diff + 255) / 256);
        result |= uint32_t(dc + moved) << shift;
    }
    return result;
}

} // namespace

TEST(SoftwareImage, FormatSetUp) {
    // The formats are written as bare numbers rather than constants, so the table pins the
    // numbering along with the masks. An alpha mask of 0 marks a format that stores no alpha.
    const struct {
        uint32_t format;
        uint32_t bits;
        uint32_t red, green, blue, alpha;
    } cases[] = {
        {0, 16, 0x7C00, 0x03E0, 0x001F, 0x8000},     {1, 16, 0x0F00, 0x00F0, 0x000F, 0xF000},
        {2, 16, 0xF800, 0x07E0, 0x001F, 0},          {3, 24, 0xFF0000, 0xFF00, 0xFF, 0},
        {4, 32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000},
    };
    for (const auto& c : cases) {
        ImageHolder image = makeImage(c.format, 5, 3);
        // Fatal on failure, because bytesOf below reads through this pointer.
        ASSERT_NE(image->getData(), nullptr) << "format " << c.format;
        EXPECT_EQ(image->getBitsPerPixel(), c.bits) << "format " << c.format;
        EXPECT_EQ(image->getBytesPerPixel(), int32_t(c.bits / 8)) << "format " << c.format;
        // Rows are packed without padding: five R8G8B8 pixels take 15 bytes, not 16.
        EXPECT_EQ(image->getPitch(), int32_t(5 * c.bits / 8)) << "format " << c.format;
        EXPECT_EQ(image->getRedMask(), c.red) << "format " << c.format;
        EXPECT_EQ(image->getGreenMask(), c.green) << "format " << c.format;
        EXPECT_EQ(image->getBlueMask(), c.blue) << "format " << c.format;
        EXPECT_EQ(image->getAlphaMask(), c.alpha) << "format " << c.format;
        // A new image starts with every byte 0. Many later tests rely on this when they read 0 as
        // "not written".
        EXPECT_EQ(bytesOf(*image), std::vector<uint8_t>(size_t(image->getPitch()) * 3, 0))
            << "format " << c.format;
    }
}

TEST(SoftwareImage, IsASharedImageContentObject) {
    ImageHolder image = makeImage(COLOR_FORMAT_A8R8G8B8, 1, 1);
    // The first letter of the name lands in the lowest byte: 'i' is 0x69, 'm' 0x6D, 'a' 0x61 and
    // 'g' 0x67, which read as one number give 0x67616D69.
    EXPECT_EQ(image->getContentType(), 0x67616D69u);
    EXPECT_EQ(image->getContentType(), tov::content::makeContentType("imag"));
    EXPECT_EQ(tov::content::makeContentType("snod"), 0x646F6E73u);
    EXPECT_EQ(image->getContentFlags(), uint32_t(tov::content::CONTENT_FLAG_SHARE));
    // The object is marked as shared and cannot be duplicated: clone gives null, and the count
    // below shows that neither call left an extra reference behind.
    EXPECT_EQ(image->clone(), nullptr);
    EXPECT_FALSE(image->handleEvent(nullptr));
    EXPECT_EQ(image->getReferenceCount(), 1);
}

TEST(SoftwareImage, SizesOutOfRangeGiveAnEmptyImageAndAnErrorLine) {
    // Each side is tested on its own, just above the limit of 16384 and just below 0. The last
    // case is one whose byte count, width x height x 4, would overflow 32 bits if it were
    // multiplied before the sides were checked.
    const CSize cases[] = {CSize(16385, 1), CSize(1, 16385), CSize(-1, 4), CSize(4, -1),
                           CSize(INT32_MAX, INT32_MAX)};
    for (const CSize& size : cases) {
        // The capture must exist before the image, since the error line is written during
        // construction.
        tov::test::CLogCapture capture;
        ImageHolder image(new CSoftwareImage(CCreationParams(), COLOR_FORMAT_A8R8G8B8, size));
        const std::vector<std::string> lines = capture.lines();
        EXPECT_EQ(image->getData(), nullptr) << size.width << " x " << size.height;
        EXPECT_EQ(image->getSize().width, 0) << size.width << " x " << size.height;
        EXPECT_EQ(image->getSize().height, 0) << size.width << " x " << size.height;
        // Fatal on failure, because lines[0] is read next. Exactly one line is expected for each
        // refused image.
        ASSERT_EQ(lines.size(), 1u) << size.width << " x " << size.height;
        // A search from the back that starts at position 0 can match only at the start of the
        // line, so this is a prefix test; the text after the prefix is left open.
        EXPECT_EQ(lines[0].rfind("ERR: Image size out of range: ", 0), 0u) << lines[0];
        // An empty image refuses every operation without touching memory.
        EXPECT_EQ(image->getPixel(0, 0).color, 0u);
        image->setPixel(0, 0, CColor(1u));
        image->fill(CColor(1u));
        EXPECT_FALSE(image->fillRect(CRect<int32_t>(0, 0, 5, 5), CColor(0xFFFFFFFFu)));
    }
    // The largest side is still made.
    ImageHolder wide = makeImage(COLOR_FORMAT_A1R5G5B5, 16384, 1);
    EXPECT_NE(wide->getData(), nullptr);
    // 16384 pixels of 2 bytes each give 32768, one more than a signed 16-bit number holds.
    EXPECT_EQ(wide->getPitch(), 32768);
}

TEST(SoftwareImage, CallerPixelsInPlaceOrCopied) {
    // Eight bytes are exactly 2 x 2 pixels of 16 bits. The two flags passed after the buffer
    // choose whether it is used in place and whether the image deletes it.
    uint8_t buffer[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    {
        // The inner scope makes the image die before buffer[7] is read below. The buffer is a
        // local array, so an image that tried to delete it would corrupt the heap.
        ImageHolder inPlace(
            new CSoftwareImage(CCreationParams(), COLOR_FORMAT_A1R5G5B5, CSize(2, 2), buffer, true, false));
        EXPECT_EQ(inPlace->getData(), buffer) << "adopted, not copied";
        inPlace->setPixel(0, 0, CColor(0xFFFFFFFFu));
        // White at full alpha is stored as 0xFFFF, so the write through the image shows up in the
        // caller's first byte.
        EXPECT_EQ(buffer[0], 0xFF);
    }
    EXPECT_EQ(buffer[7], 8) << "the caller's buffer outlives an image that does not delete it";

    // A copy is the image's own and is freed with it, whatever the flag (the leak checker watches).
    ImageHolder copied(
        new CSoftwareImage(CCreationParams(), COLOR_FORMAT_A1R5G5B5, CSize(2, 2), buffer, false, false));
    EXPECT_NE(copied->getData(), buffer);
    // The comparison is with the buffer as it now stands, including the pixel written through the
    // earlier image.
    EXPECT_EQ(bytesOf(*copied), std::vector<uint8_t>(buffer, buffer + 8));

    // Ownership handed over is honoured, also when the image is refused.
    uint8_t* owned = new uint8_t[8]();
    ImageHolder adopted(
        new CSoftwareImage(CCreationParams(), COLOR_FORMAT_A1R5G5B5, CSize(2, 2), owned, true, true));
    EXPECT_EQ(adopted->getData(), owned);
    tov::test::CLogCapture capture;
    // The test keeps no pointer to this array, so the image has to free it even though the width
    // of -2 makes the image empty. The capture above takes the error line this size produces.
    ImageHolder refused(new CSoftwareImage(CCreationParams(), COLOR_FORMAT_A1R5G5B5, CSize(-2, 2),
                                           new uint8_t[8](), true, true));
    EXPECT_EQ(refused->getData(), nullptr);

    ImageHolder noPixels(
        new CSoftwareImage(CCreationParams(), COLOR_FORMAT_A1R5G5B5, CSize(2, 2), nullptr, true, false));
    ASSERT_NE(noPixels->getData(), nullptr) << "null caller pixels: the image's own";
    EXPECT_EQ(noPixels->getPixel(1, 1).color, 0u);
}

TEST(SoftwareImage, PixelAccessAtTheEdges) {
    // Shows what one write and one read do to a colour. 0x80 cut to five bits is 16, and reading
    // widens it to (16 << 3) | (16 >> 2) = 132, or 0x84; alpha 0x7F has its top bit clear and
    // reads as 0. Four-bit and 5-6-5 channels are shifted without replication, so 0xFF comes back
    // as 0xF0, 0xF8 or 0xFC.
    const struct {
        uint32_t format;
        uint32_t written;
        uint32_t read;
    } cases[] = {
        {COLOR_FORMAT_A1R5G5B5, 0xFFFFFFFF, 0xFFFFFFFF}, {COLOR_FORMAT_A1R5G5B5, 0x7F808080, 0x00848484},
        {COLOR_FORMAT_A4R4G4B4, 0xFFFFFFFF, 0xF0F0F0F0}, {COLOR_FORMAT_R5G6B5, 0xFFFFFFFF, 0xFFF8FCF8},
        {COLOR_FORMAT_R5G6B5, 0x00123456, 0xFF103450},   {COLOR_FORMAT_R8G8B8, 0x00123456, 0xFF123456},
        {COLOR_FORMAT_A8R8G8B8, 0x12345678, 0x12345678},
    };
    for (const auto& c : cases) {
        ImageHolder image = makeImage(c.format, 3, 2);
        const std::vector<uint8_t> before = bytesOf(*image);
        // 0xFFFFFFFF is what -1 becomes as an unsigned number. The point (3, 0) is one column past
        // the width, and without a check it would land on (0, 1) inside the same allocation, where
        // no memory checker would notice but the byte comparison does.
        const uint32_t outside[][2] = {{3, 0}, {0, 2}, {3, 2}, {0xFFFFFFFFu, 0}, {0, 0xFFFFFFFFu}};
        for (const auto& xy : outside) {
            image->setPixel(xy[0], xy[1], CColor(c.written));
            EXPECT_EQ(image->getPixel(xy[0], xy[1]).color, 0u)
                << "format " << c.format << " at " << xy[0] << ", " << xy[1];
        }
        EXPECT_EQ(bytesOf(*image), before) << "format " << c.format << ": writes outside change nothing";
        image->setPixel(2, 1, CColor(c.written));
        image->setPixel(0, 0, CColor(c.written));
        EXPECT_EQ(image->getPixel(2, 1).color, c.read) << "format " << c.format << " last pixel";
        EXPECT_EQ(image->getPixel(0, 0).color, c.read) << "format " << c.format << " first pixel";
        // A stored 0 reads as opaque black in the two formats without alpha bits, and as fully
        // transparent in the others.
        EXPECT_EQ(image->getPixel(1, 0).color,
                  c.format == COLOR_FORMAT_R8G8B8 || c.format == COLOR_FORMAT_R5G6B5 ? 0xFF000000u : 0u)
            << "format " << c.format << " untouched neighbour";
    }
}

TEST(SoftwareImage, FillWritesEveryPixel) {
    // The raw words come from cutting each channel to its width: 0x80FF0000 becomes alpha 8 and
    // red 15 in A4R4G4B4, giving 0x8F00. Opaque red in A1R5G5B5 is 0x8000 | 0x7C00 = 0xFC00.
    const struct {
        uint32_t format;
        uint32_t color;
        uint32_t raw;
    } cases[] = {
        {COLOR_FORMAT_A1R5G5B5, 0xFFFF0000, 0xFC00},     {COLOR_FORMAT_A4R4G4B4, 0x80FF0000, 0x8F00},
        {COLOR_FORMAT_R5G6B5, 0x0000FF00, 0x07E0},       {COLOR_FORMAT_R8G8B8, 0x00123456, 0x123456},
        {COLOR_FORMAT_A8R8G8B8, 0x12345678, 0x12345678},
    };
    for (const auto& c : cases) {
        // Three pixels: a 16-bit image's last pixel is half a 32-bit word.
        ImageHolder image = makeImage(c.format, 3, 1);
        image->fill(CColor(c.color));
        for (int32_t x = 0; x < 3; ++x) {
            EXPECT_EQ(rawPixel(*image, x, 0), c.raw) << "format " << c.format << " pixel " << x;
        }
    }
}

TEST(Blit, CopiesBetweenFormats) {
    // Narrowing keeps the high bits. Blue 0x08 is the smallest value that survives in five bits,
    // and green 0x04 the smallest in six. R5G6B5 0x0020 has green 1 of 63, which is lost in five
    // bits, leaving just the opaque bit 0x8000. Sources without alpha become opaque, and alpha
    // 0x7F leaves bit 15 clear.
    const struct {
        uint32_t from;
        uint32_t sourcePixel;
        uint32_t to;
        uint32_t expected;
    } cases[] = {
        {COLOR_FORMAT_A4R4G4B4, 0x1234, COLOR_FORMAT_A4R4G4B4, 0x1234},
        {COLOR_FORMAT_R8G8B8, 0x123456, COLOR_FORMAT_R8G8B8, 0x123456},
        {COLOR_FORMAT_A8R8G8B8, 0x7FFFFFFF, COLOR_FORMAT_A1R5G5B5, 0x7FFF},
        {COLOR_FORMAT_R8G8B8, 0xFF0808, COLOR_FORMAT_A1R5G5B5, 0x8000 | 0x7C00 | 0x0020 | 0x0001},
        {COLOR_FORMAT_R5G6B5, 0xFFFF, COLOR_FORMAT_A1R5G5B5, 0xFFFF},
        {COLOR_FORMAT_R5G6B5, 0x0020, COLOR_FORMAT_A1R5G5B5, 0x8000},
        {COLOR_FORMAT_R8G8B8, 0xFF04FF, COLOR_FORMAT_R5G6B5, 0xF800 | 0x0020 | 0x001F},
        {COLOR_FORMAT_A8R8G8B8, 0x1F2F3F4F, COLOR_FORMAT_A4R4G4B4, 0x1234},
        // Replication from five bits, shifting from four.
        {COLOR_FORMAT_A1R5G5B5, 0xFFFF, COLOR_FORMAT_A8R8G8B8, 0xFFFFFFFF},
        {COLOR_FORMAT_A1R5G5B5, 0x4210, COLOR_FORMAT_A8R8G8B8, 0x00848484},
        {COLOR_FORMAT_A4R4G4B4, 0xFFFF, COLOR_FORMAT_A8R8G8B8, 0xF0F0F0F0},
        {COLOR_FORMAT_R8G8B8, 0x123456, COLOR_FORMAT_A8R8G8B8, 0xFF123456},
        {COLOR_FORMAT_A1R5G5B5, 0x7C00, COLOR_FORMAT_R8G8B8, 0xFF0000},
        {COLOR_FORMAT_A8R8G8B8, 0x80123456, COLOR_FORMAT_R8G8B8, 0x123456},
    };
    for (const auto& c : cases) {
        ImageHolder source = makeImage(c.from, 3, 2);
        // Three pixels in a row leave a 16-bit image with an odd pixel after the first full 32-bit
        // word, so a routine that works in pairs must also handle the rest.
        fillRaw(*source, c.sourcePixel);
        ImageHolder target = makeImage(c.to, 3, 2);
        EXPECT_TRUE(source->copyTo(target.get(), CPoint2d(0, 0))) << c.from << " -> " << c.to;
        for (int32_t y = 0; y < 2; ++y) {
            for (int32_t x = 0; x < 3; ++x) {
                EXPECT_EQ(rawPixel(*target, x, y), c.expected)
                    << c.from << " -> " << c.to << " at " << x << ", " << y;
            }
        }
    }
}

TEST(Blit, RefusesPairsWithoutARoutine) {
    // Conversion is not symmetric: R5G6B5 to A1R5G5B5 is supported, but the way back is refused.
    // Blending is tied to particular pairs as well, and the operation numbers 0 and 6 have no
    // routine for any listed format.
    const struct {
        int32_t operation;
        uint32_t to;
        uint32_t from;
    } cases[] = {
        {BLIT_COPY, COLOR_FORMAT_A1R5G5B5, COLOR_FORMAT_A4R4G4B4},
        {BLIT_COPY, COLOR_FORMAT_R5G6B5, COLOR_FORMAT_A1R5G5B5},
        {BLIT_COPY, COLOR_FORMAT_A8R8G8B8, COLOR_FORMAT_R5G6B5},
        {BLIT_COPY, COLOR_FORMAT_R8G8B8, COLOR_FORMAT_R5G6B5},
        {BLIT_COPY, COLOR_FORMAT_A4R4G4B4, COLOR_FORMAT_R8G8B8},
        {BLIT_COPY, COLOR_FORMAT_R5G6B5, COLOR_FORMAT_A8R8G8B8},
        {BLIT_ALPHA_BLEND, COLOR_FORMAT_A8R8G8B8, COLOR_FORMAT_A1R5G5B5},
        {BLIT_ALPHA_BLEND, COLOR_FORMAT_A4R4G4B4, COLOR_FORMAT_A4R4G4B4},
        {BLIT_ALPHA_BLEND, COLOR_FORMAT_R8G8B8, COLOR_FORMAT_R8G8B8},
        {BLIT_ALPHA_BLEND_MODULATED, COLOR_FORMAT_R5G6B5, COLOR_FORMAT_R5G6B5},
        {0, COLOR_FORMAT_A8R8G8B8, COLOR_FORMAT_A8R8G8B8},
        {6, COLOR_FORMAT_A8R8G8B8, COLOR_FORMAT_A8R8G8B8},
    };
    for (const auto& c : cases) {
        ImageHolder source = makeImage(c.from, 2, 2);
        // A white source over a zeroed target makes a stray write visible, so the check below
        // proves that a refused blit leaves the target as it was.
        fillRaw(*source, 0xFFFFFFFF);
        ImageHolder target = makeImage(c.to, 2, 2);
        EXPECT_FALSE(Blit(c.operation, target.get(), nullptr, nullptr, source.get(), nullptr, 0xFFFFFFFF))
            << "operation " << c.operation << ": " << c.from << " -> " << c.to;
        EXPECT_EQ(bytesOf(*target), std::vector<uint8_t>(target->getPitch() * 2, 0))
            << "operation " << c.operation << ": " << c.from << " -> " << c.to;
    }
    // fillRect is limited by format too. Alpha 255 asks for a plain fill and alpha 128 for a
    // blend, so both paths are shown to be refused.
    for (uint32_t format : {COLOR_FORMAT_A4R4G4B4, COLOR_FORMAT_R5G6B5, COLOR_FORMAT_R8G8B8}) {
        ImageHolder target = makeImage(format, 2, 2);
        EXPECT_FALSE(target->fillRect(CRect<int32_t>(0, 0, 2, 2), CColor(0xFFFFFFFFu))) << "fill " << format;
        EXPECT_FALSE(target->fillRect(CRect<int32_t>(0, 0, 2, 2), CColor(0x80FFFFFFu)))
            << "colour blend " << format;
    }
    ImageHolder source = makeImage(COLOR_FORMAT_A8R8G8B8, 2, 2);
    // Missing images give false rather than a crash, and the destination is tested both with and
    // without a source beside it.
    EXPECT_FALSE(Blit(BLIT_COPY, nullptr, nullptr, nullptr, source.get(), nullptr, 0)) << "no destination";
    EXPECT_FALSE(Blit(BLIT_COPY, nullptr, nullptr, nullptr, nullptr, nullptr, 0)) << "no images";
    EXPECT_FALSE(Blit(BLIT_COPY, source.get(), nullptr, nullptr, nullptr, nullptr, 0))
        << "copy without a source";
}

TEST(Blit, ClipsToTheClipTheDestinationAndTheSource) {
    const CRect<int32_t> halfClip(5, 5, 15, 15);
    const CRect<int32_t> hugeClip(-50, -50, 500, 500);
    const CRect<int32_t> outsideSource(-5, -5, 10, 10);
    const CRect<int32_t> innerSource(2, 3, 6, 8);
    // Right and bottom edges are exclusive. Moving the 20 x 20 source to -10 leaves columns 0 to
    // 9, fed from source column 10 on. For the source rectangle (-5, -5, 10, 10) the rectangle's
    // corner, not the first real pixel, goes to the position, so source (0, 0) lands on (5, 5). In
    // the "far outside" case, INT32_MAX plus the width does not fit in 32 bits.
    const struct {
        const char* name;
        CPoint2d position;
        const CRect<int32_t>* sourceRect;
        const CRect<int32_t>* clip;
        bool drawn;
        CRect<int32_t> written; // in the destination
        CPoint2d from;          // source pixel written at the rectangle's corner
    } cases[] = {
        {"at the origin", CPoint2d(0, 0), nullptr, nullptr, true, CRect<int32_t>(0, 0, 20, 20),
         CPoint2d(0, 0)},
        {"up and left", CPoint2d(-10, -10), nullptr, nullptr, true, CRect<int32_t>(0, 0, 10, 10),
         CPoint2d(10, 10)},
        {"down and right", CPoint2d(25, 28), nullptr, nullptr, true, CRect<int32_t>(25, 28, 30, 30),
         CPoint2d(0, 0)},
        {"within a clip", CPoint2d(0, 0), nullptr, &halfClip, true, CRect<int32_t>(5, 5, 15, 15),
         CPoint2d(5, 5)},
        {"clip larger than the image", CPoint2d(-3, 0), nullptr, &hugeClip, true,
         CRect<int32_t>(0, 0, 17, 20), CPoint2d(3, 0)},
        {"part of the source", CPoint2d(1, 1), &innerSource, nullptr, true, CRect<int32_t>(1, 1, 5, 6),
         CPoint2d(2, 3)},
        {"source rectangle reaching outside", CPoint2d(0, 0), &outsideSource, nullptr, true,
         CRect<int32_t>(5, 5, 15, 15), CPoint2d(0, 0)},
        {"entirely left", CPoint2d(-20, 0), nullptr, nullptr, false, CRect<int32_t>(), CPoint2d()},
        {"entirely below", CPoint2d(0, 30), nullptr, nullptr, false, CRect<int32_t>(), CPoint2d()},
        {"far outside", CPoint2d(INT32_MAX, INT32_MIN), nullptr, nullptr, false, CRect<int32_t>(),
         CPoint2d()},
        {"outside the clip", CPoint2d(20, 20), nullptr, &halfClip, false, CRect<int32_t>(), CPoint2d()},
    };
    ImageHolder source = makeImage(COLOR_FORMAT_A8R8G8B8, 20, 20);
    for (int32_t y = 0; y < 20; ++y) {
        for (int32_t x = 0; x < 20; ++x) {
            setRawPixel(*source, x, y, positionColor(x, y));
        }
    }
    for (const auto& c : cases) {
        ImageHolder target = makeImage(COLOR_FORMAT_A8R8G8B8, 30, 30);
        // The position, the clip and the source rectangle are passed by address; a null clip means
        // the whole destination, and a null source rectangle the whole source.
        const bool drawn = Blit(BLIT_COPY, target.get(), c.clip, &c.position, source.get(), c.sourceRect, 0);
        EXPECT_EQ(drawn, c.drawn) << c.name;
        int wrong = 0;
        for (int32_t y = 0; y < 30; ++y) {
            for (int32_t x = 0; x < 30; ++x) {
                const bool inside =
                    x >= c.written.x1 && x < c.written.x2 && y >= c.written.y1 && y < c.written.y2;
                // Walks the source in step with the written rectangle: in the "part of the source"
                // case, target (2, 1) must hold source pixel (3, 3). Outside the rectangle the
                // target must still be 0.
                const uint32_t expected =
                    inside ? positionColor(c.from.x + x - c.written.x1, c.from.y + y - c.written.y1) : 0u;
                // Mismatches are counted, so a wrong clip gives one message per case instead of up
                // to 900.
                wrong += rawPixel(*target, x, y) != expected;
            }
        }
        EXPECT_EQ(wrong, 0) << c.name;
    }
}

TEST(Blit, CopyOntoItselfOverlapping) {
    ImageHolder image = makeImage(COLOR_FORMAT_A8R8G8B8, 8, 1);
    for (int32_t x = 0; x < 8; ++x) {
        setRawPixel(*image, x, 0, positionColor(x, 0));
    }
    const CRect<int32_t> part(0, 0, 6, 1);
    // Moves pixels 0 to 5 onto 2 to 7 of the same row. A simple copy from left to right would
    // overwrite pixel 2 before reading it, and pixel 4 would then receive the value of pixel 0.
    EXPECT_TRUE(image->copyToRect(image.get(), CPoint2d(2, 0), part, nullptr));
    for (int32_t x = 2; x < 8; ++x) {
        EXPECT_EQ(rawPixel(*image, x, 0), positionColor(x - 2, 0)) << "pixel " << x;
    }
}

TEST(Blit, AlphaBlendCountsAlpha255As256) {
    // From alpha 128 upwards the weight is alpha + 1. This makes 255 weigh 256, so d + (s - d) x
    // 256 / 256 gives exactly the source, while small alphas keep their value. getAlphaFromWeight
    // undoes the step and returns the alpha in the top byte.
    EXPECT_EQ(getAlphaWeight(0), 0u);
    EXPECT_EQ(getAlphaWeight(127), 127u);
    EXPECT_EQ(getAlphaWeight(128), 129u);
    EXPECT_EQ(getAlphaWeight(255), 256u);
    EXPECT_EQ(getAlphaFromWeight(256), 0xFF000000u);
    EXPECT_EQ(getAlphaFromWeight(129), 0x80000000u);
    EXPECT_EQ(getAlphaFromWeight(100), 100u << 24);

    // Alpha 0 and 255 keep a whole word, alpha byte included; in between, the result's alpha byte
    // is 0. Rounding is downwards: alpha 1 over black moves 255 / 256 = 0, while alpha 254 towards
    // black moves 255 by -254.004, rounded to -255, and so reaches 0.
    const struct {
        const char* name;
        uint32_t source;
        uint32_t destination;
        uint32_t expected;
    } cases[] = {
        {"alpha 0 keeps the destination and its alpha", 0x00FFFFFF, 0x80123456, 0x80123456},
        {"alpha 255 copies the source and its alpha", 0xFF123456, 0x00ABCDEF, 0xFF123456},
        // 255 x 129 / 256 = 128.5: with a weight of 128 it would be 127.
        {"alpha 128 weighs 129/256 upwards", 0x80FF0000, 0xFF000000, 0x00800000},
        {"alpha 128 weighs 129/256 downwards", 0x80000000, 0x00FF0000, 0x007E0000},
        {"alpha 1", 0x01FFFFFF, 0x00000000, 0x00000000},
        {"alpha 254 weighs 255/256", 0xFE000000, 0x00FFFFFF, 0x00000000},
        {"alpha 127 weighs 127/256", 0x7FFFFFFF, 0x00000000, 0x007E7E7E},
    };
    for (const auto& c : cases) {
        ImageHolder source = makeImage(COLOR_FORMAT_A8R8G8B8, 1, 1);
        ImageHolder target = makeImage(COLOR_FORMAT_A8R8G8B8, 1, 1);
        setRawPixel(*source, 0, 0, c.source);
        setRawPixel(*target, 0, 0, c.destination);
        // White at full alpha must leave the source unmodulated. Multiplying by it would turn 255
        // into 255 x 255 >> 8 = 254, and the exact copy expected for alpha 255 would fail.
        EXPECT_TRUE(source->copyToWithAlpha(target.get(), CPoint2d(0, 0), CRect<int32_t>(0, 0, 1, 1),
                                            CColor(0xFFFFFFFFu), nullptr))
            << c.name;
        EXPECT_EQ(rawPixel(*target, 0, 0), c.expected) << c.name;
    }
}

// The word-wide blend against the rule channel by channel, on random pixels.
TEST(Blit, AlphaBlendAgreesWithTheChannelRule) {
    // The seed is fixed, so a failing pixel comes back on the next run, and the trace prints it
    // with each failure.
    const unsigned seed = 4104;
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    ImageHolder source = makeImage(COLOR_FORMAT_A8R8G8B8, 64, 64);
    ImageHolder target = makeImage(COLOR_FORMAT_A8R8G8B8, 64, 64);
    std::vector<uint32_t> before(64 * 64);
    for (int32_t i = 0; i < 64 * 64; ++i) {
        setRawPixel(*source, i % 64, i / 64, random());
        // The old destination is kept aside because the blend overwrites it, and the expected
        // value needs both inputs.
        before[i] = random();
        setRawPixel(*target, i % 64, i / 64, before[i]);
    }
    ASSERT_TRUE(Blit(BLIT_ALPHA_BLEND, target.get(), nullptr, nullptr, source.get(), nullptr, 0));
    for (int32_t i = 0; i < 64 * 64; ++i) {
        const uint32_t s = rawPixel(*source, i % 64, i / 64);
        const uint32_t alpha = s >> 24;
        // Alpha 0 and 255 are split off because the oracle gives an alpha byte of 0, while these
        // two keep the destination's or the source's word whole. For the rest, alpha + (alpha >>
        // 7) is the weight, 129 for alpha 128.
        const uint32_t expected = alpha == 0     ? before[i]
                                  : alpha == 255 ? s
                                                 : blendOracle(s, before[i], alpha + (alpha >> 7));
        ASSERT_EQ(rawPixel(*target, i % 64, i / 64), expected) << "pixel " << i;
    }
}

TEST(Blit, OneBitAlphaBlend) {
    // Three pixels: a pair in one word, then the odd last pixel alone.
    const uint32_t sources[] = {0xFC00, 0x001F, 0x83E0};
    const uint32_t destinations[] = {0x801F, 0x83E0, 0x7C00};
    const uint32_t expected[] = {0x7C00 | 0x8000, 0x03E0, 0x03E0};
    ImageHolder source = makeImage(COLOR_FORMAT_A1R5G5B5, 3, 1);
    ImageHolder target = makeImage(COLOR_FORMAT_A1R5G5B5, 3, 1);
    for (int32_t x = 0; x < 3; ++x) {
        setRawPixel(*source, x, 0, sources[x]);
        setRawPixel(*target, x, 0, destinations[x]);
    }
    EXPECT_TRUE(source->copyToWithAlpha(target.get(), CPoint2d(0, 0), CRect<int32_t>(0, 0, 3, 1),
                                        CColor(0xFFFFFFFFu), nullptr));
    for (int32_t x = 0; x < 3; ++x) {
        EXPECT_EQ(rawPixel(*target, x, 0), expected[x]) << "pixel " << x;
        // The single-pixel function must agree with what the whole-image path wrote for the same
        // inputs, whether the pixel was part of a pair or on its own.
        EXPECT_EQ(blendOneBitAlpha(sources[x], destinations[x]), expected[x]) << "single pixel " << x;
    }
    // The low half is one pixel and the high half the next: 0xFC00 over 0x801F gives 0xFC00, and
    // 0x0000 over 0x83E0 gives 0x03E0. The two halves must not influence each other.
    EXPECT_EQ(blendOneBitAlphaPair(0x0000FC00, 0x83E0801F), 0x03E0FC00u) << "pair";
}

TEST(Blit, ModulatedAlphaBlends) {
    // The source is multiplied by the colour first and then blended. For half colour over black
    // each channel ends at 127 x 127 / 256 = 63, or 0x3F. In 16 bits a colour alpha below 128
    // counts as transparent, and a skipped pixel still loses its bit 15, whereas in 32 bits the
    // destination word stays whole.
    const struct {
        const char* name;
        uint32_t format;
        uint32_t source;
        uint32_t destination;
        uint32_t color;
        uint32_t expected;
    } cases[] = {
        // g = 255 x 128 >> 8 = 127; the source modulated to 0x7F7F7F, blended by 127.
        {"32: half colour over black", COLOR_FORMAT_A8R8G8B8, 0xFFFFFFFF, 0x00000000, 0x80808080,
         blendOracle(0x007F7F7F, 0, 127)},
        {"32: colour alpha 0 keeps the destination", COLOR_FORMAT_A8R8G8B8, 0xFFFFFFFF, 0x12345678,
         0x00FFFFFF, 0x12345678},
        {"32: source alpha 0 keeps the destination", COLOR_FORMAT_A8R8G8B8, 0x00FFFFFF, 0x12345678,
         0xFFFFFFFF, 0x12345678},
        // g = 253, weighed 254; red 255 x 255 >> 8 = 254.
        {"32: red filter", COLOR_FORMAT_A8R8G8B8, 0xFFFFFFFF, 0x00000000, 0xFEFF0000,
         blendOracle(0xFE0000, 0, 254)},
        // Each channel 31 x 16 >> 5 = 15; the destination keeps its bit 15.
        {"16: half grey", COLOR_FORMAT_A1R5G5B5, 0xFFFF, 0x0000, 0xFF808080, (15 << 10) | (15 << 5) | 15},
        {"16: half grey over opaque", COLOR_FORMAT_A1R5G5B5, 0xFFFF, 0x8000, 0xFF808080,
         0x8000 | (15 << 10) | (15 << 5) | 15},
        {"16: transparent colour", COLOR_FORMAT_A1R5G5B5, 0xFFFF, 0x801F, 0x7FFFFFFF, 0x001F},
        {"16: transparent source", COLOR_FORMAT_A1R5G5B5, 0x7FFF, 0x83E0, 0xFFFFFFFF, 0x03E0},
    };
    for (const auto& c : cases) {
        ImageHolder source = makeImage(c.format, 1, 1);
        ImageHolder target = makeImage(c.format, 1, 1);
        setRawPixel(*source, 0, 0, c.source);
        setRawPixel(*target, 0, 0, c.destination);
        EXPECT_TRUE(source->copyToWithAlpha(target.get(), CPoint2d(0, 0), CRect<int32_t>(0, 0, 1, 1),
                                            CColor(c.color), nullptr))
            << c.name;
        EXPECT_EQ(rawPixel(*target, 0, 0), c.expected) << c.name;
    }
}

TEST(Blit, FillRectFillsOrBlendsTheColour) {
    // Blending clears the alpha in both depths, even when no colour bit moves. For alpha 128 in 32
    // bits, red rises by 128 and blue falls by 129, giving 0x0080007E. In 16 bits the weight is
    // out of 32: red rises from 0 by 15.5 rounded to 15, blue falls from 31 by 15.5 rounded to 16,
    // so both end at 15. Alpha 7 gives 7 >> 3 = 0.
    const struct {
        const char* name;
        uint32_t format;
        uint32_t destination;
        uint32_t color;
        uint32_t expected;
    } cases[] = {
        {"32: opaque fill", COLOR_FORMAT_A8R8G8B8, 0x12345678, 0xFF00FF00, 0xFF00FF00},
        {"32: blend by 129/256, alpha 0", COLOR_FORMAT_A8R8G8B8, 0xFF0000FF, 0x80FF0000,
         blendOracle(0xFF0000, 0xFF, 129)},
        {"32: alpha 0 keeps the colour bits", COLOR_FORMAT_A8R8G8B8, 0xFF123456, 0x00FFFFFF, 0x00123456},
        {"16: opaque fill", COLOR_FORMAT_A1R5G5B5, 0x0000, 0xFFFF0000, 0xFC00},
        // w = 129 >> 3 = 16: half way; bit 15 clear.
        {"16: half blend", COLOR_FORMAT_A1R5G5B5, 0x801F, 0x80FF0000, (15 << 10) | (31 - 16)},
        {"16: alpha 7 moves nothing", COLOR_FORMAT_A1R5G5B5, 0x801F, 0x07FF0000, 0x001F},
    };
    for (const auto& c : cases) {
        ImageHolder image = makeImage(c.format, 4, 4);
        fillRaw(*image, c.destination);
        // The rectangle covers the middle 2 x 2 pixels and leaves a border one pixel wide, so
        // writing one row or column too far in any direction is caught.
        EXPECT_TRUE(image->fillRect(CRect<int32_t>(1, 1, 3, 3), CColor(c.color))) << c.name;
        for (int32_t y = 0; y < 4; ++y) {
            for (int32_t x = 0; x < 4; ++x) {
                const bool inside = x >= 1 && x < 3 && y >= 1 && y < 3;
                EXPECT_EQ(rawPixel(*image, x, y), inside ? c.expected : c.destination)
                    << c.name << " at " << x << ", " << y;
            }
        }
    }
    ImageHolder image = makeImage(COLOR_FORMAT_A8R8G8B8, 4, 4);
    // Clipping leaves rows 2 and 3 over the full width. Row 1 must therefore stay 0, which the
    // check on (0, 1) confirms.
    EXPECT_TRUE(image->fillRect(CRect<int32_t>(-100, 2, 100, 1000), CColor(0xFFFFFFFFu))) << "clipped";
    EXPECT_EQ(rawPixel(*image, 3, 3), 0xFFFFFFFFu);
    EXPECT_EQ(rawPixel(*image, 0, 1), 0u);
    // The bottom edge of -1 lies above row 0, so nothing remains and the call returns false. The
    // rectangle's width, INT32_MAX - INT32_MIN, does not fit in 32 bits, so clipping must not rely
    // on it.
    EXPECT_FALSE(image->fillRect(CRect<int32_t>(INT32_MIN, INT32_MIN, INT32_MAX, -1), CColor(0xFFFFFFFFu)))
        << "above the image";
}

TEST(SoftwareImage, ConvertingAndPartConstructors) {
    ImageHolder source = makeImage(COLOR_FORMAT_A1R5G5B5, 4, 3);
    // Set to a known value so that the checks below can tell a copied flag from a default one.
    source->setImageFlag(true);
    for (int32_t y = 0; y < 3; ++y) {
        for (int32_t x = 0; x < 4; ++x) {
            // Red carries x and blue carries y, and the opaque bit keeps every pixel different
            // from 0: pixel (3, 2) is 0x8C02.
            setRawPixel(*source, x, y, 0x8000 | (x << 10) | y);
        }
    }
    ImageHolder converted(new CSoftwareImage(CCreationParams(), COLOR_FORMAT_A8R8G8B8, source.get()));
    EXPECT_EQ(converted->getSize().width, 4);
    EXPECT_TRUE(converted->getImageFlag());
    // Red 3 widens to 24 and blue 2 to 16, so the expected word is 0xFF180010. Using the converter
    // itself ties the constructor to the same rule as single pixels.
    EXPECT_EQ(rawPixel(*converted, 3, 2), convertPixelA1R5G5B5ToA8R8G8B8(0x8000 | (3 << 10) | 2));

    // Keeps the source's format and copies from (1, 1) on, so part pixel (1, 1) must equal source
    // pixel (2, 2).
    ImageHolder part(new CSoftwareImage(CCreationParams(), source.get(), CPoint2d(1, 1), CSize(2, 2)));
    EXPECT_EQ(part->getColorFormat(), uint32_t(COLOR_FORMAT_A1R5G5B5));
    EXPECT_TRUE(part->getImageFlag());
    EXPECT_EQ(rawPixel(*part, 0, 0), uint32_t(0x8000 | (1 << 10) | 1));
    EXPECT_EQ(rawPixel(*part, 1, 1), uint32_t(0x8000 | (2 << 10) | 2));

    // Starting at the last pixel of the 4 x 3 source, just one of the four requested pixels
    // exists. The image keeps its requested size instead of shrinking to the overlap.
    ImageHolder beyond(new CSoftwareImage(CCreationParams(), source.get(), CPoint2d(3, 2), CSize(2, 2)));
    EXPECT_EQ(rawPixel(*beyond, 0, 0), uint32_t(0x8000 | (3 << 10) | 2));
    EXPECT_EQ(rawPixel(*beyond, 1, 1), 0u) << "outside the source stays 0";

    // The source is a temporary that lives until the end of this statement, long enough for the
    // constructor to read it. The refused conversion still leaves an image of 2 x 2 x 2 = 8 bytes,
    // not an empty one.
    ImageHolder unconvertible(new CSoftwareImage(CCreationParams(), COLOR_FORMAT_A1R5G5B5,
                                                 makeImage(COLOR_FORMAT_A4R4G4B4, 2, 2).get()));
    EXPECT_EQ(bytesOf(*unconvertible), std::vector<uint8_t>(8, 0)) << "a pair without a routine stays 0";

    // A null source gives an empty image, and the same holds for the part constructor below even
    // though it asks for 2 x 2 pixels.
    ImageHolder empty(new CSoftwareImage(CCreationParams(), COLOR_FORMAT_A8R8G8B8, nullptr));
    EXPECT_EQ(empty->getData(), nullptr);
    EXPECT_EQ(empty->getSize().width, 0);
    ImageHolder emptyPart(new CSoftwareImage(CCreationParams(), nullptr, CPoint2d(0, 0), CSize(2, 2)));
    EXPECT_EQ(emptyPart->getData(), nullptr);
    EXPECT_EQ(emptyPart->getSize().height, 0);
}

TEST(SoftwareImage, CopyToBuffer) {
    ImageHolder image = makeImage(COLOR_FORMAT_A8R8G8B8, 3, 2);
    for (int32_t y = 0; y < 2; ++y) {
        for (int32_t x = 0; x < 3; ++x) {
            setRawPixel(*image, x, y, positionColor(x, y));
        }
    }
    // A pitch of 0 means width x pixel size. A buffer smaller than the image in either direction
    // receives nothing at all rather than a cut copy, and neither does one whose pitch of 8 is
    // less than the 3 x 4 = 12 bytes of a row.
    const struct {
        const char* name;
        int32_t width, height;
        uint32_t format;
        int32_t pitch;
        bool written;
    } cases[] = {
        {"same size", 3, 2, COLOR_FORMAT_A8R8G8B8, 0, true},
        {"wider and higher, own pitch", 5, 3, COLOR_FORMAT_A8R8G8B8, 0, true},
        {"explicit wide pitch", 3, 2, COLOR_FORMAT_A8R8G8B8, 40, true},
        {"one pixel narrower", 2, 2, COLOR_FORMAT_A8R8G8B8, 0, false},
        {"one row lower", 3, 1, COLOR_FORMAT_A8R8G8B8, 0, false},
        {"pitch too small for a row", 3, 2, COLOR_FORMAT_A8R8G8B8, 8, false},
        {"converted to R8G8B8", 4, 2, COLOR_FORMAT_R8G8B8, 0, true},
        {"converted to A4R4G4B4", 3, 2, COLOR_FORMAT_A4R4G4B4, 0, true},
    };
    for (const auto& c : cases) {
        const int32_t bytes = int32_t(getBitsPerPixel(c.format) / 8);
        const int32_t pitch = c.pitch ? c.pitch : c.width * bytes;
        // The 0xEE filling marks bytes that were never written; 0 would not do, since the image
        // itself contains zero bytes.
        std::vector<uint8_t> buffer(size_t(pitch) * c.height, 0xEE);
        image->copyToBuffer(buffer.data(), c.width, c.height, c.format, c.pitch);
        for (int32_t y = 0; y < c.height; ++y) {
            // Runs over the whole pitch, not just the width. With a pitch of 40 there are ten
            // pixel places per row, and the seven after the image must still hold 0xEE.
            for (int32_t x = 0; x < pitch / (bytes ? bytes : 1); ++x) {
                const uint8_t* p = buffer.data() + y * pitch + x * bytes;
                const bool inImage = c.written && x < 3 && y < 2;
                std::vector<uint8_t> expected(size_t(bytes), 0xEE);
                if (inImage) {
                    // The expected bytes are converted one pixel at a time, so a row conversion
                    // that loses its place between pixels would show.
                    convertPixels(static_cast<uint8_t*>(image->getData()) + y * image->getPitch() + x * 4,
                                  COLOR_FORMAT_A8R8G8B8, 1, expected.data(), c.format);
                }
                EXPECT_EQ(std::vector<uint8_t>(p, p + bytes), expected) << c.name << " at " << x << ", " << y;
            }
        }
    }
    // A null buffer must be ignored; the call has no result to check beyond returning.
    image->copyToBuffer(nullptr, 3, 2, COLOR_FORMAT_A8R8G8B8, 0);
}

TEST(SoftwareImage, CopyToScaled) {
    ImageHolder image = makeImage(COLOR_FORMAT_A8R8G8B8, 4, 4);
    for (int32_t y = 0; y < 4; ++y) {
        for (int32_t x = 0; x < 4; ++x) {
            setRawPixel(*image, x, y, positionColor(x, y));
        }
    }
    uint32_t half[4] = {};
    // Scaling from 4 to 2 steps by 2 and picks the pixels at columns and rows 0 and 2. No
    // neighbours are mixed in, so each result is exactly one source pixel.
    image->copyToScaled(half, 2, 2, COLOR_FORMAT_A8R8G8B8);
    EXPECT_EQ(half[0], positionColor(0, 0));
    EXPECT_EQ(half[1], positionColor(2, 0));
    EXPECT_EQ(half[2], positionColor(0, 2));
    EXPECT_EQ(half[3], positionColor(2, 2));

    uint32_t doubled[64] = {};
    // Here the step is a half and the position is rounded down: output columns 6 and 7 both read
    // source column 3.
    image->copyToScaled(doubled, 8, 8, COLOR_FORMAT_A8R8G8B8);
    for (int32_t y = 0; y < 8; ++y) {
        for (int32_t x = 0; x < 8; ++x) {
            EXPECT_EQ(doubled[y * 8 + x], positionColor(x / 2, y / 2)) << "doubled at " << x << ", " << y;
        }
    }

    // Steps of 2 read columns 0 and 2, converted by the row converter.
    uint8_t converted[2 * 3] = {};
    image->copyToScaled(converted, 2, 1, COLOR_FORMAT_R8G8B8);
    // Byte 2 is the blue of the first pixel, which carries y = 0. Byte 4 is the green of the
    // second pixel, which carries x = 2.
    EXPECT_EQ(converted[2], 0) << "red, green, blue of (0, 0)";
    EXPECT_EQ(converted[4], 2) << "green byte of (2, 0)";

    // Same format and size with a wider pitch: the rest of each row becomes 0.
    std::vector<uint8_t> padded(4 * 24, 0xEE);
    // Each row holds 4 x 4 = 16 pixel bytes and 8 more up to the pitch. Unlike copyToBuffer, which
    // leaves such bytes alone, this call clears them.
    image->copyToScaled(padded.data(), 4, 4, COLOR_FORMAT_A8R8G8B8, 24);
    for (int32_t y = 0; y < 4; ++y) {
        for (int32_t x = 0; x < 4; ++x) {
            uint32_t value;
            std::memcpy(&value, padded.data() + y * 24 + x * 4, 4);
            EXPECT_EQ(value, positionColor(x, y)) << "row " << y << " pixel " << x;
        }
        EXPECT_EQ(std::vector<uint8_t>(padded.begin() + y * 24 + 16, padded.begin() + y * 24 + 24),
                  std::vector<uint8_t>(8, 0))
            << "row " << y << " tail";
    }

    // A large upscale whose float steps drift stays inside the source.
    ImageHolder column = makeImage(COLOR_FORMAT_A1R5G5B5, 3, 3);
    // The step is 3 / 16384 for one output row. The output is not compared; the call is there so
    // that a read at column 3, past the last one, would be caught by a memory checker.
    std::vector<uint16_t> big(16384);
    column->copyToScaled(big.data(), 16384, 1, COLOR_FORMAT_A1R5G5B5);
    column->copyToScaled(nullptr, 4, 4, COLOR_FORMAT_A1R5G5B5);
}

TEST(SoftwareImage, CopyToImageScaled) {
    ImageHolder image = makeImage(COLOR_FORMAT_A1R5G5B5, 2, 2);
    fillRaw(*image, 0xFFFF);
    // Equal sizes go through the blitter, which widens five bits by replication.
    ImageHolder same = makeImage(COLOR_FORMAT_A8R8G8B8, 2, 2);
    // Replication turns 31 into (31 << 3) | (31 >> 2) = 255.
    image->copyToImageScaled(same.get());
    EXPECT_EQ(rawPixel(*same, 1, 1), 0xFFFFFFFFu);
    ImageHolder larger = makeImage(COLOR_FORMAT_A8R8G8B8, 4, 4);
    image->copyToImageScaled(larger.get());
    EXPECT_EQ(rawPixel(*larger, 3, 3), 0xFFFFFFFFu);
    ImageHolder narrow = makeImage(COLOR_FORMAT_R8G8B8, 1, 1);
    image->copyToImageScaled(narrow.get());
    // A plain shift turns 31 into 31 << 3 = 248, or 0xF8, whereas the blitter writes 0xFF for the
    // same pair. The result for A1R5G5B5 to R8G8B8 therefore depends on whether the sizes match.
    EXPECT_EQ(rawPixel(*narrow, 0, 0), 0xF8F8F8u) << "the row converter shifts into R8G8B8";
    image->copyToImageScaled(nullptr);
}

TEST(SoftwareImage, DrawLine) {
    // The end point is left out. The steep line moves x by a quarter per row, so x is 1, 1.25, 1.5
    // and 1.75, and 1.5 already rounds to 2. When the end is clipped, the last pixel inside the
    // image becomes the new end and is left out too: the line from (3, 4) to (9, 4) draws (3, 4)
    // alone.
    const struct {
        const char* name;
        CPoint2d start, end;
        std::vector<std::pair<int, int>> pixels;
    } cases[] = {
        {"horizontal, end not drawn", CPoint2d(1, 2), CPoint2d(4, 2), {{1, 2}, {2, 2}, {3, 2}}},
        {"backwards", CPoint2d(4, 2), CPoint2d(1, 2), {{4, 2}, {3, 2}, {2, 2}}},
        {"diagonal", CPoint2d(0, 0), CPoint2d(3, 3), {{0, 0}, {1, 1}, {2, 2}}},
        {"steep", CPoint2d(1, 0), CPoint2d(2, 4), {{1, 0}, {1, 1}, {2, 2}, {2, 3}}},
        {"clipped on the left", CPoint2d(-3, 1), CPoint2d(2, 1), {{0, 1}, {1, 1}}},
        {"clipped end is not drawn either", CPoint2d(3, 4), CPoint2d(9, 4), {{3, 4}}},
        {"above the image", CPoint2d(-5, -1), CPoint2d(9, -1), {}},
        {"a point", CPoint2d(2, 2), CPoint2d(2, 2), {}},
        {"far away",
         CPoint2d(INT32_MIN, INT32_MIN),
         CPoint2d(INT32_MAX, INT32_MAX),
         {{0, 0}, {1, 1}, {2, 2}, {3, 3}}},
    };
    for (const auto& c : cases) {
        ImageHolder image = makeImage(COLOR_FORMAT_A8R8G8B8, 5, 5);
        image->drawLine(c.start, c.end, CColor(0xFFFF0000u));
        std::vector<std::pair<int, int>> drawn;
        for (int y = 0; y < 5; ++y) {
            for (int x = 0; x < 5; ++x) {
                if (rawPixel(*image, x, y) != 0) {
                    EXPECT_EQ(rawPixel(*image, x, y), 0xFFFF0000u) << c.name;
                    drawn.emplace_back(x, y);
                }
            }
        }
        auto expected = c.pixels;
        // The scan above collects pixels row by row, while the table lists them in drawing order,
        // so a copy of the list is put into row order first. The order of drawing itself is not
        // checked.
        std::sort(expected.begin(), expected.end(), [](auto& a, auto& b) {
            return a.second != b.second ? a.second < b.second : a.first < b.first;
        });
        EXPECT_EQ(drawn, expected) << c.name;
    }

    ImageHolder blended = makeImage(COLOR_FORMAT_A8R8G8B8, 3, 1);
    fillRaw(*blended, 0xFF0000FF);
    blended->drawLine(CPoint2d(0, 0), CPoint2d(3, 0), CColor(0x80FF0000u));
    // The blended colour is 0x0080007E as in fillRect, but here the alpha byte becomes that of the
    // line colour, giving 0x8080007E.
    EXPECT_EQ(rawPixel(*blended, 1, 0), blendOracle(0xFF0000, 0xFF, 129) | 0x80000000u)
        << "32 bits keep the colour's alpha";
    ImageHolder blended16 = makeImage(COLOR_FORMAT_A1R5G5B5, 3, 1);
    fillRaw(*blended16, 0x001F);
    blended16->drawLine(CPoint2d(0, 0), CPoint2d(3, 0), CColor(0x80FF0000u));
    // Weight 16 of 32 brings red up to 15 and blue down to 15. Bit 15 is set although the
    // destination had it clear, in contrast to fillRect, whose blend clears it.
    EXPECT_EQ(rawPixel(*blended16, 1, 0), uint32_t(0x8000 | (15 << 10) | 15)) << "16 bits set bit 15";
    EXPECT_EQ(rawPixel(*blended16, 2, 0), 0x001Fu) << "the end clipped to the last column is not drawn";
    ImageHolder rgb = makeImage(COLOR_FORMAT_R8G8B8, 3, 1);
    rgb->drawLine(CPoint2d(0, 0), CPoint2d(3, 0), CColor(0xFFFFFFFFu));
    // Unlike fillRect, drawLine has no return value here, so the unchanged bytes are the evidence
    // that the format is skipped.
    EXPECT_EQ(bytesOf(*rgb), std::vector<uint8_t>(9, 0)) << "R8G8B8 is not drawn";
}

TEST(SoftwareImage, Ellipses) {
    const int32_t size = 41;
    const int32_t radiusX = 15;
    const int32_t radiusY = 9;
    ImageHolder outline = makeImage(COLOR_FORMAT_A8R8G8B8, size, size);
    outline->drawEllipse(CPoint2d(20, 20), CPoint2d(radiusX, radiusY), CColor(0xFFFFFFFFu));
    ImageHolder filled = makeImage(COLOR_FORMAT_A8R8G8B8, size, size);
    filled->fillEllipse(CPoint2d(20, 20), CPoint2d(radiusX, radiusY), CColor(0xFFFFFFFFu));
    int outlinePixels = 0;
    for (int32_t y = 0; y < size; ++y) {
        for (int32_t x = 0; x < size; ++x) {
            const float dx = float(x - 20) / radiusX;
            const float dy = float(y - 20) / radiusY;
            // Equals 1 exactly on the ellipse, less inside and more outside. Points on the pixel
            // grid miss the curve slightly, so the checks allow a margin of 0.25 either way.
            const float distance = dx * dx + dy * dy;
            if (rawPixel(*outline, x, y)) {
                ++outlinePixels;
                EXPECT_NEAR(distance, 1.0f, 0.25f) << "outline at " << x << ", " << y;
                // The centre is (20, 20), so column x mirrors to 40 - x and row y to 40 - y.
                EXPECT_TRUE(rawPixel(*outline, 40 - x, y) && rawPixel(*outline, x, 40 - y))
                    << "mirrored " << x << ", " << y;
            }
            if (rawPixel(*filled, x, y)) {
                EXPECT_LE(distance, 1.25f) << "filled at " << x << ", " << y;
            } else if (x <= 20) {
                // Lines end before their last pixel: only the left half is checked for gaps.
                EXPECT_GT(distance, 0.75f) << "hole at " << x << ", " << y;
            }
        }
    }
    // Guards the checks in the loop, which pass without testing anything if no outline was drawn.
    EXPECT_GT(outlinePixels, 40);
    // The right end (35, 20) and the top (20, 11) must be hit exactly; the mirror check then
    // covers the left end and the bottom.
    EXPECT_EQ(rawPixel(*outline, 20 + radiusX, 20), 0xFFFFFFFFu);
    EXPECT_EQ(rawPixel(*outline, 20, 20 - radiusY), 0xFFFFFFFFu);

    ImageHolder clipped = makeImage(COLOR_FORMAT_A8R8G8B8, 4, 4);
    // These three calls reach past a 4 x 4 image, from centres on its corner and outside it, and
    // the last has a radius at the limit of 32 bits. They must return without writing outside, and
    // (3, 0), at the radius of the first circle, must be drawn.
    clipped->drawEllipse(CPoint2d(0, 0), CPoint2d(3, 3), CColor(0xFFFFFFFFu));
    clipped->fillEllipse(CPoint2d(-2, 8), CPoint2d(5, 5), CColor(0xFFFFFFFFu));
    clipped->drawEllipse(CPoint2d(0, 0), CPoint2d(INT32_MAX, 3), CColor(0xFFFFFFFFu));
    EXPECT_EQ(rawPixel(*clipped, 3, 0), 0xFFFFFFFFu);
}

TEST(SoftwareImage, Invert) {
    // With alpha all 32 bits flip, so 0x80 becomes 0x7F; without it the top byte stays 0x80 and
    // the three colour bytes flip.
    const struct {
        bool withAlpha;
        uint32_t before;
        uint32_t after;
    } cases[] = {{true, 0x80123456, 0x7FEDCBA9}, {false, 0x80123456, 0x80EDCBA9}};
    for (const auto& c : cases) {
        ImageHolder image = makeImage(COLOR_FORMAT_A8R8G8B8, 2, 2);
        fillRaw(*image, c.before);
        image->invert(c.withAlpha);
        EXPECT_EQ(rawPixel(*image, 1, 1), c.after) << "with alpha " << c.withAlpha;
    }
    ImageHolder rgb = makeImage(COLOR_FORMAT_R8G8B8, 1, 1);
    setRawPixel(*rgb, 0, 0, 0x123456);
    rgb->invert(false);
    EXPECT_EQ(rawPixel(*rgb, 0, 0), 0xEDCBA9u);
}

TEST(SoftwareImage, CopyToScaledAveraged) {
    ImageHolder image = makeImage(COLOR_FORMAT_A8R8G8B8, 4, 2);
    // Blocks of 2 x 2: the left one averages 10, 20, 30, 40 in red; the right one is 250.
    const uint32_t reds[2][4] = {{10, 20, 250, 250}, {30, 40, 250, 250}};
    for (int32_t y = 0; y < 2; ++y) {
        for (int32_t x = 0; x < 4; ++x) {
            setRawPixel(*image, x, y, 0xFF000000u | (reds[y][x] << 16) | 0x0C);
        }
    }
    // The bias is added to every channel after averaging, alpha included, and the sum is held
    // within 0 to 255. With 10, the left red is 25 + 10 = 35 and the right one 260 becomes 255.
    // With -20, alpha falls to 235 and blue, 12 - 20, stops at 0.
    const struct {
        int32_t bias;
        uint32_t left;
        uint32_t right;
    } cases[] = {{0, 0xFF19000C, 0xFFFA000C}, {10, 0xFF230A16, 0xFFFF0A16}, {-20, 0xEB050000, 0xEBE60000}};
    for (const auto& c : cases) {
        ImageHolder half = makeImage(COLOR_FORMAT_A8R8G8B8, 2, 1);
        image->copyToScaledAveraged(half.get(), c.bias);
        EXPECT_EQ(rawPixel(*half, 0, 0), c.left) << "bias " << c.bias;
        EXPECT_EQ(rawPixel(*half, 1, 0), c.right) << "bias " << c.bias;
    }
    image->copyToScaledAveraged(nullptr, 0);
}

// Random copies against a brute-force rule: destination pixel (x, y) inside the destination and the
// clip takes source pixel (x - position + rectangle corner) when that lies inside the rectangle and
// the source image. Extreme coordinates ride along so that the sanitizers watch every edge.
TEST(Blit, RandomCopiesAgreeWithTheClippingRule) {
    const unsigned seed = 104;
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    // One draw in eight is an extreme value; the others lie from -20 to 20, so rectangles overlap
    // images of up to 12 pixels often enough to matter.
    auto coordinate = [&random]() -> int32_t {
        switch (random() % 16) {
        case 0:
            return INT32_MIN;
        case 1:
            return INT32_MAX;
        default:
            return int32_t(random() % 41) - 20;
        }
    };
    // Corners are drawn independently, so x1 may be greater than x2. Such a rectangle contains no
    // pixel under the rule below, and the blit must then draw nothing. The order in which the four
    // corners are drawn is left to the compiler.
    auto rectangle = [&]() { return CRect<int32_t>(coordinate(), coordinate(), coordinate(), coordinate()); };
    for (int round = 0; round < 3000; ++round) {
        // Sides run from 0 to 12, so empty sources and targets take part as well; their pixel
        // loops simply do not run.
        const int32_t sw = int32_t(random() % 13);
        const int32_t sh = int32_t(random() % 13);
        const int32_t dw = int32_t(random() % 13);
        const int32_t dh = int32_t(random() % 13);
        ImageHolder source = makeImage(COLOR_FORMAT_A8R8G8B8, sw, sh);
        ImageHolder target = makeImage(COLOR_FORMAT_A8R8G8B8, dw, dh);
        for (int32_t y = 0; y < sh; ++y) {
            for (int32_t x = 0; x < sw; ++x) {
                setRawPixel(*source, x, y, positionColor(x, y));
            }
        }
        const CPoint2d position(coordinate(), coordinate());
        const CRect<int32_t> sourceRect = rectangle();
        const CRect<int32_t> clip = rectangle();
        // Both options are chosen independently, so all four combinations of source rectangle and
        // clip come up over the rounds.
        const bool withRect = random() % 2;
        const bool withClip = random() % 2;
        const bool drawn = Blit(BLIT_COPY, target.get(), withClip ? &clip : nullptr, &position, source.get(),
                                withRect ? &sourceRect : nullptr, 0);
        const CRect<int32_t> r = withRect ? sourceRect : CRect<int32_t>(0, 0, sw, sh);
        int written = 0;
        for (int32_t y = 0; y < dh; ++y) {
            for (int32_t x = 0; x < dw; ++x) {
                const bool inClip = !withClip || (x >= clip.x1 && x < clip.x2 && y >= clip.y1 && y < clip.y2);
                // Computed in 64 bits because the position can be INT32_MIN or INT32_MAX: 0 -
                // INT32_MIN alone does not fit in 32 bits.
                const int64_t sx = int64_t(x) - position.x + r.x1;
                const int64_t sy = int64_t(y) - position.y + r.y1;
                // The rectangle and the image are tested separately, since a rectangle may reach
                // outside the source; pixels there leave the target at 0.
                const bool inSource = sx >= r.x1 && sx < r.x2 && sy >= r.y1 && sy < r.y2 && sx >= 0 &&
                                      sx < sw && sy >= 0 && sy < sh;
                const uint32_t expected = inClip && inSource ? positionColor(int32_t(sx), int32_t(sy)) : 0u;
                ASSERT_EQ(rawPixel(*target, x, y), expected) << "round " << round << " at " << x << ", " << y;
                // Every source pixel has a full alpha byte, so an expected value other than 0
                // means that a pixel is really written.
                written += expected != 0;
            }
        }
        // The return value must be true exactly when at least one pixel was copied; a copy clipped
        // away entirely reports false.
        ASSERT_EQ(drawn, written > 0) << "round " << round;
    }
}

/*
 * Checks the pixel format conversions, from single pixels through rows to whole areas. Table tests
 * compare results with values worked out by hand, while others send all 16-bit values or random
 * pixels along two routes that have to agree. pixelBytes turns readable pixel values into their
 * bytes in memory for input and expected output alike, so many expectations depend on its layout.
 * The tables give formats as plain numbers: 0 to 4 are A1R5G5B5, A4R4G4B4, R5G6B5, R8G8B8 and
 * A8R8G8B8. Several output buffers are prefilled with 0xEE, which makes unwritten bytes visible.
 */
#include "engine/video/ColorConverter.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

using namespace tov::video;

// Pixels of a format as bytes in memory.
std::vector<uint8_t> pixelBytes(uint32_t format, std::initializer_list<uint32_t> values) {
    // R8G8B8 is stored red first, so 0x123456 gives 12 34 56. The other formats are stored low
    // byte first: A8R8G8B8 0x11223344 gives 44 33 22 11, that is blue, green, red, alpha.
    // Splitting values by shifts keeps this layout independent of the byte order of the machine.
    std::vector<uint8_t> bytes;
    for (uint32_t v : values) {
        switch (format) {
        case COLOR_FORMAT_R8G8B8:
            bytes.insert(bytes.end(), {uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)});
            break;
        case COLOR_FORMAT_A8R8G8B8:
            bytes.insert(bytes.end(), {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)});
            break;
        // The 16-bit formats share this branch, and an unknown number would land here too. Only
        // the width matters, so tests also use format 0 to pack values with another channel order,
        // such as R5G5B5A1.
        default:
            bytes.insert(bytes.end(), {uint8_t(v), uint8_t(v >> 8)});
            break;
        }
    }
    return bytes;
}

// The names stand in the order of the format numbers, because the number is the index into the
// array.
const char* formatName(uint32_t format) {
    static const char* const names[] = {"A1R5G5B5", "A4R4G4B4", "R5G6B5", "R8G8B8", "A8R8G8B8"};
    return format < 5 ? names[format] : "other";
}

} // namespace

// Numbers outside the five formats give 0 bits but still report an alpha channel; of the values
// tried, only R5G6B5 and R8G8B8 say no. Code that divides by the pixel size has to rule out 0
// first.
TEST(ColorFormat, BitsPerPixelAndAlpha) {
    const struct {
        uint32_t format;
        uint32_t bits;
        bool alpha;
    } cases[] = {{0, 16, true}, {1, 16, true}, {2, 16, false}, {3, 24, false}, {4, 32, true},
                 {5, 0, true},  {10, 0, true}, {12, 0, true},  {99, 0, true}};
    for (const auto& c : cases) {
        EXPECT_EQ(getBitsPerPixel(c.format), c.bits) << "format " << c.format;
        EXPECT_EQ(hasAlphaChannel(c.format), c.alpha) << "format " << c.format;
    }
}

// Narrowing keeps the top bits: red 0xF8 >> 3 is 31, which at bit 10 gives 0x7C00, and green 0x08
// >> 3 is 1, which at bit 5 gives 0x0020. One-bit alpha is the top bit of the byte, so 127 becomes
// 0 and 128 becomes 1. R5G6B5 has no alpha and comes out opaque.
TEST(ColorConverter, SinglePixelEdgeValues) {
    using Fn = uint32_t (*)(uint32_t);
    // Widening differs by source format. A1R5G5B5 repeats its top bits below: 0x10 gives 0x80 |
    // 0x04 = 0x84, and 31 gives 255. A4R4G4B4 and R5G6B5 are only shifted, so their white stays
    // short of 255, at F0 per channel or at F8 FC F8.
    const struct {
        const char* name;
        Fn fn;
        uint32_t in;
        // Between the 16-bit formats only green changes its width. Going from 5 to 6 bits adds a
        // zero at the bottom, 31 to 62, so white becomes 0xFFDF; going from 6 to 5 drops the
        // lowest bit, so 0x0020 leaves nothing but the alpha bit, 0x8000.
        uint32_t out;
    } cases[] = {
        {"argb->a1 white", convertPixelA8R8G8B8ToA1R5G5B5, 0xFFFFFFFF, 0xFFFF},
        {"argb->a1 alpha 127", convertPixelA8R8G8B8ToA1R5G5B5, 0x7FFFFFFF, 0x7FFF},
        {"argb->a1 alpha 128", convertPixelA8R8G8B8ToA1R5G5B5, 0x80000000, 0x8000},
        {"argb->a1 low bits dropped", convertPixelA8R8G8B8ToA1R5G5B5, 0x00070707, 0x0000},
        {"argb->a1 channels", convertPixelA8R8G8B8ToA1R5G5B5, 0x00F80800, 0x7C00 | 0x0020},
        {"argb->a4 white", convertPixelA8R8G8B8ToA4R4G4B4, 0xFFFFFFFF, 0xFFFF},
        {"argb->a4 order", convertPixelA8R8G8B8ToA4R4G4B4, 0x1F2F3F4F, 0x1234},
        {"argb->565 white", convertPixelA8R8G8B8ToR5G6B5, 0x00FFFFFF, 0xFFFF},
        {"argb->565 green six bits", convertPixelA8R8G8B8ToR5G6B5, 0x0000FC00, 0x07E0},
        {"argb->565 green low bits", convertPixelA8R8G8B8ToR5G6B5, 0x00000300, 0x0000},
        {"a1->argb alpha only", convertPixelA1R5G5B5ToA8R8G8B8, 0x8000, 0xFF000000},
        {"a1->argb replication", convertPixelA1R5G5B5ToA8R8G8B8, 0x7FFF, 0x00FFFFFF},
        {"a1->argb 0x10 gives 0x84", convertPixelA1R5G5B5ToA8R8G8B8, 0x4210, 0x00848484},
        {"a4->argb shift", convertPixelA4R4G4B4ToA8R8G8B8, 0xFFFF, 0xF0F0F0F0},
        {"a4->argb order", convertPixelA4R4G4B4ToA8R8G8B8, 0x1234, 0x10203040},
        {"565->argb shift", convertPixelR5G6B5ToA8R8G8B8, 0xFFFF, 0xFFF8FCF8},
        {"565->argb black opaque", convertPixelR5G6B5ToA8R8G8B8, 0x0000, 0xFF000000},
        {"565->a1 green low bit lost", convertPixelR5G6B5ToA1R5G5B5, 0x0020, 0x8000},
        {"565->a1 white", convertPixelR5G6B5ToA1R5G5B5, 0xFFFF, 0xFFFF},
        {"565->a1 red", convertPixelR5G6B5ToA1R5G5B5, 0xF800, 0xFC00},
        {"a1->565 white", convertPixelA1R5G5B5ToR5G6B5, 0xFFFF, 0xFFDF},
        {"a1->565 alpha dropped", convertPixelA1R5G5B5ToR5G6B5, 0x8000, 0x0000},
        {"a1->565 red", convertPixelA1R5G5B5ToR5G6B5, 0x7C00, 0xF800},
        {"argb->a1 opaque", convertPixelA8R8G8B8ToA1R5G5B5Opaque, 0x00FFFFFF, 0xFFFF},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.fn(c.in), c.out) << c.name;
    }
}

// Every 16-bit value through to A8R8G8B8 and back gives the value again where the format can
// hold it: replication and shifting both keep the top bits.
TEST(ColorConverter, SixteenBitRoundTripsThroughArgb) {
    // The counter has to be wider than 16 bits, since a 16-bit one would wrap to 0 after 0xFFFF
    // and the loop would not end.
    for (uint32_t p = 0; p <= 0xFFFF; ++p) {
        // A five-bit v widens to (v << 3) | (v >> 2), and >> 3 takes v out again. The alpha bit
        // travels as 0 or 255, on either side of the threshold at 128.
        ASSERT_EQ(convertPixelA8R8G8B8ToA1R5G5B5(convertPixelA1R5G5B5ToA8R8G8B8(p)), p) << std::hex << p;
        ASSERT_EQ(convertPixelA8R8G8B8ToA4R4G4B4(convertPixelA4R4G4B4ToA8R8G8B8(p)), p) << std::hex << p;
        // The alpha of 255 added on the way up is dropped on the way back, so it does not disturb
        // the value.
        ASSERT_EQ(convertPixelA8R8G8B8ToR5G6B5(convertPixelR5G6B5ToA8R8G8B8(p)), p) << std::hex << p;
    }
}

// The pairs in this table and the seven without a routine in the next test together cover all 25
// combinations of the five formats. The target matters as well as the source: white A1R5G5B5
// becomes F8F8F8 in R8G8B8 but FFFFFFFF in A8R8G8B8. R5G6B5 is shifted in both cases.
TEST(ColorConverter, RowsBetweenTheFiveFormats) {
    const struct {
        uint32_t from;
        uint32_t to;
        std::vector<uint8_t> in;
        // For 0x123456 into A1R5G5B5 the channels are 0x12 >> 3 = 2, 0x34 >> 3 = 6 and 0x56 >> 3 =
        // 10, plus the alpha bit. In R5G6B5 green keeps six bits, so it is 0x34 >> 2 = 13.
        std::vector<uint8_t> out;
    } cases[] = {
        // Shifting: 0x1F gives 0xF8 and 0x3F gives 0xFC.
        {2, 3, pixelBytes(2, {0xF800, 0xFFFF}), pixelBytes(3, {0xF80000, 0xF8FCF8})},
        {0, 3, pixelBytes(0, {0x7C00, 0xFFFF}), pixelBytes(3, {0xF80000, 0xF8F8F8})},
        // Replication into A8R8G8B8, alpha from bit 15.
        {0, 4, pixelBytes(0, {0xFFFF, 0x7C00}), pixelBytes(4, {0xFFFFFFFF, 0x00FF0000})},
        {2, 4, pixelBytes(2, {0xFFFF, 0x0000}), pixelBytes(4, {0xFFF8FCF8, 0xFF000000})},
        {0, 2, pixelBytes(0, {0xFFFF, 0x03E0}), pixelBytes(2, {0xFFDF, 0x07C0})},
        {2, 0, pixelBytes(2, {0x07E0, 0x001F}), pixelBytes(0, {0x83E0, 0x801F})},
        {3, 0, pixelBytes(3, {0x123456, 0xFFFFFF}),
         pixelBytes(0, {0x8000 | (2 << 10) | (6 << 5) | 10, 0xFFFF})},
        {3, 2, pixelBytes(3, {0x123456, 0xFFFFFF}), pixelBytes(2, {(2 << 11) | (13 << 5) | 10, 0xFFFF})},
        {3, 4, pixelBytes(3, {0x123456}), pixelBytes(4, {0xFF123456})},
        {4, 3, pixelBytes(4, {0x80123456}), pixelBytes(3, {0x123456})},
        {4, 0, pixelBytes(4, {0x7FFFFFFF, 0xFFFFFFFF}), pixelBytes(0, {0x7FFF, 0xFFFF})},
        {4, 1, pixelBytes(4, {0x1F2F3F4F}), pixelBytes(1, {0x1234})},
        {4, 2, pixelBytes(4, {0xFFFFFFFF}), pixelBytes(2, {0xFFFF})},
        {0, 0, pixelBytes(0, {0x1234, 0xABCD}), pixelBytes(0, {0x1234, 0xABCD})},
        {1, 1, pixelBytes(1, {0x1234}), pixelBytes(1, {0x1234})},
        {2, 2, pixelBytes(2, {0x1234}), pixelBytes(2, {0x1234})},
        {3, 3, pixelBytes(3, {0x123456, 0x789ABC}), pixelBytes(3, {0x123456, 0x789ABC})},
        {4, 4, pixelBytes(4, {0x12345678}), pixelBytes(4, {0x12345678})},
    };
    for (const auto& c : cases) {
        // Four spare bytes behind the expected output act as a guard, and the loop below checks
        // that they still hold 0xEE.
        std::vector<uint8_t> out(c.out.size() + 4, 0xEE);
        // The function counts pixels, not bytes: six bytes of R8G8B8 at 3 bytes each are 2 pixels.
        const int32_t count = int32_t(c.in.size() / (getBitsPerPixel(c.from) / 8));
        convertPixels(c.in.data(), c.from, count, out.data(), c.to);
        const std::vector<uint8_t> written(out.begin(), out.begin() + c.out.size());
        EXPECT_EQ(written, c.out) << formatName(c.from) << " -> " << formatName(c.to);
        for (size_t i = c.out.size(); i < out.size(); ++i) {
            EXPECT_EQ(out[i], 0xEE) << formatName(c.from) << " -> " << formatName(c.to)
                                    << " wrote past its pixels";
        }
    }
}

// A4R4G4B4 converts as a row only to itself, and only A8R8G8B8 and itself convert into it,
// although a single-pixel conversion from it to A8R8G8B8 exists. An unknown format is not copied
// even to the same number, as 12 to 12 shows.
TEST(ColorConverter, PairsWithoutARoutineWriteNothing) {
    const struct {
        uint32_t from;
        uint32_t to;
    } cases[] = {{1, 0}, {1, 2}, {1, 3}, {1, 4}, {0, 1}, {2, 1}, {3, 1}, {5, 4}, {4, 5}, {12, 12}};
    for (const auto& c : cases) {
        std::vector<uint8_t> in(16, 0xFF);
        std::vector<uint8_t> out(16, 0xEE);
        // Three pixels fit into 16 bytes even at 4 bytes each, so a routine that did run would
        // stay inside both buffers and show up as changed bytes.
        convertPixels(in.data(), c.from, 3, out.data(), c.to);
        EXPECT_EQ(out, std::vector<uint8_t>(16, 0xEE)) << c.from << " -> " << c.to;
        EXPECT_EQ(findRowConverter(c.from, c.to), nullptr) << c.from << " -> " << c.to;
    }
    // A8R8G8B8 to itself does have a routine, so here the count alone has to keep the output
    // untouched.
    std::vector<uint8_t> in(8, 0xFF);
    std::vector<uint8_t> out(8, 0xEE);
    convertPixels(in.data(), 4, 0, out.data(), 4);
    convertPixels(in.data(), 4, -1, out.data(), 4);
    EXPECT_EQ(out, std::vector<uint8_t>(8, 0xEE)) << "no pixels for a count below 1";
}

// The rows into A8R8G8B8 agree with the single-pixel conversions on random pixels.
TEST(ColorConverter, RowsAgreeWithSinglePixels) {
    const unsigned seed = 20240611;
    std::mt19937 random(seed);
    SCOPED_TRACE("seed " + std::to_string(seed));
    // 256 pixels of two bytes each; both source formats read the same random bytes, since any
    // 16-bit value is a valid pixel in either.
    std::vector<uint8_t> in(2 * 256);
    for (uint8_t& b : in) {
        b = uint8_t(random());
    }
    std::vector<uint8_t> out(4 * 256);
    const struct {
        uint32_t from;
        uint32_t (*pixel)(uint32_t);
    } cases[] = {{0, convertPixelA1R5G5B5ToA8R8G8B8}, {2, convertPixelR5G6B5ToA8R8G8B8}};
    for (const auto& c : cases) {
        convertPixels(in.data(), c.from, 256, out.data(), COLOR_FORMAT_A8R8G8B8);
        for (int i = 0; i < 256; ++i) {
            const uint32_t p = in[2 * i] | (in[2 * i + 1] << 8);
            // The top byte is cast before its shift, because it would otherwise be promoted to int
            // and a value from 0x80 up would shift into the sign bit.
            const uint32_t q = out[4 * i] | (out[4 * i + 1] << 8) | (out[4 * i + 2] << 16) |
                               (uint32_t(out[4 * i + 3]) << 24);
            ASSERT_EQ(q, c.pixel(p)) << formatName(c.from) << " pixel " << i;
        }
    }
}

// These row routines are called directly, as their target layouts have no number among the five
// formats. Targets in 16 or 32 bits are still written with pixelBytes, read as plain
// low-byte-first values: 0x11223344 becomes 0x22334411 when alpha moves to the bottom.
TEST(ColorConverter, OtherChannelOrders) {
    using Row = void (*)(const void*, int32_t, void*);
    const struct {
        const char* name;
        Row row;
        int32_t count;
        // R3G3B2 keeps the top 3, 3 and 2 bits: green 0xE0 >> 3 is 0x1C and blue 0xC0 >> 6 is
        // 0x03. For R5G5B5A1 the pixel moves up one bit and alpha wraps to bit 0, so 0x8000 gives
        // 0x0001 and 0x7FFF gives 0xFFFE.
        std::vector<uint8_t> in;
        std::vector<uint8_t> out;
    } cases[] = {
        {"argb->bgr", convertRowA8R8G8B8ToB8G8R8, 1, pixelBytes(4, {0xFF123456}), {0x56, 0x34, 0x12}},
        {"565->bgr",
         convertRowR5G6B5ToB8G8R8,
         2,
         pixelBytes(2, {0xF81F, 0xF800}),
         {0xF8, 0, 0xF8, 0, 0, 0xF8}},
        {"rgb->bgr", convertRowR8G8B8ToB8G8R8, 2, {1, 2, 3, 4, 5, 6}, {3, 2, 1, 6, 5, 4}},
        {"bgr->argb", convertRowB8G8R8ToA8R8G8B8, 1, {0x56, 0x34, 0x12}, pixelBytes(4, {0xFF123456})},
        {"argb->r3g3b2",
         convertRowA8R8G8B8ToR3G3B2,
         4,
         pixelBytes(4, {0x00FFFFFF, 0x00E00000, 0x0000E000, 0x000000C0}),
         {0xFF, 0xE0, 0x1C, 0x03}},
        {"a1->r5g5b5a1", convertRowA1R5G5B5ToR5G5B5A1, 2, pixelBytes(0, {0x8000, 0x7FFF}),
         pixelBytes(0, {0x0001, 0xFFFE})},
        {"argb->rgba", convertRowA8R8G8B8ToR8G8B8A8, 1, pixelBytes(4, {0x11223344}),
         pixelBytes(4, {0x22334411})},
        {"argb->abgr", convertRowA8R8G8B8ToA8B8G8R8, 1, pixelBytes(4, {0x11223344}),
         pixelBytes(4, {0x11443322})},
        {"argb byte swap", convertRowA8R8G8B8ByteSwapped, 1, pixelBytes(4, {0x11223344}),
         pixelBytes(4, {0x44332211})},
    };
    for (const auto& c : cases) {
        std::vector<uint8_t> out(c.out.size(), 0xEE);
        c.row(c.in.data(), c.count, out.data());
        EXPECT_EQ(out, c.out) << c.name;
    }
}

TEST(ColorConverter, IndexedAreasWithRowPaddingAndFlip) {
    // 1 bit: width 3 uses the top three bits of each row byte, then one pad byte.
    const uint8_t bits[] = {0xA0, 0x77, 0x40, 0x77};
    std::vector<uint8_t> out(12, 0);
    // A set bit becomes opaque white, 0xFFFF, and a clear one opaque black, 0x8000. Row 0xA0
    // starts with 1 0 1 and row 0x40 with 0 1 0; the 0x77 bytes are padding and must not show up.
    // The output rows have no padding.
    convert1BitToA1R5G5B5(bits, out.data(), 3, 2, 1, false);
    EXPECT_EQ(out, pixelBytes(0, {0xFFFF, 0x8000, 0xFFFF, 0x8000, 0xFFFF, 0x8000})) << "1 bit";
    // Flipping swaps the order of the rows but not the pixels within a row, so the row from 0x40
    // now comes first.
    convert1BitToA1R5G5B5(bits, out.data(), 3, 2, 1, true);
    EXPECT_EQ(out, pixelBytes(0, {0x8000, 0xFFFF, 0x8000, 0xFFFF, 0x8000, 0xFFFF})) << "1 bit flipped";

    uint32_t palette[256] = {};
    palette[1] = 0x00FF0000; // transparent red still gets bit 15
    palette[2] = 0xFF0000FF;
    palette[15] = 0x80FFFFFF;
    palette[200] = 0x0000FF00;
    // 4 bit: width 3 takes two bytes per row (the low nibble of the second is unused).
    const uint8_t nibbles[] = {0x12, 0xF0, 0x21, 0x20};
    std::vector<uint8_t> four(12, 0);
    // The high nibble is the left pixel: 0x12 0xF0 gives indexes 1, 2 and 15. Palette alpha is
    // ignored and bit 15 is set for each, so entry 1 gives 0xFC00 although its alpha is 0.
    convert4BitToA1R5G5B5(nibbles, four.data(), 3, 2, palette, 0, false);
    EXPECT_EQ(four, pixelBytes(0, {0xFC00, 0x801F, 0xFFFF, 0x801F, 0xFC00, 0x801F})) << "4 bit";

    const uint8_t indexes[] = {200, 1, 99, 2};
    std::vector<uint8_t> eight(4, 0);
    // With width 1 and a pad of 2 the source advances three bytes per row, reading index 200,
    // skipping 1 and 99, then reading 2.
    convert8BitToA1R5G5B5(indexes, eight.data(), 1, 2, palette, 2, false);
    EXPECT_EQ(eight, pixelBytes(0, {0x83E0, 0x801F})) << "8 bit with a pad of two bytes";
}

TEST(ColorConverter, AreaCopiesAndResampling) {
    // 16 bits, pad one pixel, flipped.
    const std::vector<uint8_t> in16 = pixelBytes(0, {1, 2, 0xDEAD, 3, 4, 0xDEAD});
    std::vector<uint8_t> out16(8, 0);
    // The pad counts 16-bit pixels here, so one 0xDEAD is skipped after each pair.
    convert16BitTo16Bit(in16.data(), out16.data(), 2, 2, 1, true);
    EXPECT_EQ(out16, pixelBytes(0, {3, 4, 1, 2})) << "16 bits flipped";

    const uint8_t in24[] = {1, 2, 3, 9, 4, 5, 6, 9};
    std::vector<uint8_t> out24(6, 0);
    // For 24 bits the pad counts bytes: the single 9 behind each row is skipped. The last argument
    // swaps the first and third byte of a pixel, the one before it flips the rows.
    convert24BitTo24Bit(in24, out24.data(), 1, 2, 1, false, true);
    EXPECT_EQ(out24, (std::vector<uint8_t>{3, 2, 1, 6, 5, 4})) << "24 bits swapped";
    convert24BitTo24Bit(in24, out24.data(), 1, 2, 1, false, false);
    EXPECT_EQ(out24, (std::vector<uint8_t>{1, 2, 3, 4, 5, 6})) << "24 bits";

    const std::vector<uint8_t> in32 = pixelBytes(4, {10, 20, 30, 40});
    std::vector<uint8_t> out32(16, 0);
    convert32BitTo32Bit(in32.data(), out32.data(), 2, 2, 0, false);
    EXPECT_EQ(out32, in32) << "32 bits";

    // 2 x 2 up to 4 x 2: every source pixel twice; alpha 0x80 and shifted channels.
    const std::vector<uint8_t> in = pixelBytes(0, {0xFFFF, 0x7C00, 0x001F, 0x0000});
    std::vector<uint8_t> out(4 * 8, 0);
    // This routine has its own rules: a set alpha bit becomes 0x80, not 0xFF, and channels are
    // shifted without repeating bits, so 0xFFFF gives 0x80F8F8F8 where the row conversion gives
    // 0xFFFFFFFF.
    resizeA1R5G5B5ToA8R8G8B8(in.data(), 2, 2, out.data(), 4, 2, false);
    EXPECT_EQ(out, pixelBytes(4, {0x80F8F8F8, 0x80F8F8F8, 0x00F80000, 0x00F80000, 0xF8, 0xF8, 0, 0}))
        << "resampled";
}

// Swapping red and blue leaves green in place: 0x07E1 has blue 1 and full green, so the 1 moves to
// bit 11 and the result is 0x0800 | 0x07E0 = 0x0FE0. Moving alpha down wraps it around: 0x8001
// gives 0x0002 | 0x0001.
TEST(ColorConverter, ReordersOverRectanglesAndInPlace) {
    const struct {
        uint32_t reorder;
        uint32_t format;
        uint32_t in;
        uint32_t out;
    } cases[] = {
        {PIXEL_REORDER_A1R5G5B5_TO_R5G5B5A1, 0, 0x8001, 0x0003},
        {PIXEL_REORDER_A4R4G4B4_TO_R4G4B4A4, 1, 0x1234, 0x2341},
        {PIXEL_REORDER_R5G6B5_SWAP_RED_BLUE, 2, 0xF800, 0x001F},
        {PIXEL_REORDER_R5G6B5_SWAP_RED_BLUE, 2, 0x07E1, 0x0FE0},
        {PIXEL_REORDER_R8G8B8_SWAP_RED_BLUE, 3, 0x123456, 0x563412},
        {PIXEL_REORDER_A8R8G8B8_SWAP_RED_BLUE, 4, 0x11223344, 0x11443322},
    };
    for (const auto& c : cases) {
        const size_t bytes = getBitsPerPixel(c.format) / 8;
        // A 2 x 1 source into a 1 x 2 target: both clipped to 1 x 1.
        const std::vector<uint8_t> in = pixelBytes(c.format, {c.in, c.in});
        std::vector<uint8_t> out(2 * bytes, 0xEE);
        // Both row pitches are in bytes. The area handled is the smaller width by the smaller
        // height, so one pixel is written and the second target row must keep its 0xEE.
        reorderPixels(c.reorder, in.data(), tov::core::CSize(2, 1), int32_t(2 * bytes), out.data(),
                      tov::core::CSize(1, 2), int32_t(bytes));
        std::vector<uint8_t> expected = pixelBytes(c.format, {c.out});
        expected.resize(2 * bytes, 0xEE);
        EXPECT_EQ(out, expected) << "rectangle, reorder " << c.reorder;

        std::vector<uint8_t> data = pixelBytes(c.format, {c.in, c.in});
        // One pixel per row and two rows, so the pitch is what leads to the second pixel.
        reorderPixelsInPlace(c.reorder, data.data(), 1, 2, int32_t(bytes));
        EXPECT_EQ(data, pixelBytes(c.format, {c.out, c.out})) << "in place, reorder " << c.reorder;
    }
    std::vector<uint8_t> data(4, 7);
    // A reorder number without a routine leaves the data as it was.
    reorderPixelsInPlace(99, data.data(), 1, 1, 4);
    EXPECT_EQ(data, std::vector<uint8_t>(4, 7)) << "unknown reorder";
}

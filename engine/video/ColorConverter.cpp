/*
 * Converts pixels between 16, 24 and 32-bit formats as single values, rows and whole areas. The
 * row functions mostly hand a per-pixel rule to convertPixelRow together with the byte sizes of
 * both sides, and findRowConverter picks one of them by format pair. The area functions read rows
 * that may be followed by padding, write packed rows and can flip them top to bottom. Reordering
 * instead moves channels within pixels of unchanged size and works with separate pitches. No state
 * is kept between calls, and buffer sizes are the caller's responsibility.
 */
#include "engine/video/ColorConverter.h"

#include "engine/platform/OsUtils.h"
#include "engine/video/PixelMemory.h"

#include <cstring>

namespace tov {
namespace video {

namespace {

void copyRow(const void* in, int32_t count, void* out, int32_t bytesPerPixel) {
    // A negative count would become a huge size in the cast below, so it is dropped here along
    // with zero.
    if (count > 0) {
        std::memmove(out, in, size_t(count) * size_t(bytesPerPixel));
    }
}

// Alpha and green stay in place: 0x80112233 becomes 0x80332211. The swap undoes itself, so it
// serves both directions, and it works on 24-bit values as well, whose top byte is 0.
uint32_t swapRedBlue32(uint32_t argb) {
    return (argb & 0xFF00FF00u) | ((argb >> 16) & 0xFFu) | ((argb & 0xFFu) << 16);
}

// For R5G6B5 only, where red and blue are both 5 bits wide around the middle green: 0xF800 becomes
// 0x001F.
uint32_t swapRedBlue16(uint32_t pixel) {
    return ((pixel & 0x1Fu) << 11) | (pixel & 0x07E0u) | ((pixel >> 11) & 0x1Fu);
}

// Alpha moves from the top bit to the lowest, and the colours go up by one: 0x8001 becomes 0x0003.
uint32_t rotateA1R5G5B5(uint32_t pixel) {
    return ((pixel << 1) & 0xFFFEu) | ((pixel >> 15) & 1u);
}

// Alpha moves from the highest four bits to the lowest: 0xF123 becomes 0x123F.
uint32_t rotateA4R4G4B4(uint32_t pixel) {
    return ((pixel << 4) & 0xFFF0u) | ((pixel >> 12) & 0xFu);
}

// The destination row of source row y: from the last row upwards when flipped.
uint8_t* areaRow(void* out, int32_t y, int32_t height, int32_t rowBytes, bool flip) {
    // With a height of 4 and flip set, source row 0 goes to row 3 and source row 3 to row 0. The
    // destination has no padding between its rows.
    const int32_t row = flip ? height - 1 - y : y;
    return static_cast<uint8_t*>(out) + size_t(row) * size_t(rowBytes);
}

// Palette areas: each index of bitsPerIndex bits (high bits first) looks its colour up.
void convertIndexedToA1R5G5B5(const uint8_t* in, void* out, int32_t width, int32_t height,
                              int32_t bitsPerIndex, const uint32_t* palette, int32_t linePad, bool flip) {
    if (!in || !out || width <= 0 || height <= 0) {
        return;
    }
    // 1, 15 or 255 for 1, 4 or 8 bits. The index is limited by this mask alone, so the palette
    // must hold 2, 16 or 256 colours.
    const uint32_t mask = (1u << bitsPerIndex) - 1u;
    for (int32_t y = 0; y < height; ++y) {
        uint8_t* target = areaRow(out, y, height, width * 2, flip);
        // Each row starts at the high bits of a fresh byte. At 4 bits the shift goes 4, 0 and then
        // below zero, which moves on to the next byte; at 8 bits that happens after each pixel.
        int32_t shift = 8 - bitsPerIndex;
        for (int32_t x = 0; x < width; ++x) {
            const uint32_t index = (*in >> shift) & mask;
            uint32_t pixel;
            if (palette) {
                pixel = convertPixelA8R8G8B8ToA1R5G5B5Opaque(palette[index]);
            } else {
                // Without a palette, index 0 is opaque black and anything else opaque white.
                pixel = index ? 0xFFFFu : 0x8000u;
            }
            writePixel16(target + 2 * x, pixel);
            shift -= bitsPerIndex;
            if (shift < 0) {
                shift = 8 - bitsPerIndex;
                ++in;
            }
        }
        // A row ends on a byte boundary.
        if (shift != 8 - bitsPerIndex) {
            // Three pixels at 4 bits end in the middle of the second byte, whose unused half is
            // passed over here. When the last pixel filled its byte, the loop has already stepped
            // on.
            ++in;
        }
        in += linePad;
    }
}

// padBytes counts bytes after each source row; the target rows are packed. When flipping, in and
// out must not overlap, because rows would be overwritten before they are read.
void copyArea(const void* in, void* out, int32_t width, int32_t height, int32_t bytesPerPixel,
              int32_t padBytes, bool flip, bool swapRedBlue) {
    if (!in || !out || width <= 0 || height <= 0) {
        return;
    }
    const uint8_t* source = static_cast<const uint8_t*>(in);
    const int32_t rowBytes = width * bytesPerPixel;
    for (int32_t y = 0; y < height; ++y) {
        uint8_t* target = areaRow(out, y, height, rowBytes, flip);
        // The swapping row function steps 3 bytes per pixel, so swapRedBlue fits only a
        // bytesPerPixel of 3; convert24BitTo24Bit is the one caller that passes it on.
        if (swapRedBlue) {
            convertRowR8G8B8ToB8G8R8(source, width, target);
        } else {
            std::memmove(target, source, size_t(rowBytes));
        }
        source += rowBytes + padBytes;
    }
}

// One pixel value of a reorder (24-bit values as 0xRRGGBB).
uint32_t applyReorder(uint32_t reorder, uint32_t value) {
    switch (reorder) {
    case PIXEL_REORDER_A1R5G5B5_TO_R5G5B5A1:
        return rotateA1R5G5B5(value);
    case PIXEL_REORDER_A4R4G4B4_TO_R4G4B4A4:
        return rotateA4R4G4B4(value);
    case PIXEL_REORDER_R5G6B5_SWAP_RED_BLUE:
        return swapRedBlue16(value);
    // Takes both the 24-bit and the 32-bit swap. Unknown reorders do not get this far, since
    // reorderPixels returns first when the pixel size is 0.
    default:
        return swapRedBlue32(value);
    }
}

// Also serves as the validity check: 0 means that the reorder is unknown. A new reorder needs a
// case both here and in applyReorder.
int32_t getReorderPixelBytes(uint32_t reorder) {
    switch (reorder) {
    case PIXEL_REORDER_A1R5G5B5_TO_R5G5B5A1:
    case PIXEL_REORDER_A4R4G4B4_TO_R4G4B4A4:
    case PIXEL_REORDER_R5G6B5_SWAP_RED_BLUE:
        return 2;
    case PIXEL_REORDER_R8G8B8_SWAP_RED_BLUE:
        return 3;
    case PIXEL_REORDER_A8R8G8B8_SWAP_RED_BLUE:
        return 4;
    default:
        return 0;
    }
}

// Any size other than 2 or 3 is read as 4 bytes, so callers must rule out 0 first.
uint32_t readPixelOfSize(const uint8_t* p, int32_t bytes) {
    return bytes == 2 ? readPixel16(p) : bytes == 3 ? readPixel24(p) : readPixel32(p);
}

void writePixelOfSize(uint8_t* p, int32_t bytes, uint32_t value) {
    if (bytes == 2) {
        writePixel16(p, value);
    } else if (bytes == 3) {
        writePixel24(p, value);
    } else {
        writePixel32(p, value);
    }
}

} // namespace

uint32_t getBitsPerPixel(uint32_t format) {
    switch (format) {
    case COLOR_FORMAT_A1R5G5B5:
    case COLOR_FORMAT_A4R4G4B4:
    case COLOR_FORMAT_R5G6B5:
        return 16;
    case COLOR_FORMAT_R8G8B8:
        return 24;
    case COLOR_FORMAT_A8R8G8B8:
        return 32;
    default:
        return 0;
    }
}

bool hasAlphaChannel(uint32_t format) {
    return format != COLOR_FORMAT_R5G6B5 && format != COLOR_FORMAT_R8G8B8;
}

// Keeps the high bits of each channel without rounding, and of alpha only the top one, so 127
// turns transparent and 128 opaque. Example: 0x80FF8040 becomes 0xFE08.
uint32_t convertPixelA8R8G8B8ToA1R5G5B5(uint32_t argb) {
    return ((argb >> 16) & 0x8000u) | ((argb >> 9) & 0x7C00u) | ((argb >> 6) & 0x03E0u) |
           ((argb >> 3) & 0x1Fu);
}

// The high four bits of each channel survive: 0x12345678 becomes 0x1357.
uint32_t convertPixelA8R8G8B8ToA4R4G4B4(uint32_t argb) {
    return ((argb >> 16) & 0xF000u) | ((argb >> 12) & 0x0F00u) | ((argb >> 8) & 0x00F0u) |
           ((argb >> 4) & 0xFu);
}

uint32_t convertPixelA8R8G8B8ToR5G6B5(uint32_t argb) {
    return ((argb >> 8) & 0xF800u) | ((argb >> 5) & 0x07E0u) | ((argb >> 3) & 0x1Fu);
}

// The top bits of each channel are repeated below it so that the range stays full: 31 becomes 248
// | 7 = 255, 16 becomes 128 | 4 = 132 and 0 stays 0. The alpha bit becomes 0 or 255.
uint32_t convertPixelA1R5G5B5ToA8R8G8B8(uint32_t pixel) {
    const uint32_t red = (pixel >> 10) & 0x1Fu;
    const uint32_t green = (pixel >> 5) & 0x1Fu;
    const uint32_t blue = pixel & 0x1Fu;
    const uint32_t alpha = (pixel & 0x8000u) ? 0xFF000000u : 0u;
    return alpha | (((red << 3) | (red >> 2)) << 16) | (((green << 3) | (green >> 2)) << 8) |
           ((blue << 3) | (blue >> 2));
}

// Shifts only, so 15 becomes 240 and even full alpha does not reach 255: 0xF123 becomes
// 0xF0102030.
uint32_t convertPixelA4R4G4B4ToA8R8G8B8(uint32_t pixel) {
    return ((pixel & 0xF000u) << 16) | ((pixel & 0x0F00u) << 12) | ((pixel & 0x00F0u) << 8) |
           ((pixel & 0xFu) << 4);
}

// Always opaque. The low bits are left 0, so white 0xFFFF becomes 0xFFF8FCF8.
uint32_t convertPixelR5G6B5ToA8R8G8B8(uint32_t pixel) {
    return 0xFF000000u | ((pixel & 0xF800u) << 8) | ((pixel & 0x07E0u) << 5) | ((pixel & 0x1Fu) << 3);
}

uint32_t convertPixelR5G6B5ToA1R5G5B5(uint32_t pixel) {
    // Red and the upper five green bits move down by one, and the mask drops the lowest green bit,
    // which would otherwise land in blue's top bit. Bit 15 is set because the input has no alpha.
    return ((pixel & 0xFFC0u) >> 1) | (pixel & 0x1Fu) | 0x8000u;
}

uint32_t convertPixelA1R5G5B5ToR5G6B5(uint32_t pixel) {
    // Shifting down by 5 and up by 6 moves red and green up by one and leaves the new lowest green
    // bit 0, so green 31 becomes 62. The alpha bit leaves the 16 bits and is masked off.
    return (((pixel >> 5) << 6) & 0xFFC0u) | (pixel & 0x1Fu);
}

// For colours whose alpha byte carries no meaning, such as 24-bit pixels and palette entries:
// without the forced bit 15 a zero alpha byte would make them transparent.
uint32_t convertPixelA8R8G8B8ToA1R5G5B5Opaque(uint32_t argb) {
    return convertPixelA8R8G8B8ToA1R5G5B5(argb) | 0x8000u;
}

void convertRowA1R5G5B5ToA1R5G5B5(const void* in, int32_t count, void* out) {
    copyRow(in, count, out, 2);
}

void convertRowA1R5G5B5ToR5G6B5(const void* in, int32_t count, void* out) {
    convertPixelRow<2, 2>(in, count, out, convertPixelA1R5G5B5ToR5G6B5);
}

// Widens by shifting, so 31 becomes 248; the alpha bit is left out by the masks.
void convertRowA1R5G5B5ToR8G8B8(const void* in, int32_t count, void* out) {
    convertPixelRow<2, 3>(in, count, out, [](uint32_t p) {
        return ((p & 0x7C00u) << 9) | ((p & 0x03E0u) << 6) | ((p & 0x1Fu) << 3);
    });
}

void convertRowA1R5G5B5ToA8R8G8B8(const void* in, int32_t count, void* out) {
    convertPixelRow<2, 4>(in, count, out, convertPixelA1R5G5B5ToA8R8G8B8);
}

void convertRowA4R4G4B4ToA4R4G4B4(const void* in, int32_t count, void* out) {
    copyRow(in, count, out, 2);
}

void convertRowR5G6B5ToA1R5G5B5(const void* in, int32_t count, void* out) {
    convertPixelRow<2, 2>(in, count, out, convertPixelR5G6B5ToA1R5G5B5);
}

void convertRowR5G6B5ToR5G6B5(const void* in, int32_t count, void* out) {
    copyRow(in, count, out, 2);
}

void convertRowR5G6B5ToR8G8B8(const void* in, int32_t count, void* out) {
    // The pixel function sets alpha to 255, which the mask removes to leave a plain 24-bit value.
    convertPixelRow<2, 3>(in, count, out,
                          [](uint32_t p) { return convertPixelR5G6B5ToA8R8G8B8(p) & 0xFFFFFFu; });
}

void convertRowR5G6B5ToA8R8G8B8(const void* in, int32_t count, void* out) {
    convertPixelRow<2, 4>(in, count, out, convertPixelR5G6B5ToA8R8G8B8);
}

void convertRowR8G8B8ToA1R5G5B5(const void* in, int32_t count, void* out) {
    convertPixelRow<3, 2>(in, count, out, convertPixelA8R8G8B8ToA1R5G5B5Opaque);
}

void convertRowR8G8B8ToR5G6B5(const void* in, int32_t count, void* out) {
    convertPixelRow<3, 2>(in, count, out, convertPixelA8R8G8B8ToR5G6B5);
}

void convertRowR8G8B8ToR8G8B8(const void* in, int32_t count, void* out) {
    copyRow(in, count, out, 3);
}

void convertRowR8G8B8ToA8R8G8B8(const void* in, int32_t count, void* out) {
    convertPixelRow<3, 4>(in, count, out, [](uint32_t p) { return p | 0xFF000000u; });
}

void convertRowA8R8G8B8ToA1R5G5B5(const void* in, int32_t count, void* out) {
    convertPixelRow<4, 2>(in, count, out, convertPixelA8R8G8B8ToA1R5G5B5);
}

void convertRowA8R8G8B8ToA4R4G4B4(const void* in, int32_t count, void* out) {
    convertPixelRow<4, 2>(in, count, out, convertPixelA8R8G8B8ToA4R4G4B4);
}

void convertRowA8R8G8B8ToR5G6B5(const void* in, int32_t count, void* out) {
    convertPixelRow<4, 2>(in, count, out, convertPixelA8R8G8B8ToR5G6B5);
}

void convertRowA8R8G8B8ToR8G8B8(const void* in, int32_t count, void* out) {
    convertPixelRow<4, 3>(in, count, out, [](uint32_t p) { return p & 0xFFFFFFu; });
}

void convertRowA8R8G8B8ToA8R8G8B8(const void* in, int32_t count, void* out) {
    copyRow(in, count, out, 4);
}

// Rows are the input format and columns the output format, both in the order A1R5G5B5, A4R4G4B4,
// R5G6B5, R8G8B8, A8R8G8B8, so the format numbers must run from 0 to 4 in that order. Null means
// that the pair is not supported: A4R4G4B4 converts only to itself and is reached otherwise only
// from A8R8G8B8.
TRowConverter findRowConverter(uint32_t inFormat, uint32_t outFormat) {
    static const TRowConverter table[5][5] = {
        {convertRowA1R5G5B5ToA1R5G5B5, nullptr, convertRowA1R5G5B5ToR5G6B5, convertRowA1R5G5B5ToR8G8B8,
         convertRowA1R5G5B5ToA8R8G8B8},
        {nullptr, convertRowA4R4G4B4ToA4R4G4B4, nullptr, nullptr, nullptr},
        {convertRowR5G6B5ToA1R5G5B5, nullptr, convertRowR5G6B5ToR5G6B5, convertRowR5G6B5ToR8G8B8,
         convertRowR5G6B5ToA8R8G8B8},
        {convertRowR8G8B8ToA1R5G5B5, nullptr, convertRowR8G8B8ToR5G6B5, convertRowR8G8B8ToR8G8B8,
         convertRowR8G8B8ToA8R8G8B8},
        {convertRowA8R8G8B8ToA1R5G5B5, convertRowA8R8G8B8ToA4R4G4B4, convertRowA8R8G8B8ToR5G6B5,
         convertRowA8R8G8B8ToR8G8B8, convertRowA8R8G8B8ToA8R8G8B8},
    };
    // The parameters are unsigned, so a negative number passed in turns into a large one and is
    // caught here too.
    if (inFormat > COLOR_FORMAT_A8R8G8B8 || outFormat > COLOR_FORMAT_A8R8G8B8) {
        return nullptr;
    }
    return table[inFormat][outFormat];
}

// An unsupported pair leaves out untouched and is not reported; a caller that has to know asks
// findRowConverter first.
void convertPixels(const void* in, uint32_t inFormat, int32_t count, void* out, uint32_t outFormat) {
    const TRowConverter converter = findRowConverter(inFormat, outFormat);
    if (converter && count > 0) {
        converter(in, count, out);
    }
}

void convertRowA8R8G8B8ToB8G8R8(const void* in, int32_t count, void* out) {
    convertPixelRow<4, 3>(in, count, out, [](uint32_t p) { return swapRedBlue32(p) & 0xFFFFFFu; });
}

void convertRowR5G6B5ToB8G8R8(const void* in, int32_t count, void* out) {
    convertPixelRow<2, 3>(in, count, out, [](uint32_t p) {
        return swapRedBlue32(convertPixelR5G6B5ToA8R8G8B8(p)) & 0xFFFFFFu;
    });
}

void convertRowR8G8B8ToB8G8R8(const void* in, int32_t count, void* out) {
    convertPixelRow<3, 3>(in, count, out, swapRedBlue32);
}

void convertRowB8G8R8ToA8R8G8B8(const void* in, int32_t count, void* out) {
    convertPixelRow<3, 4>(in, count, out, [](uint32_t p) { return swapRedBlue32(p) | 0xFF000000u; });
}

void convertRowA8R8G8B8ToR3G3B2(const void* in, int32_t count, void* out) {
    convertPixelRow<4, 1>(in, count, out, [](uint32_t p) {
        // Three bits of red, three of green and two of blue go into one byte: 0x00FF8040 gives
        // 0xE0 | 0x10 | 0x01 = 0xF1.
        return ((p >> 16) & 0xE0u) | ((p >> 11) & 0x1Cu) | ((p >> 6) & 0x03u);
    });
}

void convertRowA1R5G5B5ToR5G5B5A1(const void* in, int32_t count, void* out) {
    convertPixelRow<2, 2>(in, count, out, rotateA1R5G5B5);
}

void convertRowA8R8G8B8ToR8G8B8A8(const void* in, int32_t count, void* out) {
    // A rotation by 8 bits that moves alpha from the top byte to the lowest: 0x80112233 becomes
    // 0x11223380.
    convertPixelRow<4, 4>(in, count, out, [](uint32_t p) { return (p << 8) | (p >> 24); });
}

void convertRowA8R8G8B8ToA8B8G8R8(const void* in, int32_t count, void* out) {
    convertPixelRow<4, 4>(in, count, out, swapRedBlue32);
}

void convertRowA8R8G8B8ByteSwapped(const void* in, int32_t count, void* out) {
    convertPixelRow<4, 4>(in, count, out, os::byteswap32);
}

void convert1BitToA1R5G5B5(const uint8_t* in, void* out, int32_t width, int32_t height, int32_t linePad,
                           bool flip) {
    convertIndexedToA1R5G5B5(in, out, width, height, 1, nullptr, linePad, flip);
}

void convert4BitToA1R5G5B5(const uint8_t* in, void* out, int32_t width, int32_t height,
                           const uint32_t* palette, int32_t linePad, bool flip) {
    // A null palette must stop here: convertIndexedToA1R5G5B5 would take it for two-colour data
    // and turn every index but 0 white.
    if (palette) {
        convertIndexedToA1R5G5B5(in, out, width, height, 4, palette, linePad, flip);
    }
}

void convert8BitToA1R5G5B5(const uint8_t* in, void* out, int32_t width, int32_t height,
                           const uint32_t* palette, int32_t linePad, bool flip) {
    if (palette) {
        convertIndexedToA1R5G5B5(in, out, width, height, 8, palette, linePad, flip);
    }
}

void convert16BitTo16Bit(const void* in, void* out, int32_t width, int32_t height, int32_t linePad,
                         bool flip) {
    // linePad is in pixels here and in convert32BitTo32Bit, hence the factor; the 24-bit and the
    // indexed functions take it in bytes.
    copyArea(in, out, width, height, 2, linePad * 2, flip, false);
}

void convert24BitTo24Bit(const void* in, void* out, int32_t width, int32_t height, int32_t linePad, bool flip,
                         bool swapRedBlue) {
    copyArea(in, out, width, height, 3, linePad, flip, swapRedBlue);
}

void convert32BitTo32Bit(const void* in, void* out, int32_t width, int32_t height, int32_t linePad,
                         bool flip) {
    copyArea(in, out, width, height, 4, linePad * 4, flip, false);
}

// Picks the nearest source pixel at or before each position, without averaging. Both the source
// and the target rows are packed.
void resizeA1R5G5B5ToA8R8G8B8(const void* in, int32_t width, int32_t height, void* out, int32_t newWidth,
                              int32_t newHeight, bool flip) {
    if (!in || !out || width <= 0 || height <= 0 || newWidth <= 0 || newHeight <= 0) {
        return;
    }
    const uint8_t* source = static_cast<const uint8_t*>(in);
    for (int32_t y = 0; y < newHeight; ++y) {
        // Rounds down, so the result stays below height: going from 2 rows to 4 reads rows 0, 0,
        // 1, 1. The 64-bit product keeps large sizes from overflowing.
        const int64_t sourceY = int64_t(y) * height / newHeight;
        const uint8_t* sourceRow = source + size_t(sourceY) * size_t(width) * 2;
        uint8_t* target = areaRow(out, y, newHeight, newWidth * 4, flip);
        for (int32_t x = 0; x < newWidth; ++x) {
            const uint32_t p = readPixel16(sourceRow + 2 * (int64_t(x) * width / newWidth));
            // A set alpha bit becomes 0x80 here, not the 0xFF of convertPixelA1R5G5B5ToA8R8G8B8,
            // and the colours below are shifted without replication.
            const uint32_t alpha = (p & 0x8000u) ? 0x80000000u : 0u;
            writePixel32(target + 4 * x,
                         alpha | ((p & 0x7C00u) << 9) | ((p & 0x03E0u) << 6) | ((p & 0x1Fu) << 3));
        }
    }
}

void reorderPixels(uint32_t reorder, const void* in, const core::CSize& inSize, int32_t inPitch, void* out,
                   const core::CSize& outSize, int32_t outPitch) {
    const int32_t bytes = getReorderPixelBytes(reorder);
    if (bytes == 0 || !in || !out) {
        return;
    }
    // Only the area common to both sizes is processed; target pixels beyond it keep their content.
    // The pitches are in bytes and independent of the widths.
    const int32_t width = inSize.width < outSize.width ? inSize.width : outSize.width;
    const int32_t height = inSize.height < outSize.height ? inSize.height : outSize.height;
    for (int32_t y = 0; y < height; ++y) {
        const uint8_t* source = static_cast<const uint8_t*>(in) + int64_t(y) * inPitch;
        uint8_t* target = static_cast<uint8_t*>(out) + int64_t(y) * outPitch;
        for (int32_t x = 0; x < width; ++x) {
            writePixelOfSize(target + x * bytes, bytes,
                             applyReorder(reorder, readPixelOfSize(source + x * bytes, bytes)));
        }
    }
}

// Works because size and pitch are the same on both sides: each pixel is read and then written
// back to its own place. Running a red and blue swap twice restores the image, but the two
// rotations do not undo themselves.
void reorderPixelsInPlace(uint32_t reorder, void* data, int32_t width, int32_t height, int32_t pitch) {
    const core::CSize size(width, height);
    reorderPixels(reorder, data, size, pitch, data, size, pitch);
}

} // namespace video
} // namespace tov

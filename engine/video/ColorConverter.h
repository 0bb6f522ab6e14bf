#pragma once

#include "engine/core/MathTypes.h"

#include <cstdint>

namespace tov {
namespace video {

// Colour formats as every image, texture and file of the engine numbers them. 16-bit and 32-bit
// pixels are little-endian words; R8G8B8 is the bytes red, green, blue. 5 to 10 are render-target
// formats only: images and the converters handle 0 to 4.
enum EColorFormat : uint32_t {
    COLOR_FORMAT_A1R5G5B5 = 0,
    COLOR_FORMAT_A4R4G4B4 = 1,
    COLOR_FORMAT_R5G6B5 = 2,
    COLOR_FORMAT_R8G8B8 = 3,
    COLOR_FORMAT_A8R8G8B8 = 4,
    COLOR_FORMAT_R16F = 5,
    COLOR_FORMAT_G16R16F = 6,
    COLOR_FORMAT_A16B16G16R16F = 7,
    COLOR_FORMAT_R32F = 8,
    COLOR_FORMAT_G32R32F = 9,
    COLOR_FORMAT_A32B32G32R32F = 10,
    // A render-target request for it takes the back buffer's format.
    COLOR_FORMAT_UNKNOWN = 12,
};

// 16 for formats 0 to 2, 24 for 3, 32 for 4, 0 for any other value.
uint32_t getBitsPerPixel(uint32_t format);
// False for R5G6B5 and R8G8B8, true for every other value.
bool hasAlphaChannel(uint32_t format);

// Single pixels: 32-bit value in, 32-bit value out, 16-bit results in the low 16 bits.
// Widening either replicates the top bits into the low ones (0x1F gives 0xFF) or shifts (low bits 0).

// Bit 15 = alpha >= 128, then the top five bits of red, green and blue.
uint32_t convertPixelA8R8G8B8ToA1R5G5B5(uint32_t argb);
// The top four bits of alpha, red, green and blue, from bit 15 down.
uint32_t convertPixelA8R8G8B8ToA4R4G4B4(uint32_t argb);
// The top five bits of red, six of green, five of blue.
uint32_t convertPixelA8R8G8B8ToR5G6B5(uint32_t argb);
// Alpha 0xFF when bit 15 is set, else 0; channels widened by replication.
uint32_t convertPixelA1R5G5B5ToA8R8G8B8(uint32_t pixel);
// Each 4-bit channel shifted left by 4 (0xF gives 0xF0).
uint32_t convertPixelA4R4G4B4ToA8R8G8B8(uint32_t pixel);
// Alpha 0xFF; channels shifted (0x1F gives 0xF8, 0x3F gives 0xFC).
uint32_t convertPixelR5G6B5ToA8R8G8B8(uint32_t pixel);
// Green loses its lowest bit; bit 15 set.
uint32_t convertPixelR5G6B5ToA1R5G5B5(uint32_t pixel);
// Green's lowest bit 0; alpha dropped.
uint32_t convertPixelA1R5G5B5ToR5G6B5(uint32_t pixel);
// As convertPixelA8R8G8B8ToA1R5G5B5 with bit 15 always set.
uint32_t convertPixelA8R8G8B8ToA1R5G5B5Opaque(uint32_t argb);

// A row routine: converts count pixels laid out one after the other from in to out.
using TRowConverter = void (*)(const void* in, int32_t count, void* out);

// The row routine for the pair of formats, or null when the pair has none (every pair from or to
// A4R4G4B4 except A4R4G4B4 -> A4R4G4B4 and A8R8G8B8 -> A4R4G4B4, every format outside 0 to 4).
TRowConverter findRowConverter(uint32_t inFormat, uint32_t outFormat);
// Converts count pixels with the pair's row routine; writes nothing when the pair has none or
// count is not positive.
void convertPixels(const void* in, uint32_t inFormat, int32_t count, void* out, uint32_t outFormat);

// Row routines of the pairs (the encoders call some directly). "Copy" rows copy the bytes.
void convertRowA1R5G5B5ToA1R5G5B5(const void* in, int32_t count, void* out);
void convertRowA1R5G5B5ToR5G6B5(const void* in, int32_t count, void* out);
// Bytes red, green, blue, each 5-bit channel shifted left by 3 (low bits 0).
void convertRowA1R5G5B5ToR8G8B8(const void* in, int32_t count, void* out);
// convertPixelA1R5G5B5ToA8R8G8B8 per pixel (replication).
void convertRowA1R5G5B5ToA8R8G8B8(const void* in, int32_t count, void* out);
void convertRowA4R4G4B4ToA4R4G4B4(const void* in, int32_t count, void* out);
void convertRowR5G6B5ToA1R5G5B5(const void* in, int32_t count, void* out);
void convertRowR5G6B5ToR5G6B5(const void* in, int32_t count, void* out);
// Bytes red << 3, green << 2, blue << 3.
void convertRowR5G6B5ToR8G8B8(const void* in, int32_t count, void* out);
void convertRowR5G6B5ToA8R8G8B8(const void* in, int32_t count, void* out);
// Bit 15 set, each channel's top five bits.
void convertRowR8G8B8ToA1R5G5B5(const void* in, int32_t count, void* out);
void convertRowR8G8B8ToR5G6B5(const void* in, int32_t count, void* out);
void convertRowR8G8B8ToR8G8B8(const void* in, int32_t count, void* out);
// Alpha 0xFF.
void convertRowR8G8B8ToA8R8G8B8(const void* in, int32_t count, void* out);
void convertRowA8R8G8B8ToA1R5G5B5(const void* in, int32_t count, void* out);
void convertRowA8R8G8B8ToA4R4G4B4(const void* in, int32_t count, void* out);
void convertRowA8R8G8B8ToR5G6B5(const void* in, int32_t count, void* out);
// Bytes red, green, blue; alpha dropped.
void convertRowA8R8G8B8ToR8G8B8(const void* in, int32_t count, void* out);
void convertRowA8R8G8B8ToA8R8G8B8(const void* in, int32_t count, void* out);

// Rows into and out of other channel orders.

// Bytes blue, green, red.
void convertRowA8R8G8B8ToB8G8R8(const void* in, int32_t count, void* out);
// Bytes blue << 3, green << 2, red << 3.
void convertRowR5G6B5ToB8G8R8(const void* in, int32_t count, void* out);
// The first and third byte of every pixel swapped.
void convertRowR8G8B8ToB8G8R8(const void* in, int32_t count, void* out);
// From the bytes blue, green, red; alpha 0xFF.
void convertRowB8G8R8ToA8R8G8B8(const void* in, int32_t count, void* out);
// One byte per pixel: red's top 3 bits at 7-5, green's top 3 at 4-2, blue's top 2 at 1-0.
void convertRowA8R8G8B8ToR3G3B2(const void* in, int32_t count, void* out);
// 16-bit words with the alpha bit moved to bit 0.
void convertRowA1R5G5B5ToR5G5B5A1(const void* in, int32_t count, void* out);
// 32-bit words with the alpha byte moved to the low byte.
void convertRowA8R8G8B8ToR8G8B8A8(const void* in, int32_t count, void* out);
// 32-bit words with red and blue swapped.
void convertRowA8R8G8B8ToA8B8G8R8(const void* in, int32_t count, void* out);
// 32-bit words with their four bytes reversed.
void convertRowA8R8G8B8ByteSwapped(const void* in, int32_t count, void* out);

// Areas: width x height pixels into tightly packed destination rows. With flip the destination
// rows are written from the last row upwards. linePad is the gap after each source row.

// 1 bit per pixel, most significant bit first, each row ending on a byte boundary plus linePad
// bytes: a set bit gives 0xFFFF, a clear bit 0x8000.
void convert1BitToA1R5G5B5(const uint8_t* in, void* out, int32_t width, int32_t height, int32_t linePad,
                           bool flip);
// 4-bit indices, high nibble first, rows ending on a byte boundary plus linePad bytes; each index
// looks up an A8R8G8B8 entry of palette (16 entries), converted with bit 15 set.
void convert4BitToA1R5G5B5(const uint8_t* in, void* out, int32_t width, int32_t height,
                           const uint32_t* palette, int32_t linePad, bool flip);
// 8-bit indices into a palette of 256 A8R8G8B8 entries, converted with bit 15 set.
void convert8BitToA1R5G5B5(const uint8_t* in, void* out, int32_t width, int32_t height,
                           const uint32_t* palette, int32_t linePad, bool flip);
// Row copies of 16-bit pixels; linePad in pixels.
void convert16BitTo16Bit(const void* in, void* out, int32_t width, int32_t height, int32_t linePad,
                         bool flip);
// Row copies of 24-bit pixels; linePad in bytes; swapRedBlue swaps each pixel's first and third byte.
void convert24BitTo24Bit(const void* in, void* out, int32_t width, int32_t height, int32_t linePad, bool flip,
                         bool swapRedBlue);
// Row copies of 32-bit pixels; linePad in pixels.
void convert32BitTo32Bit(const void* in, void* out, int32_t width, int32_t height, int32_t linePad,
                         bool flip);
// Nearest-neighbour resampling of a width x height A1R5G5B5 area to newWidth x newHeight
// A8R8G8B8: alpha 0x80 when bit 15 is set, else 0; channels shifted without replication.
void resizeA1R5G5B5ToA8R8G8B8(const void* in, int32_t width, int32_t height, void* out, int32_t newWidth,
                              int32_t newHeight, bool flip);

// Reorders of the channels of one format, over a rectangle or in place.
enum EPixelReorder : uint32_t {
    // Alpha bit moved to bit 0.
    PIXEL_REORDER_A1R5G5B5_TO_R5G5B5A1 = 0,
    // Alpha nibble moved to the low nibble.
    PIXEL_REORDER_A4R4G4B4_TO_R4G4B4A4 = 1,
    PIXEL_REORDER_R5G6B5_SWAP_RED_BLUE = 2,
    // The first and third byte of every pixel swapped.
    PIXEL_REORDER_R8G8B8_SWAP_RED_BLUE = 3,
    PIXEL_REORDER_A8R8G8B8_SWAP_RED_BLUE = 4,
};

// Reorders the pixels of in into out (rows pitch bytes apart on each side), both clipped to the
// smaller width and height; an unknown reorder writes nothing.
void reorderPixels(uint32_t reorder, const void* in, const core::CSize& inSize, int32_t inPitch, void* out,
                   const core::CSize& outSize, int32_t outPitch);
// Reorders width x height pixels in place, rows pitch bytes apart; an unknown reorder does nothing.
void reorderPixelsInPlace(uint32_t reorder, void* data, int32_t width, int32_t height, int32_t pitch);

} // namespace video
} // namespace tov

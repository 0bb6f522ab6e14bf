#pragma once

#include "engine/core/Color.h"
#include "engine/core/MathTypes.h"
#include "engine/io/ContentObject.h"

#include <cstdint>

namespace tov {
namespace video {

// A picture in main memory in one of the formats A1R5G5B5, A4R4G4B4, R5G6B5, R8G8B8 and
// A8R8G8B8 (EColorFormat), rows without gaps. The content object of type 'imag', shared by
// content requests. Sizes are bounded: an image wider or higher than MAX_SIDE pixels, or of a
// negative size, is not made; it stays empty (0 x 0, no pixels) and logs an ERR line, so callers
// test getData for null.
class CSoftwareImage : public content::IContentObject {
public:
    static constexpr int32_t MAX_SIDE = 16384;

    // A new image with its own pixels, all 0.
    CSoftwareImage(const content::CCreationParams& params, uint32_t format, const core::CSize& size);
    // An image over the caller's pixels (useInPlace: adopted, not copied; deletePixels: freed with
    // delete[] when the image dies) or a copy of them (the copy is always the image's own and is
    // freed with it). Null pixels give the image pixels of its own, all 0.
    CSoftwareImage(const content::CCreationParams& params, uint32_t format, const core::CSize& size,
                   void* pixels, bool useInPlace, bool deletePixels);
    // The source converted to format (pixels the conversion cannot make stay 0); null gives an
    // empty image.
    CSoftwareImage(const content::CCreationParams& params, uint32_t format, const CSoftwareImage* source);
    // A copy of source's rectangle at position of the given size, in source's format (pixels
    // outside source stay 0); null gives an empty image.
    CSoftwareImage(const content::CCreationParams& params, const CSoftwareImage* source,
                   const core::CPoint2d& position, const core::CSize& size);

    // 'imag'.
    uint32_t getContentType() const override;

    // The pixels (pitch x height bytes), owned by the image; null for an empty image.
    void* getData() const { return m_pixels; }
    const core::CSize& getSize() const { return m_size; }
    uint32_t getColorFormat() const { return m_colorFormat; }
    // 16 for formats 0 to 2, 24 for 3, 32 for 4, 0 for any other value.
    uint32_t getBitsPerPixel() const { return m_bitsPerPixel; }
    int32_t getBytesPerPixel() const { return m_bytesPerPixel; }
    // Bytes per row: width x bytes per pixel.
    int32_t getPitch() const { return m_pitch; }
    uint32_t getRedMask() const { return m_redMask; }
    uint32_t getGreenMask() const { return m_greenMask; }
    uint32_t getBlueMask() const { return m_blueMask; }
    uint32_t getAlphaMask() const { return m_alphaMask; }
    // A flag of the engine's own image files, carried by the converting and part constructors.
    bool getImageFlag() const { return m_imageFlag; }
    void setImageFlag(bool on) { m_imageFlag = on; }

    // The pixel converted to A8R8G8B8 (R8G8B8 with alpha 255); 0 outside the image.
    CColor getPixel(uint32_t x, uint32_t y) const;
    // Writes color converted to the image's format; nothing outside the image.
    void setPixel(uint32_t x, uint32_t y, const CColor& color);
    // Every pixel becomes color converted to the image's format.
    void fill(const CColor& color);
    // Copies the whole image into destination at position, converting; false when nothing was drawn.
    bool copyTo(CSoftwareImage* destination, const core::CPoint2d& position) const;
    // Copies sourceRect of this image to position in destination, within clip (null: all of it).
    bool copyToRect(CSoftwareImage* destination, const core::CPoint2d& position,
                    const core::CRect<int32_t>& sourceRect, const core::CRect<int32_t>* clip) const;
    // Alpha blends sourceRect over destination at position, modulated by color unless it is
    // 0xFFFFFFFF, within clip (null: all of it).
    bool copyToWithAlpha(CSoftwareImage* destination, const core::CPoint2d& position,
                         const core::CRect<int32_t>& sourceRect, const CColor& color,
                         const core::CRect<int32_t>* clip) const;
    // Fills rect with color, blending when its alpha is below 255.
    bool fillRect(const core::CRect<int32_t>& rect, const CColor& color);
    // Copies the image into target pixels of width x height in format (pitch bytes per row, 0:
    // width x the format's bytes per pixel), converting; only the image's own area is written.
    // Nothing for a null target, a target smaller than the image or a pitch too short for its rows.
    void copyToBuffer(void* target, int32_t width, int32_t height, uint32_t format, int32_t pitch = 0) const;
    // Copies the image into target pixels of width x height in format by nearest-neighbour
    // sampling (pitch as copyToBuffer; nothing when it is too short for width pixels or the pair of
    // formats has no row converter); a same-format, same-size copy zeroes the rest of each row.
    void copyToScaled(void* target, int32_t width, int32_t height, uint32_t format, int32_t pitch = 0) const;
    // copyTo at (0, 0) when the sizes are equal, else copyToScaled into destination; null: nothing.
    void copyToImageScaled(CSoftwareImage* destination) const;
    // A line from start towards end (end itself not drawn), clipped to the image, on A1R5G5B5 and
    // A8R8G8B8 images; blended when the colour's alpha is below 255.
    void drawLine(const core::CPoint2d& start, const core::CPoint2d& end, const CColor& color);
    // The outline of the ellipse around centre with the radii, one setPixel per point; radii
    // below 0 or above MAX_SIDE draw nothing.
    void drawEllipse(const core::CPoint2d& centre, const core::CPoint2d& radii, const CColor& color);
    // The filled ellipse, one horizontal drawLine per row (each line's end pixel not drawn); radii
    // as drawEllipse.
    void fillEllipse(const core::CPoint2d& centre, const core::CPoint2d& radii, const CColor& color);
    // Inverts every pixel: all 32 bits withAlpha, else red, green and blue.
    void invert(bool withAlpha);
    // Scales into destination by averaging blocks of pixels, each channel raised by bias and
    // clamped to 0 to 255; null: nothing.
    void copyToScaledAveraged(CSoftwareImage* destination, int32_t bias) const;

protected:
    ~CSoftwareImage() override;

private:
    // The masks, sizes and pitch of the format; false when the size is refused.
    bool setUp(uint32_t format, const core::CSize& size);
    // Allocates the image's own zeroed pixels; false, leaving the image empty, when they cannot be had.
    bool allocatePixels();
    void makeEmpty();
    uint8_t* getPixelAddress(uint32_t x, uint32_t y) const;

    uint8_t* m_pixels = nullptr;
    core::CSize m_size;
    uint32_t m_bitsPerPixel = 0;
    int32_t m_bytesPerPixel = 0;
    int32_t m_pitch = 0;
    uint32_t m_colorFormat = 0;
    bool m_imageFlag = false;
    bool m_deletePixels = true;
    uint32_t m_redMask = 0;
    uint32_t m_greenMask = 0;
    uint32_t m_blueMask = 0;
    uint32_t m_alphaMask = 0;
};

} // namespace video
} // namespace tov

/*
 * Keeps an image's pixels in system memory in one of five colour formats and draws on, copies,
 * converts and scales them. Every constructor first has setUp fix the format, masks, size and row
 * pitch, and then adopts the caller's buffer or gets a zeroed one from allocatePixels. When either
 * step fails the image ends up empty, with null pixels and zero size, a state the other methods
 * take as nothing to do. Copies between images and rectangle fills go through Blit, copies to raw
 * memory through row converters, and single pixels through helpers that translate to and from
 * A8R8G8B8. Lines write straight to the pixel memory after clipping, and ellipses are built from
 * setPixel or drawLine calls.
 */
#include "engine/video/SoftwareImage.h"

#include "engine/core/Logger.h"
#include "engine/video/Blitter.h"
#include "engine/video/ColorConverter.h"
#include "engine/video/PixelMemory.h"

#include <cmath>
#include <cstring>
#include <new>

namespace tov {
namespace video {

namespace {

// The colour's pixel in a 16-bit or 32-bit format, or the A8R8G8B8 value itself otherwise.
uint32_t colorToPixel(uint32_t format, uint32_t argb) {
    switch (format) {
    case COLOR_FORMAT_A1R5G5B5:
        return convertPixelA8R8G8B8ToA1R5G5B5(argb);
    case COLOR_FORMAT_A4R4G4B4:
        return convertPixelA8R8G8B8ToA4R4G4B4(argb);
    case COLOR_FORMAT_R5G6B5:
        return convertPixelA8R8G8B8ToR5G6B5(argb);
    default:
        return argb;
    }
}

void writePixel(uint32_t format, uint8_t* p, uint32_t argb) {
    // The caller has to pass an address with room for a whole pixel of the format. A format
    // outside the five writes nothing.
    switch (format) {
    case COLOR_FORMAT_A1R5G5B5:
    case COLOR_FORMAT_A4R4G4B4:
    case COLOR_FORMAT_R5G6B5:
        writePixel16(p, colorToPixel(format, argb));
        break;
    case COLOR_FORMAT_R8G8B8:
        writePixel24(p, argb);
        break;
    case COLOR_FORMAT_A8R8G8B8:
        writePixel32(p, argb);
        break;
    default:
        break;
    }
}

uint32_t readPixel(uint32_t format, const uint8_t* p) {
    switch (format) {
    case COLOR_FORMAT_A1R5G5B5:
        return convertPixelA1R5G5B5ToA8R8G8B8(readPixel16(p));
    case COLOR_FORMAT_A4R4G4B4:
        return convertPixelA4R4G4B4ToA8R8G8B8(readPixel16(p));
    case COLOR_FORMAT_R5G6B5:
        return convertPixelR5G6B5ToA8R8G8B8(readPixel16(p));
    case COLOR_FORMAT_R8G8B8:
        // This format stores no alpha, so the pixel is reported as opaque; otherwise a copy into a
        // format with alpha would come out fully transparent.
        return 0xFF000000u | readPixel24(p);
    case COLOR_FORMAT_A8R8G8B8:
        return readPixel32(p);
    default:
        return 0;
    }
}

void logSizeError(const char* text, const core::CSize& size) {
    core::getLogger()->log(text + core::CString(size.width) + " x " + core::CString(size.height),
                           core::LOG_ERROR);
}

// The points of the midpoint walk of an ellipse's first quadrant (x, y >= 0 from the centre),
// in 64 bits and scaled by 4 so that the half-pixel terms stay whole.
template <class Visit> void walkEllipse(int64_t rx, int64_t ry, Visit visit) {
    // Beyond an image's largest side the decision terms would overflow 64 bits.
    if (rx < 0 || ry < 0 || rx > CSoftwareImage::MAX_SIDE || ry > CSoftwareImage::MAX_SIDE) {
        return;
    }
    const int64_t rx2 = rx * rx;
    const int64_t ry2 = ry * ry;
    int64_t x = 0;
    int64_t y = ry;
    // Four times the ellipse equation at the midpoint (1, ry - 1/2) between the two candidate next
    // pixels: negative means the midpoint lies inside, so y stays. For rx = 2, ry = 1 it is 4 - 16
    // + 4 = -8, and the walk visits (0,1), (1,1) and (2,0).
    int64_t decision = 4 * ry2 - 4 * rx2 * ry + rx2;
    // On the flat part of the arc x advances on each pass and y drops only when the midpoint is
    // not inside. The loop ends where the slope reaches 45 degrees, since beyond it a step in x
    // could skip rows.
    while (ry2 * x < rx2 * y) {
        visit(x, y);
        ++x;
        if (decision < 0) {
            decision += 4 * ry2 * (2 * x + 1);
        } else {
            --y;
            decision += 4 * ry2 * (2 * x + 1) - 8 * rx2 * y;
        }
    }
    // The test is set up afresh for the steep part, now at the midpoint (x + 1/2, y - 1), because
    // from here y moves on each pass and x is the one in question.
    decision = ry2 * (2 * x + 1) * (2 * x + 1) + 4 * rx2 * (y - 1) * (y - 1) - 4 * rx2 * ry2;
    // Runs down to and including y = 0. With rx = 0 the first loop makes no pass, and this one
    // walks straight down from (0, ry) to (0, 0).
    while (y >= 0) {
        visit(x, y);
        --y;
        if (decision > 0) {
            decision += 4 * rx2 * (1 - 2 * y);
        } else {
            ++x;
            decision += 8 * ry2 * x + 4 * rx2 * (1 - 2 * y);
        }
    }
}

// Points far outside the image become coordinates that setPixel and drawLine refuse or clip.
int32_t toCoordinate(int64_t value) {
    // Half the 32-bit range is used so that the difference of two clamped coordinates still fits
    // in 32 bits. A value of 2000000000 becomes 1073741823.
    return value < INT32_MIN / 2 ? INT32_MIN / 2 : value > INT32_MAX / 2 ? INT32_MAX / 2 : int32_t(value);
}

} // namespace

CSoftwareImage::CSoftwareImage(const content::CCreationParams& params, uint32_t format,
                               const core::CSize& size)
    : IContentObject(params, content::CONTENT_FLAG_SHARE) {
    // Pixels are allocated only for an accepted size, and they start as zero.
    if (setUp(format, size)) {
        allocatePixels();
    }
}

CSoftwareImage::CSoftwareImage(const content::CCreationParams& params, uint32_t format,
                               const core::CSize& size, void* pixels, bool useInPlace, bool deletePixels)
    : IContentObject(params, content::CONTENT_FLAG_SHARE) {
    uint8_t* callerPixels = static_cast<uint8_t*>(pixels);
    if (!setUp(format, size)) {
        // The caller handed the buffer over: it is freed even though no image is made over it.
        if (useInPlace && deletePixels) {
            delete[] callerPixels;
        }
        return;
    }
    // A null buffer cannot be used in place, so that case falls through to an allocated, zeroed
    // image.
    if (useInPlace && callerPixels) {
        // From here the buffer must live as long as the image. With deletePixels set the
        // destructor releases it with delete[] as uint8_t, so it must come from a matching new[];
        // without it the caller still has to free it.
        m_pixels = callerPixels;
        m_deletePixels = deletePixels;
        return;
    }
    // A copy is the image's own whatever the flag says: nothing else could free it.
    if (allocatePixels() && callerPixels) {
        // Reads the buffer as rows of exactly width times bytes per pixel, without padding between
        // them.
        std::memcpy(m_pixels, callerPixels, size_t(m_pitch) * size_t(m_size.height));
    }
}

CSoftwareImage::CSoftwareImage(const content::CCreationParams& params, uint32_t format,
                               const CSoftwareImage* source)
    : IContentObject(params, content::CONTENT_FLAG_SHARE) {
    if (!source) {
        // Without a source the image still gets its format and masks, but has zero size and no
        // pixels.
        setUp(format, core::CSize());
        return;
    }
    m_imageFlag = source->m_imageFlag;
    if (setUp(format, source->getSize()) && allocatePixels()) {
        // The blit also converts when the source's format differs from the one asked for.
        Blit(BLIT_COPY, this, nullptr, nullptr, source, nullptr, 0);
    }
}

CSoftwareImage::CSoftwareImage(const content::CCreationParams& params, const CSoftwareImage* source,
                               const core::CPoint2d& position, const core::CSize& size)
    : IContentObject(params, content::CONTENT_FLAG_SHARE) {
    if (!source) {
        setUp(COLOR_FORMAT_A1R5G5B5, core::CSize());
        return;
    }
    m_imageFlag = source->m_imageFlag;
    if (setUp(source->getColorFormat(), size) && allocatePixels()) {
        // The rectangle is in the source's coordinates and lands at this image's top-left corner.
        // The buffer was zeroed on allocation, so whatever the blit does not write stays 0.
        const core::CRect<int32_t> part(position, size);
        Blit(BLIT_COPY, this, nullptr, nullptr, source, &part, 0);
    }
}

CSoftwareImage::~CSoftwareImage() {
    // The flag is what separates the image's own or handed-over pixels from a buffer that was only
    // lent to it.
    if (m_deletePixels) {
        delete[] m_pixels;
    }
}

uint32_t CSoftwareImage::getContentType() const {
    return content::makeContentType("imag");
}

bool CSoftwareImage::setUp(uint32_t format, const core::CSize& size) {
    // The format, masks and pixel size are set before the size is checked, so even an image
    // refused for its size reports its format.
    m_colorFormat = format;
    switch (format) {
    case COLOR_FORMAT_A1R5G5B5:
        m_redMask = 0x7C00;
        m_greenMask = 0x03E0;
        m_blueMask = 0x001F;
        m_alphaMask = 0x8000;
        break;
    case COLOR_FORMAT_A4R4G4B4:
        m_redMask = 0x0F00;
        m_greenMask = 0x00F0;
        m_blueMask = 0x000F;
        m_alphaMask = 0xF000;
        break;
    case COLOR_FORMAT_R5G6B5:
        m_redMask = 0xF800;
        m_greenMask = 0x07E0;
        m_blueMask = 0x001F;
        m_alphaMask = 0;
        break;
    case COLOR_FORMAT_R8G8B8:
    case COLOR_FORMAT_A8R8G8B8:
        m_redMask = 0xFF0000;
        m_greenMask = 0xFF00;
        m_blueMask = 0xFF;
        m_alphaMask = format == COLOR_FORMAT_A8R8G8B8 ? 0xFF000000u : 0u;
        break;
    default:
        break;
    }
    m_bitsPerPixel = video::getBitsPerPixel(format);
    m_bytesPerPixel = int32_t(m_bitsPerPixel / 8);
    // A width or height of zero is accepted. The upper limit keeps the byte counts and the ellipse
    // arithmetic in range.
    if (size.width < 0 || size.height < 0 || size.width > MAX_SIDE || size.height > MAX_SIDE) {
        logSizeError("Image size out of range: ", size);
        makeEmpty();
        return false;
    }
    m_size = size;
    // Rows are packed without alignment padding: an R8G8B8 image 5 pixels wide has a pitch of 15
    // bytes. The copying code relies on this when it takes the pitch as the length of a row's
    // data.
    m_pitch = size.width * m_bytesPerPixel;
    return true;
}

bool CSoftwareImage::allocatePixels() {
    // At most 16384 x 4 x 16384 bytes: the product is taken in 64 bits.
    const size_t bytes = size_t(m_pitch) * size_t(m_size.height);
    // The nothrow form gives null instead of an exception, and the trailing parentheses zero the
    // bytes. For a zero-sized image the result is still a non-null pointer, so non-null pixels
    // alone do not prove that there is a pixel to touch.
    m_pixels = new (std::nothrow) uint8_t[bytes]();
    m_deletePixels = true;
    if (!m_pixels) {
        // Logged before makeEmpty, which clears the size the message reports.
        logSizeError("Out of memory for an image of ", m_size);
        makeEmpty();
        return false;
    }
    return true;
}

void CSoftwareImage::makeEmpty() {
    // Only drops the pointer and frees nothing, so it must not be called while the image owns a
    // buffer.
    m_pixels = nullptr;
    m_size = core::CSize();
    m_pitch = 0;
}

uint8_t* CSoftwareImage::getPixelAddress(uint32_t x, uint32_t y) const {
    // Makes no checks; the caller must have made sure of the pixels and the range. In a 16-bit
    // image 100 pixels wide, (3, 2) is at byte 2 * 200 + 3 * 2 = 406.
    return m_pixels + size_t(y) * size_t(m_pitch) + size_t(x) * size_t(m_bytesPerPixel);
}

CColor CSoftwareImage::getPixel(uint32_t x, uint32_t y) const {
    // The coordinates are unsigned, so a negative value converted by the caller becomes huge and
    // fails the same comparison. Outside the image the result is 0, transparent black.
    if (!m_pixels || x >= uint32_t(m_size.width) || y >= uint32_t(m_size.height)) {
        return CColor(0u);
    }
    return CColor(readPixel(m_colorFormat, getPixelAddress(x, y)));
}

void CSoftwareImage::setPixel(uint32_t x, uint32_t y, const CColor& color) {
    if (!m_pixels || x >= uint32_t(m_size.width) || y >= uint32_t(m_size.height)) {
        return;
    }
    // Overwrites the pixel, alpha included; nothing is blended here, unlike in drawLine.
    writePixel(m_colorFormat, getPixelAddress(x, y), color.color);
}

void CSoftwareImage::fill(const CColor& color) {
    // With zero bytes per pixel the loop below would never advance.
    if (!m_pixels || m_bytesPerPixel == 0) {
        return;
    }
    // Every pixel, R8G8B8 byte by byte included, and the last one of an odd 16-bit count.
    uint8_t* end = m_pixels + size_t(m_pitch) * size_t(m_size.height);
    for (uint8_t* p = m_pixels; p < end; p += m_bytesPerPixel) {
        writePixel(m_colorFormat, p, color.color);
    }
}

bool CSoftwareImage::copyTo(CSoftwareImage* destination, const core::CPoint2d& position) const {
    return Blit(BLIT_COPY, destination, nullptr, &position, this, nullptr, 0);
}

bool CSoftwareImage::copyToRect(CSoftwareImage* destination, const core::CPoint2d& position,
                                const core::CRect<int32_t>& sourceRect,
                                const core::CRect<int32_t>* clip) const {
    return Blit(BLIT_COPY, destination, clip, &position, this, &sourceRect, 0);
}

bool CSoftwareImage::copyToWithAlpha(CSoftwareImage* destination, const core::CPoint2d& position,
                                     const core::CRect<int32_t>& sourceRect, const CColor& color,
                                     const core::CRect<int32_t>* clip) const {
    // Opaque white would leave each source pixel unchanged when multiplied in, so the operation
    // without modulation is chosen for it.
    const int32_t operation = color.color == 0xFFFFFFFFu ? BLIT_ALPHA_BLEND : BLIT_ALPHA_BLEND_MODULATED;
    return Blit(operation, destination, clip, &position, this, &sourceRect, color.color);
}

bool CSoftwareImage::fillRect(const core::CRect<int32_t>& rect, const CColor& color) {
    // Without a source image only the rectangle's size is read (in 64 bits, so any rectangle will do).
    const core::CPoint2d corner(rect.x1, rect.y1);
    // An alpha below 255 blends the colour over what is there; a full one overwrites it.
    const int32_t operation = color.getAlpha() < 255 ? BLIT_BLEND_COLOR : BLIT_FILL;
    return Blit(operation, this, nullptr, &corner, nullptr, &rect, color.color);
}

void CSoftwareImage::copyToBuffer(void* target, int32_t width, int32_t height, uint32_t format,
                                  int32_t pitch) const {
    // The target may be larger than the image but not smaller, as nothing is scaled or cropped
    // here. What lies beyond the image's width and height is left as it was.
    if (!target || !m_pixels || width <= 0 || height <= 0 || width < m_size.width || height < m_size.height) {
        return;
    }
    const int32_t targetBytesPerPixel = int32_t(video::getBitsPerPixel(format) / 8);
    // A pitch of 0 stands for tightly packed rows of the target's width, not of the image's.
    if (pitch == 0) {
        pitch = width * targetBytesPerPixel;
    }
    // A row that does not hold the image's width would run into the next one.
    if (pitch < m_size.width * targetBytesPerPixel) {
        return;
    }
    uint8_t* out = static_cast<uint8_t*>(target);
    if (format == m_colorFormat) {
        // Equal pitches allow one copy of the whole block. Otherwise each row is copied by itself,
        // and the target's bytes after it stay untouched.
        if (pitch == m_pitch) {
            std::memcpy(out, m_pixels, size_t(m_pitch) * size_t(m_size.height));
        } else {
            for (int32_t y = 0; y < m_size.height; ++y) {
                std::memcpy(out + size_t(y) * size_t(pitch), m_pixels + size_t(y) * size_t(m_pitch),
                            size_t(m_pitch));
            }
        }
        return;
    }
    const TRowConverter converter = findRowConverter(m_colorFormat, format);
    // When there is no converter for this pair of formats the target is left unwritten.
    if (!converter) {
        return;
    }
    for (int32_t y = 0; y < m_size.height; ++y) {
        converter(m_pixels + size_t(y) * size_t(m_pitch), m_size.width, out + size_t(y) * size_t(pitch));
    }
}

void CSoftwareImage::copyToScaled(void* target, int32_t width, int32_t height, uint32_t format,
                                  int32_t pitch) const {
    if (!target || !m_pixels || width <= 0 || height <= 0 || m_size.width == 0 || m_size.height == 0) {
        return;
    }
    const int32_t targetBytesPerPixel = int32_t(video::getBitsPerPixel(format) / 8);
    if (pitch == 0) {
        pitch = width * targetBytesPerPixel;
    }
    // The scaled rows fill the target's full width, so here the pitch is held against that width
    // and not the image's.
    if (pitch < width * targetBytesPerPixel) {
        return;
    }
    uint8_t* out = static_cast<uint8_t*>(target);
    if (format == m_colorFormat && width == m_size.width && height == m_size.height) {
        if (pitch == m_pitch) {
            std::memcpy(out, m_pixels, size_t(m_pitch) * size_t(m_size.height));
        } else {
            for (int32_t y = 0; y < height; ++y) {
                uint8_t* row = out + size_t(y) * size_t(pitch);
                std::memcpy(row, m_pixels + size_t(y) * size_t(m_pitch), size_t(m_pitch));
                // This path clears the padding at the end of each target row, which copyToBuffer
                // leaves alone.
                std::memset(row + m_pitch, 0, size_t(pitch - m_pitch));
            }
        }
        return;
    }
    const TRowConverter converter = findRowConverter(m_colorFormat, format);
    if (!converter) {
        return;
    }
    // Nearest-pixel scaling: each target pixel takes the source pixel at the truncated position.
    // From 100 to 40 columns the step is 2.5, so target column 3 reads source column int(7.5) = 7.
    const float stepX = float(m_size.width) / float(width);
    const float stepY = float(m_size.height) / float(height);
    float sourceY = 0.0f;
    for (int32_t y = 0; y < height; ++y) {
        // The accumulated float may drift past the last row or column of a large image.
        const int32_t row = core::min(int32_t(sourceY), m_size.height - 1);
        const uint8_t* sourceRow = m_pixels + size_t(row) * size_t(m_pitch);
        uint8_t* targetRow = out + size_t(y) * size_t(pitch);
        float sourceX = 0.0f;
        for (int32_t x = 0; x < width; ++x) {
            const int32_t column = core::min(int32_t(sourceX), m_size.width - 1);
            // The row converter is run on a single pixel, as neighbouring target pixels may come
            // from source pixels that are not adjacent.
            converter(sourceRow + size_t(column) * size_t(m_bytesPerPixel), 1,
                      targetRow + size_t(x) * size_t(targetBytesPerPixel));
            sourceX += stepX;
        }
        sourceY += stepY;
    }
}

void CSoftwareImage::copyToImageScaled(CSoftwareImage* destination) const {
    if (!destination) {
        return;
    }
    // Equal sizes go through the blitter; otherwise the scaled pixels are written directly into
    // the destination's own buffer, using its format and pitch.
    if (destination->getSize().width == m_size.width && destination->getSize().height == m_size.height) {
        copyTo(destination, core::CPoint2d(0, 0));
    } else {
        copyToScaled(destination->getData(), destination->getSize().width, destination->getSize().height,
                     destination->getColorFormat(), destination->getPitch());
    }
}

void CSoftwareImage::drawLine(const core::CPoint2d& start, const core::CPoint2d& end, const CColor& color) {
    // Lines are drawn in these two formats only; in the others the call does nothing, and so does
    // fillEllipse, which draws its rows with it.
    if (!m_pixels || m_size.width == 0 || m_size.height == 0 ||
        (m_colorFormat != COLOR_FORMAT_A1R5G5B5 && m_colorFormat != COLOR_FORMAT_A8R8G8B8)) {
        return;
    }
    const core::CRect<int32_t> edges = getLastPixelRect(*this);
    // One bit for each side the point lies beyond: 4 left, 8 right, 2 above, 1 below. The edges
    // themselves count as inside, so a code of 0 means a pixel of the image.
    auto outcode = [&edges](int64_t x, int64_t y) {
        return (x < edges.x1 ? 4 : 0) | (x > edges.x2 ? 8 : 0) | (y < edges.y1 ? 2 : 0) |
               (y > edges.y2 ? 1 : 0);
    };
    // Widened to 64 bits because the difference of two 32-bit coordinates, and still more its
    // product with another, may not fit in 32.
    int64_t x0 = start.x, y0 = start.y, x1 = end.x, y1 = end.y;
    int code0 = outcode(x0, y0);
    int code1 = outcode(x1, y1);
    // Each pass puts one end on an edge; a handful of passes settles any line.
    for (int pass = 0; (code0 | code1) != 0; ++pass) {
        // A bit shared by both ends means the whole line lies beyond one side. This also keeps the
        // divisions below from dividing by zero: the end being moved is outside a side the other
        // end is not, so they differ in that coordinate.
        if ((code0 & code1) != 0 || pass == 8) {
            return;
        }
        const bool moveStart = code0 != 0;
        const int code = moveStart ? code0 : code1;
        int64_t x, y;
        if (code & 2) {
            y = edges.y1;
            x = x0 + (x1 - x0) * (y - y0) / (y1 - y0);
        } else if (code & 1) {
            y = edges.y2;
            x = x0 + (x1 - x0) * (y - y0) / (y1 - y0);
        } else if (code & 8) {
            x = edges.x2;
            y = y0 + (y1 - y0) * (x - x0) / (x1 - x0);
        } else {
            // With x1 of the edges at 0, a line from (-4, 2) to (4, 6) gets its start moved to x =
            // 0, y = 2 + 4 * 4 / 8 = 4.
            x = edges.x1;
            y = y0 + (y1 - y0) * (x - x0) / (x1 - x0);
        }
        if (moveStart) {
            x0 = x;
            y0 = y;
            code0 = outcode(x0, y0);
        } else {
            x1 = x;
            y1 = y;
            code1 = outcode(x1, y1);
        }
    }

    const uint32_t argb = color.color;
    const uint32_t alpha = color.getAlpha();
    const bool sixteen = m_colorFormat == COLOR_FORMAT_A1R5G5B5;
    const uint32_t color16 = convertPixelA8R8G8B8ToA1R5G5B5(argb);
    const uint32_t weight = getAlphaWeight(alpha);
    // Uses the unchecked address, which holds because both ends are inside after clipping and the
    // walk stays between them.
    auto plot = [&](int64_t x, int64_t y) {
        uint8_t* p = getPixelAddress(uint32_t(x), uint32_t(y));
        if (sixteen) {
            if (alpha == 255) {
                writePixel16(p, color16);
            } else {
                // The 16-bit blend takes an eighth of the weight. If that comes to 0 the alpha bit
                // is not forced on, so a nearly transparent line does not make a transparent pixel
                // opaque.
                const uint32_t w = weight >> 3;
                writePixel16(p, interpolateA1R5G5B5(color16, readPixel16(p), w) | (w != 0 ? 0x8000u : 0u));
            }
        } else if (alpha == 255) {
            writePixel32(p, argb);
        } else {
            writePixel32(p, interpolateA8R8G8B8(argb, readPixel32(p), weight) | (alpha << 24));
        }
    };

    const int64_t dx = x1 - x0;
    const int64_t dy = y1 - y0;
    const int64_t stepX = dx < 0 ? -1 : 1;
    const int64_t stepY = dy < 0 ? -1 : 1;
    const int64_t major = dx < 0 ? -dx : dx;
    const int64_t minor = dy < 0 ? -dy : dy;
    // The names major and minor stand for the horizontal and vertical distances whatever their
    // sizes; longer and shorter hold the sorted pair the walk uses.
    const bool alongX = major >= minor;
    const int64_t longer = alongX ? major : minor;
    const int64_t shorter = alongX ? minor : major;
    int64_t error = 2 * shorter - longer;
    int64_t x = x0;
    int64_t y = y0;
    // Steps once along the longer axis per pass and sideways when the error is not negative. The
    // end point is not plotted, so a line whose ends coincide draws nothing. From (0,0) to (4,2)
    // the error starts at 0 and the pixels are (0,0), (1,1), (2,1) and (3,2).
    for (int64_t i = 0; i < longer; ++i) {
        plot(x, y);
        if (error >= 0) {
            if (alongX) {
                y += stepY;
            } else {
                x += stepX;
            }
            error -= 2 * longer;
        }
        error += 2 * shorter;
        if (alongX) {
            x += stepX;
        } else {
            y += stepY;
        }
    }
}

void CSoftwareImage::drawEllipse(const core::CPoint2d& centre, const core::CPoint2d& radii,
                                 const CColor& color) {
    // Each point of the quadrant is mirrored into the other three. On the axes the mirrored points
    // coincide, which does no harm because setPixel overwrites instead of blending.
    walkEllipse(radii.x, radii.y, [&](int64_t x, int64_t y) {
        // setPixel refuses what lies outside, negative coordinates included.
        setPixel(uint32_t(centre.x + x), uint32_t(centre.y + y), color);
        setPixel(uint32_t(centre.x - x), uint32_t(centre.y + y), color);
        setPixel(uint32_t(centre.x + x), uint32_t(centre.y - y), color);
        setPixel(uint32_t(centre.x - x), uint32_t(centre.y - y), color);
    });
}

void CSoftwareImage::fillEllipse(const core::CPoint2d& centre, const core::CPoint2d& radii,
                                 const CColor& color) {
    auto drawRows = [&](int64_t x, int64_t y) {
        const int32_t left = toCoordinate(centre.x - x);
        const int32_t right = toCoordinate(centre.x + x);
        const int32_t below = toCoordinate(centre.y + y);
        const int32_t above = toCoordinate(centre.y - y);
        drawLine(core::CPoint2d(left, below), core::CPoint2d(right, below), color);
        // The row through the centre is its own mirror image; drawing it twice would blend a
        // translucent colour twice.
        if (above != below) {
            drawLine(core::CPoint2d(left, above), core::CPoint2d(right, above), color);
        }
    };
    // The walk visits a row once per step along it; x only grows, so the last visit is the widest.
    int64_t rowX = 0;
    // No visited row is negative, so -1 marks that there is no row waiting to be drawn yet.
    int64_t rowY = -1;
    walkEllipse(radii.x, radii.y, [&](int64_t x, int64_t y) {
        // A row is drawn only once the walk has left it. For radii (2, 1) the visits (0,1) and
        // (1,1) give one pair of rows with x = 1, drawn when (2,0) arrives.
        if (y != rowY && rowY >= 0) {
            drawRows(rowX, rowY);
        }
        rowX = x;
        rowY = y;
    });
    // The walk ends on the last row without a change of y to trigger it, so that row is drawn
    // here.
    if (rowY >= 0) {
        drawRows(rowX, rowY);
    }
}

void CSoftwareImage::invert(bool withAlpha) {
    // Without alpha the top byte of the mask is 0 and the pixel's alpha survives: 0x80FF0010
    // becomes 0x8000FFEF.
    const uint32_t mask = withAlpha ? 0xFFFFFFFFu : 0x00FFFFFFu;
    for (int32_t y = 0; y < m_size.height; ++y) {
        for (int32_t x = 0; x < m_size.width; ++x) {
            // Going through getPixel and setPixel inverts the A8R8G8B8 value and converts it back,
            // so one loop serves each of the formats.
            setPixel(uint32_t(x), uint32_t(y), CColor(getPixel(uint32_t(x), uint32_t(y)).color ^ mask));
        }
    }
}

void CSoftwareImage::copyToScaledAveraged(CSoftwareImage* destination, int32_t bias) const {
    // Also guards the divisions below against a zero destination size.
    if (!destination || destination->getSize().width <= 0 || destination->getSize().height <= 0) {
        return;
    }
    const float stepX = float(m_size.width) / float(destination->getSize().width);
    const float stepY = float(m_size.height) / float(destination->getSize().height);
    // Rounded up so that the blocks leave no source pixel out; neighbours may overlap. From 5 to 2
    // columns the step is 2.5 and the block 3 wide, covering columns 0 to 2 and then 2 to 4. When
    // enlarging, the block is a single pixel.
    const int32_t blockWidth = int32_t(std::ceil(stepX));
    const int32_t blockHeight = int32_t(std::ceil(stepY));
    int32_t shift = 0;
    // Counts the halvings that bring the block's pixel count down to 1, so a shift can replace the
    // division: a block of 2 x 2 gives a shift of 2.
    for (int64_t count = int64_t(blockWidth) * blockHeight; count > 1; count >>= 1) {
        ++shift;
    }
    for (int32_t j = 0; j < destination->getSize().height; ++j) {
        const int32_t top = int32_t(std::floor(float(j) * stepY));
        for (int32_t i = 0; i < destination->getSize().width; ++i) {
            const int32_t left = int32_t(std::floor(float(i) * stepX));
            // A block may cover the whole image, whose channel sums can exceed 32 bits.
            int64_t sums[4] = {0, 0, 0, 0};
            for (int32_t y = top; y < top + blockHeight; ++y) {
                for (int32_t x = left; x < left + blockWidth; ++x) {
                    const uint32_t argb = getPixel(uint32_t(x), uint32_t(y)).color;
                    for (int c = 0; c < 4; ++c) {
                        sums[c] += (argb >> (8 * c)) & 0xFFu;
                    }
                }
            }
            uint32_t argb = 0;
            for (int c = 0; c < 4; ++c) {
                // The bias is added to all four channels, alpha included, and the clamp keeps a
                // channel from spilling into the next. Values 10, 20, 30 and 40 sum to 100, shift
                // to 25, and with a bias of 8 give 33.
                int64_t value = (sums[c] >> shift) + bias;
                value = value < 0 ? 0 : value > 255 ? 255 : value;
                argb |= uint32_t(value) << (8 * c);
            }
            destination->setPixel(uint32_t(i), uint32_t(j), CColor(argb));
        }
    }
}

} // namespace video
} // namespace tov

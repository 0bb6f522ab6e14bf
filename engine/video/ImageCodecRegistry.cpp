/*
 * Picks a codec for an image file by walking two ordered lists, so the order of registration
 * decides which codec is asked first. Loading makes two passes over the decoders, by extension and
 * then by contents, and hands back the first image that comes out. Saving makes one pass over the
 * encoders, by path. Both lists hold one reference per entry from construction or adding until the
 * registry is destroyed.
 */
#include "engine/video/ImageCodecRegistry.h"

#include "engine/core/Paths.h"
#include "engine/io/Files.h"
#include "engine/video/EngineImageDecoders.h"
#include "engine/video/ImageCodec.h"
#include "engine/video/JpegCodec.h"
#include "engine/video/PngCodec.h"
#include "engine/video/SoftwareImage.h"

#include <vector>

namespace tov {
namespace video {

CImageCodecRegistry::CImageCodecRegistry() {
    // The registry keeps the creation references.
    m_decoders.push_back(new CJpegDecoder());
    m_decoders.push_back(new CJpgaDecoder());
    m_decoders.push_back(new CPngDecoder());
    m_decoders.push_back(new CTimgDecoder());
    m_encoders.push_back(new CJpegEncoder());
    m_encoders.push_back(new CPngEncoder());
}

CImageCodecRegistry::~CImageCodecRegistry() {
    // One release per entry balances the creation reference or the one taken when it was added; a
    // decoder added twice holds two.
    for (IImageDecoder* decoder : m_decoders) {
        decoder->release();
    }
    for (IImageEncoder* encoder : m_encoders) {
        encoder->release();
    }
}

void CImageCodecRegistry::addDecoder(IImageDecoder* decoder) {
    if (decoder) {
        decoder->addRef();
        m_decoders.push_back(decoder);
    }
}

void CImageCodecRegistry::addEncoder(IImageEncoder* encoder) {
    if (encoder) {
        encoder->addRef();
        m_encoders.push_back(encoder);
    }
}

CSoftwareImage* CImageCodecRegistry::loadImage(io::IInputFile* file,
                                               const content::CCreationParams& params) const {
    if (!file) {
        return nullptr;
    }
    core::CStringW extension = core::getFileExtension(file->getPath());
    // CJpegDecoder compares with "jpg" exactly, so "JPG" would miss this pass without the
    // lowering.
    extension.makeLower();
    // The decoders that failed on these bytes already: a second try would fail the same way after
    // the same work, an image of the stated size allocated again included.
    std::vector<bool> tried(m_decoders.size(), false);
    for (uint32_t i = 0; i < m_decoders.size(); ++i) {
        if (m_decoders[i]->acceptsExtension(extension)) {
            tried[i] = true;
            // A decoder that failed before this one may have left the position anywhere, and the
            // JPEG decode starts from the current one.
            file->seek(0, false);
            if (CSoftwareImage* image = m_decoders[i]->decode(file, params)) {
                return image;
            }
        }
    }
    // The name may lie about the contents: the other decoders look at them.
    for (uint32_t i = 0; i < m_decoders.size(); ++i) {
        IImageDecoder* decoder = m_decoders[i];
        if (tried[i]) {
            continue;
        }
        file->seek(0, false);
        if (decoder->recognizes(file)) {
            // Recognising moves the position: the JPEG check reads bytes 6 to 9, and decoding from
            // byte 10 would miss the header.
            file->seek(0, false);
            if (CSoftwareImage* image = decoder->decode(file, params)) {
                return image;
            }
        }
    }
    return nullptr;
}

bool CImageCodecRegistry::saveImage(const CSoftwareImage* image, io::IOutputFile* file,
                                    int32_t quality) const {
    if (!image || !file) {
        return false;
    }
    for (IImageEncoder* encoder : m_encoders) {
        const core::CStringW path = file->getPath();
        // The path is tested first, so an encoder that does not take it never touches the file; a
        // failed encode moves on to the next encoder.
        if (encoder->acceptsPath(path) && encoder->encode(file, image, quality)) {
            return true;
        }
    }
    return false;
}

} // namespace video
} // namespace tov

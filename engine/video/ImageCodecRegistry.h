#pragma once

#include "engine/core/Array.h"
#include "engine/core/CreationParams.h"
#include "engine/core/EventHandler.h"

#include <cstdint>

namespace tov {
namespace io {
class IInputFile;
class IOutputFile;
} // namespace io

namespace video {

class CSoftwareImage;
class IImageDecoder;
class IImageEncoder;

// Turns files into software images and back through its image decoders and encoders, asked in
// the order they were added. Reference counted; it handles no events. The engine services own
// the process's one registry.
class CImageCodecRegistry : public IEventHandler {
public:
    // Registers, in this order, the decoders for JPEG, colour-plus-alpha pairs, PNG and engine
    // images, and the encoders for JPEG and PNG.
    CImageCodecRegistry();

    // Appends decoder and adds a reference to it; null is ignored.
    void addDecoder(IImageDecoder* decoder);
    // Appends encoder and adds a reference to it; null is ignored.
    void addEncoder(IImageEncoder* encoder);

    // Decodes the caller's opened file: first by the decoders that accept its lower-cased
    // extension, then by every decoder that recognises its contents. A new image carrying params
    // with one reference for the caller; null when nothing decodes it (decoders log why).
    CSoftwareImage* loadImage(io::IInputFile* file, const content::CCreationParams& params) const;
    // Writes image into the caller's opened file with the first encoder that accepts the file's
    // path and succeeds; quality as the format reads it (JPEG: 1 to 100, 0 means 75). False
    // when no encoder wrote it or image or file is null.
    bool saveImage(const CSoftwareImage* image, io::IOutputFile* file, int32_t quality = 100) const;

protected:
    // Releases every decoder and encoder.
    ~CImageCodecRegistry() override;

private:
    core::CArray<IImageDecoder*> m_decoders;
    core::CArray<IImageEncoder*> m_encoders;
};

} // namespace video
} // namespace tov

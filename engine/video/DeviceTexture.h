#pragma once

#include "engine/core/MathTypes.h"
#include "engine/core/ReferenceCounted.h"

#include <cstdint>

namespace tov {
namespace video {

class CSoftwareImage;

// A texture that a driver made, in the driver's memory. Reference counted (count 1 for the
// driver's caller). The base driver's colour keys and image drawing use lock, unlock, the sizes,
// the colour format and the pitch; the back-ends implement every operation.
class IDeviceTexture : public virtual IReferenceCounted {
public:
    // The pixels of mip level 0 (getPitch bytes per row, getSize().height rows), owned by the
    // texture and valid until unlock; null when the texture cannot be locked.
    virtual void* lock(bool readOnly) = 0;
    // Ends the lock that lock began.
    virtual void unlock() = 0;
    // The size in pixels of the image the texture was made from.
    virtual core::CSize getSourceSize() const = 0;
    // The size in texels of the texture itself (it may be larger than its source).
    virtual core::CSize getSize() const = 0;
    // The EDriverType of the driver that made it.
    virtual uint32_t getDriverType() const = 0;
    // The texture's colour format (EColorFormat).
    virtual uint32_t getColorFormat() const = 0;
    // Bytes per row of the locked level.
    virtual uint32_t getPitch() const = 0;
    virtual bool hasMipMaps() const = 0;
    // Rebuilds the lower mip levels from level 0.
    virtual void regenerateMipMaps() = 0;
    virtual bool isRenderTarget() const = 0;
    // The image the texture was made from, held by the texture (no reference added); null when
    // it has none or has dropped it.
    virtual CSoftwareImage* getSourceImage() const = 0;
    // Releases the source image; getSourceImage gives null afterwards.
    virtual void dropSourceImage() = 0;

protected:
    ~IDeviceTexture() override = default;
};

} // namespace video
} // namespace tov

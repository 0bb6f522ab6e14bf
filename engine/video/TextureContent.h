#pragma once

#include "engine/core/MathTypes.h"
#include "engine/core/Strings.h"
#include "engine/io/ContentObject.h"

#include <cstdint>

namespace tov {
namespace video {

class IDeviceTexture;

// The content object of type 'itex': a driver texture with the path of the image it was made
// from, so that the texture can be dropped when the video driver goes and made again from the
// same image for the next driver. Shared by content requests; the default clone (null).
class CTextureContent : public content::IContentObject {
public:
    static constexpr uint32_t CONTENT_TYPE = content::CONTENT_TYPE_TEXTURE;

    // Stores imagePath and holds texture (may be null) with a reference of its own; whether later
    // textures keep their source images follows whether texture kept its own.
    CTextureContent(const content::CCreationParams& params, const core::CStringW& imagePath,
                    IDeviceTexture* texture);

    // 'itex'.
    uint32_t getContentType() const override { return CONTENT_TYPE; }

    // The driver texture, not referenced for the caller; null while no driver has made it.
    IDeviceTexture* getTexture() const { return m_texture; }
    // Holds texture (may be null) in place of the old one, which is released; a texture of a
    // content whose first texture had dropped its source image is told to drop its own.
    void setTexture(IDeviceTexture* texture);
    // The path of the file the image was read from (a ".timg" twin's own name when that opened).
    const core::CStringW& getImagePath() const { return m_imagePath; }
    // The driver texture's source and own sizes; without a driver texture (after the driver went)
    // both are the size of the image that the own content manager holds cached under the image
    // path. False, the sizes untouched, when neither is there.
    bool getSizes(core::CSize& sourceSize, core::CSize& textureSize) const;
    // Whether the first texture still held its source image when the content was built.
    bool getKeepsSourceImage() const { return m_keepsSourceImage; }

protected:
    // Releases the texture.
    ~CTextureContent() override;

private:
    IDeviceTexture* m_texture = nullptr;
    core::CStringW m_imagePath;
    bool m_keepsSourceImage = false;
};

} // namespace video
} // namespace tov

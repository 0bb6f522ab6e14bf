/*
 * Keeps a driver texture together with the path of its image, holding one reference from
 * construction or setTexture until replacement or destruction. Sizes come from the held texture
 * or, once that is gone, from the image cached under the path.
 */
#include "engine/video/TextureContent.h"

#include "engine/io/ContentManager.h"
#include "engine/video/DeviceTexture.h"
#include "engine/video/SoftwareImage.h"

namespace tov {
namespace video {

CTextureContent::CTextureContent(const content::CCreationParams& params, const core::CStringW& imagePath,
                                 IDeviceTexture* texture)
    : IContentObject(params, content::CONTENT_FLAG_SHARE),
      m_texture(IReferenceCounted::addRefIfNotNull(texture)), m_imagePath(imagePath),
      m_keepsSourceImage(texture != nullptr && texture->getSourceImage() != nullptr) {}

CTextureContent::~CTextureContent() {
    releaseAndClear(m_texture);
}

void CTextureContent::setTexture(IDeviceTexture* texture) {
    assignReference(m_texture, texture);
    // The flag is fixed by the constructor, so a content built with a null texture drops the
    // source image of every texture set later.
    if (m_texture && !m_keepsSourceImage) {
        m_texture->dropSourceImage();
    }
}

bool CTextureContent::getSizes(core::CSize& sourceSize, core::CSize& textureSize) const {
    if (m_texture) {
        sourceSize = m_texture->getSourceSize();
        textureSize = m_texture->getSize();
        return true;
    }
    content::CContentManager* manager = getCreationParams().getOwner();
    if (!manager) {
        return false;
    }
    const content::IContentObject* image =
        manager->findContent(content::CONTENT_TYPE_IMAGE, content::CCreationParams(manager, m_imagePath));
    // The cast also gives null when the lookup found nothing, so both cases leave the output sizes
    // untouched.
    const CSoftwareImage* cached = dynamic_cast<const CSoftwareImage*>(image);
    if (!cached) {
        return false;
    }
    // The padding the next driver gives its texture is not known yet.
    sourceSize = cached->getSize();
    textureSize = cached->getSize();
    return true;
}

} // namespace video
} // namespace tov

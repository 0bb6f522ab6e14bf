#pragma once

#include "engine/core/MathTypes.h"
#include "engine/core/Strings.h"
#include "engine/io/ContentObject.h"

#include <cstdint>

namespace tov {

namespace video {
class CTextureContent;
} // namespace video

namespace scene {

// The content object of type 'atex': one named frame of a texture content, with two offsets
// and its content name split into prefix, frame number and extension so that animations can
// step to neighbouring frames. Shared by content requests; the default clone (null).
class SAtlasTexture : public content::IContentObject {
public:
    static constexpr uint32_t CONTENT_TYPE = content::CONTENT_TYPE_ATLAS_TEXTURE;

    // Holds texture (may be null) with a reference of its own; frame is left, top, right, bottom
    // in unit texture coordinates; before and after are the "b" and "a" offsets in pixels.
    SAtlasTexture(const content::CCreationParams& params, video::CTextureContent* texture,
                  const core::CRect<float>& frame, const core::CVector2d& before,
                  const core::CVector2d& after);

    // pixels (left, top, right, bottom) over a texture of size, in unit texture coordinates;
    // (0, 0, 1, 1) when a side of size is 0 or less.
    static core::CRect<float> toUnitFrame(const core::CRect<float>& pixels, const core::CSize& size);

    // 'atex'.
    uint32_t getContentType() const override { return CONTENT_TYPE; }

    // The texture content, not referenced for the caller; may be null.
    video::CTextureContent* getTexture() const { return m_texture; }
    // Left, top, right, bottom in unit texture coordinates.
    const core::CRect<float>& getFrame() const { return m_frame; }
    const core::CVector2d& getBefore() const { return m_before; }
    const core::CVector2d& getAfter() const { return m_after; }
    // The content name up to its frame number ("walk" of "walk0012.png").
    const core::CStringW& getNamePrefix() const { return m_namePrefix; }
    // The content name from its last "." on (".png"); empty without one.
    const core::CStringW& getNameExtension() const { return m_nameExtension; }
    // The digits before the extension as a number (12); -1 when there are none.
    int32_t getFrameNumber() const { return m_frameNumber; }
    // The content name of frame number of the same sequence: prefix, the number with at least
    // four digits, extension.
    core::CStringW getFrameName(int32_t number) const;

protected:
    // Releases the texture content.
    ~SAtlasTexture() override;

private:
    video::CTextureContent* m_texture = nullptr;
    core::CRect<float> m_frame;
    core::CVector2d m_before;
    core::CVector2d m_after;
    core::CStringW m_namePrefix;
    core::CStringW m_nameExtension;
    int32_t m_frameNumber = -1;
};

} // namespace scene
} // namespace tov

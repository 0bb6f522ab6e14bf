/*
 * Takes a content name such as "walk0012.png" apart from the back, so that a frame cut from a
 * texture can name its neighbours. The constructor finds the extension first, then the digits
 * before it, and what is left becomes the prefix; getFrameName puts the parts together again
 * around another number. The texture reference taken in the constructor is given back in the
 * destructor.
 */
#include "engine/video/AtlasTexture.h"

#include "engine/video/TextureContent.h"

#include <cstdio>

namespace tov {
namespace scene {

namespace {

// More digits than this are left in the prefix: the frame number is a 32-bit value.
constexpr int32_t kMaxFrameDigits = 9;

bool isDecimalDigit(char16_t ch) {
    return ch >= u'0' && ch <= u'9';
}

} // namespace

SAtlasTexture::SAtlasTexture(const content::CCreationParams& params, video::CTextureContent* texture,
                             const core::CRect<float>& frame, const core::CVector2d& before,
                             const core::CVector2d& after)
    : IContentObject(params, content::CONTENT_FLAG_SHARE),
      m_texture(IReferenceCounted::addRefIfNotNull(texture)), m_frame(frame), m_before(before),
      m_after(after) {
    const core::CStringW& name = params.getName();
    const char16_t* units = name.c_str();
    int32_t scan = static_cast<int32_t>(name.length()) - 1;
    while (scan >= 0 && units[scan] != u'.') {
        --scan;
    }
    // A "." that starts the name marks no extension; the scan then stays on it.
    if (scan > 0) {
        m_nameExtension = name.slice(static_cast<uint32_t>(scan), static_cast<int32_t>(name.length()) - scan);
        --scan;
    }
    // For "walk0012.png" the scan meets 2, 1, 0, 0 with weights 1 to 1000, which gives 12. Nine
    // digits reach 999999999 at most and fit int32_t; a tenth stays in the prefix.
    int64_t number = 0;
    int64_t weight = 1;
    int32_t digits = 0;
    while (scan >= 0 && digits < kMaxFrameDigits && isDecimalDigit(units[scan])) {
        number += (units[scan] - u'0') * weight;
        weight *= 10;
        ++digits;
        --scan;
    }
    m_frameNumber = digits > 0 ? static_cast<int32_t>(number) : -1;
    if (scan >= 0) {
        m_namePrefix = name.slice(0, scan + 1);
    }
}

SAtlasTexture::~SAtlasTexture() {
    releaseAndClear(m_texture);
}

core::CRect<float> SAtlasTexture::toUnitFrame(const core::CRect<float>& pixels, const core::CSize& size) {
    // Guards the divisions below. Over a width of 256, pixels 64 to 128 become 0.25 to 0.5.
    if (size.width <= 0 || size.height <= 0) {
        return core::CRect<float>(0.0f, 0.0f, 1.0f, 1.0f);
    }
    const float width = static_cast<float>(size.width);
    const float height = static_cast<float>(size.height);
    return core::CRect<float>(pixels.x1 / width, pixels.y1 / height, pixels.x2 / width, pixels.y2 / height);
}

core::CStringW SAtlasTexture::getFrameName(int32_t number) const {
    // Room for any 32-bit value with its sign.
    char digits[16];
    // Zeros fill up to four digits: 13 gives "0013", while 12345 keeps its five.
    std::snprintf(digits, sizeof(digits), "%04d", static_cast<int>(number));
    core::CStringW name = m_namePrefix;
    name += core::CStringW(core::CString(digits));
    name += m_nameExtension;
    return name;
}

} // namespace scene
} // namespace tov

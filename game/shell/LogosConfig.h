#pragma once

#include "engine/core/Array.h"
#include "engine/core/MathTypes.h"
#include "engine/core/ReferenceCounted.h"
#include "engine/core/Strings.h"

#include <cstdint>

namespace tov {
namespace io {
class IVirtualFileSystem;
class IXmlReader;
} // namespace io
} // namespace tov

namespace game {

// A slide show of the "Logos" file format: the start-up logos, or a cartoon between levels, and
// the main-menu logo records. Reference counted (count 1 at construction). Users take slides from
// the front of the list.
class GLogosConfig : public virtual tov::IReferenceCounted {
public:
    // One slide.
    struct SLogo {
        // The image, an atlas texture path.
        tov::core::CStringW Image;
        // Display time in ms.
        int32_t Time = 1000;
        // Whether the player may cut the time short.
        bool Skippable = true;
    };

    // One main-menu logo; read and kept, nothing shows it.
    struct MMLogo {
        tov::core::CStringW Image;
        tov::core::CVector2d Pos;
        // Each character narrowed to its low byte.
        tov::core::CString URL;
    };

    // The longest time a slide is shown, in ms.
    static constexpr int32_t kMaxSlideTime = 60000;

    // Both lists empty.
    GLogosConfig() = default;

    // Appends the records of the file up to "</Logos>" (the opening tag is not compared, so a file
    // of another root is read to its end): each "Logo" a slide with "Image", "Time" (0 when absent;
    // outside 0 .. kMaxSlideTime clamped, with a WRN line naming the slide's image) and "Skippable"
    // (true only for exactly "true"), each "MMLogo" a main-menu logo with "Image",
    // "Pos" and "URL". False for a null reader, and with an ERR line when the input ends before
    // "</Logos>" (what was read stays).
    bool load(tov::io::IXmlReader* reader);
    // Opens path through the file system and appends its records; false with an ERR line naming
    // the file when it cannot be opened, the lists then unchanged.
    bool loadFile(tov::io::IVirtualFileSystem* fileSystem, const tov::core::CStringW& path);

    // The slides in order; users erase the ones they have shown.
    tov::core::CArray<SLogo>& getSlides() { return m_slides; }
    const tov::core::CArray<SLogo>& getSlides() const { return m_slides; }
    const tov::core::CArray<MMLogo>& getMainMenuLogos() const { return m_mainMenuLogos; }

protected:
    ~GLogosConfig() override = default;

private:
    tov::core::CArray<SLogo> m_slides;
    tov::core::CArray<MMLogo> m_mainMenuLogos;
};

} // namespace game

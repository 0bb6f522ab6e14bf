/*
 * Turns a "Logos" XML file into two lists, the slides and the main-menu logos. loadFile opens the
 * file and passes the reader to load, which appends one record per known element, so loading
 * several files into one object joins their records in reading order.
 */
#include "game/shell/LogosConfig.h"

#include "engine/core/Logger.h"
#include "engine/io/XmlReader.h"
#include "game/level/DataReader.h"

#include <algorithm>

namespace game {

using namespace tov;

namespace {

// The scenes count a slide's time down by each frame's elapsed ms: a negative time would
// overflow, a huge one hold the slide for weeks.
int32_t slideTime(io::IXmlReader* reader, const core::CStringW& image) {
    const int32_t time = intAttribute(reader, u"Time");
    // For example, -5 becomes 0 and 90000 becomes 60000, each with a warning; a value already in
    // range passes silently.
    const int32_t clamped = std::clamp(time, 0, GLogosConfig::kMaxSlideTime);
    if (clamped != time) {
        core::CStringW line(u"Logos file: the time ");
        line += core::CStringW(time);
        line += u" ms of slide \"";
        line += image;
        line += u"\" is clamped to ";
        line += core::CStringW(clamped);
        line += u" ms";
        core::getLogger()->log(line, core::LOG_WARNING);
    }
    return clamped;
}

} // namespace

bool GLogosConfig::load(io::IXmlReader* reader) {
    return readElementsUntilEnd(reader, u"Logos", "Logos file", [&] {
        const core::CStringW& name = reader->getNodeName();
        if (name == u"Logo") {
            SLogo slide;
            slide.Image = reader->getAttributeValue(u"Image");
            // Image has to be read before this call, since the warning names the slide by it.
            slide.Time = slideTime(reader, slide.Image);
            slide.Skippable = boolAttribute(reader, u"Skippable");
            m_slides.push_back(slide);
        } else if (name == u"MMLogo") {
            MMLogo logo;
            logo.Image = reader->getAttributeValue(u"Image");
            logo.Pos = core::CVector2d::fromString(reader->getAttributeValue(u"Pos"));
            logo.URL = narrowAttribute(reader, u"URL");
            m_mainMenuLogos.push_back(logo);
        }
        // Elements of other names add no record and do not fail the load.
        return true;
    });
}

bool GLogosConfig::loadFile(io::IVirtualFileSystem* fileSystem, const core::CStringW& path) {
    core::CRefHolder<io::IXmlReader> reader(openDataFile(fileSystem, path));
    // The null test comes first, so load is not entered when the file did not open.
    return reader && load(reader.get());
}

} // namespace game

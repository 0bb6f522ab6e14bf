#include "game/shell/LogosConfig.h"

#include "engine/io/XmlReader.h"
#include "game/level/DataReader.h"

namespace game {

using namespace tov;

bool GLogosConfig::load(io::IXmlReader* reader) {
    return readElementsUntilEnd(reader, u"Logos", "Logos file", [&] {
        const core::CStringW& name = reader->getNodeName();
        if (name == u"Logo") {
            SLogo slide;
            slide.Image = reader->getAttributeValue(u"Image");
            slide.Time = intAttribute(reader, u"Time");
            slide.Skippable = boolAttribute(reader, u"Skippable");
            m_slides.push_back(slide);
        } else if (name == u"MMLogo") {
            MMLogo logo;
            logo.Image = reader->getAttributeValue(u"Image");
            logo.Pos = core::CVector2d::fromString(reader->getAttributeValue(u"Pos"));
            logo.URL = narrowAttribute(reader, u"URL");
            m_mainMenuLogos.push_back(logo);
        }
        return true;
    });
}

bool GLogosConfig::loadFile(io::IVirtualFileSystem* fileSystem, const core::CStringW& path) {
    core::CRefHolder<io::IXmlReader> reader(openDataFile(fileSystem, path));
    return reader && load(reader.get());
}

} // namespace game

/*
 * Reads the layout XML in one forward pass into a map of screens, and maps a design rectangle to a
 * window pixel.
 */
#include "tests/support/SampleLayout.h"

#include "engine/core/Strings.h"
#include "engine/io/XmlReader.h"
#include "tests/support/HostForms.h"
#include "tests/support/XmlSupport.h"

#include <cmath>
#include <cstdlib>
#include <sstream>

namespace tov {
namespace test {

namespace {

// Fields are split at semicolons in the order x, y, w, h. Missing ones keep their zero: "10;20;30"
// gives a height of 0, as does a field atof can't read.
SLayoutRect parseRect(const std::string& text) {
    SLayoutRect rect;
    double* parts[] = {&rect.x, &rect.y, &rect.w, &rect.h};
    std::istringstream in(text);
    std::string part;
    for (double* value : parts) {
        if (std::getline(in, part, ';')) {
            *value = std::atof(part.c_str());
        }
    }
    return rect;
}

} // namespace

std::map<std::string, SLayoutScreen> readSampleLayout(const std::string& bytes) {
    std::map<std::string, SLayoutScreen> screens;
    core::CRefHolder<io::CXmlReader> reader(readerOf(bytes));
    SLayoutScreen* screen = nullptr;
    while (reader->read()) {
        if (reader->getNodeType() != io::XML_NODE_ELEMENT) {
            continue;
        }
        const std::string element = utf8(reader->getNodeName());
        if (element == "Screen") {
            // A Control or Probe joins the last Screen read before it; any that come earlier are
            // skipped. A repeated File goes on filling the same entry, and the pointer stays good
            // because std::map doesn't move its values on insertion.
            screen = &screens[utf8(reader->getAttributeValue(u"File"))];
        } else if (element == "Control" && screen) {
            screen->controls[utf8(reader->getAttributeValue(u"Path"))] =
                parseRect(utf8(reader->getAttributeValue(u"Rect")));
        } else if (element == "Probe" && screen) {
            SLayoutProbe probe;
            probe.name = utf8(reader->getAttributeValue(u"Name"));
            probe.state = utf8(reader->getAttributeValue(u"State"));
            probe.rect = parseRect(utf8(reader->getAttributeValue(u"Rect")));
            probe.color =
                static_cast<uint32_t>(std::stoul(utf8(reader->getAttributeValue(u"Color")), nullptr, 16));
            screen->probes.push_back(probe);
        }
    }
    return screens;
}

void layoutCentre(const game::SLetterbox& box, const SLayoutRect& rect, int& x, int& y) {
    // Only x gets the offset. With offset 100 and scale 0.5, the rectangle 200;100;50;20 gives x =
    // 100 + 225 * 0.5 = 212.5, rounded to 213, and y = 110 * 0.5 = 55.
    x = static_cast<int>(std::lround(box.offset + (rect.x + rect.w / 2) * box.scale.x));
    y = static_cast<int>(std::lround((rect.y + rect.h / 2) * box.scale.y));
}

} // namespace test
} // namespace tov

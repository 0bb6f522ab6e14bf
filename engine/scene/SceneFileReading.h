#pragma once

// The reading steps every element reader of scene files shares: nodes, states, animators and
// actions. Main thread only.

#include "engine/io/XmlReader.h"

#include <cstdint>

namespace tov {
namespace scene {

// Logs "Scene file: " + what at ERR, followed by the name of the file reader reads.
void logSceneFileError(const io::IXmlReader* reader, const char* what);

// Moves the reader past the element it stands on, content included. False, with an ERR line, when
// the input ends first.
bool skipSceneElement(io::IXmlReader* reader);

// Reads the children of the element the reader stands on up to its end tag endName, handing each
// child element to readChild (which returns false to stop); an empty element has none. False when
// readChild failed, or with an ERR line when the input ended first.
template <class ReadChild>
bool readSceneElementContent(io::IXmlReader* reader, const char16_t* endName, ReadChild readChild) {
    if (reader->isEmptyElement()) {
        return true;
    }
    while (reader->read()) {
        const int32_t type = reader->getNodeType();
        if (type == io::XML_NODE_ELEMENT_END && reader->getNodeName() == endName) {
            return true;
        }
        if (type == io::XML_NODE_ELEMENT && !readChild()) {
            return false;
        }
    }
    logSceneFileError(reader, "the input ends inside an element");
    return false;
}

} // namespace scene
} // namespace tov

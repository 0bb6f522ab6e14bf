#pragma once

// What the readers of the game's XML data files share: they read node by node up to the closing
// tag of their root (its opening tag is not compared), act on elements by exact name and pass
// over the rest. Missing numbers read as 0, missing texts as empty.

#include "engine/core/MathTypes.h"
#include "engine/core/Properties.h"
#include "engine/core/ReferenceCounted.h"
#include "engine/core/Strings.h"
#include "engine/io/XmlReader.h"

#include <cstdint>

namespace tov {
namespace io {
class IVirtualFileSystem;
} // namespace io
} // namespace tov

namespace game {

// Calls onElement (the reader on the opening tag; it may read on) for every element up to the
// closing tag endName; onElement answers false, having said why, to end the reading with false.
// False for a null reader, and with an ERR line naming what and the file when the input ends before
// that tag; what was read stays applied.
template <class F>
bool readElementsUntilEnd(tov::io::IXmlReader* reader, const char16_t* endName, const char* what,
                          F&& onElement);

// The logged line of an input that ends before its closing tag: what + " ends before its closing
// tag", then ": " and the file that reader reads.
void logMissingEnd(const char* what, const tov::io::IXmlReader* reader);

// The attribute's text narrowed (each character's low byte); empty when absent.
tov::core::CString narrowAttribute(tov::io::IXmlReader* reader, const char16_t* name);
// The attribute as a decimal integer; 0 when absent.
int32_t intAttribute(tov::io::IXmlReader* reader, const char16_t* name);
// True only when the attribute's text is exactly "true".
bool boolAttribute(tov::io::IXmlReader* reader, const char16_t* name);
// The attribute's text read as up to three numbers (CVector3d::fromString); (0, 0, 0) when absent.
tov::core::CVector3d vectorAttribute(tov::io::IXmlReader* reader, const char16_t* name);

// Reads the "Properties" element the reader stands on into a new set and hands the set to apply;
// false, with the set's ERR line, when the input ends before the element's closing tag (apply
// still gets what was read).
template <class F> bool readPropertySet(tov::io::IXmlReader* reader, F&& apply);

// Sets field to the set's value under key, read by read, which gives 0 for a value of another
// kind; an absent key leaves the field. A key of no known value kind is present without a value,
// so it gives 0 too.
template <class T>
void applyPropertyKey(const tov::CProperties& properties, const char* key, T& field,
                      T (*read)(const tov::CPropertyDataPtr&)) {
    if (properties.hasProperty(key)) {
        field = read(properties.get(key));
    }
}

// A reader over the file at path (one reference for the caller); null with an ERR line naming the
// file when there is no file system or the file cannot be opened.
tov::io::IXmlReader* openDataFile(tov::io::IVirtualFileSystem* fileSystem, const tov::core::CStringW& path);

template <class F>
bool readElementsUntilEnd(tov::io::IXmlReader* reader, const char16_t* endName, const char* what,
                          F&& onElement) {
    if (reader == nullptr) {
        return false;
    }
    while (reader->read()) {
        const int32_t type = reader->getNodeType();
        if (type == tov::io::XML_NODE_ELEMENT) {
            if (!onElement()) {
                return false;
            }
        } else if (type == tov::io::XML_NODE_ELEMENT_END && reader->getNodeName() == endName) {
            return true;
        }
    }
    logMissingEnd(what, reader);
    return false;
}

template <class F> bool readPropertySet(tov::io::IXmlReader* reader, F&& apply) {
    tov::core::CRefHolder<tov::CProperties> properties(new tov::CProperties(nullptr));
    const bool complete = properties->loadFromXml(reader, false, tov::core::CStringW());
    apply(static_cast<const tov::CProperties&>(*properties.get()));
    return complete;
}

} // namespace game

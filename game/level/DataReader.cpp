/*
 * Turns attributes of the element a reader stands on into plain values, and opens such readers,
 * logging failures.
 */
#include "game/level/DataReader.h"

#include "engine/core/Logger.h"
#include "engine/io/VirtualFileSystem.h"

namespace game {

using namespace tov;

void logMissingEnd(const char* what, const io::IXmlReader* reader) {
    core::getLogger()->log(
        io::withXmlFileName(core::CStringW(core::CString(what) + " ends before its closing tag"), reader),
        core::LOG_ERROR);
}

core::CString narrowAttribute(io::IXmlReader* reader, const char16_t* name) {
    // Distinct wide texts can become equal: U+0141 keeps only 0x41, the letter "A".
    return core::CString(reader->getAttributeValue(name));
}

int32_t intAttribute(io::IXmlReader* reader, const char16_t* name) {
    // An absent attribute and a written 0 look the same to the caller.
    return reader->getIntAttribute(name, 0);
}

bool boolAttribute(io::IXmlReader* reader, const char16_t* name) {
    // Case matters: "True", "1" and an absent attribute all give false.
    return reader->getAttributeValue(name) == u"true";
}

core::CVector3d vectorAttribute(io::IXmlReader* reader, const char16_t* name) {
    return core::CVector3d::fromString(reader->getAttributeValue(name));
}

io::IXmlReader* openDataFile(io::IVirtualFileSystem* fileSystem, const core::CStringW& path) {
    io::IXmlReader* reader = fileSystem != nullptr ? fileSystem->openXmlReader(path) : nullptr;
    if (reader == nullptr) {
        core::getLogger()->log(core::CStringW(u"Could not open data file: ") + path, core::LOG_ERROR);
    }
    // A null result can go straight to readElementsUntilEnd, which answers false without logging a
    // second line.
    return reader;
}

} // namespace game

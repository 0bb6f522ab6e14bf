/*
 * Keeps an ordered list of named values beside an index from name to position, and moves that list
 * to and from XML. Reads and writes by name go through indexOf; the typed setters wrap their
 * argument in a new value and hand it to set; new entries are made in add, which keeps list and
 * index in step. Loading clears the set, checks the element, then lets readEntries build values
 * through the engine's factory. A value that is itself a set can re-enter loadFromXml, so two
 * per-thread variables carry depth and failure across the levels.
 */
#include "engine/core/Properties.h"

#include "engine/core/Logger.h"
#include "engine/core/PropertyDataContent.h"
#include "engine/io/XmlReader.h"
#include "engine/io/XmlWriter.h"
#include "engine/platform/EngineServices.h"

namespace tov {

namespace {

// Saving and loading share this default, so a set written with no element name is found again by a
// load given none. The result may be the argument itself and lives no longer than it.
const core::CStringW& elementNameOrDefault(const core::CStringW& elementName) {
    static const core::CStringW s_default(u"Properties");
    return elementName.empty() ? s_default : elementName;
}

// Nested sets being read on this thread, and whether one of them went past the nesting limit:
// every enclosing set then stops at once, so the failure costs one line, not one per level.
thread_local uint32_t t_readDepth = 0;
thread_local bool t_tooDeep = false;

} // namespace

CProperties::CProperties(content::CContentManager* owner) : m_owner(owner) {}

CProperties::~CProperties() {
    clear();
}

CProperties* CProperties::clone() const {
    CProperties* copy = new CProperties(m_owner);
    // Replaying add in order rebuilds the index too: with entries A, B, A the copy's A also finds
    // position 2.
    for (const SEntry* entry : m_entries) {
        copy->add(entry->name, entry->value.clone());
    }
    return copy;
}

// The list owns its entries through raw pointers, so they are deleted before the pointers go. The
// index must be emptied with it, or its positions would point past the end.
void CProperties::clear() {
    for (SEntry* entry : m_entries) {
        delete entry;
    }
    m_entries.clear();
    m_index.clear();
}

void CProperties::add(const core::CString& name, const CPropertyDataPtr& value) {
    m_entries.push_back(new SEntry{name, value});
    // Overwrites the position of an older entry of that name. Stored positions stay valid because
    // entries are only appended, or removed all at once.
    m_index[name] = static_cast<int32_t>(m_entries.size() - 1);
}

void CProperties::set(const core::CString& name, const CPropertyDataPtr& value) {
    const int32_t index = indexOf(name);
    if (index == -1) {
        add(name, value);
        return;
    }
    // Only this entry's holder changes: code that obtained the old value through get keeps it
    // unaltered, and the new value may be of another kind.
    m_entries[static_cast<uint32_t>(index)]->value = value;
}

CPropertyDataPtr CProperties::get(const core::CString& name) const {
    const int32_t index = indexOf(name);
    return index == -1 ? CPropertyDataPtr() : m_entries[static_cast<uint32_t>(index)]->value;
}

int32_t CProperties::indexOf(const core::CString& name) const {
    auto found = m_index.find(name);
    return found == m_index.end() ? -1 : found.getNode()->getValue();
}

const core::CString& CProperties::getNameAt(uint32_t index) const {
    return index < m_entries.size() ? m_entries[index]->name : core::getEmptyString();
}

CPropertyDataPtr CProperties::getValueAt(uint32_t index) const {
    return index < m_entries.size() ? m_entries[index]->value : CPropertyDataPtr();
}

void CProperties::setValueAt(uint32_t index, const CPropertyDataPtr& value) {
    if (index < m_entries.size()) {
        m_entries[index]->value = value;
    }
}

bool CProperties::getBool(const core::CString& name) const {
    return getPropertyBool(get(name));
}

int32_t CProperties::getInt(const core::CString& name) const {
    return getPropertyInt(get(name));
}

float CProperties::getFloat(const core::CString& name) const {
    return getPropertyFloat(get(name));
}

core::CString CProperties::getString(const core::CString& name) const {
    return get(name).toString();
}

core::CStringW CProperties::getStringW(const core::CString& name) const {
    return get(name).toStringW();
}

void CProperties::setBool(const core::CString& name, bool value) {
    set(name, makePropertyData(value));
}

void CProperties::setInt(const core::CString& name, int32_t value) {
    set(name, makePropertyData(value));
}

void CProperties::setFloat(const core::CString& name, float value) {
    set(name, makePropertyData(value));
}

void CProperties::setString(const core::CString& name, const core::CString& value) {
    set(name, makePropertyData(value));
}

void CProperties::setStringW(const core::CString& name, const core::CStringW& value) {
    set(name, makePropertyData(value));
}

void CProperties::setColor(const core::CString& name, const video::CColor& value) {
    set(name, makePropertyData(value));
}

void CProperties::setVector2d(const core::CString& name, const core::CVector2d& value) {
    set(name, makePropertyData(value));
}

void CProperties::setVector3d(const core::CString& name, const core::CVector3d& value) {
    set(name, makePropertyData(value));
}

void CProperties::setStringWArray(const core::CString& name, const core::CArray<core::CStringW>& value) {
    set(name, makePropertyData(value));
}

void CProperties::setAtlasTexture(const core::CString& name, scene::SAtlasTexture* frame) {
    set(name, CPropertyDataPtr(new CPropertyDataAtlasTexture(frame)));
}

bool CProperties::saveToXml(io::IXmlWriter* writer, bool header, const core::CStringW& elementName,
                            bool enclosing) const {
    if (writer == nullptr) {
        return false;
    }
    const core::CStringW& element = elementNameOrDefault(elementName);
    if (header) {
        writer->writeXmlHeader();
    }
    if (enclosing) {
        writer->writeElement(element.c_str(), false);
        writer->writeLineBreak();
    }
    for (const SEntry* entry : m_entries) {
        // A name loaded with an unregistered kind has no value, so it is lost when the set is
        // saved again.
        if (!entry->value.empty()) {
            entry->value->saveToXml(writer, entry->name);
            writer->writeLineBreak();
        }
    }
    if (enclosing) {
        writer->writeClosingTag(element.c_str());
        writer->writeLineBreak();
    }
    return true;
}

bool CProperties::loadFromXml(io::IXmlReader* reader, bool checkName, const core::CStringW& elementName) {
    if (reader == nullptr) {
        return false;
    }
    // Cleared before the name check, so a mismatch leaves no old entries behind.
    clear();
    const core::CStringW& element = elementNameOrDefault(elementName);
    if (checkName && reader->getNodeName() != element) {
        core::getLogger()->log(
            io::withXmlFileName("Expected the element " + element + ", found " + reader->getNodeName(),
                                reader),
            core::LOG_ERROR);
        return false;
    }
    // A self-closed element has no content to read; entering the loop would take whatever follows
    // it as entries. Tested before the depth, so an empty set is accepted even at the limit.
    if (reader->isEmptyElement()) {
        return true;
    }
    // If the limit were 3, sets entered at depths 0, 1 and 2 would be read and a non-empty fourth
    // one refused.
    if (t_readDepth >= io::XML_MAX_NESTING_DEPTH) {
        if (!t_tooDeep) {
            core::getLogger()->log(
                io::withXmlFileName("Property sets are nested too deeply: " + element, reader),
                core::LOG_ERROR);
            t_tooDeep = true;
        }
        return false;
    }
    ++t_readDepth;
    const bool read = readEntries(reader, element);
    // Only the outermost set resets the flag. Reset any earlier, an enclosing set would read on
    // from the middle of the refused one.
    if (--t_readDepth == 0) {
        t_tooDeep = false;
    }
    return read;
}

bool CProperties::readEntries(io::IXmlReader* reader, const core::CStringW& element) {
    CEngineServices* services = getEngineServices();
    CPropertyDataFactory* factory = services != nullptr ? services->getPropertyDataFactory() : nullptr;
    while (reader->read()) {
        const int32_t type = reader->getNodeType();
        // A nested set read through loadFromXml consumes its own end tag, so one of the same name
        // does not end this set early.
        if (type == io::XML_NODE_ELEMENT_END && reader->getNodeName() == element) {
            return true;
        }
        if (type != io::XML_NODE_ELEMENT) {
            continue;
        }
        // Copied: the value's own reading moves the reader on.
        const core::CString name(reader->getAttributeValue(u"Name"));
        // Without services or a factory the holder stays empty, and the entry below still records
        // the name.
        CPropertyDataPtr value(factory != nullptr ? factory->create(reader->getNodeName(), m_owner)
                                                  : nullptr);
        if (!value.empty()) {
            value->loadFromXml(reader);
        }
        // Tested before add, so the value that hit the limit is dropped while earlier entries
        // stay.
        if (t_tooDeep) {
            return false;
        }
        if (!name.empty()) {
            add(name, value);
        }
    }
    // A set cut short keeps what it read: a truncated file loses only what is missing.
    return true;
}

} // namespace tov

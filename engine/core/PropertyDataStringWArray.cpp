/*
 * Compares lists of wide strings and moves them through XML as one element with a child per
 * string. Loading expects the reader to stand on the list's own start tag and replaces the old
 * contents.
 */
#include "engine/core/PropertyDataStringWArray.h"

#include "engine/io/XmlReader.h"
#include "engine/io/XmlWriter.h"

namespace tov {

bool CPropertyDataStringWArray::valuesEqual(const core::CArray<core::CStringW>& a,
                                            const core::CArray<core::CStringW>& b) {
    // Equal sizes also make indexing b with a's range valid below.
    if (a.size() != b.size()) {
        return false;
    }
    for (uint32_t i = 0; i < a.size(); ++i) {
        if (a[i] != b[i]) {
            return false;
        }
    }
    return true;
}

void CPropertyDataStringWArray::loadFromXml(io::IXmlReader* reader) {
    if (reader == nullptr) {
        return;
    }
    m_value.clear();
    if (reader->isEmptyElement()) {
        return;
    }
    while (reader->read()) {
        const int32_t type = reader->getNodeType();
        if (type == io::XML_NODE_ELEMENT && reader->getNodeName() == u"stringw") {
            // The attribute is taken by position, so its name is not checked.
            m_value.push_back(reader->getAttributeValueAt(0));
        } else if (type == io::XML_NODE_ELEMENT_END && reader->getNodeName() == u"stringwArray") {
            // Leaves the reader on the end tag; if input ends earlier, the strings read so far
            // stay.
            return;
        }
    }
}

void CPropertyDataStringWArray::saveToXml(io::IXmlWriter* writer, const core::CString& name) const {
    if (writer == nullptr) {
        return;
    }
    const core::CStringW wideName(name);
    // kTypeName has to match the end tag loadFromXml looks for.
    writer->writeElement(kTypeName, false, u"Name", wideName.c_str());
    writer->writeLineBreak();
    for (const core::CStringW& text : m_value) {
        writer->writeElement(u"stringw", true, u"Value", text.c_str());
        writer->writeLineBreak();
    }
    writer->writeClosingTag(kTypeName);
}

} // namespace tov

/*
 * Keeps the inside of a state's element as a flat list of tags and plays it back to a writer.
 * Start and end tags are separate items in reading order, so nesting needs no tree: writing the
 * list in order restores it. Elements and their attributes are kept, while other nodes, such as
 * text, are dropped.
 */
#include "engine/scene/StateRecord.h"

#include "engine/io/XmlReader.h"
#include "engine/io/XmlWriter.h"

namespace tov {
namespace scene {

namespace {

const char16_t* const kStateElement = u"State";

} // namespace

bool CStateRecord::loadFromXml(io::IXmlReader* reader) {
    if (reader == nullptr) {
        return false;
    }
    // An empty element has no end tag of its own, so reading on would take in what follows it.
    if (reader->isEmptyElement()) {
        return true;
    }
    // Depth of the open elements inside the state; its own end tag comes at depth 0.
    uint32_t depth = 0;
    // With an element A holding an empty B, A raises the depth to 1, B leaves it, and A's end tag
    // lowers it to 0. The next end tag is the state's own, and three tags have been kept.
    while (reader->read()) {
        const int32_t type = reader->getNodeType();
        if (type == io::XML_NODE_ELEMENT_END) {
            if (depth == 0) {
                return true;
            }
            --depth;
            SXmlTag tag;
            tag.isEnd = true;
            tag.name = reader->getNodeName();
            m_content.push_back(tag);
        } else if (type == io::XML_NODE_ELEMENT) {
            SXmlTag tag;
            tag.isEmpty = reader->isEmptyElement();
            tag.name = reader->getNodeName();
            // The two arrays stay parallel: value i belongs to name i.
            for (int32_t i = 0; i < reader->getAttributeCount(); ++i) {
                tag.attributeNames.push_back(reader->getAttributeName(i));
                tag.attributeValues.push_back(reader->getAttributeValueAt(i));
            }
            m_content.push_back(tag);
            if (!tag.isEmpty) {
                ++depth;
            }
        }
    }
    return false;
}

void CStateRecord::saveToXml(io::IXmlWriter* writer) const {
    if (writer == nullptr) {
        return;
    }
    const core::CStringW name(m_name.getString().c_str());
    const core::CStringW next(m_nextState.getString().c_str());
    // A pair whose value is null is left out: no "NextState" without a next state.
    writer->writeElement(kStateElement, false, u"Name", name.c_str(), u"NextState",
                         m_nextState.empty() ? nullptr : next.c_str());
    writer->writeLineBreak();
    for (const SXmlTag& tag : m_content) {
        if (tag.isEnd) {
            writer->writeClosingTag(tag.name.c_str());
        } else {
            writer->writeElement(tag.name.c_str(), tag.isEmpty, tag.attributeNames, tag.attributeValues);
        }
        writer->writeLineBreak();
    }
    writer->writeClosingTag(kStateElement);
    writer->writeLineBreak();
}

CStateRecord* CStateRecord::clone() const {
    CStateRecord* copy = new CStateRecord(m_name, m_nextState);
    copy->m_content = m_content;
    return copy;
}

} // namespace scene
} // namespace tov

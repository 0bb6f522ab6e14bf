#pragma once

#include "engine/core/Array.h"
#include "engine/core/Name.h"
#include "engine/core/ReferenceCounted.h"
#include "engine/core/Strings.h"

#include <cstdint>

namespace tov {

namespace io {
class IXmlReader;
class IXmlWriter;
} // namespace io

namespace scene {

// One named state of a node as its scene file gives it: the name, the state that follows it and
// the element content of its "State" element, kept as read so that saving writes it back
// unchanged. Reference counted (count 1 when made).
class CStateRecord : public IReferenceCounted {
public:
    CStateRecord(core::CName name, core::CName nextState) : m_name(name), m_nextState(nextState) {}

    core::CName getName() const { return m_name; }
    // The state applied when this one finishes normally; the empty name for none.
    core::CName getNextState() const { return m_nextState; }
    void setNextState(core::CName nextState) { m_nextState = nextState; }
    // Elements and end tags kept from the file, in document order.
    uint32_t getContentSize() const { return m_content.size(); }

    // Keeps the elements inside the "State" element the reader stands on, up to and including its
    // end tag (nothing for an empty element). False when the input ends first (the content read so
    // far stays) or for a null reader.
    bool loadFromXml(io::IXmlReader* reader);
    // Writes "State" with "Name" and, when set, "NextState", the kept content and the end tag, each
    // tag on a line of its own. Nothing for a null writer.
    void saveToXml(io::IXmlWriter* writer) const;
    // A new record (count 1, the caller's) with the same name, next state and content.
    CStateRecord* clone() const;

protected:
    ~CStateRecord() override = default;

private:
    struct SXmlTag {
        bool isEnd = false;
        bool isEmpty = false;
        core::CStringW name;
        core::CArray<core::CStringW> attributeNames;
        core::CArray<core::CStringW> attributeValues;
    };

    core::CName m_name;
    core::CName m_nextState;
    core::CArray<SXmlTag> m_content;
};

} // namespace scene
} // namespace tov

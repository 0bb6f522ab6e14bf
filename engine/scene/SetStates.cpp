/*
 * Sets a list of states on a target node or on nodes found by name below it, and reads and writes
 * that list as XML. The entries hold names, not nodes, so the lookup happens at each apply and an
 * entry may name nodes that do not exist. Setting a state can run handlers that change the entries
 * or drop the action, which is why apply works with references and copies.
 */
#include "engine/scene/SetStates.h"

#include "engine/io/XmlWriter.h"
#include "engine/scene/BaseNode.h"
#include "engine/scene/SceneFileReading.h"

namespace tov {
namespace scene {

namespace {

const char16_t* const kStateElement = u"State";

} // namespace

CSetStates::CSetStates() {
    setPeriod(INSTANT_ACTION_PERIOD);
}

CSetStates::CSetStates(const CSetStates& other)
    : IReferenceCounted(), CBaseAction(other), m_entries(other.m_entries) {}

const core::CStringW& CSetStates::getClassName() const {
    static const core::CStringW s_name(u"SetStates");
    return s_name;
}

const core::CStringW& CSetStates::getTypeName() const {
    return getClassName();
}

CBaseAction* CSetStates::clone() const {
    return new CSetStates(*this);
}

void CSetStates::apply(float, bool withValues) {
    CBaseNode* target = getTarget();
    if (!withValues || target == nullptr) {
        return;
    }
    // Held: the states set reach handlers that may drop the state, and with it this action, or
    // the target's tree.
    addRef();
    target->addRef();
    // The size is read again on each pass, so a handler that removes entries ends the loop early
    // instead of leaving the index out of range.
    for (uint32_t i = 0; i < m_entries.size(); ++i) {
        const core::CName state = m_entries[i].state;
        if (state.empty()) {
            continue;
        }
        if (m_entries[i].children.empty()) {
            target->setState(state, nullptr);
            continue;
        }
        // Copied: a handler may change the entries meanwhile.
        const core::CArray<core::CName> children = m_entries[i].children;
        for (const core::CName child : children) {
            // Looked up just before use, so a node that an earlier handler removed is no longer
            // found; a name without a node is passed over.
            if (CBaseNode* node = target->findChildByName(child, -1)) {
                node->applyState(state, nullptr, core::CName());
            }
        }
    }
    target->release();
    // Comes last because it may destroy this action; no member is touched after it.
    release();
}

bool CSetStates::loadFromXml(io::IXmlReader* reader, content::CContentManager*,
                             const core::CStringW& elementName) {
    if (reader == nullptr) {
        return false;
    }
    m_entries.clear();
    return readSceneElementContent(reader, elementName.c_str(), [&]() {
        if (reader->getNodeName() == kStateElement) {
            SEntry entry;
            entry.state = core::CName(core::CString(reader->getAttributeValue(u"Name")));
            if (!entry.state.empty()) {
                // A "Children" value of "a; b;" gives the two names a and b.
                entry.children =
                    core::splitNames(core::CString(reader->getAttributeValue(u"Children")), true);
                m_entries.push_back(entry);
            }
        }
        return true;
    });
}

void CSetStates::saveToXml(io::IXmlWriter* writer, const core::CStringW& elementName) const {
    if (writer == nullptr) {
        return;
    }
    writeStartTag(writer, elementName);
    for (const SEntry& entry : m_entries) {
        // Code can add such an entry through getEntries; apply passes it over too.
        if (entry.state.empty()) {
            continue;
        }
        const core::CStringW name(entry.state.getString());
        const core::CStringW children = core::joinNames(entry.children);
        writer->writeElement(kStateElement, true, u"Name", name.c_str(), u"Children", children.c_str());
        writer->writeLineBreak();
    }
    writeEndTag(writer, elementName);
}

} // namespace scene
} // namespace tov

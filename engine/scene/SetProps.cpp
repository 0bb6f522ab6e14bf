/*
 * Gives a target node the values of a property set. The set and the target may arrive in either
 * order: both setters rebuild m_bindings, the index table that apply walks. Loading hands its new
 * set to the same setter, which swaps the one reference held.
 */
#include "engine/scene/SetProps.h"

#include "engine/core/Properties.h"
#include "engine/io/XmlWriter.h"

namespace tov {
namespace scene {

CSetProps::CSetProps() : m_properties(new CProperties(nullptr)) {
    setPeriod(INSTANT_ACTION_PERIOD);
}

// The copy owns a set of its own but starts with empty bindings, so it sets nothing until
// setTarget binds it.
CSetProps::CSetProps(const CSetProps& other)
    : IReferenceCounted(), CBaseAction(other), m_properties(other.m_properties->clone()) {}

CSetProps::~CSetProps() {
    m_properties->release();
}

const core::CStringW& CSetProps::getClassName() const {
    static const core::CStringW s_name(u"SetProps");
    return s_name;
}

const core::CStringW& CSetProps::getTypeName() const {
    return getClassName();
}

CBaseAction* CSetProps::clone() const {
    return new CSetProps(*this);
}

void CSetProps::setTarget(CBaseNode* target) {
    CBaseAction::setTarget(target);
    bindProperties(m_properties, target, m_bindings);
}

void CSetProps::setProperties(CProperties* properties) {
    if (properties == nullptr) {
        return;
    }
    // Taken before the old set is released, so that passing the set already held does not destroy
    // it.
    properties->addRef();
    m_properties->release();
    m_properties = properties;
    bindProperties(m_properties, getTarget(), m_bindings);
}

void CSetProps::apply(float, bool withValues) {
    if (!withValues) {
        return;
    }
    for (uint32_t i = 0; i < m_bindings.size(); ++i) {
        // Binding i belongs to value i of the set.
        const CPropertyDataPtr value = m_properties->getValueAt(i);
        // A value of a kind no reader knows sets nothing.
        if (!value.empty()) {
            setBoundProperty(m_bindings, i, value);
        }
    }
}

bool CSetProps::loadFromXml(io::IXmlReader* reader, content::CContentManager* contentManager,
                            const core::CStringW& elementName) {
    if (reader == nullptr) {
        return false;
    }
    CProperties* properties = new CProperties(contentManager);
    const bool loaded = properties->loadFromXml(reader, false, elementName);
    // Replaces the old set even when loading failed, with whatever was read until then.
    setProperties(properties);
    // Gives up the creation reference; the setter has taken its own.
    properties->release();
    return loaded;
}

void CSetProps::saveToXml(io::IXmlWriter* writer, const core::CStringW& elementName) const {
    if (writer == nullptr) {
        return;
    }
    writeStartTag(writer, elementName);
    if (m_properties->getCount() != 0) {
        m_properties->saveToXml(writer, false, elementName, false);
    }
    writeEndTag(writer, elementName);
}

} // namespace scene
} // namespace tov

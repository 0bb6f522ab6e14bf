#include "engine/gui/Emitter.h"

#include "engine/core/Properties.h"
#include "engine/io/XmlReader.h"

namespace tov {
namespace scene {

namespace {

// A new emitter of Kind with source's creation parameters and values.
template <class Kind> content::IContentObject* cloneAs(const Kind* source) {
    Kind* copy = new Kind(source->getCreationParams());
    copy->copyFrom(source);
    return copy;
}

} // namespace

const core::CStringW& getParticleEmitterElementName() {
    static const core::CStringW s_name(u"ParticleEmitter");
    return s_name;
}

CBaseEmitter::CBaseEmitter(const content::CCreationParams& params) : IContentObject(params, 0) {}

const core::CStringW& CBaseEmitter::getClassName() const {
    static const core::CStringW s_name(u"BaseEmitter");
    return s_name;
}

void CBaseEmitter::copyFrom(const CBaseEmitter* source) {
    if (source) {
        m_name = source->m_name;
    }
}

content::IContentObject* CBaseEmitter::clone() const {
    return cloneAs(this);
}

void CBaseEmitter::serialize(CProperties* properties) const {
    if (properties && !m_name.empty()) {
        properties->setString("Name", m_name);
    }
}

void CBaseEmitter::deserialize(CProperties* properties) {
    if (properties && properties->hasProperty("Name")) {
        m_name = properties->getString("Name");
    }
}

void CBaseEmitter::loadFromXml(io::IXmlReader* reader) {
    if (!reader) {
        return;
    }
    while (reader->read()) {
        const int32_t type = reader->getNodeType();
        if (type == io::XML_NODE_ELEMENT_END && reader->getNodeName() == getParticleEmitterElementName()) {
            return;
        }
        if (type == io::XML_NODE_ELEMENT && reader->getNodeName() == u"Properties") {
            CProperties* properties = new CProperties(getCreationParams().getOwner());
            properties->loadFromXml(reader, true, core::CStringW(u"Properties"));
            deserialize(properties);
            properties->release();
        }
    }
}

CPointEmitter::CPointEmitter(const content::CCreationParams& params) : CBaseEmitter(params) {}

const core::CStringW& CPointEmitter::getClassName() const {
    static const core::CStringW s_name(u"PointEmitter");
    return s_name;
}

content::IContentObject* CPointEmitter::clone() const {
    return cloneAs(this);
}

CRectangleEmitter::CRectangleEmitter(const content::CCreationParams& params) : CBaseEmitter(params) {}

const core::CStringW& CRectangleEmitter::getClassName() const {
    static const core::CStringW s_name(u"RectangleEmitter");
    return s_name;
}

content::IContentObject* CRectangleEmitter::clone() const {
    return cloneAs(this);
}

} // namespace scene
} // namespace tov

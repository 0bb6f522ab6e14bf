#include "engine/gui/ParticleCollection.h"

#include "engine/gui/Emitter.h"
#include "engine/gui/EmitterFactory.h"
#include "engine/io/ContentManager.h"
#include "engine/io/XmlReader.h"
#include "engine/platform/EngineServices.h"
#include "engine/scene/BaseNode.h"

namespace tov {
namespace scene {

CParticleCollection::CParticleCollection(const content::CCreationParams& params)
    : IContentObject(params, content::CONTENT_FLAG_UNCACHED) {}

CParticleCollection::~CParticleCollection() {
    clear();
}

void CParticleCollection::loadFromXml(io::IXmlReader* reader) {
    clear();
    content::CContentManager* manager = getCreationParams().getOwner();
    CEngineServices* services = getEngineServices();
    CEmitterFactory* factory = services ? services->getEmitterFactory() : nullptr;
    if (!manager || !reader || !reader->read()) {
        return;
    }
    do {
        const int32_t type = reader->getNodeType();
        if (type == io::XML_NODE_ELEMENT_END && reader->getNodeName() == u"ParticleCollection") {
            return;
        }
        if (type != io::XML_NODE_ELEMENT || reader->getNodeName() != getParticleEmitterElementName()) {
            continue;
        }
        CBaseEmitter* emitter =
            factory ? factory->createEmitter(reader->getAttributeValue(getTypeAttributeName().c_str()),
                                             content::CCreationParams(manager, core::CStringW()))
                    : nullptr;
        // An unregistered type's contents are passed over as ordinary nodes.
        if (!emitter) {
            continue;
        }
        emitter->loadFromXml(reader);
        if (!emitter->getName().empty()) {
            manager->addContent(content::CCreationParams(manager, core::CStringW(emitter->getName())),
                                emitter);
            addEmitter(emitter);
        }
        emitter->release();
    } while (reader->read());
}

void CParticleCollection::addEmitter(CBaseEmitter* emitter) {
    if (emitter && m_emitters.insert(emitter->getName(), emitter).second) {
        emitter->addRef();
    }
}

CBaseEmitter* CParticleCollection::findEmitter(const core::CString& name) {
    auto found = m_emitters.find(name);
    return found == m_emitters.end() ? nullptr : found.getNode()->getValue();
}

void CParticleCollection::removeEmitter(const core::CString& name) {
    auto found = m_emitters.find(name);
    if (found != m_emitters.end()) {
        CBaseEmitter* emitter = found.getNode()->getValue();
        m_emitters.erase(found);
        emitter->release();
    }
}

void CParticleCollection::clear() {
    core::releaseAllValues(m_emitters);
}

} // namespace scene
} // namespace tov

/*
 * Reads a set of named particle emitters from XML, holds them in a map by name and writes them
 * back. Loading builds each emitter through the engine's factory, lets it consume its own element
 * from the shared reader, then offers it to both the content cache and the map. The map owns one
 * reference per entry, taken in addEmitter and given back by removeEmitter or clear.
 */
#include "engine/gui/ParticleCollection.h"

#include "engine/core/Logger.h"
#include "engine/gui/Emitter.h"
#include "engine/gui/EmitterFactory.h"
#include "engine/io/ContentManager.h"
#include "engine/io/XmlReader.h"
#include "engine/io/XmlWriter.h"
#include "engine/platform/EngineServices.h"
#include "engine/scene/BaseNode.h"

namespace tov {
namespace scene {

const core::CStringW& getParticleCollectionElementName() {
    static const core::CStringW s_name(u"ParticleCollection");
    return s_name;
}

CParticleCollection::CParticleCollection(const content::CCreationParams& params)
    : IContentObject(params, content::CONTENT_FLAG_UNCACHED) {}

CParticleCollection::~CParticleCollection() {
    clear();
}

bool CParticleCollection::loadFromXml(io::IXmlReader* reader) {
    // Runs before the checks below, so a call that fails for want of a manager or reader still
    // leaves the collection empty.
    clear();
    content::CContentManager* manager = getCreationParams().getOwner();
    if (!manager || !reader) {
        return false;
    }
    // Without services or a factory every emitter element is skipped, yet the load still returns
    // true at the end tag.
    CEngineServices* services = getEngineServices();
    CEmitterFactory* factory = services ? services->getEmitterFactory() : nullptr;
    while (reader->read()) {
        const int32_t type = reader->getNodeType();
        if (type == io::XML_NODE_ELEMENT_END && reader->getNodeName() == getParticleCollectionElementName()) {
            return true;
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
        const EEmitterRead read = emitter->loadFromXml(reader);
        // A broken emitter goes alone; the ones after it are still read.
        if (read != EMITTER_READ_BROKEN && !emitter->getName().empty()) {
            manager->addContent(content::CCreationParams(manager, core::CStringW(emitter->getName())),
                                emitter);
            addEmitter(emitter);
        }
        // Drops the reference held since creation; a kept emitter lives on by the one addEmitter
        // took.
        emitter->release();
        if (read == EMITTER_READ_CUT) {
            // The emitter's reader has said so and used up the input.
            return false;
        }
    }
    // Reached only when the reader runs out between emitters; a cut emitter has returned above, so
    // the error is not logged twice.
    core::getLogger()->log(
        io::withXmlFileName(core::CStringW(u"Particle collection ends before its closing tag"), reader),
        core::LOG_ERROR);
    return false;
}

void CParticleCollection::saveToXml(io::IXmlWriter* writer) {
    if (!writer) {
        return;
    }
    writer->writeElement(getParticleCollectionElementName().c_str(), false);
    writer->writeLineBreak();
    for (auto it = m_emitters.begin(); it != m_emitters.end(); ++it) {
        it.getNode()->getValue()->saveToXml(writer);
    }
    writer->writeClosingTag(getParticleCollectionElementName().c_str());
    writer->writeLineBreak();
}

void CParticleCollection::addEmitter(CBaseEmitter* emitter) {
    // The reference is taken only if the insert succeeded; with a name already present, the count
    // stays untouched.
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
        // The pointer is fetched before the erase, which invalidates found.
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

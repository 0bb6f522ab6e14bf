#pragma once

#include "engine/core/Map.h"
#include "engine/core/Strings.h"
#include "engine/io/ContentObject.h"

#include <cstdint>

namespace tov {

namespace io {
class IXmlReader;
class IXmlWriter;
} // namespace io

namespace scene {

class CBaseEmitter;

// The text "ParticleCollection", the root element of a collection file.
const core::CStringW& getParticleCollectionElementName();

// The content object of type 'prtc': the named emitters of a particle collection file, kept by
// name while the collection lives; loading also enters each into the content cache under its
// name. Never cached: every request reads the file again. Cannot be cloned.
class CParticleCollection : public content::IContentObject {
public:
    static constexpr uint32_t CONTENT_TYPE = content::CONTENT_TYPE_PARTICLE_COLLECTION;

    // An empty collection; its content manager is the owner in params.
    explicit CParticleCollection(const content::CCreationParams& params);

    // 'prtc'.
    uint32_t getContentType() const override { return CONTENT_TYPE; }

    // Empties the collection, then reads the file up to the end tag "ParticleCollection": each
    // "ParticleEmitter" element's emitter is made by its "Type" through the engine's emitter
    // factory and reads its element; a named one is cached as 'pemt' under its name (an earlier
    // one of that name stays) and kept. Unregistered types and unnamed emitters are dropped. False
    // without a content manager or a reader, and, with an ERR line, when the input ends before the
    // end tag (what was read is kept).
    bool loadFromXml(io::IXmlReader* reader);
    // Writes a "ParticleCollection" element holding each emitter in name order (saveToXml of the
    // emitter); no XML header. Nothing for null.
    void saveToXml(io::IXmlWriter* writer);
    // Keeps emitter under its name with a reference of its own; nothing for null or a name kept
    // already (the earlier stays).
    void addEmitter(CBaseEmitter* emitter);
    // The emitter kept under name, not referenced for the caller; null when none.
    CBaseEmitter* findEmitter(const core::CString& name);
    // Releases and forgets the emitter kept under name.
    void removeEmitter(const core::CString& name);
    // Releases every emitter.
    void clear();
    // The number of emitters kept.
    uint32_t getEmitterCount() const { return m_emitters.size(); }

protected:
    // Releases every emitter.
    ~CParticleCollection() override;

private:
    core::CMap<core::CString, CBaseEmitter*> m_emitters;
};

} // namespace scene
} // namespace tov

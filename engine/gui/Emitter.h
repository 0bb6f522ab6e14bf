#pragma once

#include "engine/core/Strings.h"
#include "engine/io/ContentObject.h"
#include "engine/io/SerializableObject.h"

#include <cstdint>

namespace tov {

namespace io {
class IXmlReader;
} // namespace io

namespace scene {

// The text "ParticleEmitter", the element of one emitter in collection and emitter files; its
// "Type" attribute (getTypeAttributeName) names the emitter's registered class.
const core::CStringW& getParticleEmitterElementName();

// The content object of type 'pemt': a particle emitter, cached by its name and handed out as
// clones. The base emits nothing; its kinds add where and how particles are born.
class CBaseEmitter : public content::IContentObject, public io::ISerializableObject {
public:
    static constexpr uint32_t CONTENT_TYPE = content::CONTENT_TYPE_PARTICLE_EMITTER;
    static constexpr int32_t getStaticTypeId() { return 0; }

    // An emitter without a name.
    explicit CBaseEmitter(const content::CCreationParams& params);

    // The class name, also the emitter's registered name ("BaseEmitter"); static storage.
    virtual const core::CStringW& getClassName() const;
    // The same as getClassName.
    const core::CStringW& getTypeName() const { return getClassName(); }
    // 0 for the base; 1 and 2 for the point and rectangle kinds.
    virtual int32_t getTypeId() const { return getStaticTypeId(); }
    // True for the class's own id and for 0.
    virtual bool isKindOf(int32_t typeId) const { return typeId == getStaticTypeId(); }
    // Takes the base part of source (its name); nothing for null.
    virtual void copyFrom(const CBaseEmitter* source);

    // A new emitter of the same class with the same creation parameters and values; one
    // reference for the caller.
    content::IContentObject* clone() const override;
    // 'pemt'.
    uint32_t getContentType() const override { return CONTENT_TYPE; }

    // Writes "Name" when it is not empty.
    void serialize(CProperties* properties) const override;
    // Takes "Name" (the value's text) when present.
    void deserialize(CProperties* properties) override;

    // Reads the inside of a "ParticleEmitter" element, the reader standing just after its start
    // tag: each "Properties" element in turn is read into a set owned by the emitter's content
    // manager and applied with deserialize, up to the end tag "ParticleEmitter" or the end of
    // the input. Nothing for null.
    void loadFromXml(io::IXmlReader* reader);

    // The key under which the emitter is cached; empty when not set.
    const core::CString& getName() const { return m_name; }
    void setName(const core::CString& name) { m_name = name; }

protected:
    ~CBaseEmitter() override = default;

private:
    core::CString m_name;
};

// The emitter that gives birth on a ring around the emission point; registered as "PointEmitter".
class CPointEmitter : public CBaseEmitter {
public:
    static constexpr int32_t getStaticTypeId() { return 1; }

    explicit CPointEmitter(const content::CCreationParams& params);

    const core::CStringW& getClassName() const override;
    int32_t getTypeId() const override { return getStaticTypeId(); }
    bool isKindOf(int32_t typeId) const override {
        return typeId == getStaticTypeId() || CBaseEmitter::isKindOf(typeId);
    }
    content::IContentObject* clone() const override;

protected:
    ~CPointEmitter() override = default;
};

// The emitter that gives birth in a rectangular frame around the emission point; registered as
// "RectangleEmitter".
class CRectangleEmitter : public CBaseEmitter {
public:
    static constexpr int32_t getStaticTypeId() { return 2; }

    explicit CRectangleEmitter(const content::CCreationParams& params);

    const core::CStringW& getClassName() const override;
    int32_t getTypeId() const override { return getStaticTypeId(); }
    bool isKindOf(int32_t typeId) const override {
        return typeId == getStaticTypeId() || CBaseEmitter::isKindOf(typeId);
    }
    content::IContentObject* clone() const override;

protected:
    ~CRectangleEmitter() override = default;
};

} // namespace scene
} // namespace tov

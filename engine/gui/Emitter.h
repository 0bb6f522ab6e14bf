#pragma once

#include "engine/core/Array.h"
#include "engine/core/Color.h"
#include "engine/core/MathTypes.h"
#include "engine/core/PropertyDescriptor.h"
#include "engine/core/Strings.h"
#include "engine/core/Task.h"
#include "engine/io/ContentObject.h"
#include "engine/io/SerializableObject.h"

#include <cstdint>

namespace tov {

namespace core {
class CRandom;
} // namespace core
namespace io {
class IXmlReader;
class IXmlWriter;
} // namespace io

namespace scene {

// One particle, in the particle space of the node that owns it. Distances in pixels, angles in
// degrees, rates per second, times in milliseconds.
struct SParticle {
    float x = 0.0f;
    float y = 0.0f;
    float vx = 0.0f;
    float vy = 0.0f;
    float ax = 0.0f;
    float ay = 0.0f;
    float angle = 0.0f;
    float angularVelocity = 0.0f;
    float angularAcceleration = 0.0f;
    // The quad's size factor (1: the frame's pixel size).
    float scale = 0.0f;
    // The scale reached at the end of the grow-in phase.
    float startScale = 0.0f;
    // Milliseconds of the grow-in phase still to go, and its whole length (0: none).
    float growRemaining = 0.0f;
    float growTime = 0.0f;
    // Change of scale per second after the grow-in phase.
    float scaleRate = 0.0f;
    video::CColorF color;
    video::CColorF colorRate;
    uint32_t age = 0;
    uint32_t lifetime = 0;
};

// The particle storage a node lends its emitter.
using ParticleArray = core::CArray<SParticle>;

// The text "ParticleEmitter", the element of one emitter in collection and emitter files; its
// "Type" attribute (getTypeAttributeName) names the emitter's registered class.
const core::CStringW& getParticleEmitterElementName();

// How the element of an emitter was read.
enum EEmitterRead : int32_t {
    EMITTER_READ_COMPLETE, // up to its end tag
    EMITTER_READ_CUT,      // the input ended first, with an ERR line; what was read is kept
    EMITTER_READ_BROKEN,   // a set inside was refused (its line says why): the emitter is not to be
                           // kept, and the reader stands after the element (or at the input's end)
};

// The content object of type 'pemt': a particle emitter, cached by its name and handed out as
// clones, and a timed task (30 ms) that appends particles to the storage a node lends it. The
// base holds the name, the rate, the lifetimes and the colour keys, and emits nothing.
class CBaseEmitter : public IObjectWithProperties,
                     public core::ITask,
                     public content::IContentObject,
                     public io::ISerializableObject {
public:
    static constexpr uint32_t CONTENT_TYPE = content::CONTENT_TYPE_PARTICLE_EMITTER;
    static constexpr int32_t getStaticTypeId() { return 0; }

    // An emitter without a name, storage or colour keys: "PPSRange" (10, 10), "LifeTimeRange"
    // (2000, 3000). Count 1 for the caller.
    explicit CBaseEmitter(const content::CCreationParams& params);

    // "Name", "PPSRange", "LifeTimeRange".
    const PropertyList& getPropertyList() const override;
    static const PropertyList& getStaticPropertyList();

    // The class name, also the emitter's registered name ("BaseEmitter"); static storage.
    virtual const core::CStringW& getClassName() const;
    // The same as getClassName.
    const core::CStringW& getTypeName() const { return getClassName(); }
    // 0 for the base; 1 and 2 for the point and rectangle kinds.
    virtual int32_t getTypeId() const { return getStaticTypeId(); }
    // True for the class's own id and for 0.
    virtual bool isKindOf(int32_t typeId) const { return typeId == getStaticTypeId(); }

    // Schedules the emitter in manager, out of any other; with null it only leaves its manager.
    // Nothing when manager runs it already. True.
    bool start(core::ITaskManager* manager);
    // Takes the emitter out of its task manager, when it has one.
    void stop();

    // Takes every setting of source that this class has: the base part (name, rate, lifetimes,
    // colour keys), and the kind's ranges and colours. The accumulated time, the emission point
    // and the storage stay. Nothing for null.
    virtual void copyFrom(const CBaseEmitter* source);

    // The emission of elapsed ms; false (leave the task manager) without a storage. The base
    // emits nothing and stays scheduled.
    bool run(uint32_t elapsed) override;

    // A new emitter of the same class with the same creation parameters and settings; one
    // reference for the caller.
    content::IContentObject* clone() const override;
    // 'pemt'.
    uint32_t getContentType() const override { return CONTENT_TYPE; }

    // Writes the settings that differ from their defaults: "Name", "PPSRange", "LifeTimeRange",
    // "ColorsRange" (the colour keys as "%08x" texts joined by ";"), then the kind's keys.
    void serialize(CProperties* properties) const override;
    // Reads each key that is present; a value of another kind reads as (0, 0), 0 or 0.0, "Name"
    // as its text. "ColorsRange" appends one key per ";"-separated piece of its text, read as
    // hexadecimal (an empty piece is transparent black).
    void deserialize(CProperties* properties) override;

    // Reads the inside of the "ParticleEmitter" element the reader stands on: each "Properties"
    // element in turn is read into a set owned by the emitter's content manager and applied with
    // deserialize, up to the end tag "ParticleEmitter". A self-closing element holds nothing and
    // the reader is not moved. EEmitterRead says how it went; broken for null.
    EEmitterRead loadFromXml(io::IXmlReader* reader);
    // Writes one "ParticleEmitter" element with "Type" = the class name, holding the "Properties"
    // of serialize when it is not empty. Nothing for null.
    void saveToXml(io::IXmlWriter* writer) const;

    // The key under which the emitter is cached; empty when not set.
    const core::CString& getName() const { return m_name; }
    void setName(const core::CString& name) { m_name = name; }
    // "PPSRange": particles per second, drawn anew at every run.
    const core::CVector2d& getPPSRange() const { return m_ppsRange; }
    void setPPSRange(const core::CVector2d& range) { m_ppsRange = range; }
    // "LifeTimeRange": milliseconds.
    const core::CVector2d& getLifeTimeRange() const { return m_lifeTimeRange; }
    void setLifeTimeRange(const core::CVector2d& range) { m_lifeTimeRange = range; }
    // "ColorsRange": the colours over a particle's life, which the owning node copies.
    const core::CArray<video::CColor>& getColorKeys() const { return m_colorKeys; }
    void setColorKeys(const core::CArray<video::CColor>& keys) { m_colorKeys = keys; }

    // Where particles are born, in the particle space; written by the owning node.
    const core::CVector2d& getEmissionPoint() const { return m_emissionPoint; }
    void setEmissionPoint(const core::CVector2d& point) { m_emissionPoint = point; }
    // The owning node's storage that run appends to, not owned; null when none. Run never grows
    // it beyond its capacity.
    ParticleArray* getParticles() const { return m_particles; }
    void setParticles(ParticleArray* particles) { m_particles = particles; }

protected:
    // Takes the emitter out of its task manager.
    ~CBaseEmitter() override = default;

    // The engine's generator that every draw takes from; null only after the services are gone.
    static core::CRandom* getRandom();

private:
    core::CString m_name;
    core::CVector2d m_emissionPoint;
    core::CVector2d m_ppsRange;
    core::CVector2d m_lifeTimeRange;
    core::CArray<video::CColor> m_colorKeys;
    ParticleArray* m_particles = nullptr;
};

// What the point and rectangle emitters share: the motion, colour and scale ranges of a newborn
// particle and the emission itself. A kind gives the birth offset around the emission point and
// the start scale. Each range is (min, max); a range whose ends are equal costs no draw.
class CShapedEmitter : public CBaseEmitter {
public:
    // Every range (0, 0), "ScaleRange" (1, 1), both colours opaque white, both variations 0.
    explicit CShapedEmitter(const content::CCreationParams& params);

    // The base part, then the ranges and colours of another shaped emitter (its shape ranges
    // when it is of this class).
    void copyFrom(const CBaseEmitter* source) override;

    // Adds elapsed to the accumulated time and appends one particle per interval of a rate drawn
    // from "PPSRange", cut to the storage's free room (the time of the particles cut is spent
    // all the same). False without a storage.
    bool run(uint32_t elapsed) override;

    // The base keys, the kind's shape keys, then these ranges and colours where they differ from
    // their defaults ("AccelerationXRange" and "AccelerationYRange" hold the accelerations).
    void serialize(CProperties* properties) const override;
    void deserialize(CProperties* properties) override;

    // "VelocityXRange", "VelocityYRange": pixels per second.
    const core::CVector2d& getVelocityXRange() const { return m_velocityXRange; }
    void setVelocityXRange(const core::CVector2d& range) { m_velocityXRange = range; }
    const core::CVector2d& getVelocityYRange() const { return m_velocityYRange; }
    void setVelocityYRange(const core::CVector2d& range) { m_velocityYRange = range; }
    // "VelocityRotationAngleRange": degrees, rounded to whole ones, by which the drawn velocity is
    // turned; (0, 0) turns nothing.
    const core::CVector2d& getVelocityRotationAngleRange() const { return m_velocityRotationAngleRange; }
    void setVelocityRotationAngleRange(const core::CVector2d& range) { m_velocityRotationAngleRange = range; }
    // "AccelXRange", "AccelYRange": pixels per second squared.
    const core::CVector2d& getAccelXRange() const { return m_accelXRange; }
    void setAccelXRange(const core::CVector2d& range) { m_accelXRange = range; }
    const core::CVector2d& getAccelYRange() const { return m_accelYRange; }
    void setAccelYRange(const core::CVector2d& range) { m_accelYRange = range; }
    // "AngleRange": degrees; "AngVelocityRange": degrees per second.
    const core::CVector2d& getAngleRange() const { return m_angleRange; }
    void setAngleRange(const core::CVector2d& range) { m_angleRange = range; }
    const core::CVector2d& getAngVelocityRange() const { return m_angVelocityRange; }
    void setAngVelocityRange(const core::CVector2d& range) { m_angVelocityRange = range; }
    // "ColorStart", "ColorEnd": the colour at birth and the one its rate reaches at death.
    const video::CColor& getColorStart() const { return m_colorStart; }
    void setColorStart(const video::CColor& color) { m_colorStart = color; }
    const video::CColor& getColorEnd() const { return m_colorEnd; }
    void setColorEnd(const video::CColor& color) { m_colorEnd = color; }
    // "ColorVariation": kept and saved; the emission does not read it.
    float getColorVariation() const { return m_colorVariation; }
    void setColorVariation(float variation) { m_colorVariation = variation; }
    // "ScaleRange": (start scale, end scale).
    const core::CVector2d& getScaleRange() const { return m_scaleRange; }
    void setScaleRange(const core::CVector2d& range) { m_scaleRange = range; }
    // "ScaleVariation": the half width of the spread of the start scale, where the kind spreads it.
    float getScaleVariation() const { return m_scaleVariation; }
    void setScaleVariation(float variation) { m_scaleVariation = variation; }
    // "StartScaleTimeRange": milliseconds of the grow-in phase.
    const core::CVector2d& getStartScaleTimeRange() const { return m_startScaleTimeRange; }
    void setStartScaleTimeRange(const core::CVector2d& range) { m_startScaleTimeRange = range; }

    // Milliseconds not yet turned into particles.
    float getAccumulatedTime() const { return m_accumulator; }

protected:
    ~CShapedEmitter() override = default;

    // Appends the descriptors of these ranges and colours, in their order, to list.
    static void appendShapedPropertyList(PropertyList& list);

    // The offset from the emission point of a newborn particle; its draws come first.
    virtual core::CVector2d drawBirthOffset(core::CRandom& random) const = 0;
    // The start scale of a newborn particle.
    virtual float drawStartScale(core::CRandom& random) const = 0;
    // The kind's shape keys, written and read between the base keys and these.
    virtual void serializeShape(CProperties* properties) const = 0;
    virtual void deserializeShape(CProperties* properties) = 0;

private:
    // Fills a newborn particle, drawing in the order of its fields.
    void fillParticle(SParticle& particle, core::CRandom& random) const;

    core::CVector2d m_velocityXRange;
    core::CVector2d m_velocityYRange;
    core::CVector2d m_velocityRotationAngleRange;
    core::CVector2d m_accelXRange;
    core::CVector2d m_accelYRange;
    core::CVector2d m_angleRange;
    core::CVector2d m_angVelocityRange;
    video::CColor m_colorStart;
    video::CColor m_colorEnd;
    float m_colorVariation = 0.0f;
    core::CVector2d m_scaleRange;
    float m_scaleVariation = 0.0f;
    core::CVector2d m_startScaleTimeRange;
    float m_accumulator = 0.0f;
};

// The emitter that gives birth on a ring of a drawn radius around the emission point, at a
// whole-degree angle; registered as "PointEmitter". Its start scale is the first component of
// "ScaleRange".
class CPointEmitter : public CShapedEmitter {
public:
    static constexpr int32_t getStaticTypeId() { return 1; }

    // "RadiusRange" (0, 0): every particle is born at the emission point.
    explicit CPointEmitter(const content::CCreationParams& params);

    // The base list, "RadiusRange", then the shared ranges and colours.
    const PropertyList& getPropertyList() const override;
    static const PropertyList& getStaticPropertyList();

    const core::CStringW& getClassName() const override;
    int32_t getTypeId() const override { return getStaticTypeId(); }
    bool isKindOf(int32_t typeId) const override {
        return typeId == getStaticTypeId() || CBaseEmitter::isKindOf(typeId);
    }
    void copyFrom(const CBaseEmitter* source) override;
    content::IContentObject* clone() const override;

    // "RadiusRange": pixels from the emission point.
    const core::CVector2d& getRadiusRange() const { return m_radiusRange; }
    void setRadiusRange(const core::CVector2d& range) { m_radiusRange = range; }

protected:
    ~CPointEmitter() override = default;

    core::CVector2d drawBirthOffset(core::CRandom& random) const override;
    float drawStartScale(core::CRandom& random) const override;
    void serializeShape(CProperties* properties) const override;
    void deserializeShape(CProperties* properties) override;

private:
    core::CVector2d m_radiusRange;
};

// The emitter that gives birth in the frame between the rectangles of half sizes (inner x, inner
// y) and (outer x, outer y) around the emission point; registered as "RectangleEmitter". Its start
// scale is spread by "ScaleVariation" around the first component of "ScaleRange".
class CRectangleEmitter : public CShapedEmitter {
public:
    static constexpr int32_t getStaticTypeId() { return 2; }

    // "XRange" and "YRange" (0, 0): every particle is born at the emission point.
    explicit CRectangleEmitter(const content::CCreationParams& params);

    // The base list, "XRange", "YRange", then the shared ranges and colours.
    const PropertyList& getPropertyList() const override;
    static const PropertyList& getStaticPropertyList();

    const core::CStringW& getClassName() const override;
    int32_t getTypeId() const override { return getStaticTypeId(); }
    bool isKindOf(int32_t typeId) const override {
        return typeId == getStaticTypeId() || CBaseEmitter::isKindOf(typeId);
    }
    void copyFrom(const CBaseEmitter* source) override;
    content::IContentObject* clone() const override;

    // "XRange", "YRange": (inner, outer) half width and half height of the frame, pixels.
    const core::CVector2d& getXRange() const { return m_xRange; }
    void setXRange(const core::CVector2d& range) { m_xRange = range; }
    const core::CVector2d& getYRange() const { return m_yRange; }
    void setYRange(const core::CVector2d& range) { m_yRange = range; }

protected:
    ~CRectangleEmitter() override = default;

    core::CVector2d drawBirthOffset(core::CRandom& random) const override;
    float drawStartScale(core::CRandom& random) const override;
    void serializeShape(CProperties* properties) const override;
    void deserializeShape(CProperties* properties) override;

private:
    core::CVector2d m_xRange;
    core::CVector2d m_yRange;
};

} // namespace scene
} // namespace tov

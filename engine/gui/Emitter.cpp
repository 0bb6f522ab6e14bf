/*
 * Creates particles at a random rate, and copies, lists, saves and loads the settings that govern
 * them. CShapedEmitter::run turns elapsed time into a number of births and appends them to the
 * particle array through fillParticle, which asks the subclass for the birth offset and the start
 * scale. Point and rectangle emitters differ in those two draws and in the ranges behind them.
 * Settings travel through CProperties: serialize leaves out defaults, deserialize leaves a field
 * alone when its key is absent, and the XML methods wrap these two in one element. run needs
 * particle storage and a random source and returns false without either.
 */
#include "engine/gui/Emitter.h"

#include "engine/core/Logger.h"
#include "engine/core/Numbers.h"
#include "engine/core/Properties.h"
#include "engine/core/Random.h"
#include "engine/io/XmlReader.h"
#include "engine/io/XmlWriter.h"
#include "engine/platform/EngineServices.h"
#include "engine/scene/BaseNode.h"

#include <cmath>

namespace tov {
namespace scene {

namespace {

// These values serve both the constructors and the default tests in serialize. As a default is not
// written, changing one here changes what already saved emitters load as.
const core::CVector2d kDefaultPPSRange(10.0f, 10.0f);
const core::CVector2d kDefaultLifeTimeRange(2000.0f, 3000.0f);
const core::CVector2d kDefaultScaleRange(1.0f, 1.0f);
constexpr uint32_t kOpaqueWhite = 0xFFFFFFFFu;

const core::CStringW& propertiesElementName() {
    static const core::CStringW s_name(u"Properties");
    return s_name;
}

// A new emitter of Kind with source's creation parameters and settings.
template <class Kind> content::IContentObject* cloneAs(const Kind* source) {
    // The copy's class is Kind, not the dynamic type of source, so each concrete emitter has its
    // own clone; without it, a derived emitter would come back as its base, without its own
    // settings.
    Kind* copy = new Kind(source->getCreationParams());
    copy->copyFrom(source);
    return copy;
}

// The writes and reads of serialize and deserialize, one per value kind.
void writeRange(CProperties* properties, const char* name, const core::CVector2d& value,
                const core::CVector2d& defaultValue = core::CVector2d()) {
    // A caller that passes no default treats (0, 0) as one, so only ranges that a new emitter
    // holds as (0, 0) may rely on that.
    if (!(value == defaultValue)) {
        properties->setVector2d(name, value);
    }
}

void writeColor(CProperties* properties, const char* name, const video::CColor& value) {
    if (value.color != kOpaqueWhite) {
        properties->setColor(name, value);
    }
}

void writeFloat(CProperties* properties, const char* name, float value) {
    if (value != 0.0f) {
        properties->setFloat(name, value);
    }
}

void readRange(const CProperties* properties, const char* name, core::CVector2d& field) {
    if (properties->hasProperty(name)) {
        field = getPropertyVector2d(properties->get(name));
    }
}

void readColor(const CProperties* properties, const char* name, video::CColor& field) {
    if (properties->hasProperty(name)) {
        field = getPropertyColor(properties->get(name));
    }
}

void readFloat(const CProperties* properties, const char* name, float& field) {
    if (properties->hasProperty(name)) {
        field = getPropertyFloat(properties->get(name));
    }
}

// The colour keys as "%08x" texts joined by ";".
core::CString joinColorKeys(const core::CArray<video::CColor>& keys) {
    core::CString text;
    for (uint32_t i = 0; i < keys.size(); ++i) {
        if (i != 0) {
            text += ";";
        }
        text += keys[i].toString();
    }
    return text;
}

// One key per ";"-separated piece of text (the empty text is one empty piece), read as
// hexadecimal; a piece's reading stops at the ";" that ends it.
void appendColorKeys(const core::CString& text, core::CArray<video::CColor>& keys) {
    uint32_t start = 0;
    // For "ff0000ff;00ff00ff" the key at 0 is read, the separator is found at 8, the key at 9 is
    // read and no separator follows, so two keys are added. A trailing ";" adds one more, read
    // from the empty rest of the text.
    for (;;) {
        keys.push_back(video::CColor(core::parseHex(text.c_str() + start)));
        const int32_t separator = text.findChar(';', start);
        if (separator < 0) {
            return;
        }
        start = static_cast<uint32_t>(separator) + 1;
    }
}

} // namespace

const core::CStringW& getParticleEmitterElementName() {
    static const core::CStringW s_name(u"ParticleEmitter");
    return s_name;
}

CBaseEmitter::CBaseEmitter(const content::CCreationParams& params)
    : IContentObject(params, 0), m_ppsRange(kDefaultPPSRange), m_lifeTimeRange(kDefaultLifeTimeRange) {}

const PropertyList& CBaseEmitter::getPropertyList() const {
    return getStaticPropertyList();
}

const PropertyList& CBaseEmitter::getStaticPropertyList() {
    // Initialised once, on the first call, even when threads race for it; the lambda lets the list
    // be const once it is filled. The base entries come first. Colour keys have no entry here and
    // reach a copy or a file through copyFrom and serialize.
    static const PropertyList s_list = [] {
        PropertyList list;
        appendPropertyList(list, IObjectWithProperties::getStaticPropertyList());
        list.push_back(
            makePropertyDescriptor<CBaseEmitter, &CBaseEmitter::getName, &CBaseEmitter::setName>("Name"));
        list.push_back(
            makePropertyDescriptor<CBaseEmitter, &CBaseEmitter::getPPSRange, &CBaseEmitter::setPPSRange>(
                "PPSRange"));
        list.push_back(makePropertyDescriptor<CBaseEmitter, &CBaseEmitter::getLifeTimeRange,
                                              &CBaseEmitter::setLifeTimeRange>("LifeTimeRange"));
        return list;
    }();
    return s_list;
}

const core::CStringW& CBaseEmitter::getClassName() const {
    static const core::CStringW s_name(u"BaseEmitter");
    return s_name;
}

// Starting emits nothing by itself: it hands over the manager, and particles come only from calls
// to run. stop passes null the same way.
bool CBaseEmitter::start(core::ITaskManager* manager) {
    setTaskManager(manager);
    return true;
}

void CBaseEmitter::stop() {
    setTaskManager(nullptr);
}

// Takes settings only. The overrides call this first and then add their own fields. A null source
// changes nothing, there as well, since a dynamic_cast of null yields null.
void CBaseEmitter::copyFrom(const CBaseEmitter* source) {
    if (source) {
        m_name = source->m_name;
        m_ppsRange = source->m_ppsRange;
        m_lifeTimeRange = source->m_lifeTimeRange;
        m_colorKeys = source->m_colorKeys;
    }
}

bool CBaseEmitter::run(uint32_t) {
    return true;
}

content::IContentObject* CBaseEmitter::clone() const {
    return cloneAs(this);
}

void CBaseEmitter::serialize(CProperties* properties) const {
    if (!properties) {
        return;
    }
    if (!m_name.empty()) {
        properties->setString("Name", m_name);
    }
    // Either component off its default writes the pair.
    writeRange(properties, "PPSRange", m_ppsRange, kDefaultPPSRange);
    writeRange(properties, "LifeTimeRange", m_lifeTimeRange, kDefaultLifeTimeRange);
    if (!m_colorKeys.empty()) {
        properties->setString("ColorsRange", joinColorKeys(m_colorKeys));
    }
}

void CBaseEmitter::deserialize(CProperties* properties) {
    if (!properties) {
        return;
    }
    if (properties->hasProperty("Name")) {
        m_name = getPropertyText(properties->get("Name"));
    }
    readRange(properties, "PPSRange", m_ppsRange);
    readRange(properties, "LifeTimeRange", m_lifeTimeRange);
    if (properties->hasProperty("ColorsRange")) {
        appendColorKeys(getPropertyText(properties->get("ColorsRange")), m_colorKeys);
    }
}

// Reads up to the emitter's own end tag, so that the reader stands there whether the settings were
// good or broken and the caller can go on with what follows. Input that ends first gives
// EMITTER_READ_CUT, or EMITTER_READ_BROKEN when a set had already been refused. A null reader
// counts as broken.
EEmitterRead CBaseEmitter::loadFromXml(io::IXmlReader* reader) {
    if (!reader) {
        return EMITTER_READ_BROKEN;
    }
    // A self-closing element has no end tag: what follows it is not this emitter's.
    if (reader->getNodeType() == io::XML_NODE_ELEMENT && reader->isEmptyElement() &&
        reader->getNodeName() == getParticleEmitterElementName()) {
        return EMITTER_READ_COMPLETE;
    }
    bool broken = false;
    while (reader->read()) {
        const int32_t type = reader->getNodeType();
        if (type == io::XML_NODE_ELEMENT_END && reader->getNodeName() == getParticleEmitterElementName()) {
            return broken ? EMITTER_READ_BROKEN : EMITTER_READ_COMPLETE;
        }
        // Once broken, further property sets are not loaded and the loop only looks for the end
        // tag. Settings from an earlier good set stay applied.
        if (!broken && type == io::XML_NODE_ELEMENT && reader->getNodeName() == propertiesElementName()) {
            // A temporary set for this one element: deserialize takes the values over into the
            // emitter's fields, so the set is released right after, on the refused path as well.
            CProperties* properties = new CProperties(getCreationParams().getOwner());
            // A set cut short has used up the input and what it read still applies; a refused
            // one (nested too deeply) spoils the emitter, whose end tag is then looked for.
            broken = !properties->loadFromXml(reader, true, propertiesElementName());
            if (!broken) {
                deserialize(properties);
            }
            properties->release();
        }
    }
    if (broken) {
        return EMITTER_READ_BROKEN;
    }
    core::CStringW line(u"Particle emitter ends before its closing tag");
    if (!m_name.empty()) {
        line += u": ";
        line += core::CStringW(m_name);
    }
    core::getLogger()->log(io::withXmlFileName(line, reader), core::LOG_ERROR);
    return EMITTER_READ_CUT;
}

void CBaseEmitter::saveToXml(io::IXmlWriter* writer) const {
    if (!writer) {
        return;
    }
    // getClassName and serialize are virtual, so this method serves the derived emitters too: a
    // point emitter writes "PointEmitter" as its type, along with its own ranges. An emitter with
    // all settings at their defaults gets no inner element.
    writer->writeElement(getParticleEmitterElementName().c_str(), false, getTypeAttributeName().c_str(),
                         getClassName().c_str());
    writer->writeLineBreak();
    CProperties* properties = new CProperties(getCreationParams().getOwner());
    serialize(properties);
    if (properties->getCount() != 0) {
        properties->saveToXml(writer, false, propertiesElementName(), true);
    }
    properties->release();
    writer->writeClosingTag(getParticleEmitterElementName().c_str());
    writer->writeLineBreak();
}

core::CRandom* CBaseEmitter::getRandom() {
    CEngineServices* services = getEngineServices();
    return services ? services->getRandom() : nullptr;
}

CShapedEmitter::CShapedEmitter(const content::CCreationParams& params)
    : CBaseEmitter(params), m_colorStart(kOpaqueWhite), m_colorEnd(kOpaqueWhite),
      m_scaleRange(kDefaultScaleRange) {}

void CShapedEmitter::appendShapedPropertyList(PropertyList& list) {
    using E = CShapedEmitter;
    list.push_back(makePropertyDescriptor<E, &E::getVelocityXRange, &E::setVelocityXRange>("VelocityXRange"));
    list.push_back(makePropertyDescriptor<E, &E::getVelocityYRange, &E::setVelocityYRange>("VelocityYRange"));
    list.push_back(
        makePropertyDescriptor<E, &E::getVelocityRotationAngleRange, &E::setVelocityRotationAngleRange>(
            "VelocityRotationAngleRange"));
    list.push_back(makePropertyDescriptor<E, &E::getAccelXRange, &E::setAccelXRange>("AccelXRange"));
    list.push_back(makePropertyDescriptor<E, &E::getAccelYRange, &E::setAccelYRange>("AccelYRange"));
    list.push_back(makePropertyDescriptor<E, &E::getAngleRange, &E::setAngleRange>("AngleRange"));
    list.push_back(
        makePropertyDescriptor<E, &E::getAngVelocityRange, &E::setAngVelocityRange>("AngVelocityRange"));
    list.push_back(makePropertyDescriptor<E, &E::getColorStart, &E::setColorStart>("ColorStart"));
    list.push_back(makePropertyDescriptor<E, &E::getColorEnd, &E::setColorEnd>("ColorEnd"));
    list.push_back(makePropertyDescriptor<E, &E::getColorVariation, &E::setColorVariation>("ColorVariation"));
    list.push_back(makePropertyDescriptor<E, &E::getScaleRange, &E::setScaleRange>("ScaleRange"));
    list.push_back(makePropertyDescriptor<E, &E::getScaleVariation, &E::setScaleVariation>("ScaleVariation"));
    list.push_back(makePropertyDescriptor<E, &E::getStartScaleTimeRange, &E::setStartScaleTimeRange>(
        "StartScaleTimeRange"));
}

void CShapedEmitter::copyFrom(const CBaseEmitter* source) {
    CBaseEmitter::copyFrom(source);
    // The source may be of another shape: copying a rectangle emitter into a point emitter takes
    // the shared settings here and leaves the radius range alone. Time saved up in m_accumulator
    // is not copied.
    const auto* shaped = dynamic_cast<const CShapedEmitter*>(source);
    if (!shaped) {
        return;
    }
    m_velocityXRange = shaped->m_velocityXRange;
    m_velocityYRange = shaped->m_velocityYRange;
    m_velocityRotationAngleRange = shaped->m_velocityRotationAngleRange;
    m_accelXRange = shaped->m_accelXRange;
    m_accelYRange = shaped->m_accelYRange;
    m_angleRange = shaped->m_angleRange;
    m_angVelocityRange = shaped->m_angVelocityRange;
    m_colorStart = shaped->m_colorStart;
    m_colorEnd = shaped->m_colorEnd;
    m_colorVariation = shaped->m_colorVariation;
    m_scaleRange = shaped->m_scaleRange;
    m_scaleVariation = shaped->m_scaleVariation;
    m_startScaleTimeRange = shaped->m_startScaleTimeRange;
}

// A drawn rate of 10 gives an interval of 100 ms. After 250 ms due is 2, two particles are added
// and 50 ms stay in m_accumulator, so another 50 ms at that rate complete a third. The rate is
// drawn anew on each call, so saved time can count for more or fewer births later. Without storage
// or a random source, it returns before any time is added.
bool CShapedEmitter::run(uint32_t elapsed) {
    ParticleArray* particles = getParticles();
    core::CRandom* random = getRandom();
    if (!particles || !random) {
        return false;
    }
    m_accumulator += static_cast<float>(elapsed);
    const float rate = random->range(getPPSRange().x, getPPSRange().y);
    const float interval = 1000.0f / rate;
    // Counted in floating point: a rate of 0 gives an infinite interval and nothing, a negative or
    // unreadable rate nothing, and a huge one no more than the storage takes.
    const float due = std::trunc(m_accumulator / interval);
    // Written as a negated >= so that a NaN ends here too. Time short of one interval is kept for
    // the next call.
    if (!(due >= 1.0f)) {
        return true;
    }
    // Time is taken off for all due births, also for those that find no room below: with 7 due and
    // room for 3, four are dropped, not put off.
    m_accumulator -= due * interval;
    if (!std::isfinite(m_accumulator)) {
        // An infinite rate leaves no time to carry over.
        m_accumulator = 0.0f;
    }
    // Filling stops at the allocated size, so push_back does not have to grow the array.
    const uint32_t room = particles->getAllocated() - particles->size();
    // Compared as floats first, because converting a float too large for uint32_t is undefined
    // behaviour.
    const uint32_t count = due >= static_cast<float>(room) ? room : static_cast<uint32_t>(due);
    // One particle is reused for all births of this call, so a field that fillParticle did not set
    // would carry over the previous particle's value.
    SParticle particle;
    for (uint32_t i = 0; i < count; ++i) {
        fillParticle(particle, *random);
        particles->push_back(particle);
    }
    return true;
}

// The draws share one generator, so their order is part of the result: adding, removing or moving
// one changes the values drawn after it for the same seed. The subclass draws the birth offset
// first.
void CShapedEmitter::fillParticle(SParticle& particle, core::CRandom& random) const {
    const core::CVector2d offset = drawBirthOffset(random);
    particle.age = 0;
    particle.lifetime = core::truncateToUnsigned(random.range(getLifeTimeRange().x, getLifeTimeRange().y));
    particle.x = getEmissionPoint().x + offset.x;
    particle.y = getEmissionPoint().y + offset.y;
    particle.vx = random.range(m_velocityXRange.x, m_velocityXRange.y);
    particle.vy = random.range(m_velocityYRange.x, m_velocityYRange.y);
    // Turns the drawn velocity as a whole by a random angle, rounded to whole degrees. A range of
    // (0, 0) skips this along with its draw.
    if (!(m_velocityRotationAngleRange == core::CVector2d())) {
        const int32_t degrees =
            core::roundToInt(random.range(m_velocityRotationAngleRange.x, m_velocityRotationAngleRange.y));
        const core::CVector2d turned =
            core::rotateDegrees(core::CVector2d(particle.vx, particle.vy), degrees);
        particle.vx = turned.x;
        particle.vy = turned.y;
    }
    particle.ax = random.range(m_accelXRange.x, m_accelXRange.y);
    particle.ay = random.range(m_accelYRange.x, m_accelYRange.y);
    particle.angle = random.range(m_angleRange.x, m_angleRange.y);
    particle.angularVelocity = random.range(m_angVelocityRange.x, m_angVelocityRange.y);
    particle.angularAcceleration = 0.0f;
    const float lifetime = static_cast<float>(particle.lifetime);
    // A lifetime of 0 gives rates without a number, which nothing reads: such a particle dies
    // before it is first moved.
    particle.color = video::CColorF(m_colorStart);
    // The change per second, with the lifetime in milliseconds: a channel going from 1 to 0 over
    // 2000 ms gets -0.5.
    particle.colorRate = (video::CColorF(m_colorEnd) - particle.color) / (lifetime * 0.001f);
    particle.scale = particle.startScale = drawStartScale(random);
    float grow = random.range(m_startScaleTimeRange.x, m_startScaleTimeRange.y);
    // The growing phase must end before the particle does, which keeps the divisor below positive
    // for a lifetime above 0. A drawn time outside that range, or a NaN, means no growing phase.
    if (!(grow >= 0.0f && grow < lifetime)) {
        grow = 0.0f;
    }
    particle.growTime = particle.growRemaining = grow;
    // Only the time after the growing phase counts: going from scale 1 to 3 with a lifetime of
    // 2500 and a grow time of 500 leaves 2 seconds, so the rate is 1 per second.
    particle.scaleRate = (m_scaleRange.y - particle.scale) / ((lifetime - grow) * 0.001f);
}

void CShapedEmitter::serialize(CProperties* properties) const {
    // Tested here although the base tests it too, because serializeShape and the write helpers use
    // the pointer unchecked.
    if (!properties) {
        return;
    }
    CBaseEmitter::serialize(properties);
    serializeShape(properties);
    writeRange(properties, "VelocityXRange", m_velocityXRange);
    writeRange(properties, "VelocityYRange", m_velocityYRange);
    writeRange(properties, "VelocityRotationAngleRange", m_velocityRotationAngleRange);
    // The acceleration keys differ from the names in the property list, AccelXRange and
    // AccelYRange. deserialize reads these longer ones, and the two methods must stay alike.
    writeRange(properties, "AccelerationXRange", m_accelXRange);
    writeRange(properties, "AccelerationYRange", m_accelYRange);
    writeRange(properties, "AngleRange", m_angleRange);
    writeRange(properties, "AngVelocityRange", m_angVelocityRange);
    writeColor(properties, "ColorStart", m_colorStart);
    writeColor(properties, "ColorEnd", m_colorEnd);
    writeFloat(properties, "ColorVariation", m_colorVariation);
    writeRange(properties, "ScaleRange", m_scaleRange, kDefaultScaleRange);
    writeFloat(properties, "ScaleVariation", m_scaleVariation);
    writeRange(properties, "StartScaleTimeRange", m_startScaleTimeRange);
}

void CShapedEmitter::deserialize(CProperties* properties) {
    if (!properties) {
        return;
    }
    CBaseEmitter::deserialize(properties);
    deserializeShape(properties);
    readRange(properties, "VelocityXRange", m_velocityXRange);
    readRange(properties, "VelocityYRange", m_velocityYRange);
    readRange(properties, "VelocityRotationAngleRange", m_velocityRotationAngleRange);
    readRange(properties, "AccelerationXRange", m_accelXRange);
    readRange(properties, "AccelerationYRange", m_accelYRange);
    readRange(properties, "AngleRange", m_angleRange);
    readRange(properties, "AngVelocityRange", m_angVelocityRange);
    readColor(properties, "ColorStart", m_colorStart);
    readColor(properties, "ColorEnd", m_colorEnd);
    readFloat(properties, "ColorVariation", m_colorVariation);
    readRange(properties, "ScaleRange", m_scaleRange);
    readFloat(properties, "ScaleVariation", m_scaleVariation);
    readRange(properties, "StartScaleTimeRange", m_startScaleTimeRange);
}

CPointEmitter::CPointEmitter(const content::CCreationParams& params) : CShapedEmitter(params) {}

const PropertyList& CPointEmitter::getPropertyList() const {
    return getStaticPropertyList();
}

const PropertyList& CPointEmitter::getStaticPropertyList() {
    static const PropertyList s_list = [] {
        PropertyList list;
        appendPropertyList(list, CBaseEmitter::getStaticPropertyList());
        list.push_back(makePropertyDescriptor<CPointEmitter, &CPointEmitter::getRadiusRange,
                                              &CPointEmitter::setRadiusRange>("RadiusRange"));
        appendShapedPropertyList(list);
        return list;
    }();
    return s_list;
}

const core::CStringW& CPointEmitter::getClassName() const {
    static const core::CStringW s_name(u"PointEmitter");
    return s_name;
}

void CPointEmitter::copyFrom(const CBaseEmitter* source) {
    CShapedEmitter::copyFrom(source);
    if (const auto* point = dynamic_cast<const CPointEmitter*>(source)) {
        m_radiusRange = point->m_radiusRange;
    }
}

content::IContentObject* CPointEmitter::clone() const {
    return cloneAs(this);
}

// A radius of 5 gives the offset (5, 0) at 0 degrees and (0, 5) at 90; angles are whole degrees
// from 0 to 359. A radius that is zero, negative or NaN puts the birth on the emission point and
// draws no angle.
core::CVector2d CPointEmitter::drawBirthOffset(core::CRandom& random) const {
    const float radius = random.range(m_radiusRange.x, m_radiusRange.y);
    if (!(radius > 0.0f)) {
        return core::CVector2d();
    }
    const int32_t degrees = static_cast<int32_t>(random.nextMwc() % 360u);
    return core::CVector2d(radius * core::cosDegrees(degrees), radius * core::sinDegrees(degrees));
}

// The first value of the scale range is taken exactly; nothing is drawn, and the scale variation
// plays no part for this shape.
float CPointEmitter::drawStartScale(core::CRandom&) const {
    return getScaleRange().x;
}

void CPointEmitter::serializeShape(CProperties* properties) const {
    writeRange(properties, "RadiusRange", m_radiusRange);
}

void CPointEmitter::deserializeShape(CProperties* properties) {
    readRange(properties, "RadiusRange", m_radiusRange);
}

CRectangleEmitter::CRectangleEmitter(const content::CCreationParams& params) : CShapedEmitter(params) {}

const PropertyList& CRectangleEmitter::getPropertyList() const {
    return getStaticPropertyList();
}

const PropertyList& CRectangleEmitter::getStaticPropertyList() {
    static const PropertyList s_list = [] {
        PropertyList list;
        appendPropertyList(list, CBaseEmitter::getStaticPropertyList());
        list.push_back(makePropertyDescriptor<CRectangleEmitter, &CRectangleEmitter::getXRange,
                                              &CRectangleEmitter::setXRange>("XRange"));
        list.push_back(makePropertyDescriptor<CRectangleEmitter, &CRectangleEmitter::getYRange,
                                              &CRectangleEmitter::setYRange>("YRange"));
        appendShapedPropertyList(list);
        return list;
    }();
    return s_list;
}

const core::CStringW& CRectangleEmitter::getClassName() const {
    static const core::CStringW s_name(u"RectangleEmitter");
    return s_name;
}

void CRectangleEmitter::copyFrom(const CBaseEmitter* source) {
    CShapedEmitter::copyFrom(source);
    if (const auto* rectangle = dynamic_cast<const CRectangleEmitter*>(source)) {
        m_xRange = rectangle->m_xRange;
        m_yRange = rectangle->m_yRange;
    }
}

content::IContentObject* CRectangleEmitter::clone() const {
    return cloneAs(this);
}

core::CVector2d CRectangleEmitter::drawBirthOffset(core::CRandom& random) const {
    const float x1 = m_xRange.x;
    const float x2 = m_xRange.y;
    const float y1 = m_yRange.x;
    const float y2 = m_yRange.y;
    // Four bands cover the frame; the left and right ones span its full height. The x offset is
    // drawn before the y offset.
    core::CVector2d offset;
    // The low two bits pick the band, whatever its area. With XRange (10, 20) and YRange (5, 8),
    // case 0 covers x from -20 to 20 and y from 5 to 8, case 1 covers x from 10 to 20 and y from
    // -8 to 8, and the last two mirror them. The middle, less than 10 from the centre in x and
    // less than 5 in y, stays empty.
    switch (random.nextMwc() & 3u) {
    case 0:
        offset.x = random.range(-x2, x2);
        offset.y = random.range(y1, y2);
        break;
    case 1:
        offset.x = random.range(x1, x2);
        offset.y = random.range(-y2, y2);
        break;
    case 2:
        offset.x = random.range(-x2, x2);
        offset.y = random.range(-y1, -y2);
        break;
    default:
        offset.x = random.range(-x1, -x2);
        offset.y = random.range(-y2, y2);
        break;
    }
    return offset;
}

// The variation is a spread to both sides: a scale of 1 with a variation of 0.25 is drawn between
// 0.75 and 1.25.
float CRectangleEmitter::drawStartScale(core::CRandom& random) const {
    const float scale = getScaleRange().x;
    return random.range(scale - getScaleVariation(), scale + getScaleVariation());
}

void CRectangleEmitter::serializeShape(CProperties* properties) const {
    writeRange(properties, "XRange", m_xRange);
    writeRange(properties, "YRange", m_yRange);
}

void CRectangleEmitter::deserializeShape(CProperties* properties) {
    readRange(properties, "XRange", m_xRange);
    readRange(properties, "YRange", m_yRange);
}

} // namespace scene
} // namespace tov

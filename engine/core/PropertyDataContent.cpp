/*
 * Implements the property kinds that refer to other objects: fonts, sounds, atlas frames and
 * nested property sets. The first three share a base that turns text into a counted content object
 * through a content manager, and turns the object back into a path. They don't blend:
 * interpolation switches objects and reports whether the output changed. Atlas frames can also
 * step through numbered frames, for which prepareInterpolation fills a cache that interpolate then
 * reads by index. A nested set is held by reference and is read and written as a child element.
 */
#include "engine/core/PropertyDataContent.h"

#include "engine/audio/Sound.h"
#include "engine/core/Properties.h"
#include "engine/io/ContentManager.h"
#include "engine/io/XmlReader.h"
#include "engine/io/XmlWriter.h"
#include "engine/video/AtlasTexture.h"
#include "engine/video/Font.h"

namespace tov {

namespace {

// The same text as the kind's type name below, so a saved element names the kind that has to read
// it. Opening tag, closing tag and loading share it and must agree.
const char16_t* const kNestedElement = u"properties";

content::CContentManager* ownerOf(const content::IContentObject* object) {
    return object ? object->getCreationParams().getOwner() : nullptr;
}

// The magnitude of a frame step; steps are bounded by the frame numbers' range.
int64_t magnitude(int64_t value) {
    return value < 0 ? -value : value;
}

} // namespace

// A given object decides the manager, and the manager argument counts just when there is no
// object. The value adds its own reference to the object, so the caller keeps the one it has.
CPropertyDataContentReference::CPropertyDataContentReference(uint32_t contentType,
                                                             content::CContentManager* manager,
                                                             content::IContentObject* object)
    : m_contentType(contentType), m_object(IReferenceCounted::addRefIfNotNull(object)),
      m_manager(object ? ownerOf(object) : manager) {}

// Just the object is released. No reference was taken on the manager, so it has to outlive the
// values that use it.
CPropertyDataContentReference::~CPropertyDataContentReference() {
    releaseAndClear(m_object);
}

// The path is made relative to match fromStringW, which requests its text as a relative path.
// Without a manager the object's name is given unchanged.
core::CStringW CPropertyDataContentReference::toStringW() const {
    if (!m_object) {
        return core::CStringW();
    }
    const core::CStringW& name = m_object->getCreationParams().getName();
    return m_manager ? m_manager->makeRelativePath(name) : name;
}

core::CString CPropertyDataContentReference::toString() const {
    return core::CString(toStringW());
}

// Without a manager the text is ignored and the current object stays. With one, a request that
// yields null clears the object.
void CPropertyDataContentReference::fromStringW(const core::CStringW& text) {
    if (!m_manager) {
        return;
    }
    content::IContentObject* found = requestContent(text, true);
    assignObject(found);
    // The request handed over a reference and assignObject added another, so the first is given
    // back here; otherwise the object would never be freed.
    releaseAndClear(found);
}

// Goes through the virtual wide version, so a kind that overrides fromStringW has its rule applied
// to narrow text as well.
void CPropertyDataContentReference::fromString(const core::CString& text) {
    fromStringW(core::CStringW(text));
}

// Compares which object is held, not its name or contents; two empty values of one kind are equal.
// The type ids must match before the cast, because the check is what makes it valid.
bool CPropertyDataContentReference::equals(const IPropertyData* other) const {
    return other && other->getTypeId() == getTypeId() &&
           static_cast<const CPropertyDataContentReference*>(other)->m_object == m_object;
}

void CPropertyDataContentReference::assignObject(content::IContentObject* object) {
    if (object == m_object) {
        return;
    }
    assignReference(m_object, object);
    // A null object leaves the manager as it was, so text set later can still be resolved.
    if (object) {
        m_manager = ownerOf(object);
    }
}

// The caller must already have checked that out is a content reference, since the cast is
// unchecked. False means out held the chosen object before, so there is nothing to apply.
bool CPropertyDataContentReference::assignChosen(IPropertyData* out, content::IContentObject* chosen) {
    CPropertyDataContentReference* typedOut = static_cast<CPropertyDataContentReference*>(out);
    if (typedOut->m_object == chosen) {
        return false;
    }
    typedOut->assignObject(chosen);
    return true;
}

// Original and copy share the object, each with its own reference. The result is the pointer
// passed in, so its single reference stays with the caller.
IPropertyData* CPropertyDataContentReference::cloneInto(CPropertyDataContentReference* copy) const {
    copy->assignObject(m_object);
    return copy;
}

// Between fonts A and B, a t of 0.5 puts A into out and a t of 1 puts B there. Repeating either
// gives false, because out already holds that object.
bool CPropertyDataContentReference::interpolateByStep(const IPropertyData* target, IPropertyData* out,
                                                      float t) const {
    if (!target || !out || target->getTypeId() != getTypeId() || out->getTypeId() != getTypeId()) {
        return false;
    }
    const auto* typedTarget = static_cast<const CPropertyDataContentReference*>(target);
    return assignChosen(out, t >= 1.0f ? typedTarget->m_object : m_object);
}

// A non-null result carries a reference that the caller must release.
content::IContentObject* CPropertyDataContentReference::requestContent(const core::CStringW& path,
                                                                       bool relative) const {
    return m_manager ? m_manager->requestContent(m_contentType, path, relative) : nullptr;
}

// The identity every content kind repeats: its static names and its type test.
#define TOV_CONTENT_KIND_IDENTITY(Kind, typeName, className)                                                 \
    const core::CStringW& Kind::getTypeName() const {                                                        \
        static const core::CStringW s_name(typeName);                                                        \
        return s_name;                                                                                       \
    }                                                                                                        \
    const core::CStringW& Kind::getClassName() const {                                                       \
        static const core::CStringW s_name(className);                                                       \
        return s_name;                                                                                       \
    }                                                                                                        \
    bool Kind::isKindOf(int32_t typeId) const {                                                              \
        return typeId == getStaticTypeId() || typeId == PROPERTY_DATA_NONE;                                  \
    }

// The type names must equal those the factory registers, because they become element names in
// saved files and are looked up again on loading.
TOV_CONTENT_KIND_IDENTITY(CPropertyDataFont, u"font", u"CPropertyDataFont")
TOV_CONTENT_KIND_IDENTITY(CPropertyDataSound, u"sound", u"CPropertyDataSound")
TOV_CONTENT_KIND_IDENTITY(CPropertyDataAtlasTexture, u"atlasTexture", u"CPropertyDataAtlasTexture")
TOV_CONTENT_KIND_IDENTITY(CPropertyDataProperties, u"properties", u"CPropertyDataProperties")

#undef TOV_CONTENT_KIND_IDENTITY

CPropertyDataFont::CPropertyDataFont(content::CContentManager* owner)
    : CPropertyDataContentReference(content::CONTENT_TYPE_FONT, owner, nullptr) {}

// The manager comes from the font itself. A null font leaves the value without one, so text set
// later is ignored.
CPropertyDataFont::CPropertyDataFont(video::CFont* font)
    : CPropertyDataContentReference(content::CONTENT_TYPE_FONT, nullptr, font) {}

IPropertyData* CPropertyDataFont::clone() const {
    // The cast picks the manager constructor, since a bare nullptr would fit both overloads. The
    // copy's manager is then set by assignObject from the font.
    return cloneInto(new CPropertyDataFont(static_cast<content::CContentManager*>(nullptr)));
}

bool CPropertyDataFont::interpolate(const IPropertyData* target, IPropertyData* out, float t) const {
    return interpolateByStep(target, out, t);
}

video::CFont* CPropertyDataFont::getFont() const {
    // Gives null when nothing is held or when the object is of another type. No reference is added
    // for the caller.
    return dynamic_cast<video::CFont*>(getContentObject());
}

CPropertyDataSound::CPropertyDataSound(content::CContentManager* owner)
    : CPropertyDataContentReference(content::CONTENT_TYPE_SOUND, owner, nullptr) {}

CPropertyDataSound::CPropertyDataSound(audio::ISound* sound)
    : CPropertyDataContentReference(content::CONTENT_TYPE_SOUND, nullptr, sound) {}

IPropertyData* CPropertyDataSound::clone() const {
    return cloneInto(new CPropertyDataSound(static_cast<content::CContentManager*>(nullptr)));
}

// Sounds don't mix or fade here; the target replaces the source once t reaches 1.
bool CPropertyDataSound::interpolate(const IPropertyData* target, IPropertyData* out, float t) const {
    return interpolateByStep(target, out, t);
}

audio::ISound* CPropertyDataSound::getSound() const {
    return dynamic_cast<audio::ISound*>(getContentObject());
}

CPropertyDataAtlasTexture::CPropertyDataAtlasTexture(content::CContentManager* owner)
    : CPropertyDataContentReference(content::CONTENT_TYPE_ATLAS_TEXTURE, owner, nullptr) {}

CPropertyDataAtlasTexture::CPropertyDataAtlasTexture(scene::SAtlasTexture* frame)
    : CPropertyDataContentReference(content::CONTENT_TYPE_ATLAS_TEXTURE, nullptr, frame) {}

// The cached frames hold references of their own, apart from the one the base class releases.
CPropertyDataAtlasTexture::~CPropertyDataAtlasTexture() {
    clearFrameCache();
}

// Empty text keeps the current frame, so an element without a "Value" attribute doesn't clear it.
void CPropertyDataAtlasTexture::fromStringW(const core::CStringW& text) {
    if (!text.empty()) {
        CPropertyDataContentReference::fromStringW(text);
    }
}

IPropertyData* CPropertyDataAtlasTexture::clone() const {
    // The manager is passed on explicitly, so that the copy of a value without a frame can still
    // resolve text.
    auto* copy = static_cast<CPropertyDataAtlasTexture*>(
        cloneInto(new CPropertyDataAtlasTexture(getContentManager())));
    // Null entries are copied too: the position in the cache is the distance from the first frame,
    // so leaving one out would shift those after it.
    for (scene::SAtlasTexture* frame : m_frameCache) {
        copy->m_frameCache.push_back(IReferenceCounted::addRefIfNotNull(frame));
    }
    return copy;
}

scene::SAtlasTexture* CPropertyDataAtlasTexture::getAtlasTexture() const {
    return dynamic_cast<scene::SAtlasTexture*>(getContentObject());
}

void CPropertyDataAtlasTexture::clearFrameCache() {
    for (scene::SAtlasTexture*& frame : m_frameCache) {
        releaseAndClear(frame);
    }
    m_frameCache.clear();
}

// Builds the name of another frame of the held frame's sequence and requests it. The caller owns
// the reference of the result and must release it.
scene::SAtlasTexture* CPropertyDataAtlasTexture::requestFrame(int32_t number) const {
    const scene::SAtlasTexture* held = getAtlasTexture();
    if (!held) {
        return nullptr;
    }
    // The prefix holds the resolved path already.
    content::IContentObject* found = requestContent(held->getFrameName(number), false);
    scene::SAtlasTexture* frame = dynamic_cast<scene::SAtlasTexture*>(found);
    // On success frame and found are the same object and its reference passes to the caller. An
    // object of another type is given back here, or it would leak.
    if (!frame) {
        releaseAndClear(found);
    }
    return frame;
}

// Loads the frames from this value's number to the target's, both included: 3 to 7 gives five
// entries, with frame 3 at index 0 and frame 7 at index 4. The cache doesn't record its target, so
// it must be prepared again before interpolating toward a different one.
void CPropertyDataAtlasTexture::prepareInterpolation(const IPropertyData* target) {
    const CPropertyDataAtlasTexture* typedTarget = castTo<const CPropertyDataAtlasTexture>(target);
    const scene::SAtlasTexture* from = getAtlasTexture();
    const scene::SAtlasTexture* to = typedTarget ? typedTarget->getAtlasTexture() : nullptr;
    if (!from || !to) {
        return;
    }
    // Done before the range test, so that a pair too far apart to cache can't pick up frames left
    // from an earlier pair.
    clearFrameCache();
    const int32_t a = from->getFrameNumber();
    const int32_t b = to->getFrameNumber();
    // The difference is taken in 64 bits because two int32_t numbers can lie further apart than
    // int32_t can hold. Being below the limit, it gives at most MAX_CACHED_FRAMES entries,
    // counting both ends.
    if (a == -1 || b == -1 || a == b || magnitude(int64_t(b) - a) >= MAX_CACHED_FRAMES) {
        return;
    }
    const int32_t step = b > a ? 1 : -1;
    // The end is tested after the push, so frame b is included and one loop serves both
    // directions.
    for (int32_t n = a;; n += step) {
        // A frame that can't be loaded is stored as null to keep the indices aligned; interpolate
        // requests it again when it is reached.
        m_frameCache.push_back(requestFrame(n));
        if (n == b) {
            break;
        }
    }
}

// Chooses one frame for t: the target's at t >= 1, this value's own when either side lacks a frame
// or a number, otherwise one between them, from the cache if possible.
bool CPropertyDataAtlasTexture::interpolate(const IPropertyData* target, IPropertyData* out, float t) const {
    const CPropertyDataAtlasTexture* typedTarget = castTo<const CPropertyDataAtlasTexture>(target);
    if (!typedTarget || !castTo<CPropertyDataAtlasTexture>(out)) {
        return false;
    }
    if (t >= 1.0f) {
        return assignChosen(out, typedTarget->getContentObject());
    }
    const scene::SAtlasTexture* from = getAtlasTexture();
    const scene::SAtlasTexture* to = typedTarget->getAtlasTexture();
    if (!from || !to || from->getFrameNumber() == -1 || to->getFrameNumber() == -1) {
        return assignChosen(out, getContentObject());
    }
    const int32_t a = from->getFrameNumber();
    const int32_t b = to->getFrameNumber();
    // From frame 3 to 7 at t 0.6, 4 * 0.6 = 2.4 is cut to step 2, giving frame 5. From 7 to 3 the
    // step is -2, which again gives frame 5; the cache index is 2 both times, since the cache runs
    // in the direction of travel.
    const int64_t step = core::truncateToInt(static_cast<float>(b - a) * t);
    const int64_t index = magnitude(step);
    // The index falls outside the cache when the pair wasn't prepared or was too far apart; the
    // frame is then requested on the spot.
    if (index < static_cast<int64_t>(m_frameCache.size()) && m_frameCache[static_cast<uint32_t>(index)]) {
        return assignChosen(out, m_frameCache[static_cast<uint32_t>(index)]);
    }
    scene::SAtlasTexture* frame = requestFrame(static_cast<int32_t>(a + step));
    const bool changed = assignChosen(out, frame);
    // Out has taken its own reference by now, so the one from the request is dropped. Cached
    // frames need no such step, because the cache keeps its references.
    releaseAndClear(frame);
    return changed;
}

CPropertyDataProperties::CPropertyDataProperties(CProperties* properties)
    : m_properties(IReferenceCounted::addRefIfNotNull(properties)) {}

CPropertyDataProperties::~CPropertyDataProperties() {
    releaseAndClear(m_properties);
}

// Copies the nested set itself, so changes to the copy don't reach the original. The new set is
// stored directly because the constructor would add a second reference to it.
IPropertyData* CPropertyDataProperties::clone() const {
    CPropertyDataProperties* copy = new CPropertyDataProperties();
    copy->m_properties = m_properties ? m_properties->clone() : nullptr;
    return copy;
}

// Tests whether both hold the same set object and doesn't compare contents; two values without a
// set are equal.
bool CPropertyDataProperties::equals(const IPropertyData* other) const {
    const CPropertyDataProperties* same = castTo<const CPropertyDataProperties>(other);
    return same && same->m_properties == m_properties;
}

// A set has no in-between state: out stays untouched and false tells the caller that there is
// nothing to apply.
bool CPropertyDataProperties::interpolate(const IPropertyData*, IPropertyData*, float) const {
    return false;
}

void CPropertyDataProperties::loadFromXml(io::IXmlReader* reader) {
    if (!reader) {
        return;
    }
    // A set that is already held is loaded into and not replaced, so others who share it see the
    // loaded values. A new one starts with the single reference that the destructor releases.
    if (!m_properties) {
        // Without an owner the content kinds inside get no manager: their text stays unresolved.
        m_properties = new CProperties(nullptr);
    }
    m_properties->loadFromXml(reader, true, core::CStringW(kNestedElement));
}

// Without a set no element is written at all. Otherwise the element is opened as non-empty, the
// set writes its entries inside it and the closing tag follows, so this order must stay.
void CPropertyDataProperties::saveToXml(io::IXmlWriter* writer, const core::CString& name) const {
    if (!writer || !m_properties) {
        return;
    }
    const core::CStringW wideName(name);
    writer->writeElement(kNestedElement, false, u"Name", wideName.c_str());
    writer->writeLineBreak();
    m_properties->saveToXml(writer, false, core::CStringW(kNestedElement), false);
    writer->writeClosingTag(kNestedElement);
}

// The frame is lent, not given: it stays valid while something holds a reference to it, so a
// caller that keeps it needs its own.
scene::SAtlasTexture* getPropertyAtlasTexture(const CPropertyDataPtr& value) {
    const CPropertyDataAtlasTexture* typed = castTo<const CPropertyDataAtlasTexture>(value.get());
    return typed ? typed->getAtlasTexture() : nullptr;
}

video::CFont* getPropertyFont(const CPropertyDataPtr& value) {
    const CPropertyDataFont* typed = castTo<const CPropertyDataFont>(value.get());
    return typed ? typed->getFont() : nullptr;
}

// The holder takes over the new value, and the value adds its own reference to the frame. Where
// this overload isn't declared, a frame pointer would convert to bool and make a "bool" value.
CPropertyDataPtr makePropertyData(scene::SAtlasTexture* frame) {
    return CPropertyDataPtr(new CPropertyDataAtlasTexture(frame));
}

CPropertyDataPtr makePropertyData(video::CFont* font) {
    return CPropertyDataPtr(new CPropertyDataFont(font));
}

} // namespace tov

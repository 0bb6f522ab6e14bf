#pragma once

#include "engine/core/Array.h"
#include "engine/core/PropertyData.h"
#include "engine/core/PropertyDescriptor.h"
#include "engine/core/Strings.h"

#include <cstdint>

namespace tov {

class CProperties;

namespace audio {
class ISound;
} // namespace audio
namespace content {
class IContentObject;
} // namespace content
namespace scene {
class SAtlasTexture;
} // namespace scene
namespace video {
class CFont;
} // namespace video

// What the kinds that refer to content share: one counted reference to a content object (or
// none) and the content manager (not owned) that text is resolved through. The text form is the
// object's content name relative to the manager's top base folder; reading text asks the manager
// for content of the kind's type beside the file being read. Without a manager text is ignored.
class CPropertyDataContentReference : public IPropertyData {
public:
    // The content name made relative by the content manager (unchanged without one); empty
    // when no object is held.
    core::CStringW toStringW() const override;
    core::CString toString() const override;
    // The object found at text beside the file being read (null included) is held; nothing
    // without a content manager.
    void fromStringW(const core::CStringW& text) override;
    void fromString(const core::CString& text) override;
    // The same object (pointer identity) in a value of this kind.
    bool equals(const IPropertyData* other) const override;

    // The object held, not referenced for the caller; may be null.
    content::IContentObject* getContentObject() const { return m_object; }
    // The manager that text resolves through (not owned); may be null.
    content::CContentManager* getContentManager() const { return m_manager; }

protected:
    // Holds object (may be null) with a reference of its own; the manager is the object's own,
    // or manager without one.
    CPropertyDataContentReference(uint32_t contentType, content::CContentManager* manager,
                                  content::IContentObject* object);
    // Releases the object.
    ~CPropertyDataContentReference() override;

    // Holds object in place of the old one; a new object brings its own content manager, null
    // keeps the manager.
    void assignObject(content::IContentObject* object);
    // out (of this kind) takes chosen; true when that changed what out holds.
    static bool assignChosen(IPropertyData* out, content::IContentObject* chosen);
    // copy (a new value of this kind) holding this value's object; returns copy.
    IPropertyData* cloneInto(CPropertyDataContentReference* copy) const;
    // out takes target's object at t >= 1, else this value's; true when out changed. False for a
    // target or out of another kind.
    bool interpolateByStep(const IPropertyData* target, IPropertyData* out, float t) const;
    // The manager's content of the kind's type at path (one reference for the caller), resolved
    // beside the file being read when relative; null without a manager.
    content::IContentObject* requestContent(const core::CStringW& path, bool relative) const;

private:
    uint32_t m_contentType;
    content::IContentObject* m_object = nullptr;
    content::CContentManager* m_manager = nullptr;
};

// The kind "font" (type id 14): a font by its content path.
class CPropertyDataFont : public CPropertyDataContentReference {
public:
    static constexpr int32_t getStaticTypeId() { return PROPERTY_DATA_FONT; }

    // No font; text resolves through owner (may be null).
    explicit CPropertyDataFont(content::CContentManager* owner);
    // Holds font (may be null) with its own content manager.
    explicit CPropertyDataFont(video::CFont* font);

    const core::CStringW& getTypeName() const override;
    const core::CStringW& getClassName() const override;
    int32_t getTypeId() const override { return PROPERTY_DATA_FONT; }
    bool isKindOf(int32_t typeId) const override;
    // The same font (one more reference) with its content manager; none without a font.
    IPropertyData* clone() const override;
    // out takes target's font at t >= 1, else this value's; true when out changed.
    bool interpolate(const IPropertyData* target, IPropertyData* out, float t) const override;

    // The font held, not referenced for the caller; may be null.
    video::CFont* getFont() const;

protected:
    ~CPropertyDataFont() override = default;
};

// The kind "sound" (type id 15): a sound by its content path.
class CPropertyDataSound : public CPropertyDataContentReference {
public:
    static constexpr int32_t getStaticTypeId() { return PROPERTY_DATA_SOUND; }

    // No sound; text resolves through owner (may be null).
    explicit CPropertyDataSound(content::CContentManager* owner);
    // Holds sound (may be null) with its own content manager.
    explicit CPropertyDataSound(audio::ISound* sound);

    const core::CStringW& getTypeName() const override;
    const core::CStringW& getClassName() const override;
    int32_t getTypeId() const override { return PROPERTY_DATA_SOUND; }
    bool isKindOf(int32_t typeId) const override;
    // The same sound (one more reference) with its content manager; none without a sound.
    IPropertyData* clone() const override;
    // out takes target's sound at t >= 1, else this value's; true when out changed.
    bool interpolate(const IPropertyData* target, IPropertyData* out, float t) const override;

    // The sound held, not referenced for the caller; may be null.
    audio::ISound* getSound() const;

protected:
    ~CPropertyDataSound() override = default;
};

// The kind "atlasTexture" (type id 13): one frame of an atlas by its content path. Between two
// frames of a numbered sequence (same prefix and extension) interpolation steps through the
// frames in between, which prepareInterpolation caches.
class CPropertyDataAtlasTexture : public CPropertyDataContentReference {
public:
    static constexpr int32_t getStaticTypeId() { return PROPERTY_DATA_ATLAS_TEXTURE; }
    // The longest sequence prepareInterpolation caches; longer ones are requested frame by frame.
    static constexpr int32_t MAX_CACHED_FRAMES = 10000;

    // No frame; text resolves through owner (may be null).
    explicit CPropertyDataAtlasTexture(content::CContentManager* owner);
    // Holds frame (may be null) with its own content manager.
    explicit CPropertyDataAtlasTexture(scene::SAtlasTexture* frame);

    const core::CStringW& getTypeName() const override;
    const core::CStringW& getClassName() const override;
    int32_t getTypeId() const override { return PROPERTY_DATA_ATLAS_TEXTURE; }
    bool isKindOf(int32_t typeId) const override;
    // Empty text keeps the frame held; other text as for every content kind.
    void fromStringW(const core::CStringW& text) override;
    // The same frame and a copy of the frame cache (one more reference each).
    IPropertyData* clone() const override;
    // Caches every frame from this value's number to the target's, in steps of 1 towards it
    // (null entries for frames that do not load); nothing changes without two frames.
    void prepareInterpolation(const IPropertyData* target) override;
    // out takes the target's frame at t >= 1; between two numbered frames the frame a fraction
    // t of the way (from the cache, else requested); else this value's. True when out changed.
    bool interpolate(const IPropertyData* target, IPropertyData* out, float t) const override;

    // The frame held, not referenced for the caller; may be null.
    scene::SAtlasTexture* getAtlasTexture() const;
    // The frames prepareInterpolation cached, not referenced for the caller.
    const core::CArray<scene::SAtlasTexture*>& getFrameCache() const { return m_frameCache; }

protected:
    // Releases the cached frames.
    ~CPropertyDataAtlasTexture() override;

private:
    void clearFrameCache();
    // Frame number of the held frame's sequence (one reference for the caller); null when it
    // does not load.
    scene::SAtlasTexture* requestFrame(int32_t number) const;

    core::CArray<scene::SAtlasTexture*> m_frameCache;
};

// The kind "properties" (type id 12): a nested property set, read and written as a
// "properties" element holding the set's values. No text form and no interpolation.
class CPropertyDataProperties : public IPropertyData {
public:
    static constexpr int32_t getStaticTypeId() { return PROPERTY_DATA_PROPERTIES; }

    // No set.
    CPropertyDataProperties() = default;
    // Holds properties (may be null) with a reference of its own.
    explicit CPropertyDataProperties(CProperties* properties);

    const core::CStringW& getTypeName() const override;
    const core::CStringW& getClassName() const override;
    int32_t getTypeId() const override { return PROPERTY_DATA_PROPERTIES; }
    bool isKindOf(int32_t typeId) const override;
    // A deep copy of the set (CProperties::clone), or no set.
    IPropertyData* clone() const override;
    // Empty text; reading text does nothing.
    core::CString toString() const override { return core::CString(); }
    core::CStringW toStringW() const override { return core::CStringW(); }
    void fromString(const core::CString&) override {}
    void fromStringW(const core::CStringW&) override {}
    // The same set.
    bool equals(const IPropertyData* other) const override;
    // Nothing; false.
    bool interpolate(const IPropertyData* target, IPropertyData* out, float t) const override;
    // Reads the "properties" element the reader stands on into the set (a new set without an
    // owner when none is held), up to its end tag.
    void loadFromXml(io::IXmlReader* reader) override;
    // Writes a "properties" element named name holding the set's values; nothing without a set.
    void saveToXml(io::IXmlWriter* writer, const core::CString& name) const override;

    // The set held, not referenced for the caller; may be null.
    CProperties* getProperties() const { return m_properties; }

protected:
    // Releases the set.
    ~CPropertyDataProperties() override;

private:
    CProperties* m_properties = nullptr;
};

// Typed reads of a holder: the frame or font of a value of that kind (not referenced for the
// caller), else null.
scene::SAtlasTexture* getPropertyAtlasTexture(const CPropertyDataPtr& value);
video::CFont* getPropertyFont(const CPropertyDataPtr& value);
// A holder of a new value of the kind holding the frame or font (may be null) with its own
// content manager.
CPropertyDataPtr makePropertyData(scene::SAtlasTexture* frame);
CPropertyDataPtr makePropertyData(video::CFont* font);

namespace detail {

// Property-list entries of frames and fonts read them by kind; another kind gives null.
template <> struct SPropertyRead<scene::SAtlasTexture*> {
    static scene::SAtlasTexture* read(const CPropertyDataPtr& value) {
        return getPropertyAtlasTexture(value);
    }
};
template <> struct SPropertyRead<video::CFont*> {
    static video::CFont* read(const CPropertyDataPtr& value) { return getPropertyFont(value); }
};

} // namespace detail

} // namespace tov
